#include "iPhone/Live/Room/ZunoHLiveViewController.h"

#include "gift/ZunoGiftLatiaoView.h"
#include "iPhone/Live/Panels/ZunoLiveMoreOptionView.h"
#include "iPhone/Live/Panels/ZunoLiveRoomKit.h"
#include "iPhone/Live/Room/ZunoStringCommonMethod.h"
#include "iUniversal/Live/ZunoLiveVideoCore.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "model/SKVObject.h"
#include "service/ZunoLiveApi.h"
#include "model/ZunoLiveConfig.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoImageAlertView.h"

#ifndef CASTNOVA_SUPPORT_MAIL
#define CASTNOVA_SUPPORT_MAIL "live@zuno.example"
#endif
#ifndef CASTNOVA_SUPPORT_QQ
#define CASTNOVA_SUPPORT_QQ "800000000"
#endif

namespace {

ZunoLiveConfig& config() {
  return ZunoLiveConfig::sharedConfig();
}

constexpr int64_t kLockTag = ZunoLiveMoreOptionView::kLockTag;
constexpr int64_t kMuteTag = ZunoLiveMoreOptionView::kMuteTag;
constexpr int64_t kTorchTag = ZunoLiveMoreOptionView::kTorchTag;
constexpr int64_t kFrontCameraTag = ZunoLiveMoreOptionView::kFrontCameraTag;
constexpr double kCameraFlipDelay = 0.5;

std::shared_ptr<ZunoHLiveViewController> selfOf(ZunoHLiveViewController& room) {
  return std::static_pointer_cast<ZunoHLiveViewController>(
      std::dynamic_pointer_cast<ZunoBaseLiveViewController>(room.shared_from_this()));
}

}  // namespace

std::string ZunoHLiveViewController::liveLockTip() {
  return std::string("您的直播间因违反相关规定已被锁定，如有疑问通过客服邮箱") +
         CASTNOVA_SUPPORT_MAIL + "或者客服QQ:" + CASTNOVA_SUPPORT_QQ + "进行反馈";
}

std::string ZunoHLiveViewController::cutOffMessage(const std::string& reason) {
  return "您的直播间因" + reason + "，已被管理员切断，如有疑问通过客服邮箱" +
         CASTNOVA_SUPPORT_MAIL + "或者客服QQ:" + CASTNOVA_SUPPORT_QQ + "进行反馈";
}

std::shared_ptr<ZunoHLiveViewController> ZunoHLiveViewController::make() {
  return std::make_shared<ZunoHLiveViewController>();
}

ZunoHLiveViewController::ZunoHLiveViewController() = default;

ZunoHLiveViewController::~ZunoHLiveViewController() {
  removeNotificatons();
}


void ZunoHLiveViewController::viewDidLoad() {
  ZunoBaseLiveViewController::viewDidLoad();
  requestStartScore();
  commonUI();
  addNotifications();
}

// ---- screen -----------------------------------------------------------------------------------

void ZunoHLiveViewController::commonUI() {
  danmukuLayout();
  createToolBackView();
  createOptionGuideView();
  createCloseLiveBtn();
  createLiveStateView();
  createGiftView();
  createLockBtn();
  createTabVC();
  if (auto close = closeLiveBtn())
    view()->bringSubviewToFront(close.get());
  view()->bringSubviewToFront(screenLockBtn_.get());
}

void ZunoHLiveViewController::danmukuLayout() {
  // Laid out in viewDidLayoutSubviews: the comment overlay leaves the bottom 36 points free.
}

void ZunoHLiveViewController::createToolBackView() {
  auto back = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image("live_bottom_landscape_bg"));
  back->setUserInteractionEnabled(true);
  view()->addSubview(back);
  toolBackView_ = back;
}

void ZunoHLiveViewController::createOptionGuideView() {
  if (config().isFirstTopic())
    return;
  config().setIsFirstTopic(true);
  auto guide = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image("live_topicTip_landscape"));
  view()->addSubview(guide);
  optionGuideView_ = guide;
}

void ZunoHLiveViewController::createCloseLiveBtn() {
  auto close = ui::Button::make();
  close->setImage(ZunoLiveRoomKit::image("live_streamClose"));
  close->addTarget(this,
                   base::bindWeak(std::weak_ptr<ZunoHLiveViewController>(selfOf(*this)),
                                  [](ZunoHLiveViewController& room, ui::Control&, uint32_t) {
                                    room.stopPushLiveStream();
                                  }),
                   ui::ControlEventTouchUpInside);
  view()->addSubview(close);
  closeLiveBtn_ = close;
}

double ZunoHLiveViewController::stateViewInset(gfx::Size screen, bool phone) {
  const double k = screen.width <= screen.height ? 2 * screen.width / 750 : 2 * screen.width / 1334;
  if (phone && std::max(screen.width, screen.height) < 568)
    return 100;
  return k > 1 ? 150 * k : 150;
}

void ZunoHLiveViewController::createLiveStateView() {
  auto bar = ZunoLiveStateView::make();
  bar->setCornerRadius(11.5);
  bar->setClipsToBounds(true);
  bar->setUserInteractionEnabled(false);
  bar->setBackgroundColor(gfx::Color::rgb(0, 0, 0, 0.3));
  view()->addSubview(bar);
  stateView_ = bar;
}

void ZunoHLiveViewController::createGiftView() {
  const auto screen = ui::Screen::main().bounds().size;
  const double stripY = screen.height - kGiftStripHeight;
  latiaoScrollView_ = ZunoAutoScrollVView::make({0, stripY, screen.width, kGiftStripHeight}, 1);
  giftTableView_ = ZunoGiftTableView::make({0, stripY - 152, screen.width, 228}, 2);
  comboTableView_ = ZunoGiftTableView::make({0, stripY - 152 - 152, screen.width, 228}, 2);
  view()->addSubview(latiaoScrollView_);
  view()->addSubview(giftTableView_);
  view()->addSubview(comboTableView_);
}

void ZunoHLiveViewController::createLockBtn() {
  screenLockBtn_ = ui::Button::make();
  screenLockBtn_->setBackgroundImage(ZunoLiveRoomKit::image("live_lock"));
  screenLockBtn_->setHidden(true);
  screenLockBtn_->addTarget(this,
                            base::bindWeak(std::weak_ptr<ZunoHLiveViewController>(selfOf(*this)),
                                           [](ZunoHLiveViewController& room, ui::Control&,
                                              uint32_t) { room.unlockScreen(); }),
                            ui::ControlEventTouchUpInside);
  view()->addSubview(screenLockBtn_);
}

void ZunoHLiveViewController::createTabVC() {
  tabVC_ = ZunoLiveTabViewController::make();
  tabVC_->setIsVertical(config().isLiveVertical(), liveItem());
  std::weak_ptr<ZunoHLiveViewController> weak = selfOf(*this);
  auto fade = [](double alpha) {
    return [alpha](ZunoHLiveViewController& room) {
      if (auto back = room.toolBackView_.lock())
        back->setAlpha(alpha);
      ui::Application::shared().setStatusBarHidden(alpha == 0);
    };
  };
  tabVC_->setShowingTabAction(base::bindWeak(weak, fade(0)), base::bindWeak(weak, fade(1)));
  addChildViewController(tabVC_);
  tabVC_->view()->setFrame(view()->bounds());
  tabVC_->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                      ui::AutoresizingFlexibleHeight);
  view()->addSubview(tabVC_->view());
  tabVC_->didMoveToParentViewController(this);
}

void ZunoHLiveViewController::viewDidLayoutSubviews() {
  ZunoBaseLiveViewController::viewDidLayoutSubviews();
  const auto size = view()->bounds().size;
  if (liveCore() && liveCore()->danmakuView())
    liveCore()->danmakuView()->setFrame({0, 0, size.width, std::max(0.0, size.height - 36)});
  double toolWidth = 56;
  if (auto back = toolBackView_.lock()) {
    const double width = back->image() ? back->image()->size().width : 56;
    back->setFrame({size.width - width, 0, width, size.height});
    toolWidth = width;
  }
  gfx::Rect closeFrame{0, 20, 44, 44};
  if (auto close = closeLiveBtn()) {
    auto image = close->image();
    const gfx::Size imageSize = image ? image->size() : gfx::Size{44, 44};
    closeFrame = {0, 20, imageSize.width, imageSize.height};
    close->setFrame(closeFrame);
  }
  if (auto bar = stateView()) {
    const double inset = stateViewInset(ui::Screen::main().bounds().size,
                                        ui::Screen::main().idiom() != ui::UserInterfaceIdiom::Pad);
    bar->setFrame({inset, closeFrame.origin.y + closeFrame.size.height / 2 - 11.5,
                   std::max(0.0, size.width - 2 * inset), 23});
  }
  if (auto guide = optionGuideView()) {
    const gfx::Size guideSize = guide->image() ? guide->image()->size() : gfx::Size{0, 0};
    guide->setFrame({size.width - toolWidth - 5 - guideSize.width, 15 + 22 - 2 - guideSize.height / 2,
                     guideSize.width, guideSize.height});
  }
  screenLockBtn_->setFrame({size.width / 2 - 46, size.height / 2 - 46, 92, 92});
}

std::string ZunoHLiveViewController::livePlayTimeText() const {
  auto bar = stateView();
  return bar ? bar->livePlayTime() : std::string();
}

bool ZunoHLiveViewController::barStateHas(int64_t tag) const {
  return ZunoLiveMoreOptionView::barStateHas(tag);
}

void ZunoHLiveViewController::moreOptionAction(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  switch (button.tag()) {
    case kLockTag:
      lockScreen();
      break;
    case kMuteTag:
      // Mute is applied either way; the tip only explains why the microphone was silent.
      if (!config().hasMicPersion())
        ProgressHUD::showError(std::string(kMicDeniedText));
      liveCore()->setLiveMute(button.isSelected());
      break;
    case kTorchTag:
      if (barStateHas(kFrontCameraTag)) {
        ProgressHUD::showError(std::string(kFrontTorchText));
        button.setSelected(false);
      } else {
        liveCore()->openTorch(button.isSelected());
      }
      break;
    case kFrontCameraTag: {
      liveCore()->useCamera(button.isSelected());
      base::NotificationCenter::defaultCenter().post(kCameraFlipNotification);
      const bool torchWanted = barStateHas(kTorchTag) && !barStateHas(kFrontCameraTag);
      if (auto fan = button.superview()) {
        if (auto torch = std::dynamic_pointer_cast<ui::Button>(fan->viewWithTag(kTorchTag)))
          torch->setSelected(torchWanted);
      }
      button.setEnabled(false);
      // The flip is throttled; going back to the back camera brings a wanted torch back on.
      auto flip = std::static_pointer_cast<ui::Button>(button.shared_from_this());
      std::weak_ptr<ZunoHLiveViewController> weak = selfOf(*this);
      base::DispatchQueue::main()->after(kCameraFlipDelay, [flip, weak, torchWanted] {
        flip->setEnabled(true);
        auto room = weak.lock();
        if (room && torchWanted && !room->hasTornDown())
          room->liveCore()->openTorch(true);
      });
      break;
    }
    default:
      break;
  }
}

void ZunoHLiveViewController::lockScreen() {
  if (auto bar = stateView())
    bar->setHidden(true);
  if (auto close = closeLiveBtn())
    close->setHidden(true);
  if (auto back = toolBackView_.lock())
    back->setHidden(true);
  auto lock = screenLockBtn_;
  lock->setHidden(false);
  lock->setAlpha(1);
  ui::View::animate(
      1.0, [lock] { lock->setAlpha(0); },
      [lock](bool) {
        lock->setHidden(true);
        lock->setAlpha(1);
      });
}

void ZunoHLiveViewController::unlockScreen() {
  if (auto bar = stateView())
    bar->setHidden(false);
  if (auto close = closeLiveBtn())
    close->setHidden(false);
  if (auto back = toolBackView_.lock())
    back->setHidden(false);
  screenLockBtn_->setHidden(true);
  if (barStateHas(kLockTag))
    ZunoLiveMoreOptionView::storeBarState(kLockTag, false);
}

void ZunoHLiveViewController::singleTapView(ui::GestureRecognizer& recognizer) {
  if (barStateHas(kLockTag)) {
    screenLockBtn_->setHidden(!screenLockBtn_->isHidden());
    return;
  }
  ZunoBaseLiveViewController::singleTapView(recognizer);
}

// ---- stream, network, foreground -----------------------------------------------------------

void ZunoHLiveViewController::LiveConnectionStatusChanged(uint64_t state) {
  BASE_DCHECK_MAIN_THREAD();
  if (state == 2)
    restoreLiveState();
  if (auto bar = stateView())
    bar->updateConnectState(state);
}

void ZunoHLiveViewController::restoreLiveState() {
  if (hasEnded())
    return;
  base::DispatchQueue::main()->async([] {
    const double level = ZunoLiveConfig::sharedConfig().beautyNum();
    if (level != 0) {
      auto video = ZunoLiveVideoCore::sharedinstance();
      video->setBeautyFace(true);
      video->setBeautyLevel(level);
    }
  });
  const base::Value state = config().barStateArray();
  if (!state.isArray())
    return;
  for (const auto& item : state.arrayItems()) {
    switch (item.intValue()) {
      case kLockTag:
        base::postWeak(*base::DispatchQueue::main(),
                       std::weak_ptr<ZunoHLiveViewController>(selfOf(*this)),
                       [](ZunoHLiveViewController& room) {
                         if (!room.hasEnded())
                           room.lockScreen();
                       });
        break;
      case kMuteTag:
        liveCore()->setLiveMute(true);
        break;
      case kTorchTag:
        liveCore()->openTorch(true);
        break;
      default:
        break;
    }
  }
}

void ZunoHLiveViewController::addNotifications() {
  auto& center = base::NotificationCenter::defaultCenter();
  reachabilityObserver_ = base::ObserverToken(
      center,
      center.addObserver(this, kReachabilityNotification, nullptr,
                         base::bindWeak(std::weak_ptr<ZunoHLiveViewController>(selfOf(*this)),
                                        [](ZunoHLiveViewController& room,
                                           const base::Notification& n) {
                                          room.checkLiveNetwork(
                                              n.userInfo[kReachabilityStatusKey].intValue());
                                        }),
                         base::DispatchQueue::main()));
}

void ZunoHLiveViewController::removeNotificatons() {
  reachabilityObserver_.reset();
}

void ZunoHLiveViewController::checkLiveNetwork(int64_t status) {
  BASE_DCHECK_MAIN_THREAD();
  // After the end the stream is gone: no reconnect and no tip may bring anything back.
  if (hasEnded())
    return;
  switch (status) {
    case 0:
    case 1:
      ZunoLiveVideoCore::sharedinstance()->disconnect();
      showNetWorkTipView(kNetworkTipTag, status);
      break;
    case 2:
      ZunoLiveVideoCore::sharedinstance()->connect();
      break;
    default:
      break;
  }
}

void ZunoHLiveViewController::showNetWorkTipView(int64_t tag, int64_t status) {
  auto window = ui::Application::shared().keyWindow();
  if (window && window->viewWithTag(tag))
    return;
  std::weak_ptr<ZunoHLiveViewController> weak = selfOf(*this);
  auto end = base::bindWeak(weak, [](ZunoHLiveViewController& room, int64_t) {
    room.endFromAnchorOrNetwork();
  });
  std::shared_ptr<ZunoImageAlertView> alert;
  if (status == 1) {
    alert = ZunoImageAlertView::make({"关闭直播", "继续直播"}, kWwanText, "live_lose_power", tag);
    alert->setAlertOptionBlock(end);
    alert->setAlertCancelBlock(base::bindWeak(weak, [](ZunoHLiveViewController& room, int64_t) {
      if (!room.hasEnded())
        ZunoLiveVideoCore::sharedinstance()->connect();
    }));
  } else {
    alert = ZunoImageAlertView::make({"关闭直播"}, kNoNetworkText, "live_lose_power", tag);
    alert->setAlertCancelBlock(end);
  }
  alert->showInView();
}

void ZunoHLiveViewController::applicationWillEnterForeground() {
  if (hasEnded())
    return;
  std::weak_ptr<ZunoHLiveViewController> weak = selfOf(*this);
  ZunoLiveApi::getLiveRoomStatus(
      base::bindWeak(weak,
                     [](ZunoHLiveViewController& room, const ZunoResultPtr& result) {
                       if (!result || room.hasEnded())
                         return;
                       const int32_t status = result->object()["data"]["status"].intValue();
                       if (status == 1)
                         room.restoreLiveState();
                       else if (status == 0)
                         room.endFromAnchorOrNetwork();
                     }),
      [](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        ProgressHUD::showError(error ? error->mMsg() : std::nullopt);
      });
}

// ---- room commands ------------------------------------------------------------------------

void ZunoHLiveViewController::eventWebLiveRoomCutOff(const std::string&) {
  if (!claimEnd())
    return;
  ProgressHUD::show(std::string(kPreparingText));
  showEndLivePanelDataView();
  auto self = selfOf(*this);
  base::DispatchQueue::main()->after(kPreparingDelay, [self] {
    self->ZunoBaseLiveViewController::disconnnectLiveStream();
    self->stopStatusTimer();
    self->dismissRoom();
  });
}

void ZunoHLiveViewController::stopStatusTimer() {
  if (auto bar = stateView())
    bar->stopTimer();
}

void ZunoHLiveViewController::eventAfterLockingRoom(const std::string&) {
  if (!claimEnd())
    return;
  showEndLivePanelDataView();
  ZunoBaseLiveViewController::disconnnectLiveStream();
  stopStatusTimer();
  createTipsView(kLockTipType, liveLockTip(), "live_illegal_tip");
}

void ZunoHLiveViewController::eventAfterCuttingOff(const std::string& msg) {
  if (!claimEnd())
    return;
  showEndLivePanelDataView();
  ZunoBaseLiveViewController::disconnnectLiveStream();
  stopStatusTimer();
  createTipsView(kCutOffTipType, cutOffMessage(msg), "live_cutOff_tip");
}

void ZunoHLiveViewController::createTipsView(int64_t type,
                                             const std::string& message,
                                             const std::string& image) {
  auto alert = ZunoImageAlertView::make({"关闭直播"}, message, image, type);
  auto self = selfOf(*this);
  alert->setAlertCancelBlock([self](int64_t) { self->dismissRoom(); });
  alert->showInView();
}

// ---- viewers and gifts --------------------------------------------------------------------

void ZunoHLiveViewController::audienceDidChange(const base::Value& count) {
  if (auto bar = stateView())
    bar->setWatchState(ZunoStringCommonMethod::unifiedUnitWithString(count.stringValue()) + "人");
  recordAudience(count);
}

void ZunoHLiveViewController::didReceiveGift(const base::Value& userInfo) {
  ZunoBaseLiveViewController::didReceiveGift(userInfo);
  if (auto gift = ZunoGiftModel::initModelWithDic(userInfo))
    receiveGift(gift);
}

void ZunoHLiveViewController::receiveGift(const std::shared_ptr<ZunoGiftModel>& gift) {
  switch (gift->route()) {
    case ZunoGiftRoute::Banner: {
      const auto width = ui::Screen::main().bounds().size.width;
      latiaoScrollView_->AppendScrollItemView(std::make_shared<ZunoGiftLatiaoView>(
          gfx::Rect{0, 0, width, kGiftStripHeight}, ZunoGiftModel::text(gift->username),
          ZunoGiftModel::integer(gift->num)));
      break;
    }
    case ZunoGiftRoute::ComboTable:
      comboTableView_->addGift(gift);
      break;
    case ZunoGiftRoute::GiftTable:
      giftTableView_->addGift(gift);
      break;
  }
}

// ---- ending -------------------------------------------------------------------------------

void ZunoHLiveViewController::stopPushLiveStream() {
  showAndDismissLiveStopView();
}

void ZunoHLiveViewController::showAndDismissLiveStopView() {
  if (hasEnded())
    return;
  auto alert = ZunoImageAlertView::make({"断开直播", "继续直播"}, "", "live_stop_tip",
                                        kStopAlertType);
  alert->setAlertOptionBlock(
      base::bindWeak(std::weak_ptr<ZunoHLiveViewController>(selfOf(*this)),
                     [](ZunoHLiveViewController& room, int64_t) { room.endFromAnchorOrNetwork(); }));
  alert->setAlertCancelBlock([](int64_t) {});
  alert->showInView();
}

void ZunoHLiveViewController::endFromAnchorOrNetwork() {
  if (!claimEnd())
    return;
  showEndLivePanelDataView();
  disconnnectLiveStream();
}

void ZunoHLiveViewController::disconnnectLiveStream() {
  BASE_DCHECK_MAIN_THREAD();
  if (hasTornDown())
    return;
  ProgressHUD::show(std::string(kClosingText));
  auto self = selfOf(*this);
  base::DispatchQueue::main()->after(kStopDelay, [self] {
    self->ZunoBaseLiveViewController::disconnnectLiveStream();
    if (auto bar = self->stateView()) {
      bar->stopTimer();
      bar->removeFromSuperview();
    }
    self->dismissRoom();
  });
}

void ZunoHLiveViewController::dismissRoom() {
  if (dismissed_)
    return;
  dismissed_ = true;
  if (dismissHandler_) {
    dismissHandler_();
    ProgressHUD::dismiss();
    return;
  }
  // The closing HUD goes once the room has gone.
  dismissViewController(true, [] { ProgressHUD::dismiss(); });
}
