/*
 * Checks the room's tool bar and the more-options fan against the bar state list kept in
 * ZunoLiveConfig. The helpers below read that list as 64-bit tags and write it from ints. The
 * fan's switches edit the list and take their selection from it when built. The fan's fades run on
 * the PanelTestHome clock.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/ZunoLiveConfig.h"
#include "room_panels/ZunoLiveMoreOptionView.h"
#include "room_panels/ZunoLiveToolBarView.h"
#include "tests/room_panels/PanelTestHome.h"

namespace {

// Returns an empty list when nothing array-shaped is stored.
std::vector<int64_t> storedList() {
  std::vector<int64_t> tags;
  const base::Value list = ZunoLiveConfig::sharedConfig().barStateArray();
  if (list.isArray())
    for (const auto& item : list.arrayItems())
      tags.push_back(item.intValue());
  return tags;
}

void store(const std::vector<int>& tags) {
  base::Value list = base::Value::array();
  for (int tag : tags)
    list.push(base::Value(tag));
  ZunoLiveConfig::sharedConfig().setBarStateArray(list);
}

class ToolBarAndFanTest : public ::testing::Test {
 protected:
  PanelTestHome home_;
};

// Six 60 pt buttons fill the 360 pt side, so the more button, which is last, starts at 5 × 60 =
// 300 along the row or column.
TEST_F(ToolBarAndFanTest, BarLaysOutSixButtonsAsARowOrAColumnAndReportsTaps) {
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical);
    ZunoLiveConfig::sharedConfig().setIsLiveVertical(vertical);
    auto bar = ZunoLiveToolBarView::make();
    bar->setFrame(vertical ? gfx::Rect{0, 0, 360, 56} : gfx::Rect{0, 0, 56, 360});
    bar->layoutIfNeeded();
    const auto last = bar->button(ZunoLiveToolBarView::kMoreTag)->frame();
    EXPECT_NEAR(vertical ? last.x() : last.y(), 300, 1e-3);
    EXPECT_NEAR(vertical ? last.width() : last.height(), 60, 1e-3);
    std::vector<int64_t> taps;
    bar->setToolBarBlock([&](ui::Button& button) {
      EXPECT_TRUE(button.isSelected());  // toggled before the room hears of it
      taps.push_back(button.tag());
    });
    bar->button(ZunoLiveToolBarView::kMusicTag)
        ->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(taps, std::vector<int64_t>{ZunoLiveToolBarView::kMusicTag});
  }
}

// The beauty button is built selected only once a beauty number of 1.0 is stored.
TEST_F(ToolBarAndFanTest, BeautyButtonStartsSelectedOnlyWithAStoredStep) {
  EXPECT_FALSE(ZunoLiveToolBarView::make()->button(ZunoLiveToolBarView::kBeautyTag)->isSelected());
  ZunoLiveConfig::sharedConfig().setBeautyNum(1.0);
  EXPECT_TRUE(ZunoLiveToolBarView::make()->button(ZunoLiveToolBarView::kBeautyTag)->isSelected());
}

// Selecting appends the tag to the end, and deselecting removes every copy of it. A refused switch
// leaves the list as it was. The block hears each tap, even when the record is refused.
TEST_F(ToolBarAndFanTest, SwitchesEditTheSharedListWithoutDuplicatesAndRemoveEveryCopy) {
  struct Case {
    std::vector<int> before;
    int64_t tag;
    std::vector<int64_t> after;
  } cases[] = {
      {{}, 150, {150}},
      {{152}, 150, {152, 150}},
      {{150, 152, 150}, 150, {152}},  // was selected: tapping removes every copy
      {{152}, 151, {152}},            // torch refused with the front camera
      // Wanted but shown dark on the front camera: a tap selects it, the record is refused and
      // the earlier wish stays.
      {{151, 152}, 151, {151, 152}},
  };
  for (auto& c : cases) {
    store(c.before);
    auto fan = ZunoLiveMoreOptionView::make();
    int heard = 0;
    fan->setMoreOptionBlock([&](ui::Button&) { ++heard; });
    fan->button(c.tag)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(storedList(), c.after) << c.tag;
    EXPECT_EQ(heard, 1);
  }
  // Adding a tag the prepare screen already stored keeps one copy.
  store({152});
  ZunoLiveMoreOptionView::storeBarState(152, true);
  EXPECT_EQ(storedList(), std::vector<int64_t>{152});
}

// A new fan selects the stored tags it can show. resetLockScreenStatus deselects 149 and drops it
// from the list, keeping the other tags in order.
TEST_F(ToolBarAndFanTest, NewFanReadsItsSelectionAndUnlockClearsTheLock) {
  store({149, 151, 152});
  auto fan = ZunoLiveMoreOptionView::make();
  EXPECT_TRUE(fan->button(149)->isSelected());
  EXPECT_FALSE(fan->button(151)->isSelected());  // wanted but dark on the front camera
  EXPECT_TRUE(fan->button(152)->isSelected());
  fan->resetLockScreenStatus();
  EXPECT_FALSE(fan->button(149)->isSelected());
  EXPECT_EQ(storedList(), (std::vector<int64_t>{151, 152}));
}

// Each animation calls the finished block once after kAnimationSeconds. dismiss keeps the fan
// attached until its fade ends.
TEST_F(ToolBarAndFanTest, FanFadesAndReportsEachAnimationsEnd) {
  auto host = ui::View::make({0, 0, 375, 667});
  auto fan = ZunoLiveMoreOptionView::make();
  host->addSubview(fan);
  int finished = 0;
  fan->setOptionAnimationFinished([&] { ++finished; });
  fan->showInView();
  home_.clock.advance(ZunoLiveMoreOptionView::kAnimationSeconds);
  EXPECT_EQ(finished, 1);
  EXPECT_DOUBLE_EQ(fan->alpha(), 1.0);
  fan->dismiss();
  EXPECT_EQ(fan->superview(), host);
  home_.clock.advance(ZunoLiveMoreOptionView::kAnimationSeconds);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(fan->superview(), nullptr);
}

}  // namespace
