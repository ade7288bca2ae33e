/*
 * Builds and drives the landscape broadcasting room over ZunoBaseLiveViewController: viewDidLoad
 * creates the views once, viewDidLayoutSubviews places them, and tool-bar taps open the panels.
 * The fan and the panels are held weakly and count as open only while still in the view tree, so
 * closing one means removing it from its superview. The keyword and topic panels share one input
 * bar, which the keyboard observer moves and parkSearchBar returns below the room. A chosen topic
 * becomes a watermark on the shared ZunoLiveVideoCore, dragged by one pan recogniser. Callbacks
 * bind weakly to self(), so the room must be owned by a shared_ptr.
 */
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

namespace {

ZunoLiveConfig& config() {
  return ZunoLiveConfig::sharedConfig();
}

constexpr int64_t kLockTag = ZunoLiveMoreOptionView::kLockTag;

// Casts the base's shared_from_this back to this class; with no owning shared_ptr yet, as inside
// the constructor, shared_from_this throws std::bad_weak_ptr.
std::shared_ptr<ZunoHLiveViewController> selfOf(ZunoHLiveViewController& room) {
  return std::static_pointer_cast<ZunoHLiveViewController>(
      std::dynamic_pointer_cast<ZunoBaseLiveViewController>(room.shared_from_this()));
}

}  // namespace

// Create the room through this, not the bare constructor: self() and every weakly bound callback
// below need an owning shared_ptr.
std::shared_ptr<ZunoHLiveViewController> ZunoHLiveViewController::make() {
  return std::make_shared<ZunoHLiveViewController>();
}

ZunoHLiveViewController::ZunoHLiveViewController() = default;

ZunoHLiveViewController::~ZunoHLiveViewController() {
  ui::KeyboardFrameObserver::defaultManager().removeObserver(this);
}

std::shared_ptr<ZunoHLiveViewController> ZunoHLiveViewController::self() {
  return selfOf(*this);
}

// The base is set up first; commonUI then builds views whose callbacks capture self(), and
// addNotifications runs last.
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
  // Views stack in creation order; these calls lift the close button, tool bar and unlock button
  // back above the gift rows, tab view and panels.
  if (auto close = closeLiveBtn())
    view()->bringSubviewToFront(close.get());
  if (auto bar = horiBarView())
    view()->bringSubviewToFront(bar.get());
  view()->bringSubviewToFront(screenLockBtn_.get());
  // Keyboard transitions from here on reach keyboardChangedWithTransition, which moves the input
  // bar.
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
  // Bound weakly so the bar holds no strong reference to the room; each tap reaches toolBarAction.
  bar->setToolBarBlock(base::bindWeak(
      std::weak_ptr<ZunoHLiveViewController>(self()),
      [](ZunoHLiveViewController& room, ui::Button& button) { room.toolBarAction(button); }));
  view()->addSubview(bar);
  horiBarView_ = bar;
}

void ZunoHLiveViewController::createOptionGuideView() {
  // Shown once: the flag is set before the guide is made, so later rooms on the shared config skip
  // it.
  if (config().isFirstTopic())
    return;
  config().setIsFirstTopic(true);
  auto guide = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image("live_topicTip_landscape"));
  view()->addSubview(guide);
  optionGuideView_ = guide;
}

// Example: a 667x375 phone in landscape gives k = 2*667/1334 = 1, so 150; 736x414 gives k ≈ 1.10,
// so about 165.5; a phone whose longer side is 480 gets 100 whatever k is.
double ZunoHLiveViewController::stateViewInset(gfx::Size screen, bool phone) {
  // k is the width over a 375-point reference when portrait or square, over 667 when landscape.
  const double k = screen.width <= screen.height ? 2 * screen.width / 750 : 2 * screen.width / 1334;
  if (phone && std::max(screen.width, screen.height) < 568)
    return 100;
  return k > 1 ? 150 * k : 150;
}

void ZunoHLiveViewController::createGiftView() {
  const auto screen = ui::Screen::main().bounds().size;
  // The strip fills the bottom kGiftStripHeight points; the 228-tall rows start 152 and 304 points
  // above it, so they overlap each other and the strip.
  const double stripY = screen.height - kGiftStripHeight;
  installGiftViews({0, stripY, screen.width, kGiftStripHeight},
                   {0, stripY - 152, screen.width, 228}, {0, stripY - 152 - 152, screen.width, 228},
                   2);
}

void ZunoHLiveViewController::createTabVC() {
  std::weak_ptr<ZunoHLiveViewController> weak = selfOf(*this);
  // fade(alpha) sets the fan's and tool bar's alpha and hides the status bar only at 0; the first
  // callback fades out, the second back in.
  auto fade = [](double alpha) {
    return [alpha](ZunoHLiveViewController& room) {
      if (auto fan = room.moreView())
        fan->setAlpha(alpha);
      if (auto bar = room.horiBarView())
        bar->setAlpha(alpha);
      ui::Application::shared().setStatusBarHidden(alpha == 0);
    };
  };
  installTabVC(base::bindWeak(weak, fade(0)), base::bindWeak(weak, fade(1)));
}

void ZunoHLiveViewController::viewDidLayoutSubviews() {
  ZunoBaseLiveViewController::viewDidLayoutSubviews();
  const auto size = view()->bounds().size;
  // Clamped so a room shorter than 36 points gets a zero-height overlay, not a negative one.
  if (liveCore() && liveCore()->danmakuView())
    liveCore()->danmakuView()->setFrame({0, 0, size.width, std::max(0.0, size.height - 36)});
  if (auto back = toolBackView_.lock()) {
    const double width = back->image() ? back->image()->size().width : kToolBarWidth;
    back->setFrame({size.width - width, 0, width, size.height});
  }
  // Keeps the 44x44 default without a close button, so the status bar still has a row to centre
  // on.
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
    // Centres the 23-point status bar on the close button's row: with a 44-point button at y 20
    // its top is 20 + 22 - 11.5 = 30.5.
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
  // Kept at full room size so any tap outside an open settings panel hits it.
  if (closeDanmuSettingBtn_)
    closeDanmuSettingBtn_->setFrame(view()->bounds());
  screenLockBtn_->setFrame({size.width / 2 - 46, size.height / 2 - 46, 92, 92});
}

double ZunoHLiveViewController::toolButtonCenterY(int64_t tag) {
  auto bar = horiBarView();
  auto button = bar ? bar->button(tag) : nullptr;
  // No bar or button gives 0, which would centre the fan on the room's top edge.
  if (!button)
    return 0;
  return bar->convertPointTo(button->center(), view().get()).y;
}

gfx::Rect ZunoHLiveViewController::fanFrame(int64_t besideTag) {
  const double centerY = toolButtonCenterY(besideTag);
  // Example: in a 667-wide room the fan spans x 412 to 662, ending 5 points short of the right
  // edge and so under the 56-wide tool bar.
  return {view()->bounds().width() - 5 - kFanWidth, centerY - kFanHeight / 2, kFanWidth,
          kFanHeight};
}

void ZunoHLiveViewController::lockScreen() {
  BASE_DCHECK_MAIN_THREAD();
  if (auto bar = horiBarView())
    bar->setHidden(true);
  setTopControlsHidden(true);
  if (auto fan = moreView())
    fan->setHidden(true);
  flashLockButton();
}

void ZunoHLiveViewController::unlockScreen() {
  BASE_DCHECK_MAIN_THREAD();
  if (auto bar = horiBarView())
    bar->setHidden(false);
  setTopControlsHidden(false);
  screenLockBtn_->setHidden(true);
  // With a fan, the fan resets its own lock status; without one, the stored lock state is cleared
  // directly so taps stop being treated as locked.
  if (auto fan = moreView()) {
    fan->setHidden(false);
    fan->resetLockScreenStatus();
  } else if (barStateHas(kLockTag)) {
    ZunoLiveMoreOptionView::storeBarState(kLockTag, false);
  }
}

void ZunoHLiveViewController::singleTapView(ui::GestureRecognizer& recognizer) {
  BASE_DCHECK_MAIN_THREAD();
  // While locked, a tap only toggles the unlock button and never reaches the watermark, the base
  // or the fan.
  if (barStateHas(kLockTag)) {
    screenLockBtn_->setHidden(!screenLockBtn_->isHidden());
    return;
  }
  if (watermarkTapped(recognizer.locationInView(view().get())))
    return;
  ZunoBaseLiveViewController::singleTapView(recognizer);
  // Any other tap also closes an open fan and clears the more button's selection.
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
  // Each tag opens one panel; every panel except the fan hides the tool bar and fan, and beauty
  // and comment display also reveal the full-screen close button. Unknown tags do nothing.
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
      // A second tap while the fan is open closes it; the button is re-enabled by the fan's
      // animation-finished callback set in createMoreOptionView.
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
  // A fan that is still alive but has left the view tree counts as closed.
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
  // topicView_ is set before createSearchBar, which finds the open panel through it.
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
  // The placeholder follows which panel is open, the keyword panel taking precedence.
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
  // Converts the room's bottom y into the panel's coordinates; the bar's top sits there, below the
  // visible area.
  const double roomBottom = panel->convertPointFrom({0, view()->bounds().maxY()}, view().get()).y;
  bar->setFrame({panelBounds.x(), roomBottom, panelBounds.width(), kSearchBarHeight});
}

void ZunoHLiveViewController::beginEditKeyword() {
  BASE_DCHECK_MAIN_THREAD();
  auto panel = openInputPanel();
  auto bar = searchBar();
  if (!panel || !bar)
    return;
  // topic is true when only the picker is open, and then the bar is prefilled with the saved
  // custom topic or an empty string.
  const bool topic = !keywordView();
  ui::View::animate(kPanelAnimation, [panel, bar, topic] {
    panel->hiddenContentView(true);
    if (topic)
      bar->updateSearchBarText(config().userCustomTopic().value_or(std::string()));
  });
  // Focusing the field raises the keyboard, whose transitions move the bar via
  // keyboardChangedWithTransition.
  bar->searchFieldBeginEditing();
}

void ZunoHLiveViewController::keyboardChangedWithTransition(
    const ui::KeyboardTransition& transition) {
  BASE_DCHECK_MAIN_THREAD();
  if (auto bar = searchBar())
    bar->followKeyboard(transition);
}

void ZunoHLiveViewController::searchBarDidEndEdit(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  // The keyword panel takes the text first; only with no keyword panel does it become the custom
  // topic and the watermark.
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
  // Drops focus before the panel's content returns; the animation captures the room weakly and
  // re-parks the bar only if the room is still alive.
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
  // The scale uses the size the stream started with; a zero or negative width or height falls back
  // to ZunoTopicView's default scale.
  const gfx::Size started = startedVideoSize();
  if (started.width <= 0 || started.height <= 0)
    return ZunoTopicView::videoScale();
  return ZunoTopicView::videoScaleFor(started);
}

void ZunoHLiveViewController::topicDidSelected(const std::string& topic) {
  BASE_DCHECK_MAIN_THREAD();
  // The new watermark is centred on the room's horizontal centre and replaces any previous one on
  // the shared video core.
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
  // No-op before any topic has been chosen.
  if (!waterMarkView_)
    return;
  auto close = closeLiveBtn();
  const double closeBottom = close ? close->frame().maxY() : 0;
  const auto point = ZunoTopicView::dragPoint(
      *waterMarkView_, recognizer.locationInView(view().get()),
      ZunoTopicView::DragLimits{closeBottom, 0, kToolBarWidth}, watermarkScale());
  // dragPoint answers nothing when the move is refused, and the watermark then stays where it was.
  if (point)
    waterMarkView_->setCenter(*point);
}

bool ZunoHLiveViewController::watermarkTapped(gfx::Point point) {
  auto video = ZunoLiveVideoCore::sharedinstance();
  // Reads the watermark from the video core, not waterMarkView_, so a removed watermark is never
  // hit.
  auto mark = std::dynamic_pointer_cast<ZunoTopicView>(video->waterMarkView());
  if (!mark)
    return false;
  switch (ZunoTopicView::tapTarget(*mark, point, watermarkScale())) {
    case ZunoTopicView::TapTarget::Close:
      // Closing clears the pushed watermark, the stored topic and the drag recogniser.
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
  // The full-screen invisible button is added before both settings panels, so they lie above it
  // and only taps outside them reach it.
  closeDanmuSettingBtn_ = ui::Button::make();
  closeDanmuSettingBtn_->setHidden(true);
  closeDanmuSettingBtn_->addTarget(this,
                                   base::bindWeak(std::weak_ptr<ZunoHLiveViewController>(self()),
                                                  [](ZunoHLiveViewController& room, ui::Control&,
                                                     uint32_t) { room.closeDanmuSetting(); }),
                                   ui::ControlEventTouchUpInside);
  closeDanmuSettingBtn_->setFrame(view()->bounds());
  view()->addSubview(closeDanmuSettingBtn_);
  // Both panels are created and added now but show only through showFromView from toolBarAction.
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
  // After the beauty panel closes, the beauty button's selected state is set to whether beauty is
  // actually on.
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
  // Created once and reused; each showMusicPlayer adds it over the room again.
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

