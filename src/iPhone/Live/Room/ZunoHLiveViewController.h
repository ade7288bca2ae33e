#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftModel.h"
#include "gift/ZunoGiftTableView.h"
#include "iPhone/Live/Controller/ControllerTab/ZunoLiveTabViewController.h"
#include "iPhone/Live/Panels/ZunoHoriBeautySettingView.h"
#include "iPhone/Live/Panels/ZunoHoriDanmuSettingView.h"
#include "iPhone/Live/Panels/ZunoLiveKeywordView.h"
#include "iPhone/Live/Panels/ZunoLiveMoreOptionView.h"
#include "iPhone/Live/Panels/ZunoLiveSearchBarView.h"
#include "iPhone/Live/Panels/ZunoLiveToolBarView.h"
#include "iPhone/Live/Panels/ZunoLiveTopicView.h"
#include "iPhone/Live/Panels/ZunoMusicPlayerView.h"
#include "iPhone/Live/Panels/ZunoTopicView.h"
#include "iPhone/Live/Room/ZunoBaseLiveViewController.h"
#include "iPhone/Live/Room/ZunoLiveStateView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/KeyboardFrameObserver.h"
#include "platform/ui/PanGestureRecognizer.h"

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
// dismissal completes.
//
// The tool bar down the right edge (buttons 109 to 114) opens the panels: the topic picker and
// the shield keyword panel, each with the input bar that rides on the keyboard; the beauty and
// comment display panels, closed by a tap anywhere outside them (an invisible full-screen
// button); the music panel; and the option fan. While a panel is open the tool bar and the fan
// are hidden. A chosen topic is burnt into the stream as a watermark in the picture's pixels,
// mapped from the room's points with the size the stream was started with; it can be dragged
// (held below the close button and left of the tool bar), removed with its close mark, and a tap
// on it opens the picker again. Main thread only.
class ZunoHLiveViewController : public ZunoBaseLiveViewController,
                                public ZunoLiveKeywordDelegate,
                                public ZunoLiveTopicDelegate,
                                public ZunoLiveSearchBarDelegate,
                                public ZunoMusicPlayerViewDelegate,
                                public ui::KeyboardObserver {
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

  // ---- tool bar (the button has already toggled its selected state)
  static constexpr double kToolBarWidth = 56;
  static constexpr double kToolBarTop = 15;
  static constexpr double kFanWidth = 250;
  static constexpr double kFanHeight = 40;
  static constexpr double kSearchBarHeight = 44;
  static constexpr double kPanelAnimation = 0.3;
  static constexpr uint64_t kLandscape = 1;
  static constexpr const char* kStartMusicEvent = "castnova_start_music";
  void toolBarAction(ui::Button& button);
  void createMoreOptionView(ui::Button& button);

  // ---- panels
  void showTopicView();
  void showKeywordView();
  void createSearchBar();
  void showMusicPlayer();
  void closeDanmuSetting();
  // ZunoLiveKeywordDelegate / ZunoLiveTopicDelegate (the open panel decides what they act on)
  void beginEditKeyword() override;
  void endKeywordEditing() override;
  void dismissKeywordView() override;
  void topicDidSelected(const std::string& topic) override;
  // ZunoLiveSearchBarDelegate
  void searchBarDidEndEdit(const std::string& text) override;
  // ZunoMusicPlayerViewDelegate
  void musicPlayerViewDissmiss() override;
  // ui::KeyboardObserver
  void keyboardChangedWithTransition(const ui::KeyboardTransition& transition) override;
  void handlePan(ui::GestureRecognizer& recognizer);
  // The room's points to the pushed picture's pixels, by the size the stream was started with.
  ZunoTopicView::VideoScale watermarkScale() const;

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
  std::shared_ptr<ZunoLiveToolBarView> horiBarView() const { return horiBarView_.lock(); }
  // The open fan and panels; null while closed (a closed one has left the view tree).
  std::shared_ptr<ZunoLiveMoreOptionView> moreView() const;
  std::shared_ptr<ZunoLiveKeywordView> keywordView() const;
  std::shared_ptr<ZunoLiveTopicView> topicView() const;
  std::shared_ptr<ZunoLiveSearchBarView> searchBar() const { return searchBar_.lock(); }
  const std::shared_ptr<ZunoMusicPlayerView>& musicPlayer() const { return musicPlayer_; }
  const std::shared_ptr<ZunoTopicView>& waterMarkView() const { return waterMarkView_; }
  const std::shared_ptr<ZunoHoriDanmuSettingView>& danmuSettingView() const {
    return danmuSettingView_;
  }
  const std::shared_ptr<ZunoHoriBeautySettingView>& beautySettingView() const {
    return beautySettingView_;
  }
  const std::shared_ptr<ui::Button>& closeDanmuSettingBtn() const { return closeDanmuSettingBtn_; }
  const std::shared_ptr<ui::PanGestureRecognizer>& pan() const { return pan_; }

  // Dismissal, replaceable for tests and hosts without a presenter.
  void setDismissHandler(std::function<void()> handler) { dismissHandler_ = std::move(handler); }

 protected:
  std::string livePlayTimeText() const override;
  void willDeliverEndFigures() override;

 private:
  void commonUI();
  void danmukuLayout();
  void createToolBackView();
  void createHoriToolBar();
  void createOptionGuideView();
  void createCloseLiveBtn();
  void createLiveStateView();
  void createGiftView();
  void createLockBtn();
  void createTabVC();
  void createDanmuSettingView();
  void createMucisPlayerView();
  // Tool bar and fan shown again (false) or hidden (true) around a panel.
  void setBarsHidden(bool hidden);
  // Hides the bars and lays `panel` over the whole room, on top.
  void coverRoomWith(const std::shared_ptr<ui::View>& panel);
  // The open keyword panel, else the open topic picker: the one the input bar serves.
  std::shared_ptr<ZunoLiveDockedPanel> openInputPanel() const;
  // Puts the input bar back just below the room's bottom edge.
  void parkSearchBar();
  // Handles a tap on the topic watermark; answers whether the tap was on it.
  bool watermarkTapped(gfx::Point point);
  std::shared_ptr<ZunoHLiveViewController> self();
  // The centre of a tool button in the room's coordinates (0 without the tool bar).
  double toolButtonCenterY(int64_t tag);
  // Where the fan sits: level with the tool button that opened it ("more"), its right end
  // under the tool bar.
  gfx::Rect fanFrame(int64_t besideTag = ZunoLiveToolBarView::kMoreTag);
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
  std::weak_ptr<ZunoLiveToolBarView> horiBarView_;
  std::weak_ptr<ZunoLiveMoreOptionView> moreView_;
  std::weak_ptr<ZunoLiveKeywordView> keywordView_;
  std::weak_ptr<ZunoLiveSearchBarView> searchBar_;
  std::weak_ptr<ZunoLiveTopicView> topicView_;
  std::shared_ptr<ZunoMusicPlayerView> musicPlayer_;
  std::shared_ptr<ZunoTopicView> waterMarkView_;
  std::shared_ptr<ZunoHoriDanmuSettingView> danmuSettingView_;
  std::shared_ptr<ZunoHoriBeautySettingView> beautySettingView_;
  std::shared_ptr<ui::Button> closeDanmuSettingBtn_;
  std::shared_ptr<ui::PanGestureRecognizer> pan_;
  std::shared_ptr<ZunoAutoScrollVView> latiaoScrollView_;
  std::shared_ptr<ZunoGiftTableView> giftTableView_;
  std::shared_ptr<ZunoGiftTableView> comboTableView_;
  std::shared_ptr<ZunoLiveTabViewController> tabVC_;
  base::ObserverToken reachabilityObserver_;
  std::function<void()> dismissHandler_;
  bool dismissed_ = false;
};
