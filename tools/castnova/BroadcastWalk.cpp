#include "BroadcastWalk.h"

#include "WalkViews.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <typeinfo>
#include <vector>

#include "broadcast/ZunoLiveVideoCore.h"
#include "danmaku/ZunoDanmakuCanvasView.h"
#include "danmaku/ZunoDanmakuNotifications.h"
#include "gift/ZunoAutoScrollVView.h"
#include "gift/ZunoGiftTableView.h"
#include "live_container/ZunoLiveViewController.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/Clock.h"
#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/net/RtmpAddress.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/Window.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "room_panels/ZunoLiveToolBarView.h"
#include "room_panels/ZunoLiveTopicView.h"
#include "room_panels/ZunoTopicView.h"
#include "tab_panel/ZunoLiveTabViewController.h"
#include "uikit/ZunoImageAlertView.h"

using walkviews::onScreen;
using walkviews::touch;
using walkviews::touchCentre;
using walkviews::viewNamed;
using walkviews::viewsOf;

namespace {
constexpr double kPanelSettle = 0.8;  // a panel's slide or fade has ended
// For the room, the push, the close, counted from when the app last waited on the site.
constexpr double kLongestWait = 20;
// A list shows what its reply brought within this long after the reply came.
constexpr double kListLongest = 8;

struct ToolButton {
  int64_t tag;
  const char* name;
};
constexpr ToolButton kToolButtons[] = {{ZunoLiveToolBarView::kTopicTag, "topic"},
                                       {ZunoLiveToolBarView::kBeautyTag, "beauty"},
                                       {ZunoLiveToolBarView::kDanmuTag, "comment-settings"},
                                       {ZunoLiveToolBarView::kMusicTag, "music"},
                                       {ZunoLiveToolBarView::kKeywordTag, "keywords"},
                                       {ZunoLiveToolBarView::kMoreTag, "options"}};
constexpr int kToolButtonCount = static_cast<int>(std::size(kToolButtons));

// A finger drawn across the window from `from` to `to`, as a swipe.
void swipe(ui::Window& window, gfx::Point from, gfx::Point to) {
  window.sendTouch(ui::TouchPhase::Began, from);
  constexpr int kSteps = 6;
  for (int i = 1; i <= kSteps; ++i) {
    const double f = static_cast<double>(i) / kSteps;
    window.sendTouch(ui::TouchPhase::Moved,
                     {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  window.sendTouch(ui::TouchPhase::Ended, to);
}

// The tab panel's swipe: in from the bottom edge in portrait, from the right in landscape;
// `in` false swipes it out again.
void swipeTabPanel(ui::Window& window, bool vertical, bool in) {
  const gfx::Rect b = window.bounds();
  gfx::Point near =
      vertical ? gfx::Point{b.midX(), b.height() * 0.45} : gfx::Point{b.width() * 0.45, b.midY()};
  gfx::Point far =
      vertical ? gfx::Point{b.midX(), b.height() * 0.85} : gfx::Point{b.width() * 0.85, b.midY()};
  if (in)
    swipe(window, far, near);
  else
    swipe(window, near, far);
}

std::shared_ptr<ZunoLiveTabViewController> tabPanelOf(const ui::ViewController& room) {
  for (const auto& child : room.childViewControllers())
    if (auto tab = std::dynamic_pointer_cast<ZunoLiveTabViewController>(child))
      return tab;
  return nullptr;
}

// A point for the anchor's tap outside an open panel: on a view that covers at least half of
// the window (the panel's clear part or the room's catcher) and away from the topic watermark
// (a tap there opens the topic picker), the `attempt`-th such point.
gfx::Point outsidePoint(ui::Window& window, int attempt) {
  static constexpr gfx::Point kFractions[] = {{0.5, 0.15}, {0.3, 0.3},  {0.5, 0.3}, {0.2, 0.5},
                                              {0.7, 0.2},  {0.4, 0.45}, {0.3, 0.6}, {0.6, 0.4}};
  // The watermark is drawn into the picture, not a view: ask it, with a margin, as the room does.
  auto mark = std::dynamic_pointer_cast<ZunoTopicView>(
      ZunoLiveVideoCore::sharedinstance()->waterMarkView());
  auto onMark = [&](gfx::Point p) {
    if (!mark)
      return false;
    constexpr double kMargin = 30;
    for (const gfx::Point d : {gfx::Point{0, 0}, gfx::Point{-kMargin, 0}, gfx::Point{kMargin, 0},
                               gfx::Point{0, -kMargin}, gfx::Point{0, kMargin}})
      if (ZunoTopicView::tapTarget(*mark, {p.x + d.x, p.y + d.y}, ZunoTopicView::videoScale()) !=
          ZunoTopicView::TapTarget::Outside)
        return true;
    return false;
  };
  const gfx::Rect area = window.bounds();
  std::vector<gfx::Point> wide;
  for (const auto& f : kFractions) {
    const gfx::Point p{area.origin.x + f.x * area.width(), area.origin.y + f.y * area.height()};
    if (onMark(p))
      continue;
    auto hit = window.hitTest(p);
    if (!hit)
      continue;
    const gfx::Rect r = hit->convertRectTo(hit->bounds(), &window);
    if (r.width() * r.height() >= 0.5 * area.width() * area.height())
      wide.push_back(p);
  }
  if (wide.empty()) {
    const auto& f = kFractions[static_cast<size_t>(attempt) % std::size(kFractions)];
    return {area.origin.x + f.x * area.width(), area.origin.y + f.y * area.height()};
  }
  return wide[static_cast<size_t>(attempt) % wide.size()];
}

// The same picture: the same image, or the same pixels on a grid (the named-image cache may
// have decoded the file again since the button took it).
bool samePicture(const gfx::ImagePtr& a, const gfx::ImagePtr& b) {
  if (!a || !b)
    return false;
  if (a == b)
    return true;
  if (a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight())
    return false;
  for (int y = 0; y < a->pixelHeight(); y += 5)
    for (int x = 0; x < a->pixelWidth(); x += 5)
      if (!(a->pixelAt(x, y) == b->pixelAt(x, y)))
        return false;
  return true;
}

// The room's own close button, whichever room the container embedded: the button with the
// rooms' close picture, or the plain room's "关闭直播".
std::shared_ptr<ui::Button> closeButtonOf(const std::shared_ptr<ui::View>& roomView) {
  const auto picture = ZunoLiveRoomKit::image("live_streamClose");
  for (const auto& button : viewsOf<ui::Button>(roomView))
    if (samePicture(button->image(), picture) || button->currentTitle() == "关闭直播")
      return button;
  return nullptr;
}

// What a room command of the site did, in words: "cut the broadcast off (CUT_OFF "画面违规")";
// "" for a notification that is not one.
std::string siteEnding(const base::Notification& notification) {
  struct Ending {
    const char* notification;
    const char* command;  // when the message names none
    const char* words;
  };
  static constexpr Ending kEndings[] = {
      {ZunoMediaPlayerCutOffNotification, "CUT_OFF", "cut the broadcast off"},
      {ZunoLiveLockRoomNotification, "ROOM_LOCK", "locked the room"},
      // How the site tells a room it took off the air: a close the walk did not send (a second
      // anchor's, or one of its own that reached the site after the room went live again).
      {ZunoWebLiveRoomCutOffNotification, "PREPARING",
       "took the room off the air while the walk was on it"},
      {ZunoMediaPlayerEndLiveNotification, "END", "ended the broadcast"}};
  for (const auto& ending : kEndings) {
    if (notification.name != ending.notification)
      continue;
    const base::Value& info = notification.userInfo;
    const base::Value* cmd = info.isDictionary() ? info.find("cmd") : nullptr;
    const base::Value* msg = info.isDictionary() ? info.find("msg") : nullptr;
    std::string text = std::string(ending.words) + " (" +
                       (cmd && cmd->isString() ? cmd->string() : std::string(ending.command));
    // Words in quotes; any other "msg" (a list, an object) as the site sent it, never as words
    // it did not say.
    if (msg && (msg->isArray() || msg->isDictionary())) {
      constexpr size_t kShownBytes = 200;
      const std::string sent = base::Json::write(*msg);
      const std::string_view shown = base::Text::prefixBytes(sent, kShownBytes);
      text += ", its msg " + std::string(shown) + (shown.size() < sent.size() ? "…" : "");
    } else if (msg && !msg->stringValue().empty()) {
      text += " \"" + msg->stringValue() + "\"";
    }
    return text + ")";
  }
  return {};
}

std::shared_ptr<media::LiveSession> pushingSession() {
  auto core = ZunoLiveVideoCore::sharedinstance();
  auto session = core ? core->session() : nullptr;
  return session && session->state() == media::LiveState::Start ? session : nullptr;
}
}  // namespace

BroadcastWalk::BroadcastWalk(WalkReport::Broadcast& figures,
                             std::string prefix,
                             double liveSeconds,
                             Snapshot snapshot,
                             const SiteExchanges& exchanges)
    : figures_(figures),
      prefix_(std::move(prefix)),
      liveSeconds_(liveSeconds),
      snapshot_(std::move(snapshot)),
      exchanges_(exchanges),
      startMark_(exchanges.count()),
      stepMark_(startMark_) {
  auto& center = base::NotificationCenter::defaultCenter();
  siteCommands_ = base::ObserverToken(
      center, center.addObserver(this, "", nullptr, [this](const base::Notification& n) {
        // Once the anchor has confirmed the close, the site's "PREPARING" answers it.
        if (!endedBySite_.empty() || closeConfirmed_)
          return;
        endedBySite_ = siteEnding(n);
        endedBySiteAt_ = base::Clock::current().monotonic();
      }));
}

BroadcastWalk::~BroadcastWalk() = default;

std::string BroadcastWalk::stepName() const {
  const std::string where = " of the " + figures_.orientation + " broadcast";
  switch (step_) {
    case Step::Room:
      return "the room" + where;
    case Step::Pushing:
      return "the start of the push" + where;
    case Step::OpenPanel:
    case Step::PanelShown:
    case Step::ClosingPanel:
      return std::string("the tool bar's ") + kToolButtons[panel_].name + " panel" + where;
    case Step::TabOpening:
    case Step::TabPages:
    case Step::TabClosing:
      return "the tab panel" + where;
    case Step::OnAir:
      return "the time on the air" + where;
    case Step::Closing:
    case Step::Closed:
      return "the close" + where;
  }
  return where;
}

void BroadcastWalk::next(Step step, double now) {
  step_ = step;
  since_ = now;
  attempts_ = 0;
  stepMark_ = tickMark_;
}

std::string BroadcastWalk::replyOf(const std::string& address) const {
  if (auto exchange = exchanges_.lastSince(stepMark_, address))
    return "; " + SiteExchanges::describe(*exchange);
  return "; no request to " + address + " came back";
}

std::string BroadcastWalk::roomMetaCause() const {
  const auto exchange =
      exchanges_.lastSince(startMark_, ZunoServiceHosts::url(ZunoSite::Live, "api/room_info"));
  if (!exchange)
    return {};
  // A room model never asked for was held back by the room meta (it named no room), whatever
  // its reply's status; one that was asked for names its own reply.
  const bool asked =
      exchanges_.lastSince(startMark_, ZunoServiceHosts::url(ZunoSite::Live, "AppRoom/index"))
          .has_value();
  if (asked && !SiteExchanges::failed(*exchange))
    return {};
  return "; " + SiteExchanges::describe(*exchange);
}

void BroadcastWalk::toOnAir(double now) {
  std::printf("castnova: the %s room's panels are walked; on the air for %g s more\n",
              figures_.orientation.c_str(), liveSeconds_);
  std::fflush(stdout);
  next(Step::OnAir, now);
}

void BroadcastWalk::toTabPanel(double now) {
  next(Step::TabOpening, now);
  since_ = now - 10;  // the swipe at once
}

BroadcastWalk::Outcome BroadcastWalk::fail(const std::string& why) {
  failure_ = stepName() + ": " + why;
  return Outcome::Failed;
}

uint8_t BroadcastWalk::kindOf(ui::View& view) {
  auto [kind, fresh] = kinds_.try_emplace(&typeid(view), 0);
  if (fresh) {
    kind->second =
        static_cast<uint8_t>((dynamic_cast<ZunoDanmakuCanvasView*>(&view) ? kOverlay : 0) |
                             (dynamic_cast<ZunoGiftTableView*>(&view) ? kGiftRows : 0) |
                             (dynamic_cast<ZunoAutoScrollVView*>(&view) ? kGiftStrip : 0) |
                             // The class itself, as a search by its class name finds it.
                             (typeid(view) == typeid(ZunoLiveToolBarView) ? kToolBar : 0));
  }
  return kind->second;
}

std::shared_ptr<ZunoLiveToolBarView> BroadcastWalk::sample(ui::View& root) {
  // One pass over the room's tree a tick, for the counters and the tool bar alike.
  uint64_t comments = 0;
  uint64_t gifts = 0;
  ui::View* toolBar = nullptr;
  walkviews::forEachView(root, [&](ui::View& view) {
    const uint8_t kind = kindOf(view);
    if (!kind)
      return;
    if (kind & kOverlay)
      comments += static_cast<ZunoDanmakuCanvasView&>(view).shownCount();
    if (kind & kGiftRows)
      gifts += static_cast<ZunoGiftTableView&>(view).shownGifts();
    if (kind & kGiftStrip)
      gifts += static_cast<ZunoAutoScrollVView&>(view).receivedGifts();
    if (!toolBar && (kind & kToolBar))
      toolBar = &view;
  });
  auto bar = toolBar ? std::static_pointer_cast<ZunoLiveToolBarView>(toolBar->shared_from_this())
                     : nullptr;
  recordCounts(comments, gifts);
  return bar;
}

void BroadcastWalk::recordCounts(uint64_t comments, uint64_t gifts) {
  // The views go with the room: what they counted last stays.
  figures_.commentsShown = std::max(figures_.commentsShown, comments);
  figures_.giftsShown = std::max(figures_.giftsShown, gifts);
  if (step_ == Step::Room || step_ == Step::Pushing)
    return;
  auto core = ZunoLiveVideoCore::sharedinstance();
  auto session = core ? core->session() : nullptr;
  if (!session)
    return;
  figures_.framesSent = std::max(figures_.framesSent, session->sentVideoFrames());
  figures_.framesDropped = std::max(figures_.framesDropped, session->droppedVideoFrames());
  figures_.secondsPublished =
      std::max(figures_.secondsPublished, static_cast<double>(session->sentMediaMs()) / 1000.0);
  figures_.connections = std::max(figures_.connections, session->publishedConnections());
  figures_.bytesSent = std::max(figures_.bytesSent, session->sentBytes());
  if (const auto& failure = session->lastConnectionFailure(); !failure.reason.empty())
    figures_.lastConnectionFailure = failure.reason;
}

BroadcastWalk::Outcome BroadcastWalk::tick(
    double now,
    double busyAt,
    ui::Window& window,
    const std::shared_ptr<ZunoLiveViewController>& container) {
  if (since_ < 0)
    since_ = now;
  // A tap of this tick may send a request that comes back before the tap returns: it belongs
  // to the step the tap begins.
  tickMark_ = exchanges_.count();
  const double inStep = now - since_;
  // What a step that waits on the site measures: its replies come when they come.
  const double idle = now - std::max(since_, busyAt);
  auto room = container ? container->viewController() : nullptr;
  if (step_ == Step::Closing && !container) {
    step_ = Step::Closed;
    failure_ = WalkReport::shortPushReason(figures_);
    return failure_.empty() ? Outcome::Closed : Outcome::Failed;
  }
  // The site ended the broadcast before the anchor closed it: that is the cause, whatever the
  // room shows next (a tip, a closing room, a push that stops). Its tip is pictured first.
  if (!endedBySite_.empty()) {
    if (room && room->isViewLoaded() && now - endedBySiteAt_ < kPanelSettle + 0.4)
      return Outcome::Running;
    if (room && room->isViewLoaded())
      snapshot_(prefix_ + "ended-by-site.png");
    return fail("the site " + endedBySite_);
  }
  if (!room || !room->isViewLoaded()) {
    if (step_ != Step::Room)
      return fail("the room went away before the anchor closed it");
    return idle > kLongestWait ? fail("the container embedded no room") : Outcome::Running;
  }
  auto roomView = room->view();
  // The kit has given up, before or after the push went on the air, and the room tells the
  // anchor why in a tip over everything: so does the walk, at once.
  if (step_ != Step::Room && step_ != Step::Closing) {
    auto core = ZunoLiveVideoCore::sharedinstance();
    if (core && core->lastPushFailure().kind != media::PushFailure::None)
      return fail("the push to " + net::maskedAddress(core->rtmpUrl()) +
                  " failed: " + core->lastPushFailure().reason);
  }
  // While the walk only waits on the air, it looks at the room's counters once a second.
  std::shared_ptr<ZunoLiveToolBarView> toolBar;
  if (lookPace_.looksAt(now, step_ == Step::OnAir, inStep >= liveSeconds_))
    toolBar = sample(*roomView);

  switch (step_) {
    case Step::Room:
      next(Step::Pushing, now);
      break;
    case Step::Pushing:
      if (auto session = pushingSession()) {
        onAirSince_ = now;
        const auto& video = session->videoConfiguration();
        figures_.width = video.videoWidth;
        figures_.height = video.videoHeight;
        std::printf("castnova: on the air (%s, %dx%d)\n", figures_.orientation.c_str(),
                    figures_.width, figures_.height);
        std::fflush(stdout);
        if (toolBar) {
          panel_ = 0;
          next(Step::OpenPanel, now);
        } else {
          std::printf("castnova: the %s room has no tool bar; no panels to open\n",
                      figures_.orientation.c_str());
          toTabPanel(now);
        }
      } else if (idle > kLongestWait) {
        auto core = ZunoLiveVideoCore::sharedinstance();
        auto starting = core ? core->session() : nullptr;
        const std::string error = starting ? starting->lastError() : std::string();
        return fail("the stream did not reach the ingest at " +
                    net::maskedAddress(core ? core->rtmpUrl() : std::string()) + " within " +
                    std::to_string(int(kLongestWait)) + " s (" +
                    (error.empty() ? std::string("the kit told no error") : error) + ")");
      }
      break;
    case Step::OpenPanel: {
      if (!toolBar)
        return fail("the tool bar left the room");
      if (inStep < kPanelSettle)
        break;
      auto button = toolBar->button(kToolButtons[panel_].tag);
      if (!button)
        return fail("the tool bar has no button " + std::to_string(kToolButtons[panel_].tag));
      touchCentre(window, *button);
      next(Step::PanelShown, now);
      break;
    }
    case Step::PanelShown: {
      const bool fan = kToolButtons[panel_].tag == ZunoLiveToolBarView::kMoreTag;
      const bool open =
          fan ? onScreen(viewNamed(roomView, "ZunoLiveMoreOptionView")) : !onScreen(toolBar);
      if (!open) {
        if (inStep > 5)
          return fail("a tap on its button opened nothing");
        break;
      }
      if (kToolButtons[panel_].tag == ZunoLiveToolBarView::kTopicTag && figures_.topic.empty()) {
        // A hot topic goes on the stream as the anchor picks it from the list.
        auto picker =
            std::dynamic_pointer_cast<ZunoLiveTopicView>(viewNamed(roomView, "ZunoLiveTopicView"));
        auto table = picker ? picker->tableView() : nullptr;
        if (!picker || !table || picker->numberOfRows(*table, 0) == 0) {
          if (idle > kListLongest)
            return fail(std::string(picker ? "the topic picker listed no topics"
                                           : "the topic picker did not open") +
                        replyOf(ZunoServiceHosts::url(ZunoSite::Live, "Assistant/TopicList")));
          break;
        }
        picker->didSelectRow(*table, {0, 0});
        figures_.topic = ZunoLiveConfig::sharedConfig().currentLiveTopic().value_or("");
        since_ = now;
        break;
      }
      if (inStep < kPanelSettle + 0.4)
        break;
      snapshot_(prefix_ + "panel-" + std::to_string(panel_ + 1) + "-" + kToolButtons[panel_].name +
                ".png");
      next(Step::ClosingPanel, now);
      since_ = now - 10;  // the first close tap at once
      break;
    }
    case Step::ClosingPanel: {
      const bool fan = kToolButtons[panel_].tag == ZunoLiveToolBarView::kMoreTag;
      const bool closed =
          fan ? !onScreen(viewNamed(roomView, "ZunoLiveMoreOptionView")) : onScreen(toolBar);
      if (closed) {
        figures_.panels.push_back(kToolButtons[panel_].name);
        if (++panel_ == kToolButtonCount)
          toTabPanel(now);
        else
          next(Step::OpenPanel, now);
        break;
      }
      if (inStep < 1.5)
        break;
      if (attempts_ >= 4)
        return fail("taps outside it did not close it");
      // The fan closes with its own button again; a panel with a tap outside it.
      if (fan && attempts_ == 0 && toolBar)
        touchCentre(window, *toolBar->button(ZunoLiveToolBarView::kMoreTag));
      else
        touch(window, outsidePoint(window, attempts_));
      ++attempts_;
      since_ = now;
      break;
    }
    case Step::TabOpening: {
      auto tab = tabPanelOf(*room);
      if (!tab) {
        toOnAir(now);
        break;
      }
      if (tab->isShowActivity() && !tab->isAnimating()) {
        tabPage_ = 0;
        next(Step::TabPages, now);
        break;
      }
      if (inStep < 2)
        break;
      // Its pages need the room model; the swipe is tried again until it has come. A try made
      // while the app still waits on the site does not count against the limit.
      if (idle >= 2 && ++attempts_ > 6) {
        if (tab->room())
          return fail("a swipe did not slide it in");
        const std::string& fault = tab->roomFailure();
        return fail("the room model did not load" + (fault.empty() ? std::string() : ": " + fault) +
                    roomMetaCause());
      }
      swipeTabPanel(window, tab->isVertial(), true);
      since_ = now;
      break;
    }
    case Step::TabPages: {
      auto tab = tabPanelOf(*room);
      auto bar = tab ? tab->topBar() : nullptr;
      if (!tab || !bar)
        return fail("the tab panel went away");
      if (inStep < kPanelSettle + 0.4)
        break;
      const auto& titles = bar->titleButtonArray();
      snapshot_(prefix_ + "tab-" + std::to_string(tabPage_ + 1) + ".png");
      ++figures_.tabPages;
      if (++tabPage_ < titles.size()) {
        // The next page (the rankings follow the interaction page) by its title.
        touchCentre(window, *titles[tabPage_]);
        since_ = now;
      } else {
        swipeTabPanel(window, tab->isVertial(), false);
        next(Step::TabClosing, now);
      }
      break;
    }
    case Step::TabClosing: {
      auto tab = tabPanelOf(*room);
      if (!tab || (!tab->isShowActivity() && !tab->isAnimating())) {
        toOnAir(now);
      } else if (inStep > 3) {
        if (++attempts_ > 3)
          return fail("a swipe did not slide it out");
        swipeTabPanel(window, tab->isVertial(), false);
        since_ = now;
      }
      break;
    }
    case Step::OnAir:
      if (inStep >= liveSeconds_) {
        auto close = closeButtonOf(roomView);
        if (!close)
          return fail("the room has no close button");
        std::printf("castnova: closing the %s broadcast\n", figures_.orientation.c_str());
        std::fflush(stdout);
        snapshot_(prefix_ + "on-air.png");
        figures_.secondsOnAir = now - onAirSince_;
        touchCentre(window, *close);
        next(Step::Closing, now);
      }
      break;
    case Step::Closing: {
      // The stop alert asks first; the anchor confirms.
      auto alert = std::dynamic_pointer_cast<ZunoImageAlertView>(
          viewNamed(window.shared_from_this(), "ZunoImageAlertView"));
      if (alert && attempts_ == 0 && inStep >= kPanelSettle) {
        snapshot_(prefix_ + "stop-alert.png");
        closeConfirmed_ = true;
        alert->optionClick();
        attempts_ = 1;
      } else if (idle > kLongestWait) {
        return fail("the room did not end");
      }
      break;
    }
    case Step::Closed:
      return Outcome::Closed;
  }
  return Outcome::Running;
}
