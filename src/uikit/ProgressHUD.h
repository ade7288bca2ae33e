#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

// The one heads-up display of the application: a small white box in the middle of the screen
// with a spinner and a text while something runs, or a success or error image with a text that
// hides itself after 1.0 s plus 0.04 s per UTF-16 unit of the text. One shared instance; a new
// message replaces the box's text, image and spinner in place. Main thread only.
//
// The shared instance is never in a view tree: its own alpha is the shown state (0 hidden,
// 1 shown). The box and its subviews exist only while a message shows or animates out.
class ProgressHUD : public ui::View {
 public:
  static constexpr double kAnimationDuration = 0.15;

  static std::shared_ptr<ProgressHUD> shared();

  static void show(std::optional<std::string> text);
  static void show(std::optional<std::string> text, bool interaction);
  static void showSuccess(std::optional<std::string> text);
  static void showSuccess(std::optional<std::string> text, bool interaction);
  static void showError(std::optional<std::string> text);
  static void showError(std::optional<std::string> text, bool interaction);
  static void dismiss();
  static void dismissWithoutAnimation();

  // The pictures of the two self-hiding messages (null when the resource is missing).
  static gfx::ImagePtr successImage();
  static gfx::ImagePtr errorImage();

  ProgressHUD();
  ~ProgressHUD() override;
  std::string className() const override { return "ProgressHUD"; }

  bool interaction() const { return interaction_; }
  void setInteraction(bool on) { interaction_ = on; }
  std::shared_ptr<ui::Window> hudWindow() const { return window_; }
  std::shared_ptr<ui::View> background() const { return background_; }
  std::shared_ptr<ui::Toolbar> hud() const { return hud_; }
  std::shared_ptr<ui::ActivityIndicatorView> spinner() const { return spinner_; }
  std::shared_ptr<ui::ImageView> image() const { return image_; }
  std::shared_ptr<ui::Label> label() const { return label_; }

  // One message, in the order the steps run.
  void hudMake(std::optional<std::string> text, gfx::ImagePtr image, bool spin, bool hide);
  void hudCreate();
  void registerNotifications();
  void hudSize();
  // Also the observer of keyboard and orientation notifications; null: no notification.
  void hudPosition(const base::Notification* notification);
  double keyboardHeight() const;
  void hudShow();
  void timedHide();
  void hudHide();
  void hudDestroy();

  // Tests: forget the shared instance (its views leave their window).
  static void resetSharedForTesting();

 private:
  static std::shared_ptr<ui::Window> lookUpWindow();

  bool interaction_ = true;
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::View> background_;
  std::shared_ptr<ui::Toolbar> hud_;
  std::shared_ptr<ui::ActivityIndicatorView> spinner_;
  std::shared_ptr<ui::ImageView> image_;
  std::shared_ptr<ui::Label> label_;
};
