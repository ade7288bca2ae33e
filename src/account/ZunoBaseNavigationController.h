#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

// The navigation controller of every flow the app presents as a stack: one bar look (white
// 17-point titles on the app's blue), its own back button on every pushed screen, the
// swipe-back gesture off while a push runs, and the top screen deciding the status bar and the
// rotation.
class ZunoBaseNavigationController : public ui::NavigationController,
                                     public ui::NavigationControllerDelegate {
 public:
  static constexpr gfx::Color kBarTint = gfx::Color::rgb(13, 183, 246);

  static std::shared_ptr<ZunoBaseNavigationController> make(
      std::shared_ptr<ui::ViewController> root);
  explicit ZunoBaseNavigationController(std::shared_ptr<ui::ViewController> root);
  std::string className() const override { return "ZunoBaseNavigationController"; }

  void viewDidLoad() override;
  // A screen pushed over another gets the back button; the swipe-back waits for the push.
  void pushViewController(std::shared_ptr<ui::ViewController> controller, bool animated) override;
  // The back button: "share_back", left-aligned, 44 x 30 points, popping with animation.
  std::shared_ptr<ui::Button> createBackView();
  void backView();

  // ui::NavigationControllerDelegate
  void didShowViewController(ui::NavigationController& nav,
                             ui::ViewController& vc,
                             bool animated) override;

  ui::StatusBarStyle preferredStatusBarStyle() const override;
  bool shouldAutorotate() const override;
  uint32_t supportedInterfaceOrientations() const override;
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
};
