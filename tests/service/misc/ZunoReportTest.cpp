/*
 * Tests the usage-report pipeline: the text of one record, percent-encoding, the upload header,
 * how the facade routes each report to the forced or the delayed store, batching and saving to
 * disk, the hand-off from other threads to the main thread, and reloading with stale records
 * pruned. Each test gets its own ZunoReportTestEnv, which pins the clock at kStart, starts on
 * Wi-Fi and clears stores and settings. The stores are shared singletons. Tests that need a store
 * rebuilt from its file call resetSharedForTesting or env.relaunch() after writing the file.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/FileUtil.h"
#include "platform/base/PropertyList.h"
#include "platform/base/RunLoop.h"
#include "service/ZNDeviceModel.h"
#include "service/ZunoReportItem.h"
#include "service/ZunoReportManager.h"
#include "tests/service/misc/ZunoReportTestEnv.h"

namespace {

using Records = std::vector<std::string>;

// A record made at a given 14-digit time.
std::string recordAt(const std::string& time, const std::string& action = "count_event") {
  // Fields are time, action, common parameters and arguments, split by "||" and ended by 0x02. The
  // last two are left empty, because the loading tests only read the leading 14-digit time.
  return time + "||" + action + "||||" + '\x02';
}

class ZunoReportTest : public ::testing::Test {
 protected:
  // Returns a default Value when the file is missing or not a property list, so tests can call
  // size() or index the result without a null check.
  static base::Value fileOf(const char* name) {
    auto root = base::PropertyList::readFile(ZunoReportBase::reportPath() / name);
    return root ? *root : base::Value();
  }
  static void writeFile(const char* name, const base::Value& root) {
    ASSERT_TRUE(base::PropertyList::writeFile(ZunoReportBase::reportPath() / name, root));
  }
  // Turns plain record texts into the array layout that the stores write, so a test can plant a
  // file by hand.
  static base::Value arrayOf(const Records& records) {
    base::Value array = base::Value::array();
    for (const auto& r : records)
      array.push(r);
    return array;
  }

  // Built before each test and destroyed after it, which restores the reachability hooks and the
  // bundle version.
  ZunoReportTestEnv env;
};

TEST_F(ZunoReportTest, RecordTextMatchesTheDocumentedForm) {
  ZunoReportItem item("count_event",
                      base::Value::dictionary({{"eid", "castnova_dau"}, {"args", ""}}));
  // The manual clock's start, 09:30:00 Shanghai time on the first of December 2016, in
  // yyyyMMddHHmmss form.
  EXPECT_EQ(item.time(), "20161201093000");
  // The dictionary keeps its keys sorted, so "args" comes before "eid".
  EXPECT_EQ(item.encodedString(),
            std::string("20161201093000||count_event||mid%3D%26ver%3D1.2%26net%3D1%26oid%3D||"
                        "args%3D%26eid%3Dcastnova_dau") +
                '\x02');

  // Values are encoded twice, keys once; numbers go in decimal.
  ZunoReportItem values("app_play", base::Value::dictionary({{"title", "a b/é"}, {"n", -5}}));
  // Trace: "a b/é" is first encoded to a%20b%2F%C3%A9. The joined "n=-5&title=…" is then encoded
  // again, which turns each '%' into %25 but leaves '-' alone.
  const std::string text = *values.encodedString();
  EXPECT_NE(text.find("||n%3D-5%26title%3Da%2520b%252F%25C3%25A9\x02"), std::string::npos) << text;

  // "net" follows reachability at the moment the item is made.
  env.setNetwork(1);
  // Reachability status 1 (mobile data) is written as net=2.
  EXPECT_NE(ZunoReportItem("x", {}).encodedString()->find("net%3D2"), std::string::npos);
  env.setNetwork(0);
  // Status 0 (no network) is written as net=3.
  EXPECT_NE(ZunoReportItem("x", {}).encodedString()->find("net%3D3"), std::string::npos);
  // An empty argument dictionary still yields the final "||" and the 0x02 end mark.
  EXPECT_EQ(*ZunoReportItem("x", {}).encodedString(),
            std::string("20161201093000||x||mid%3D%26ver%3D1.2%26net%3D3%26oid%3D||") + '\x02');

  // An empty action gives no record at all: encodedString returns an empty optional.
  EXPECT_FALSE(ZunoReportItem("", base::Value::dictionary({{"a", 1}})).encodedString());
}

// Both encoders must agree. Only A–Z, a–z, 0–9 and "-_.~" pass through, and every other UTF-8 byte
// becomes %XX in capitals. '%' itself becomes %25, which the double encoding above relies on.
TEST_F(ZunoReportTest, PercentEncodingKeepsOnlyLettersDigitsAndFourMarks) {
  const std::pair<const char*, const char*> cases[] = {
      {"a b", "a%20b"},
      {"/", "%2F"},
      {"é", "%C3%A9"},
      {"-_.~", "-_.~"},
      {"AZaz09", "AZaz09"},
      {"!*'();:@&=+$,/?%#[]\"", "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%22"},
      {"", ""},
  };
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(ZunoReportItem::stringByUriEncode(in), out) << in;
    EXPECT_EQ(ZunoReportManager::URLEncodedString(in), out) << in;
  }
}

TEST_F(ZunoReportTest, HeaderFixesTheFirstRunTimeOnceAndStampsEachUpload) {
  // A negative value means no first-run time has been stored yet.
  ASSERT_LT(ZunoLiveConfig::sharedConfig().firstRunAppTime(), 0);
  // The installation text is encoded once, as a whole.
  const std::string installation =
      "fts=20161201093000&proid=1&chid=AppStore&pid=41&brand=Apple&model=" +
      ZNDeviceModel::currentModel()->name() + "&osver=" + ZNDeviceModel::currentSystemVersion();
  // Building the header is what stores the first-run time, as the next check shows.
  const std::string header = ZunoReportBase::encodedHeader();
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().firstRunAppTime(), 1480555800);
  EXPECT_EQ(header, "20161201093000^^" + ZunoReportItem::stringByUriEncode(installation) + '\x01');
  // An rfind anchored at 0 is a starts-with test. Model and OS version come from the running
  // device, so only the fixed prefix is spelled out.
  EXPECT_EQ(header.rfind("20161201093000^^fts%3D20161201093000%26proid%3D1%26chid%3DAppStore%26"
                         "pid%3D41%26brand%3DApple%26model%3D",
                         0),
            0u)
      << header;

  // Later uploads keep the installation part and take a new leading time.
  env.advance(65);
  const std::string later = ZunoReportBase::encodedHeader();
  EXPECT_EQ(later.substr(0, 14), "20161201093105");
  // Everything after the 14-digit time, including fts, stays at the first-run time.
  EXPECT_EQ(later.substr(14), header.substr(14));
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().firstRunAppTime(), 1480555800);
}

TEST_F(ZunoReportTest, FacadeBuildsEachReportsParameters) {
  // With no network nothing is uploaded, so each store's sending list shows exactly what was
  // queued.
  env.setNetwork(0);  // keep everything queued
  // The app_main report goes to the forced store, with reportenable false written as 2 and the
  // interval kept as -5.
  ZunoReportManager::sendAppMainReportWithReportenable(false, -5);
  // A true last argument sends to the forced store. The args are flattened to
  // "roomid:7,starttime:x" and then encoded twice, giving %253A and %252C.
  ZunoReportManager::sendCustomReportWithEid(
      std::nullopt, base::Value::dictionary({{"roomid", 7}, {"starttime", "x,"}}), true);
  // A false last argument sends to the delayed store.
  ZunoReportManager::sendCustomReportWithEid(std::string("castnova_end_push"), base::Value(),
                                             false);
  // With no third argument the report also lands in the delayed store, and a null eid is written
  // as an empty value.
  ZunoReportManager::sendCustomReportWithEid(base::Value(), base::Value());
  // Only the known app_play keys are kept, so "unknown" never reaches the record.
  ZunoReportManager::sendAppPlayReportWithParams(
      base::Value::dictionary({{"title", "t"}, {"cid", 9}, {"unknown", "u"}}));
  ZunoReportManager::sendReportForeceWithAction("", base::Value());  // dropped

  // Keeps the last field, the encoded arguments and the 0x02 mark, after the final "||".
  auto suffix = [](const std::string& record) { return record.substr(record.rfind("||") + 2); };
  const Records& forced = ZunoReportForce::sharedReport()->sendingReports();
  ASSERT_EQ(forced.size(), 2u);
  EXPECT_EQ(suffix(forced[0]), "lastruninterval%3D-5%26reportenable%3D2\x02");
  EXPECT_NE(forced[0].find("||app_main||"), std::string::npos);
  EXPECT_EQ(suffix(forced[1]), "args%3Droomid%253A7%252Cstarttime%253Ax%26eid%3D\x02");

  const Records& delayed = ZunoReportDelay::sharedReport()->sendingReports();
  ASSERT_EQ(delayed.size(), 3u);
  EXPECT_EQ(suffix(delayed[0]), "args%3D%26eid%3Dcastnova_end_push\x02");
  EXPECT_EQ(suffix(delayed[1]), "args%3D%26eid%3D\x02");
  EXPECT_NE(delayed[2].find("||app_play||"), std::string::npos);
  EXPECT_EQ(suffix(delayed[2]), "cid%3D9%26title%3Dt\x02");
}

// Null and empty dictionaries both give "". Pairs are written key:value and joined by commas. A
// comma at the start or end of a key or value is removed, so "v," becomes "v", ",a" becomes "a"
// and "," becomes empty.
TEST_F(ZunoReportTest, FlattenedArgsJoinPairsWithoutOuterCommas) {
  EXPECT_EQ(ZunoReportManager::flattenArgs(base::Value()), "");
  EXPECT_EQ(ZunoReportManager::flattenArgs(base::Value::dictionary()), "");
  EXPECT_EQ(ZunoReportManager::flattenArgs(base::Value::dictionary({{"k", "v,"}})), "k:v");
  EXPECT_EQ(ZunoReportManager::flattenArgs(
                base::Value::dictionary({{"roomid", 12}, {"starttime", 1480555800}})),
            "roomid:12,starttime:1480555800");
  EXPECT_EQ(ZunoReportManager::flattenArgs(base::Value::dictionary({{",a", ","}})), "a:");
}

TEST_F(ZunoReportTest, ReportsQueueBehindAFullBatchAndWaitForANetwork) {
  env.setNetwork(0);
  auto store = ZunoReportForce::sharedReport();
  // A batch holds ten records, so the eleventh (i = 10) waits in the cached list.
  for (int i = 0; i < 11; ++i)
    store->addReport("count_event", base::Value::dictionary({{"i", i}}));
  EXPECT_EQ(store->sendingReports().size(), 10u);
  ASSERT_EQ(store->cachedReports().size(), 1u);
  EXPECT_NE(store->cachedReports()[0].find("i%3D10"), std::string::npos);

  // Every report rewrote the file: batch first, then the waiting record.
  base::Value file = fileOf("force");
  // The file lists the batch first and then the waiting records, 10 + 1 entries.
  ASSERT_EQ(file.size(), 11u);
  EXPECT_EQ(file[0].string(), store->sendingReports()[0]);
  EXPECT_EQ(file[10].string(), store->cachedReports()[0]);

  // Without a network the attempt ends at once and no timer is left.
  EXPECT_TRUE(store->hasPendingAttempt());
  // Moving the clock lets the scheduled attempt run. It finds no network, ends without sending and
  // leaves no retry timer.
  env.advance(3);
  EXPECT_FALSE(store->isSending());
  EXPECT_FALSE(store->hasPendingAttempt());
  EXPECT_EQ(store->sendingReports().size(), 10u);

  // An empty action is dropped without touching the file.
  store->addReport("", base::Value());
  EXPECT_EQ(fileOf("force").size(), 11u);
  // Only the forced store took reports, so the delayed store's file was never created.
  EXPECT_FALSE(base::FileUtil::exists(ZunoReportBase::reportPath() / "delay"));
}

TEST_F(ZunoReportTest, ReportsFromOtherThreadsAreQueuedOnTheMainThread) {
  env.setNetwork(0);
  auto store = ZunoReportForce::sharedReport();
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i)
    threads.emplace_back([&store, i] {
      // addReport only posts to the main queue from these threads.
      store->addReport("count_event", base::Value::dictionary({{"i", i}}));
    });
  for (auto& t : threads)
    t.join();
  // Nothing is touched off the main thread: the reports arrive when the main queue runs.
  EXPECT_TRUE(store->sendingReports().empty());
  // Running the main loop drains the posted additions. Only the count is checked, because the four
  // threads may arrive in any order.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return store->sendingReports().size() == 4; }));
  EXPECT_EQ(fileOf("force").size(), 4u);
}

TEST_F(ZunoReportTest, StoredRecordsSurviveARelaunch) {
  env.setNetwork(0);
  // A non-ASCII argument checks that the text survives the round trip through the file.
  ZunoReportDelay::sharedReport()->addReport("a", base::Value::dictionary({{"k", "值"}}));
  ZunoReportDelay::sharedReport()->addReport("b", base::Value());
  const Records before = ZunoReportDelay::sharedReport()->sendingReports();
  // relaunch rebuilds both stores from disk, so the batch must come back equal, in order.
  env.relaunch();
  EXPECT_EQ(ZunoReportDelay::sharedReport()->sendingReports(), before);
  EXPECT_TRUE(ZunoReportForce::sharedReport()->sendingReports().empty());
}

// Now is 2016-12-01 09:30. A record is stale when it is more than seven days old. Loading drops
// stale records only from the front, stopping at the first record that is fresh, too short or has
// an unreadable time. Entries that are not text are skipped, a file that is not an array gives an
// empty store, and the rest is split into a batch of ten plus a waiting list.
TEST_F(ZunoReportTest, LoadingDropsOnlyTheStaleHeadAndSplitsIntoBatchAndWaiting) {
  const std::string old8 = recordAt("20161123093000");  // eight days before now
  const std::string fresh = recordAt("20161201090000");
  const std::string edge = recordAt("20161124093000");  // exactly seven days: kept

  struct Case {
    const char* what;
    base::Value file;
    Records batch;
    size_t waiting;
  };
  Records many;
  for (int i = 0; i < 25; ++i)
    many.push_back(recordAt("20161201090000", "a" + std::to_string(i)));
  const Case cases[] = {
      {"stale head", arrayOf({old8, old8, fresh, old8}), {fresh, old8}, 0},
      {"seven days exactly", arrayOf({edge, old8}), {edge, old8}, 0},
      {"all stale", arrayOf({old8, old8}), {}, 0},
      {"short record stops the walk", arrayOf({"2016", old8}), {"2016", old8}, 0},
      {"unreadable time stops the walk",
       arrayOf({recordAt("2016x201093000"), old8}),
       {recordAt("2016x201093000"), old8},
       0},
      {"not texts", base::Value::array({base::Value(3), base::Value(fresh)}), {fresh}, 0},
      {"not an array", base::Value::dictionary({{"a", fresh}}), {}, 0},
      {"25 fresh", arrayOf(many), Records(many.begin(), many.begin() + 10), 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files get the same content, and the resets make each store reload it, so both must
    // apply the same rule.
    writeFile("force", c.file);
    writeFile("delay", c.file);
    ZunoReportForce::resetSharedForTesting();
    ZunoReportDelay::resetSharedForTesting();
    for (std::shared_ptr<ZunoReportBase> store :
         {std::shared_ptr<ZunoReportBase>(ZunoReportForce::sharedReport()),
          std::shared_ptr<ZunoReportBase>(ZunoReportDelay::sharedReport())}) {
      EXPECT_EQ(store->sendingReports(), c.batch);
      EXPECT_EQ(store->cachedReports().size(), c.waiting);
    }
  }
  // After the loop the stores hold the last case, the 25 fresh records. The first waiting one is
  // many[10], right after the batch of ten.
  if (cases[7].waiting) {
    EXPECT_EQ(ZunoReportForce::sharedReport()->cachedReports().front(), many[10]);
  }

  // A file that is no property list at all starts the store empty.
  ASSERT_TRUE(base::FileUtil::writeFileAtomically(ZunoReportBase::reportPath() / "force",
                                                  "<plist><array><string>x"));
  ZunoReportForce::resetSharedForTesting();
  EXPECT_TRUE(ZunoReportForce::sharedReport()->sendingReports().empty());
}

TEST_F(ZunoReportTest, DelayedStoreStartsItsHourAtItsFirstCreation) {
  // A negative value means the delayed store has never recorded a time.
  ASSERT_LT(ZunoLiveConfig::sharedConfig().lastReportDelayTime(), 0);
  auto store = ZunoReportDelay::sharedReport();
  // Created for the first time, the store takes the current clock time as its last-sent time and
  // saves it in the config.
  EXPECT_EQ(store->lastSentTime(), ZunoReportTestEnv::kStart);
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().lastReportDelayTime(), 1480555800);

  // A later launch keeps the stored time.
  env.advance(100);
  // 100 seconds later the reloaded store keeps the saved time and does not take the new clock
  // time.
  env.relaunch();
  EXPECT_EQ(ZunoReportDelay::sharedReport()->lastSentTime(), ZunoReportTestEnv::kStart);
}

}  // namespace
