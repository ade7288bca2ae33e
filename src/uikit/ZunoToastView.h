#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "uikit/ZunoCardOverlay.h"

// A text card without buttons over a dimmed screen; a tap outside the card dismisses it. It
// attaches itself, invisible, to the application's main window as soon as it is made. Main
// thread only.
class ZunoToastView : public ZunoCardOverlay {
 public:
  static std::shared_ptr<ZunoToastView> makeWithText(std::string text);
  static std::shared_ptr<ZunoToastView> makeWithAttributedText(gfx::AttributedString text);

  std::string className() const override { return "ZunoToastView"; }

  const std::string& toastText() const { return toastText_; }
  const std::optional<gfx::AttributedString>& attributedText() const { return attributedText_; }
  bool isAttributed() const { return isAttributed_; }
  std::shared_ptr<ui::Window> toastWindow() const { return window_.lock(); }
  std::shared_ptr<ui::View> backView() const { return backView_.lock(); }
  std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }
  std::shared_ptr<ui::Label> textLabel() const { return textLabel_.lock(); }

  // Springs the card in 0.2 s later, on the main queue.
  void showInView();
  // Once; later calls do nothing.
  void dismiss();
  void tapView();
  // At a desktop Return and Escape (its cancel) close the card as a tap outside it does.
  bool insertNewline() override;

  // Figures fixed at build time from the main screen's bounds.
  gfx::Size textViewSize() const;
  double contentViewHeight() const;

  ZunoToastView() = default;

 private:
  void commonUI();
  void createAlertWindow();
  void createBackView();
  void createContentView();
  void createTextView();
  std::string plainText() const;

  std::string toastText_;
  std::optional<gfx::AttributedString> attributedText_;
  bool isAttributed_ = false;
  bool dismissing_ = false;
  // The window holds the card while it shows; the card only refers back to it.
  std::weak_ptr<ui::Window> window_;
  std::weak_ptr<ui::View> backView_;
  std::weak_ptr<ui::View> contentView_;
  std::weak_ptr<ui::Label> textLabel_;
};
