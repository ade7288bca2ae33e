/*
 * Runs the screen shown before a broadcast: a camera preview under a top bar, a bottom bar of
 * options, and the clear and share popups that hang from that bar. On load it fetches the anchor's
 * room, stores it in the shared ZunoLiveConfig and fills the top bar; every later step reads its
 * room id and flags from that config. A start goes requestRtmpURL → afterClosesOf → sendGoLive →
 * pushAddressArrived → (node lookup) → showLiveVC → presentLiveContainer. The ZunoBroadcastState
 * in start_ is compared by each callback, so only the current start acts, and its phase
 * (Requested, Quitting, Abandoned, Presented) decides whether a room the site opened must be
 * closed. When the live room ends, its figures come back here for the end panel, and a log-out
 * clears the stored user data.
 */
#include "prepare/ZunoPrepareViewController.h"

#include <algorithm>

#include "broadcast/ZunoPreviewCamera.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "model/ZunoLiveStatusMng.h"
#include "model/ZunoPrepareDefaults.h"
#include "model/ZunoServiceHosts.h"
#include "navigation/ZunoNavigator.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/net/RtmpAddress.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "service/ZunoLiveApi.h"
#include "service/ZunoNetAccessHelper.h"
#include "share/ZunoShareManager.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoCommonMethods.h"
#include "uikit/ZunoImageAlertView.h"
#include "uikit/ZunoTextToast.h"

namespace {

// The value cameraFlipClick adds to or takes out of the stored bar-state array on each flip.
constexpr int64_t kFrontCameraTag = 152;
// Error code for which a title update empties the field and reopens it, instead of putting the old
// title back.
constexpr int64_t kTitleRefused = -702;
constexpr const char* kPushAddressMissing = "直播地址获取失败，请稍后再试";

// Empty string when the error or its message is absent, so callers can hand the result straight to
// the HUD.
std::string errorMessage(const ZunoErrorPtr& error) {
  return error && error->mMsg() ? *error->mMsg() : std::string();
}

// Divides by 750 when the screen is taller than wide (or square), by 1334 otherwise, after
// doubling: on a 375-wide portrait screen 110*2*375/750 is 110, and on a 667-wide landscape screen
// 110*2*667/1334 is also 110.
double screenScaled(double x) {
  const gfx::Size s = ui::Screen::main().bounds().size;
  return x * 2 * s.width / (s.width <= s.height ? 750.0 : 1334.0);
}

}  // namespace

// Runs before viewDidLoad builds the bottom bar.
ZunoPrepareViewController::ZunoPrepareViewController() {
  ZunoPrepareBottomView::applyFirstRunDefault();
}

ZunoPrepareViewController::~ZunoPrepareViewController() = default;

// Needs the controller to be owned by a shared_ptr, so it can't be used from the constructor.
std::weak_ptr<ZunoPrepareViewController> ZunoPrepareViewController::weakSelf() {
  return std::static_pointer_cast<ZunoPrepareViewController>(shared_from_this());
}

void ZunoPrepareViewController::after(double seconds,
                                      std::function<void(ZunoPrepareViewController&)> step) {
  // The screen stays alive until its delayed step has run.
  auto self = std::static_pointer_cast<ZunoPrepareViewController>(shared_from_this());
  // The strong capture keeps the step running even after the screen has left its window; steps
  // that show anything guard themselves with isShowing.
  base::DispatchQueue::main()->after(seconds, [self, step = std::move(step)] { step(*self); });
}

double ZunoPrepareViewController::landscapeInset() {
  // The bottom bar's side margin in landscape; the clear-mode guide uses it too, to place its
  // hole.
  return screenScaled(110);
}

// ---- Life cycle and layout ------------------------------------------------------------------

void ZunoPrepareViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  auto root = view();
  root->setBackgroundColor(gfx::Color::blackColor());
  // Autorotation stays closed except during a rotation this screen forces itself.
  allowAutorotate_ = false;
  // The answer fills the top bar through refreshTopView, or sets the flags that stop a start.
  requestRoomInfo();
  // The anchor is logged in: a room an earlier launch left on the air is closed now.
  ZunoLiveApi::closeRoomLeftLive(&ZunoCommonMethods::sayHowRoomCloseEnded);

  // camera_ may be null; each use checks it, and the preview view is made either way, only without
  // a session.
  camera_ = ZunoPreviewCamera::initCamera();
  cameraView_ = ZunoPreviewCameraView::make(root->bounds());
  if (camera_)
    cameraView_->setSession(camera_->captureSession());
  // The preview follows the stored orientation mode, not the device.
  cameraView_->setCameraOrientation(ZunoLiveConfig::sharedConfig().isLiveVertical()
                                        ? media::CaptureVideoOrientation::Portrait
                                        : media::CaptureVideoOrientation::LandscapeRight);
  // Index 0 keeps the preview behind every bar added after it.
  root->insertSubview(cameraView_, 0);

  auto topBack = std::make_shared<ui::ImageView>(gfx::Image::named("prepare_top_background"));
  // Enabled so that the image view itself, not the preview behind it, receives touches on the top
  // band.
  topBack->setUserInteractionEnabled(true);
  root->addSubview(topBack);
  // Bars are held weakly: the view tree owns them, so each use locks and checks.
  topBackView_ = topBack;

  auto top = ZunoPrepareTopView::make();
  // The bar holds the controller weakly, so it never keeps the screen alive.
  top->setDelegate(weakSelf());
  root->addSubview(top);
  topView_ = top;

  auto bottomBack = std::make_shared<ui::ImageView>(gfx::Image::named("prepare_bottom_background"));
  root->addSubview(bottomBack);
  bottomBackView_ = bottomBack;

  auto bottom = ZunoPrepareBottomView::make();
  bottom->setDelegate(weakSelf());
  root->addSubview(bottom);
  bottomView_ = bottom;

  // Shown once ever: the config flag is set when the guide is first made.
  createUserCenterGuideView();

  auto tap = std::make_shared<ui::TapGestureRecognizer>(base::bindWeak(
      weakSelf(),
      [](ZunoPrepareViewController& self, ui::GestureRecognizer&) { self.screenTapped(); }));
  // Touches still reach the subviews, so buttons and the field work while the same tap closes
  // popups.
  tap->setCancelsTouchesInView(false);
  // The controller decides, per touch, whether the tap sees it.
  tap->setDelegate(weakSelf());
  root->addGestureRecognizer(tap);

  auto& center = base::NotificationCenter::defaultCenter();
  // A flip notification switches this camera without touching the stored bar state, unlike
  // cameraFlipClick.
  flipObserver_ = base::ObserverToken(
      center, center.addObserver(this, ZunoLivePreviewCameraFlipNotification, nullptr,
                                 base::bindWeak(weakSelf(), [](ZunoPrepareViewController& self,
                                                               const base::Notification&) {
                                   self.previewCameraFlip();
                                 })));
  // On termination a start in progress is marked Quitting, and a room already requested is closed.
  terminateObserver_ = base::ObserverToken(
      center, center.addObserver(this, ui::kApplicationWillTerminateNotification, nullptr,
                                 base::bindWeak(weakSelf(), [](ZunoPrepareViewController& self,
                                                               const base::Notification&) {
                                   self.quitWhileStarting();
                                 })));
  // Lays out at once, then may turn the screen for an auto-login.
  layoutBars();
  checkShouldAutoLoginViewRotate();
}

void ZunoPrepareViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Back on top: rotations relayout this screen again.
  isNextVc_ = false;
  // The capture session runs only while the screen is visible.
  if (camera_)
    camera_->startSession();
}

void ZunoPrepareViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  if (camera_)
    camera_->stopSession();
}

void ZunoPrepareViewController::viewDidLayoutSubviews() {
  layoutBars();
}

void ZunoPrepareViewController::screenDidRotate() {
  ui::ViewController::screenDidRotate();
  // While another screen is shown over it, a rotation doesn't relayout this one.
  if (!isNextVc_ && isViewLoaded())
    view()->setNeedsLayout();
}

// Places every bar from the root's size; it runs on each layout pass and after a popup is added,
// so popups follow the buttons they hang from.
void ZunoPrepareViewController::layoutBars() {
  auto root = view();
  const gfx::Size size = root->bounds().size;
  cameraView_->setFrame(root->bounds());
  if (auto topBack = topBackView_.lock()) {
    // Each background is as tall as its image, 0 without one.
    const double h = topBack->image() ? topBack->image()->size().height : 0;
    topBack->setFrame({0, 0, size.width, h});
  }
  if (auto top = topView_.lock())
    top->setFrame({0, kTopBarTop, size.width, kTopBarHeight});
  if (auto bottomBack = bottomBackView_.lock()) {
    const double h = bottomBack->image() ? bottomBack->image()->size().height : 0;
    bottomBack->setFrame({0, size.height - h, size.width, h});
  }
  auto bottom = bottomView_.lock();
  if (!bottom)
    return;
  // A phone turned on its side has a compact height: the bar moves in from both sides.
  const double inset = size.width > size.height ? landscapeInset() : 0;
  // On a 667×375 screen inset is 110, so the bar starts at x 110 and is 447 wide.
  bottom->setFrame({inset, size.height - ZunoPrepareBottomView::kHeight, size.width - 2 * inset,
                    ZunoPrepareBottomView::kHeight});
  // Lays the bar out now so the option buttons have frames before the popups are placed from them.
  bottom->layoutIfNeeded();
  if (auto clear = clearView_.lock()) {
    auto button = bottom->optionButton(ZunoPrepareBottomView::kClearTag);
    const gfx::Rect b = button->convertRectTo(button->bounds(), root.get());
    const gfx::Rect row =
        bottom->optionRow()->convertRectTo(bottom->optionRow()->bounds(), root.get());
    // The 45×95 popup is centred on the clear button and ends 8 pt above the option row's bottom:
    // with the button's centre at x 200 and the row's bottom at y 600, the frame is (177.5, 497,
    // 45, 95).
    clear->setFrame(
        {b.origin.x + b.size.width / 2 - 22.5, row.origin.y + row.size.height - 8 - 95, 45, 95});
  }
  if (auto share = shareView_.lock()) {
    auto button = bottom->optionButton(ZunoPrepareBottomView::kShareTag);
    // Uses the button's frame in its superview rather than its own bounds.
    const gfx::Rect b = button->superview()->convertRectTo(button->frame(), root.get());
    const gfx::Rect row =
        bottom->optionRow()->convertRectTo(bottom->optionRow()->bounds(), root.get());
    const gfx::Size s = ZunoPrepareShareView::shareViewSize();
    // In portrait the panel's right edge sits 7 pt past the button's right edge; in landscape the
    // panel is centred on the button. Either way its bottom meets the option row's bottom.
    const double x = ZunoLiveConfig::sharedConfig().isLiveVertical()
                         ? b.origin.x + b.size.width + 7 - s.width
                         : b.origin.x + b.size.width / 2 - s.width / 2;
    share->setFrame({x, row.origin.y + row.size.height - s.height, s.width, s.height});
  }
}

// ---- Orientation ----------------------------------------------------------------------------

uint32_t ZunoPrepareViewController::supportedInterfaceOrientations() const {
  // During a forced rotation every orientation is allowed so the system can turn; otherwise only
  // the stored mode's.
  if (allowAutorotate_)
    return ui::InterfaceOrientationMaskAll;
  return ZunoLiveConfig::sharedConfig().isLiveVertical()
             ? ui::InterfaceOrientationMaskPortrait
             : ui::maskOf(ui::InterfaceOrientation::LandscapeRight);
}

ui::InterfaceOrientation ZunoPrepareViewController::preferredInterfaceOrientationForPresentation()
    const {
  return ZunoLiveConfig::sharedConfig().isLiveVertical() ? ui::InterfaceOrientation::Portrait
                                                         : ui::InterfaceOrientation::LandscapeRight;
}

// first is set before wanted, so the second call always moves from a different orientation.
void ZunoPrepareViewController::forceOrientation(ui::InterfaceOrientation first,
                                                 ui::InterfaceOrientation wanted) {
  auto& app = ui::Application::shared();
  app.setStatusBarOrientation(first);
  app.setStatusBarOrientation(wanted);
}

// Toggles the stored mode and turns the screen and preview to match; autorotation is open for
// kRotateDelay seconds.
void ZunoPrepareViewController::manualOperateScreenRotate() {
  BASE_DCHECK_MAIN_THREAD();
  allowAutorotate_ = true;
  auto& config = ZunoLiveConfig::sharedConfig();
  if (config.isLiveVertical()) {
    config.setIsLiveVertical(false);
    forceOrientation(ui::InterfaceOrientation::Portrait, ui::InterfaceOrientation::LandscapeRight);
    cameraView_->setCameraOrientation(media::CaptureVideoOrientation::LandscapeRight);
  } else {
    config.setIsLiveVertical(true);
    forceOrientation(ui::InterfaceOrientation::LandscapeRight, ui::InterfaceOrientation::Portrait);
    cameraView_->setCameraOrientation(media::CaptureVideoOrientation::Portrait);
  }
  // Closing autorotation again locks the screen in the new mode.
  after(kRotateDelay, [](ZunoPrepareViewController& self) { self.allowAutorotate_ = false; });
}

void ZunoPrepareViewController::checkShouldAutoLoginViewRotate() {
  auto& config = ZunoLiveConfig::sharedConfig();
  if (!config.isAutoLogin())
    return;
  // In portrait nothing turns, so the guide check runs at once.
  if (config.isLiveVertical()) {
    checkUserCenterGuide();
    return;
  }
  allowAutorotate_ = true;
  forceOrientation(ui::InterfaceOrientation::Portrait, ui::InterfaceOrientation::LandscapeRight);
  cameraView_->setCameraOrientation(media::CaptureVideoOrientation::LandscapeRight);
  after(kRotateDelay, [](ZunoPrepareViewController& self) {
    self.allowAutorotate_ = false;
    // The clear guide waits for the turn so its hole is placed on the turned layout.
    self.checkUserCenterGuide();
  });
}

// ---- Screen taps and option panels ----------------------------------------------------------

bool ZunoPrepareViewController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                                    const ui::Touch& touch) {
  auto touched = touch.view();
  // A touch with no view still fires the tap.
  if (!touched)
    return true;
  const std::string name = touched->className();
  // Compared by class name: taps on image views, text fields and buttons are left to them and
  // neither close popups nor end the title edit.
  return name != "ImageView" && name != "TextField" && name != "Button";
}

void ZunoPrepareViewController::screenTapped() {
  // A background tap closes both popups and cancels a title edit.
  dismissClearView();
  dismissShareView();
  if (auto top = topView_.lock())
    top->endEditing();
}

// Buttons are told apart by tag; share and clear toggle their own popup after kPanelDelay and
// close the other one at once.
void ZunoPrepareViewController::prepareBottomOptionType(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  // Held shared so the button outlives the delay that uses it.
  auto shared = std::static_pointer_cast<ui::Button>(button.shared_from_this());
  switch (button.tag()) {
    case ZunoPrepareBottomView::kShareTag:
      dismissClearView();
      // Checked when the step runs: an open popup is closed, otherwise one opens, so two quick
      // taps open and then close it.
      after(kPanelDelay, [shared](ZunoPrepareViewController& self) {
        if (auto share = self.shareView_.lock()) {
          share->dismiss();
          self.shareView_.reset();
        } else {
          self.createShareView(*shared);
        }
      });
      break;
    case ZunoPrepareBottomView::kOrientationTag:
      dismissShareView();
      dismissClearView();
      // Both popups close first, since their frames hang from the old layout.
      manualOperateScreenRotate();
      break;
    case ZunoPrepareBottomView::kClearTag:
      dismissShareView();
      after(kPanelDelay, [shared](ZunoPrepareViewController& self) {
        if (auto clear = self.clearView_.lock()) {
          clear->dismiss();
          self.clearView_.reset();
        } else {
          self.createClearView(*shared);
        }
      });
      break;
    default:
      break;
  }
}

void ZunoPrepareViewController::dismissClearView() {
  // Removed at once; the clear button is unselected even when no popup was open.
  if (auto clear = clearView_.lock())
    clear->removeFromSuperview();
  clearView_.reset();
  if (auto bottom = bottomView_.lock())
    bottom->optionButton(ZunoPrepareBottomView::kClearTag)->setSelected(false);
}

void ZunoPrepareViewController::dismissShareView() {
  if (auto share = shareView_.lock())
    share->dismiss();
  shareView_.reset();
  if (auto bottom = bottomView_.lock()) {
    auto button = bottom->optionButton(ZunoPrepareBottomView::kShareTag);
    button->setSelected(false);
    // The share button's transform is reset along with its selection.
    button->setTransform(gfx::AffineTransform::identity());
  }
}

void ZunoPrepareViewController::createClearView(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  auto clear = ZunoPrepareClearView::make();
  clear->setDelegate(weakSelf());
  // The popup receives the button's current title, the scene chosen last.
  clear->updateClearTitle(button.currentTitle());
  // The popup covers the screen while open: Escape closes it as a tap beside it does.
  clear->setCancel(
      base::bindWeak(weakSelf(), [](ZunoPrepareViewController& self) { self.dismissClearView(); }));
  view()->addSubview(clear);
  clearView_ = clear;
  // The bottom bar goes above the new popup so its buttons stay tappable while it is open.
  if (auto bottom = bottomView_.lock())
    view()->bringSubviewToFront(bottom.get());
  // Places the new popup from the clear button before it animates in.
  layoutBars();
  clear->showInView();
}

void ZunoPrepareViewController::clearTypeSelectFinished(ui::Button& chosen) {
  BASE_DCHECK_MAIN_THREAD();
  // The lower button carries no title: a tap there changes nothing.
  const auto title = chosen.title();
  // Only a title found in the scene table is taken; the table maps each title to the scene type
  // stored in the config.
  const auto table = ZunoPrepareDefaults::prepareViewClearDict();
  if (!title || table.find(*title) == table.end())
    return;
  if (auto bottom = bottomView_.lock()) {
    auto button = bottom->optionButton(ZunoPrepareBottomView::kClearTag);
    // The button keeps the chosen title, so the next popup opens on it.
    button->setTitle(*title);
    button->setSelected(false);
  }
  ZunoLiveConfig::sharedConfig().setSceneType(table.at(*title));
  if (auto clear = clearView_.lock())
    clear->dismiss();
  clearView_.reset();
}

void ZunoPrepareViewController::createShareView(ui::Button&) {
  BASE_DCHECK_MAIN_THREAD();
  auto share = ZunoPrepareShareView::make();
  share->setDelegate(weakSelf());
  // The panel covers the screen while open: Escape closes it as a tap beside it does.
  share->setCancel(
      base::bindWeak(weakSelf(), [](ZunoPrepareViewController& self) { self.dismissShareView(); }));
  view()->addSubview(share);
  shareView_ = share;
  if (auto bottom = bottomView_.lock())
    view()->bringSubviewToFront(bottom.get());
  layoutBars();
  share->showInView();
}

void ZunoPrepareViewController::prepareShareWithType(int64_t tag) {
  BASE_DCHECK_MAIN_THREAD();
  // The share button is reset first, whether or not the share goes ahead.
  if (auto bottom = bottomView_.lock()) {
    auto button = bottom->optionButton(ZunoPrepareBottomView::kShareTag);
    button->setSelected(false);
    button->setTransform(gfx::AffineTransform::identity());
  }
  auto& config = ZunoLiveConfig::sharedConfig();
  const auto roomId = config.liveRoomId();
  if (!roomId || roomId->empty()) {
    ProgressHUD::showError("您还没有开通直播间");
    return;
  }
  // Maps the panel's five tags, in order from kFirstTag, to the platform values ZunoShareManager
  // takes; a tag outside that range does nothing.
  static constexpr uint64_t kPlatforms[5] = {0, 2, 4, 1, 3};
  if (tag < ZunoPrepareShareView::kFirstTag || tag >= ZunoPrepareShareView::kFirstTag + 5)
    return;
  auto info = config.roomInfo();
  // Without room info or an owner name, the text says 我.
  const std::string name = info && !info->uname.empty() ? info->uname : "我";
  // The link is the live site's base, a slash and the room id: room 1234 gives base/1234.
  ZunoShareManager::sharePlatformType(
      kPlatforms[tag - ZunoPrepareShareView::kFirstTag],
      "#祖诺祖诺直播# " + ZunoPrepareTopView::shownTitle(info.get()), "播主：" + name,
      info ? info->face : std::string(), ZunoServiceHosts::base(ZunoSite::Live) + "/" + *roomId);
}

// ---- Title, camera, user centre -------------------------------------------------------------

void ZunoPrepareViewController::shouldUpdateLiveRoomTitle(const std::string& title) {
  BASE_DCHECK_MAIN_THREAD();
  ProgressHUD::show("正在修改");
  auto& config = ZunoLiveConfig::sharedConfig();
  ZunoNetAccessHelper::Options options;
  options.method = ZunoRequestMethod::PostQuery;
  options.url = ZunoServiceHosts::url(ZunoSite::Live, "mhand/Assistant/updateRoomInfo");
  // An absent room id is sent as empty.
  options.params["roomId"] = base::Value(config.liveRoomId().value_or(""));
  options.params["title"] = base::Value(title);
  auto weak = weakSelf();
  ZunoNetAccessHelper::request(
      options,
      [title](const ZunoResultPtr&) {
        ProgressHUD::showSuccess("修改成功");
        if (auto info = ZunoLiveConfig::sharedConfig().roomInfo())
          info->title = title;
      },
      [weak](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        auto self = weak.lock();
        auto top = self ? self->topView_.lock() : nullptr;
        // A refused title empties the field and reopens the keyboard so another can be typed.
        if (error && error->code() == kTitleRefused) {
          ProgressHUD::showError("标题可能不符合相关法律法规和政策，请修改");
          if (top) {
            top->updateRoomTitle("");
            top->liveTitleField()->becomeFirstResponder();
          }
          return;
        }
        // Nothing was sent: the edit stays on screen to be sent again once the network is back.
        if (ZunoNetAccessHelper::isNoNetworkError(error)) {
          ProgressHUD::showError(ZunoNetAccessHelper::kNoNetworkText);
          return;
        }
        // Any other failure puts back the title the stored room info yields.
        ProgressHUD::showError("修改失败");
        if (top)
          top->updateRoomTitle(
              ZunoPrepareTopView::shownTitle(ZunoLiveConfig::sharedConfig().roomInfo().get()));
      });
}

void ZunoPrepareViewController::cameraFlipClick(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  auto shared = button.shared_from_this();
  // The button fades to 0.1 and flips over 0.3 s back to full alpha.
  shared->setAlpha(0.1);
  ui::View::transition(shared, 0.3, ui::AnimationOptions::TransitionFlipFromLeft,
                       [shared] { shared->setAlpha(1.0); });
  auto& config = ZunoLiveConfig::sharedConfig();
  // Rebuilds the stored array with kFrontCameraTag toggled and every other entry kept in order:
  // [3, 152] becomes [3], and [3] becomes [3, 152].
  base::Value::Array tags;
  const base::Value stored = config.barStateArray();
  bool had = false;
  // A stored value that isn't an array counts as empty.
  if (stored.isArray())
    for (const auto& t : stored.arrayItems()) {
      if (t.isNumber() && t.intValue() == kFrontCameraTag)
        had = true;
      else
        tags.push_back(t);
    }
  if (!had)
    tags.push_back(base::Value(kFrontCameraTag));
  // The old state is removed before the new array is stored.
  config.removeBarState();
  config.setBarStateArray(base::Value(std::move(tags)));
  if (camera_)
    camera_->switchCameras();
}

void ZunoPrepareViewController::previewCameraFlip() {
  if (camera_)
    camera_->switchCameras();
}

void ZunoPrepareViewController::userCenterEntrence() {
  BASE_DCHECK_MAIN_THREAD();
  auto navigator = ZunoNavigator::shared();
  if (!navigator)
    return;
  // Marks another screen as on top, so rotations don't relayout this one until viewWillAppear.
  isNextVc_ = true;
  auto& app = ui::Application::shared();
  if (!ZunoLiveConfig::sharedConfig().isLiveVertical())
    app.setStatusBarHidden(true);
  // A log-out chosen in the user centre runs userSelectedLogout, if this screen still exists.
  navigator->presentUserCenter(
      *this, base::bindWeak(weakSelf(),
                            [](ZunoPrepareViewController& self) { self.userSelectedLogout(); }));
  app.setStatusBarHidden(false);
}

// ---- Utilities ------------------------------------------------------------------------------

void ZunoPrepareViewController::showToast(const std::string& text, double duration) {
  ZunoTextToast::show(*view(), text, duration);
}

void ZunoPrepareViewController::openHtmlWithURL(const std::string& url) {
  auto& app = ui::Application::shared();
  // The URL opens only if the app reports it can; otherwise an error HUD shows.
  if (app.canOpenURL(url))
    app.openURL(url);
  else
    ProgressHUD::showError("打开链接失败", false);
}

// ---- Room information -----------------------------------------------------------------------

void ZunoPrepareViewController::requestRoomInfo() {
  BASE_DCHECK_MAIN_THREAD();
  ProgressHUD::show("正在获取房间信息");
  auto weak = weakSelf();
  // Asks for the room of the stored member id, empty if none.
  ZunoLiveApi::getRoomInfo(
      ZunoLiveConfig::sharedConfig().mid().value_or(""),
      [weak](const ZunoResultPtr& result) {
        auto self = weak.lock();
        // A reply that lands after a log-out, or once the screen has left its window, must
        // neither bring the room back nor touch the shared HUD another screen now uses.
        if (!self || !self->isShowing())
          return;
        auto info = result ? result->modelAs<ZunoLiveRoomInfo>() : nullptr;
        if (!info)
          return;
        ProgressHUD::dismiss();
        auto& config = ZunoLiveConfig::sharedConfig();
        // A room found means it is opened and the phone bound, so both flags that
        // prepareToPlayLive checks are cleared.
        config.setRoomInfo(info);
        // Stored as decimal text, which later requests and the top bar read.
        config.setLiveRoomId(std::to_string(info->roomId));
        config.setDidNotOpenLiveRoom(false);
        config.setNeedBindPhone(false);
        self->refreshTopView();
      },
      [weak](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        auto self = weak.lock();
        if (!self || !self->isShowing() || !error)
          return;
        auto& config = ZunoLiveConfig::sharedConfig();
        auto top = self->topView_.lock();
        // Each known failure sets its config flag, hides the probation badge and after kTipDelay
        // shows its tip; prepareToPlayLive reads the same flags to stop a start.
        if (ZunoLiveApi::failedWith(error, ZunoLiveApi::Failure::PhoneNotBound)) {
          config.setNeedBindPhone(true);
          if (top)
            top->updateLiveTry(false);
          self->after(kTipDelay,
                      [](ZunoPrepareViewController& s) { s.showTipsView(ZunoTipType::BindPhone); });
        } else if (ZunoLiveApi::failedWith(error, ZunoLiveApi::Failure::RoomNotOpened)) {
          config.setDidNotOpenLiveRoom(true);
          if (top)
            top->updateLiveTry(false);
          ProgressHUD::showError("您需要先开通实名认证开通直播间");
          self->after(kTipDelay, [](ZunoPrepareViewController& s) { s.showAttestation(); });
        } else {
          ProgressHUD::showError(errorMessage(error));
        }
      });
}

void ZunoPrepareViewController::refreshTopView() {
  // Fills the top bar from the stored room info; without either of them nothing happens.
  auto top = topView_.lock();
  auto& config = ZunoLiveConfig::sharedConfig();
  auto info = config.roomInfo();
  if (!top || !info)
    return;
  top->updateLiveTry(info->istry);
  top->updateUserHeadImage(info->face);
  top->updateRoomTitle(ZunoPrepareTopView::shownTitle(info.get()));
  top->updateRoomNumber(config.liveRoomId().value_or(""));
  const bool onProbation = info->istry;
  // The probation check waits kTipDelay and takes the flag as it was now.
  after(kTipDelay,
        [onProbation](ZunoPrepareViewController& self) { self.showTryEndTimeAlert(onProbation); });
}

void ZunoPrepareViewController::showTryEndTimeAlert(bool onProbation) {
  if (!onProbation)
    return;
  auto info = ZunoLiveConfig::sharedConfig().roomInfo();
  auto top = topView_.lock();
  if (!info || !top)
    return;
  // A negative end_day marks the room frozen and asks for real-name attestation; otherwise the
  // count goes to the badge and a 4-second toast, so end_day 3 gives 您的试用期还有3天到期.
  if (info->end_day < 0) {
    showTipsView(ZunoTipType::Realname);
    top->updateProbationState("冻结中");
    return;
  }
  const std::string days = std::to_string(info->end_day);
  top->updateProbationState(days);
  showToast("您的试用期还有" + days + "天到期\n实名认证后可永久直播", 4.0);
}

void ZunoPrepareViewController::showTipsView(ZunoTipType type) {
  BASE_DCHECK_MAIN_THREAD();
  if (!isShowing())
    return;
  // The HUD goes at once so it doesn't sit over the alert.
  ProgressHUD::dismissWithoutAnimation();
  const auto titles = ZunoPrepareDefaults::alertTitleDict();
  const auto messages = ZunoPrepareDefaults::alertMessageDict();
  const auto images = ZunoPrepareDefaults::alertImagesDict();
  // A type without a title entry shows nothing.
  if (titles.find(type) == titles.end())
    return;
  // A cut-off tip carries the reason sendGoLive saved, masked.
  const std::string message =
      type == ZunoTipType::CutOff
          ? ZunoPrepareDefaults::liveCutDownTipWithReason(liveCutOffMessage_)
          : messages.at(type);
  auto alert = ZunoImageAlertView::make(titles.at(type), message, images.at(type), tipTag(type));
  // The option button's action depends on the type; CutOff and Lock have none.
  alert->setAlertOptionBlock(base::bindWeak(weakSelf(), [type](ZunoPrepareViewController& self,
                                                               int64_t) {
    switch (type) {
      case ZunoTipType::RoomNotOpened:
        self.openHtmlWithURL(ZunoServiceHosts::url(ZunoSite::Live, "h5/guide"));
        break;
      case ZunoTipType::BindPhone:
        self.openHtmlWithURL(ZunoServiceHosts::url(ZunoSite::Passport, "mobile/security/index"));
        break;
      case ZunoTipType::Realname:
        self.showAttestation();
        break;
      case ZunoTipType::CutOff:
      case ZunoTipType::Lock:
        break;
    }
  }));
  alert->setAlertCancelBlock([](int64_t) {});
  // Shown 0.1 s later; the capture keeps the alert alive until then.
  base::DispatchQueue::main()->after(0.1, [alert] { alert->showInView(); });
}

bool ZunoPrepareViewController::isShowing() {
  // A delayed step can outlive the screen's place in its window (logged out, replaced): it
  // must then show nothing, or it would land on whatever window is key by then. A screen
  // covered by one it presented is still there.
  return !loggingOut_ && isViewLoaded() && (view()->window() || presentedViewController());
}

void ZunoPrepareViewController::showAttestation() {
  // Attestation is presented only while the screen is showing.
  if (!isShowing())
    return;
  if (auto navigator = ZunoNavigator::shared())
    navigator->presentAttestation(*this);
}

// ---- Going live -----------------------------------------------------------------------------

void ZunoPrepareViewController::prepareToPlayLive() {
  BASE_DCHECK_MAIN_THREAD();
  auto& config = ZunoLiveConfig::sharedConfig();
  // Either flag set by requestRoomInfo stops a start and points to what is missing; only with
  // neither does the push begin.
  if (config.didNotOpenLiveRoom()) {
    showAttestation();
    return;
  }
  if (config.needBindPhone()) {
    showTipsView(ZunoTipType::BindPhone);
    return;
  }
  startPushLiveStream();
}

void ZunoPrepareViewController::startPushLiveStream() {
  dismissClearView();
  dismissShareView();
  // Without camera permission the start goes no further, after the popups have closed.
  if (!ZunoLiveConfig::sharedConfig().hasCameraPersion()) {
    ProgressHUD::showError("请先开启摄像机");
    return;
  }
  requestRtmpURL(ZunoLiveConfig::sharedConfig().liveRoomId().value_or(""));
}

void ZunoPrepareViewController::requestRtmpURL(const std::string& roomId) {
  BASE_DCHECK_MAIN_THREAD();
  // The start button takes touches again long before the push address comes back (and the
  // HUD lets them through): one start at a time, or a second room would open over the first
  // and share its video core.
  if (isStartingBroadcast() || liveRoomShown())
    return;
  // Each start gets its own state object; callbacks keep the one they belong to and compare it
  // with start_, so a stale callback does nothing.
  start_ = std::make_shared<ZunoBroadcastState>(ZunoBroadcastState::Phase::Requested);
  // Tells quitWhileStarting whether the site may already have opened the room.
  goLiveSent_ = false;
  ProgressHUD::show("正在开启直播间...");
  // A close of the room still on its way (the last broadcast's, slow to answer) would take
  // the new broadcast off the air as soon as the site took it: the go-live waits for it.
  ZunoLiveApi::afterClosesOf(
      roomId, base::bindWeak(weakSelf(), [roomId, start = start_](ZunoPrepareViewController& self) {
        // Only the start that asked still acts.
        if (self.start_ == start)
          self.sendGoLive(roomId);
      }));
}

void ZunoPrepareViewController::sendGoLive(const std::string& roomId) {
  // The app began to quit while the go-live waited: it never left, so nothing was opened.
  if (start_->phase() == ZunoBroadcastState::Phase::Quitting) {
    start_->moveTo(ZunoBroadcastState::Phase::Abandoned);
    return;
  }
  goLiveSent_ = true;
  // Screen type 1 for portrait, 2 for landscape.
  const uint64_t screenType = ZunoLiveConfig::sharedConfig().isLiveVertical() ? 1 : 2;
  auto weak = weakSelf();
  ZunoLiveApi::getRtmpUrl(
      roomId, ZunoLiveApi::RoomStatus::Live, screenType,
      base::bindWeak(weak, &ZunoPrepareViewController::pushAddressArrived),
      base::bindWeak(weak, [](ZunoPrepareViewController& self, const ZunoErrorPtr& error,
                              const ZunoResultPtr&) {
        // Abandoned first, so a later showLiveVC finds no start in progress.
        self.abandonStart();
        ProgressHUD::dismissWithoutAnimation();
        // The site's own refusal leaves the room closed, and a start never sent (no network)
        // opened nothing; any other failure (no answer in time, an answer that cannot be read)
        // may have come after the site opened it.
        if (!(error && error->isSiteRefusal()) && !ZunoNetAccessHelper::isNoNetworkError(error))
          self.closeOpenedRoom();
        if (ZunoLiveApi::failedWith(error, ZunoLiveApi::Failure::ProbationOver)) {
          self.showTipsView(ZunoTipType::Realname);
        } else if (ZunoLiveApi::failedWith(error, ZunoLiveApi::Failure::PhoneNotBound)) {
          self.showTipsView(ZunoTipType::BindPhone);
        } else if (ZunoLiveApi::failedWith(error, ZunoLiveApi::Failure::RoomCutOff)) {
          // The site's words may quote the push address, key and all.
          self.liveCutOffMessage_ = net::maskedAddresses(errorMessage(error));
          self.showTipsView(ZunoTipType::CutOff);
        } else {
          ProgressHUD::showError(errorMessage(error));
        }
      }));
}

void ZunoPrepareViewController::pushAddressArrived(const ZunoResultPtr& result) {
  // A nonzero code in the body is a failure though the request succeeded; the room may be open, so
  // it is closed, and the error HUD goes after 3 s.
  if (result && result->mCode() && *result->mCode() != 0) {
    abandonStart();
    closeOpenedRoom();
    ProgressHUD::showError(result->mMsg().value_or(""));
    base::DispatchQueue::main()->after(3, [] { ProgressHUD::dismiss(); });
    return;
  }
  auto mng = result ? result->modelAs<ZunoLiveStatusMng>() : nullptr;
  // Without both parts there is no address to publish to.
  if (!mng || mng->addr.empty() || mng->code.empty()) {
    abandonStart();
    closeOpenedRoom();
    ProgressHUD::showError(kPushAddressMissing);
    return;
  }
  // The push address is addr, a slash and code: addr A and code K give A/K.
  const std::string url = mng->addr + "/" + mng->code;
  ZunoLiveConfig::sharedConfig().setRtmpUrl(url);
  // Only the provider "live" goes through the node lookup; any other opens the live room at once.
  if (mng->provider != "live") {
    showLiveVC();
    ProgressHUD::showSuccess("开始直播");
    return;
  }
  ProgressHUD::show("正在切换为最优节点...");
  auto weak = weakSelf();
  // Both outcomes of the lookup open the live room; a failed one keeps the site's address.
  ZunoLiveApi::getNGBRtmpUrl(
      url,
      base::bindWeak(weak,
                     [](ZunoPrepareViewController& self, const ZunoResultPtr& reply) {
                       const std::optional<std::string> node =
                           ZunoLiveApi::nodeFromReply(reply ? reply->rawBytes() : std::string());
                       // A reply that names no usable node leaves the address as the site gave
                       // it, and nothing was switched.
                       if (node)
                         ZunoLiveConfig::sharedConfig().setRtmpUrl(*node);
                       self.showLiveVC();
                       if (node)
                         ProgressHUD::showSuccess("已切换到最优节点");
                       else
                         ProgressHUD::dismiss();
                     }),
      base::bindWeak(
          weak, [](ZunoPrepareViewController& self, const ZunoErrorPtr&, const ZunoResultPtr&) {
            self.showLiveVC();
            ProgressHUD::dismiss();
          }));
}

void ZunoPrepareViewController::abandonStart() {
  // Only a start for which isStartingBroadcast holds is moved; a presented or abandoned one stays
  // as is.
  if (isStartingBroadcast())
    start_->moveTo(ZunoBroadcastState::Phase::Abandoned);
}

void ZunoPrepareViewController::quitWhileStarting() {
  // Only a start in the Requested phase is affected.
  if (!start_ || start_->phase() != ZunoBroadcastState::Phase::Requested)
    return;
  start_->moveTo(ZunoBroadcastState::Phase::Quitting);
  // A go-live still waiting for the last close never leaves: there is nothing to close.
  if (!goLiveSent_)
    return;
  // The site opens the room when it takes the request, and its answer may come later than a
  // quitting app waits (a slow site), or never: the room is closed now. An answer that comes
  // in time closes it once more, in case this close reached the site before the start did.
  closeOpenedRoom();
}

void ZunoPrepareViewController::closeOpenedRoom() {
  auto& config = ZunoLiveConfig::sharedConfig();
  // Closes the stored room with the current orientation mode; the outcome goes to
  // sayHowRoomCloseEnded.
  ZunoLiveApi::closeRoom(config.liveRoomId().value_or(""), config.isLiveVertical(),
                         &ZunoCommonMethods::sayHowRoomCloseEnded);
}

void ZunoPrepareViewController::requestGiftData() {
  ZunoLiveApi::getRoomGift(
      ZunoLiveConfig::sharedConfig().liveRoomId().value_or(""),
      [](const ZunoResultPtr& result) {
        if (!result)
          return;
        // Maps each gift's id, by its stringValue, to its gif URL, empty when that is missing or
        // not a string; entries that aren't dictionaries or lack an id are skipped, and an absent
        // list stores an empty table.
        base::Value table = base::Value::dictionary();
        const SKVObject gifts = result->object()["data"]["roomgifts"];
        if (const auto* list = gifts.arrayValue()) {
          for (const auto& gift : *list) {
            if (!gift.isDictionary())
              continue;
            const base::Value* id = gift.find("id");
            if (!id || id->isNull())
              continue;
            const base::Value* gif = gift.find("gif_url");
            table.set(id->stringValue(),
                      base::Value(gif && gif->isString() ? gif->string() : std::string()));
          }
        }
        ZunoLiveConfig::sharedConfig().setGiftImageDic(std::move(table));
      },
      [](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        ProgressHUD::showError(errorMessage(error));
      });
}

bool ZunoPrepareViewController::liveRoomShown() {
  // True only while a live-room link exists and something is presented over this screen.
  return liveRoomLink_ && presentedViewController();
}

void ZunoPrepareViewController::showLiveVC() {
  BASE_DCHECK_MAIN_THREAD();
  // A call without a start in progress, or with the live room already up, is ignored, so the
  // lookup's two paths can't present twice.
  if (!isStartingBroadcast() || liveRoomShown())
    return;
  // The app began to quit while the push address was on its way: the site has the room on the
  // air now, and no room will come to close it.
  if (start_->phase() == ZunoBroadcastState::Phase::Quitting) {
    start_->moveTo(ZunoBroadcastState::Phase::Abandoned);
    closeOpenedRoom();
    return;
  }
  // Moved to Presented before the room is shown, so the live room receives the start in this
  // phase.
  start_->moveTo(ZunoBroadcastState::Phase::Presented);
  // Gift images are fetched into the config as the room opens.
  requestGiftData();
  presentLiveContainer();
}

void ZunoPrepareViewController::presentLiveContainer() {
  auto navigator = ZunoNavigator::shared();
  if (!navigator)
    return;
  // The link lets liveRoomShown tell whether the live room is up; the callback brings back the
  // broadcast's figures.
  liveRoomLink_ = navigator->presentLiveRoom(
      *this, start_,
      base::bindWeak(weakSelf(),
                     [](ZunoPrepareViewController& self, const ZunoEndFigures& figures) {
                       self.userLiveStopedWithData(figures);
                     }));
}

// ---- End of a broadcast and log-out ---------------------------------------------------------

void ZunoPrepareViewController::userLiveStopedWithData(const ZunoEndFigures& figures) {
  BASE_DCHECK_MAIN_THREAD();
  ++figureDeliveries_;
  // Figures that come after the anchor closed the panel (the gains fetched late) open a new
  // one: an anchor who leaves the panel early still sees the fans and points gained.
  if (auto end = endView_.lock()) {
    end->updateEndLiveData(figures);
    return;
  }
  showLiveEndViewWithData(figures);
}

void ZunoPrepareViewController::showLiveEndViewWithData(const ZunoEndFigures& figures) {
  auto top = topView_.lock();
  auto bottom = bottomView_.lock();
  // The bars hide under the end panel and return when it is closed; a log-out chosen during the
  // broadcast runs then.
  if (top)
    top->setHidden(true);
  if (bottom)
    bottom->setHidden(true);
  auto end = ZunoLiveEndView::make();
  end->updateEndLiveData(figures);
  end->setFrame(view()->bounds());
  // The panel fills the screen and resizes with it.
  end->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  end->setEndLiveCallbackBlock(base::bindWeak(weakSelf(), [](ZunoPrepareViewController& self) {
    if (auto t = self.topView_.lock())
      t->setHidden(false);
    if (auto b = self.bottomView_.lock())
      b->setHidden(false);
    if (ZunoLiveConfig::sharedConfig().isLogoutSelected())
      self.userSelectedLogout();
  }));
  view()->addSubview(end);
  endView_ = end;
}

void ZunoPrepareViewController::userSelectedLogout() {
  BASE_DCHECK_MAIN_THREAD();
  // Makes isShowing false at once, so pending tips and alerts show nothing.
  loggingOut_ = true;
  ProgressHUD::show("正在退出登录...");
  // Touches are blocked while the HUD shows for kLogoutDelay.
  view()->setUserInteractionEnabled(false);
  after(kLogoutDelay, [](ZunoPrepareViewController& self) {
    ProgressHUD::dismissWithoutAnimation();
    if (auto navigator = ZunoNavigator::shared())
      navigator->returnToLogin(
          std::static_pointer_cast<ui::ViewController>(self.shared_from_this()));
    // User data is cleared after the return to login, through the shared config.
    removeUserInfo();
  });
}

void ZunoPrepareViewController::removeUserInfo() {
  // Clears the room, credentials and both start flags; the guide flags and orientation mode stay.
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setLiveRoomId(std::nullopt);
  config.setRoomInfo(nullptr);
  config.setUsername(std::nullopt);
  config.setPassword(std::nullopt);
  config.setAccessKey(std::nullopt);
  config.setDidNotOpenLiveRoom(false);
  config.setNeedBindPhone(false);
}

// ---- Guides ---------------------------------------------------------------------------------

void ZunoPrepareViewController::createUserCenterGuideView() {
  auto& config = ZunoLiveConfig::sharedConfig();
  if (config.isUserCenterGuide())
    return;
  // The flag is set before the guide shows, so it appears once only.
  config.setIsUserCenterGuide(true);
  auto guide = ZunoPrepareGuideView::make();
  guide->setFrame(view()->bounds());
  guide->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  // Closing it leads on to the clear-mode guide.
  guide->setPrepareGuideViewCallback(base::bindWeak(
      weakSelf(), [](ZunoPrepareViewController& self) { self.createClearGuideView(); }));
  view()->addSubview(guide);
}

void ZunoPrepareViewController::checkUserCenterGuide() {
  // The clear guide is offered only once the user-centre guide has been seen.
  if (ZunoLiveConfig::sharedConfig().isUserCenterGuide())
    createClearGuideView();
}

void ZunoPrepareViewController::createClearGuideView() {
  auto& config = ZunoLiveConfig::sharedConfig();
  if (config.isClearGuide())
    return;
  config.setIsClearGuide(true);
  // Layout is forced so the clear button's cell has its centre.
  view()->layoutIfNeeded();
  auto bottom = bottomView_.lock();
  if (!bottom)
    return;
  auto button = bottom->optionButton(ZunoPrepareBottomView::kClearTag);
  auto cell = button->superview();
  const gfx::Point c = cell->center();
  const double inset = config.isLiveVertical() ? 0 : landscapeInset();
  const double h = ui::Screen::main().bounds().size.height;
  // The 80×80 hole sits 40 left of the cell's centre x, moved right by the landscape inset; its y
  // is screen height minus bar height minus the cell's centre y, so 812, 100 and 40 give 672.
  const gfx::Rect hole{c.x - 40 + inset, h - ZunoPrepareBottomView::kHeight - c.y, 80, 80};
  auto mask = std::make_shared<ZunoGuideMaskView>(view()->bounds());
  mask->setMaskRect(hole);
  mask->setBackColor(gfx::Color::blackColor().withAlpha(0.5));
  mask->setHasCallback(true);
  mask->setDirectionType(2);
  mask->setGuideImage(gfx::Image::named("prepare_clear_guide"));
  // A tap on the mask selects the clear button and opens its popup as a tap on the button would,
  // only without the delay.
  mask->setActionCallback([button, weak = weakSelf()] {
    auto self = weak.lock();
    if (!self)
      return;
    button->setSelected(true);
    self->createClearView(*button);
  });
  view()->addSubview(mask);
}
