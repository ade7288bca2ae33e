#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// Told which option of the scene-type popup was chosen.
class ZunoPrepareClearViewDelegate {
 public:
  virtual ~ZunoPrepareClearViewDelegate() = default;
  virtual void clearTypeSelectFinished(ui::Button& /*button*/) {}
};

// The small popup that grows upward out of the bottom bar's scene-type button and offers the
// other scene type ("人物" person or "户外" outdoor) on its upper button; the lower button, mostly
// behind the bar, carries no title. The controller adds it, places it (45 x 95, centred on the
// button) and brings the bar in front. Main thread only.
class ZunoPrepareClearView : public ui::View {
 public:
  static constexpr double kAnimation = 0.2;
  static constexpr int64_t kUpperTag = 10;
  static constexpr int64_t kLowerTag = 11;

  static std::shared_ptr<ZunoPrepareClearView> make();
  ZunoPrepareClearView() = default;
  std::string className() const override { return "ZunoPrepareClearView"; }
  void layoutSubviews() override;

  void setDelegate(std::weak_ptr<ZunoPrepareClearViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // Titles the buttons for the bar's current title: only the type not chosen now is offered.
  void updateClearTitle(const std::string& current);
  // Moves the anchor of `view` without moving its frame.
  static void setAnchorPoint(gfx::Point anchor, ui::View& view);
  void showInView();
  void dismiss();
  void clearBtnClick(ui::Button& button);

  std::shared_ptr<ui::ImageView> backgroundView() const { return backgroundView_; }
  std::shared_ptr<ui::Button> button(int64_t tag) const;

 private:
  void build();

  std::weak_ptr<ZunoPrepareClearViewDelegate> delegate_;
  std::shared_ptr<ui::ImageView> backgroundView_;
  std::shared_ptr<ui::Button> buttons_[2];
};
