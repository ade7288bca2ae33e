#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// Told which share target was tapped (tags 533 QQ, 534 WeChat chat, 535 Weibo, 536 QZone,
// 537 WeChat moments).
class ZunoPrepareShareDelegate {
 public:
  virtual ~ZunoPrepareShareDelegate() = default;
  virtual void prepareShareWithType(int64_t /*tag*/) {}
};

// The share panel above the bottom bar's share button: five share buttons on a background
// picture for the broadcast's orientation. It fades in and out in 0.3 s; a tap on a target
// shows it selected and 0.3 s later tells the delegate and removes the panel at once. A panel
// is made for every opening. Main thread only.
class ZunoPrepareShareView : public ui::View {
 public:
  static constexpr int64_t kFirstTag = 533;
  static constexpr double kFade = 0.3;
  static constexpr double kReportDelay = 0.3;

  static std::shared_ptr<ZunoPrepareShareView> make();
  ZunoPrepareShareView() = default;
  std::string className() const override { return "ZunoPrepareShareView"; }
  void layoutSubviews() override;

  void setDelegate(std::weak_ptr<ZunoPrepareShareDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  static gfx::ImagePtr shareBackImage();
  static gfx::Size shareViewSize();
  void showInView();
  void dismiss();
  void shareBtnClick(ui::Button& button);

  std::shared_ptr<ui::ImageView> backView() const { return backView_; }
  std::shared_ptr<ui::Button> button(int64_t tag) const;

 private:
  void build();

  std::weak_ptr<ZunoPrepareShareDelegate> delegate_;
  std::shared_ptr<ui::ImageView> backView_;
  std::shared_ptr<ui::View> shareView_;
  std::shared_ptr<ui::Button> buttons_[5];
};
