// Typing into the rooms' panels at a desktop, where no keyboard comes up on the screen: the
// panel being typed for stays in sight, its field stands over the panel's own input row, hiding
// nothing else of it, and shows what is typed, and the focus stays where the anchor types. Both
// rooms, driven with touches and keys on the window as the desktop host sends them, on the manual
// clock against the simulated site.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "broadcast/ZunoLiveVideoCore.h"
#include "model/ZunoLiveConfig.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextField.h"
#include "room/ZunoHLiveViewController.h"
#include "room/ZunoVLiveViewController.h"
#include "tests/room/RoomFixture.h"
#include "tests/support/ReferencePicture.h"
#include "uikit/ProgressHUD.h"

namespace {

using sitesim::SiteState;

struct Portrait {
  using Room = ZunoVLiveViewController;
  static constexpr bool kVertical = true;
  // On the camera picture, above every panel.
  static constexpr gfx::Point kClearPart{180, 100};
  static constexpr const char* kKeywordPicture = "portrait_keyword_typing_desktop.png";
  static constexpr const char* kTopicPicture = "portrait_topic_typing_desktop.png";
};

struct Landscape {
  using Room = ZunoHLiveViewController;
  static constexpr bool kVertical = false;
  // Left of the panels' column, below where the input bar stands.
  static constexpr gfx::Point kClearPart{120, 300};
  static constexpr const char* kKeywordPicture = "landscape_keyword_typing_desktop.png";
  static constexpr const char* kTopicPicture = "landscape_topic_typing_desktop.png";
};

template <class Orientation>
class DesktopTypingTest : public RoomFixture<typename Orientation::Room> {
 protected:
  using Room = typename Orientation::Room;

  void SetUp() override {
    this->setUpRoom(Orientation::kVertical);
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setIsFirstTopic(true);
    config.setFirstVerticalLive(false);
    config.setFirstHorizontalLive(false);
    // The landscape kit's settings as the prepare screen leaves them (as the landscape room's
    // own tests have them).
    if (!Orientation::kVertical)
      ZunoLiveVideoCore::setSettingsProvider([] { return ZunoLiveVideoCore::SettingsInputs{}; });
    // What the desktop host says of its window.
    ui::Keyboard::shared().setHasOnScreenKeyboard(false);
  }
  void TearDown() override {
    ui::Keyboard::shared().setHasOnScreenKeyboard(true);
    this->tearDownRoom();
    ZunoLiveVideoCore::setSettingsProvider(nullptr);
  }
  void open() { this->embed(Room::make(), true); }

  void tap(gfx::Point point) {
    this->window_->sendTouch(ui::TouchPhase::Began, point);
    this->window_->sendTouch(ui::TouchPhase::Ended, point);
    this->clock_.advance(0);
  }
  void tap(const std::shared_ptr<ui::View>& view) {
    ASSERT_TRUE(view);
    this->window_->layoutIfNeeded();
    tap(view->convertPointTo(view->bounds().center(), this->window_.get()));
  }
  void openPanel(int64_t tool) {
    tap(this->room_->toolBar()->button(tool));
    this->clock_.advance(0.3);
  }
  std::shared_ptr<ui::TextField> field() {
    auto bar = this->room_->searchBar();
    return bar ? bar->searchField() : nullptr;
  }
  // The panel being typed for: the keyword panel, else the topic picker.
  std::shared_ptr<ZunoLiveDockedPanel> inputPanel() {
    if (auto keywords = this->room_->keywordView())
      return keywords;
    return this->room_->topicView();
  }
  // The field is drawn whole on the screen and a click on it lands on it; its bar hides nothing
  // of the panel being typed for but the panel's own input row.
  ::testing::AssertionResult fieldInSight() {
    auto f = field();
    auto panel = inputPanel();
    if (!f || !panel)
      return ::testing::AssertionFailure() << "no input bar or no panel";
    this->window_->layoutIfNeeded();
    const gfx::Rect r = f->convertRectTo(f->bounds(), nullptr);
    const gfx::Rect screen = this->window_->bounds();
    if (r.x() < 0 || r.y() < 0 || r.maxX() > screen.width() || r.maxY() > screen.height())
      return ::testing::AssertionFailure() << "the field is at y " << r.y() << " to " << r.maxY()
                                           << ", x " << r.x() << " to " << r.maxX();
    if (this->window_->hitTest(r.center()) != f)
      return ::testing::AssertionFailure() << "something covers the field";
    auto bar = this->room_->searchBar();
    const gfx::Rect barRect = bar->convertRectTo(bar->bounds(), nullptr);
    for (const auto& part : panel->contentView()->subviews()) {
      if (part == panel->typingRow() || part->isHidden() || part->alpha() <= 0)
        continue;
      const gfx::Rect under = part->convertRectTo(part->bounds(), nullptr).intersection(barRect);
      if (under.width() > 0.5 && under.height() > 0.5)
        return ::testing::AssertionFailure()
               << "the input bar (y " << barRect.y() << " to " << barRect.maxY() << ", x "
               << barRect.x() << " to " << barRect.maxX() << ") hides the panel's "
               << part->className();
    }
    return ::testing::AssertionSuccess();
  }
  bool contentShown(const std::shared_ptr<ZunoLiveDockedPanel>& panel) {
    return panel && panel->superview() && panel->contentView()->alpha() > 0.99;
  }
  std::vector<std::string> siteKeywords() {
    std::lock_guard lock(this->site_.state().mutex());
    return this->site_.state().shieldKeywords[SiteState::kDemoRoomId];
  }
  bool siteHas(const std::string& keyword) {
    const auto list = siteKeywords();
    return std::find(list.begin(), list.end(), keyword) != list.end();
  }
};

using Orientations = ::testing::Types<Portrait, Landscape>;
class OrientationNames {
 public:
  template <class T>
  static std::string GetName(int) {
    return T::kVertical ? "Portrait" : "Landscape";
  }
};
TYPED_TEST_SUITE(DesktopTypingTest, Orientations, OrientationNames);

TYPED_TEST(DesktopTypingTest, TheKeywordPanelStaysInSightWhileItsFieldIsTypedIn) {
  this->open();
  this->openPanel(ZunoLiveToolBarView::kKeywordTag);
  auto panel = this->room_->keywordView();
  ASSERT_TRUE(panel);
  auto field = this->field();
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->isFirstResponder()) << "ready for typing as it opens";
  this->window_->sendText("xy");
  EXPECT_EQ(field->text(), "xy") << "the first letters are not lost";
  EXPECT_TRUE(this->fieldInSight());
  EXPECT_TRUE(this->contentShown(panel)) << "the list stays in sight";

  // A click on the field being typed in leaves the panel and the typing as they are.
  this->tap(field);
  this->clock_.advance(0.3);
  EXPECT_TRUE(this->contentShown(panel));
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(this->fieldInSight());
  this->window_->sendText("z");
  EXPECT_EQ(field->text(), "xyz");

  // Return adds the keyword; the emptied field stays in sight for the next one.
  this->window_->sendReturn();
  ASSERT_TRUE(this->site_.waitFor([&] { return this->siteHas("xyz"); }));
  this->clock_.advance(0.3);
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_TRUE(this->fieldInSight());
  EXPECT_TRUE(this->contentShown(panel));
  this->window_->sendText("qq");
  EXPECT_EQ(field->text(), "qq") << "what is typed next shows";
  this->window_->sendReturn();
  ASSERT_TRUE(this->site_.waitFor([&] { return this->siteHas("qq"); }));

  // One click on the clear part ends the typing and closes the panel: letters typed then go
  // nowhere, and the next keyword holds only what is typed for it.
  this->tap(TypeParam::kClearPart);
  this->clock_.advance(0.5);
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(this->room_->keywordView()) << "the click only ended the typing";
  EXPECT_FALSE(this->room_->searchBar());
  this->window_->sendText("hello");
  this->openPanel(ZunoLiveToolBarView::kKeywordTag);
  panel = this->room_->keywordView();
  ASSERT_TRUE(panel);
  field = this->field();
  ASSERT_TRUE(field);
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(field->text(), "");
  EXPECT_TRUE(this->fieldInSight());
  this->window_->sendText("abc");
  this->window_->sendReturn();
  ASSERT_TRUE(this->site_.waitFor([&] { return this->siteHas("abc"); }));
  EXPECT_EQ(this->siteKeywords(), (std::vector<std::string>{"xyz", "qq", "abc"}));
}

TYPED_TEST(DesktopTypingTest, TheCustomTopicFieldStaysInSightWhileItsTopicIsTyped) {
  ZunoLiveConfig::sharedConfig().setUserCustomTopic(std::string("老话题"));
  this->open();
  this->openPanel(ZunoLiveToolBarView::kTopicTag);
  auto picker = this->room_->topicView();
  ASSERT_TRUE(picker);
  auto field = this->field();
  ASSERT_TRUE(field);
  this->tap(picker->inputView());
  this->clock_.advance(0.3);
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(field->text(), "老话题") << "starts from the stored topic";
  EXPECT_TRUE(this->fieldInSight());
  EXPECT_TRUE(this->contentShown(picker));

  // Clicks on the field and again on the custom row keep the typing and what is typed.
  this->tap(field);
  for (int i = 0; i < 3; ++i)
    this->window_->sendBackspace();
  this->window_->sendText("新");
  this->tap(picker->inputView());
  this->clock_.advance(0.3);
  EXPECT_TRUE(this->contentShown(picker));
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(field->text(), "新");

  // A pasted topic and Return put it on the stream; the one topic ends the typing.
  ui::Pasteboard::general().setString("话题");
  this->window_->sendKeyCommand(ui::KeyCommand::Paste);
  EXPECT_EQ(field->text(), "新话题");
  EXPECT_TRUE(this->fieldInSight());
  this->window_->sendReturn();
  this->clock_.advance(0.3);
  ASSERT_TRUE(this->room_->waterMarkView());
  EXPECT_EQ(this->room_->waterMarkView()->topicStr(), "新话题");
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().userCustomTopic(), std::string("新话题"));
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_TRUE(this->contentShown(picker)) << "the picker stays open";
  EXPECT_EQ(picker->contentLbl()->text(), "新话题");
}

// Escape while the keyword or custom topic field is typed in ends the typing and keeps what was
// typed where it shows, a keyword too long for the site that Return refused included (to be
// shortened); the next Escape closes the panel as a click on its clear part does.
TYPED_TEST(DesktopTypingTest, EscapeEndsTheTypingKeepingTheTextAndTheNextClosesThePanel) {
  this->open();
  struct Case {
    const char* name;
    int64_t tool;
    std::string typed;
    const char* refusal;  // what Return, pressed first, is refused with; null: no Return
  };
  const Case cases[] = {
      {"a keyword", ZunoLiveToolBarView::kKeywordTag, "剧透", nullptr},
      {"a keyword of 25 characters", ZunoLiveToolBarView::kKeywordTag, std::string(25, 'k'),
       "屏蔽词不能超过20个字"},
      {"a custom topic", ZunoLiveToolBarView::kTopicTag, "剧透", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    this->openPanel(c.tool);
    auto panel = this->inputPanel();
    ASSERT_TRUE(panel);
    if (auto picker = this->room_->topicView())
      this->tap(picker->inputView());
    this->clock_.advance(0.3);
    auto field = this->field();
    ASSERT_TRUE(field && field->isFirstResponder());
    this->window_->sendText(c.typed);
    if (c.refusal) {
      this->window_->sendReturn();
      auto hud = ProgressHUD::shared()->label();
      EXPECT_EQ(hud ? hud->text() : std::string(), c.refusal);
      ASSERT_TRUE(field->isFirstResponder());
    }
    EXPECT_TRUE(this->window_->sendKeyCommand(ui::KeyCommand::Escape));
    this->clock_.advance(0.5);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), c.typed);
    EXPECT_TRUE(this->fieldInSight());
    EXPECT_EQ(this->inputPanel(), panel) << "the panel closed with the typing";
    EXPECT_TRUE(this->window_->sendKeyCommand(ui::KeyCommand::Escape));
    this->clock_.advance(0.5);
    EXPECT_FALSE(this->inputPanel());
    EXPECT_FALSE(this->room_->searchBar());
  }
}

// On the phone the keyboard carries the bar; a tap on its field keeps the typing there too.
// A tap on the clear part then ends the typing: on the phone, where the panel faded out for
// it, the panel comes back and a second tap closes it; at a desktop, where it stayed in sight,
// the one click closes it too.
TYPED_TEST(DesktopTypingTest, ATapOnTheFieldBeingTypedInKeepsTheTypingWithEitherKeyboard) {
  this->open();
  struct Panel {
    const char* name;
    int64_t tool;
    std::function<std::shared_ptr<ZunoLiveDockedPanel>()> shown;
    std::function<std::shared_ptr<ui::View>()> inputRow;
  };
  auto* room = this->room_.get();
  const Panel panels[] = {
      {"keywords", ZunoLiveToolBarView::kKeywordTag, [room] { return room->keywordView(); },
       [room] { return room->keywordView()->inputButton(); }},
      {"topics", ZunoLiveToolBarView::kTopicTag, [room] { return room->topicView(); },
       [room] { return room->topicView()->inputView(); }},
  };
  for (const Panel& p : panels) {
    for (bool onScreen : {true, false}) {
      SCOPED_TRACE(std::string(p.name) + (onScreen ? ", phone" : ", desktop"));
      ui::Keyboard::shared().setHasOnScreenKeyboard(onScreen);
      this->openPanel(p.tool);
      auto panel = p.shown();
      ASSERT_TRUE(panel);
      this->tap(p.inputRow());
      this->clock_.advance(0.3);
      auto field = this->field();
      ASSERT_TRUE(field && field->isFirstResponder());
      const std::string typed = field->text() + "剧透";
      this->window_->sendText("剧透");
      // Its middle, and its very left edge (the inset before the text).
      this->tap(field);
      this->tap(field->convertPointTo({2, field->bounds().midY()}, this->window_.get()));
      this->clock_.advance(0.3);
      EXPECT_TRUE(field->isFirstResponder());
      EXPECT_EQ(field->text(), typed);
      EXPECT_TRUE(panel->isKeyboardShow());
      EXPECT_DOUBLE_EQ(panel->contentView()->alpha(), onScreen ? 0.0 : 1.0);

      this->tap(TypeParam::kClearPart);
      this->clock_.advance(0.5);
      EXPECT_FALSE(field->isFirstResponder());
      if (onScreen) {
        ASSERT_EQ(p.shown(), panel) << "the first tap only ends the typing";
        EXPECT_DOUBLE_EQ(panel->contentView()->alpha(), 1.0);
        this->tap(TypeParam::kClearPart);
        this->clock_.advance(0.5);
      }
      EXPECT_FALSE(p.shown());
      EXPECT_FALSE(this->room_->searchBar());
    }
  }
}

// While the anchor types at a desktop the room shows the panel being typed for with its list,
// and the letters typed in the field over the panel's own input row.
TYPED_TEST(DesktopTypingTest, WhileTypingTheRoomShowsThePanelAndTheLetters) {
  {
    std::lock_guard lock(this->site_.state().mutex());
    this->site_.state().shieldKeywords[SiteState::kDemoRoomId] = {"广告", "刷屏"};
  }
  // No custom topic yet: the picker's custom row shows its placeholder.
  ZunoLiveConfig::sharedConfig().setUserCustomTopic(std::nullopt);
  this->open();
  this->room_->liveCore()->view()->setHidden(true);
  this->room_->view()->setBackgroundColor(gfx::Color::rgb(40, 60, 80));
  // The stream's state as the kit reports it once pushing (after its report of connecting, so
  // that no late report changes it), whatever the test ingest does.
  this->tellPushing();

  struct Case {
    const char* panel;
    int64_t tool;
    const char* picture;
  };
  for (const Case& c :
       {Case{"keywords", ZunoLiveToolBarView::kKeywordTag, TypeParam::kKeywordPicture},
        Case{"topics", ZunoLiveToolBarView::kTopicTag, TypeParam::kTopicPicture}}) {
    SCOPED_TRACE(c.panel);
    this->openPanel(c.tool);
    // The list as the site gives it; the keyword panel is ready for typing as it opens, the
    // picker's custom row starts it.
    ASSERT_TRUE(this->site_.waitFor([&] {
      auto keywords = this->room_->keywordView();
      auto picker = this->room_->topicView();
      return (keywords && keywords->keywordArray().size() == 2) ||
             (picker && !picker->topicArray().empty());
    }));
    if (auto picker = this->room_->topicView()) {
      this->tap(picker->inputView());
      this->clock_.advance(0.3);
    }
    this->window_->sendText("xyz");
    this->clock_.advance(0.5);
    EXPECT_TRUE(this->fieldInSight());
    EXPECT_TRUE(testsupport::settlesToReference(*this->window_,
                                                std::string("tests/room/reference/") + c.picture));
    // The typing ends, then the panel closes.
    for (int i = 0; i < 2; ++i) {
      this->tap(TypeParam::kClearPart);
      this->clock_.advance(0.5);
    }
    ASSERT_FALSE(this->inputPanel());
  }
}

}  // namespace
