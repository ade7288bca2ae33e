/*
 * Checks that the base navigation controller gives every pushed screen a custom back button, holds
 * off the swipe-back gesture until the push finishes, and takes rotation and status-bar answers
 * from its top screen. The clock only moves when the test advances it, so each transition ends at
 * a point the test chooses.
 */
#include <gtest/gtest.h>

#include "account/ZunoBaseNavigationController.h"
#include "platform/base/Clock.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Window.h"

namespace {

// Gives fixed answers for orientation, autorotation and status bar, so the container's answers can
// be matched against them once this screen is on top.
class LandscapeOnly : public ui::ViewController {
 public:
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskLandscape;
  }
  bool shouldAutorotate() const override { return false; }
  ui::StatusBarStyle preferredStatusBarStyle() const override {
    return ui::StatusBarStyle::Default;
  }
};

TEST(NavigationTest, PushedScreensGetTheBackButtonAndSwipeBackWaitsForThePush) {
  base::ScopedManualClock clock;
  auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 375, 667});
  auto root = std::make_shared<ui::ViewController>();
  auto nav = ZunoBaseNavigationController::make(root);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  // The root screen has nothing to go back to, so it gets no button.
  EXPECT_FALSE(root->navigationItem().leftBarButtonItem());
  EXPECT_EQ(nav->navigationBar()->barTintColor(), ZunoBaseNavigationController::kBarTint);

  auto pushed = std::make_shared<LandscapeOnly>();
  nav->pushViewController(pushed, true);
  auto back = pushed->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(back && back->customView());
  EXPECT_EQ(back->customView()->frame(), gfx::Rect(0, 0, 44, 30));
  // Mid-animation a swipe could start a pop before the push has finished.
  EXPECT_FALSE(nav->interactivePopGestureRecognizer()->isEnabled());
  // The 0.05 margin moves past the end of the transition, so its completion has run.
  clock.advance(ui::NavigationController::kTransitionDuration + 0.05);
  EXPECT_TRUE(nav->interactivePopGestureRecognizer()->isEnabled());

  // The top screen decides rotation and status bar.
  EXPECT_EQ(nav->supportedInterfaceOrientations(), ui::InterfaceOrientationMaskLandscape);
  EXPECT_FALSE(nav->shouldAutorotate());
  EXPECT_EQ(nav->preferredStatusBarStyle(), ui::StatusBarStyle::Default);

  auto button = std::dynamic_pointer_cast<ui::Button>(back->customView());
  ASSERT_TRUE(button);
  // Tapping the custom view must pop the screen, leaving only the root.
  button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  clock.advance(ui::NavigationController::kTransitionDuration + 0.05);
  EXPECT_EQ(nav->viewControllers().size(), 1u);
  EXPECT_EQ(nav->topViewController(), root);
}

TEST(NavigationTest, ScreensPushedThroughThePlainNavigationControllerGetTheBackButtonToo) {
  // A pushed screen reaches its container only as ui::NavigationController.
  base::ScopedManualClock clock;
  auto window = std::make_shared<ui::Window>(gfx::Rect{0, 0, 375, 667});
  auto root = std::make_shared<ui::ViewController>();
  auto nav = ZunoBaseNavigationController::make(root);
  window->setRootViewController(nav);
  window->makeKeyAndVisible();
  ui::NavigationController* plain = root->navigationController();
  ASSERT_EQ(plain, nav.get());
  auto pushed = std::make_shared<ui::ViewController>();
  // The call goes through the base type, yet the pushed screen still must get the same back
  // button.
  plain->pushViewController(pushed, false);
  auto back = pushed->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(back && back->customView());
  EXPECT_EQ(back->customView()->frame(), gfx::Rect(0, 0, 44, 30));
}

}  // namespace
