/*
 * Tests the live room's tab panel and its ranking pages against the site simulator. Each test gets
 * a ZunoTestEnvironment with the UI reset, a manual clock, reset report stores and the simulated
 * services. SetUp logs the demo user in, and a panel is opened inside a host view controller in a
 * window filling the screen. Tests reach their cases by scripting the simulator's replies per
 * path: giant lists, failures, refusals. The manual clock drives animations, heartbeats and reload
 * gaps, while waitFor pumps the main run loop until replies arrive. TearDown removes the host,
 * lets a second pass and resets the shared gift manager.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "broadcast/ZunoPlayerLiveHelper.h"
#include "danmaku/ZunoDanmakuNotifications.h"
#include "danmaku/ZunoLiveDanmakuGift.h"
#include "danmaku/ZunoLiveDanmakuView.h"
#include "danmaku/ZunoLiveDanmakuViewController.h"
#include "gift/ZunoLiveGiftManager.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/FileUtil.h"
#include "platform/base/Log.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Screen.h"
#include "room_panels/ZunoLiveFansCell.h"
#include "service/ZunoApi.h"
#include "service/ZunoLiveApi.h"
#include "service/ZunoLiveTabApi.h"
#include "site-sim/CrowdPictures.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/Reply.h"
#include "support/MissingPictures.h"
#include "support/TestSupport.h"
#include "tab_panel/ZunoLiveFansViewController.h"
#include "tab_panel/ZunoLiveFeedCell.h"
#include "tab_panel/ZunoLiveFeedViewController.h"
#include "tab_panel/ZunoLiveOperationCell.h"
#include "tab_panel/ZunoLiveOperationViewController.h"
#include "tab_panel/ZunoLiveTabViewController.h"
#include "tests/support/AlteredReplies.h"
#include "tests/support/ReferencePicture.h"
#include "tests/support/SlowBuild.h"
#include "tests/support/ZunoTestEnvironment.h"

namespace {

using sitesim::JsonEnvelope;
using sitesim::SiteState;

// A 375x667 portrait screen by default and a fixed start time, so times and layouts repeat from
// run to run.
ZunoTestEnvironment::Options tabOptions(gfx::Size screen = {375, 667}) {
  ZunoTestEnvironment::Options options;
  options.ui = ZunoTestEnvironment::Options::Ui::Reset;
  options.screen = screen;
  options.manualClockAt = 1767225600.0;
  options.resetReports = true;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  return options;
}

// Returns false on timeout. The limit is `seconds` times kSlowBuild, so slower builds get
// proportionally longer.
bool waitFor(const std::function<bool()>& predicate, double seconds = 10) {
  return base::RunLoop::main().runUntil(predicate, seconds * testsupport::kSlowBuild);
}

class TabPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // ASSERT ends SetUp at once when the simulator did not start, and prints its error.
    ASSERT_TRUE(env_.siteStarted()) << env_.siteError();
    auto& state = *env_.siteState();
    // The site state is read under its own lock because the simulator serves requests on other
    // threads.
    std::lock_guard lock(state.mutex());
    auto* account = state.accountByName(SiteState::kDemoUser);
    ZunoLiveConfig::sharedConfig().setAccessKey(
        state.openSession(account->mid, static_cast<int64_t>(::time(nullptr))));
    ZunoLiveConfig::sharedConfig().setMid(std::to_string(account->mid));
    // Sized to the main screen, which the environment configured as 375x667.
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->makeKeyAndVisible();
  }
  void TearDown() override {
    // host_ is null when a test never opened a panel or a page.
    if (host_)
      host_->view()->removeFromSuperview();
    // Lets the timers this test armed fall due now, while its objects still exist.
    env_.advance(1);
    // The gift manager is shared across tests, and the environment's resets do not include it.
    ZunoLiveGiftManager::sharedGiftManager().resetForTesting();
    window_->setHidden(true);
  }

  // A panel embedded over a host as the rooms do; waits for the room reply unless told not to.
  std::shared_ptr<ZunoLiveTabViewController> open(
      bool vertical,
      std::optional<std::string> roomId = std::to_string(SiteState::kDemoRoomId),
      bool waitForRoom = true) {
    // A nullopt room id stands for a room meta that names no room.
    auto item = std::make_shared<ZunoLiveItem>();
    item->room_id = roomId;
    return openWith(vertical, item, waitForRoom);
  }
  // A panel given the room record the room meta made.
  std::shared_ptr<ZunoLiveTabViewController> openWith(bool vertical,
                                                      std::shared_ptr<ZunoLiveItem> item,
                                                      bool waitForRoom) {
    // Replaces host_. A test that opens twice removes the earlier host's view itself first.
    host_ = std::make_shared<ui::ViewController>();
    host_->view()->setFrame(window_->bounds());
    window_->addSubview(host_->view());
    auto panel = ZunoLiveTabViewController::make();
    panel->setIsVertical(vertical, std::move(item));
    // Each opening and each closing bumps one counter, which SwipesByOrientationAndState checks.
    panel->setShowingTabAction([this] { ++showing_; }, [this] { ++hiding_; });
    host_->addChildViewController(panel);
    panel->view()->setFrame(host_->view()->bounds());
    host_->view()->addSubview(panel->view());
    // Laid out before the wait, so the panel has its frame when the room reply is applied.
    window_->layoutIfNeeded();
    if (waitForRoom) {
      // EXPECT rather than ASSERT: on timeout the panel is still returned and the test carries on.
      EXPECT_TRUE(waitFor([&] { return panel->room() != nullptr; }));
    }
    return panel;
  }

  // Declared first, so it is destroyed after window_ and host_ are released.
  ZunoTestEnvironment env_{tabOptions()};
  std::shared_ptr<ui::Window> window_;
  std::shared_ptr<ui::ViewController> host_;
  int showing_ = 0;
  int hiding_ = 0;
};

// The demo room's reply yields five titles: the first page and the last two are fixed, and the
// middle ones come from its top list.
TEST_F(TabPanelTest, PagesFollowTheTopList) {
  auto panel = open(true);
  panel->showActivityView();
  EXPECT_EQ(panel->titles(),
            (std::vector<std::string>{"互动", "周星榜", "人气榜", "七日榜", "粉丝榜"}));
  EXPECT_EQ(panel->topBar()->titles(), panel->titles());
}

TEST_F(TabPanelTest, AnEmptyTopListGivesThreePages) {
  // A room reply with no top list at all leaves only the three fixed pages.
  env_.http().script("GET", "/live/AppRoom/index",
                     JsonEnvelope::ok({{"room_id", SiteState::kDemoRoomId}, {"mid", 1}}).reply());
  auto panel = open(false);
  panel->showActivityView();
  EXPECT_EQ(panel->titles(), (std::vector<std::string>{"互动", "七日榜", "粉丝榜"}));
}

// A room reply whose lists run to hundreds of thousands of entries: the panel keeps the lists'
// first entries (the shown lists far fewer than the looked-up catalogue), and the ranking tabs
// make no more pages than its title bar holds.
TEST_F(TabPanelTest, AGiantRoomReplyKeepsTheFirstEntriesOfEachListAndBoundsTheRankingPages) {
  auto toplist = nlohmann::ordered_json::array();
  auto gifts = nlohmann::ordered_json::array();
  // 200000 entries in each list.
  for (int i = 0; i < 200000; ++i) {
    toplist.push_back({{"name", "榜" + std::to_string(i)}, {"type", "t" + std::to_string(i)}});
    gifts.push_back({{"id", i}, {"name", "礼物"}});
  }
  env_.http().script("GET", "/live/AppRoom/index",
                     JsonEnvelope::ok({{"room_id", SiteState::kDemoRoomId},
                                       {"mid", 1},
                                       {"toplist", toplist},
                                       {"roomgifts", gifts}})
                         .reply());
  auto panel = open(true);
  // The figures the bounds were set to, not the constants themselves: a bound changed by mistake
  // is caught here.
  EXPECT_EQ(panel->room()->toplist.size(), 200u);
  EXPECT_EQ(panel->room()->roomgifts.size(), 10000u);
  EXPECT_EQ(panel->room()->roomgifts.back()->gift_id, 9999);
  panel->showActivityView();
  // Of the 200 kept entries, only kMaxRankTabs (4) become pages: the 4 ranking pages plus 3 fixed
  // ones make 7 titles.
  EXPECT_EQ(panel->titles(),
            (std::vector<std::string>{"互动", "榜0", "榜1", "榜2", "榜3", "七日榜", "粉丝榜"}));
  static_assert(ZunoLiveTabViewController::kMaxRankTabs == 4);
}

// The gift catalogue and the ignore list are looked up by gift id, not shown as rows: a site's
// catalogue of hundreds keeps them whole, so its last gift shows its picture on the interaction
// page and its last ignored gift flows by instead of becoming a row.
TEST_F(TabPanelTest, ALongGiftCatalogueKeepsEveryPictureAndEveryIgnoredGift) {
  // 300 gifts, each of them also on the ignore list.
  static constexpr int64_t kGifts = 300;
  auto gifts = nlohmann::ordered_json::array();
  auto ignored = nlohmann::ordered_json::array();
  const std::string origin = env_.http().origin();
  for (int64_t id = 1; id <= kGifts; ++id) {
    // The pictures of all but the last are one, fetched once.
    const int64_t picture = id == kGifts ? kGifts : 1;
    gifts.push_back({{"id", id},
                     {"name", "礼物" + std::to_string(id)},
                     {"img", origin + sitesim::CrowdPictures::giftPath(picture)}});
    // With num 10: a send of 3 of this gift flows by, and a send of 10 becomes a row, as the posts
    // below show.
    ignored.push_back({{"id", id}, {"num", 10}});
  }
  env_.http().script("GET", "/live/AppRoom/index",
                     JsonEnvelope::ok({{"room_id", SiteState::kDemoRoomId},
                                       {"mid", 1},
                                       {"roomgifts", gifts},
                                       {"ignore_gift", ignored}})
                         .reply());
  auto panel = open(true);
  auto& manager = ZunoLiveGiftManager::sharedGiftManager();
  // Waits for the picture of the very last gift, id 300.
  ASSERT_TRUE(waitFor([&] { return manager.giftImageWithId(kGifts) != nullptr; }))
      << "the last gift's picture";
  panel->showActivityView();
  auto page = std::dynamic_pointer_cast<ZunoLiveDanmakuViewController>(panel->tabVCs().front());
  ASSERT_TRUE(page);
  // With the timer closed, nothing drains the queue, so its size reflects only the posts below.
  page->closeTimer();
  auto send = [](int64_t num) {
    return base::Value::dictionary({{"cmd", "SEND_GIFT"},
                                    {"data", base::Value::dictionary({{"uname", "fan"},
                                                                      {"giftId", kGifts},
                                                                      {"num", num},
                                                                      {"giftName", "礼物"},
                                                                      {"action", "赠送"}})}});
  };
  auto& center = base::NotificationCenter::defaultCenter();
  center.post(ZunoLiveDidReceiveMessageNotification, nullptr, send(3));
  EXPECT_TRUE(page->danmakuQueue().empty()) << "three of an ignored gift became a row";
  // The send of 3 became exactly one flowing view.
  ASSERT_EQ(page->flowingGiftBgView()->subviews().size(), 1u);
  center.post(ZunoLiveDidReceiveMessageNotification, nullptr, send(10));
  ASSERT_EQ(page->danmakuQueue().size(), 1u);
  auto row = std::dynamic_pointer_cast<ZunoLiveDanmakuGift>(page->danmakuQueue().back());
  ASSERT_TRUE(row);
  const gfx::AttributedString text = ZunoLiveDanmakuView::giftText(*row);
  // A run with an attachment is where the gift's picture shows in the row's text.
  EXPECT_TRUE(std::any_of(text.runs().begin(), text.runs().end(), [](const auto& run) {
    return run.attributes.attachment.has_value();
  })) << "the row shows no picture of the gift";
}

// While every list of the room comes back hundreds of thousands long, the online heartbeat still
// leaves once a period: neither the main thread nor the request queue is held by the lists.
TEST_F(TabPanelTest, TheHeartbeatKeepsItsPeriodWhileEveryListOfTheRoomIsGiant) {
  // One list of 200000 entries serves as the gift catalogue and as every ranking's list.
  auto entries = nlohmann::ordered_json::array();
  auto toplist = nlohmann::ordered_json::array();
  for (int i = 0; i < 200000; ++i) {
    entries.push_back({{"uid", i}, {"uname", "观众"}, {"coin", 1}, {"score", 1}, {"level", 1}});
    toplist.push_back({{"name", "榜"}, {"type", "t" + std::to_string(i)}});
  }
  env_.http().script("GET", "/live/AppRoom/index",
                     JsonEnvelope::ok({{"room_id", SiteState::kDemoRoomId},
                                       {"mid", 1},
                                       {"toplist", toplist},
                                       {"roomgifts", entries}})
                         .reply());
  const sitesim::Reply ranking =
      JsonEnvelope::ok({{"rank", 0}, {"status", 1}, {"list", entries}}).reply();
  const size_t kPeriods = 3;
  for (const char* path :
       {"/live/AppRoom/getGiftTop", "/live/AppRoom/opTop", "/live/AppRoom/medalRankList"})
    env_.http().script("GET", path, ranking, 100);
  auto beats = [&] { return env_.http().requestsTo("/live/mobile/userOnlineHeart").size(); };

  // Started before the panel opens, so the heartbeat runs while the giant replies are being read.
  ZunoPlayerLiveHelper::shared().startHeartIfNeed();
  auto panel = open(true);
  panel->showActivityView();
  for (size_t period = 1; period <= kPeriods; ++period) {
    // Each advance of one interval should send exactly one beat. The EXPECT_EQ below catches a
    // late beat and an extra beat alike.
    env_.advance(ZunoPlayerLiveHelper::kHeartInterval);
    EXPECT_TRUE(waitFor([&] { return beats() >= period; }, 20)) << "period " << period;
    EXPECT_EQ(beats(), period);
  }
  ZunoPlayerLiveHelper::shared().stopHeart();
  // Drops the scripted turns still unused, before the environment is torn down.
  env_.http().clearScripts();
}

TEST_F(TabPanelTest, SwipesByOrientationAndState) {
  // For each orientation: the swipe that opens, the one that closes, and one the panel ignores.
  struct Case {
    bool vertical;
    uint32_t open;
    uint32_t close;
    uint32_t ignored;
  };
  const Case cases[] = {
      {true, ui::SwipeDirectionUp, ui::SwipeDirectionDown, ui::SwipeDirectionLeft},
      {false, ui::SwipeDirectionLeft, ui::SwipeDirectionRight, ui::SwipeDirectionUp}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.vertical);
    auto panel = open(c.vertical);
    // The room reply has come, so all four recognizers are installed.
    EXPECT_EQ(panel->swipeRecognizerCount(), 4u);
    // On a closed panel, both the ignored swipe and the closing swipe change nothing.
    panel->onSwipe(c.ignored);
    panel->onSwipe(c.close);
    EXPECT_FALSE(panel->isShowActivity());
    panel->onSwipe(c.open);
    EXPECT_TRUE(panel->isShowActivity());
    EXPECT_TRUE(panel->isAnimating());
    panel->onSwipe(c.close);  // ignored while opening
    EXPECT_TRUE(panel->isShowActivity());
    // A quarter second lets the opening animation finish.
    env_.advance(0.25);
    EXPECT_FALSE(panel->isAnimating());
    EXPECT_TRUE(ZunoLiveConfig::sharedConfig().isTabControllerShow());
    const auto frame = panel->activityView()->frame();
    if (c.vertical) {
      // On the 667-tall screen the page is 257 high and sits at the bottom, so y = 667 - 257 =
      // 410.
      EXPECT_NEAR(frame.size.height, 667 * 257.0 / 667, 1e-9);
      EXPECT_NEAR(frame.origin.y, 667 - frame.size.height, 1e-9);
    } else {
      // In landscape the page slides in from the right and ends flush with the screen's right
      // edge.
      EXPECT_NEAR(frame.origin.x + frame.size.width, ui::Screen::main().bounds().size.width, 1e-9);
    }
    panel->onSwipe(c.close);
    env_.advance(0.25);
    EXPECT_FALSE(panel->isShowActivity());
    EXPECT_TRUE(panel->activityView()->isHidden());
    EXPECT_FALSE(ZunoLiveConfig::sharedConfig().isTabControllerShow());
    // Removed before the next case opens its own panel over a new host.
    host_->view()->removeFromSuperview();
  }
  // Each of the two cases opens once and closes once.
  EXPECT_EQ(showing_, 2);
  EXPECT_EQ(hiding_, 2);
}

TEST_F(TabPanelTest, NothingOpensBeforeTheRoomReplyOrWithoutARoom) {
  // The room model is refused with code -404, so no room ever arrives.
  env_.http().script("GET", "/live/AppRoom/index", JsonEnvelope::error(-404, "x").reply());
  auto failed = open(true, std::to_string(SiteState::kDemoRoomId), false);
  // A predicate that is never true simply runs the loop for 0.3 seconds (scaled), long enough for
  // the refusal to arrive.
  waitFor([] { return false; }, 0.3);
  failed->onSwipe(ui::SwipeDirectionUp);
  EXPECT_FALSE(failed->isShowActivity());
  // Without a room no recognizers are installed, so the swipe above could not open anything.
  EXPECT_EQ(failed->swipeRecognizerCount(), 0u);
  host_->view()->removeFromSuperview();
  // Cleared so that the loop below sees only the roomless panel's requests.
  env_.http().clearRequests();
  auto roomless = open(true, std::nullopt, false);
  waitFor([] { return false; }, 0.3);
  // Any request at all to the room model is a failure.
  for (const auto& request : env_.http().requestsTo("/live/AppRoom/index"))
    ADD_FAILURE() << "unexpected request " << request.target;
  EXPECT_FALSE(roomless->hasActivityView());
}

// A room model that does not load, however its reply fails, leaves the panel closed and says
// why in the app's log, naming the reply and its fault; so does a room meta that names no room,
// for which nothing is asked.
TEST_F(TabPanelTest, ARoomModelThatDoesNotLoadIsToldByItsReplyAndItsFault) {
  using sitesim::Reply;
  struct Case {
    const char* name;
    // The reply is made fresh for each case.
    std::function<Reply()> reply;  // null: the room meta gives no room id
    // The number of turns the scripted reply serves.
    int times;                     // the scripted reply's turns
    // Checked as a prefix, so trailing detail in the message may vary.
    const char* fault;             // the words that open why
  };
  const Case cases[] = {
      {"a page of HTML with status 500",
       [] { return Reply::text("<html><h1>Internal Server Error</h1></html>", 500, "text/html"); },
       1, "the reply of /live/AppRoom/index answered HTTP 500"},
      {"an empty body", [] { return Reply::bytes("", "application/json"); }, 1,
       "the reply of /live/AppRoom/index is no JSON"},
      {"a reply cut short",
       [] { return Reply::text(R"({"code":0,"data":{"title":"x"}})", 200).cutAfter(8); }, 1,
       "the reply of /live/AppRoom/index did not come whole: transfer closed"},
      {"a redirect to itself", [] { return Reply::redirect("/live/AppRoom/index"); }, 20,
       "the reply of /live/AppRoom/index did not come whole: Maximum (10) redirects followed"},
      {"seventy megabytes packed small",
       [] {
         // 70 << 20 = 73,400,320 bytes of 'x'. Gzip makes the transfer small, but unpacked the
         // body passes the allowed size.
         return Reply::bytes(
                    R"({"code":0,"data":{"title":")" + std::string(size_t{70} << 20, 'x') + "\"}}",
                    "application/json")
             .gzipped();
       },
       1, "the reply of /live/AppRoom/index did not come whole: the reply is larger than allowed"},
      {"a list where the viewer count goes",
       [] {
         // "online" holds a list where the room model expects something else, so the model is
         // refused naming that key.
         return JsonEnvelope::ok({{"room_id", SiteState::kDemoRoomId}, {"online", {1}}}).reply();
       },
       1, "the reply of /live/AppRoom/index holds no room model: The value of \"online\""},
      {"a code past every number",
       [] { return Reply::bytes(R"({"code":1e999,"data":{}})", "application/json"); }, 1,
       "the reply of /live/AppRoom/index is no JSON: number overflow"},
      {"a refusal", [] { return JsonEnvelope::error(-404, "文档不存在").reply(); }, 1,
       "the reply of /live/AppRoom/index answered code -404: 文档不存在"},
      {"a room meta without a room id", nullptr, 0,
       "the reply of /live/api/room_info gives no room id"},
  };
  // One folder for every case; the log file is removed after each case.
  testsupport::TempDir folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty result from setFile is taken as success.
    ASSERT_EQ(base::Log::setFile(folder.path() / "app.log"), "");
    if (c.reply)
      env_.http().script("GET", "/live/AppRoom/index", c.reply(), c.times);
    auto panel =
        open(true, c.reply ? std::optional(std::to_string(SiteState::kDemoRoomId)) : std::nullopt,
             false);
    // Up to 30 seconds (scaled), to give the redirect and oversized cases time.
    EXPECT_TRUE(waitFor([&] { return !panel->roomFailure().empty(); }, 30));
    // Closes the log file before it is read below.
    base::Log::setFile({});
    EXPECT_TRUE(panel->roomFailure().starts_with(c.fault)) << panel->roomFailure();
    EXPECT_FALSE(panel->room());
    panel->onSwipe(ui::SwipeDirectionUp);
    EXPECT_FALSE(panel->isShowActivity());
    const auto logged = base::FileUtil::readFile(folder.path() / "app.log").value_or("");
    // The whole line, with its newline, has to be present: the prefix, then the panel's own
    // failure text.
    EXPECT_NE(logged.find("tab panel: the room model did not load: " + panel->roomFailure() + "\n"),
              std::string::npos)
        << logged;
    // Removed so the next case's log holds only that case's lines.
    std::filesystem::remove(folder.path() / "app.log");
    env_.http().clearScripts();
    host_->view()->removeFromSuperview();
  }
}

// A room meta whose reply came and was refused as it was read (a key given twice, no JSON) names
// no room for that reason: the panel tells the reader's words for it, as it tells a refused room
// model, not a room meta that gives no room id; nothing is asked of the room model.
TEST_F(TabPanelTest, ARoomMetaRefusedAsItWasReadIsToldInTheReadersWords) {
  using sitesim::Reply;
  struct Case {
    const char* name;
    std::function<Reply(Reply)> alter;  // the site's own reply to the room meta, altered
    const char* fault;
  };
  const Case cases[] = {
      {"its code given twice, done and refused",
       [](Reply reply) {
         // Adds a second "code" key just before the body's last closing brace.
         reply.body.insert(reply.body.rfind('}'), R"(,"code":-101)");
         return reply;
       },
       "the reply of /live/api/room_info is no JSON: the key \"code\" is given twice"},
      {"its room id given twice",
       [](Reply reply) {
         // Puts "room_id":1 in front of the first room_id, so that key appears twice.
         reply.body.insert(reply.body.find(R"("room_id":)"), R"("room_id":1,)");
         return reply;
       },
       "the reply of /live/api/room_info is no JSON: the key \"room_id\" is given twice"},
      {"a page of HTML",
       [](Reply) { return Reply::text("<html><body>gateway</body></html>", 200, "text/html"); },
       "the reply of /live/api/room_info is no JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::alterRepliesTo(
        env_.http(), "/live/api/room_info",
        [&c](const sitesim::Request&, Reply reply) { return c.alter(std::move(reply)); });
    env_.http().clearRequests();
    // Asked on a thread of the room's as the live container asks it: the call waits for its reply.
    struct Asked {
      std::shared_ptr<ZunoLiveRoomMetaModel> meta;
      std::atomic<bool> done = false;
    };
    auto asked = std::make_shared<Asked>();
    ZunoApi::runBlockAtBackground([asked] {
      asked->meta = ZunoApi::getLiveRoomMeta(std::to_string(SiteState::kDemoRoomId));
      asked->done = true;
    });
    ASSERT_TRUE(waitFor([&] { return asked->done.load(); }, 30));
    // Called only after the meta has been read, so each case's alteration stays in place for its
    // own request.
    env_.http().setAround(nullptr);
    ASSERT_TRUE(asked->meta);
    // The failure is already on the meta's item, so no wait is needed before the checks below.
    auto panel = openWith(true, asked->meta->liveItem, false);
    EXPECT_TRUE(panel->roomFailure().starts_with(c.fault)) << panel->roomFailure();
    EXPECT_FALSE(panel->room());
    // The room model is never asked for, since no room id came through.
    EXPECT_TRUE(env_.http().requestsTo("/live/AppRoom/index").empty());
    host_->view()->removeFromSuperview();
  }
}

TEST_F(TabPanelTest, ARestoredOpenPanelSlidesInAndStillFillsTheGiftCatalogue) {
  auto& config = ZunoLiveConfig::sharedConfig();
  // Simulates a panel that was left open in an earlier session, restored through the config flag.
  config.setIsTabControllerShow(true);
  auto panel = open(true);
  EXPECT_TRUE(panel->isShowActivity()) << "slides in right after the room reply";
  ASSERT_TRUE(panel->guideImageView()) << "the first portrait broadcast shows the hint";
  // The hint goes after a quarter second and clears only the portrait flag.
  env_.advance(0.25);
  EXPECT_FALSE(panel->guideImageView());
  EXPECT_FALSE(config.isFirstVerticalLive());
  EXPECT_TRUE(config.isFirstHorizontalLive()) << "the other orientation keeps its flag";
  auto& gifts = ZunoLiveGiftManager::sharedGiftManager();
  ASSERT_TRUE(gifts.giftArray());
  EXPECT_FALSE(gifts.giftArray()->empty());
  ASSERT_TRUE(gifts.ignoreGiftArrar());
  // The demo room's reply has exactly one ignored gift.
  EXPECT_EQ(gifts.ignoreGiftArrar()->size(), 1u);
}

TEST_F(TabPanelTest, TheGestureHintShowsItsPictureUntilTheFirstOpeningUsesItsFlagUp) {
  auto& config = ZunoLiveConfig::sharedConfig();
  for (bool vertical : {true, false}) {
    SCOPED_TRACE(vertical);
    // Both flags start set, because the environment resets the live config.
    ASSERT_TRUE(vertical ? config.isFirstVerticalLive() : config.isFirstHorizontalLive());
    auto panel = open(vertical);
    auto hint = panel->guideImageView();
    ASSERT_TRUE(hint);
    ASSERT_TRUE(hint->image()) << "the hint has a picture to show";
    window_->layoutIfNeeded();
    const gfx::Rect frame = hint->frame();
    // The hint has its picture's size, is more than 20 points wide, and lies wholly inside the
    // panel.
    EXPECT_EQ(frame.size, hint->image()->size());
    EXPECT_GT(frame.size.width, 20);
    EXPECT_EQ(panel->view()->bounds().intersection(frame), frame) << "on screen, whole";
    panel->onSwipe(vertical ? ui::SwipeDirectionUp : ui::SwipeDirectionLeft);
    env_.advance(0.25);
    EXPECT_FALSE(panel->guideImageView());
    EXPECT_FALSE(vertical ? config.isFirstVerticalLive() : config.isFirstHorizontalLive());
    host_->view()->removeFromSuperview();
  }
}

TEST_F(TabPanelTest, AHintWithoutItsPictureLeavesItsFlagForALaterBroadcast) {
  auto& config = ZunoLiveConfig::sharedConfig();
  {
    // Scoped to this block, so the pictures are back for `later`.
    testsupport::ScopedMissingPictures missing;
    auto panel = open(true);
    EXPECT_TRUE(missing.asked("live_vertical_gesture"));
    EXPECT_FALSE(panel->guideImageView()) << "nothing to see, nothing shown";
    panel->onSwipe(ui::SwipeDirectionUp);
    env_.advance(0.25);
    // The flag stays set because the hint was never shown.
    EXPECT_TRUE(config.isFirstVerticalLive());
    host_->view()->removeFromSuperview();
  }
  auto later = open(true);
  ASSERT_TRUE(later->guideImageView());
  EXPECT_TRUE(later->guideImageView()->image());
}

TEST_F(TabPanelTest, ScrollingSelectsTitlesFromHalfWayAndTitlesScroll) {
  // The page index rounds at half a page: 450/300 = 1.5 gives 2, and 447/300 = 1.49 gives 1. A
  // width of 0 gives 0.
  EXPECT_EQ(ZunoLiveTabViewController::pageIndexFor(1.5 * 300, 300), 2);
  EXPECT_EQ(ZunoLiveTabViewController::pageIndexFor(1.49 * 300, 300), 1);
  EXPECT_EQ(ZunoLiveTabViewController::pageIndexFor(500, 0), 0) << "no division by zero";
  auto panel = open(true);
  panel->showActivityView();
  env_.advance(0.25);
  window_->layoutIfNeeded();
  auto scroll = panel->scrollView();
  const double width = scroll->bounds().size.width;
  ASSERT_GT(width, 0);
  // The content is five pages wide, one page for each of the five titles.
  EXPECT_DOUBLE_EQ(scroll->contentSize().width, 5 * width);
  panel->topBar()->titleButtonArray()[2]->sendActionsForControlEvents(
      ui::ControlEventTouchUpInside);
  // One second lets the paging scroll finish.
  env_.advance(1);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 2 * width);
  EXPECT_EQ(panel->topBar()->selectedBtn(), panel->topBar()->titleButtonArray()[2]);
}

// ---- ranking pages

class RankingPageTest : public TabPanelTest {
 protected:
  // The page becomes host_, so TearDown removes its view. Every page gets the same 375x217 frame.
  template <class Page>
  std::shared_ptr<Page> load(std::shared_ptr<Page> page) {
    host_ = page;
    page->view()->setFrame({0, 0, 375, 217});
    window_->addSubview(page->view());
    window_->layoutIfNeeded();
    return page;
  }
  // Waits for `predicate` while the seven-day page's clock moves a quarter of a second whenever
  // a reload waits only for its second to pass.
  static bool waitForRanking(ZunoLiveFeedViewController& page,
                             const std::function<bool()>& predicate) {
    return waitFor([&] {
      if (predicate())
        return true;
      // The manual clock does not move by itself. When a reload waits only for its gap, the clock
      // is advanced a quarter second so the reload can be sent.
      if (page.reloadWaiting() && !page.requestInFlight())
        base::Clock::current().asManual()->advance(0.25);
      return false;
    });
  }
  static nlohmann::ordered_json feedList(int count) {
    auto list = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i)
      list.push_back({{"uid", i}, {"uname", "观众" + std::to_string(i + 1)}, {"coin", 1000 - i}});
    return list;
  }
};

TEST_F(RankingPageTest, SevenDayRowsHaveBadgesPlaceColoursAndTheOwnPlace) {
  // Rank 3 makes the third row, row index 2, this account's own place.
  env_.http().script("GET", "/live/AppRoom/getGiftTop",
                     JsonEnvelope::ok({{"rank", 3}, {"list", feedList(12)}}).reply());
  auto page = load(ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(
      std::to_string(SiteState::kDemoRoomId)));
  ASSERT_TRUE(waitFor([&] { return page->feed() != nullptr; }));
  window_->layoutIfNeeded();
  EXPECT_TRUE(page->placeholder()->isHidden());
  for (int64_t row = 0; row < 3; ++row) {
    auto cell =
        std::dynamic_pointer_cast<ZunoLiveFeedCell>(page->cellForRow(*page->tableView(), {0, row}));
    ASSERT_TRUE(cell);
    // Only row index 2 is worn, matching rank 3.
    EXPECT_EQ(cell->wear, row == 2);
    EXPECT_TRUE(cell->levelImageView()->image()) << "the badge of place " << row + 1;
    EXPECT_TRUE(cell->coinImageView()->image()) << "every row shows its coin";
  }
  // Level 9 has a badge name; level 10 has none.
  EXPECT_EQ(ZunoLiveFeedCell::imageForLevel(9), "live_ten_ico");
  EXPECT_EQ(ZunoLiveFeedCell::imageForLevel(10), "");
  EXPECT_EQ(ZunoLiveFeedCell::userNameTop(0), gfx::Color::rgb(209, 103, 0));
  EXPECT_EQ(ZunoLiveFeedCell::userNameTop(11), gfx::Color::rgb(102, 102, 102));
  // isOwnPlace takes a rank counted from 1 and a row counted from 0. Rank 10 matches row 9; ranks
  // 0, 11 and -1 match row 10 nowhere.
  for (int64_t rank : {0, 11, -1})
    EXPECT_FALSE(ZunoLiveRankPage::isOwnPlace(rank, 10)) << rank;
  EXPECT_TRUE(ZunoLiveRankPage::isOwnPlace(10, 9));
}

// The site tells an account its own place among the room's fans; the anchor of the room is not
// one of them, so no row of the site's ranking is the anchor's.
TEST_F(RankingPageTest, TheSitesFanRankingMarksNoRowForTheAnchor) {
  auto page = load(ZunoLiveFansViewController::liveFansViewControllerWithRoom(
      std::to_string(SiteState::kDemoRoomId)));
  ASSERT_TRUE(waitFor([&] { return page->rank() != nullptr; }));
  window_->layoutIfNeeded();
  // A rank of 0 from the site: the account has no place of its own.
  EXPECT_EQ(page->rank()->rank, 0);
  const int64_t rows = page->tableView()->numberOfRows(0);
  ASSERT_GT(rows, 3);
  for (int64_t row = 0; row < rows; ++row) {
    auto cell =
        std::dynamic_pointer_cast<ZunoLiveFansCell>(page->cellForRow(*page->tableView(), {0, row}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->wear) << "row " << row + 1;
  }
}

TEST_F(RankingPageTest, PlaceholdersByPageAndResult) {
  // Empty lists for both pages, with rank and status 0.
  env_.http().script(
      "GET", "/live/AppRoom/getGiftTop",
      JsonEnvelope::ok({{"rank", 0}, {"list", nlohmann::ordered_json::array()}}).reply());
  env_.http().script(
      "GET", "/live/AppRoom/medalRankList",
      JsonEnvelope::ok({{"status", 0}, {"list", nlohmann::ordered_json::array()}}).reply());
  const std::string room = std::to_string(SiteState::kDemoRoomId);
  auto feed = load(ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(room));
  ASSERT_TRUE(waitFor([&] { return feed->feed() != nullptr; }));
  EXPECT_FALSE(feed->placeholder()->isHidden());
  // An empty list with rank 0 shows kEmptyText and the empty picture.
  EXPECT_EQ(feed->placeholder()->textLabel()->text(), ZunoLiveFeedViewController::kEmptyText);
  EXPECT_EQ(feed->placeholder()->imageName(), "live_fansempty_ico");
  auto fans = load(ZunoLiveFansViewController::liveFansViewControllerWithRoom(room));
  ASSERT_TRUE(waitFor([&] { return fans->rank() != nullptr; }));
  EXPECT_EQ(fans->placeholder()->textLabel()->text(), ZunoLiveFansViewController::kNoMedalText);
  env_.http().script(
      "GET", "/live/AppRoom/getGiftTop",
      JsonEnvelope::ok({{"rank", 5}, {"list", nlohmann::ordered_json::array()}}).reply());
  // The page is rebuilt under a new script: rank 5 with an empty list shows no text.
  auto ranked = load(ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(room));
  ASSERT_TRUE(waitFor([&] { return ranked->feed() != nullptr; }));
  EXPECT_EQ(ranked->placeholder()->textLabel()->text(), "");
  env_.http().script("GET", "/live/AppRoom/getGiftTop", JsonEnvelope::error(-1, "x").reply());
  auto failed = load(ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(room));
  // Runs the loop long enough for the refusal to arrive.
  waitFor([] { return false; }, 0.3);
  EXPECT_FALSE(failed->feed());
  EXPECT_EQ(failed->placeholder()->textLabel()->text(), "") << "no result, no text";
  // The placeholder's picture depends on the screen's height: 320x480 gets one picture, 320x568
  // the other.
  ui::Screen::main().configure({320, 480}, 2);
  EXPECT_EQ(ZunoEmptyTablePlaceholder::imageNameForScreen(), "live_seempty_ico");
  ui::Screen::main().configure({320, 568}, 2);
  EXPECT_EQ(ZunoEmptyTablePlaceholder::imageNameForScreen(), "live_fansempty_ico");
}

// Gifts come in bursts and every reload is a large reply: one reload at a time and a second at
// least between two, and the gifts that come meanwhile share the one reload queued behind it,
// which is sent after the latest of them, so the table still ends with a ranking that counts
// every gift.
TEST_F(RankingPageTest, OneSevenDayReloadInFlightAndOneQueuedBehindIt) {
  struct Case {
    const char* name;
    int gifts;                     // at once, while the page is idle
    // Entry n - 1 gives the gifts posted while the n-th counted reload is answered.
    std::vector<int> giftsDuring;  // while the n-th reload is being answered
    size_t reloads;
  };
  // Traced. Three at once: the first gift reloads now and the other two share one queued reload,
  // giving 2. With 1 gift and {2,1,0}: 1 reload, plus 1 for the 2 gifts during the first reply,
  // plus 1 for the gift during the second, giving 3. With 2 gifts and {0,3}: 2 reloads, plus 1 for
  // the 3 gifts during the second reply, giving 3.
  const Case cases[] = {
      {"one gift", 1, {}, 1},
      {"three gifts at once", 3, {}, 2},
      {"gifts during each reply", 1, {2, 1, 0}, 3},
      {"gifts during the queued reload", 2, {0, 3}, 3},
  };
  auto postGifts = [](int count) {
    for (int i = 0; i < count; ++i)
      base::NotificationCenter::defaultCenter().post(ZunoLiveDidReceiveGiftNotification, nullptr,
                                                     base::Value::dictionary());
  };
  // Once counting, the n-th reload is answered with n rows, after the gifts that come while it
  // is answered (posted on the server's thread, they reach the page before the reply does).
  struct Served {
    // Shared between the test thread and the route, which runs on the server's thread.
    std::mutex mutex;
    bool counting = false;
    int answered = 0;
    std::vector<int> giftsDuring;
    std::vector<double> sentAt;  // on the page's clock
  } served;
  auto answered = [&] {
    std::lock_guard lock(served.mutex);
    return served.answered;
  };
  const std::string path = "/live/AppRoom/getGiftTop";
  env_.http().route("GET", path, [&](const sitesim::Request&) {
    // Before counting starts, n stays 0, so the page's own first load gets an empty list.
    int n = 0, gifts = 0;
    {
      std::lock_guard lock(served.mutex);
      if (served.counting) {
        n = ++served.answered;
        served.sentAt.push_back(base::Clock::current().monotonic());
        if (size_t(n) <= served.giftsDuring.size())
          gifts = served.giftsDuring[size_t(n) - 1];
      }
    }
    // Posted outside the lock, before the reply is returned.
    postGifts(gifts);
    // The reply carries n rows, so the table's size tells which reload was answered last.
    return JsonEnvelope::ok({{"rank", 1}, {"list", feedList(n)}}).reply();
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard lock(served.mutex);
      served.counting = false;
      served.answered = 0;
      served.sentAt.clear();
    }
    auto page = load(ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(
        std::to_string(SiteState::kDemoRoomId)));
    // The page's own first request has to finish first, so counting starts from an idle page.
    ASSERT_TRUE(waitFor([&] { return page->feed() != nullptr && !page->requestInFlight(); }));
    {
      std::lock_guard lock(served.mutex);
      served.counting = true;
      served.giftsDuring = c.giftsDuring;
    }
    // The first gift comes a second after the page's own first request: it reloads at once.
    base::Clock::current().asManual()->advance(ZunoLiveFeedViewController::kLeastReloadGap);
    const double firstGiftAt = base::Clock::current().monotonic();
    postGifts(c.gifts);
    ASSERT_TRUE(waitForRanking(*page, [&] {
      return answered() >= int(c.reloads) && !page->requestInFlight() && !page->reloadWaiting() &&
             page->feed()->list.size() == size_t(answered());
    }));
    EXPECT_EQ(answered(), int(c.reloads));
    {
      std::lock_guard lock(served.mutex);
      ASSERT_FALSE(served.sentAt.empty());
      // The first reload leaves exactly when the first gift comes, with no added delay.
      EXPECT_EQ(served.sentAt.front(), firstGiftAt);
      for (size_t i = 1; i < served.sentAt.size(); ++i)
        EXPECT_GE(served.sentAt[i] - served.sentAt[i - 1],
                  ZunoLiveFeedViewController::kLeastReloadGap)
            << "reload " << i + 1;
    }
    EXPECT_EQ(page->tableView()->numberOfRows(0), int64_t(c.reloads));
    host_->view()->removeFromSuperview();
    host_.reset();
  }
  // The route captures `served`, which ends with this test, so it is replaced by one that captures
  // nothing.
  env_.http().route("GET", path, [](const sitesim::Request&) {
    return JsonEnvelope::ok({{"rank", 1}, {"list", feedList(0)}}).reply();
  });
}

// A gift while the network is down makes a request that is never sent; once the network is
// back, the next gifts reload the page as before.
TEST_F(RankingPageTest, TheSevenDayPageReloadsAgainAfterANetworkDrop) {
  auto page = load(ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(
      std::to_string(SiteState::kDemoRoomId)));
  ASSERT_TRUE(waitFor([&] { return page->feed() != nullptr && !page->requestInFlight(); }));
  auto gift = [] {
    base::NotificationCenter::defaultCenter().post(ZunoLiveDidReceiveGiftNotification, nullptr,
                                                   base::Value::dictionary());
  };
  auto& config = ZunoLiveConfig::sharedConfig();
  // With the network marked unreachable, the gift's request is never sent.
  config.setHasReachableNetwork(false);
  env_.http().clearRequests();
  base::Clock::current().asManual()->advance(ZunoLiveFeedViewController::kLeastReloadGap);
  gift();
  // The refused request still counts as in flight until the request's end is reported.
  EXPECT_TRUE(waitFor([&] { return !page->requestInFlight(); }, 5))
      << "the refused request still counts as in flight";
  config.setHasReachableNetwork(true);
  // Two turns of a three-row ranking.
  env_.http().script("GET", "/live/AppRoom/getGiftTop",
                     JsonEnvelope::ok({{"rank", 1}, {"list", feedList(3)}}).reply(), 2);
  gift();
  gift();
  ASSERT_TRUE(waitForRanking(*page, [&] {
    return page->feed()->list.size() == 3 && !page->requestInFlight();
  })) << "the page no longer reloads";
  // At least one reload reached the server after the network came back.
  EXPECT_GE(env_.http().requestsTo("/live/AppRoom/getGiftTop").size(), 1u);
  EXPECT_EQ(page->tableView()->numberOfRows(0), 3);
}

// Each ranking page keeps the first places of a giant list while the reply is read, and shows
// them from the top.
TEST_F(RankingPageTest, AGiantRankingKeepsAndShowsItsFirstPlacesOnly) {
  const std::string room = std::to_string(SiteState::kDemoRoomId);
  auto names = [](int count) {
    // Each entry carries the fields of all three page kinds, so one list serves all three paths.
    auto list = nlohmann::ordered_json::array();
    for (int i = 0; i < count; ++i)
      list.push_back({{"uid", i},
                      {"uname", "观众" + std::to_string(i + 1)},
                      {"coin", 1},
                      {"score", 1},
                      {"medal_name", "演示"},
                      {"level", 1}});
    return list;
  };
  struct Case {
    const char* path;
    std::function<std::shared_ptr<ZunoLiveRankPage>()> make;
    // The name the page shows in its first row, once its list is there.
    std::function<std::optional<std::string>(ZunoLiveRankPage&)> firstName;
  };
  const Case cases[] = {
      {"/live/AppRoom/getGiftTop",
       [&] { return ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(room); },
       [](ZunoLiveRankPage& page) -> std::optional<std::string> {
         auto cell = std::dynamic_pointer_cast<ZunoLiveFeedCell>(
             page.cellForRow(*page.tableView(), {0, 0}));
         return cell && cell->user ? std::optional(cell->user->uname) : std::nullopt;
       }},
      {"/live/AppRoom/opTop",
       [&] {
         return ZunoLiveOperationViewController::liveOperationViewControllerWithRoom(room,
                                                                                     "week_star");
       },
       [](ZunoLiveRankPage& page) -> std::optional<std::string> {
         auto cell = std::dynamic_pointer_cast<ZunoLiveOperationCell>(
             page.cellForRow(*page.tableView(), {0, 0}));
         return cell && cell->user ? std::optional(cell->user->uname) : std::nullopt;
       }},
      {"/live/AppRoom/medalRankList",
       [&] { return ZunoLiveFansViewController::liveFansViewControllerWithRoom(room); },
       [](ZunoLiveRankPage& page) -> std::optional<std::string> {
         auto cell = std::dynamic_pointer_cast<ZunoLiveFansCell>(
             page.cellForRow(*page.tableView(), {0, 0}));
         return cell ? std::optional(cell->nameLabel()->text()) : std::nullopt;
       }},
  };
  const sitesim::Reply giant =
      JsonEnvelope::ok({{"rank", 0}, {"status", 1}, {"list", names(200000)}}).reply();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    env_.http().script("GET", c.path, giant);
    auto page = load(c.make());
    // Waits until the list has been read and the table has rows.
    ASSERT_TRUE(waitFor([&] { return page->tableView()->numberOfRows(0) > 0; }));
    // A ranking keeps its first 100 places.
    EXPECT_EQ(page->tableView()->numberOfRows(0), 100);
    window_->layoutIfNeeded();
    // "观众1" is entry 0, so the table shows the list from its top.
    EXPECT_EQ(c.firstName(*page), "观众1");
    page->view()->removeFromSuperview();
    // Released here, so each case's page is gone before the next one loads.
    host_.reset();
  }
}

TEST_F(RankingPageTest, LandscapeRowsShowNoScore) {
  // The orientation flag is set before each cell is made, and the two cells differ only in it.
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(false);
  ZunoLiveFeedCell landscape;
  EXPECT_TRUE(landscape.scoreLabel()->isHidden());
  EXPECT_TRUE(landscape.coinImageView()->isHidden());
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  ZunoLiveFeedCell portrait;
  EXPECT_FALSE(portrait.scoreLabel()->isHidden());
}

TEST_F(RankingPageTest, RendersASevenDayPage) {
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  env_.http().script("GET", "/live/AppRoom/getGiftTop",
                     JsonEnvelope::ok({{"rank", 2}, {"list", feedList(6)}}).reply());
  auto page = load(ZunoLiveFeedViewController::liveFeedViewControllerWithRoom(
      std::to_string(SiteState::kDemoRoomId)));
  // A fixed background for the comparison with the reference picture.
  page->view()->setBackgroundColor(gfx::Color::rgb(229, 229, 229));
  ASSERT_TRUE(waitFor([&] { return page->feed() != nullptr; }));
  // Lets queued layout and picture loads finish before the window is compared with the reference.
  env_.advance(0.1);
  EXPECT_TRUE(testsupport::matchesReference(*window_, "tests/tab_panel/reference/seven_day.png"));
}

}  // namespace
