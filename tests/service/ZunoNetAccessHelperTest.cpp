/*
 * Exercises ZunoNetAccessHelper::request against a simulated live site. It covers the no-network
 * path, asynchronous and synchronous delivery, result mapping, raw replies with headers and a
 * timeout, and signed multipart uploads. Calls records each completion or error block and whether
 * every one ran on the main thread. SetUp gives the site a default ok envelope, so a test sets a
 * reply only when it needs another. Requests reach the site under /live/ plus the given path,
 * where tests read back queries, headers and parts.
 */
#include <gtest/gtest.h>

#include "model/ZunoServiceHosts.h"
#include "platform/base/RunLoop.h"
#include "request/ZunoApiV2Helper.h"
#include "request/ZunoApiV2Queue.h"
#include "service/ZunoNetAccessHelper.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/Signature.h"
#include "site-sim/SiteSim.h"
#include "tests/service/ZunoSimLiveSite.h"
#include "tests/service/ZunoTestHome.h"

namespace {

using sitesim::JsonEnvelope;
using sitesim::Reply;
using sitesim::Request;

// Has one mapped field, so the reply's name can be read back after mapping with resultKey data.
class Topic : public ZunoBaseModel {
 public:
  std::string name;
  void describeFields(ZunoModelFields& f) override { ZUNO_FIELD(f, name); }
};

struct Calls {
  int completions = 0;
  int errors = 0;
  ZunoResultPtr result;
  ZunoErrorPtr error;
  bool onMainThread = true;

  // onMainThread is combined with AND on each call, so a single block run off the main thread
  // leaves it false.
  ZunoNetAccessHelper::CompletionHandler complete() {
    return [this](const ZunoResultPtr& r) {
      ++completions;
      result = r;
      onMainThread = onMainThread && base::RunLoop::isMainThread();
    };
  }
  ZunoNetAccessHelper::ErrorHandler fail() {
    return [this](const ZunoErrorPtr& e, const ZunoResultPtr&) {
      ++errors;
      error = e;
      onMainThread = onMainThread && base::RunLoop::isMainThread();
    };
  }
  bool done() const { return completions + errors > 0; }
};

class ZunoNetAccessHelperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site.started()) << site.startError();
    site.setReply(JsonEnvelope::ok({{"name", "话题"}}).reply());
    ZunoLiveConfig::sharedConfig().setHasReachableNetwork(true);
  }

  std::string url(const std::string& path) { return ZunoServiceHosts::url(ZunoSite::Live, path); }
  // Pumps the main run loop until either block has run, with a limit of 20, and fails the test if
  // the limit is reached.
  void wait(const Calls& calls) {
    EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return calls.done(); }, 20));
  }

  ZunoTestHome home;
  ZunoSimLiveSite site;
};

// The async call must return no request and defer its error to the main queue. The sync call must
// answer before it returns, and running the loop afterwards must not add a second error. Neither
// call may queue an operation or reach the site.
TEST_F(ZunoNetAccessHelperTest, NoNetworkSendsNothingAndAnswersThroughTheFailureBlock) {
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(false);
  // Asynchronous: the failure comes on the main queue, never from inside the call.
  Calls async;
  EXPECT_FALSE(ZunoNetAccessHelper::request({.url = url("a")}, async.complete(), async.fail()));
  EXPECT_FALSE(async.done());
  base::RunLoop::main().runPending();
  EXPECT_EQ(async.completions, 0);
  ASSERT_EQ(async.errors, 1);
  EXPECT_TRUE(async.onMainThread);
  EXPECT_EQ(async.error->code(), ZunoNetAccessHelper::noNetworkError()->code());
  EXPECT_EQ(async.error->mMsg(), "无网络连接");
  // Synchronous: answered before the call returns, as a sent request would be.
  Calls sync;
  EXPECT_FALSE(
      ZunoNetAccessHelper::request({.method = ZunoRequestMethod::Post,
                                    .url = url("u"),
                                    .uploadParts = std::map<std::string, std::string>{{"f", "x"}},
                                    .delivery = ZunoNetRequestOptions::Delivery::Sync},
                                   sync.complete(), sync.fail()));
  EXPECT_EQ(sync.errors, 1);
  EXPECT_EQ(sync.completions, 0);
  base::RunLoop::main().runPending();
  EXPECT_EQ(sync.errors, 1);
  EXPECT_EQ(ZunoApiV2Queue::shared().operationCount(), 0u);
  EXPECT_EQ(site.http().requestCount(), 0u);

  // The UI kit's check replaces the stored flag.
  ZunoNetAccessHelper::setNetworkCheck([] { return true; });
  // A check set through setNetworkCheck wins over the stored false flag, and clearing it with
  // nullptr falls back to that flag.
  EXPECT_TRUE(ZunoNetAccessHelper::checkHasReachableNetwork());
  ZunoNetAccessHelper::setNetworkCheck(nullptr);
  EXPECT_FALSE(ZunoNetAccessHelper::checkHasReachableNetwork());
}

// With no result key the whole envelope comes back as an SKVObject, with data, code 0 and the
// message readable from it. Params travel as query values.
TEST_F(ZunoNetAccessHelperTest, WholeReplyWrappedOnTheMainQueue) {
  Calls calls;
  auto api = ZunoNetAccessHelper::request(
      {.url = url("Assistant/TopicList"), .params = {{"roomId", base::Value("7")}}},
      calls.complete(), calls.fail());
  ASSERT_TRUE(api);
  wait(calls);
  ASSERT_EQ(calls.completions, 1);
  EXPECT_TRUE(calls.onMainThread);
  EXPECT_EQ(calls.result->className(), "SKVObject");
  EXPECT_EQ(calls.result->object()["data"]["name"].stringValue(), "话题");
  EXPECT_EQ(calls.result->object()["code"].intValue(), 0);
  EXPECT_EQ(calls.result->mMsg(), "ok");
  auto received = site.http().requestsTo("/live/Assistant/TopicList");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].queryValue("roomId"), "7");
}

// Sync delivery on the main thread runs the completion before request returns, so no wait is
// needed. An error envelope turns its code and message into the error's code and description.
TEST_F(ZunoNetAccessHelperTest, SynchronousCallOnTheMainThreadBlocksUntilHandled) {
  Calls calls;
  ZunoNetAccessHelper::request({.method = ZunoRequestMethod::PostQuery,
                                .url = url("t"),
                                .delivery = ZunoNetRequestOptions::Delivery::Sync,
                                .resultKey = "data",
                                .resultClass = ZunoMappedClass::model<Topic>()},
                               calls.complete(), calls.fail());
  ASSERT_EQ(calls.completions, 1);
  EXPECT_TRUE(calls.onMainThread);
  EXPECT_EQ(calls.result->modelAs<Topic>()->name, "话题");

  site.setReply(JsonEnvelope::error(-403, "权限不足").reply());
  Calls failed;
  ZunoNetAccessHelper::request({.url = url("t"), .delivery = ZunoNetRequestOptions::Delivery::Sync},
                               failed.complete(), failed.fail());
  ASSERT_EQ(failed.errors, 1);
  EXPECT_EQ(failed.error->code(), -403);
  EXPECT_EQ(failed.error->localizedDescription(), "权限不足");
}

// RawBytes hands back the body unchanged. The timeout shows on the returned api, and each header
// reaches the site as given.
TEST_F(ZunoNetAccessHelperTest, RawBytesWithHeadersAndTimeOut) {
  site.setReply(Reply::text("rtmp://edge.example/live/k"));
  Calls calls;
  auto api = ZunoNetAccessHelper::request(
      {.url = url("cdn"),
       .resultClass = ZunoMappedClass::none(),
       .headers = {{"WS_URL", "rtmp://a/live/k"}, {"WS_RETIP_NUM", "1"}},
       .reply = ZunoNetRequestOptions::Reply::RawBytes,
       .timeoutSeconds = 2},
      calls.complete(), calls.fail());
  ASSERT_TRUE(api);
  EXPECT_EQ(api->timeoutInterval(), 2);
  EXPECT_TRUE(api->mapClass().isNone());  // no result key: no class
  wait(calls);
  ASSERT_EQ(calls.completions, 1);
  EXPECT_EQ(calls.result->rawBytes(), "rtmp://edge.example/live/k");
  auto received = site.http().requestsTo("/live/cdn");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].header("WS_URL"), "rtmp://a/live/k");
  EXPECT_EQ(received[0].header("WS_RETIP_NUM"), "1");
}

// Without a result key, a result class or raw mode there is nothing to map, and the error must
// come from the ORM domain with code 159.
TEST_F(ZunoNetAccessHelperTest, NoResultKeyAndNoRawModeIsAnError) {
  Calls calls;
  ZunoNetAccessHelper::request({.url = url("t"), .resultClass = ZunoMappedClass::none()},
                               calls.complete(), calls.fail());
  wait(calls);
  ASSERT_EQ(calls.errors, 1);
  EXPECT_EQ(calls.error->domain(), ZunoOrmErrorDomain);
  EXPECT_EQ(calls.error->code(), 159);
}

// An upload's query must hold exactly access_key, appkey and sign, in that order, with a valid
// signature, so the note part goes only in the multipart body. Parts go out in the map's key
// order, file before note.
TEST_F(ZunoNetAccessHelperTest, UploadSignsOnlyTheAccessKeyAndTheClientKey) {
  ZunoLiveConfig::sharedConfig().setAccessKey(std::string("ak123"));
  site.setReply(JsonEnvelope::ok({{"image_id", 5}}).reply());
  Calls calls;
  // Built with an explicit length of 9 because the bytes contain a zero, which would end a C
  // string early.
  const std::string jpeg("\xFF\xD8\xFF\x00photo", 9);
  ZunoNetAccessHelper::request(
      {.method = ZunoRequestMethod::Post,
       .url = url("api/identify/upload"),
       .uploadParts = std::map<std::string, std::string>{{"file", jpeg}, {"note", "x"}},
       .resultKey = "data",
       .resultClass = ZunoMappedClass::dictionary()},
      calls.complete(), calls.fail());
  wait(calls);
  ASSERT_EQ(calls.completions, 1) << (calls.error ? calls.error->localizedDescription() : "");
  EXPECT_EQ(calls.result->value()["image_id"].intValue(), 5);

  auto received = site.http().requestsTo("/live/api/identify/upload");
  ASSERT_EQ(received.size(), 1u);
  const Request& r = received[0];
  EXPECT_EQ(r.method, "POST");
  ASSERT_EQ(r.query.size(), 3u);
  EXPECT_EQ(r.query[0].first, "access_key");
  EXPECT_EQ(r.query[0].second, "ak123");
  EXPECT_EQ(r.query[1].first, "appkey");
  EXPECT_EQ(r.query[1].second, ZunoApiV2Helper::clientKey());
  EXPECT_EQ(r.query[2].first, "sign");
  EXPECT_TRUE(sitesim::Signature::isValid(r));
  auto parts = r.multipartParts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "file");
  EXPECT_EQ(parts[0].bytes, jpeg);
  EXPECT_EQ(parts[1].name, "note");
  EXPECT_EQ(parts[1].bytes, "x");
}

}  // namespace

namespace {

// With no access key stored, the key is still sent as an empty value and the signature over it
// stays valid. The default ok envelope lets the sync call complete.
TEST_F(ZunoNetAccessHelperTest, UploadWithoutAStoredAccessKeySendsAnEmptyOne) {
  Calls calls;
  ZunoNetAccessHelper::request({.method = ZunoRequestMethod::Post,
                                .url = url("cover"),
                                .uploadParts = std::map<std::string, std::string>{{"file", "x"}},
                                .delivery = ZunoNetRequestOptions::Delivery::Sync},
                               calls.complete(), calls.fail());
  ASSERT_EQ(calls.completions, 1);
  auto received = site.http().requestsTo("/live/cover");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].queryValue("access_key"), "");
  EXPECT_TRUE(sitesim::Signature::isValid(received[0]));
}

}  // namespace
