#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/KeyCommand.h"
#include "tests/uikit/kit/KitTestEnvironment.h"
#include "uikit/ZunoActionSheet.h"
#include "uikit/ZunoPickerView.h"

namespace {

ZunoActionSheetModel option(const std::string& title, bool disabled = false) {
  ZunoActionSheetModel m;
  m.optionTitle = title;
  m.optionColor = gfx::Color::rgb(33, 33, 33);
  m.isDisabled = disabled;
  return m;
}

ZunoActionSheetModel cancelRow() {
  ZunoActionSheetModel m;
  m.cancelTitle = "取消";
  m.cancelColor = gfx::Color::rgb(153, 153, 153);
  return m;
}

// Records each choice and whether the sheet had already left the screen.
class Recorder : public ZunoActionSheetDelegate {
 public:
  void optionSheet(ZunoActionSheet& sheet, uint64_t index) override {
    choices.push_back(index);
    sheetGoneWhenTold.push_back(sheet.superview() == nullptr);
  }
  std::vector<uint64_t> choices;
  std::vector<bool> sheetGoneWhenTold;
};

TEST(ActionSheet, HeightAndSlide) {
  KitTestEnvironment env({320, 568});
  auto sheet = ZunoActionSheet::make(cancelRow(),
                                     {option("设为封面"), option("从相册选择"), option("拍照")});
  EXPECT_DOUBLE_EQ(sheet->tableHeight(), 200);
  EXPECT_EQ(sheet->contentView()->frame(), (gfx::Rect{0, 568, 320, 200}));
  EXPECT_EQ(sheet->superview(), nullptr);
  sheet->showInView();
  EXPECT_EQ(sheet->superview(), env.window());
  env.advance(ZunoActionSheet::kAnimationDuration);
  EXPECT_EQ(sheet->contentView()->presentationFrame(), (gfx::Rect{0, 368, 320, 200}));
  EXPECT_NEAR(sheet->backView()->presentationAlpha(), 0.6, 1e-9);

  auto& table = *sheet->tableView();
  EXPECT_EQ(sheet->numberOfSections(table), 2);
  EXPECT_EQ(sheet->numberOfRows(table, 0), 3);
  EXPECT_EQ(sheet->numberOfRows(table, 1), 1);
  EXPECT_EQ(sheet->numberOfRows(table, 2), 0);
  EXPECT_DOUBLE_EQ(*sheet->heightForHeader(table, 1), 8);
  auto cell = sheet->cellForRow(table, {0, 1});
  EXPECT_EQ(cell->reuseIdentifier(), ZunoActionSheet::kCellIdentifier);
  EXPECT_EQ(cell->textLabel()->text(), "从相册选择");
  EXPECT_EQ(cell->textLabel()->textColor(), gfx::Color::rgb(33, 33, 33));
  EXPECT_EQ(sheet->cellForRow(table, {1, 0})->textLabel()->text(), "取消");
  EXPECT_EQ(sheet->cellForRow(table, {1, 0})->textLabel()->textColor(),
            gfx::Color::rgb(153, 153, 153));
  // The sheet's own face when installed, else the system font: always a font of size 17.
  const gfx::FontPtr font = cell->textLabel()->font();
  ASSERT_TRUE(font);
  EXPECT_DOUBLE_EQ(font->pointSize(), 17);
  if (!gfx::Font::named("SinhalaSangamMN", 17)) {
    EXPECT_EQ(font->fullName(), gfx::Font::systemFont(17)->fullName());
  }
}

TEST(ActionSheet, TallListIsCappedAtTheScreen) {
  KitTestEnvironment env({320, 568});
  std::vector<ZunoActionSheetModel> many;
  for (int i = 0; i < 20; ++i)
    many.push_back(option("选项" + std::to_string(i)));
  auto sheet = ZunoActionSheet::make(cancelRow(), many);
  EXPECT_DOUBLE_EQ(sheet->tableHeight(), 568);
  sheet->showInView();
  env.advance(0.4);
  EXPECT_EQ(sheet->contentView()->frame(), (gfx::Rect{0, 0, 320, 568}));
}

TEST(ActionSheet, DelegateHearsOnlyEnabledOptionsAfterTheSheetLeft) {
  struct Case {
    ui::IndexPath row;
    bool closes;
    std::vector<uint64_t> told;
  };
  const Case cases[] = {
      {{0, 0}, true, {0}},
      {{0, 2}, true, {2}},
      {{0, 1}, false, {}},  // disabled
      {{1, 0}, true, {}},   // cancel row
  };
  for (const auto& c : cases) {
    KitTestEnvironment env;
    auto recorder = std::make_shared<Recorder>();
    auto sheet = ZunoActionSheet::make(
        cancelRow(), {option("设为封面"), option("从相册选择", true), option("拍照")});
    sheet->setDelegate(recorder);
    sheet->showInView();
    env.advance(0.4);
    sheet->didSelectRow(*sheet->tableView(), c.row);
    EXPECT_TRUE(recorder->choices.empty());
    env.advance(ZunoActionSheet::kAnimationDuration + 0.01);
    env.drain();
    EXPECT_EQ(sheet->superview() == nullptr, c.closes) << c.row.section << "," << c.row.row;
    EXPECT_EQ(recorder->choices, c.told);
    for (bool gone : recorder->sheetGoneWhenTold)
      EXPECT_TRUE(gone);
  }
}

// Whatever comes after the first choice while the panel slides away reaches nothing: the
// delegate hears the first choice once, after the sheet has left.
TEST(ActionSheet, OnlyTheFirstChoiceCountsWhileTheSheetSlidesAway) {
  const struct {
    const char* what;
    ui::IndexPath first;
    std::vector<uint64_t> told;
  } cases[] = {{"an option first", {0, 0}, {0}}, {"the cancel row first", {1, 0}, {}}};
  for (const auto& c : cases) {
    KitTestEnvironment env;
    auto recorder = std::make_shared<Recorder>();
    auto sheet = ZunoActionSheet::make(cancelRow(), {option("一"), option("二"), option("三")});
    sheet->setDelegate(recorder);
    sheet->showInView();
    env.advance(0.4);
    sheet->didSelectRow(*sheet->tableView(), c.first);
    env.advance(ZunoActionSheet::kAnimationDuration / 2);
    sheet->didSelectRow(*sheet->tableView(), {0, 2});
    sheet->didSelectRow(*sheet->tableView(), {0, 1});
    sheet->didSelectRow(*sheet->tableView(), {1, 0});
    sheet->tapGesture();
    env.advance(ZunoActionSheet::kAnimationDuration);
    env.drain();
    EXPECT_EQ(sheet->superview(), nullptr) << c.what;
    EXPECT_EQ(recorder->choices, c.told) << c.what;
  }
}

TEST(ActionSheet, WithNoOptionsTheCancelRowStandsAlone) {
  KitTestEnvironment env({320, 568});
  auto recorder = std::make_shared<Recorder>();
  auto sheet = ZunoActionSheet::make(cancelRow(), {});
  sheet->setDelegate(recorder);
  EXPECT_DOUBLE_EQ(sheet->tableHeight(), 56);
  EXPECT_EQ(sheet->numberOfRows(*sheet->tableView(), 0), 0);
  sheet->showInView();
  env.advance(0.4);
  EXPECT_EQ(sheet->contentView()->presentationFrame(), (gfx::Rect{0, 512, 320, 56}));
  sheet->didSelectRow(*sheet->tableView(), {0, 0});  // no such option
  sheet->didSelectRow(*sheet->tableView(), {1, 0});
  env.advance(0.4);
  env.drain();
  EXPECT_EQ(sheet->superview(), nullptr);
  EXPECT_TRUE(recorder->choices.empty());
}

TEST(ActionSheet, DarkAreaClosesWithoutAChoiceAndAGoneDelegateIsSkipped) {
  KitTestEnvironment env;
  auto recorder = std::make_shared<Recorder>();
  auto sheet = ZunoActionSheet::make(cancelRow(), {option("一"), option("二")});
  sheet->setDelegate(recorder);
  sheet->showInView();
  env.advance(0.4);
  sheet->tapGesture();
  env.advance(0.4);
  EXPECT_EQ(sheet->superview(), nullptr);
  EXPECT_TRUE(recorder->choices.empty());

  auto second = ZunoActionSheet::make(cancelRow(), {option("一")});
  {
    auto shortLived = std::make_shared<Recorder>();
    second->setDelegate(shortLived);
  }
  second->showInView();
  env.advance(0.4);
  second->didSelectRow(*second->tableView(), {0, 0});
  env.advance(0.4);
  EXPECT_EQ(second->superview(), nullptr);
}

TEST(Picker, BoundsChecksAndConfirmation) {
  KitTestEnvironment env({320, 568});
  auto picker = ZunoPickerView::make({0, 0, 320, 568});
  env.window()->addSubview(picker);
  EXPECT_EQ(picker->pickerView()->frame(), (gfx::Rect{0, 328, 320, 240}));
  EXPECT_EQ(picker->numberOfComponentsInPickerView(), 1);

  std::vector<std::pair<std::string, int64_t>> confirmed;
  picker->setDataArray({"身份证", "护照", "军官证"}, [&](const std::string& title, int64_t row) {
    confirmed.emplace_back(title, row);
  });
  EXPECT_EQ(picker->numberOfRowsInComponent(0), 3);
  EXPECT_EQ(picker->titleForRow(1, 0), "护照");

  // Untouched wheel: row 0.
  picker->show();
  env.advance(0.3);
  picker->didSelect();
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(confirmed[0], (std::pair<std::string, int64_t>{"身份证", 0}));
  env.advance(0.3);
  EXPECT_TRUE(picker->isHidden());
  EXPECT_EQ(picker->superview(), env.window());

  // A row equal to the count is ignored; a row inside is taken.
  picker->setSelectRow(3);
  EXPECT_EQ(picker->selectRow(), 0);
  picker->setSelectRow(-1);
  EXPECT_EQ(picker->selectRow(), 0);
  picker->setSelectRow(2);
  EXPECT_EQ(picker->selectRow(), 2);
  EXPECT_EQ(picker->pickerView()->selectedRow(), 2);

  // A null block keeps the one before.
  picker->setDataArray({"甲", "乙", "丙", "丁"}, nullptr);
  picker->show();
  env.advance(0.3);
  picker->didSelect();
  ASSERT_EQ(confirmed.size(), 2u);
  EXPECT_EQ(confirmed[1], (std::pair<std::string, int64_t>{"丙", 2}));

  // A shorter list than the row, or no rows at all: nothing to report, and no crash.
  picker->setDataArray({"只有一个"}, nullptr);
  picker->didSelect();
  picker->setDataArray({}, nullptr);
  picker->didSelect();
  EXPECT_EQ(confirmed.size(), 2u);
  env.advance(0.3);
}

// A picker of three ID types over the whole of `env`'s window, that records each row it
// confirms in `confirmed`.
std::shared_ptr<ZunoPickerView> idTypePicker(
    KitTestEnvironment& env,
    std::vector<std::pair<std::string, int64_t>>& confirmed) {
  auto picker = ZunoPickerView::make({0, 0, 320, 568});
  env.window()->addSubview(picker);
  picker->setDataArray(
      {"身份证", "护照", "军官证"},
      [&confirmed](const std::string& title, int64_t row) { confirmed.emplace_back(title, row); });
  return picker;
}

// Each notch of the mouse wheel over the wheel turns it by one row (towards the user: the next),
// within its rows, and the tap that confirms confirms the row the wheel turned to. While the
// wheel slides in it takes no turn.
TEST(Picker, EachMouseWheelNotchTurnsTheWheelByOneRow) {
  KitTestEnvironment env({320, 568});
  std::vector<std::pair<std::string, int64_t>> confirmed;
  auto picker = idTypePicker(env, confirmed);
  picker->show();
  auto wheel = picker->pickerView();
  const gfx::Point centre = {160, 328 + 120};
  env.window()->sendWheel(centre, -1);
  EXPECT_EQ(wheel->selectedRow(), 0) << "turned while sliding in";
  env.advance(0.3);
  struct Notch {
    double turn;
    int64_t row;
  };
  for (const Notch& n : {Notch{-1, 1}, Notch{-1, 2}, Notch{-1, 2}, Notch{1, 1}}) {
    EXPECT_TRUE(env.window()->sendWheel(centre, n.turn));
    EXPECT_EQ(wheel->selectedRow(), n.row);
    EXPECT_EQ(picker->selectRow(), n.row);
  }
  picker->didSelect();
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(confirmed[0], (std::pair<std::string, int64_t>{"护照", 1}));
  env.advance(0.3);
}

// Escape does what a tap beside the wheel does: the row the wheel was turned to is chosen, and
// the wheel goes.
TEST(Picker, EscapeChoosesTheRowTurnedToAsATapBesideTheWheelDoes) {
  struct Case {
    const char* name;
    bool escape;
  };
  for (const Case& c : {Case{"a tap beside the wheel", false}, Case{"Escape", true}}) {
    SCOPED_TRACE(c.name);
    KitTestEnvironment env({320, 568});
    std::vector<std::pair<std::string, int64_t>> confirmed;
    auto picker = idTypePicker(env, confirmed);
    picker->show();
    env.advance(0.3);
    ASSERT_TRUE(env.window()->sendWheel({160, 328 + 120}, -1));
    if (c.escape) {
      EXPECT_TRUE(env.window()->sendKeyCommand(ui::KeyCommand::Escape));
    } else {
      env.window()->sendTouch(ui::TouchPhase::Began, {160, 100});
      env.window()->sendTouch(ui::TouchPhase::Ended, {160, 100});
      env.drain();
    }
    EXPECT_EQ(confirmed, (std::vector<std::pair<std::string, int64_t>>{{"护照", 1}}));
    env.advance(0.3);
    EXPECT_TRUE(picker->isHidden());
  }
}

TEST(Picker, TapsDuringTheSlideAreIgnored) {
  KitTestEnvironment env({320, 568});
  auto picker = ZunoPickerView::make({0, 0, 320, 568});
  env.window()->addSubview(picker);
  int confirmations = 0;
  picker->setDataArray({"一", "二"}, [&](const std::string&, int64_t) { ++confirmations; });
  picker->show();
  EXPECT_FALSE(picker->isUserInteractionEnabled());
  EXPECT_EQ(picker->pickerView()->frame().y(), 328);
  EXPECT_DOUBLE_EQ(picker->pickerView()->presentationFrame().y(), 568);
  // A tap on the screen during the slide reaches nothing.
  env.window()->sendTouch(ui::TouchPhase::Began, {160, 100});
  env.window()->sendTouch(ui::TouchPhase::Ended, {160, 100});
  env.drain();
  EXPECT_EQ(confirmations, 0);
  env.advance(0.26);
  EXPECT_TRUE(picker->isUserInteractionEnabled());
  env.window()->sendTouch(ui::TouchPhase::Began, {160, 100});
  env.window()->sendTouch(ui::TouchPhase::Ended, {160, 100});
  env.drain();
  EXPECT_EQ(confirmations, 1);
  env.advance(0.3);
  EXPECT_TRUE(picker->isHidden());
}

}  // namespace
