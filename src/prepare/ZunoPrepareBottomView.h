#pragma once

#include <memory>
#include <string>

#include "platform/base/NotificationCenter.h"
#include "platform/net/ReachabilitySource.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// Told of the prepare screen's bottom bar.
class ZunoPrepareBottomViewDelegate {
 public:
  virtual ~ZunoPrepareBottomViewDelegate() = default;
  // The start button was tapped (sent once its ripple has ended).
  virtual void prepareToPlayLive() {}
  // An option button was tapped (tag 211 scene type, 212 orientation, 213 share); its selected
  // state has already flipped.
  virtual void prepareBottomOptionType(ui::Button& /*button*/) {}
};

// The prepare screen's bottom bar: three option buttons (scene type with the current type as
// its title, orientation, share), the start button "开始直播" and a one-line network tip that
// follows the reachability notices without ever blocking the start. On the first bar ever it
// makes portrait the broadcast's orientation. 125 pt high at the bottom of the screen.
// Main thread only.
class ZunoPrepareBottomView : public ui::View {
 public:
  static constexpr int64_t kClearTag = 211;
  static constexpr int64_t kOrientationTag = 212;
  static constexpr int64_t kShareTag = 213;
  static constexpr double kHeight = 125;
  static constexpr double kRippleDuration = 0.32;
  static constexpr double kOptionReenableDelay = 0.3;
  static constexpr const char* kFirstPrepareKey = "IS_FIRST_PREPARE_LIVE";
  static constexpr const char* kWWANTip = "您当前使用的是移动数据,确定开播吗？";
  static constexpr const char* kOfflineTip = "网络连接已断开,请检查您的网络!";

  static std::shared_ptr<ZunoPrepareBottomView> make();
  // The first bar ever makes portrait the broadcast's orientation (and notes that it ran);
  // later calls change nothing. The prepare screen runs it as soon as it is made, since the
  // interface takes the screen's orientation before the bar exists.
  static void applyFirstRunDefault();
  ZunoPrepareBottomView() = default;
  std::string className() const override { return "ZunoPrepareBottomView"; }
  void layoutSubviews() override;

  void setDelegate(std::weak_ptr<ZunoPrepareBottomViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // Wi-Fi hides the tip, mobile data warns of it, anything else says the network is gone.
  void checkNetwork(net::ReachabilityStatus status);
  void optionBtnClick(ui::Button& button);
  // The start tap at `point` in the button's coordinates.
  void prepareToPlayClick(gfx::Point point);

  std::shared_ptr<ui::Button> optionButton(int64_t tag) const;
  std::shared_ptr<ui::View> optionRow() const { return optionRow_; }
  std::shared_ptr<ui::Label> bottomTipsLbl() const { return bottomTipsLbl_; }
  std::shared_ptr<ui::Button> playBtn() const { return playBtn_; }

 private:
  void build();

  std::weak_ptr<ZunoPrepareBottomViewDelegate> delegate_;
  std::shared_ptr<ui::Label> bottomTipsLbl_;
  std::shared_ptr<ui::Button> playBtn_;
  std::shared_ptr<ui::View> optionRow_;
  std::shared_ptr<ui::Button> options_[3];
  std::shared_ptr<ui::View> cells_[3];
  base::ObserverToken networkObserver_;
};
