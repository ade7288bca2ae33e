#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/ZunoServiceHosts.h"
#include "platform/base/OperationQueue.h"
#include "platform/base/PropertyList.h"
#include "platform/base/RunLoop.h"
#include "service/ZunoReportItem.h"
#include "site-sim/AnalyticsSink.h"
#include "site-sim/SiteSim.h"
#include "tests/service/misc/ZunoReportTestEnv.h"

namespace {

using Records = std::vector<std::string>;

// Records as the sink keeps them: without their closing byte.
Records bare(const Records& records) {
  Records out;
  for (const auto& r : records)
    out.push_back(r.substr(0, r.size() - 1));
  return out;
}

class ZunoReportLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sim.start(0, &error)) << error;
    ZunoServiceHosts::setSiteOriginForTesting(sim.origin());
  }
  void TearDown() override {
    // Let an upload still on its way finish before the stores and the server go.
    ZunoReportBase::sharedQueue().waitUntilAllOperationsAreFinished();
    base::RunLoop::main().runPending();
    ZunoServiceHosts::setSiteOriginForTesting(std::nullopt);
    sim.stop();
  }

  // Moves time by `seconds` and waits for any upload that started to be handled.
  void advanceAndSettle(double seconds, ZunoReportBase& store) {
    env.advance(seconds);
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !store.isSending(); }, 20));
  }
  static void addReports(ZunoReportBase& store, int count, int first = 0) {
    for (int i = first; i < first + count; ++i)
      store.addReport("count_event", base::Value::dictionary({{"i", i}}));
  }

  ZunoReportTestEnv env;
  sitesim::SiteSim sim;
  sitesim::AnalyticsSink sink{sim.http()};
};

TEST_F(ZunoReportLoopbackTest, ElevenReportsGoOutAsTenThenOne) {
  auto store = ZunoReportForce::sharedReport();
  addReports(*store, 11);
  const Records firstTen = store->sendingReports();
  const Records eleventh = store->cachedReports();

  env.advance(2.9);
  EXPECT_EQ(sink.requestCount(), 0u);
  advanceAndSettle(0.1, *store);
  auto batches = sink.batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_TRUE(batches[0].gzipEncoded);
  EXPECT_EQ(batches[0].records, bare(firstTen));
  EXPECT_EQ(batches[0].header.rfind("20161201093003^^fts%3D20161201093003%26proid%3D1", 0), 0u)
      << batches[0].header;

  // The body on the wire is gzip data of the stated length.
  auto requests = sim.http().requestsTo(sink.path());
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].headerOr("Content-Encoding"), "gzip");
  EXPECT_EQ(requests[0].headerOr("Content-Length"), std::to_string(requests[0].rawBody.size()));
  EXPECT_EQ(requests[0].rawBody.substr(0, 2), "\x1f\x8b");

  // The eleventh moved up and goes out 3 s after the delivery.
  EXPECT_EQ(store->sendingReports(), eleventh);
  EXPECT_TRUE(store->cachedReports().empty());
  advanceAndSettle(3, *store);
  batches = sink.batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[1].records, bare(eleventh));
  EXPECT_TRUE(store->sendingReports().empty());
  auto file = base::PropertyList::readFile(ZunoReportBase::reportPath() / "force");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 0u);
}

TEST_F(ZunoReportLoopbackTest, AFailedBatchWaitsForTheNextReport) {
  struct Case {
    const char* what;
    int status;  // 0: the connection closes without a reply
  };
  for (const Case& c : {Case{"server error", 500}, Case{"no content", 204}, Case{"no reply", 0}}) {
    SCOPED_TRACE(c.what);
    sink.clear();
    auto store = ZunoReportForce::sharedReport();
    addReports(*store, 3);
    const Records batch = store->sendingReports();
    if (c.status)
      sink.failNext(c.status);
    else
      sink.dropNext();
    advanceAndSettle(3, *store);
    EXPECT_EQ(sink.requestCount(), 1u);
    EXPECT_TRUE(sink.batches().empty());
    EXPECT_EQ(store->sendingReports(), batch);
    EXPECT_FALSE(store->hasPendingAttempt()) << "a failure sets no timer of its own";
    env.advance(600);
    EXPECT_EQ(sink.requestCount(), 1u);

    // The next report brings a new attempt with the same batch in front.
    addReports(*store, 1, 3);
    Records expected = store->sendingReports();
    ASSERT_EQ(expected.size(), 4u);
    advanceAndSettle(3, *store);
    auto batches = sink.batches();
    ASSERT_EQ(batches.size(), 1u);
    EXPECT_EQ(batches[0].records, bare(expected));
    EXPECT_EQ(Records(expected.begin(), expected.begin() + 3), batch);
    EXPECT_TRUE(store->sendingReports().empty());
    env.advance(3);
  }
}

TEST_F(ZunoReportLoopbackTest, AReportAddedWhileABatchIsOutIsKept) {
  auto store = ZunoReportForce::sharedReport();
  addReports(*store, 2);
  const Records batch = store->sendingReports();
  env.advance(3);
  ASSERT_TRUE(store->isSending());

  // A report while the request is out waits behind the batch, though the batch has room.
  addReports(*store, 1, 2);
  EXPECT_EQ(store->sendingReports(), batch);
  ASSERT_EQ(store->cachedReports().size(), 1u);

  // The reply is in and its outcome waits for the main thread: the store is still sending,
  // so a report now also waits instead of joining the batch that is about to be removed.
  ZunoReportBase::sharedQueue().waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(store->isSending());
  addReports(*store, 1, 3);
  const Records waiting = store->cachedReports();
  ASSERT_EQ(waiting.size(), 2u);

  base::RunLoop::main().runPending();
  EXPECT_FALSE(store->isSending());
  EXPECT_EQ(store->sendingReports(), waiting);
  EXPECT_TRUE(store->cachedReports().empty());

  advanceAndSettle(3, *store);
  auto batches = sink.batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].records, bare(batch));
  EXPECT_EQ(batches[1].records, bare(waiting));
}

TEST_F(ZunoReportLoopbackTest, DelayedStoreWaitsForWiFiAndAFullBatchOrAnHour) {
  auto store = ZunoReportDelay::sharedReport();
  // Mobile data: nothing, even with a full batch.
  env.setNetwork(1);
  addReports(*store, 10);
  env.advance(3);
  EXPECT_EQ(sink.requestCount(), 0u);

  // Wi-Fi and ten waiting: out 3 s after the last report.
  env.setNetwork(2);
  addReports(*store, 3, 10);
  ASSERT_EQ(store->sendingReports().size(), 10u);
  advanceAndSettle(3, *store);
  ASSERT_EQ(sink.batches().size(), 1u);
  EXPECT_EQ(sink.batches()[0].records.size(), 10u);
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().lastReportDelayTime(), 1480555806);
  EXPECT_EQ(store->lastSentTime(), ZunoReportTestEnv::kStart + 6);

  // Three left over: not before an hour has passed since that delivery.
  ASSERT_EQ(store->sendingReports().size(), 3u);
  advanceAndSettle(3, *store);
  EXPECT_EQ(sink.requestCount(), 1u);
  env.advance(3600);
  EXPECT_EQ(sink.requestCount(), 1u) << "nothing uploads without a new report";
  addReports(*store, 1, 13);
  advanceAndSettle(3, *store);
  ASSERT_EQ(sink.batches().size(), 2u);
  EXPECT_EQ(sink.batches()[1].records.size(), 4u);
}

}  // namespace
