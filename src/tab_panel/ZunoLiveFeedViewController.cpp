/*
 * Runs the seven-day gift ranking page. viewDidLoad subscribes to gift notifications on the main
 * queue, and each notification calls requestFeed. requestFeed throttles these calls so only one
 * request is in flight and sends start at least kLeastReloadGap apart. inFlight_, sentAt_,
 * reloadTimer_ and reloadQueued_ carry that state between calls. Each good reply replaces feed_,
 * which the table callbacks read.
 */
#include "tab_panel/ZunoLiveFeedViewController.h"

#include "danmaku/ZunoDanmakuNotifications.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/WeakBind.h"
#include "service/ZunoLiveTabApi.h"
#include "tab_panel/ZunoLiveFeedCell.h"

std::shared_ptr<ZunoLiveFeedViewController>
ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(std::string roomId) {
  auto page = std::make_shared<ZunoLiveFeedViewController>();
  page->setRoomId(std::move(roomId));
  return page;
}

void ZunoLiveFeedViewController::viewDidLoad() {
  ZunoLiveRankPage::viewDidLoad();
  auto& center = base::NotificationCenter::defaultCenter();
  std::weak_ptr<ZunoLiveFeedViewController> weak =
      std::dynamic_pointer_cast<ZunoLiveFeedViewController>(shared_from_this());
  // The callback is bound weakly to the page, and the observer's token is kept in giftObserver_.
  giftObserver_ = base::ObserverToken(
      center, center.addObserver(
                  this, ZunoLiveDidReceiveGiftNotification, nullptr,
                  base::bindWeak(weak, [](ZunoLiveFeedViewController& page,
                                          const base::Notification&) { page.requestFeed(); }),
                  base::DispatchQueue::main()));
}

void ZunoLiveFeedViewController::requestFeed() {
  // A burst of gifts would otherwise send a burst of full rankings; the gifts that come while
  // one is under way, or before a second has passed since the last was sent, are all counted by
  // the single reload sent after them.
  if (inFlight_ || (reloadTimer_ && reloadTimer_->isValid())) {
    reloadQueued_ = true;
    return;
  }
  const double now = base::Clock::current().monotonic();
  std::weak_ptr<ZunoLiveFeedViewController> weak =
      std::dynamic_pointer_cast<ZunoLiveFeedViewController>(shared_from_this());
  // Trace: a send at 10.0 s, then a gift at 10.3 s queues. The reply at 10.5 re-enters here, finds
  // 10.5 < 11.0 and schedules the timer for 0.5 s, which sends at 11.0.
  if (sentAt_ >= 0 && now < sentAt_ + kLeastReloadGap) {
    auto sendQueued = [](ZunoLiveFeedViewController& page, base::Timer&) {
      page.reloadTimer_.reset();
      // Gifts that queued while the timer waited are covered by this send, so the flag is cleared
      // first.
      page.reloadQueued_ = false;
      page.requestFeed();
    };
    reloadTimer_ =
        base::Timer::scheduled(sentAt_ + kLeastReloadGap - now, false,
                               base::bindWeak(weak, sendQueued), base::RunLoopMode::Common);
    return;
  }
  inFlight_ = true;
  sentAt_ = now;
  ZunoLiveTabApi::getLiveFeedWithRoomId(
      roomId(), base::bindWeak(
                    weak, [](ZunoLiveFeedViewController& page,
                             const std::shared_ptr<ZunoLiveFeed>& feed, const ZunoErrorPtr& error) {
                      // In-flight is cleared on failure too, and a queued reload still goes out,
                      // so an error does not stall later reloads. A failed reply keeps the
                      // previous feed_.
                      page.inFlight_ = false;
                      if (!error && feed) {
                        page.feed_ = feed;
                        page.resultArrived();
                      }
                      if (page.reloadQueued_) {
                        page.reloadQueued_ = false;
                        page.requestFeed();
                      }
                    }));
}

int64_t ZunoLiveFeedViewController::numberOfRows(ui::TableView&, int64_t) {
  return feed_ ? static_cast<int64_t>(feed_->list.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ZunoLiveFeedViewController::makeCell(
    const std::string& identifier) {
  return std::make_shared<ZunoLiveFeedCell>(identifier);
}

void ZunoLiveFeedViewController::fillCell(ui::TableViewCell& cell, int64_t row) {
  auto& feedCell = static_cast<ZunoLiveFeedCell&>(cell);
  feedCell.user = feed_->list[static_cast<size_t>(row)];
  feedCell.imageIndex = row;
  feedCell.wear = isOwnPlace(feed_->rank, row);
  feedCell.updateData();
}

std::string ZunoLiveFeedViewController::placeholderText() const {
  // The empty text is shown only when the reply's rank is 0.
  return feed_ && feed_->rank == 0 ? kEmptyText : "";
}
