#pragma once

#include <memory>
#include <string>

#include "model/ZunoLiveFeed.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"
#include "tab_panel/ZunoLiveRankPage.h"

// The seven-day gift ranking ("七日榜"). It reloads on the gifts that the comment connection
// reports: at most one reload is under way and at most one is sent a second; the gifts that come
// meanwhile queue one more, sent when both allow. Each reply replaces the result, so the table
// ends with a ranking asked for after the latest gift.
class ZunoLiveFeedViewController : public ZunoLiveRankPage {
 public:
  // A crowd gives several gifts a second; a ranking a second keeps up with it.
  static constexpr double kLeastReloadGap = 1.0;
  static constexpr const char* kEmptyText = "您还未投喂道具呢，赶紧投喂就可以查看自己的排名哦~";

  static std::shared_ptr<ZunoLiveFeedViewController> liveFeedViewControllerWithRoom(
      std::string roomId);
  std::string className() const override { return "ZunoLiveFeedViewController"; }

  void viewDidLoad() override;
  void requestFeed();
  const std::shared_ptr<ZunoLiveFeed>& feed() const { return feed_; }
  // Whether a request has not been answered yet.
  bool requestInFlight() const { return inFlight_; }
  // Whether a reload waits for its turn (the one under way, or the least gap since the last).
  bool reloadWaiting() const { return reloadQueued_ || (reloadTimer_ && reloadTimer_->isValid()); }

  int64_t numberOfRows(ui::TableView& table, int64_t section) override;

 protected:
  std::shared_ptr<ui::TableViewCell> makeCell(const std::string& identifier) override;
  void fillCell(ui::TableViewCell& cell, int64_t row) override;
  void sendRequest() override { requestFeed(); }
  const char* showEventId() const override { return "live_Gifts_tab_show"; }
  std::string placeholderText() const override;

 private:
  std::shared_ptr<ZunoLiveFeed> feed_;
  base::ObserverToken giftObserver_;
  std::shared_ptr<base::Timer> reloadTimer_;
  double sentAt_ = -1;  // monotonic time of the last request sent
  bool inFlight_ = false;
  bool reloadQueued_ = false;
};
