#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftModel.h"
#include "gift/ZunoGiftTableView.h"
#include "model/ZunoBroadcastState.h"
#include "model/ZunoEndFigures.h"
#include "model/ZunoLiveItem.h"
#include "model/ZunoPrepareDefaults.h"
#include "model/ZunoSceneType.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Geometry.h"
#include "platform/media/CallCenter.h"
#include "platform/media/LiveTypes.h"
#include "platform/net/ReachabilitySource.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "room/ZunoLiveStateView.h"
#include "room/ZunoRoomLinks.h"
#include "tab_panel/ZunoLiveTabViewController.h"

// The common base of the portrait and the landscape broadcasting room; never shown by itself.
// It owns the broadcast facade (ZunoLiveCore) for one broadcast and starts the stream when its
// view loads, with the video size of the scene type and orientation; answers the facade about
// the comment server and the room; watches the application's life cycle, phone calls and
// audio-route changes; turns a tap on the picture into a focus point with a focus box; closes
// the room on the server and releases the stream at the teardown; and computes the end figures
// ("time", "viewer", "fans", "rcost") that both rooms deliver twice through their delegate.
//
// What both rooms do alike lives here too: push states (the persisted toggles re-applied at
// every state 2), network changes (one tip at a time; Wi-Fi reconnects after the room's delay),
// the room status on return to the foreground, the server's "PREPARING", "ROOM_LOCK" and
// "CUT_OFF", viewer counts, gift routing to the strip and the two gift tables, the option fan's
// switches, the anchor's stop with its alert, and the ending: figures first, then the teardown
// (after the closing HUD and 0.3 s on the anchor's stop, a network tip or a foreground status
// 0), then the dismissal. The rooms build the views (status bar, close and lock buttons, gift
// views) into the protected members and lay them out their own way.
//
// The second figures go to the container held strongly until the end request has finished, so
// they reach the prepare screen even when the room has been dismissed in the meantime.
//
// One end per broadcast, kept as one state (ZunoBroadcastState): loading the view starts the
// stream (ready → live); the first end path to claim the end (claimEnd) moves it to ending,
// after which every other end path, reachability reaction, reconnect and restoreLiveState does
// nothing; the teardown moves it to ended and runs at most once; the dismissal comes last.
// Main thread only; call events and route changes arriving on other threads are moved to it.
//
// The live container hands the room its item before the view loads (the stream starts with
// it), then sets the delegate and adds the base notifications; removeBaseNotifications when it
// goes (the room's own destructor too).
class ZunoBaseLiveViewController : public ZunoRoomControllerBase,
                                   public ZunoPlayerDelegate,
                                   public LIVEVCSessionDelegate,
                                   public ui::GestureRecognizerDelegate {
 public:
  static constexpr double kFocusBoxSize = 150;
  static constexpr const char* kHeadphoneTip = "插上耳机后观众听不到背景音乐哦";
  static constexpr const char* kClosingText = "正在关闭直播...";
  static constexpr const char* kPreparingText = "直播间已关闭，推流已停止";
  static constexpr const char* kNoNetworkText = "断网惹QAQ连上网再开播吧~";
  // What the tip of a failed push says: kNoNetworkText while the network is down (whatever the
  // kit ran into then, the network is what the anchor can mend), else the reason the kit knows
  // ("推流失败：推流服务器断开了连接" for a stream whose ingest went away), or "推流失败" alone
  // for a failure the kit cannot name.
  static std::string pushFailureText(const media::PushFailureReport& failure, bool networkDown);
  static constexpr const char* kMicDeniedText = "请在“设置-隐私-麦克风”选项中开启麦克风";
  static constexpr const char* kFrontTorchText = "前置摄像头不能开启闪光灯哦~>_<~";
  static constexpr int64_t kStopAlertType = 32343;
  static constexpr int64_t kNetworkTipTag = 10;
  static constexpr int64_t kLockTipType = tipTag(ZunoTipType::Lock);
  static constexpr int64_t kCutOffTipType = tipTag(ZunoTipType::CutOff);
  static constexpr double kStopDelay = 0.3;
  static constexpr double kPreparingDelay = 0.5;
  static constexpr double kCameraFlipDelay = 0.5;
  static constexpr double kGiftStripHeight = 28;

  ZunoBaseLiveViewController();
  ~ZunoBaseLiveViewController() override;

  void viewDidLoad() override;

  // ---- the container's side
  void setLiveItem(std::shared_ptr<ZunoLiveItem> item);
  // The state of the broadcast this room takes over (in `Ready`), shared with the screens
  // that started it; before the view loads. Without one the room keeps its own.
  void setBroadcastState(std::shared_ptr<ZunoBroadcastState> state) override;
  std::shared_ptr<ZunoLiveItem> liveItem() const { return liveItem_; }
  void setDelegate(std::weak_ptr<ZunoBaseLiveViewDelegate> delegate);
  std::shared_ptr<ZunoBaseLiveViewDelegate> delegate() const { return delegate_.lock(); }
  void addBaseNotifications();
  void removeBaseNotifications();

  // ---- the stream
  void initLiveStream();
  // The pushed size by scene type and orientation. There is no bit rate by scene: the push
  // runs at the kit's one fixed bit rate.
  gfx::Size liveVideoSize() const;
  static gfx::Size liveVideoSize(std::optional<ZunoSceneType> scene, bool vertical);
  const std::shared_ptr<ZunoLiveCore>& liveCore() const { return liveCore_; }
  // The size the stream was started with: the one rule for mapping the room's points to the
  // pushed picture (the topic watermark), whatever the settings say later.
  gfx::Size startedVideoSize() const { return startedVideoSize_; }

  // ---- life-cycle hooks (the rooms fill the empty ones)
  virtual void didEnterBackgroundNotification() {}
  // Asks the site whether the room is still live: 1 re-applies the toggles, 0 ends.
  virtual void applicationWillEnterForeground();
  // Closes the room on the site; a quit on the air ends the broadcast (nothing is released).
  void applicationWillTerminate();
  void applicationDidReceiveCall();
  void outputDeviceChanged(const base::Value& userInfo);
  // Re-applies the persisted toggles: the beauty step, then lock, mute and torch by the list.
  virtual void restoreLiveState();
  // The base teardown: close the room on the server, release the facade and the music, report
  // the end. Runs once; later calls do nothing.
  virtual void disconnectLiveStream();
  // The anchor's teardown: closing HUD, 0.3 s, the base teardown, status bar away, dismissal.
  void closeAfterDelay();
  void closeLiveRoom();
  bool hasTornDown() const { return state_->hasTornDown(); }

  // ---- one end per broadcast
  // Answers true for the first end path of the broadcast (live → ending) and false for every
  // later one.
  bool claimEnd();
  bool hasEnded() const { return state_->hasEnded(); }
  ZunoBroadcastState::Phase broadcastPhase() const { return state_->phase(); }

  // ---- focus
  virtual void singleTapView(ui::GestureRecognizer& recognizer);
  void runBoxAnimationOnView(const std::shared_ptr<ui::View>& box, gfx::Point point);
  const std::shared_ptr<ui::View>& focusBox() const { return focusBox_; }
  const std::shared_ptr<ui::GestureRecognizer>& tapRecognizer() const { return tap_; }
  // Touches on these exact classes never reach the room's recognisers.
  static bool touchFilterAccepts(const std::string& className);
  // Nor do touches on a docked panel laid over the room: the panel's own tap and swipe close
  // it, and the tap that closes it must not also act on the picture beneath (focus, watermark).
  bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                           const ui::Touch& touch) override;

  // ---- end figures (the same in both rooms)
  void requestStartScore();
  void requestEndScore();
  // Builds and delivers the first figures ("fans" and "rcost" 0), then asks for the end score.
  void showEndLivePanelDataView();
  // The peak viewer count as count text ("0" before any count).
  std::string currentLiveMaxAudience() const;
  // A viewer count: kept as the running peak.
  void recordAudience(const base::Value& count);
  const ZunoEndFigures& endFigures() const { return endFigures_; }
  bool startScoreKnown() const { return startScoreKnown_; }

  // ---- ZunoPlayerDelegate
  std::string danmakuServerPath() override;
  base::Value danmakuServerPort() override;
  int64_t roomLiveID() override;
  // Hands each kind of event to its handler below; welcomes, comment messages and the end
  // commands ("END", "CLOSE", "BLOCK") change nothing in the room.
  void roomEvent(const ZunoRoomEvent& event) override;

  // ---- LIVEVCSessionDelegate
  // State 2 re-applies the toggles; every state goes to the status bar; state 4 (the kit gave
  // up: a first connection refused, or the ingest gone beyond the kit's reconnect window) is
  // told to the anchor at once (showPushLostTip).
  void LiveConnectionStatusChanged(uint64_t state) override;
  // The network tip's picture and buttons: "关闭直播" ends the broadcast, "继续直播" pushes
  // again to the same address, and that push is told again when it fails, however fast. Nothing
  // while another network tip is up or after the end; the room never pushes again on its own.
  void showPushLostTip();

  // ---- events both rooms handle alike
  void checkLiveNetwork(net::ReachabilityStatus status);
  // Nothing while a network tip of `tag` is up; one on its way out (its button pressed) no
  // longer counts.
  void showNetWorkTipView(int64_t tag, net::ReachabilityStatus status);
  void eventWebLiveRoomCutOff(const std::string& msg);
  void eventAfterCuttingOff(const std::string& msg);
  void eventAfterLockingRoom(const std::string& msg);
  void audienceDidChange(int64_t count);
  void didReceiveGift(const ZunoGiftMessage& gift);
  // `sends`: how many received sends the gift stands for (more than 1 after a burst merged).
  void receiveGift(const std::shared_ptr<ZunoGiftModel>& gift, uint64_t sends = 1);

  // ---- ending
  void stopPushLiveStream();
  // The stop alert ("断开直播" ends the broadcast, "继续直播" stays on the air); one at a time,
  // and none once the broadcast has ended.
  void showAndDismissLiveStopView();
  // While live: the stop alert, and `close` after the anchor's "断开直播" has ended the
  // broadcast (on the main queue, once the alert's block is over).
  bool holdCloseRequest(std::function<void()> close) override;
  void createTipsView(int64_t type, const std::string& message, const std::string& image);
  // An end path that delivers the figures and then tears down with the closing HUD (stop alert,
  // network tips, foreground status 0). Does nothing once the broadcast has ended.
  void endFromAnchorOrNetwork();
  // Dismissal, replaceable for tests and hosts without a presenter.
  void setDismissHandler(std::function<void()> handler) { dismissHandler_ = std::move(handler); }

  // ---- option fan (the fan has already toggled the button and stored the bar state)
  void moreOptionAction(ui::Button& button);
  virtual void lockScreen() {}
  virtual void unlockScreen() {}
  // Both rooms let their recognisers work together.
  bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&,
                                                      ui::GestureRecognizer&) override {
    return true;
  }

  std::shared_ptr<ZunoLiveStateView> stateView() const { return stateView_.lock(); }
  std::shared_ptr<ui::Button> closeLiveBtn() const { return closeLiveBtn_.lock(); }
  const std::shared_ptr<ui::Button>& screenLockBtn() const { return screenLockBtn_; }
  const std::shared_ptr<ZunoAutoScrollVView>& latiaoScrollView() const { return latiaoScrollView_; }
  const std::shared_ptr<ZunoGiftTableView>& giftTableView() const { return giftTableView_; }
  const std::shared_ptr<ZunoGiftTableView>& comboTableView() const { return comboTableView_; }
  const std::shared_ptr<ZunoLiveTabViewController>& tabVC() const { return tabVC_; }

  // The "%lld" text of an integer-looking value (a number, or a decimal text).
  static int64_t integerOf(const base::Value& value);

 protected:
  // The elapsed live time for "time" (empty when the room has no status bar).
  virtual std::string livePlayTimeText() const;
  // How long after Wi-Fi returns the push reconnects.
  virtual double wifiReconnectDelay() const { return 0; }
  void addNotifications();
  void removeNotifications();
  void dismissRoom();
  void stopStatusTimer();
  bool barStateHas(int64_t tag) const;
  // The controls both rooms build alike, each added to the room's view: the close button
  // (the anchor's stop), the status bar and the hidden lock button (unlocks).
  void createCloseLiveBtn();
  void createLiveStateView();
  void createLockBtn();
  // Locking hides the status bar and the close button (each room hides its own tool bar too);
  // the lock button shows and fades out in 1 s.
  void setTopControlsHidden(bool hidden);
  void flashLockButton();
  // The tab panel pinned over the whole room; `showing` and `hiding` run as it slides in and out.
  void installTabVC(std::function<void()> showing, std::function<void()> hiding);
  // The strip and the two gift tables, added to the room's view in this order.
  void installGiftViews(const gfx::Rect& strip,
                        const gfx::Rect& gifts,
                        const gfx::Rect& combos,
                        int64_t tableRows);
  template <typename Room>
  std::shared_ptr<Room> selfAs() {
    return std::static_pointer_cast<Room>(
        std::dynamic_pointer_cast<ZunoBaseLiveViewController>(shared_from_this()));
  }

  std::weak_ptr<ui::Button> closeLiveBtn_;
  std::shared_ptr<ui::Button> screenLockBtn_;
  std::weak_ptr<ZunoLiveStateView> stateView_;
  std::shared_ptr<ZunoAutoScrollVView> latiaoScrollView_;
  std::shared_ptr<ZunoGiftTableView> giftTableView_;
  std::shared_ptr<ZunoGiftTableView> comboTableView_;
  std::shared_ptr<ZunoLiveTabViewController> tabVC_;
  // Runs first in showEndLivePanelDataView (the rooms switch the music panel's observers off).
  virtual void willDeliverEndFigures() {}
  void deliverEndFigures();
  void deliverEndFigures(const std::shared_ptr<ZunoBaseLiveViewDelegate>& container);

 private:
  void callEvent(media::CallState state);
  static bool networkTipShown(int64_t tag);
  void createFocusBox();

  std::shared_ptr<ZunoLiveItem> liveItem_;
  std::shared_ptr<ZunoLiveCore> liveCore_;
  std::weak_ptr<ZunoBaseLiveViewDelegate> delegate_;
  std::unique_ptr<media::CallCenter> callCenter_;
  std::shared_ptr<ui::View> focusBox_;
  std::shared_ptr<ui::GestureRecognizer> tap_;
  std::vector<base::ObserverToken> baseObservers_;
  base::ObserverToken becomeActiveObserver_;

  std::shared_ptr<ZunoBroadcastState> state_ = std::make_shared<ZunoBroadcastState>();
  ZunoEndFigures endFigures_;
  int64_t startFans_ = 0;
  int64_t startRcost_ = 0;
  bool startScoreKnown_ = false;
  std::optional<int64_t> peakAudience_;
  std::string peakAudienceText_;
  gfx::Size startedVideoSize_;
  base::ObserverToken reachabilityObserver_;
  // The network as the last reachability notice told it; undetermined until one came.
  net::ReachabilityStatus networkStatus_ = net::ReachabilityStatus::Undetermined;
  std::function<void()> dismissHandler_;
  // What ends the app once the anchor confirmed the stop alert a close request showed.
  std::function<void()> closeAfterEnd_;
};
