#include <gtest/gtest.h>

#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftLatiaoView.h"
#include "gift/ZunoGiftTableView.h"
#include "model/ZunoLiveConfig.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Window.h"
#include "tests/gift/GiftTestHome.h"
#include "tests/support/ReferencePicture.h"

namespace {

// A stand-in for the camera picture the gift views float over.
gfx::ImagePtr backdrop() {
  return gfx::ImageContext::draw({375, 667}, 2, [](gfx::Canvas& c) {
    const gfx::GradientStop stops[] = {{0, gfx::Color::rgb(58, 92, 120)},
                                       {1, gfx::Color::rgb(170, 140, 110)}};
    c.drawLinearGradient(stops, {0, 0}, {0, 667});
  });
}

::testing::AssertionResult matches(ui::Window& window, const char* reference) {
  return testsupport::matchesReference(window, std::string("tests/gift/reference/") + reference);
}

std::shared_ptr<ZunoGiftModel> gift(const std::string& sender,
                                    const char* name,
                                    int64_t num,
                                    int64_t combo) {
  base::Value data = base::Value::dictionary(
      {{"uname", sender}, {"giftId", 2}, {"num", num}, {"giftName", name}});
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
    for (double done = 0; done < seconds - 1e-9; done += 0.05)
      home_.clock.advance(0.05);
  }

  GiftTestHome home_;
  std::shared_ptr<ui::Window> window_ = std::make_shared<ui::Window>();
};

TEST_F(GiftPicturesTest, GiftRowsAndBannerMatchTheirReferencePicture) {
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  const double stripTop = 667 - 56 - 28;
  auto strip = ZunoAutoScrollVView::make({0, stripTop, 375, 28}, 1);
  auto rows = ZunoGiftTableView::make({0, stripTop - 300, 375, 400}, 3);
  auto combos = ZunoGiftTableView::make({0, stripTop - 600, 375, 400}, 3);
  window_->addSubview(strip);
  window_->addSubview(rows);
  window_->addSubview(combos);

  rows->addGift(gift("粉丝团长", "辣条", 10, 0));
  rows->addGift(gift("路人甲", "氪金钥匙", 2, 0));
  combos->addGift(gift("年费老爷", "小电视", 1, 1));
  step(0.5);
  combos->addGift(gift("年费老爷", "小电视", 1, 5));
  strip->AppendScrollItemView(
      std::make_shared<ZunoGiftLatiaoView>(gfx::Rect{0, 0, 375, 28}, "路人甲", 9));
  step(1.0);
  EXPECT_TRUE(matches(*window_, "gifts.png"));
}

}  // namespace
