#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "uikit/ZunoCardOverlay.h"

// The full-screen card with a tip image, a short message and one or two buttons over a dimmed
// screen. All sizes come from the main screen's bounds when the alert is made, with one rule set
// for portrait and one for landscape. Type kLogoutType replaces the message by the log-out
// checkbox, whose state lives in the settings store. Main thread only.
class ZunoImageAlertView : public ZunoCardOverlay {
 public:
  static constexpr int64_t kLogoutType = 32343;
  static constexpr const char* kLogoutTitle = "  断开同时退出当前账号";
  using Block = std::function<void(int64_t type)>;

  // Builds the alert (not shown). The first title is the option button, the second the cancel
  // button; with one title its button takes the cancel path. An empty title list is refused:
  // the answer is null.
  static std::shared_ptr<ZunoImageAlertView> make(std::vector<std::string> titles,
                                                  std::string message,
                                                  std::string tipImage,
                                                  int64_t type);

  std::string className() const override { return "ZunoImageAlertView"; }

  const std::vector<std::string>& titleArray() const { return titleArray_; }
  const std::string& message() const { return message_; }
  const std::string& showImage() const { return showImage_; }
  int64_t type() const { return type_; }
  void setAlertOptionBlock(Block block) { alertOptionBlock_ = std::move(block); }
  void setAlertCancelBlock(Block block) { alertCancelBlock_ = std::move(block); }

  std::shared_ptr<ui::View> backView() const { return backView_.lock(); }
  std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }
  std::shared_ptr<ui::View> bottomView() const { return bottomView_.lock(); }
  std::shared_ptr<ui::Label> tipsLbl() const { return tipsLbl_.lock(); }
  std::shared_ptr<ui::Button> logoutBtn() const { return logoutBtn_.lock(); }
  std::shared_ptr<ui::ImageView> tipsImageView() const { return tipsImageView_.lock(); }

  // Adds the alert to the key window and springs the card in.
  void showInView();
  // Shrinks the card away, then leaves the window.
  void dismiss();
  // From the tap on either button (before its block runs) or dismiss() on: the alert still
  // shrinks on screen for a moment, but the decision it asked for has been made, so it no
  // longer stands for its type (a caller that shows one alert of a type at a time shows the
  // next one meanwhile).
  bool isLeaving() const { return leaving_; }
  // Whether `root` or a view inside it carries `tag`, leaving alerts not counted.
  static bool isShownIn(const ui::View& root, int64_t tag);

  void optionClick() override;
  void closeLiveClick() override;
  void logoutAccountSelect();
  // At a desktop Escape leaves the alert as its cancel button does (the one button, or the
  // right one of two: its cancel) and Return presses the one button of a one-button alert;
  // between two buttons Return does not choose. While the alert shows, Return goes to nothing
  // under it.
  bool insertNewline() override;

  // Layout figures, from the main screen's bounds now; never negative.
  double bottomViewHeight() const;
  double tipMessageHeight() const;
  double alertImageHeight() const;
  gfx::Size contentViewSize() const;

  ZunoImageAlertView(std::vector<std::string> titles,
                     std::string message,
                     std::string tipImage,
                     int64_t type);

 private:
  void build();
  void createBackView();
  void createContentView();
  void createBottomView();
  // The bar's one or two buttons (the single button takes the cancel path).
  void createBottomButtons();
  void createTipLbl();
  void createTipsImageView();
  void createLogoutSelectBtn();

  std::vector<std::string> titleArray_;
  std::string message_;
  std::string showImage_;
  int64_t type_ = 0;
  bool leaving_ = false;
  Block alertOptionBlock_;
  Block alertCancelBlock_;
  std::weak_ptr<ui::View> backView_;
  std::weak_ptr<ui::View> contentView_;
  std::weak_ptr<ui::View> bottomView_;
  std::weak_ptr<ui::Label> tipsLbl_;
  std::weak_ptr<ui::Button> logoutBtn_;
  std::weak_ptr<ui::ImageView> tipsImageView_;
};
