#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "uikit/ZunoCardOverlay.h"

// A modal text alert: a blurred white card with a centred message and a blue bar of one or two
// buttons. It attaches itself, invisible, to the application's main window as soon as it is
// made; the caller's block runs once the card has vanished, just before the alert leaves the
// window. Main thread only.
class ZunoAlertView : public ZunoCardOverlay {
 public:
  using Block = std::function<void(int64_t type)>;

  // An empty title list is refused: the answer is null and nothing is attached.
  static std::shared_ptr<ZunoAlertView> make(std::vector<std::string> titles,
                                             std::string message,
                                             int64_t type);

  std::string className() const override { return "ZunoAlertView"; }

  const std::vector<std::string>& titleArray() const { return titleArray_; }
  const std::string& message() const { return message_; }
  int64_t type() const { return type_; }
  void setAlertOptionBlock(Block block) { alertOptionBlock_ = std::move(block); }
  void setAlertCancelBlock(Block block) { alertCancelBlock_ = std::move(block); }
  std::shared_ptr<ui::Window> alertWindow() const { return window_.lock(); }
  std::shared_ptr<ui::View> backView() const { return backView_.lock(); }
  std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }
  std::shared_ptr<ui::View> bottomView() const { return bottomView_.lock(); }
  std::shared_ptr<ui::Label> messageLabel() const { return messageLabel_.lock(); }

  void showInView();
  void optionClick() override;
  void closeLiveClick() override;
  // At a desktop Return presses the one button of a one-button alert, as Return submits a
  // form; between two buttons it does not choose. Escape leaves the alert as its cancel button
  // does (the one button, or the right one of two): its cancel. While the alert shows, Return
  // goes to nothing under it.
  bool insertNewline() override;
  // Shrinks the card and fades the dimming away, then runs `block` (when given) with the
  // animation's finished flag and removes the alert.
  void dismissCallback(std::function<void(bool)> block);

  // Figures fixed at build time from the main screen's bounds.
  double contentWidth() const;
  double contentMessageHeight() const;
  double contentHeight() const;

  ZunoAlertView(std::vector<std::string> titles, std::string message, int64_t type);

 private:
  void build();
  void createAlertWindow();
  void createBackView();
  void createContentView();
  void createBottomView();
  // The bar's one or two buttons (the single button takes the cancel path).
  void createBottomButtons();
  void createContentMessage();
  bool pressOnlyButton();

  std::vector<std::string> titleArray_;
  std::string message_;
  int64_t type_ = 0;
  Block alertOptionBlock_;
  Block alertCancelBlock_;
  // A button path has run: the alert is on its way out and answers nothing more.
  bool closing_ = false;
  // The window holds the card while it shows; the card only refers back to it.
  std::weak_ptr<ui::Window> window_;
  std::weak_ptr<ui::View> backView_;
  std::weak_ptr<ui::View> contentView_;
  std::weak_ptr<ui::View> bottomView_;
  std::weak_ptr<ui::Label> messageLabel_;
};
