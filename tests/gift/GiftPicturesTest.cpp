/*
 * Renders the gift views over a gradient backdrop in a real window and compares pixels. The first
 * test places two gift tables and a banner strip, feeds them gifts, advances the test clock and
 * compares the window with a stored reference picture. The second takes window snapshots with and
 * without the combo counter at seven moments of its pop and counts pixels of the row's count text
 * that differ. Both set portrait mode in the shared config before making the tables.
 */
#include <gtest/gtest.h>

#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftCell.h"
#include "gift/ZunoGiftLatiaoView.h"
#include "gift/ZunoGiftTableView.h"
#include "model/ZunoLiveConfig.h"
#include "platform/gfx/ImageContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "tests/gift/GiftTestHome.h"
#include "tests/support/ReferencePicture.h"

namespace {

// A stand-in for the camera picture the gift views float over.
gfx::ImagePtr backdrop() {
  // 375 by 667 points at scale 2, a vertical gradient from a blue-grey top to a warm bottom.
  return gfx::ImageContext::draw({375, 667}, 2, [](gfx::Canvas& c) {
    const gfx::GradientStop stops[] = {{0, gfx::Color::rgb(58, 92, 120)},
                                       {1, gfx::Color::rgb(170, 140, 110)}};
    c.drawLinearGradient(stops, {0, 0}, {0, 667});
  });
}

::testing::AssertionResult matches(ui::Window& window, const char* reference) {
  return testsupport::matchesReference(window, std::string("tests/gift/reference/") + reference);
}

// A combo of 0 leaves the super key out, so the model has no combo; the message carries no cmd,
// only data.
std::shared_ptr<ZunoGiftModel> gift(const std::string& sender,
                                    const char* name,
                                    int64_t num,
                                    int64_t combo) {
  base::Value data =
      base::Value::dictionary({{"uname", sender}, {"giftId", 2}, {"num", num}, {"giftName", name}});
  if (combo)
    data.set("super", combo);
  return ZunoGiftModel::initModelWithDic(base::Value::dictionary({{"data", data}}));
}

class GiftPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_->makeKeyAndVisible();
    auto picture = std::make_shared<ui::ImageView>(backdrop());
    picture->setFrame(window_->bounds());
    window_->addSubview(picture);
  }
  void TearDown() override { window_->setHidden(true); }
  void step(double seconds) {
    // Unlike the banner strip test this steps in fixed 50 ms ticks, rounding up to a whole tick.
    for (double done = 0; done < seconds - 1e-9; done += 0.05)
      home_.clock.advance(0.05);
  }

  GiftTestHome home_;
  std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>();
};

TEST_F(GiftPicturesTest, GiftRowsAndBannerMatchTheirReferencePicture) {
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  // 667 - 56 - 28 = 583: the 28 point strip sits 56 points above the bottom edge.
  const double stripTop = 667 - 56 - 28;
  auto strip = ZunoAutoScrollVView::make({0, stripTop, 375, 28}, 1);
  auto rows = ZunoGiftTableView::make({0, stripTop - 300, 375, 400}, 3);
  auto combos = ZunoGiftTableView::make({0, stripTop - 600, 375, 400}, 3);
  window_->addSubview(strip);
  window_->addSubview(rows);
  window_->addSubview(combos);

  rows->addGift(gift("粉丝团长", "辣条", 10, 0));
  rows->addGift(gift("路人甲", "信号塔", 2, 0));
  combos->addGift(gift("年费老爷", "新星灯", 1, 1));
  step(0.5);
  // The second combo send comes 0.5 s after the first and matches its sender, gift and count, so
  // it updates the same row to 5.
  combos->addGift(gift("年费老爷", "新星灯", 1, 5));
  strip->AppendScrollItemView(
      std::make_shared<ZunoGiftLatiaoView>(gfx::Rect{0, 0, 375, 28}, "路人甲", 9));
  step(1.0);
  // After 1.5 s in all, the window must match the stored picture.
  EXPECT_TRUE(matches(*window_, "gifts.png"));
}

// The combo counter pops up to one and a half times its size beside the row's count; the
// count stays uncovered all through the pop.
TEST_F(GiftPicturesTest, TheComboPopLeavesTheRowsCountUncovered) {
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  auto combos = ZunoGiftTableView::make({0, 100, 375, 400}, 3);
  window_->addSubview(combos);
  combos->addGift(gift("年费老爷", "新星灯", 1, 1));
  // At 0.3 s the counter's first count starts its pop, so the seven moments below cover 0 to 0.3 s
  // of it.
  home_.clock.advance(0.3);  // the counter's first count starts its pop now
  std::shared_ptr<ZunoGiftCell> cell;
  for (const auto& shown : combos->tableView()->visibleCells()) {
    auto row = std::dynamic_pointer_cast<ZunoGiftCell>(shown);
    if (row && row->username() == "年费老爷")
      cell = row;
  }
  ASSERT_TRUE(cell);
  ASSERT_FALSE(cell->combo()->isHidden());
  const auto count = cell->comboCountLabel();
  // Measures the text itself, so the checked area is the width of the drawn count rather than the
  // whole label frame.
  const gfx::Size text = gfx::TextLayout::measure(count->displayText(), {0, 0});
  const gfx::Rect frame = count->frame();
  // Converting to nullptr gives window coordinates, which are then scaled to snapshot pixels.
  const gfx::Rect shown = count->superview()->convertRectTo(
      {frame.x(), frame.y(), text.width, frame.height()}, nullptr);
  for (double moment : {0.0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3}) {
    if (moment > 0)
      home_.clock.advance(0.05);
    const auto withCombo = window_->snapshotImage();
    // Hiding the combo view gives the same frame without the counter, so any pixel that differs in
    // the count's area is one the counter covered.
    cell->combo()->setHidden(true);
    const auto withoutCombo = window_->snapshotImage();
    cell->combo()->setHidden(false);
    ASSERT_TRUE(withCombo && withoutCombo);
    const double scale = withCombo->scale();
    int covered = 0;
    for (int y = int(shown.minY() * scale); y < int(shown.maxY() * scale); ++y) {
      for (int x = int(shown.minX() * scale); x < int(shown.maxX() * scale); ++x) {
        const gfx::Color a = withCombo->pixelAt(x, y), b = withoutCombo->pixelAt(x, y);
        // A pixel counts as covered only when the summed red, green and blue difference exceeds
        // 24, which lets edge smoothing pass.
        if (std::abs(a.red8() - b.red8()) + std::abs(a.green8() - b.green8()) +
                std::abs(a.blue8() - b.blue8()) >
            24)
          ++covered;
      }
    }
    EXPECT_EQ(covered, 0) << "pixels of the count covered " << moment << " s into the pop";
  }
}

}  // namespace
