#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "danmaku/ZunoLiveDanmakuViewDelegate.h"
#include "danmaku/ZunoLiveTabBaseViewController.h"
#include "model/ZunoBaseModel.h"
#include "model/ZunoLiveDanmuConfig.h"
#include "model/ZunoLiveItem.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"
#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"

class ZunoLiveDanmakuGift;
class ZunoLiveDanmakuMsg;
class ZunoLiveDanmakuView;
class ZunoLiveDanmakuWelcome;
class ZunoLiveHistoryMsg;

// The interaction page: the first page of the room's tab panel, a table of the room's recent
// traffic (viewers' comments with their badges, gifts, members' welcomes).
//
// Rows are paced, not shown as they come. Each decoded message waits in a queue; a pass every
// 0.1 s (on the main run loop in its common modes, so it goes on while the table scrolls) moves
// a number of queued rows that follows from the table's height and the server's pacing factor,
// plus every overdue row, to a pending list; the table takes the pending list over at most once
// a second (by the monotonic clock). Gifts on the room's ignore list do not become rows: they
// slide by once in a one-line strip under the table. Tapping a sender's name offers to block
// that viewer for 24 hours.
//
// Everything runs on the main thread: the message notification is posted on the main queue, the
// timer fires on the main run loop and request replies arrive there. Replies that come after the
// page is gone are dropped. Memory stays bounded in a long broadcast: the queue, the pending and
// the shown lists are capped, and the row-height cache holds only rows still in the lists.
//
//   auto page = ZunoLiveDanmakuViewController::liveDanmakuViewControllerWithRoom(roomId, ownerId);
//   page->setLiveItem(item);        // before the history reply arrives
//   page->setHasEnterFullScreen(false);
//   panel->addChildViewController(page);  // loading the view starts everything
class ZunoLiveDanmakuViewController : public ZunoLiveTabBaseViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ZunoLiveDanmakuViewDelegate {
 public:
  static constexpr double kPassInterval = 0.1;
  static constexpr double kMinUpdateInterval = 1.0;
  static constexpr double kRowUnit = 24;
  // Each message that finds kShownCap rows or more shown takes the oldest kShownTrim of them
  // away; a take-over of kShownCap pending rows or more shows only their newest kShownKeep.
  static constexpr size_t kShownCap = 100;
  static constexpr size_t kShownTrim = 50;
  static constexpr size_t kShownKeep = 50;
  // The pending list is cut to kPendingKeep when it reaches kPendingCap.
  static constexpr size_t kPendingCap = 200;
  static constexpr size_t kPendingKeep = 100;
  // Rows waiting to be paced in; the oldest go first when a burst overruns it. A history reply
  // is shown whole up to the same number of its newest rows.
  static constexpr size_t kQueueCap = 1000;
  static constexpr int64_t kRowViewTag = 99;
  static constexpr double kBottomBand = 32;
  static constexpr double kFlowingHeight = 16;
  static constexpr double kFlowingDuration = 0.3;
  static constexpr double kFlowingStay = 1.0;
  // Bounds for the server's pacing values: a factor outside them, or not a number, cannot make a
  // pass move absurd numbers of rows; a delay outside them cannot make every row overdue forever.
  static constexpr float kMaxRowFactor = 10.0f;
  static constexpr int64_t kMaxDelayCeiling = 600000;  // milliseconds

  static std::shared_ptr<ZunoLiveDanmakuViewController> liveDanmakuViewControllerWithRoom(
      const std::string& roomId,
      int64_t userId);
  ~ZunoLiveDanmakuViewController() override;

  void setLiveItem(std::shared_ptr<ZunoLiveItem> liveItem);
  // While set the page goes on receiving, queueing and pacing, but leaves the table alone.
  void setHasEnterFullScreen(bool fullScreen);
  bool hasEnterFullScreen() const { return hasEnterFullScreen_; }
  // Stops the pass timer for good.
  void closeTimer();

  // The pacing in force (the server's values after the bounds above).
  const ZunoLiveDanmuConfig& danmaConfig() const { return danmaConfig_; }
  // Rows a pass moves besides the overdue ones, for the table's current height.
  int64_t rowsPerPass() const;

  // The lists and views, for the tab panel and tests.
  const std::string& roomId() const { return roomId_; }
  int64_t userId() const { return userId_; }
  const std::deque<std::shared_ptr<ZunoBaseModel>>& danmakuQueue() const { return danmakuQueue_; }
  const std::vector<std::shared_ptr<ZunoBaseModel>>& tmpArray() const { return tmpArray_; }
  const std::vector<std::shared_ptr<ZunoBaseModel>>& danmakuArray() const { return danmakuArray_; }
  size_t heightCacheSize() const { return danmakuDic_.size(); }
  const std::shared_ptr<ZunoLiveDanmakuWelcome>& welcome() const { return welcome_; }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_; }
  std::shared_ptr<ui::View> flowingGiftBgView() const { return flowingGiftBgView_; }
  std::shared_ptr<ui::ImageView> emptyImageView() const { return emptyImageView_; }

  // One message as the notification brings it (the whole decoded JSON command).
  void handleMessage(const base::Value& message);
  // One 0.1 s pass, then the update check.
  void pass();
  // The block dialog's message for a sender name.
  static std::string blockMessageForName(const std::string& username);
  // Sends the block request for the comment's sender (the dialog's "确定").
  void blockUser(const std::shared_ptr<ZunoLiveDanmakuMsg>& msg);

  // ZunoLiveDanmakuViewDelegate
  void addToBalckList(const std::shared_ptr<ZunoLiveDanmakuMsg>& danmaku) override;

  // TableViewDataSource / TableViewDelegate
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

 protected:
  ZunoLiveDanmakuViewController(std::string roomId, int64_t userId);
  void viewDidLoad() override;

 private:
  std::shared_ptr<ZunoLiveDanmakuViewController> self();
  void layoutViews();
  void loadConfig(const std::shared_ptr<ZunoLiveDanmuConfig>& config);
  void loadHistory(const ZunoLiveHistoryMsg& history);
  void enqueue(std::shared_ptr<ZunoBaseModel> row);
  bool isOverdue(const ZunoBaseModel& row, double now) const;
  void updateCheck();
  void trimShownList();
  void forgetDroppedHeights();
  void scrollToLastRow();
  void flowGift(const std::shared_ptr<ZunoLiveDanmakuGift>& gift);
  static std::shared_ptr<ZunoLiveDanmakuMsg> commentOfInfo(const base::Value& info);

  std::string roomId_;
  int64_t userId_ = 0;
  std::shared_ptr<ZunoLiveItem> liveItem_;
  bool hasEnterFullScreen_ = false;
  std::deque<std::shared_ptr<ZunoBaseModel>> danmakuQueue_;
  std::vector<std::shared_ptr<ZunoBaseModel>> tmpArray_;
  std::vector<std::shared_ptr<ZunoBaseModel>> danmakuArray_;
  // What a row's text measured, at the width it was measured for; a row's text and font never
  // change once it is a row, so it is measured again only at another width.
  struct MeasuredRow {
    double width = 0;
    gfx::Size text;
    float height = 0;
  };
  // Measured rows; a row's entry goes when the row leaves both lists.
  std::unordered_map<const ZunoBaseModel*, MeasuredRow> danmakuDic_;
  std::optional<double> latestReloadTime_;  // monotonic seconds
  std::shared_ptr<ZunoLiveDanmakuWelcome> welcome_;
  ZunoLiveDanmuConfig danmaConfig_ = ZunoLiveDanmuConfig::defaultConfig();
  std::shared_ptr<base::Timer> timer_;
  base::ObserverToken messageObserver_;
  // Senders whose block request is under way or has succeeded.
  std::set<int64_t> blockedUserIds_;

  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ui::View> flowingGiftBgView_;
  std::shared_ptr<ui::ImageView> emptyImageView_;
  std::shared_ptr<ZunoLiveDanmakuView> danmakuView_;
};
