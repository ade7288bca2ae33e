/*
 * Builds the portrait broadcasting room's controls over the camera picture and routes their taps,
 * on top of the shared room base. viewDidLoad asks for the start score, runs commonUI to create
 * each view in a fixed order, then adds the notifications; viewDidLayoutSubviews places everything
 * again from the current bounds on every pass. Views that the view tree owns (back bar, tool bar,
 * fan, keyword panel, topic picker, input bar) are held weakly and read through lock(), so a
 * removed one reads as null; the setting panels, catcher, music player, watermark and pan
 * recognizer are held strongly. Callbacks hold only a weak_ptr to the room, and setControlsHidden
 * hides the tool bar and fan while a panel is open.
 */
#include "iPhone/Live/Room/ZunoVLiveViewController.h"

#include <algorithm>

#include "iPhone/Live/Panels/ZunoLiveRoomKit.h"
#include "iUniversal/Live/ZunoLiveVideoCore.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "service/ZunoReportManager.h"

namespace {

// Every read goes to the shared config object, so the first-topic flag and the current topic are
// the ones every other reader of sharedConfig() sees.
ZunoLiveConfig& config() {
  return ZunoLiveConfig::sharedConfig();
}

// The fan's lock option tag, used to ask the stored bar state whether the screen is locked.
constexpr int64_t kLockTag = ZunoLiveMoreOptionView::kLockTag;
// The fan is 40 pt wide and 250 pt high, its bottom 5 pt above the screen's bottom, centred on the
// last tool bar button.
constexpr double kFanWidth = 40;
constexpr double kFanHeight = 250;
constexpr double kFanBottom = 5;
// The status bar keeps 45 pt from each side and is centred on the close button's height.
constexpr double kStateInset = 45;
constexpr double kStateHeight = 23;  // with the base's corner radius of half of it
constexpr double kLockSize = 92;
// The gift rows: the strip sits just above the bottom bar, each table 300 pt above the one
// below it and 400 pt high (so each overlaps the next by 100 pt).
constexpr double kGiftTableStep = 300;
// Example on an 812 pt screen: the strip's top is 812 - 84 = 728, the gift table spans 428 to 828
// and the combo table spans 128 to 528.
constexpr double kGiftTableHeight = 400;
constexpr int64_t kGiftTableRows = 3;

}  // namespace

// The room lives in a shared_ptr, and the builders below take their weak_ptrs to it through
// selfAs.
std::shared_ptr<ZunoVLiveViewController> ZunoVLiveViewController::make() {
  return std::make_shared<ZunoVLiveViewController>();
}

ZunoVLiveViewController::ZunoVLiveViewController() = default;

ZunoVLiveViewController::~ZunoVLiveViewController() {
  // Undoes the keyboard registration made in commonUI.
  ui::KeyboardFrameObserver::defaultManager().removeObserver(this);
  removeNotificatons();
}

void ZunoVLiveViewController::viewDidLoad() {
  ZunoBaseLiveViewController::viewDidLoad();
  // The notifications are added only after commonUI, so every view exists before any of them is
  // registered.
  requestStartScore();
  commonUI();
  addNotifications();
}

// ---- building -------------------------------------------------------------------------------

void ZunoVLiveViewController::commonUI() {
  createToolBackView();
  createVertToolBar();
  createOptionGuideView();
  createCloseLiveBtn();
  createLiveStateView();
  createGiftView();
  createLockBtn();
  createTabVC();
  createDanmuSettingView();
  createMusicPlayer();
  // Raised in this order after every view is added, so the lock button ends up topmost, with the
  // tool bar and then the close button below it.
  if (auto close = closeLiveBtn())
    view()->bringSubviewToFront(close.get());
  if (auto bar = vertBarView())
    view()->bringSubviewToFront(bar.get());
  view()->bringSubviewToFront(screenLockBtn_.get());

  // From here keyboard moves reach keyboardChangedWithTransition, which moves the input bar.
  ui::KeyboardFrameObserver::defaultManager().addObserver(selfAs<ZunoVLiveViewController>());
}

void ZunoVLiveViewController::createToolBackView() {
  auto back = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image("live_bottom_bg"));
  back->setUserInteractionEnabled(true);
  view()->addSubview(back);
  // Kept weakly: the view tree owns the strip.
  backBarView_ = back;
}

void ZunoVLiveViewController::createVertToolBar() {
  auto bar = ZunoLiveToolBarView::make();
  bar->setBackgroundColor(gfx::Color::clearColor());
  // Every tool bar tap goes to toolBarAction, which dispatches on the button's tag.
  bar->setToolBarBlock(base::bindWeak(
      std::weak_ptr<ZunoVLiveViewController>(selfAs<ZunoVLiveViewController>()),
      [](ZunoVLiveViewController& room, ui::Button& button) { room.toolBarAction(button); }));
  view()->addSubview(bar);
  vertBarView_ = bar;
}

void ZunoVLiveViewController::createOptionGuideView() {
  // The guide shows only while the stored flag is unset; the flag is set as soon as the guide is
  // made, so later rooms skip it, and the first topic tap removes it.
  if (config().isFirstTopic())
    return;
  config().setIsFirstTopic(true);
  optionGuideView_ =
      std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image("live_topicTip_portrait"));
  view()->addSubview(optionGuideView_);
}

void ZunoVLiveViewController::createGiftView() {
  // Fixed at creation from the screen's bounds.
  const auto screen = ui::Screen::main().bounds().size;
  // The strip's top sits kCommentBottomInset above the screen's bottom; each table is then stepped
  // 300 pt above the one before.
  const gfx::Rect strip{0, screen.height - kCommentBottomInset, screen.width, kGiftStripHeight};
  const gfx::Rect gifts{0, strip.y() - kGiftTableStep, screen.width, kGiftTableHeight};
  const gfx::Rect combos{0, gifts.y() - kGiftTableStep, screen.width, kGiftTableHeight};
  installGiftViews(strip, gifts, combos, kGiftTableRows);
}

void ZunoVLiveViewController::createTabVC() {
  std::weak_ptr<ZunoVLiveViewController> weak = selfAs<ZunoVLiveViewController>();
  // At alpha 0 the tool bar and the fan neither show nor take touches.
  auto fade = [](double alpha) {
    return [alpha](ZunoVLiveViewController& room) {
      if (auto fan = room.moreView())
        fan->setAlpha(alpha);
      if (auto bar = room.vertBarView())
        bar->setAlpha(alpha);
    };
  };
  installTabVC(base::bindWeak(weak, fade(0)), base::bindWeak(weak, fade(1)));
}

void ZunoVLiveViewController::createDanmuSettingView() {
  // The catcher is a full-screen clear button, hidden until a setting panel opens, so a tap
  // anywhere outside the panel closes it.
  closeDanmuSettingBtn_ = ui::Button::make();
  closeDanmuSettingBtn_->addTarget(
      this,
      base::bindWeak(std::weak_ptr<ZunoVLiveViewController>(selfAs<ZunoVLiveViewController>()),
                     [](ZunoVLiveViewController& room, ui::Control&, uint32_t) {
                       room.closeDanmuSetting();
                     }),
      ui::ControlEventTouchUpInside);
  closeDanmuSettingBtn_->setHidden(true);
  closeDanmuSettingBtn_->setFrame(view()->bounds());
  closeDanmuSettingBtn_->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                             ui::AutoresizingFlexibleHeight);
  view()->addSubview(closeDanmuSettingBtn_);
  danmuSettingView_ = ZunoVertDanmuSettingView::make();
  beautySettingView_ = ZunoVertBeautySettingView::make();
  // Both panels are added after the catcher, so they sit above it and taps on them don't close
  // them.
  view()->addSubview(danmuSettingView_);
  view()->addSubview(beautySettingView_);
}

void ZunoVLiveViewController::createMusicPlayer() {
  // Made once per broadcast and reused; it joins the view tree only in showMusicPlayer.
  musicPlayer_ = ZunoMusicPlayerView::make(0);
  musicPlayer_->setDelegate(
      std::weak_ptr<ZunoMusicPlayerViewDelegate>(selfAs<ZunoVLiveViewController>()));
}

void ZunoVLiveViewController::viewDidLayoutSubviews() {
  ZunoBaseLiveViewController::viewDidLayoutSubviews();
  const auto size = view()->bounds().size;
  // The comment overlay fills the screen down to 84 pt above the bottom; the max keeps the height
  // at zero or more on a very short view.
  if (liveCore() && liveCore()->danmakuView())
    liveCore()->danmakuView()->setFrame(
        {0, 0, size.width, std::max(0.0, size.height - kCommentBottomInset)});
  if (auto back = backBarView()) {
    // The back bar is as tall as its image, or the tool bar's height when it has none.
    const double height = back->image() ? back->image()->size().height : kToolBarHeight;
    back->setFrame({0, size.height - height, size.width, height});
  }
  const gfx::Rect barFrame{0, size.height - kToolBarHeight, size.width, kToolBarHeight};
  if (auto bar = vertBarView())
    bar->setFrame(barFrame);
  // One button's width; the fan's centre is half a button in from the right edge, and its top is
  // height - 255.
  const double sixth = size.width / ZunoLiveToolBarView::kButtonCount;
  if (auto fan = moreView()) {
    const double moreCenterX = sixth * (ZunoLiveToolBarView::kButtonCount - 0.5);
    fan->setFrame({moreCenterX - kFanWidth / 2, size.height - kFanBottom - kFanHeight, kFanWidth,
                   kFanHeight});
  }
  if (optionGuideView_) {
    const gfx::Size guide =
        optionGuideView_->image() ? optionGuideView_->image()->size() : gfx::Size{0, 0};
    // The guide's centre sits 15 pt right of the first button's centre, and its bottom 5 pt above
    // the tool bar.
    optionGuideView_->setFrame({sixth / 2 + 15 - guide.width / 2, barFrame.y() - 5 - guide.height,
                                guide.width, guide.height});
  }
  // 44 by 44 at y 20 by default, resized to the close button's image when it has one.
  gfx::Rect closeFrame{0, 20, 44, 44};
  if (auto close = closeLiveBtn()) {
    auto image = close->image();
    if (image)
      closeFrame.size = image->size();
    close->setFrame(closeFrame);
  }
  // With the default close frame, y = 20 + 22 - 11.5 = 30.5, so both share a vertical centre.
  if (auto bar = stateView())
    bar->setFrame({kStateInset, closeFrame.y() + closeFrame.height() / 2 - kStateHeight / 2,
                   std::max(0.0, size.width - 2 * kStateInset), kStateHeight});
  // A 92 pt square centred on the screen.
  screenLockBtn_->setFrame(
      {size.width / 2 - kLockSize / 2, size.height / 2 - kLockSize / 2, kLockSize, kLockSize});
}

// ---- tool bar, fan, lock --------------------------------------------------------------------

void ZunoVLiveViewController::toolBarAction(ui::Button& button) {
  BASE_DCHECK_MAIN_THREAD();
  switch (button.tag()) {
    case ZunoLiveToolBarView::kTopicTag:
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
      // Enabled again when the fan's fade ends, so no tap lands during the 0.3 s.
      button.setEnabled(false);
      // The more button toggles: an open fan is dismissed, otherwise a new fan is built.
      if (auto fan = moreView())
        fan->dismiss();
      else
        createMoreOptionView(button);
      break;
    default:
      break;
  }
}

void ZunoVLiveViewController::createMoreOptionView(ui::Button&) {
  auto fan = ZunoLiveMoreOptionView::make();
  fan->setClipsToBounds(true);
  fan->setCornerRadius(20);
  std::weak_ptr<ZunoVLiveViewController> weak = selfAs<ZunoVLiveViewController>();
  fan->setMoreOptionBlock(base::bindWeak(
      weak, [](ZunoVLiveViewController& room, ui::Button& button) {
        room.moreOptionAction(button);
      }));
  // Re-enables the more button that toolBarAction turned off when the tap came in.
  fan->setOptionAnimationFinished(base::bindWeak(weak, [](ZunoVLiveViewController& room) {
    if (auto bar = room.vertBarView()) {
      if (auto more = bar->button(ZunoLiveToolBarView::kMoreTag))
        more->setEnabled(true);
    }
  }));
  auto bar = vertBarView();
  // The fan goes below the tool bar so the bar stays over it.
  view()->insertSubviewBelow(fan, bar.get());
  moreView_ = fan;
  // Forcing layout here gives the fan its frame from viewDidLayoutSubviews before showInView
  // animates it.
  view()->setNeedsLayout();
  view()->layoutIfNeeded();
  fan->showInView();
}

void ZunoVLiveViewController::setControlsHidden(bool hidden) {
  if (auto bar = vertBarView())
    bar->setHidden(hidden);
  if (auto fan = moreView())
    fan->setHidden(hidden);
}

void ZunoVLiveViewController::lockScreen() {
  setControlsHidden(true);
  setTopControlsHidden(true);
  flashLockButton();
}

void ZunoVLiveViewController::unlockScreen() {
  setControlsHidden(false);
  setTopControlsHidden(false);
  screenLockBtn_->setHidden(true);
  // Unlocking clears the lock flag through the fan when there is one, else directly in the stored
  // bar state, so singleTapView stops treating taps as locked.
  if (auto fan = moreView())
    fan->resetLockScreenStatus();
  else if (barStateHas(kLockTag))
    ZunoLiveMoreOptionView::storeBarState(kLockTag, false);
}

void ZunoVLiveViewController::singleTapView(ui::GestureRecognizer& recognizer) {
  if (barStateHas(kLockTag)) {
    // Posted to the main queue with a weak room, so the toggle runs after this tap returns and
    // does nothing once the room is gone.
    base::postWeak(*base::DispatchQueue::main(),
                   std::weak_ptr<ZunoVLiveViewController>(selfAs<ZunoVLiveViewController>()),
                   [](ZunoVLiveViewController& room) {
                     room.screenLockBtn_->setHidden(!room.screenLockBtn_->isHidden());
                   });
    return;
  }
  const gfx::Point point = recognizer.locationInView(view().get());
  // removeTopic clears the core's watermark but keeps waterMarkView_, so after a removal taps fall
  // through to the base handling.
  if (waterMarkView_ && ZunoLiveVideoCore::sharedinstance()->waterMarkView()) {
    switch (ZunoTopicView::tapTarget(*waterMarkView_, point, videoScale())) {
      case ZunoTopicView::TapTarget::Close:
        removeTopic();
        return;
      case ZunoTopicView::TapTarget::Body:
        showTopicView();
        return;
      case ZunoTopicView::TapTarget::Outside:
        break;
    }
  }
  // The base handles the tap first; an open fan is then closed and the more button deselected.
  ZunoBaseLiveViewController::singleTapView(recognizer);
  if (auto fan = moreView()) {
    fan->dismiss();
    if (auto bar = vertBarView()) {
      if (auto more = bar->button(ZunoLiveToolBarView::kMoreTag))
        more->setSelected(false);
    }
  }
}

// ---- setting panels -------------------------------------------------------------------------

void ZunoVLiveViewController::openSettingPanel(int64_t tag) {
  std::shared_ptr<ZunoPlayerComponent> panel;
  // Any tag other than beauty opens the comment panel.
  if (tag == ZunoLiveToolBarView::kBeautyTag)
    panel = beautySettingView_;
  else
    panel = danmuSettingView_;
  panel->showFromView(view(), 1.0, true);
  if (auto bar = vertBarView())
    bar->setHidden(true);
  // Shows the catcher so the next tap outside the panel calls closeDanmuSetting.
  closeDanmuSettingBtn_->setHidden(false);
  if (auto fan = moreView())
    fan->setHidden(true);
}

void ZunoVLiveViewController::closeDanmuSetting() {
  if (danmuSettingView_->isShow())
    danmuSettingView_->removeFromViewWithProgress(1.0, true);
  // After the beauty panel closes, the beauty button's selected state follows whether beauty is on
  // in the video core.
  if (beautySettingView_->isShow()) {
    beautySettingView_->removeFromViewWithProgress(1.0, true);
    if (auto bar = vertBarView()) {
      if (auto beauty = bar->button(ZunoLiveToolBarView::kBeautyTag))
        beauty->setSelected(ZunoLiveVideoCore::sharedinstance()->beautyFace());
    }
  }
  setControlsHidden(false);
  closeDanmuSettingBtn_->setHidden(true);
}

// ---- keyword panel, topic picker, input bar ---------------------------------------------

void ZunoVLiveViewController::showKeywordView() {
  setControlsHidden(true);
  // The keyword panel fills the view; the input bar goes inside it once it is open.
  auto panel = ZunoLiveKeywordView::make(0);
  panel->setDelegate(std::weak_ptr<ZunoLiveKeywordDelegate>(selfAs<ZunoVLiveViewController>()));
  panel->setFrame(view()->bounds());
  panel->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(panel);
  keywordView_ = panel;
  panel->showInView();
  createSearchBar();
}

void ZunoVLiveViewController::showTopicView() {
  // Only one picker at a time; a second request is ignored.
  if (topicView())
    return;
  setControlsHidden(true);
  auto picker = ZunoLiveTopicView::make(0);
  picker->setDelegate(std::weak_ptr<ZunoLiveTopicDelegate>(selfAs<ZunoVLiveViewController>()));
  picker->setFrame(view()->bounds());
  picker->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(picker);
  topicView_ = picker;
  picker->showInView();
  createSearchBar();
}

std::shared_ptr<ZunoLiveDockedPanel> ZunoVLiveViewController::openPanel() const {
  // The keyword panel wins when both are open.
  if (auto keywords = keywordView())
    return keywords;
  return topicView();
}

gfx::Rect ZunoVLiveViewController::searchBarRestingFrame() {
  // Just below the screen, across the open panel.
  auto panel = openPanel();
  // y is the view's height, so the bar rests just out of sight (at 812 on an 812 pt view) until
  // the keyboard lifts it.
  const double width = panel ? panel->bounds().width() : view()->bounds().width();
  return {0, view()->bounds().height(), width, kSearchBarHeight};
}

void ZunoVLiveViewController::createSearchBar() {
  // The placeholder follows the open panel; with neither open, no bar is made.
  std::string holder;
  if (keywordView())
    holder = ZunoLiveSearchBarView::kKeywordPlaceholder;
  else if (topicView())
    holder = ZunoLiveSearchBarView::kTopicPlaceholder;
  auto panel = openPanel();
  if (!panel)
    return;
  auto bar = ZunoLiveSearchBarView::make(holder);
  bar->setDelegate(std::weak_ptr<ZunoLiveSearchBarDelegate>(selfAs<ZunoVLiveViewController>()));
  panel->addSubview(bar);
  searchBar_ = bar;
  bar->setFrame(searchBarRestingFrame());
  bar->layoutIfNeeded();
}

void ZunoVLiveViewController::keyboardChangedWithTransition(
    const ui::KeyboardTransition& transition) {
  if (auto bar = searchBar())
    bar->followKeyboard(transition);
}

void ZunoVLiveViewController::beginEditKeyword() {
  auto bar = searchBar();
  auto keywords = keywordView();
  auto picker = topicView();
  // Over 0.3 s the panel's content hides; the topic picker also fills the input with the stored
  // custom topic, or an empty string when there is none.
  ui::View::animate(kEditAnimation, [&] {
    if (keywords) {
      keywords->hiddenContentView(true);
    } else if (picker) {
      picker->hiddenContentView(true);
      if (bar)
        bar->updateSearchBarText(config().userCustomTopic().value_or(""));
    }
  });
  // Editing starts after the animation is set up; the keyboard that rises then moves the bar
  // through the keyboard observer.
  if (bar)
    bar->searchFieldBeginEditing();
}

void ZunoVLiveViewController::searchBarDidEndEdit(const std::string& text) {
  if (auto keywords = keywordView()) {
    // Keyword panel: the text goes to requestUpdateKeyword; topic picker: it is shown as the
    // custom topic and applied as the watermark.
    keywords->requestUpdateKeyword(text, "1");
  } else if (auto picker = topicView()) {
    picker->updateCustomTopicView(text);
    topicDidSelected(text);
  }
  endKeywordEditing();
}

void ZunoVLiveViewController::endKeywordEditing() {
  auto bar = searchBar();
  if (bar)
    bar->searchFieldEndEditing();
  auto panel = openPanel();
  // Worked out before the animation, so the bar slides back below the screen while the panel's
  // content returns.
  const gfx::Rect resting = searchBarRestingFrame();
  ui::View::animate(kEditAnimation, [&] {
    if (panel)
      panel->hiddenContentView(false);
    if (bar)
      bar->setFrame(resting);
  });
}

void ZunoVLiveViewController::dismissKeywordView() {
  setControlsHidden(false);
  // Only the input bar is removed here; the panel itself is not touched.
  if (auto bar = searchBar())
    bar->removeFromSuperview();
  searchBar_.reset();
}

ZunoTopicView::VideoScale ZunoVLiveViewController::videoScale() const {
  return ZunoTopicView::videoScaleFor(startedVideoSize());
}

void ZunoVLiveViewController::topicDidSelected(const std::string& topic) {
  // No watermark is added after the room has been torn down.
  if (hasTornDown())
    return;
  const double centerX = view()->bounds().width() / 2;
  // The new watermark is centred horizontally and replaces the core's; the old pan recognizer is
  // removed first so only one drags it.
  waterMarkView_ = ZunoTopicView::watermarkForTopic(topic, centerX, videoScale());
  ZunoLiveVideoCore::sharedinstance()->setWaterMarkView(waterMarkView_);
  if (pan_)
    view()->removeGestureRecognizer(pan_.get());
  pan_ = std::make_shared<ui::PanGestureRecognizer>(base::bindWeak(
      std::weak_ptr<ZunoVLiveViewController>(selfAs<ZunoVLiveViewController>()),
      [](ZunoVLiveViewController& room, ui::GestureRecognizer& pan) { room.handlePan(pan); }));
  pan_->setDelegate(
      std::weak_ptr<ui::GestureRecognizerDelegate>(selfAs<ZunoVLiveViewController>()));
  view()->addGestureRecognizer(pan_);
}

void ZunoVLiveViewController::handlePan(ui::GestureRecognizer& pan) {
  // Only moves in the Changed state drag the watermark.
  if (pan.state() != ui::GestureState::Changed || !waterMarkView_)
    return;
  auto close = closeLiveBtn();
  const double closeBottom = close ? close->frame().maxY() : 0;
  const auto centre = ZunoTopicView::dragPoint(*waterMarkView_, pan.locationInView(view().get()),
                                               closeBottom, videoScale());
  // An empty point from dragPoint leaves the watermark where it is.
  if (!centre)
    return;
  waterMarkView_->setCenter(*centre);
  // The core is told to refresh so the stream shows the new position.
  ZunoLiveVideoCore::sharedinstance()->refreshWaterMark();
}

void ZunoVLiveViewController::removeTopic() {
  // Clears the watermark in the core and the stored topic, and removes the drag recognizer from
  // the view.
  ZunoLiveVideoCore::sharedinstance()->setWaterMarkView(nullptr);
  config().setCurrentLiveTopic(std::string());
  if (pan_)
    view()->removeGestureRecognizer(pan_.get());
}

void ZunoVLiveViewController::removeOptionGuide() {
  if (optionGuideView_)
    optionGuideView_->removeFromSuperview();
  // Dropped for good: createOptionGuideView has already set the flag, so it won't come back.
  optionGuideView_.reset();
}

// ---- music ----------------------------------------------------------------------------------

void ZunoVLiveViewController::showMusicPlayer() {
  // The tool bar and fan stay hidden until musicPlayerViewDissmiss brings them back.
  setControlsHidden(true);
  musicPlayer_->setFrame(view()->bounds());
  musicPlayer_->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                    ui::AutoresizingFlexibleHeight);
  view()->addSubview(musicPlayer_);
  musicPlayer_->showInView();
  // Reports the music start with an empty value and false as the last argument.
  ZunoReportManager::sendCustomReportWithEid(std::string(kStartMusicEvent),
                                             base::Value(), false);
}

void ZunoVLiveViewController::musicPlayerViewDissmiss() {
  musicPlayer_->dismiss();
  setControlsHidden(false);
}

// ---- ending ---------------------------------------------------------------------------------

void ZunoVLiveViewController::willDeliverEndFigures() {
  // Before the end figures go out, the music player drops its notifications.
  if (musicPlayer_)
    musicPlayer_->removeNoticfiation();
}
