/*
 * Runs the interaction tab of a live room: it fetches the display config and the room's recent
 * comments, then listens for live message notifications and shows comments, gifts and welcomes as
 * rows of a table. Gifts that the gift manager ignores slide through a separate band instead.
 * Incoming rows wait in danmakuQueue_, which is capped at kQueueCap. A repeating timer's pass()
 * moves a config-sized batch, plus any overdue rows, into tmpArray_. updateCheck() then copies
 * tmpArray_ into danmakuArray_, the list the table shows, by inserting rows or reloading, at most
 * once per kMinUpdateInterval. Row heights are measured by a hidden ZunoLiveDanmakuView and cached
 * in danmakuDic_ by model address and width, and a tap on a sender's name leads to a confirm
 * dialog and a blacklist request.
 */
#include "danmaku/ZunoLiveDanmakuViewController.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <unordered_set>
#include <utility>

#include "danmaku/ZunoDanmakuNotifications.h"
#include "danmaku/ZunoLiveDanmakuGift.h"
#include "danmaku/ZunoLiveDanmakuMsg.h"
#include "danmaku/ZunoLiveDanmakuView.h"
#include "danmaku/ZunoLiveDanmakuWelcome.h"
#include "gift/ZunoLiveGiftManager.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveHistoryMsg.h"
#include "model/ZunoLiveRoomInfo.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Screen.h"
#include "service/ZunoLiveTabApi.h"
#include "service/ZunoReportManager.h"
#include "uikit/ProgressHUD.h"

namespace {

// The only reuse identifier; cellForRow finds its row view inside the cell by kRowViewTag.
constexpr const char* kCellIdentifier = "Cell";
// Names of more UTF-16 units than this are cut in the block dialog.
constexpr size_t kBlockNameUnits = 11;
// Names of at most this many UTF-16 units fit on the dialog's first line; blockMessageForName
// breaks the line after a longer one.
constexpr size_t kBlockOneLineUnits = 4;

// Returns the value itself when it is an array of at least `count` entries, else null, so callers
// can index up to count-1 unchecked; a medal of four entries, say, yields null and its fields keep
// their defaults.
const base::Value* arrayWithAtLeast(const base::Value& value, size_t count) {
  return value.isArray() && value.size() >= count ? &value : nullptr;
}

// The text of a scalar entry; "" for an array, an object or null.
std::string scalarText(const base::Value& value) {
  return value.isString() || value.isNumber() ? value.stringValue() : std::string();
}

}  // namespace

// Builds the page inside a shared_ptr, which self() needs since it derives from
// shared_from_this().
std::shared_ptr<ZunoLiveDanmakuViewController>
ZunoLiveDanmakuViewController::liveDanmakuViewControllerWithRoom(const std::string& roomId,
                                                                 int64_t userId) {
  return std::shared_ptr<ZunoLiveDanmakuViewController>(
      new ZunoLiveDanmakuViewController(roomId, userId));
}

ZunoLiveDanmakuViewController::ZunoLiveDanmakuViewController(std::string roomId, int64_t userId)
    : roomId_(std::move(roomId)), userId_(userId) {}

// The timer repeats; invalidating it stops further scheduled fires once the page is gone.
ZunoLiveDanmakuViewController::~ZunoLiveDanmakuViewController() {
  if (timer_)
    timer_->invalidate();
}

// Valid only while a shared_ptr owns the page, as the factory ensures; used for weak captures and
// as the table's data source and delegate.
std::shared_ptr<ZunoLiveDanmakuViewController> ZunoLiveDanmakuViewController::self() {
  return std::static_pointer_cast<ZunoLiveDanmakuViewController>(shared_from_this());
}

// loadHistory reads this when the history reply arrives, so the anchor's own welcome is added only
// if the item is set by then.
void ZunoLiveDanmakuViewController::setLiveItem(std::shared_ptr<ZunoLiveItem> liveItem) {
  BASE_DCHECK_MAIN_THREAD();
  liveItem_ = std::move(liveItem);
}

// While true, updateCheck keeps collecting rows in tmpArray_ but leaves the table untouched.
void ZunoLiveDanmakuViewController::setHasEnterFullScreen(bool fullScreen) {
  BASE_DCHECK_MAIN_THREAD();
  hasEnterFullScreen_ = fullScreen;
}

// Stops the pacing: rows already queued stay in danmakuQueue_ and no longer move toward the table.
void ZunoLiveDanmakuViewController::closeTimer() {
  BASE_DCHECK_MAIN_THREAD();
  if (timer_)
    timer_->invalidate();
  timer_.reset();
}

// ---- Loading ---------------------------------------------------------------------------------

void ZunoLiveDanmakuViewController::viewDidLoad() {
  ZunoLiveTabBaseViewController::viewDidLoad();
  // Every callback below holds the page weakly, so a reply or timer tick that comes after the page
  // is gone does nothing.
  std::weak_ptr<ZunoLiveDanmakuViewController> weak = self();

  // The default config paces rows until the fetched one arrives; a failed fetch keeps the default.
  danmaConfig_ = ZunoLiveDanmuConfig::defaultConfig();
  ZunoLiveTabApi::getLiveDanmuConfig(base::bindWeak(
      weak, [](ZunoLiveDanmakuViewController& page,
               const std::shared_ptr<ZunoLiveDanmuConfig>& config, const ZunoErrorPtr& error) {
        if (config && !error)
          page.loadConfig(config);
      }));

  layoutViews();

  // Cleared after layoutViews and before the history request, so history and pacing start from
  // empty lists.
  danmakuQueue_.clear();
  tmpArray_.clear();
  danmakuArray_.clear();
  danmakuDic_.clear();

  ZunoLiveTabApi::getLiveRoomMsgWithRoomId(
      roomId_, base::bindWeak(weak, [](ZunoLiveDanmakuViewController& page,
                                       const std::shared_ptr<ZunoLiveHistoryMsg>& history,
                                       const ZunoErrorPtr& error) {
        if (history && !error)
          page.loadHistory(*history);
      }));

  timer_ = base::Timer::scheduled(
      kPassInterval, true,
      base::bindWeak(weak, [](ZunoLiveDanmakuViewController& page, base::Timer&) { page.pass(); }),
      base::RunLoopMode::Common);
  // fire() runs one pass right away instead of waiting for the first interval.
  timer_->fire();

  ZunoReportManager::sendCustomReportWithEid(base::Value("live_interaction_tab_show"),
                                             base::Value(std::string()));

  auto& center = base::NotificationCenter::defaultCenter();
  // The observer is added last, after layoutViews, so handleMessage never runs from this path
  // before tableView_ exists.
  messageObserver_ = base::ObserverToken(
      center, center.addObserver(this, ZunoLiveDidReceiveMessageNotification, nullptr,
                                 base::bindWeak(weak, [](ZunoLiveDanmakuViewController& page,
                                                         const base::Notification& note) {
                                   page.handleMessage(note.userInfo);
                                 })));
}

void ZunoLiveDanmakuViewController::layoutViews() {
  auto page = view();
  const gfx::Rect bounds = page->bounds();
  const double width = bounds.width();

  // The table leaves kBottomBand free at the bottom, and its height is never below zero for a
  // small view.
  tableView_ = std::make_shared<ui::TableView>(
      gfx::Rect{0, 0, width, std::max(0.0, bounds.height() - kBottomBand)},
      ui::TableViewStyle::Plain);
  tableView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  tableView_->setBackgroundColor(gfx::Color::clearColor());
  tableView_->registerCell(kCellIdentifier, [](const std::string& identifier) {
    return std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
  });
  tableView_->setDataSource(self());
  tableView_->setTableDelegate(self());
  page->addSubview(tableView_);

  // The flowing gift band sits 8 points above the bottom edge; it clips, so a line outside its
  // bounds is hidden.
  flowingGiftBgView_ =
      ui::View::make({0, bounds.height() - 8 - kFlowingHeight, width, kFlowingHeight});
  flowingGiftBgView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth |
                                          ui::AutoresizingFlexibleTopMargin);
  flowingGiftBgView_->setClipsToBounds(true);
  page->addSubview(flowingGiftBgView_);

  const ui::Screen& screen = ui::Screen::main();
  const gfx::Size portrait = screen.portraitSize();
  // A phone whose longer portrait side is under 568 points gets the other empty image.
  const bool smallPhone = screen.idiom() == ui::UserInterfaceIdiom::Phone &&
                          std::max(portrait.width, portrait.height) < 568;
  emptyImageView_ = std::make_shared<ui::ImageView>(
      gfx::Image::named(smallPhone ? "live_seempty_ico" : "live_fansempty_ico"));
  emptyImageView_->sizeToFit();
  emptyImageView_->setCenter({bounds.midX(), bounds.midY()});
  emptyImageView_->setAutoresizingMask(
      ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin |
      ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
  page->addSubview(emptyImageView_);

  // Measures rows only; it is never seen.
  danmakuView_ = ZunoLiveDanmakuView::make({0, 0, width, 0});
  danmakuView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  danmakuView_->setHidden(true);
  page->addSubview(danmakuView_);
}

void ZunoLiveDanmakuViewController::loadConfig(const std::shared_ptr<ZunoLiveDanmuConfig>& config) {
  // Works on a copy, so a NaN factor or an out-of-range delay from the server never reaches
  // pass(); a factor of -1, say, becomes 0, which makes rowsPerPass answer 0.
  ZunoLiveDanmuConfig bounded = *config;
  float factor = bounded.refresh_row_factor;
  if (std::isnan(factor))
    factor = ZunoLiveDanmuConfig::defaultConfig().refresh_row_factor;
  bounded.refresh_row_factor = std::clamp(factor, 0.0f, kMaxRowFactor);
  bounded.max_delay = std::clamp<int64_t>(bounded.max_delay, 0, kMaxDelayCeiling);
  danmaConfig_ = bounded;
}

void ZunoLiveDanmakuViewController::loadHistory(const ZunoLiveHistoryMsg& history) {
  // The history is shown whole; only a reply longer than any room keeps (each shown row is
  // measured) is cut to its newest rows.
  const size_t skipped = history.room.size() > kQueueCap ? history.room.size() - kQueueCap : 0;
  // History rows go straight into tmpArray_, bypassing danmakuQueue_ and the pacing.
  for (const auto& entry : std::span(history.room).subspan(skipped)) {
    if (!entry)
      continue;
    auto msg = std::make_shared<ZunoLiveDanmakuMsg>();
    msg->danmaku = entry->text;
    msg->userid = entry->uid;
    msg->username = entry->nickname;
    // The room's owner gets no admin tag.
    msg->ishousing = entry->isadmin == 1 && entry->uid != userId_ ? 1 : 0;
    msg->isvip = entry->vip;
    msg->issvip = entry->svip;
    // The medal needs at least five entries, with level at 0, name at 1 and colour at 4; a shorter
    // one leaves those fields at their defaults.
    if (const base::Value* medal = arrayWithAtLeast(entry->medal, 5)) {
      msg->mlevel = (*medal)[0].intValue();
      msg->mname = scalarText((*medal)[1]);
      msg->mcolor = (*medal)[4].intValue();
    }
    if (const base::Value* level = arrayWithAtLeast(entry->user_level, 3)) {
      msg->ullevel = (*level)[0].intValue();
      msg->level = (*level)[1].intValue();
      msg->ulcolor = (*level)[2].intValue();
    }
    tmpArray_.push_back(std::move(msg));
  }

  // The anchor's own welcome, when the anchor is a member. It carries the anchor's name and id,
  // so it reads like any welcome and the server's welcome of the anchor is not shown twice.
  if (liveItem_) {
    // A missing flag reads as empty and matches neither branch, so no welcome is made.
    const std::string vip = liveItem_->vip.value_or("");
    const std::string svip = liveItem_->svip.value_or("");
    std::shared_ptr<ZunoLiveDanmakuWelcome> own;
    // Super membership is tested first; the other flag is still parsed as a number, so vip "1"
    // with svip "1" sets both flags.
    if (svip == "1") {
      own = std::make_shared<ZunoLiveDanmakuWelcome>();
      own->svip = 1;
      own->vip = base::Value(vip).intValue();
    } else if (vip == "1") {
      own = std::make_shared<ZunoLiveDanmakuWelcome>();
      own->vip = 1;
      own->svip = base::Value(svip).intValue();
    }
    if (own) {
      own->uname = liveItem_->uname.value_or("");
      own->uid = base::Value(liveItem_->mid.value_or("")).intValue();
      welcome_ = own;
      // Unlike the history rows, it goes through the queue, so it appears on a later pass after
      // them.
      enqueue(own);
    }
  }

  // The whole history is shown at once with a reload rather than row inserts.
  danmakuArray_ = tmpArray_;
  tableView_->reloadData();
  scrollToLastRow();
}

// ---- Messages --------------------------------------------------------------------------------

std::shared_ptr<ZunoLiveDanmakuMsg> ZunoLiveDanmakuViewController::commentOfInfo(
    const base::Value& info) {
  // info must be an array of at least five entries; each inner block is read only when it is long
  // enough, so a partial message yields a comment with default fields.
  if (!arrayWithAtLeast(info, 5))
    return nullptr;
  auto msg = std::make_shared<ZunoLiveDanmakuMsg>();
  // The header block must have eight entries, though only index 4, the timestamp, is read.
  if (const base::Value* head = arrayWithAtLeast(info[0], 8))
    msg->timestamp = (*head)[4].intValue();
  msg->danmaku = scalarText(info[1]);
  if (const base::Value* user = arrayWithAtLeast(info[2], 5)) {
    msg->userid = (*user)[0].intValue();
    msg->username = scalarText((*user)[1]);
    msg->ishousing = (*user)[2].intValue();
    msg->isvip = (*user)[3].intValue();
    msg->issvip = (*user)[4].intValue();
  }
  if (const base::Value* medal = arrayWithAtLeast(info[3], 5)) {
    msg->mlevel = (*medal)[0].intValue();
    msg->mname = scalarText((*medal)[1]);
    msg->roomname = scalarText((*medal)[2]);
    msg->roomid = (*medal)[3].intValue();
    msg->mcolor = (*medal)[4].intValue();
  }
  if (const base::Value* level = arrayWithAtLeast(info[4], 3)) {
    msg->ullevel = (*level)[0].intValue();
    msg->level = (*level)[1].intValue();
    msg->ulcolor = (*level)[2].intValue();
  }
  return msg;
}

void ZunoLiveDanmakuViewController::handleMessage(const base::Value& message) {
  BASE_DCHECK_MAIN_THREAD();
  // Runs for every notification, before its type is checked, so the shown list is trimmed even
  // when the message is dropped.
  trimShownList();
  if (!message.isDictionary())
    return;
  const std::string cmd = scalarText(message["cmd"]);
  if (cmd == "DANMU_MSG") {
    auto msg = commentOfInfo(message["info"]);
    // Comments with no name or no text are dropped.
    if (msg && !msg->username.empty() && !msg->danmaku.empty())
      enqueue(msg);
  } else if (cmd == "SEND_GIFT") {
    auto gift = ZunoBaseModel::fromValue<ZunoLiveDanmakuGift>(message["data"]);
    if (!gift || gift->uname.empty())
      return;
    // A gift the manager ignores for this id and count slides through the band and never enters
    // the list.
    if (ZunoLiveGiftManager::sharedGiftManager().ignoreGiftWithId(gift->giftId, gift->num))
      flowGift(gift);
    else
      enqueue(gift);
  } else if (cmd == "WELCOME") {
    auto welcome = ZunoBaseModel::fromValue<ZunoLiveDanmakuWelcome>(message["data"]);
    if (!welcome || welcome->uname.empty())
      return;
    // Skips the server's welcome for the anchor that loadHistory already added.
    if (welcome_ && welcome_->uid == welcome->uid)
      return;
    enqueue(welcome);
  }
}

// Evicts from the front, the oldest end: with kQueueCap rows queued, one more push drops the head.
void ZunoLiveDanmakuViewController::enqueue(std::shared_ptr<ZunoBaseModel> row) {
  danmakuQueue_.push_back(std::move(row));
  while (danmakuQueue_.size() > kQueueCap)
    danmakuQueue_.pop_front();
}

void ZunoLiveDanmakuViewController::trimShownList() {
  // Acts only once danmakuArray_ reaches kShownCap rows; the oldest kShownTrim then go and the
  // table reloads, since every row index shifts.
  if (danmakuArray_.size() < kShownCap)
    return;
  danmakuArray_.erase(danmakuArray_.begin(), danmakuArray_.begin() + kShownTrim);
  forgetDroppedHeights();
  if (tableView_) {
    tableView_->reloadData();
    scrollToLastRow();
  }
}

void ZunoLiveDanmakuViewController::flowGift(const std::shared_ptr<ZunoLiveDanmakuGift>& gift) {
  if (!flowingGiftBgView_)
    return;
  // Removes any previous line, so the band holds at most one gift line.
  while (!flowingGiftBgView_->subviews().empty())
    flowingGiftBgView_->subviews().back()->removeFromSuperview();
  const double width = tableView_ ? tableView_->bounds().width() : view()->bounds().width();
  // Starts one band height below the band, out of sight because the band clips, and slides up to y
  // 0.
  auto line = ZunoLiveDanmakuView::make({0, kFlowingHeight, width, kFlowingHeight});
  flowingGiftBgView_->addSubview(line);
  ui::View::animate(kFlowingDuration, [&] { line->setFrame({0, 0, width, kFlowingHeight}); });
  line->updateFlowingGiftData(gift);
  std::weak_ptr<ZunoLiveDanmakuView> weakLine = line;
  // After kFlowingStay the line slides out through the top; the weak capture makes this do nothing
  // if the line no longer exists by then.
  base::DispatchQueue::main()->after(kFlowingStay, [weakLine, width] {
    if (auto shown = weakLine.lock()) {
      ui::View::animate(kFlowingDuration, [&] {
        shown->setFrame({0, -kFlowingHeight, width, kFlowingHeight});
      });
    }
  });
}

// ---- Pacing ----------------------------------------------------------------------------------

int64_t ZunoLiveDanmakuViewController::rowsPerPass() const {
  // Rows per pass scale with the table height in kRowUnit steps times refresh_row_factor; a zero
  // height or factor gives 0.
  const double height = tableView_ ? tableView_->frame().height() : 0;
  const double rows = height / kRowUnit * static_cast<double>(danmaConfig_.refresh_row_factor);
  if (!std::isfinite(rows) || rows <= 0)
    return 0;
  // No pass moves more rows than a queue can hold.
  return static_cast<int64_t>(std::min(rows, static_cast<double>(kQueueCap)));
}

// Welcomes and any other model count as overdue, so they leave the queue on the next pass.
bool ZunoLiveDanmakuViewController::isOverdue(const ZunoBaseModel& row, double now) const {
  int64_t timestamp = 0;
  if (const auto* msg = dynamic_cast<const ZunoLiveDanmakuMsg*>(&row))
    timestamp = msg->timestamp;
  else if (const auto* gift = dynamic_cast<const ZunoLiveDanmakuGift*>(&row))
    timestamp = gift->timestamp;
  else
    return true;  // a welcome never waits
  // Age is truncated and max_delay is divided by 1000 in integers: with max_delay 2500 the limit
  // is 2, so an age of 2.9 becomes 2 and waits, while 3.1 becomes 3 and moves.
  const double age = std::trunc(now - static_cast<double>(timestamp));
  return age > static_cast<double>(danmaConfig_.max_delay / 1000);
}

void ZunoLiveDanmakuViewController::pass() {
  BASE_DCHECK_MAIN_THREAD();
  const int64_t n = rowsPerPass();
  const double now = base::Clock::current().wallTime();
  std::deque<std::shared_ptr<ZunoBaseModel>> staying;
  int64_t position = 0;
  // Rows at positions 0 through n move to tmpArray_, plus any later row that is overdue; the rest
  // keep their order in staying. With n 0 the head row still moves on each pass.
  for (auto& row : danmakuQueue_) {
    if (position <= n || isOverdue(*row, now))
      tmpArray_.push_back(std::move(row));
    else
      staying.push_back(std::move(row));
    ++position;
  }
  // After the swap, the queue holds only the rows that stay.
  danmakuQueue_.swap(staying);
  updateCheck();
}

void ZunoLiveDanmakuViewController::updateCheck() {
  // Equal sizes mean no new rows have arrived since the last update.
  if (tmpArray_.size() == danmakuArray_.size())
    return;
  // Once kPendingCap is reached, only the newest kPendingKeep pending rows are kept, so a long
  // full-screen stretch cannot grow tmpArray_ without bound.
  if (tmpArray_.size() >= kPendingCap) {
    tmpArray_.erase(tmpArray_.begin(), tmpArray_.end() - kPendingKeep);
    forgetDroppedHeights();
  }
  // In full screen, rows keep collecting and reach the table on the first pass after full screen
  // ends.
  if (hasEnterFullScreen_ || !tableView_)
    return;
  const double now = base::Clock::current().monotonic();
  // No table update happens within kMinUpdateInterval of the last one; the rows wait in tmpArray_
  // and a later pass catches them.
  if (latestReloadTime_ && now - *latestReloadTime_ <= kMinUpdateInterval)
    return;
  latestReloadTime_ = now;

  if (tmpArray_.size() < kShownCap) {
    if (tmpArray_.size() <= danmakuArray_.size())
      return;
    // The new rows are the tail beyond what is shown: with 10 shown and 13 pending, rows 10, 11
    // and 12 are inserted.
    const int64_t shown = static_cast<int64_t>(danmakuArray_.size());
    const int64_t added = static_cast<int64_t>(tmpArray_.size()) - shown;
    std::vector<ui::IndexPath> paths;
    paths.reserve(static_cast<size_t>(added));
    for (int64_t row = shown; row < shown + added; ++row)
      paths.push_back({0, row});
    // Assigned before the batch, so the data source already reports the new count when the inserts
    // are applied.
    danmakuArray_ = tmpArray_;
    tableView_->performBatchUpdates(
        [&] { tableView_->insertRows(paths, ui::TableViewRowAnimation::Fade); });
  } else {
    // At kShownCap or more, only the newest kShownKeep rows stay and the table reloads, as
    // dropping the head shifts every index.
    tmpArray_.erase(tmpArray_.begin(), tmpArray_.end() - kShownKeep);
    danmakuArray_ = tmpArray_;
    forgetDroppedHeights();
    tableView_->reloadData();
  }
  // Follows the newest row only while the user is not scrolling, so reading older rows is not
  // interrupted.
  if (!tableView_->isDragging() && !tableView_->isDecelerating())
    scrollToLastRow();
}

// Entries are keyed by model address, so one left over for a freed model could match a later model
// at the same address; dropping entries for rows in neither list also bounds the map.
void ZunoLiveDanmakuViewController::forgetDroppedHeights() {
  if (danmakuDic_.empty())
    return;
  std::unordered_set<const ZunoBaseModel*> kept;
  kept.reserve(tmpArray_.size() + danmakuArray_.size());
  for (const auto& row : tmpArray_)
    kept.insert(row.get());
  for (const auto& row : danmakuArray_)
    kept.insert(row.get());
  std::erase_if(danmakuDic_, [&](const auto& entry) { return !kept.count(entry.first); });
}

// Scrolls with animation to the last shown row; does nothing on an empty list.
void ZunoLiveDanmakuViewController::scrollToLastRow() {
  if (!tableView_ || danmakuArray_.empty())
    return;
  tableView_->scrollToRow({0, static_cast<int64_t>(danmakuArray_.size()) - 1},
                          ui::TableViewScrollPosition::Bottom, true);
}

// ---- Table -----------------------------------------------------------------------------------

int64_t ZunoLiveDanmakuViewController::numberOfRows(ui::TableView&, int64_t) {
  // The empty image is shown whenever the table asks for a count and the list is empty.
  if (emptyImageView_)
    emptyImageView_->setHidden(!danmakuArray_.empty());
  return static_cast<int64_t>(danmakuArray_.size());
}

std::optional<double> ZunoLiveDanmakuViewController::heightForRow(ui::TableView&,
                                                                  ui::IndexPath indexPath) {
  // Out-of-range rows, null rows and models that are not rows get height 0 and are never cached.
  if (indexPath.row < 0 || static_cast<size_t>(indexPath.row) >= danmakuArray_.size())
    return 0.0;
  const auto& row = danmakuArray_[static_cast<size_t>(indexPath.row)];
  if (!danmakuView_ || !row)
    return 0.0;
  const double width = danmakuView_->bounds().width();
  auto cached = danmakuDic_.find(row.get());
  // A cached height is used only at the width it was measured for.
  if (cached != danmakuDic_.end() && cached->second.width == width)
    return static_cast<double>(cached->second.height);
  if (!ZunoLiveDanmakuView::isRow(*row))
    return 0.0;
  const gfx::Size text = danmakuView_->sizeForRowWithDanmaku(*row);
  const double height = text.height + 8;
  // The negated test also catches NaN, which is then never cached.
  if (!(height > 0))
    return 0.0;
  // The float is both stored and returned, so a fresh answer and later cached ones are the same
  // value.
  const float stored = static_cast<float>(height);
  danmakuDic_[row.get()] = {width, text, stored};
  return static_cast<double>(stored);
}

std::shared_ptr<ui::TableViewCell> ZunoLiveDanmakuViewController::cellForRow(
    ui::TableView& table,
    ui::IndexPath indexPath) {
  auto cell = table.dequeueReusableCell(kCellIdentifier, indexPath);
  cell->setBackgroundColor(gfx::Color::clearColor());
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto content = cell->contentView();
  const double height = heightForRow(table, indexPath).value_or(0);
  // Cells are reused: the row view is found by its tag, or else made once and added.
  auto rowView = std::dynamic_pointer_cast<ZunoLiveDanmakuView>(content->viewWithTag(kRowViewTag));
  if (!rowView) {
    rowView = ZunoLiveDanmakuView::make({0, 0, view()->bounds().width(), height});
    rowView->setTag(kRowViewTag);
    rowView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    content->addSubview(rowView);
  } else {
    rowView->setFrame({0, 0, view()->bounds().width(), height});
  }
  // Set on each use of the cell, so a tap on the name reaches this page's addToBalckList.
  rowView->setDelegate(self());
  if (indexPath.row >= 0 && static_cast<size_t>(indexPath.row) < danmakuArray_.size()) {
    const auto& row = danmakuArray_[static_cast<size_t>(indexPath.row)];
    // The row was measured for its height; the cell takes that measure when it is as wide.
    std::optional<gfx::Size> measured;
    // The cached text size is passed only when the cell is exactly the measured width, which lets
    // updateData skip measuring; otherwise it measures again.
    if (auto found = danmakuDic_.find(row.get());
        found != danmakuDic_.end() && found->second.width == rowView->bounds().width())
      measured = found->second.text;
    rowView->updateData(row, measured);
  }
  return cell;
}

void ZunoLiveDanmakuViewController::didSelectRow(ui::TableView& table, ui::IndexPath indexPath) {
  // Selection is cleared at once; name taps are handled by the row view's own recogniser, not
  // here.
  table.deselectRow(indexPath, true);
}

// ---- Blocking --------------------------------------------------------------------------------

std::string ZunoLiveDanmakuViewController::blockMessageForName(const std::string& username) {
  // Length counts UTF-16 units: up to 4 the question stays on one line, up to 11 it breaks after
  // the name, and beyond that the name is cut to its first 11 units plus "..", so a 15-unit name
  // shows 11.
  const size_t units = base::Text::utf16Length(username);
  const std::string lead = "添加后，房间内所有人都看不到此人发言\n您确定要将“";
  if (units <= kBlockOneLineUnits)
    return lead + username + "”封禁24小时么？";
  if (units <= kBlockNameUnits)
    return lead + username + "”\n封禁24小时么？";
  return lead + std::string(base::Text::prefixUtf16(username, kBlockNameUnits)) +
         "..”\n封禁24小时么？";
}

// Asks for confirmation first; only the destructive action blocks, holding the page weakly and the
// message strongly until the alert is gone.
void ZunoLiveDanmakuViewController::addToBalckList(
    const std::shared_ptr<ZunoLiveDanmakuMsg>& danmaku) {
  BASE_DCHECK_MAIN_THREAD();
  if (!danmaku)
    return;
  auto alert = ui::AlertController::make("加入黑名单", blockMessageForName(danmaku->username),
                                         ui::AlertControllerStyle::Alert);
  alert->addAction(ui::AlertAction::make("取消", ui::AlertActionStyle::Default, nullptr));
  std::weak_ptr<ZunoLiveDanmakuViewController> weak = self();
  alert->addAction(ui::AlertAction::make("确定", ui::AlertActionStyle::Destructive,
                                         [weak, danmaku](ui::AlertAction&) {
                                           if (auto page = weak.lock())
                                             page->blockUser(danmaku);
                                         }));
  presentViewController(alert, true);
}

void ZunoLiveDanmakuViewController::blockUser(const std::shared_ptr<ZunoLiveDanmakuMsg>& msg) {
  BASE_DCHECK_MAIN_THREAD();
  if (!msg)
    return;
  // Blocking acts on the anchor's own room: it needs the login session and the room.
  ZunoLiveConfig& config = ZunoLiveConfig::sharedConfig();
  const auto roomInfo = config.roomInfo();
  // A missing or empty access key, or no room info, shows a login prompt and sends nothing.
  if (!config.accessKey() || config.accessKey()->empty() || !roomInfo) {
    ProgressHUD::showError("请先登录");
    return;
  }
  const int64_t uid = msg->userid;
  // A second tap while the first request runs, or after it succeeded, sends nothing more.
  if (!blockedUserIds_.insert(uid).second)
    return;
  std::weak_ptr<ZunoLiveDanmakuViewController> weak = self();
  // The request uses the room id from the shared config, not roomId_.
  ZunoLiveTabApi::addBlackList(std::to_string(uid), std::to_string(roomInfo->roomId),
                               [weak, uid](const ZunoResultPtr& result, const ZunoErrorPtr& error) {
                                 if (!error && result) {
                                   ProgressHUD::showSuccess("已加入黑名单");
                                   return;
                                 }
                                 // On an error or an empty result, the id is released while the
                                 // page still exists, so a later tap may try again.
                                 if (auto page = weak.lock())
                                   page->blockedUserIds_.erase(uid);
                                 // Prefers the server's mMsg, then the error's description; with
                                 // neither an error nor a result the message is empty.
                                 ProgressHUD::showError(error && error->mMsg() ? *error->mMsg()
                                                        : error ? error->showErrorDescription()
                                                                : std::string());
                               });
}
