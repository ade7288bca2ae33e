/*
 * Declares the splash controller, which locks itself to portrait and hides the status bar while
 * shown. It keeps its constructor arguments as given, except for the clamped duration, and holds
 * the image view addWindow makes plus a timer that the destructor and viewWillDisappear
 * invalidate.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Timer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"

// The launch splash: the launch-screen picture with the chosen image over it, animated in,
// ended by a tap (which asks the window to install the first screen).
class ZunoSplashViewController : public ui::ViewController {
 public:
  // Upper bound, in seconds, that the constructor clamps the requested duration to.
  static constexpr double kMaxDuration = 8;
  // Length in seconds of the entrance scale and fade for animation type 0.
  static constexpr double kAnimationDuration = 0.5;

  ZunoSplashViewController(std::optional<std::string> imagePath,
                           uint64_t animationType,
                           double duration,
                           int64_t shouldAddSkipFeture,
                           std::optional<std::string> jumpUrl);
  ~ZunoSplashViewController() override;
  std::string className() const override { return "ZunoSplashViewController"; }

  // The duration of the last splash made (0 before the first).
  static double getSplashDuration();

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  bool shouldAutorotate() const override { return false; }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }
  bool prefersStatusBarHidden() const override { return true; }

  void addWindow();
  void removeWindow();
  void jump();

  // These return the stored values; duration() is the clamped one.
  const std::optional<std::string>& imagePath() const { return imagePath_; }
  uint64_t animation_type() const { return animationType_; }
  double duration() const { return duration_; }
  const std::optional<std::string>& jumpUrl() const { return jumpUrl_; }
  int64_t shouldAddSkipFeture() const { return skip_; }
  std::shared_ptr<ui::ImageView> imageView() const { return imageView_; }

 private:
  std::optional<std::string> imagePath_;
  uint64_t animationType_;
  double duration_;
  int64_t skip_;
  std::optional<std::string> jumpUrl_;
  // Invalidated and released when the view is about to disappear, and invalidated on destruction.
  std::shared_ptr<base::Timer> timer_;
  std::shared_ptr<ui::ImageView> imageView_;
};
