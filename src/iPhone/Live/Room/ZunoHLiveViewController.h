#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftModel.h"
#include "gift/ZunoGiftTableView.h"
#include "iPhone/Live/Controller/ControllerTab/ZunoLiveTabViewController.h"
#include "iPhone/Live/Room/ZunoBaseLiveViewController.h"
#include "iPhone/Live/Room/ZunoLiveStateView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

// The broadcasting room in landscape. On top of the room base it builds the close button, the
// status bar, the tool-bar backdrop, the gift rows and the small-gift strip and the unlock
// button; follows push states (re-applying the persisted toggles at every state 2), network
// changes (a tip, one at a time; Wi-Fi reconnects at once), the room status on return to the
// foreground and the server's "PREPARING", "ROOM_LOCK" and "CUT_OFF"; and ends the broadcast:
// end figures first, then the teardown (after the closing HUD and 0.3 s on the anchor's stop, a
// network tip or a foreground status 0), then the dismissal.
//
// Every end path claims the room base's one end first: a second end path, a later network
// change, reconnect, foreground check or restore does nothing. The closing HUD is hidden when the
// dismissal completes. Main thread only.
class ZunoHLiveViewController : public ZunoBaseLiveViewController {
 public:
  static constexpr const char* kReachabilityNotification =
      "ZunoLiveNetworkReachabilityDidChangeNotification";
  static constexpr const char* kReachabilityStatusKey = "ZunoNetworkReachabilityStatusKey";
  static constexpr const char* kClosingText = "正在关闭直播...";
  static constexpr const char* kPreparingText = "直播间已关闭，推流已停止";
  static constexpr const char* kNoNetworkText = "断网惹QAQ连上网再开播吧~";
  static constexpr const char* kWwanText = "您已离开WiFi环境 是否继续直播？";
  static constexpr int64_t kStopAlertType = 32343;
  static constexpr int64_t kNetworkTipTag = 10;
  static constexpr int64_t kLockTipType = 6;
  static constexpr int64_t kCutOffTipType = 5;
  static constexpr double kStopDelay = 0.3;
  static constexpr double kPreparingDelay = 0.5;
  static constexpr double kGiftStripHeight = 28;

  // The room-locked message and the support contacts of the cut-off message (service operator's
  // configuration).
  static std::string liveLockTip();
  static std::string cutOffMessage(const std::string& reason);

  static std::shared_ptr<ZunoHLiveViewController> make();
  ZunoHLiveViewController();
  ~ZunoHLiveViewController() override;
  std::string className() const override { return "ZunoHLiveViewController"; }

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // ---- events
  void LiveConnectionStatusChanged(uint64_t state) override;
  void restoreLiveState() override;
  void checkLiveNetwork(int64_t status);
  void showNetWorkTipView(int64_t tag, int64_t status);
  void applicationWillEnterForeground() override;
  void eventWebLiveRoomCutOff(const std::string& msg) override;
  void eventAfterCuttingOff(const std::string& msg) override;
  void eventAfterLockingRoom(const std::string& msg) override;
  void audienceDidChange(const base::Value& count) override;
  void didReceiveGift(const base::Value& userInfo) override;
  void receiveGift(const std::shared_ptr<ZunoGiftModel>& gift);

  // ---- ending
  void stopPushLiveStream();
  void showAndDismissLiveStopView();
  void createTipsView(int64_t type, const std::string& message, const std::string& image);
  // The landscape teardown: closing HUD, 0.3 s, base teardown, status bar away, dismissal.
  void disconnnectLiveStream() override;
  // An end path that delivers the figures and then tears down as above (stop alert, network
  // tips, foreground status 0). Does nothing once the broadcast has ended.
  void endFromAnchorOrNetwork();

  // ---- option fan (the fan has already toggled the button and stored the bar state)
  static constexpr const char* kMicDeniedText = "请在“设置-隐私-麦克风”选项中开启麦克风";
  static constexpr const char* kFrontTorchText = "前置摄像头不能开启闪光灯哦~>_<~";
  static constexpr const char* kCameraFlipNotification = "ZunoLivePreviewCameraFilpNotification";
  void moreOptionAction(ui::Button& button);

  // ---- screen
  void lockScreen();
  void unlockScreen();
  void singleTapView(ui::GestureRecognizer& recognizer) override;
  bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&,
                                                      ui::GestureRecognizer&) override {
    return true;
  }
  // The status bar's side inset for a screen.
  static double stateViewInset(gfx::Size screen, bool phone);

  std::shared_ptr<ZunoLiveStateView> stateView() const { return stateView_.lock(); }
  std::shared_ptr<ui::Button> closeLiveBtn() const { return closeLiveBtn_.lock(); }
  const std::shared_ptr<ui::Button>& screenLockBtn() const { return screenLockBtn_; }
  const std::shared_ptr<ZunoAutoScrollVView>& latiaoScrollView() const { return latiaoScrollView_; }
  const std::shared_ptr<ZunoGiftTableView>& giftTableView() const { return giftTableView_; }
  const std::shared_ptr<ZunoGiftTableView>& comboTableView() const { return comboTableView_; }
  std::shared_ptr<ui::ImageView> optionGuideView() const { return optionGuideView_.lock(); }
  const std::shared_ptr<ZunoLiveTabViewController>& tabVC() const { return tabVC_; }

  // Dismissal, replaceable for tests and hosts without a presenter.
  void setDismissHandler(std::function<void()> handler) { dismissHandler_ = std::move(handler); }

 protected:
  std::string livePlayTimeText() const override;

 private:
  void commonUI();
  void danmukuLayout();
  void createToolBackView();
  void createOptionGuideView();
  void createCloseLiveBtn();
  void createLiveStateView();
  void createGiftView();
  void createLockBtn();
  void createTabVC();
  void addNotifications();
  void removeNotificatons();
  void dismissRoom();
  void stopStatusTimer();
  bool barStateHas(int64_t tag) const;

  std::weak_ptr<ui::Button> closeLiveBtn_;
  std::shared_ptr<ui::Button> screenLockBtn_;
  std::weak_ptr<ZunoLiveStateView> stateView_;
  std::weak_ptr<ui::ImageView> toolBackView_;
  std::weak_ptr<ui::ImageView> optionGuideView_;
  std::shared_ptr<ZunoAutoScrollVView> latiaoScrollView_;
  std::shared_ptr<ZunoGiftTableView> giftTableView_;
  std::shared_ptr<ZunoGiftTableView> comboTableView_;
  std::shared_ptr<ZunoLiveTabViewController> tabVC_;
  base::ObserverToken reachabilityObserver_;
  std::function<void()> dismissHandler_;
  bool dismissed_ = false;
};
