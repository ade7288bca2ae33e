/*
 * Builds and runs the room panels that the portrait and landscape rooms share. viewDidLoad
 * requests the start score, builds the views in one fixed order and then adds the notifications.
 * Tool bar taps go through toolBarAction to the topic picker, a setting panel, the music panel,
 * the keyword panel or the option fan. Each of these hides the bars while it is open, and its
 * closing path brings them back. The fan, the panels, the input bar and the tool bar are held
 * weakly, so the view tree owns them. Callbacks and delegates are bound to a weak reference to the
 * controller. A chosen topic becomes a stream watermark that a pan recogniser moves and that
 * single taps hit-test.
 */
#include "room/ZunoPanelLiveViewController.h"

#include "model/ZunoLiveConfig.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Keyboard.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "service/ZunoReportManager.h"

namespace {

// On the phone the keyboard covers the lower part of the room while the anchor types; at a
// desktop nothing does, and the panel being typed for stays in sight.
bool keyboardOnScreen() {
  return ui::Keyboard::shared().hasOnScreenKeyboard();
}

}  // namespace

// look_ is read by the build steps for the back image, the guide image and the direction handed to
// every panel.
ZunoPanelLiveViewController::ZunoPanelLiveViewController(Look look) : look_(std::move(look)) {}

ZunoPanelLiveViewController::~ZunoPanelLiveViewController() {
  // This undoes the addObserver call at the end of commonUI.
  ui::KeyboardFrameObserver::defaultManager().removeObserver(this);
}

std::shared_ptr<ZunoPanelLiveViewController> ZunoPanelLiveViewController::self() {
  // The shared pointer that weak callbacks and delegates are made from; it is first needed in
  // commonUI, after construction has finished.
  return selfAs<ZunoPanelLiveViewController>();
}

void ZunoPanelLiveViewController::viewDidLoad() {
  ZunoBaseLiveViewController::viewDidLoad();
  requestStartScore();
  commonUI();
  addNotifications();
}

// ---- building -------------------------------------------------------------------------------

void ZunoPanelLiveViewController::commonUI() {
  // Each addSubview puts its view on top, so this order sets the stacking: the back view lies
  // under the tool bar, and later views lie over both.
  createToolBackView();
  createToolBar();
  createOptionGuideView();
  createCloseLiveBtn();
  createLiveStateView();
  createGiftView();
  createLockBtn();
  createTabVC();
  createSettingPanels();
  createMusicPlayer();
  // The close button, then the tool bar, then the lock button are raised last, so the lock button
  // ends on top of everything built above.
  if (auto close = closeLiveBtn())
    view()->bringSubviewToFront(close.get());
  if (auto bar = toolBar())
    view()->bringSubviewToFront(bar.get());
  // There is no null check here, so createLockBtn must have set screenLockBtn_ by this point.
  view()->bringSubviewToFront(screenLockBtn_.get());
  // The observer is registered only after the views that keyboard transitions move can exist.
  ui::KeyboardFrameObserver::defaultManager().addObserver(self());
}

void ZunoPanelLiveViewController::createToolBackView() {
  auto back = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image(look_.toolBackImage));
  // With interaction enabled, taps on the strip behind the tool bar stop at the back view and do
  // not reach the room's view beneath it.
  back->setUserInteractionEnabled(true);
  view()->addSubview(back);
  toolBackView_ = back;
}

void ZunoPanelLiveViewController::createToolBar() {
  auto bar = ZunoLiveToolBarView::make();
  // The bar is clear so that the back image shows through it.
  bar->setBackgroundColor(gfx::Color::clearColor());
  bar->setToolBarBlock(base::bindWeak(
      std::weak_ptr<ZunoPanelLiveViewController>(self()),
      [](ZunoPanelLiveViewController& room, ui::Button& button) { room.toolBarAction(button); }));
  view()->addSubview(bar);
  toolBar_ = bar;
}

void ZunoPanelLiveViewController::createOptionGuideView() {
  if (ZunoLiveConfig::sharedConfig().isFirstTopic())
    return;
  // The guide is once per installation: a guide that cannot be drawn leaves it for the next room.
  auto picture = ZunoLiveRoomKit::image(look_.optionGuideImage);
  if (!picture)
    return;
  // The flag is set before the guide is added, so later rooms skip the guide even if this room
  // never removes it.
  ZunoLiveConfig::sharedConfig().setIsFirstTopic(true);
  optionGuideView_ = std::make_shared<ui::ImageView>(std::move(picture));
  view()->addSubview(optionGuideView_);
}

void ZunoPanelLiveViewController::createTabVC() {
  std::weak_ptr<ZunoPanelLiveViewController> weak = self();
  // The bars are faded through alpha rather than hidden, so whatever setBarsHidden has set
  // survives the tab panel sliding in and out.
  auto fade = [](double alpha) {
    return [alpha](ZunoPanelLiveViewController& room) {
      if (auto fan = room.moreView())
        fan->setAlpha(alpha);
      if (auto bar = room.toolBar())
        bar->setAlpha(alpha);
      room.tabPanelSliding(alpha == 0);
    };
  };
  // The first callback fades the bars to 0 and reports that the panel is sliding in (true). The
  // second restores alpha 1 and reports false.
  installTabVC(base::bindWeak(weak, fade(0)), base::bindWeak(weak, fade(1)));
}

void ZunoPanelLiveViewController::removeOptionGuide() {
  if (optionGuideView_)
    optionGuideView_->removeFromSuperview();
  // This runs safely when no guide was built; once reset, the guide is not made again because the
  // installation flag stays set.
  optionGuideView_.reset();
}

void ZunoPanelLiveViewController::installSettingPanels(
    std::shared_ptr<ZunoPlayerComponent> danmu,
    std::shared_ptr<ZunoPlayerComponent> beauty) {
  closeDanmuSettingBtn_ = ui::Button::make();
  closeDanmuSettingBtn_->addTarget(
      this,
      base::bindWeak(std::weak_ptr<ZunoPanelLiveViewController>(self()),
                     [](ZunoPanelLiveViewController& room, ui::Control&, uint32_t) {
                       room.closeDanmuSetting();
                     }),
      ui::ControlEventTouchUpInside);
  // The catcher under an open setting panel covers the room: Escape closes the panel as a tap
  // on the catcher does.
  closeDanmuSettingBtn_->setCancel(
      base::bindWeak(std::weak_ptr<ZunoPanelLiveViewController>(self()),
                     [](ZunoPanelLiveViewController& room) { room.closeDanmuSetting(); }));
  closeDanmuSettingBtn_->setHidden(true);
  // The catcher takes the full bounds with a flexible mask, so it keeps covering the room through
  // resizes.
  closeDanmuSettingBtn_->setFrame(view()->bounds());
  closeDanmuSettingBtn_->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                             ui::AutoresizingFlexibleHeight);
  // It is added before the two panels, so they lie above it and only taps outside them reach it.
  view()->addSubview(closeDanmuSettingBtn_);
  danmuPanel_ = std::move(danmu);
  beautyPanel_ = std::move(beauty);
  view()->addSubview(danmuPanel_);
  view()->addSubview(beautyPanel_);
}

void ZunoPanelLiveViewController::openSettingPanel(int64_t tag) {
  BASE_DCHECK_MAIN_THREAD();
  // Only kBeautyTag selects the beauty panel; every other tag, kDanmuTag included, opens the
  // comment display panel.
  auto& panel = tag == ZunoLiveToolBarView::kBeautyTag ? beautyPanel_ : danmuPanel_;
  panel->showFromView(view(), 1.0, true);
  setBarsHidden(true);
  // The catcher is shown last, after the panel is up and the bars are hidden.
  closeDanmuSettingBtn_->setHidden(false);
}

void ZunoPanelLiveViewController::closeDanmuSetting() {
  BASE_DCHECK_MAIN_THREAD();
  settingPanelsClosing();
  // Each panel is removed only if it is showing. The catcher is hidden and the bars come back even
  // when neither panel was open.
  if (danmuPanel_->isShow())
    danmuPanel_->removeFromViewWithProgress(1.0, true);
  if (beautyPanel_->isShow()) {
    beautyPanel_->removeFromViewWithProgress(1.0, true);
    if (auto bar = toolBar())
      if (auto beauty = bar->button(ZunoLiveToolBarView::kBeautyTag))
        beauty->setSelected(liveCore()->beautyFace());
  }
  closeDanmuSettingBtn_->setHidden(true);
  setBarsHidden(false);
}

void ZunoPanelLiveViewController::createMusicPlayer() {
  // There is one music panel per controller, built with the room's direction; every
  // showMusicPlayer reuses it.
  musicPlayer_ = ZunoMusicPlayerView::make(look_.direction);
  musicPlayer_->setDelegate(std::weak_ptr<ZunoMusicPlayerViewDelegate>(self()));
}

// ---- tool bar, fan, lock --------------------------------------------------------------------

void ZunoPanelLiveViewController::setBarsHidden(bool hidden) {
  if (auto bar = toolBar())
    bar->setHidden(hidden);
  // moreView() returns the fan only while it is attached, so a fan that has closed is left alone.
  if (auto fan = moreView())
    fan->setHidden(hidden);
}

void ZunoPanelLiveViewController::toolBarAction(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  // The hook runs for every button, unknown tags included, before any panel opens.
  toolWillOpen(button.tag());
  switch (button.tag()) {
    case ZunoLiveToolBarView::kTopicTag:
      // The guide goes first, since it points at the topic button.
      removeOptionGuide();
      showTopicView();
      break;
    case ZunoLiveToolBarView::kBeautyTag:
    case ZunoLiveToolBarView::kDanmuTag:
      openSettingPanel(button.tag());
      break;
    case ZunoLiveToolBarView::kMusicTag:
      showMusicPlayer();
      break;
    case ZunoLiveToolBarView::kKeywordTag:
      showKeywordView();
      break;
    case ZunoLiveToolBarView::kMoreTag:
      toggleMoreOption(button);
      break;
    default:
      break;
  }
}

void ZunoPanelLiveViewController::toggleMoreOption(ui::Button& more) {
  BASE_DCHECK_MAIN_THREAD();
  // The button is disabled before the fan opens or closes. It is enabled again only by the fan's
  // animation-finished callback set up in createMoreOptionView.
  more.setEnabled(false);
  if (auto fan = moreView())
    fan->dismiss();
  else
    createMoreOptionView(more);
}

void ZunoPanelLiveViewController::createMoreOptionView(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  auto fan = ZunoLiveMoreOptionView::make();
  fan->setCornerRadius(kFanCornerRadius);
  fan->setClipsToBounds(true);
  std::weak_ptr<ZunoPanelLiveViewController> weak = self();
  fan->setMoreOptionBlock(
      base::bindWeak(weak, [](ZunoPanelLiveViewController& room, ui::Button& option) {
        room.moreOptionAction(option);
      }));
  fan->setOptionAnimationFinished(base::bindWeak(weak, [](ZunoPanelLiveViewController& room) {
    if (auto bar = room.toolBar())
      if (auto more = bar->button(ZunoLiveToolBarView::kMoreTag))
        more->setEnabled(true);
  }));
  // The fan goes just below the tool bar, so the bar and its "more" button stay above it.
  if (auto bar = toolBar())
    view()->insertSubviewBelow(fan, bar.get());
  else
    view()->addSubview(fan);
  // The fan covers the room while open: Escape closes it as a tap beside it does.
  fan->setCancel(base::bindWeak(weak, [](ZunoPanelLiveViewController& room) { room.closeFan(); }));
  // Insertion comes before placeFan, because the hook expects the fan to be in the view tree
  // already; it is shown only once it has been sized.
  moreView_ = fan;
  placeFan(*fan, button.tag());
  fan->showInView();
}

void ZunoPanelLiveViewController::singleTapView(ui::GestureRecognizer& recognizer) {
  BASE_DCHECK_MAIN_THREAD();
  // The lock state is read from the stored bar state, so while locked a tap never reaches the
  // watermark or the base class.
  if (barStateHas(ZunoLiveMoreOptionView::kLockTag)) {
    toggleUnlockButton();
    return;
  }
  if (watermarkTapped(recognizer.locationInView(view().get())))
    return;
  // The base class handles the tap before any open fan closes.
  ZunoBaseLiveViewController::singleTapView(recognizer);
  closeFan();
}

void ZunoPanelLiveViewController::closeFan() {
  auto fan = moreView();
  if (!fan)
    return;
  // As from "more" itself: the button waits for the fade-out, so no tap lands on a closing fan.
  if (auto bar = toolBar())
    if (auto more = bar->button(ZunoLiveToolBarView::kMoreTag)) {
      // The button is left deselected and disabled; the fan's animation-finished callback enables
      // it again.
      more->setSelected(false);
      more->setEnabled(false);
    }
  fan->dismiss();
}

void ZunoPanelLiveViewController::toggleUnlockButton() {
  screenLockBtn_->setHidden(!screenLockBtn_->isHidden());
}

void ZunoPanelLiveViewController::lockScreen() {
  BASE_DCHECK_MAIN_THREAD();
  setBarsHidden(true);
  setTopControlsHidden(true);
  flashLockButton();
}

void ZunoPanelLiveViewController::unlockScreen() {
  BASE_DCHECK_MAIN_THREAD();
  setBarsHidden(false);
  setTopControlsHidden(false);
  screenLockBtn_->setHidden(true);
  // An open fan resets its own lock status. Without a fan, the stored lock state is cleared
  // directly, so the next singleTapView does not still treat the room as locked.
  if (auto fan = moreView())
    fan->resetLockScreenStatus();
  else if (barStateHas(ZunoLiveMoreOptionView::kLockTag))
    ZunoLiveMoreOptionView::storeBarState(ZunoLiveMoreOptionView::kLockTag, false);
}

// ---- keyword panel, topic picker, input bar ---------------------------------------------

void ZunoPanelLiveViewController::coverRoomWith(const std::shared_ptr<ui::View>& panel) {
  setBarsHidden(true);
  panel->setFrame(view()->bounds());
  // The flexible mask keeps the panel covering the room as it resizes. It is added last, so it
  // sits above every earlier view.
  panel->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(panel);
}

void ZunoPanelLiveViewController::showKeywordView() {
  BASE_DCHECK_MAIN_THREAD();
  auto panel = ZunoLiveKeywordView::make(look_.direction);
  panel->setDelegate(std::weak_ptr<ZunoLiveKeywordDelegate>(self()));
  coverRoomWith(panel);
  // The weak field is set after coverRoomWith attaches the panel. Only then does openInputPanel,
  // used by createSearchBar, find it.
  keywordView_ = panel;
  panel->showInView();
  createSearchBar();
  // The panel is there to type a keyword in: at a desktop the typing begins at once, so that
  // the first letters are not lost (on the phone a tap on the input row brings the keyboard).
  if (!keyboardOnScreen())
    panel->keyWordInputClick();
}

void ZunoPanelLiveViewController::showTopicView() {
  BASE_DCHECK_MAIN_THREAD();
  // A picker that is already attached blocks a second one; a detached picker does not.
  if (topicView())
    return;
  auto picker = ZunoLiveTopicView::make(look_.direction);
  picker->setDelegate(std::weak_ptr<ZunoLiveTopicDelegate>(self()));
  coverRoomWith(picker);
  topicView_ = picker;
  picker->showInView();
  // The input bar looks the picker up through topicView(), which needs both the attachment and
  // topicView_ set above.
  createSearchBar();
}

std::shared_ptr<ZunoLiveDockedPanel> ZunoPanelLiveViewController::openInputPanel() const {
  if (auto keywords = keywordView())
    return keywords;
  return topicView();
}

void ZunoPanelLiveViewController::createSearchBar() {
  BASE_DCHECK_MAIN_THREAD();
  auto panel = openInputPanel();
  if (!panel)
    return;
  // The placeholder follows the panel: with the keyword panel open it is the keyword text,
  // otherwise the topic text.
  auto bar = ZunoLiveSearchBarView::make(keywordView() ? ZunoLiveSearchBarView::kKeywordPlaceholder
                                                       : ZunoLiveSearchBarView::kTopicPlaceholder);
  bar->setDelegate(std::weak_ptr<ZunoLiveSearchBarDelegate>(self()));
  bar->setDesktopRow(panel->typingRow());
  // The bar is added inside the panel, so it goes away with the panel, and its frame is in the
  // panel's coordinates, as searchBarRestingFrame gives it.
  panel->addSubview(bar);
  searchBar_ = bar;
  parkSearchBar();
  bar->layoutIfNeeded();
}

void ZunoPanelLiveViewController::parkSearchBar() {
  auto bar = searchBar();
  auto panel = openInputPanel();
  // This does nothing unless both the bar and an open panel exist.
  if (bar && panel)
    bar->setFrame(searchBarRestingFrame(*panel));
}

void ZunoPanelLiveViewController::keyboardChangedWithTransition(
    const ui::KeyboardTransition& transition) {
  BASE_DCHECK_MAIN_THREAD();
  // With no input bar, keyboard changes are ignored; the bar moves itself.
  if (auto bar = searchBar())
    bar->followKeyboard(transition);
}

void ZunoPanelLiveViewController::beginEditKeyword() {
  BASE_DCHECK_MAIN_THREAD();
  auto panel = openInputPanel();
  auto bar = searchBar();
  if (!panel || !bar)
    return;
  // A field already being typed in keeps its text (at a desktop the panel stays clickable).
  const bool topic = !keywordView();
  auto field = bar->searchField();
  // For example, with the keyword panel open, topic is false, so there is no refill. With the
  // picker open and the field not yet focused, the bar gets the saved custom topic, or empty text
  // if none is saved.
  const bool refill = topic && !(field && field->isFirstResponder());
  // The panel's content hides only when an on-screen keyboard will cover the room.
  const bool fade = keyboardOnScreen();
  ui::View::animate(kEditAnimation, [panel, bar, refill, fade] {
    if (fade)
      panel->hiddenContentView(true);
    if (refill)
      bar->updateSearchBarText(
          ZunoLiveConfig::sharedConfig().userCustomTopic().value_or(std::string()));
  });
  // Editing begins after the animation has been started, not inside it.
  bar->searchFieldBeginEditing();
}

void ZunoPanelLiveViewController::searchBarDidEndEdit(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  if (auto keywords = keywordView()) {
    // The text is sent to the keyword panel to be added.
    keywords->requestUpdateKeyword(text, "1");
    // At a desktop nothing covers the list: the next keyword is typed on at once, in the
    // emptied field still in sight, while the list shows the one just added.
    auto bar = searchBar();
    auto field = bar ? bar->searchField() : nullptr;
    if (!keyboardOnScreen() && field && field->isFirstResponder()) {
      // The field stays focused and editing is not ended, so typing carries on.
      bar->updateSearchBarText(std::string());
      return;
    }
  } else if (auto picker = topicView()) {
    picker->updateCustomTopicView(text);
    // The picker's custom row shows the text, and then it becomes the watermark.
    topicDidSelected(text);
  }
  endKeywordEditing();
}

void ZunoPanelLiveViewController::endKeywordEditing() {
  BASE_DCHECK_MAIN_THREAD();
  if (auto bar = searchBar())
    bar->searchFieldEndEditing();
  auto panel = openInputPanel();
  if (!panel)
    return;
  std::weak_ptr<ZunoPanelLiveViewController> weak = self();
  // The panel is captured strongly but the controller only weakly, so an animation that ends after
  // the controller is gone only restores the panel.
  ui::View::animate(kEditAnimation, [panel, weak] {
    panel->hiddenContentView(false);
    if (auto room = weak.lock())
      room->parkSearchBar();
  });
}

void ZunoPanelLiveViewController::dismissKeywordView() {
  BASE_DCHECK_MAIN_THREAD();
  setBarsHidden(false);
  if (auto bar = searchBar())
    bar->removeFromSuperview();
  // The weak field is cleared along with the bar, before the hook runs with the bars already back.
  searchBar_.reset();
  inputPanelDismissed();
}

// ---- topic watermark ----------------------------------------------------------------------

ZunoTopicView::VideoScale ZunoPanelLiveViewController::watermarkScale() const {
  const gfx::Size started = startedVideoSize();
  // For example, a started size of 0 by 0 falls back to the scale from the settings.
  if (started.width <= 0 || started.height <= 0)
    return ZunoTopicView::videoScale();
  return ZunoTopicView::videoScaleFor(started);
}

void ZunoPanelLiveViewController::topicDidSelected(const std::string& topic) {
  BASE_DCHECK_MAIN_THREAD();
  // After teardown the topic is ignored, and no watermark or recogniser is made.
  if (hasTornDown())
    return;
  const double centerX = view()->bounds().width() / 2;
  waterMarkView_ = ZunoTopicView::watermarkForTopic(topic, centerX, watermarkScale());
  // The live core receives the same view that handlePan moves.
  liveCore()->setWaterMarkView(waterMarkView_);
  // One drag recogniser for the one watermark: a new topic replaces the old recogniser.
  if (pan_)
    view()->removeGestureRecognizer(pan_.get());
  pan_ = std::make_shared<ui::PanGestureRecognizer>(base::bindWeak(
      std::weak_ptr<ZunoPanelLiveViewController>(self()),
      [](ZunoPanelLiveViewController& room, ui::GestureRecognizer& pan) { room.handlePan(pan); }));
  pan_->setDelegate(std::weak_ptr<ui::GestureRecognizerDelegate>(self()));
  view()->addGestureRecognizer(pan_);
}

void ZunoPanelLiveViewController::handlePan(ui::GestureRecognizer& pan) {
  BASE_DCHECK_MAIN_THREAD();
  if (!waterMarkView_)
    return;
  auto close = closeLiveBtn();
  // Without a close button, the limits are computed from 0.
  const double closeBottom = close ? close->frame().maxY() : 0;
  const auto centre = ZunoTopicView::dragPoint(*waterMarkView_, pan.locationInView(view().get()),
                                               watermarkDragLimits(closeBottom), watermarkScale());
  // An empty point leaves the watermark where it is.
  if (!centre)
    return;
  waterMarkView_->setCenter(*centre);
  // The live core is told to pick up the watermark's new position.
  liveCore()->refreshWaterMark();
}

bool ZunoPanelLiveViewController::watermarkTapped(gfx::Point point) {
  // The tap is tested against the live core's watermark, not waterMarkView_. A watermark that is
  // absent or not a ZunoTopicView counts as a miss.
  auto mark = std::dynamic_pointer_cast<ZunoTopicView>(liveCore()->waterMarkView());
  if (!mark)
    return false;
  switch (ZunoTopicView::tapTarget(*mark, point, watermarkScale())) {
    case ZunoTopicView::TapTarget::Close:
      removeTopic();
      return true;
    case ZunoTopicView::TapTarget::Body:
      showTopicView();
      return true;
    case ZunoTopicView::TapTarget::Outside:
      return false;
  }
  // This covers a TapTarget value outside the three cases.
  return false;
}

void ZunoPanelLiveViewController::removeTopic() {
  liveCore()->setWaterMarkView(nullptr);
  // The stored current topic becomes the empty string.
  ZunoLiveConfig::sharedConfig().setCurrentLiveTopic(std::string());
  if (pan_)
    view()->removeGestureRecognizer(pan_.get());
}

// ---- music ----------------------------------------------------------------------------------

void ZunoPanelLiveViewController::showMusicPlayer() {
  BASE_DCHECK_MAIN_THREAD();
  coverRoomWith(musicPlayer_);
  musicPlayer_->showInView();
  // The start-music event is reported with an empty value each time the panel opens.
  ZunoReportManager::sendCustomReportWithEid(std::optional<std::string>(kStartMusicEvent),
                                             base::Value(), false);
}

void ZunoPanelLiveViewController::musicPlayerViewDismiss() {
  BASE_DCHECK_MAIN_THREAD();
  musicPlayer_->dismiss();
  // The bars come back after the panel is dismissed.
  setBarsHidden(false);
}

void ZunoPanelLiveViewController::willDeliverEndFigures() {
  // This is guarded, since musicPlayer_ is set only in commonUI.
  if (musicPlayer_)
    musicPlayer_->removeNoticfiation();
}
