#pragma once

#include <memory>
#include <string>

#include "broadcast/ZunoPreviewCamera.h"
#include "broadcast/ZunoPreviewCameraView.h"
#include "model/ZunoBroadcastState.h"
#include "model/ZunoPrepareDefaults.h"
#include "model/ZunoResult.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ViewController.h"
#include "prepare/ZunoGuideMaskView.h"
#include "prepare/ZunoPrepareBottomView.h"
#include "prepare/ZunoPrepareClearView.h"
#include "prepare/ZunoPrepareGuideView.h"
#include "prepare/ZunoPrepareShareView.h"
#include "prepare/ZunoPrepareTopView.h"
#include "room_panels/ZunoLiveEndView.h"

// The screen the anchor sees before and between broadcasts: the camera preview with the top
// bar (avatar, probation, title, room number, camera flip) and the bottom bar (start, scene
// type, orientation, share). It loads the room information once, keeps the room gates (room
// not opened, phone not bound, camera access), asks for the push address (switching to the
// CDN's best node when the site says so) and presents the live container, shows the end
// figures the container hands back, and logs out. It opens the screens of other libraries
// through the navigation seam. The orientation of the next broadcast is the screen's own:
// portrait or landscape right, turned only by the orientation option.
//
// Made with no arguments; main thread only. Its delayed steps (0.1 s, 0.31 s, 0.35 s, the 1 s
// log-out) keep it alive until they run.
class ZunoPrepareViewController : public ui::ViewController,
                                  public ZunoPrepareTopViewDelegate,
                                  public ZunoPrepareBottomViewDelegate,
                                  public ZunoPrepareClearViewDelegate,
                                  public ZunoPrepareShareDelegate,
                                  public ui::GestureRecognizerDelegate {
 public:
  static constexpr double kLogoutDelay = 1.0;
  static constexpr double kPanelDelay = 0.31;
  static constexpr double kTipDelay = 0.35;
  static constexpr double kRotateDelay = 0.1;
  static constexpr double kTopBarTop = 20;
  static constexpr double kTopBarHeight = 52;

  // Puts the first run's portrait default in force: the platform asks a screen for its
  // orientation, and turns the interface to it, before the screen's view is made.
  ZunoPrepareViewController();
  ~ZunoPrepareViewController() override;
  std::string className() const override { return "ZunoPrepareViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void screenDidRotate() override;
  bool shouldAutorotate() const override { return allowAutorotate_; }
  uint32_t supportedInterfaceOrientations() const override;
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
  ui::StatusBarStyle preferredStatusBarStyle() const override {
    return ui::StatusBarStyle::LightContent;
  }

  // Screen utilities.
  void showToast(const std::string& text, double duration);
  void openHtmlWithURL(const std::string& url);
  // The landscape side inset: 110 pt scaled to the screen's width.
  static double landscapeInset();

  // Room information and going live.
  void requestRoomInfo();
  void refreshTopView();
  void showTryEndTimeAlert(bool onProbation);
  void showTipsView(ZunoTipType type);
  void startPushLiveStream();
  void requestRtmpURL(const std::string& roomId);
  // The go-live itself, once no close of the room is on its way.
  void sendGoLive(const std::string& roomId);
  void requestGiftData();
  void showLiveVC();
  void showAttestation();
  bool isShowing();

  // Options, rotation, guides.
  void manualOperateScreenRotate();
  void checkShouldAutoLoginViewRotate();
  void createClearView(ui::Button& button);
  void dismissClearView();
  void createShareView(ui::Button& button);
  void dismissShareView();
  void createUserCenterGuideView();
  void checkUserCenterGuide();
  void createClearGuideView();
  void previewCameraFlip();

  // End of a broadcast and log-out.
  void userLiveStopedWithData(const ZunoEndFigures& figures);
  void showLiveEndViewWithData(const ZunoEndFigures& figures);
  void userSelectedLogout();
  static void removeUserInfo();

  // ZunoPrepareTopViewDelegate
  void shouldUpdateLiveRoomTitle(const std::string& title) override;
  void cameraFlipClick(ui::Button& button) override;
  void userCenterEntrence() override;
  // ZunoPrepareBottomViewDelegate
  void prepareToPlayLive() override;
  void prepareBottomOptionType(ui::Button& button) override;
  // ZunoPrepareClearViewDelegate
  void clearTypeSelectFinished(ui::Button& button) override;
  // ZunoPrepareShareDelegate
  void prepareShareWithType(int64_t tag) override;
  // ui::GestureRecognizerDelegate
  bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                           const ui::Touch& touch) override;

  const std::shared_ptr<ZunoPreviewCamera>& camera() const { return camera_; }
  std::shared_ptr<ZunoPreviewCameraView> cameraView() const { return cameraView_; }
  std::shared_ptr<ZunoPrepareTopView> topView() const { return topView_.lock(); }
  std::shared_ptr<ZunoPrepareBottomView> bottomView() const { return bottomView_.lock(); }
  std::shared_ptr<ZunoPrepareClearView> clearView() const { return clearView_.lock(); }
  std::shared_ptr<ZunoPrepareShareView> shareView() const { return shareView_.lock(); }
  std::shared_ptr<ZunoLiveEndView> endView() const { return endView_.lock(); }
  // End-figure deliveries that reached this screen, over all its broadcasts.
  uint64_t figureDeliveries() const { return figureDeliveries_; }
  const std::string& liveCutOffMessage() const { return liveCutOffMessage_; }
  bool isNextVc() const { return isNextVc_; }
  bool allowAutorotate() const { return allowAutorotate_; }
  // The link to the live container of the last broadcast (null before the first). It is kept
  // after the broadcast, so that figures the room sends late still arrive, until the next start
  // replaces it.
  bool hasLiveRoom() const { return liveRoomLink_ != nullptr; }
  // From the push-address request until the live container is presented or the start failed.
  bool isStartingBroadcast() const { return start_ && start_->isStarting(); }
  // The state of the last broadcast started here, from the tap on (null before the first). The
  // live container and the room move it on once the start has reached them.
  const std::shared_ptr<ZunoBroadcastState>& broadcastState() const { return start_; }

 private:
  std::weak_ptr<ZunoPrepareViewController> weakSelf();
  void after(double seconds, std::function<void(ZunoPrepareViewController&)> step);
  void forceOrientation(ui::InterfaceOrientation first, ui::InterfaceOrientation wanted);
  void layoutBars();
  void screenTapped();
  void pushAddressArrived(const ZunoResultPtr& result);
  // A start that ends without a broadcast after the site may have opened the room closes it
  // again, as the room does at its end: otherwise the site shows it live with nobody on the air.
  // A close the site never confirmed, or refused, is said (ZunoLiveApi::wordsOf).
  void closeOpenedRoom();
  // The start failed (the site refused it or gave no usable address).
  void abandonStart();
  // The app began to quit: a start still waiting for its address closes the room at once, and
  // again when the address comes, instead of showing a room; one whose go-live still waits for
  // the last close ends without sending it.
  void quitWhileStarting();
  void presentLiveContainer();
  // The live container of this screen's broadcast is on screen.
  bool liveRoomShown();

  std::shared_ptr<ZunoPreviewCamera> camera_;
  std::shared_ptr<ZunoPreviewCameraView> cameraView_;
  std::weak_ptr<ui::ImageView> topBackView_;
  std::weak_ptr<ui::ImageView> bottomBackView_;
  std::weak_ptr<ZunoPrepareTopView> topView_;
  std::weak_ptr<ZunoPrepareBottomView> bottomView_;
  std::weak_ptr<ZunoPrepareClearView> clearView_;
  std::weak_ptr<ZunoPrepareShareView> shareView_;
  std::weak_ptr<ZunoLiveEndView> endView_;
  std::string liveCutOffMessage_;
  bool allowAutorotate_ = false;
  bool isNextVc_ = false;
  bool loggingOut_ = false;
  uint64_t figureDeliveries_ = 0;
  base::ObserverToken flipObserver_;
  base::ObserverToken terminateObserver_;
  std::shared_ptr<void> liveRoomLink_;
  std::shared_ptr<ZunoBroadcastState> start_;
  // Whether the go-live of start_ has left (it waits while a close of the room is on its way).
  bool goLiveSent_ = false;
};
