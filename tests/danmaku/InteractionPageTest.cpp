/*
 * Drives the danmaku interaction page end to end against a simulated site. Each test scripts the
 * site's pacing and history replies, loads the page as a window's root, posts live messages
 * through the default notification center, and advances a manual clock so the page's timer passes
 * run. Rows travel from the queue (danmakuQueue) into the pending list (tmpArray), and from there
 * into the shown list (danmakuArray) that backs the table. The fixture's clock, simulated site and
 * window are shared by every step of a test. TearDown hides the window and resets the shared gift
 * manager, so one test's ignore list or catalogue does not reach the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuNotifications.h"
#include "danmaku/ZunoLiveDanmakuGift.h"
#include "danmaku/ZunoLiveDanmakuMsg.h"
#include "danmaku/ZunoLiveDanmakuViewController.h"
#include "danmaku/ZunoLiveDanmakuWelcome.h"
#include "gift/ZunoLiveGiftManager.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "platform/base/Json.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Screen.h"
#include "site-sim/CrowdPictures.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/ViewerCrowd.h"
#include "tests/app/ZunoShellTestSite.h"
#include "uikit/ProgressHUD.h"

namespace {

using sitesim::JsonEnvelope;

// Builds a DANMU_MSG in the shape the page decodes. info[0] carries the send time at index 4,
// truncated to whole seconds. info[1] is the text, info[2] starts with the user id and name,
// info[3] holds the medal level, name and colour, and info[4] starts with the user level. The
// decoding test checks each of these fields.
base::Value comment(const std::string& name, const std::string& text, double timestamp) {
  return base::Value::dictionary(
      {{"cmd", "DANMU_MSG"},
       {"info",
        base::Value::array({base::Value::array({0, 1, 25, 16777215, static_cast<int64_t>(timestamp),
                                                -1, 0, "c0ffee"}),
                            text, base::Value::array({1001, name, 0, 0, 0}),
                            base::Value::array({3, "medal", "anchor", 1000, 0x61c05a}),
                            base::Value::array({9, 0, 0x969696})})}});
}

// SEND_GIFT and WELCOME messages carry their payload under "data" rather than "info".
base::Value command(const char* cmd, base::Value data) {
  return base::Value::dictionary({{"cmd", cmd}, {"data", std::move(data)}});
}

// The page takes the message in during this call. Tests that close the page's timer can therefore
// read danmakuQueue straight after posting.
void post(const base::Value& message) {
  base::NotificationCenter::defaultCenter().post(ZunoLiveDidReceiveMessageNotification, nullptr,
                                                 message);
}

class InteractionPageTest : public ::testing::Test {
 protected:
  // The gift manager is a shared singleton, so an ignore list or catalogue set by one test would
  // otherwise stay in place for the next.
  void TearDown() override {
    if (window_)
      window_->setHidden(true);
    ZunoLiveGiftManager::sharedGiftManager().resetForTesting();
  }

  // A page of the demo room as the window's root, once its pacing and history have arrived.
  std::shared_ptr<ZunoLiveDanmakuViewController> load(std::shared_ptr<ZunoLiveItem> item = nullptr,
                                                      size_t historyRows = 1) {
    // The window fills the main screen. Its 667-point height is why the table comes out at 667 -
    // 32 in the pass test.
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    auto page = ZunoLiveDanmakuViewController::liveDanmakuViewControllerWithRoom(
        std::to_string(sitesim::SiteState::kDemoRoomId), sitesim::SiteState::kDemoMid);
    page->setLiveItem(std::move(item));
    window_->setRootViewController(page);
    window_->makeKeyAndVisible();
    // The wait needs both the history row count and this script's max_delay. Each pacing() script
    // picks a max_delay distinct from the defaults, so a match proves the scripted reply arrived
    // rather than a default config.
    const auto expectedDelay = expectedMaxDelay_;
    // A timeout only fails the expectation and the page is still returned, so the message reports
    // how many history rows did arrive.
    EXPECT_TRUE(ZunoShellTestSite::waitFor([&] {
      return page->danmakuArray().size() == historyRows &&
             page->danmaConfig().max_delay == expectedDelay;
    })) << "history "
        << page->danmakuArray().size();
    return page;
  }
  // A page whose history holds `rows` comments, "row 0" the oldest, once `shown` of them show.
  std::shared_ptr<ZunoLiveDanmakuViewController> loadWithHistory(size_t rows, size_t shown) {
    // Rows are appended oldest first, so "row N" names each row's position in the history.
    nlohmann::ordered_json room = nlohmann::ordered_json::array();
    for (size_t i = 0; i < rows; ++i)
      room.push_back({{"text", "row " + std::to_string(i)}, {"uid", 11}, {"nickname", "土豪"}});
    // This replaces the simulator's default one-row history for the next load.
    site_.http().script(
        "GET", "/live/AppRoom/msg",
        JsonEnvelope::ok({{"room", room}, {"admin", nlohmann::ordered_json::array()}}).reply());
    // Looping tests load a fresh page each round, so the previous page's window is hidden before a
    // new one becomes key.
    if (window_)
      window_->setHidden(true);
    return load(nullptr, shown);
  }
  // The text of the shown list's row at `index` ("" for a row that is no comment).
  static std::string shownText(const ZunoLiveDanmakuViewController& page, size_t index) {
    // The cast yields null for gift and welcome rows, which is why those read as "".
    auto row = std::dynamic_pointer_cast<ZunoLiveDanmakuMsg>(page.danmakuArray().at(index));
    return row ? row->danmaku : std::string();
  }
  // The page waits for the reply by its max_delay, so each script gives one the defaults
  // (5000) do not have.
  void pacing(const nlohmann::ordered_json& data, int64_t expectedDelay) {
    site_.http().script("GET", "/live/appRoom/danmuConfig", JsonEnvelope::ok(data).reply());
    expectedMaxDelay_ = expectedDelay;
  }
  double now() const { return base::Clock::current().wallTime(); }
  // Advancing the manual clock lets due timer passes run. Laying the window out afterwards makes
  // the table's rows and heights reflect that pass before the test reads them.
  void advance(double seconds) {
    clock_.advance(seconds);
    window_->layoutIfNeeded();
  }

  base::ScopedManualClock clock_;
  ZunoShellTestSite site_;
  std::shared_ptr<ui::Window> window_;
  // When no pacing is scripted, this is the max_delay that load() waits for.
  int64_t expectedMaxDelay_ = 3000;  // the simulator's pacing
};

TEST_F(InteractionPageTest, APassMovesRowsByTheTableHeightPlusEveryOverdueRow) {
  // Worked example: the table is 635 high, and 635 / 24 × 0.08 ≈ 2.1, giving 2 rows per pass. The
  // stale comment is 10 s old, beyond the 4.9 s max_delay, so it is overdue.
  pacing({{"refresh_row_factor", 0.08}, {"refresh_rate", 100}, {"max_delay", 4900}}, 4900);
  auto page = load();
  EXPECT_EQ(page->tableView()->frame().height(), 667 - 32);
  EXPECT_EQ(page->rowsPerPass(), 2);  // 635 / 24 x 0.08
  for (int i = 0; i < 6; ++i)
    post(comment("viewer", "fresh " + std::to_string(i), now()));
  post(comment("late", "stale", now() - 10));
  // One refresh_rate of 100 ms runs one pass. That pass takes rowsPerPass + 1 = 3 fresh rows plus
  // the overdue one, so of the 7 posted, 3 stay queued.
  advance(0.1);
  EXPECT_EQ(page->danmakuQueue().size(), 3u);
  ASSERT_EQ(page->tmpArray().size(), 5u);
  auto last = std::dynamic_pointer_cast<ZunoLiveDanmakuMsg>(page->tmpArray().back());
  ASSERT_TRUE(last);
  EXPECT_EQ(last->danmaku, "stale") << "the overdue row went past the three ahead of it";
}

TEST_F(InteractionPageTest, RowsWithoutASendTimeAreOverdueAtOnce) {
  // Without a factor rowsPerPass is 0, so a pass moves a single punctual row plus whatever is
  // overdue.
  pacing({{"refresh_rate", 100}, {"max_delay", 4900}}, 4900);  // no factor: one row a pass
  auto page = load();
  EXPECT_EQ(page->rowsPerPass(), 0);
  post(comment("a", "one", now()));
  post(comment("b", "two", now()));
  base::Value noTime = comment("c", "three", now());
  // Swaps the first info entry for one the page reads as having no send time, which makes the row
  // overdue at once.
  noTime.set("info", [&] {
    base::Value info = noTime["info"];
    info.arrayItems()[0] = base::Value::array({0, 1, 25, 16777215, 1767225600, -1, 0});
    return info;
  }());
  post(noTime);
  post(
      command("SEND_GIFT", base::Value::dictionary({{"uname", "fan"}, {"giftId", 2}, {"num", 1}})));
  // After the pass the pending list holds history, "one", "three" and the gift. The gift carries
  // no send time either, so only "two" is still queued.
  advance(0.1);
  ASSERT_EQ(page->tmpArray().size(), 4u);
  EXPECT_EQ(std::dynamic_pointer_cast<ZunoLiveDanmakuMsg>(page->tmpArray()[2])->danmaku, "three");
  EXPECT_TRUE(std::dynamic_pointer_cast<ZunoLiveDanmakuGift>(page->tmpArray()[3]));
  EXPECT_EQ(page->danmakuQueue().size(), 1u);
}

TEST_F(InteractionPageTest, TheTableTakesRowsOverAtMostOnceASecond) {
  auto page = load();
  for (const char* text : {"one", "two", "three"})
    post(comment("viewer", text, now()));
  advance(0.1);
  // The first pass already differs from the shown list, so the table takes its rows at once; that
  // update starts the one-second gap.
  ASSERT_EQ(page->danmakuArray().size(), 4u) << "the first update comes at the first difference";
  EXPECT_EQ(std::dynamic_pointer_cast<ZunoLiveDanmakuMsg>(page->danmakuArray()[3])->danmaku,
            "three");
  EXPECT_EQ(page->tableView()->numberOfRows(0), 4);
  EXPECT_TRUE(page->emptyImageView()->isHidden());
  post(comment("viewer", "four", now()));
  // At 0.95 s after the update "four" is pending but not shown. At 1.05 s the next update shows
  // it.
  advance(0.95);
  EXPECT_EQ(page->tmpArray().size(), 5u);
  EXPECT_EQ(page->danmakuArray().size(), 4u);
  advance(0.1);  // 1.05 s after the last update
  EXPECT_EQ(page->danmakuArray().size(), 5u);
  EXPECT_EQ(page->tableView()->numberOfRows(0), 5);
}

// A message of any command that finds 100 shown rows or more takes the oldest 50 away: 120
// become 70, and 70 stay until the list has grown to 100 again.
TEST_F(InteractionPageTest, TheShownListLosesItsOldestFiftyToTheNextMessageOfAnyCommand) {
  // shown is the number of rows on display before the message arrives, and left is the number
  // after the cut.
  struct Case {
    size_t shown;
    size_t left;
  };
  // The cases straddle the 100 threshold. For 160: the oldest 50 go, so "row 50" through "row 159"
  // stay; since 110 is still ≥ 100, the next comment cuts again to 60.
  for (const Case c : {Case{99, 99}, Case{100, 50}, Case{120, 70}, Case{160, 110}}) {
    auto page = loadWithHistory(c.shown, c.shown);
    // With no passes running, only the message's cut can change the shown list.
    page->closeTimer();
    // PREPARING yields no row, yet it still triggers the cut.
    post(base::Value::dictionary({{"cmd", "PREPARING"}, {"msg", "x"}}));
    ASSERT_EQ(page->danmakuArray().size(), c.left) << c.shown << " shown";
    EXPECT_EQ(shownText(*page, 0), "row " + std::to_string(c.shown - c.left)) << c.shown;
    EXPECT_EQ(shownText(*page, c.left - 1), "row " + std::to_string(c.shown - 1)) << c.shown;
    EXPECT_EQ(page->tableView()->numberOfRows(0), static_cast<int64_t>(c.left)) << c.shown;
    EXPECT_EQ(page->tmpArray().size(), c.shown) << "the pending list is left alone";
    // The next message cuts again only while 100 rows or more are shown.
    post(comment("viewer", "hello", now()));
    EXPECT_EQ(page->danmakuArray().size(), c.left >= 100 ? c.left - 50 : c.left) << c.shown;
  }
}

TEST_F(InteractionPageTest, FullScreenCollectsIntoABoundedPendingList) {
  auto page = load();
  page->setHasEnterFullScreen(true);
  for (int i = 0; i < 250; ++i)
    post(comment("viewer", "burst " + std::to_string(i), now() - 60));
  advance(0.1);
  EXPECT_EQ(page->tmpArray().size(), 100u);
  EXPECT_EQ(page->danmakuArray().size(), 1u) << "the table is left alone";
  // Leaving full screen lets the next update show the newest 50 rows, with "burst 249" last. It
  // also drops cached heights of rows no longer shown.
  page->setHasEnterFullScreen(false);
  advance(0.1);
  ASSERT_EQ(page->danmakuArray().size(), 50u);
  EXPECT_EQ(std::dynamic_pointer_cast<ZunoLiveDanmakuMsg>(page->danmakuArray().back())->danmaku,
            "burst 249");
  EXPECT_EQ(page->tableView()->numberOfRows(0), 50);
  EXPECT_GT(page->heightCacheSize(), 0u);
  EXPECT_LE(page->heightCacheSize(), 50u) << "heights of dropped rows are forgotten";
}

// Laying text out is the costly part of a row: a new row is laid out once, to measure it for
// its height, and the cell that shows it and every later pass over the table (more rows
// arriving, the shown list cut and the table reloaded) reuse that measure. Nothing draws here,
// so drawing adds no layout.
TEST_F(InteractionPageTest, EachRowIsMeasuredOnceHoweverOftenTheTableShowsIt) {
  // A factor of 1 gives 635 / 24 ≈ 26 rows per pass. That is enough for each step's comments to
  // leave the queue within its 1.1 s.
  pacing({{"refresh_row_factor", 1}, {"refresh_rate", 100}, {"max_delay", 4900}}, 4900);
  auto page = load();
  // Counts across every send call, so each comment's text is unique.
  int sent = 0;
  const auto send = [&](int comments) {
    for (int i = 0; i < comments; ++i, ++sent)
      post(comment("viewer", "row " + std::to_string(sent), now()));
    // Eleven steps of 0.1 s pass the one-second gap between table updates, so every sent row is on
    // display before the count is read.
    for (int tenths = 0; tenths < 11; ++tenths)
      advance(0.1);
  };
  // The first comment's badges are rendered once into a strip that later rows of the same
  // badges share; that is not the rows' cost.
  send(1);
  // The history row plus the first comment.
  ASSERT_EQ(page->danmakuArray().size(), 2u);
  const struct {
    const char* what;
    int comments;
    size_t shown;
  } steps[] = {{"the first rows", 7, 9},
               {"rows below the screen's", 30, 39},
               {"rows up to the shown list's cap", 60, 99},
               {"the list cut to its newest and reloaded", 1, 50}};
  for (const auto& step : steps) {
    // The counter is per thread. The difference across a step counts only that step's layouts,
    // which must equal the number of new rows.
    const uint64_t passes = gfx::TextLayout::layoutPassesOnThisThread();
    send(step.comments);
    ASSERT_EQ(page->danmakuArray().size(), step.shown) << step.what;
    EXPECT_EQ(gfx::TextLayout::layoutPassesOnThisThread() - passes,
              static_cast<uint64_t>(step.comments))
        << step.what;
  }
}

TEST_F(InteractionPageTest, ABurstCannotGrowTheQueueWithoutBound) {
  // A max_delay of 600000 keeps every comment punctual, and the closed timer moves nothing, so the
  // whole burst sits in the queue.
  pacing({{"refresh_rate", 100}, {"max_delay", 600000}}, 600000);
  auto page = load();
  page->closeTimer();
  // A queue holds 1,000 rows; the oldest go first.
  for (int i = 0; i < 1300; ++i)
    post(comment("viewer", "flood " + std::to_string(i), now()));
  // 1,300 posted against a 1,000-row cap drops the first 300, so "flood 300" is at the front.
  ASSERT_EQ(page->danmakuQueue().size(), 1000u);
  EXPECT_EQ(std::dynamic_pointer_cast<ZunoLiveDanmakuMsg>(page->danmakuQueue().front())->danmaku,
            "flood 300");
}

// Holds a server pacing reply with the rowsPerPass and max_delay the page must settle on after
// bounding it.
struct PacingCase {
  nlohmann::ordered_json data;
  int64_t rowsPerPass;
  int64_t maxDelay;
};

TEST_F(InteractionPageTest, ServerPacingIsKeptWithinBounds) {
  // Rows per pass top out at 264, and NaN or negative factors give 0. max_delay is held between 0
  // and 600000. For 0.25: 635 / 24 × 0.25 ≈ 6.6, which gives 6.
  const PacingCase cases[] = {
      {{{"refresh_row_factor", 1e30}, {"max_delay", 4500}}, 264, 4500},
      {{{"refresh_row_factor", "NaN"}, {"max_delay", 4000}}, 0, 4000},  // not a number: 0
      {{{"refresh_row_factor", -2}, {"max_delay", -5000}}, 0, 0},
      {{{"refresh_row_factor", 0.25}, {"max_delay", 1e15}}, 6, 600000},
  };
  for (const auto& c : cases) {
    pacing(c.data, c.maxDelay);
    auto page = load();
    EXPECT_EQ(page->rowsPerPass(), c.rowsPerPass) << c.data.dump();
    EXPECT_EQ(page->danmaConfig().max_delay, c.maxDelay) << c.data.dump();
    // Each case loads a new page, so the previous one leaves the screen first.
    window_->setHidden(true);
  }
}

TEST_F(InteractionPageTest, DecodesCommentsAndDropsWhatCannotBeARow) {
  auto page = load();
  page->closeTimer();
  post(comment("viewer", "hello", now()));
  // Of the posts below, only "hello" becomes a row. The others are dropped for an empty name,
  // empty text, a short or non-array info, a gift with no giver or a non-string name, a WELCOME
  // whose data is no object, or a message that is no object.
  post(comment("", "no name", now()));
  post(comment("viewer", "", now()));
  post(base::Value::dictionary(
      {{"cmd", "DANMU_MSG"}, {"info", base::Value::array({1, "x", 3, 4})}}));
  post(base::Value::dictionary({{"cmd", "DANMU_MSG"}, {"info", "not an array"}}));
  post(command("SEND_GIFT", base::Value::dictionary({{"giftId", 2}})));  // no giver
  post(command("SEND_GIFT", base::Value::dictionary({{"uname", base::Value::array({1})}})));
  post(command("WELCOME", base::Value("oops")));
  post(base::Value("not even an object"));
  ASSERT_EQ(page->danmakuQueue().size(), 1u);
  auto msg = std::dynamic_pointer_cast<ZunoLiveDanmakuMsg>(page->danmakuQueue()[0]);
  ASSERT_TRUE(msg);
  EXPECT_EQ(msg->username, "viewer");
  EXPECT_EQ(msg->userid, 1001);
  EXPECT_EQ(msg->mlevel, 3);
  EXPECT_EQ(msg->mname, "medal");
  EXPECT_EQ(msg->mcolor, 0x61c05a);
  EXPECT_EQ(msg->ullevel, 9);
  // The send time is kept in whole seconds.
  EXPECT_EQ(msg->timestamp, static_cast<int64_t>(now()));
}

TEST_F(InteractionPageTest, HistoryRowsAndTheOwnWelcome) {
  auto item = std::make_shared<ZunoLiveItem>();
  // The live item's fields are strings, which the own welcome reads as numbers: vip "1" becomes 1,
  // and mid "100001" becomes uid 100001.
  item->vip = "1";
  item->svip = "0";
  item->uname = "demo_anchor";
  item->mid = "100001";
  auto page = load(item);
  // The simulator's default history row carries these badge levels and the vip flag.
  auto history = std::dynamic_pointer_cast<ZunoLiveDanmakuMsg>(page->danmakuArray()[0]);
  ASSERT_TRUE(history);
  EXPECT_EQ(history->username, "土豪");
  EXPECT_EQ(history->mlevel, 5);
  EXPECT_EQ(history->ullevel, 12);
  EXPECT_EQ(history->isvip, 1);
  ASSERT_TRUE(page->welcome());
  EXPECT_EQ(page->welcome()->vip, 1);
  EXPECT_EQ(page->welcome()->uid, 100001);
  // A WELCOME for the page's own uid adds no second row. Only lord's welcome joins the pending
  // list, after the history and the own welcome.
  post(command("WELCOME", base::Value::dictionary({{"uid", 100001}, {"uname", "demo_anchor"}})));
  post(command("WELCOME", base::Value::dictionary({{"uid", 3003}, {"uname", "lord"}})));
  advance(0.1);
  ASSERT_EQ(page->tmpArray().size(), 3u);
  EXPECT_EQ(page->tmpArray()[1], page->welcome()) << "the own welcome follows the history";
  EXPECT_EQ(std::dynamic_pointer_cast<ZunoLiveDanmakuWelcome>(page->tmpArray()[2])->uid, 3003);
}

// A room's history is shown whole, however long; only a reply beyond what any room keeps is cut
// to its newest rows.
TEST_F(InteractionPageTest, TheWholeHistoryIsShown) {
  // A reply's newest 1,000 rows.
  constexpr size_t kMost = 1000;
  // rows is the history length scripted, and shown is how many of the newest must be displayed.
  struct Case {
    size_t rows;
    size_t shown;
  };
  // 1,500 rows exceed the 1,000 kept, so display starts at "row 500".
  for (const Case c : {Case{199, 199}, Case{200, 200}, Case{250, 250}, Case{kMost + 500, kMost}}) {
    auto page = loadWithHistory(c.rows, c.shown);
    ASSERT_EQ(page->danmakuArray().size(), c.shown) << c.rows << " rows";
    EXPECT_EQ(shownText(*page, 0), "row " + std::to_string(c.rows - c.shown)) << c.rows;
    EXPECT_EQ(shownText(*page, c.shown - 1), "row " + std::to_string(c.rows - 1)) << c.rows;
    EXPECT_EQ(page->tableView()->numberOfRows(0), static_cast<int64_t>(c.shown));
  }
}

TEST_F(InteractionPageTest, IgnoredGiftsFlowByInsteadOfBecomingRows) {
  // Gift 1 with num 10 puts gift 1 on the ignore list. In the test below, counts 9 and 3 flow by
  // in the banner view, while a count of 10 becomes a queued row.
  auto entry = std::make_shared<ZunoLiveIgnoreGift>();
  entry->gift_id = 1;
  entry->num = 10;
  ZunoLiveGiftManager::sharedGiftManager().setIgnoreGiftArrar(
      ZunoLiveGiftManager::IgnoreGiftArray{entry});
  auto page = load();
  page->closeTimer();
  auto latiao = [](int64_t num) {
    return command("SEND_GIFT", base::Value::dictionary({{"uname", "fan"},
                                                         {"giftId", 1},
                                                         {"num", num},
                                                         {"giftName", "辣条"},
                                                         {"action", "赠送"}}));
  };
  post(latiao(9));
  EXPECT_TRUE(page->danmakuQueue().empty());
  ASSERT_EQ(page->flowingGiftBgView()->subviews().size(), 1u);
  auto first = page->flowingGiftBgView()->subviews()[0];
  EXPECT_EQ(first->frame().origin.y, 0);
  // Only one flowing gift is shown at a time; a new one replaces the view rather than stacking.
  post(latiao(3));
  ASSERT_EQ(page->flowingGiftBgView()->subviews().size(), 1u);
  EXPECT_NE(page->flowingGiftBgView()->subviews()[0], first) << "the second replaces the first";
  // By 1.5 s the flowing view has moved up from y 0 to -16.
  advance(1.5);
  EXPECT_EQ(page->flowingGiftBgView()->subviews()[0]->frame().origin.y, -16);
  post(latiao(10));
  EXPECT_EQ(page->danmakuQueue().size(), 1u);
}

struct BlockMessageCase {
  std::string name;
  std::string message;
};

TEST_F(InteractionPageTest, TheBlockDialogWordsTheNameByItsLength) {
  const std::string lead = "添加后，房间内所有人都看不到此人发言\n您确定要将“";
  // Names of four characters stay on the question's line, while longer ones push the question to a
  // new line. Names beyond eleven characters keep the first eleven followed by "..". Characters
  // are counted, not bytes.
  const BlockMessageCase cases[] = {
      {"四个字啊", lead + "四个字啊”封禁24小时么？"},
      {"五个字的名", lead + "五个字的名”\n封禁24小时么？"},
      {"abcdefghijk", lead + "abcdefghijk”\n封禁24小时么？"},
      {"abcdefghijkl", lead + "abcdefghijk..”\n封禁24小时么？"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZunoLiveDanmakuViewController::blockMessageForName(c.name), c.message) << c.name;
}

TEST_F(InteractionPageTest, BlockingSendsOneRequestPerSenderAndNeedsASession) {
  auto page = load();
  auto msg = std::make_shared<ZunoLiveDanmakuMsg>();
  msg->userid = 4242;
  msg->username = "troll";

  // Without an access key nothing is sent, and the HUD shows the login prompt.
  page->blockUser(msg);  // no session yet: nothing is sent, and the anchor is told why
  EXPECT_TRUE(site_.http().requestsTo("/live/mhand/Assistant/roomBlockUser").empty());
  ASSERT_TRUE(ProgressHUD::shared()->label());
  EXPECT_EQ(ProgressHUD::shared()->label()->text(), "请先登录");

  // Both a session and the room's info are needed before a block request goes out.
  ZunoLiveConfig::sharedConfig().setAccessKey(site_.openDemoSession());
  auto room = std::make_shared<ZunoLiveRoomInfo>();
  room->roomId = sitesim::SiteState::kDemoRoomId;
  ZunoLiveConfig::sharedConfig().setRoomInfo(room);

  // This asks through an alert first: cancel and a destructive confirm. Performing the confirm
  // starts the request.
  page->addToBalckList(msg);
  auto alert = std::dynamic_pointer_cast<ui::AlertController>(page->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "加入黑名单");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title(), "取消");
  EXPECT_EQ(alert->actions()[1]->style(), ui::AlertActionStyle::Destructive);
  alert->actions()[1]->perform();
  page->blockUser(msg);  // a second tap while the first runs
  // The simulator's room state is read under its mutex, since the server side updates it.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    std::lock_guard lock(site_.state().mutex());
    return !site_.state().rooms.at(sitesim::SiteState::kDemoRoomId).blockedUsers.empty();
  }));
  page->blockUser(msg);  // and once it is done
  // Runs the main loop for 0.3 s so that any extra request from the two later taps would have time
  // to arrive before the count is checked.
  base::RunLoop::main().runUntil([] { return false; }, 0.3);
  EXPECT_EQ(site_.http().requestsTo("/live/mhand/Assistant/roomBlockUser").size(), 1u);
  std::lock_guard lock(site_.state().mutex());
  EXPECT_EQ(site_.state().rooms.at(sitesim::SiteState::kDemoRoomId).blockedUsers,
            std::vector<int64_t>{4242});
}

TEST_F(InteractionPageTest, ACrowdRoundMatchesTheReferencePicture) {
  // The crowd's gift pictures, fetched ahead from the simulator as the tab panel does.
  auto catalogue = ZunoLiveGiftManager::GiftArray{};
  // Each gift picture's address points at the simulator's crowd picture for that id.
  for (int64_t id : {1, 2, 3}) {
    auto gift = std::make_shared<ZunoLiveGift>();
    gift->gift_id = id;
    gift->img = site_.http().origin() + sitesim::CrowdPictures::giftPath(id);
    catalogue.push_back(gift);
  }
  ZunoLiveGiftManager::sharedGiftManager().setGiftArray(catalogue);
  ZunoLiveGiftManager::sharedGiftManager().downloadAllGiftImage();
  // The pictures are fetched side by side and land in any order: wait for each of them.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([] {
    auto& gifts = ZunoLiveGiftManager::sharedGiftManager();
    return gifts.giftImageWithId(1) && gifts.giftImageWithId(2) && gifts.giftImageWithId(3);
  }));

  auto page = load();
  // A clear page over a fixed light backdrop makes the capture independent of the page's own
  // background.
  page->view()->setBackgroundColor(gfx::Color::clearColor());
  auto backdrop = std::make_shared<ui::ImageView>(
      gfx::Image::filled(gfx::Color::rgb(236, 240, 246), {375, 667}));
  backdrop->setFrame(window_->bounds());
  window_->insertSubview(backdrop, 0);
  // Only Command events are posted; the round's other kinds are not messages.
  for (const auto& event : sitesim::ViewerCrowd::round(static_cast<int64_t>(now()))) {
    if (event.kind == sitesim::ViewerCrowd::Event::Kind::Command)
      post(*base::Json::parse(event.json));
  }
  // The two advances give room for passes and more than one table update before the picture is
  // taken.
  advance(1.5);
  advance(1.0);
  EXPECT_GE(page->danmakuArray().size(), 14u);
  EXPECT_TRUE(matchesReference(*window_, "tests/danmaku/reference/interaction.png"));
}

}  // namespace
