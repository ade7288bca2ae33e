// The prepare screen as the anchor sees it once the probation toast has gone, in portrait and
// in landscape, with and without the share panel or the scene types open, and with an emoji in
// the room's title,
// compared with kept reference pictures (written when missing with CASTNOVA_UPDATE_REFERENCES=1).
// Time is the manual clock's, so the toast has gone for certain when the picture is taken.
#include <gtest/gtest.h>

#include "app/ZunoWindow.h"
#include "broadcast/ZunoPreviewCamera.h"
#include "platform/base/Clock.h"
#include "platform/base/UserDefaults.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "prepare/ZunoPrepareViewController.h"
#include "tests/app/ZunoShellTestSite.h"
#include "uikit/ZunoTextToast.h"

namespace {

// What the anchor opened over the screen.
enum class Opened { Nothing, SharePanel, SceneTypes };

struct Orientation {
  const char* reference;
  bool vertical;
  ui::InterfaceOrientation orientation;
  Opened opened = Opened::Nothing;
  const char* title = nullptr;  // the room's title at the site, when not the demo room's own
};

class PrepareScreenPictureTest : public ::testing::TestWithParam<Orientation> {};

bool toastShown(const ui::View& root) {
  for (const auto& view : root.subviews())
    if (std::dynamic_pointer_cast<ZunoTextToast>(view))
      return true;
  return false;
}

TEST_P(PrepareScreenPictureTest, MatchesItsReferencePicture) {
  const Orientation o = GetParam();
  ZunoShellTestSite site;
  ASSERT_TRUE(site.started()) << site.error();
  if (o.title) {
    std::lock_guard lock(site.state().mutex());
    site.state().roomById(sitesim::SiteState::kDemoRoomId)->title = o.title;
  }
  base::ScopedManualClock clock;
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
  ZunoPreviewCamera::setDeviceProvider(
      [] { return std::vector<std::shared_ptr<media::CaptureDevice>>{}; });

  auto window = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
  auto prepare = std::make_shared<ZunoPrepareViewController>();
  window->setRootViewController(prepare);
  window->makeKeyAndVisible();
  const std::string number = std::to_string(sitesim::SiteState::kDemoRoomId);
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return prepare->topView()->numberLbl()->text() == number; }));
  // The probation toast comes 0.35 s after the room information and goes 4 s later.
  clock.advance(ZunoPrepareViewController::kTipDelay);
  ASSERT_TRUE(toastShown(*prepare->view())) << "no probation toast";
  clock.advance(4 + ZunoTextToast::kFadeDuration + 0.1);
  ASSERT_FALSE(toastShown(*prepare->view()));
  if (o.opened != Opened::Nothing) {
    // Tapped as the anchor taps it: the button turns, the panel or the popup opens after its
    // pause and fades or grows in.
    const bool share = o.opened == Opened::SharePanel;
    auto bottom = prepare->bottomView();
    bottom->optionBtnClick(*bottom->optionButton(share ? ZunoPrepareBottomView::kShareTag
                                                       : ZunoPrepareBottomView::kClearTag));
    clock.advance(ZunoPrepareViewController::kPanelDelay + 0.5);
    if (share) {
      ASSERT_TRUE(prepare->shareView());
    } else {
      ASSERT_TRUE(prepare->clearView());
      // A flat grey where the camera's picture would be, so that the popup's shade shows.
      auto backdrop = std::make_shared<ui::ImageView>(
          gfx::Image::filled(gfx::Color::rgb(150, 150, 150), prepare->view()->bounds().size));
      backdrop->setFrame(prepare->view()->bounds());
      prepare->view()->insertSubview(backdrop, 0);
    }
  }
  // What still arrives on its own (the avatar's picture) settles; the HUD is left out.
  EXPECT_TRUE(
      settlesToReference(*window, std::string("tests/prepare/reference/") + o.reference, [&] {
        ProgressHUD::dismissWithoutAnimation();
        window->layoutIfNeeded();
      }));
  // The orientation button shows the broadcast's orientation.
  EXPECT_EQ(
      prepare->bottomView()->optionButton(ZunoPrepareBottomView::kOrientationTag)->isSelected(),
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
        Orientation{"prepare_landscape.png", false, ui::InterfaceOrientation::LandscapeRight},
        Orientation{"prepare_share_portrait.png", true, ui::InterfaceOrientation::Portrait,
                    Opened::SharePanel},
        Orientation{"prepare_share_landscape.png", false, ui::InterfaceOrientation::LandscapeRight,
                    Opened::SharePanel},
        // The scene types grow up out of the bar: the other type on the upper button above it.
        Orientation{"prepare_scene_type_portrait.png", true, ui::InterfaceOrientation::Portrait,
                    Opened::SceneTypes},
        Orientation{"prepare_scene_type_landscape.png", false,
                    ui::InterfaceOrientation::LandscapeRight, Opened::SceneTypes},
        // An emoji in the title shows in colour.
        Orientation{"prepare_emoji_title_portrait.png", true, ui::InterfaceOrientation::Portrait,
                    Opened::Nothing, "主播\xF0\x9F\x8E\x89Nick的直播间"},
        Orientation{"prepare_emoji_title_landscape.png", false,
                    ui::InterfaceOrientation::LandscapeRight, Opened::Nothing,
                    "主播\xF0\x9F\x8E\x89Nick的直播间"}));

}  // namespace
