#include "tab_panel/ZunoLiveTabViewController.h"

#include <cmath>

#include "gift/ZunoLiveGiftManager.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/Log.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"
#include "request/ZunoReplyReader.h"
#include "service/ZunoLiveTabApi.h"
#include "tab_panel/ZunoLiveFansViewController.h"
#include "tab_panel/ZunoLiveFeedViewController.h"
#include "tab_panel/ZunoLiveOperationViewController.h"

namespace {

ZunoLiveConfig& config() {
  return ZunoLiveConfig::sharedConfig();
}

// "the reply of /live/api/room_info": a reply named by its path, as the request layer names one.
std::string replyOfTabPanel(std::string_view path) {
  return "the reply of " + ZunoReplyReader::replyName(ZunoServiceHosts::url(ZunoSite::Live, path));
}

// Why the room model did not come, in words that name its reply and its fault: the reader's
// own words for a reply it refused ("the reply of /live/AppRoom/index is no JSON: ..."), the
// HTTP status, the transfer's failure, the site's refusal code or the value that does not fit.
std::string roomModelFault(const ZunoErrorPtr& error) {
  const std::string reply = replyOfTabPanel("AppRoom/index");
  if (!error)
    return reply + " gave no room";
  const std::string what = error->localizedDescription();
  const std::string why = error->localizedFailureReason().value_or("");
  if (why.starts_with(reply))
    return why;
  if (error->isDomainName(ZunoHttpErrorDomain)) {
    // A whole reply of a failing status gives its status; a transfer that failed, its cause.
    if (!why.empty() && why.find_first_not_of("0123456789") == std::string::npos)
      return reply + " answered HTTP " + why;
    return reply + (error->code() == 159 ? " did not come: " : " did not come whole: ") +
           (why.empty() ? what : why);
  }
  if (error->isDomainName(ZunoApiErrorDomain) && error->code() != 165)
    return reply + " answered code " + std::to_string(error->code()) + ": " + what;
  return reply + " holds no room model: " + what;
}

}  // namespace

std::shared_ptr<ZunoLiveTabViewController> ZunoLiveTabViewController::make() {
  return std::make_shared<ZunoLiveTabViewController>();
}

void ZunoLiveTabViewController::setIsVertical(bool vertical,
                                              std::shared_ptr<ZunoLiveItem> liveItem) {
  vertical_ = vertical;
  liveItem_ = std::move(liveItem);
}

void ZunoLiveTabViewController::setShowingTabAction(Action showing, Action hiding) {
  showingTabAction_ = std::move(showing);
  hiddeningTabAction_ = std::move(hiding);
}

void ZunoLiveTabViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(gfx::Color::clearColor());
  requestLiveRoom();
}

void ZunoLiveTabViewController::requestLiveRoom() {
  // Every request of the panel and its pages names the room: without one there is nothing to ask.
  if (!liveItem_ || !liveItem_->room_id || liveItem_->room_id->empty()) {
    // A room meta whose reply was refused as it was read gave no room id for that reason: the
    // reader's words name it, as they name a refused room model.
    if (liveItem_ && !liveItem_->refusal.empty())
      noteRoomFailure(liveItem_->refusal);
    else
      noteRoomFailure(replyOfTabPanel("api/room_info") +
                      (liveItem_ ? " gives no room id" : " gave no room meta"));
    return;
  }
  // Held weakly: the request may be freed on its worker thread, and a panel that has gone with
  // its room must not end there.
  std::weak_ptr<ZunoLiveTabViewController> weak =
      std::dynamic_pointer_cast<ZunoLiveTabViewController>(shared_from_this());
  ZunoLiveTabApi::getLiveRoomWithId(
      *liveItem_->room_id, base::bindWeak(weak, [](ZunoLiveTabViewController& panel,
                                                   const std::shared_ptr<ZunoLiveAppRoom>& room,
                                                   const ZunoErrorPtr& error) {
        if (error || !room) {
          panel.noteRoomFailure(roomModelFault(error));
          return;
        }
        panel.room_ = room;
        panel.updateUI();
        panel.prepareDownloadGiftImages();
      }));
}

void ZunoLiveTabViewController::noteRoomFailure(std::string fault) {
  // The panel stays closed and nothing is shown: the log keeps why.
  base::Log::detail("tab panel: the room model did not load: " + fault);
  roomFailure_ = std::move(fault);
}

void ZunoLiveTabViewController::updateUI() {
  if (swipes_.empty()) {
    std::weak_ptr<ZunoLiveTabViewController> weak =
        std::dynamic_pointer_cast<ZunoLiveTabViewController>(shared_from_this());
    for (uint32_t direction : {ui::SwipeDirectionRight, ui::SwipeDirectionLeft,
                               ui::SwipeDirectionUp, ui::SwipeDirectionDown}) {
      auto swipe = std::make_shared<ui::SwipeGestureRecognizer>(
          base::bindWeak(weak, [direction](ZunoLiveTabViewController& panel,
                                           ui::GestureRecognizer&) { panel.onSwipe(direction); }));
      swipe->setDirection(direction);
      view()->addGestureRecognizer(swipe);
      swipes_.push_back(swipe);
    }
  }
  if (config().isTabControllerShow())
    showActivityView();
  setupGuideImageView();
}

void ZunoLiveTabViewController::onSwipe(uint32_t direction) {
  if (!room_)
    return;  // not ready: the pages need the room model
  if (showActivity_) {
    if ((vertical_ && direction == ui::SwipeDirectionDown) ||
        (!vertical_ && direction == ui::SwipeDirectionRight))
      hiddenActivityView();
  } else {
    if ((vertical_ && direction == ui::SwipeDirectionUp) ||
        (!vertical_ && direction == ui::SwipeDirectionLeft))
      showActivityView();
  }
}

gfx::Rect ZunoLiveTabViewController::panelFrame(double offset) {
  const auto size = view()->bounds().size;
  if (vertical_)
    return {0, size.height + offset, size.width, panelSize_.height};
  return {size.width + offset, 0, panelSize_.width, size.height};
}

void ZunoLiveTabViewController::layoutPanel() {
  if (activityView_)
    activityView_->setFrame(panelFrame(offset_));
}

void ZunoLiveTabViewController::showActivityView() {
  BASE_DCHECK_MAIN_THREAD();
  if (animating_)
    return;
  animating_ = true;
  showActivity_ = true;
  auto panel = activityView();
  panel->setHidden(false);
  offset_ = vertical_ ? -panelSize_.height : -panelSize_.width;
  auto self = std::dynamic_pointer_cast<ZunoLiveTabViewController>(shared_from_this());
  ui::View::animate(
      kAnimationDuration,
      [self] {
        self->layoutPanel();
        if (self->showingTabAction_ && self->showActivity_)
          self->showingTabAction_();
        if (self->guideImageView_)
          self->guideImageView_->setAlpha(0);
      },
      [self](bool) {
        self->animating_ = false;
        config().setIsTabControllerShow(true);
        if (self->guideImageView_) {
          self->guideImageView_->removeFromSuperview();
          self->guideImageView_.reset();
          self->updateFirstLiveConfig();
        }
      });
}

void ZunoLiveTabViewController::hiddenActivityView() {
  BASE_DCHECK_MAIN_THREAD();
  if (animating_)
    return;
  animating_ = true;
  showActivity_ = false;
  offset_ = 0;
  auto self = std::dynamic_pointer_cast<ZunoLiveTabViewController>(shared_from_this());
  ui::View::animate(
      kAnimationDuration,
      [self] {
        self->layoutPanel();
        if (self->hiddeningTabAction_ && !self->showActivity_)
          self->hiddeningTabAction_();
      },
      [self](bool) {
        if (self->activityView_)
          self->activityView_->setHidden(true);
        self->animating_ = false;
        config().setIsTabControllerShow(false);
      });
}

std::shared_ptr<ui::View> ZunoLiveTabViewController::activityView() {
  if (activityView_)
    return activityView_;
  activityView_ = ui::View::make();
  activityView_->setBackgroundColor(gfx::Color::rgb(229, 229, 229));
  // Open, the panel covers the room: Escape sends it away as a swipe does.
  activityView_->setCancel(
      base::bindWeak(std::weak_ptr<ZunoLiveTabViewController>(
                         std::dynamic_pointer_cast<ZunoLiveTabViewController>(shared_from_this())),
                     [](ZunoLiveTabViewController& panel) { panel.hiddenActivityView(); }));
  view()->addSubview(activityView_);
  const auto screen = ui::Screen::main().bounds().size;
  const auto size = view()->bounds().size;
  panelSize_ = vertical_ ? gfx::Size{size.width, std::max(screen.width, screen.height) * 257 / 667}
                         : gfx::Size{screen.width * 223 / 667, size.height};
  addActivitySubView();
  layoutPanel();
  activityView_->layoutIfNeeded();
  return activityView_;
}

void ZunoLiveTabViewController::addActivitySubView() {
  tabVCs_ = getPageContainers();
  auto titleList = titles();
  topBar_ = ZunoLiveTabTopBar::make(titleList);
  std::weak_ptr<ZunoLiveTabViewController> weak =
      std::dynamic_pointer_cast<ZunoLiveTabViewController>(shared_from_this());
  topBar_->setBtnAction(base::bindWeak(weak, [](ZunoLiveTabViewController& panel, int64_t index) {
    const double width = panel.scrollView_->bounds().size.width;
    panel.scrollView_->setContentOffset({static_cast<double>(index) * width, 0}, true);
  }));
  activityView_->addSubview(topBar_);
  scrollView_ = std::make_shared<ui::ScrollView>(gfx::Rect{0, 0, 100, 100});
  scrollView_->setDelegate(std::weak_ptr<ui::ScrollViewDelegate>(
      std::dynamic_pointer_cast<ZunoLiveTabViewController>(shared_from_this())));
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  scrollView_->setPagingEnabled(true);
  activityView_->addSubview(scrollView_);
  for (auto& page : tabVCs_) {
    addChildViewController(page);
    scrollView_->addSubview(page->view());
    page->didMoveToParentViewController(this);
  }
}

std::vector<std::string> ZunoLiveTabViewController::titles() const {
  std::vector<std::string> list;
  for (const auto& page : tabVCs_)
    list.push_back(page->title());
  return list;
}

std::vector<std::shared_ptr<ZunoLiveTabBaseViewController>>
ZunoLiveTabViewController::getPageContainers() {
  hasRequested_ = true;
  const std::string roomId = liveItem_ && liveItem_->room_id ? *liveItem_->room_id : "";
  std::vector<std::shared_ptr<ZunoLiveTabBaseViewController>> pages;
  danmakuVC_ = ZunoLiveDanmakuViewController::liveDanmakuViewControllerWithRoom(
      roomId, room_ ? room_->mid : 0);
  danmakuVC_->setLiveItem(liveItem_);
  danmakuVC_->setTitle("互动");
  danmakuVC_->setHasEnterFullScreen(false);
  pages.push_back(danmakuVC_);
  if (room_) {
    size_t rankTabs = 0;
    for (const auto& entry : room_->toplist) {
      if (!entry)
        continue;
      if (rankTabs++ == kMaxRankTabs)
        break;
      auto page =
          ZunoLiveOperationViewController::liveOperationViewControllerWithRoom(roomId, entry->type);
      page->setTitle(entry->name);
      pages.push_back(page);
    }
  }
  auto feed = ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(roomId);
  feed->setTitle("七日榜");
  pages.push_back(feed);
  auto fans = ZunoLiveFansViewController::liveFansViewControllerWithRoom(roomId);
  fans->setTitle("粉丝榜");
  pages.push_back(fans);
  return pages;
}

void ZunoLiveTabViewController::viewDidLayoutSubviews() {
  ui::ViewController::viewDidLayoutSubviews();
  // The hint is there before the panel is first built: it shows how to open it.
  if (guideImageView_) {
    const auto screen = ui::Screen::main().bounds().size;
    const auto bounds = view()->bounds().size;
    const gfx::Size image =
        guideImageView_->image() ? guideImageView_->image()->size() : gfx::Size{0, 0};
    const double right = vertical_ ? bounds.width - 45 * screen.width / 375
                                   : bounds.width - 164 * screen.width / 667;
    const double bottom = vertical_ ? bounds.height - 170 * screen.height / 667
                                    : bounds.height - 64 * screen.height / 375;
    guideImageView_->setFrame(
        {right - image.width, bottom - image.height, image.width, image.height});
  }
  if (!activityView_)
    return;
  if (!animating_)
    layoutPanel();
  const auto panel = activityView_->bounds().size;
  topBar_->setFrame({0, 0, panel.width, kTopBarHeight});
  scrollView_->setFrame(
      {0, kTopBarHeight, panel.width, std::max(0.0, panel.height - kTopBarHeight)});
  const auto size = scrollView_->bounds().size;
  const auto& pages = scrollView_->subviews();
  for (size_t i = 0; i < pages.size(); ++i)
    pages[i]->setFrame({static_cast<double>(i) * size.width, 0, size.width, size.height});
  scrollView_->setContentSize({static_cast<double>(pages.size()) * size.width, size.height});
}

int64_t ZunoLiveTabViewController::pageIndexFor(double offsetX, double width) {
  // A page with no width (not laid out yet) has no pages to count.
  if (!(width > 0) || !std::isfinite(offsetX))
    return 0;
  return static_cast<int64_t>(offsetX / width + 0.5);
}

void ZunoLiveTabViewController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  const double width = scrollView.bounds().size.width;
  if (!(width > 0) || !topBar_)
    return;
  topBar_->setSelectedTitleIndex(pageIndexFor(scrollView.contentOffset().x, width));
}

void ZunoLiveTabViewController::setupGuideImageView() {
  const bool first = vertical_ ? config().isFirstVerticalLive() : config().isFirstHorizontalLive();
  if (!first)
    return;
  // A hint that cannot be drawn is not shown, and so leaves the flag for a later broadcast.
  auto picture = gfx::Image::named(vertical_ ? "live_vertical_gesture" : "live_horizontal_gesture",
                                   ui::Screen::main().scale());
  if (!picture)
    return;
  guideImageView_ = std::make_shared<ui::ImageView>(std::move(picture));
  guideImageView_->setUserInteractionEnabled(true);
  view()->addSubview(guideImageView_);
  view()->setNeedsLayout();
}

void ZunoLiveTabViewController::updateFirstLiveConfig() {
  if (vertical_)
    config().setFirstVerticalLive(false);
  else
    config().setFirstHorizontalLive(false);
}

void ZunoLiveTabViewController::prepareDownloadGiftImages() {
  // Every room reply fills the catalogue, also when the panel was restored open and built its
  // pages first: nothing else in the system fills it.
  if (!room_)
    return;
  auto& gifts = ZunoLiveGiftManager::sharedGiftManager();
  gifts.setGiftArray(room_->roomgifts);
  gifts.setIgnoreGiftArrar(room_->ignoregift);
  gifts.downloadAllGiftImage();
}
