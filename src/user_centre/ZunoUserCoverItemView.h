#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "user_centre/ZunoUserCoverStateModel.h"

// Hears a tap on a slot that may lead to an action.
class ZunoUserCoverItemViewDelegate {
 public:
  virtual ~ZunoUserCoverItemViewDelegate() = default;
  virtual void itemViewCoverOptionSelected(int64_t index) = 0;
};

// One room-cover slot: its picture is the view's own image; over it lie, bottom to top, the
// status layer (under review, or rejected with its reason), the add button of an empty slot
// and the grey lock layer of a slot the anchor's level has not opened. Until a state arrives
// the lock layer shows without a text, so the slot takes no taps. Taps on the add button, on
// a rejected slot's layer or on an accepted picture reach the delegate; an under-review or a
// locked slot ignores them. Main thread only.
class ZunoUserCoverItemView : public ui::ImageView, public ui::GestureRecognizerDelegate {
 public:
  static std::shared_ptr<ZunoUserCoverItemView> make(int64_t type);
  explicit ZunoUserCoverItemView(int64_t type);
  std::string className() const override { return "ZunoUserCoverItemView"; }

  // The level text of a locked slot, by slot index ("" for slot 0 and unknown slots).
  static std::string lockTipFor(int64_t index);

  void setDelegate(std::weak_ptr<ZunoUserCoverItemViewDelegate> delegate) {
    deleagte_ = std::move(delegate);
  }
  void updateCoverItem(std::shared_ptr<ZunoUserCoverStateModel> state);

  int64_t type() const { return type_; }
  std::shared_ptr<ZunoUserCoverStateModel> coverState() const { return coverState_; }
  std::shared_ptr<ui::Button> coverAddView() const { return coverAddView_; }
  std::shared_ptr<ui::View> coverLockedView() const { return coverLockedView_; }
  std::shared_ptr<ui::Label> tipLbl() const { return tipLbl_; }
  std::shared_ptr<ui::Button> statusView() const { return statusView_; }
  std::shared_ptr<ui::Button> statusBtn() const { return statusBtn_; }
  std::shared_ptr<ui::Label> reasonLbl() const { return reasonLbl_; }
  std::shared_ptr<ui::Label> statusLbl() const { return statusLbl_; }
  std::shared_ptr<ui::Button> centerBtn() const { return centerBtn_; }

  void reUploadCoverClick();
  void coverAddClick();
  void tapView();
  void layoutSubviews() override;

  // ui::GestureRecognizerDelegate: only a touch on the picture itself (no layer over it).
  bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                           const ui::Touch& touch) override;

 private:
  void build();
  void showStatusCenterView(bool underReview);
  void showLockedView(bool locked);
  void tellDelegate();

  int64_t type_;
  std::weak_ptr<ZunoUserCoverItemViewDelegate> deleagte_;
  std::shared_ptr<ui::Button> coverAddView_;
  std::shared_ptr<ui::View> coverLockedView_;
  std::shared_ptr<ui::ImageView> lockImageView_;
  std::shared_ptr<ui::Label> tipLbl_;
  std::shared_ptr<ui::Button> statusView_;
  std::shared_ptr<ui::Button> statusBtn_;
  std::shared_ptr<ui::Label> reasonLbl_;
  std::shared_ptr<ui::Label> statusLbl_;
  std::shared_ptr<ui::Button> centerBtn_;
  std::shared_ptr<ZunoUserCoverStateModel> coverState_;
};
