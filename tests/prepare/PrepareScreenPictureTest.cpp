// The prepare screen as the anchor first sees it, in portrait and in landscape, compared with
// kept reference pictures (written when missing with CASTNOVA_UPDATE_REFERENCES=1).
#include <gtest/gtest.h>

#include "app/ZunoWindow.h"
#include "platform/base/UserDefaults.h"
#include "broadcast/ZunoPreviewCamera.h"
#include "platform/ui/Application.h"
#include "prepare/ZunoPrepareViewController.h"
#include "tests/app/ZunoShellTestSite.h"

namespace {

struct Orientation {
  const char* reference;
  bool vertical;
  ui::InterfaceOrientation orientation;
};

class PrepareScreenPictureTest : public ::testing::TestWithParam<Orientation> {};

TEST_P(PrepareScreenPictureTest, MatchesItsReferencePicture) {
  const Orientation o = GetParam();
  ZunoShellTestSite site;
  ASSERT_TRUE(site.started()) << site.error();
  ui::Screen::main().setOrientation(o.orientation);
  ui::Application::shared().setStatusBarOrientation(o.orientation);
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setAccessKey(site.openDemoSession());
  config.setMid(std::to_string(sitesim::SiteState::kDemoMid));
  config.setUsername(std::string(sitesim::SiteState::kDemoUser));
  config.setIsUserCenterGuide(true);
  config.setIsClearGuide(true);
  // Not the very first prepare screen (that one always starts in portrait).
  base::UserDefaults::standardUserDefaults().setBool("IS_FIRST_PREPARE_LIVE", true);
  config.setIsLiveVertical(o.vertical);
  config.setClearType(200);
  // No camera picture behind the bars: the moving stand-in would differ on every run.
  ZunoPreviewCamera::setDeviceProvider([] { return std::vector<std::shared_ptr<media::CaptureDevice>>{}; });

  auto window = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
  auto prepare = std::make_shared<ZunoPrepareViewController>();
  window->setRootViewController(prepare);
  window->makeKeyAndVisible();
  const std::string number = std::to_string(sitesim::SiteState::kDemoRoomId);
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return prepare->topView()->numberLbl()->text() == number; }));
  // Once the probation toast has gone, the picture settles; the HUD is left out of it.
  EXPECT_TRUE(settlesToReference(*window, std::string("tests/prepare/reference/") + o.reference,
                                 [&] {
                                   ProgressHUD::dismissWithoutAnimation();
                                   window->layoutIfNeeded();
                                 }));
  // The orientation button shows the broadcast's orientation.
  EXPECT_EQ(prepare->bottomView()->optionButton(ZunoPrepareBottomView::kOrientationTag)->isSelected(),
            !o.vertical);
  ZunoPreviewCamera::setDeviceProvider(nullptr);
  ui::Screen::main().setOrientation(ui::InterfaceOrientation::Portrait);
  ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
}

INSTANTIATE_TEST_SUITE_P(
    Orientations,
    PrepareScreenPictureTest,
    ::testing::Values(
        Orientation{"prepare_portrait.png", true, ui::InterfaceOrientation::Portrait},
        Orientation{"prepare_landscape.png", false, ui::InterfaceOrientation::LandscapeRight}));

}  // namespace
