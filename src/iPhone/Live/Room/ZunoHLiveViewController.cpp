#include "iPhone/Live/Room/ZunoHLiveViewController.h"

#include "gift/ZunoGiftLatiaoView.h"
#include "iPhone/Live/Panels/ZunoLiveMoreOptionView.h"
#include "iPhone/Live/Panels/ZunoLiveRoomKit.h"
#include "iPhone/Live/Room/ZunoStringCommonMethod.h"
#include "iUniversal/Live/ZunoLiveVideoCore.h"
#include "service/ZunoReportManager.h"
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
  ui::KeyboardFrameObserver::defaultManager().removeObserver(this);
  removeNotificatons();
}

std::shared_ptr<ZunoHLiveViewController> ZunoHLiveViewController::self() {
  return selfOf(*this);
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
  createHoriToolBar();
  createOptionGuideView();
  createCloseLiveBtn();
  createLiveStateView();
  createGiftView();
  createLockBtn();
  createTabVC();
  createDanmuSettingView();
  createMucisPlayerView();
  if (auto close = closeLiveBtn())
    view()->bringSubviewToFront(close.get());
  if (auto bar = horiBarView())
    view()->bringSubviewToFront(bar.get());
  view()->bringSubviewToFront(screenLockBtn_.get());
  ui::KeyboardFrameObserver::defaultManager().addObserver(self());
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

void ZunoHLiveViewController::createHoriToolBar() {
  auto bar = ZunoLiveToolBarView::make();
  bar->setBackgroundColor(gfx::Color::clearColor());
  bar->setToolBarBlock(base::bindWeak(
      std::weak_ptr<ZunoHLiveViewController>(self()),
      [](ZunoHLiveViewController& room, ui::Button& button) { room.toolBarAction(button); }));
  view()->addSubview(bar);
  horiBarView_ = bar;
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
      if (auto fan = room.moreView())
        fan->setAlpha(alpha);
      if (auto bar = room.horiBarView())
        bar->setAlpha(alpha);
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
  if (auto back = toolBackView_.lock()) {
    const double width = back->image() ? back->image()->size().width : kToolBarWidth;
    back->setFrame({size.width - width, 0, width, size.height});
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
  gfx::Rect barFrame{size.width - kToolBarWidth, kToolBarTop, kToolBarWidth,
                     std::max(0.0, size.height - kToolBarTop)};
  if (auto bar = horiBarView()) {
    bar->setFrame(barFrame);
    bar->layoutIfNeeded();
  }
  if (auto guide = optionGuideView()) {
    const gfx::Size guideSize = guide->image() ? guide->image()->size() : gfx::Size{0, 0};
    guide->setFrame({barFrame.x() - 5 - guideSize.width,
                     toolButtonCenterY(ZunoLiveToolBarView::kTopicTag) - 2 - guideSize.height / 2,
                     guideSize.width, guideSize.height});
  }
  if (auto fan = moreView())
    fan->setFrame(fanFrame());
  if (closeDanmuSettingBtn_)
    closeDanmuSettingBtn_->setFrame(view()->bounds());
  screenLockBtn_->setFrame({size.width / 2 - 46, size.height / 2 - 46, 92, 92});
}

double ZunoHLiveViewController::toolButtonCenterY(int64_t tag) {
  auto bar = horiBarView();
  auto button = bar ? bar->button(tag) : nullptr;
  if (!button)
    return 0;
  return bar->convertPointTo(button->center(), view().get()).y;
}

gfx::Rect ZunoHLiveViewController::fanFrame(int64_t besideTag) {
  const double centerY = toolButtonCenterY(besideTag);
  return {view()->bounds().width() - 5 - kFanWidth, centerY - kFanHeight / 2, kFanWidth,
          kFanHeight};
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
  BASE_DCHECK_MAIN_THREAD();
  if (auto bar = horiBarView())
    bar->setHidden(true);
  if (auto bar = stateView())
    bar->setHidden(true);
  if (auto close = closeLiveBtn())
    close->setHidden(true);
  if (auto fan = moreView())
    fan->setHidden(true);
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
  BASE_DCHECK_MAIN_THREAD();
  if (auto bar = horiBarView())
    bar->setHidden(false);
  if (auto bar = stateView())
    bar->setHidden(false);
  screenLockBtn_->setHidden(true);
  if (auto close = closeLiveBtn())
    close->setHidden(false);
  if (auto fan = moreView()) {
    fan->setHidden(false);
    fan->resetLockScreenStatus();
  } else if (barStateHas(kLockTag)) {
    ZunoLiveMoreOptionView::storeBarState(kLockTag, false);
  }
}

void ZunoHLiveViewController::singleTapView(ui::GestureRecognizer& recognizer) {
  BASE_DCHECK_MAIN_THREAD();
  if (barStateHas(kLockTag)) {
    screenLockBtn_->setHidden(!screenLockBtn_->isHidden());
    return;
  }
  if (watermarkTapped(recognizer.locationInView(view().get())))
    return;
  ZunoBaseLiveViewController::singleTapView(recognizer);
  if (auto fan = moreView()) {
    fan->dismiss();
    if (auto bar = horiBarView())
      if (auto more = bar->button(ZunoLiveToolBarView::kMoreTag))
        more->setSelected(false);
  }
}

// ---- tool bar and fan ------------------------------------------------------------------------

void ZunoHLiveViewController::toolBarAction(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  auto& app = ui::Application::shared();
  switch (button.tag()) {
    case ZunoLiveToolBarView::kTopicTag:
      if (auto guide = optionGuideView())
        guide->removeFromSuperview();
      showTopicView();
      break;
    case ZunoLiveToolBarView::kBeautyTag:
      beautySettingView_->showFromView(view(), 1.0, true);
      setBarsHidden(true);
      closeDanmuSettingBtn_->setHidden(false);
      break;
    case ZunoLiveToolBarView::kDanmuTag:
      app.setStatusBarHidden(true);
      danmuSettingView_->showFromView(view(), 1.0, true);
      setBarsHidden(true);
      closeDanmuSettingBtn_->setHidden(false);
      break;
    case ZunoLiveToolBarView::kMusicTag:
      showMusicPlayer();
      break;
    case ZunoLiveToolBarView::kKeywordTag:
      app.setStatusBarHidden(true);
      showKeywordView();
      break;
    case ZunoLiveToolBarView::kMoreTag:
      // Disabled until the fan's 0.3 s fade ends, so a fan never opens over a closing one.
      button.setEnabled(false);
      if (auto fan = moreView())
        fan->dismiss();
      else
        createMoreOptionView(button);
      break;
    default:
      break;
  }
}

void ZunoHLiveViewController::createMoreOptionView(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  auto fan = ZunoLiveMoreOptionView::make();
  fan->setCornerRadius(kFanHeight / 2);
  fan->setClipsToBounds(true);
  if (auto bar = horiBarView())
    view()->insertSubviewBelow(fan, bar.get());
  else
    view()->addSubview(fan);
  moreView_ = fan;
  fan->setFrame(fanFrame(button.tag()));
  std::weak_ptr<ZunoHLiveViewController> weak = self();
  fan->setMoreOptionBlock(base::bindWeak(
      weak,
      [](ZunoHLiveViewController& room, ui::Button& option) { room.moreOptionAction(option); }));
  fan->setOptionAnimationFinished(base::bindWeak(weak, [](ZunoHLiveViewController& room) {
    if (auto bar = room.horiBarView())
      if (auto more = bar->button(ZunoLiveToolBarView::kMoreTag))
        more->setEnabled(true);
  }));
  fan->showInView();
}

std::shared_ptr<ZunoLiveMoreOptionView> ZunoHLiveViewController::moreView() const {
  auto fan = moreView_.lock();
  return fan && fan->superview() ? fan : nullptr;
}

void ZunoHLiveViewController::setBarsHidden(bool hidden) {
  if (auto bar = horiBarView())
    bar->setHidden(hidden);
  if (auto fan = moreView())
    fan->setHidden(hidden);
}

// ---- topic picker, keyword panel and input bar -------------------------------------------

std::shared_ptr<ZunoLiveKeywordView> ZunoHLiveViewController::keywordView() const {
  auto panel = keywordView_.lock();
  return panel && panel->superview() ? panel : nullptr;
}

std::shared_ptr<ZunoLiveTopicView> ZunoHLiveViewController::topicView() const {
  auto panel = topicView_.lock();
  return panel && panel->superview() ? panel : nullptr;
}

std::shared_ptr<ZunoLiveDockedPanel> ZunoHLiveViewController::openInputPanel() const {
  if (auto keyword = keywordView())
    return keyword;
  return topicView();
}

void ZunoHLiveViewController::coverRoomWith(const std::shared_ptr<ui::View>& panel) {
  setBarsHidden(true);
  panel->setFrame(view()->bounds());
  panel->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(panel);
}

void ZunoHLiveViewController::showTopicView() {
  BASE_DCHECK_MAIN_THREAD();
  auto picker = ZunoLiveTopicView::make(kLandscape);
  picker->setDelegate(std::weak_ptr<ZunoLiveTopicDelegate>(self()));
  coverRoomWith(picker);
  topicView_ = picker;
  picker->showInView();
  createSearchBar();
}

void ZunoHLiveViewController::showKeywordView() {
  BASE_DCHECK_MAIN_THREAD();
  auto panel = ZunoLiveKeywordView::make(kLandscape);
  panel->setDelegate(std::weak_ptr<ZunoLiveKeywordDelegate>(self()));
  coverRoomWith(panel);
  keywordView_ = panel;
  panel->showInView();
  createSearchBar();
}

void ZunoHLiveViewController::createSearchBar() {
  BASE_DCHECK_MAIN_THREAD();
  auto panel = openInputPanel();
  if (!panel)
    return;
  auto bar = ZunoLiveSearchBarView::make(keywordView() ? ZunoLiveSearchBarView::kKeywordPlaceholder
                                                       : ZunoLiveSearchBarView::kTopicPlaceholder);
  bar->setDelegate(std::weak_ptr<ZunoLiveSearchBarDelegate>(self()));
  panel->addSubview(bar);
  searchBar_ = bar;
  parkSearchBar();
  bar->layoutIfNeeded();
}

void ZunoHLiveViewController::parkSearchBar() {
  auto bar = searchBar();
  auto panel = openInputPanel();
  if (!bar || !panel)
    return;
  // The panel covers the room, so the room's bottom edge is the panel's too.
  const gfx::Rect panelBounds = panel->bounds();
  const double roomBottom = panel->convertPointFrom({0, view()->bounds().maxY()}, view().get()).y;
  bar->setFrame({panelBounds.x(), roomBottom, panelBounds.width(), kSearchBarHeight});
}

void ZunoHLiveViewController::beginEditKeyword() {
  BASE_DCHECK_MAIN_THREAD();
  auto panel = openInputPanel();
  auto bar = searchBar();
  if (!panel || !bar)
    return;
  const bool topic = !keywordView();
  ui::View::animate(kPanelAnimation, [panel, bar, topic] {
    panel->hiddenContentView(true);
    if (topic)
      bar->updateSearchBarText(config().userCustomTopic().value_or(std::string()));
  });
  bar->searchFieldBeginEditing();
}

void ZunoHLiveViewController::keyboardChangedWithTransition(
    const ui::KeyboardTransition& transition) {
  BASE_DCHECK_MAIN_THREAD();
  auto bar = searchBar();
  if (!bar || !bar->superview())
    return;
  if (transition.toFrame.height() <= 0)
    return;
  // The panel that holds the bar covers the room: its coordinates are the room's.
  const gfx::Rect keyboard = bar->superview()->convertRectFrom(transition.toFrame, nullptr);
  ui::View::animate(transition.animationDuration, 0, transition.animationOption, [bar, keyboard] {
    const gfx::Rect frame = bar->frame();
    bar->setFrame({frame.x(), keyboard.y() - frame.height(), keyboard.width(), frame.height()});
  });
}

void ZunoHLiveViewController::searchBarDidEndEdit(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  if (auto keyword = keywordView()) {
    keyword->requestUpdateKeyword(text, "1");
  } else if (auto picker = topicView()) {
    picker->updateCustomTopicView(text);
    topicDidSelected(text);
  }
  endKeywordEditing();
}

void ZunoHLiveViewController::endKeywordEditing() {
  BASE_DCHECK_MAIN_THREAD();
  if (auto bar = searchBar())
    bar->searchFieldEndEditing();
  auto panel = openInputPanel();
  if (!panel)
    return;
  std::weak_ptr<ZunoHLiveViewController> weak = self();
  ui::View::animate(kPanelAnimation, [panel, weak] {
    panel->hiddenContentView(false);
    if (auto room = weak.lock())
      room->parkSearchBar();
  });
}

void ZunoHLiveViewController::dismissKeywordView() {
  BASE_DCHECK_MAIN_THREAD();
  setBarsHidden(false);
  if (auto bar = searchBar())
    bar->removeFromSuperview();
  ui::Application::shared().setStatusBarHidden(false);
}

// ---- topic watermark ----------------------------------------------------------------------

ZunoTopicView::VideoScale ZunoHLiveViewController::watermarkScale() const {
  const gfx::Size started = startedVideoSize();
  if (started.width <= 0 || started.height <= 0)
    return ZunoTopicView::videoScale();
  return ZunoTopicView::videoScaleFor(started);
}

void ZunoHLiveViewController::topicDidSelected(const std::string& topic) {
  BASE_DCHECK_MAIN_THREAD();
  waterMarkView_ = ZunoTopicView::watermarkForTopic(topic, view()->center().x, watermarkScale());
  ZunoLiveVideoCore::sharedinstance()->setWaterMarkView(waterMarkView_);
  // One drag recogniser for the one watermark: a new topic replaces the old recogniser.
  if (pan_)
    view()->removeGestureRecognizer(pan_.get());
  pan_ = std::make_shared<ui::PanGestureRecognizer>(
      base::bindWeak(std::weak_ptr<ZunoHLiveViewController>(self()),
                     [](ZunoHLiveViewController& room, ui::GestureRecognizer& recognizer) {
                       room.handlePan(recognizer);
                     }));
  pan_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self()));
  view()->addGestureRecognizer(pan_);
}

void ZunoHLiveViewController::handlePan(ui::GestureRecognizer& recognizer) {
  BASE_DCHECK_MAIN_THREAD();
  if (!waterMarkView_)
    return;
  auto close = closeLiveBtn();
  const double closeBottom = close ? close->frame().maxY() : 0;
  const auto point = ZunoTopicView::dragPoint(
      *waterMarkView_, recognizer.locationInView(view().get()),
      ZunoTopicView::DragLimits{closeBottom, 0, kToolBarWidth}, watermarkScale());
  if (point)
    waterMarkView_->setCenter(*point);
}

bool ZunoHLiveViewController::watermarkTapped(gfx::Point point) {
  auto video = ZunoLiveVideoCore::sharedinstance();
  auto mark = std::dynamic_pointer_cast<ZunoTopicView>(video->waterMarkView());
  if (!mark)
    return false;
  switch (ZunoTopicView::tapTarget(*mark, point, watermarkScale())) {
    case ZunoTopicView::TapTarget::Close:
      video->setWaterMarkView(nullptr);
      config().setCurrentLiveTopic(std::string());
      if (pan_)
        view()->removeGestureRecognizer(pan_.get());
      return true;
    case ZunoTopicView::TapTarget::Body:
      // Over an open picker the tap belongs to the picker (it closes it): never a second one.
      if (!topicView())
        showTopicView();
      return true;
    case ZunoTopicView::TapTarget::Outside:
      return false;
  }
  return false;
}

// ---- beauty, comment display and music panels ----------------------------------------------

void ZunoHLiveViewController::createDanmuSettingView() {
  closeDanmuSettingBtn_ = ui::Button::make();
  closeDanmuSettingBtn_->setHidden(true);
  closeDanmuSettingBtn_->addTarget(this,
                                   base::bindWeak(std::weak_ptr<ZunoHLiveViewController>(self()),
                                                  [](ZunoHLiveViewController& room, ui::Control&,
                                                     uint32_t) { room.closeDanmuSetting(); }),
                                   ui::ControlEventTouchUpInside);
  closeDanmuSettingBtn_->setFrame(view()->bounds());
  view()->addSubview(closeDanmuSettingBtn_);
  danmuSettingView_ = ZunoHoriDanmuSettingView::make();
  beautySettingView_ = ZunoHoriBeautySettingView::make();
  view()->addSubview(danmuSettingView_);
  view()->addSubview(beautySettingView_);
}

void ZunoHLiveViewController::closeDanmuSetting() {
  BASE_DCHECK_MAIN_THREAD();
  ui::Application::shared().setStatusBarHidden(false);
  if (danmuSettingView_->isShow())
    danmuSettingView_->removeFromViewWithProgress(1.0, true);
  if (beautySettingView_->isShow()) {
    beautySettingView_->removeFromViewWithProgress(1.0, true);
    if (auto bar = horiBarView())
      if (auto beauty = bar->button(ZunoLiveToolBarView::kBeautyTag))
        beauty->setSelected(ZunoLiveVideoCore::sharedinstance()->beautyFace());
  }
  closeDanmuSettingBtn_->setHidden(true);
  setBarsHidden(false);
}

void ZunoHLiveViewController::createMucisPlayerView() {
  musicPlayer_ = ZunoMusicPlayerView::make(kLandscape);
  musicPlayer_->setDelegate(std::weak_ptr<ZunoMusicPlayerViewDelegate>(self()));
}

void ZunoHLiveViewController::showMusicPlayer() {
  BASE_DCHECK_MAIN_THREAD();
  coverRoomWith(musicPlayer_);
  musicPlayer_->showInView();
  ZunoReportManager::sendCustomReportWithEid(std::optional<std::string>(kStartMusicEvent),
                                             base::Value(), false);
}

void ZunoHLiveViewController::musicPlayerViewDissmiss() {
  BASE_DCHECK_MAIN_THREAD();
  musicPlayer_->dismiss();
  setBarsHidden(false);
}

void ZunoHLiveViewController::willDeliverEndFigures() {
  if (musicPlayer_)
    musicPlayer_->removeNoticfiation();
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
