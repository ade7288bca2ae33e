#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "model/ZunoPrepareDefaults.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/ui/Label.h"
#include "tests/uikit/kit/KitTestEnvironment.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoActionSheet.h"
#include "uikit/ZunoImageAlertView.h"
#include "uikit/ZunoToastView.h"

namespace {

// Draws the kit's overlays over a plain screen and compares each with a kept picture
// (tests/uikit/kit/reference). CASTNOVA_UPDATE_REFERENCES=1 rewrites them;
// CASTNOVA_CREATE_REFERENCES=1 writes the missing ones.
class KitRender : public ::testing::Test {
 protected:
  KitRender() : env_({320, 568}) {
    auto window = env_.window();
    window->setBackgroundColor(gfx::Color::rgb(236, 240, 243));
    auto title = std::make_shared<ui::Label>(gfx::Rect{20, 40, 280, 30});
    title->setText("直播间 Live room");
    title->setFont(gfx::Font::boldSystemFont(20));
    title->setTextColor(gfx::Color::rgb(40, 40, 40));
    window->addSubview(title);
    auto card = std::make_shared<ui::View>(gfx::Rect{20, 90, 280, 160});
    card->setBackgroundColor(gfx::Color::rgb(40, 173, 228));
    card->setCornerRadius(8);
    window->addSubview(card);
  }

  void expectMatches(const std::string& name) {
    auto image = env_.window()->snapshotImage(1.0);
    ASSERT_TRUE(image);
    gfx::ImageCompare::Options options;
    options.channelTolerance = 16;
    options.maxDifferingShare = 0.01;
    const auto reference =
        testsupport::sourceDir() / "tests" / "uikit" / "kit" / "reference" / (name + ".png");
    const auto result = gfx::ImageCompare::compareWithFile(*image, reference, options);
    EXPECT_TRUE(result.matches) << name << ": " << result.message;
  }

  KitTestEnvironment env_;
};

TEST_F(KitRender, HudSpinner) {
  ProgressHUD::show("正在退出登录...");
  env_.advance(0.5);
  expectMatches("hud_spinner");
}

TEST_F(KitRender, HudSuccess) {
  ProgressHUD::showSuccess("已加入黑名单");
  env_.advance(0.5);
  expectMatches("hud_success");
}

TEST_F(KitRender, HudError) {
  ProgressHUD::showError("无网络连接", false);
  env_.advance(0.5);
  expectMatches("hud_error");
}

TEST_F(KitRender, ImageAlertWithLogoutCheckbox) {
  ZunoLiveConfig::sharedConfig().setIsLogoutSelected(true);
  auto alert = ZunoImageAlertView::make({"断开直播", "继续直播"}, "", "default_img",
                                        ZunoImageAlertView::kLogoutType);
  alert->showInView();
  env_.advance(1);
  expectMatches("image_alert_logout");
}

// Each tip the rooms and the prepare screen show, with its own picture and its whole text.
TEST_F(KitRender, ImageAlertTips) {
  struct Tip {
    const char* picture;
    std::vector<std::string> titles;
    std::string message;
    int64_t type;
  };
  const Tip tips[] = {
      {"live_stop_tip", {"断开直播", "继续直播"}, "", ZunoImageAlertView::kLogoutType},
      {"live_lose_power", {"关闭直播", "继续直播"}, ZunoPrepareDefaults::liveNetworkViaWWAN(), 10},
      {"live_illegal_tip", {"关闭直播"}, ZunoPrepareDefaults::liveLockTip(), 6},
      {"live_cutOff_tip", {"关闭直播"}, ZunoPrepareDefaults::liveCutDownTip(), 5},
      {"live_bindPhone_tip", {"去绑定", "取消"}, ZunoPrepareDefaults::needBindPhoneNumberTip(), 8},
  };
  for (const Tip& tip : tips) {
    SCOPED_TRACE(tip.picture);
    ZunoLiveConfig::sharedConfig().setIsLogoutSelected(false);
    auto alert = ZunoImageAlertView::make(tip.titles, tip.message, tip.picture, tip.type);
    ASSERT_TRUE(alert->tipsImageView()->image());
    alert->showInView();
    env_.advance(1);
    expectMatches(std::string("tip_") + tip.picture);
    alert->removeFromSuperview();
  }
}

TEST_F(KitRender, ActionSheet) {
  ZunoActionSheetModel cancel;
  cancel.cancelTitle = "取消";
  cancel.cancelColor = gfx::Color::rgb(153, 153, 153);
  std::vector<ZunoActionSheetModel> options(3);
  const char* titles[] = {"设为封面", "从相册选择", "拍照"};
  for (size_t i = 0; i < 3; ++i) {
    options[i].optionTitle = titles[i];
    options[i].optionColor = gfx::Color::rgb(33, 33, 33);
  }
  options[0].isDisabled = true;
  options[0].optionColor = gfx::Color::rgb(200, 200, 200);
  auto sheet = ZunoActionSheet::make(cancel, options);
  sheet->showInView();
  env_.advance(1);
  expectMatches("action_sheet");
}

TEST_F(KitRender, ToastCard) {
  auto toast = ZunoToastView::makeWithText(
      "收益详情仅能查询3个月内的数据\n收益按天结算，当天收益在次日才能查询");
  toast->showInView();
  env_.advance(1);
  expectMatches("toast_card");
}

}  // namespace
