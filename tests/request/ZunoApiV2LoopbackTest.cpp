#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

#include "model/ZunoModelFields.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "request/ZunoApiV2Base.h"
#include "request/ZunoApiV2Helper.h"
#include "request/ZunoApiV2Queue.h"
#include "request/ZunoReplyReader.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/Signature.h"
#include "site-sim/SiteSim.h"
#include "support/TestTls.h"
#include "tests/service/ZunoSimLiveSite.h"
#include "tests/service/ZunoTestHome.h"
#include "tests/support/ScopedHttpObserver.h"
#include "tests/support/SlowBuild.h"

namespace {

using sitesim::JsonEnvelope;
using sitesim::Reply;
using sitesim::Request;

class Room : public ZunoBaseModel {
 public:
  int64_t room_id = 0;
  std::string title;
  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, room_id);
    ZUNO_FIELD(f, title);
  }
};

// A live-site request to one path of the simulator.
class LiveApi : public ZunoApiV2Base {
 public:
  explicit LiveApi(std::string path) : path_(std::move(path)) {}
  std::string apiPath() const override { return ZunoServiceHosts::url(ZunoSite::Live, path_); }
  std::optional<std::string> defaultResultKey() const override { return std::string("data"); }
  ZunoMappedClass mappedClass() const override { return ZunoMappedClass::model<Room>(); }
  base::Value::Dictionary params() const override { return own; }
  ZunoRequestMethod requestMethod() const override { return method; }
  std::optional<std::string> cacheKey() const override { return cache; }
  SKVObject responseWrapper() override {
    bodyHeldWhenParsed = rawData().has_value();
    return response();
  }
  void callBackWithMappedResponse(const ZunoResultPtr&) override {
    if (cancelWhenMapped)
      cancel();
  }

  base::Value::Dictionary own;
  ZunoRequestMethod method = ZunoRequestMethod::Get;
  std::optional<std::string> cache;
  bool cancelWhenMapped = false;
  std::optional<bool> bodyHeldWhenParsed;

 private:
  std::string path_;
};

// What a run handed to its blocks, and on which thread.
struct Calls {
  int completions = 0;
  int errors = 0;
  int cached = 0;
  ZunoResultPtr result;
  ZunoResultPtr cachedResult;
  ZunoErrorPtr error;
  ZunoResultPtr errorCached;
  bool onMainThread = true;
  std::thread::id thread;

  void attach(ZunoApiV2Base& api) {
    api.setCompletionHandler([this](const ZunoResultPtr& r) {
      ++completions;
      result = r;
      note();
    });
    api.setErrorHandler([this](const ZunoErrorPtr& e, const ZunoResultPtr& c) {
      ++errors;
      error = e;
      errorCached = c;
      note();
    });
  }
  void note() {
    onMainThread = onMainThread && base::RunLoop::isMainThread();
    thread = std::this_thread::get_id();
  }
  int total() const { return completions + errors; }
};

class ZunoApiV2LoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(site.started()) << site.startError(); }

  // Runs the request asynchronously and waits for its one block.
  Calls runAsync(const std::shared_ptr<LiveApi>& api) {
    Calls calls;
    calls.attach(*api);
    api->addToQueueAsync();
    EXPECT_TRUE(testsupport::waitFor([&] { return calls.total() > 0; }, 20));
    testsupport::waitFor([&] { return api->waitCount() == 0; }, 5);
    return calls;
  }

  ZunoTestHome home;
  ZunoSimLiveSite site;
};

TEST_F(ZunoApiV2LoopbackTest, SuccessReachesTheCompletionOnTheMainQueue) {
  auto api = std::make_shared<LiveApi>("room/info");
  api->own = {{"roomId", base::Value("7")}};
  Calls calls = runAsync(api);
  ASSERT_EQ(calls.completions, 1);
  EXPECT_EQ(calls.errors, 0);
  EXPECT_TRUE(calls.onMainThread);
  auto room = calls.result->modelAs<Room>();
  ASSERT_TRUE(room);
  EXPECT_EQ(room->room_id, 7);
  EXPECT_EQ(room->title, "t");
  EXPECT_EQ(calls.result->mCode(), 0);
  EXPECT_EQ(calls.result->mMsg(), "ok");
  EXPECT_EQ(api->waitCount(), 0u);
  EXPECT_GT(api->requestStartTime(), 0);

  auto received = site.http().requestsTo("/live/room/info");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].queryValue("roomId"), "7");
  EXPECT_EQ(received[0].headerOr("Accept-Encoding").find("gzip") != std::string::npos, true);
}

TEST_F(ZunoApiV2LoopbackTest, FailuresReachTheErrorBlockWithAnError) {
  struct Case {
    const char* name;
    Reply reply;
    std::string domain;
    int64_t code;
    std::optional<std::string> description;
    std::optional<std::string> reason;
    std::string mMsg;
  };
  const Case cases[] = {
      {"server code", JsonEnvelope::error(-101, "帐号未登录").msg("m").reply(), ZunoApiErrorDomain,
       -101, "帐号未登录", std::nullopt, "m"},
      {"HTTP 404", Reply::text("nope", 404), ZunoHttpErrorDomain, 161, "电波无法到达哟 code:404",
       "404", "电波无法到达哟 code:404"},
      {"HTTP 500", Reply::text("boom", 500), ZunoHttpErrorDomain, 162, "电波无法到达哟 code:500",
       "500", "电波无法到达哟 code:500"},
      {"HTTP 503 with a JSON body", JsonEnvelope::ok({}).reply(503), ZunoHttpErrorDomain, 162,
       "电波无法到达哟 code:503", "503", "电波无法到达哟 code:503"},
      {"HTTP 500 with an HTML page",
       Reply::text("<html><body>Internal</body></html>", 500, "text/html"), ZunoHttpErrorDomain,
       162, "电波无法到达哟 code:500", "500", "电波无法到达哟 code:500"},
      {"body not JSON", Reply::text("<html>"), ZunoJsonErrorDomain, ZunoJsonErrorCode,
       "The data couldn't be read because it isn't in the correct format.", std::nullopt,
       ZunoError::kDataErrorText},
      {"empty body", Reply::text(""), ZunoJsonErrorDomain, ZunoJsonErrorCode,
       "The data couldn't be read because it isn't in the correct format.", std::nullopt,
       ZunoError::kDataErrorText},
      {"closed without a reply", Reply::closeConnection(), ZunoHttpErrorDomain, 159,
       "电波无法到达哟 code:0", std::nullopt, "电波无法到达哟 code:0"},
  };
  for (const Case& c : cases) {
    site.setReply(c.reply);
    auto api = std::make_shared<LiveApi>("room/info");
    Calls calls = runAsync(api);
    ASSERT_EQ(calls.errors, 1) << c.name;
    EXPECT_EQ(calls.completions, 0) << c.name;
    EXPECT_TRUE(calls.onMainThread) << c.name;
    ASSERT_TRUE(calls.error) << c.name;
    EXPECT_EQ(calls.error->domain(), c.domain) << c.name;
    EXPECT_EQ(calls.error->code(), c.code) << c.name;
    EXPECT_EQ(calls.error->descriptionEntry(), c.description) << c.name;
    if (c.reason) {
      EXPECT_EQ(calls.error->localizedFailureReason(), c.reason) << c.name;
    }
    EXPECT_EQ(calls.error->mMsg(), c.mMsg) << c.name;
    EXPECT_FALSE(calls.errorCached) << c.name;
  }
}

// A refusal's "msg" (and "message") are words only when they are a text or a number: a list or a
// dictionary there is the reply's shape, and the screen gets what it gets for a refusal without
// words.
TEST_F(ZunoApiV2LoopbackTest, ARefusalsMessageThatIsAListOrDictionaryIsNoMessage) {
  struct Case {
    const char* body;
    std::optional<std::string> description;
    std::string mMsg;
  };
  const std::string none = ZunoError::kNetworkErrorText;
  const Case cases[] = {
      {R"({"code":-1,"msg":[[[]]]})", std::nullopt, none},
      {R"({"code":-1,"msg":{"why":["x"]}})", std::nullopt, none},
      {R"({"code":-1,"msg":[[[]]],"message":"房间已关闭"})", "房间已关闭", "房间已关闭"},
      {R"({"code":-1,"message":[["x"]]})", std::nullopt, none},
      {R"({"code":-1,"error":{"message":{"a":"b"}}})", std::nullopt, none},
      {R"({"code":-1,"msg":null})", std::nullopt, none},
      {R"({"code":-1,"msg":7})", std::nullopt, "7"},
      {R"({"code":-1,"msg":true})", std::nullopt, "1"},
      {R"({"code":-1,"msg":"停播中"})", std::nullopt, "停播中"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    site.setReply(Reply::text(c.body, 200, "application/json"));
    Calls calls = runAsync(std::make_shared<LiveApi>("room/info"));
    ASSERT_EQ(calls.errors, 1);
    ASSERT_TRUE(calls.error);
    EXPECT_EQ(calls.error->code(), -1);
    EXPECT_EQ(calls.error->descriptionEntry(), c.description);
    EXPECT_EQ(calls.error->mMsg(), c.mMsg);
  }
  // A success's "m_msg" has no words to give either.
  site.setReply(Reply::text(R"({"code":0,"msg":[1],"data":{"room_id":7,"title":"t"}})", 200,
                            "application/json"));
  Calls calls = runAsync(std::make_shared<LiveApi>("room/info"));
  ASSERT_EQ(calls.completions, 1);
  EXPECT_EQ(calls.result->mMsg(), "(null)");
}

// A transfer that breaks after the status line reports that status: 160 for 2xx, 161 and 162
// for client and server errors, 165 for any other.
TEST_F(ZunoApiV2LoopbackTest, ATransferCutAfterTheStatusLineKeepsItsStatusInTheError) {
  class CutApi : public LiveApi {
   public:
    explicit CutApi(std::string url) : LiveApi("cut"), url_(std::move(url)) {}
    std::string apiPath() const override { return url_; }

   private:
    std::string url_;
  };
  struct Case {
    int status;
    int64_t code;
  } cases[] = {{200, 160}, {404, 161}, {502, 162}, {399, 165}};
  for (const Case& c : cases) {
    testsupport::FixedReplyServer server("HTTP/1.1 " + std::to_string(c.status) +
                                         " X\r\nContent-Length: 80\r\n\r\n{\"code\":0");
    auto api = std::make_shared<CutApi>(server.origin() + "/cut");
    Calls calls = runAsync(api);
    ASSERT_TRUE(calls.error) << c.status;
    EXPECT_EQ(calls.error->domain(), ZunoHttpErrorDomain) << c.status;
    EXPECT_EQ(calls.error->code(), c.code) << c.status;
    EXPECT_EQ(calls.error->descriptionEntry(), "电波无法到达哟 code:" + std::to_string(c.status));
    // The words shown say what happened: the status of a reply that never came whole is none.
    EXPECT_EQ(calls.error->mMsg(), ZunoApiV2Base::kBrokeOffText) << c.status;
  }
}

TEST_F(ZunoApiV2LoopbackTest, AWrongSignatureIsRefusedByTheSite) {
  sitesim::Signature::setClient(ZunoApiV2Helper::clientKey(), "00000000000000000000000000000000");
  auto api = std::make_shared<LiveApi>("room/info");
  Calls calls = runAsync(api);
  sitesim::Signature::setClient(sitesim::Signature::kDefaultClientKey,
                                sitesim::Signature::kDefaultClientSecret);
  ASSERT_TRUE(calls.error);
  EXPECT_EQ(calls.error->domain(), ZunoApiErrorDomain);
  EXPECT_EQ(calls.error->code(), -3);
}

TEST_F(ZunoApiV2LoopbackTest, TimeOutGivesNoReplyError) {
  site.setReply(JsonEnvelope::ok({}).reply().delayed(3));
  auto api = std::make_shared<LiveApi>("slow");
  api->setTimeoutInterval(0.3);
  Calls calls = runAsync(api);
  ASSERT_TRUE(calls.error);
  EXPECT_EQ(calls.error->domain(), ZunoHttpErrorDomain);
  EXPECT_EQ(calls.error->code(), 159);
  EXPECT_EQ(calls.error->descriptionEntry(), "电波无法到达哟 code:0");
  EXPECT_TRUE(calls.error->localizedFailureReason());
  EXPECT_EQ(calls.error->mMsg(), ZunoApiV2Base::kTimedOutText);
}

// A request counts as work in flight while it waits in the queue, while it is on its way and
// until its block has run on the main queue: a quitting app waits for it.
TEST_F(ZunoApiV2LoopbackTest, ARequestIsWorkInFlightFromItsQueueingUntilItsBlockHasRun) {
  auto& queue = ZunoApiV2Queue::shared();
  ASSERT_FALSE(queue.hasWorkInFlight());
  site.setReply(JsonEnvelope::ok({}).reply().delayed(3));
  auto api = std::make_shared<LiveApi>("slow");
  Calls calls;
  calls.attach(*api);
  api->addToQueueAsync();
  EXPECT_TRUE(queue.hasWorkInFlight()) << "queued";
  ASSERT_TRUE(
      testsupport::waitFor([&] { return !site.http().requestsTo("/live/slow").empty(); }, 20));
  EXPECT_TRUE(queue.hasWorkInFlight()) << "at the site";
  ASSERT_TRUE(testsupport::waitFor([&] { return calls.total() > 0; }, 20));
  EXPECT_TRUE(testsupport::waitFor([&] { return !queue.hasWorkInFlight(); }, 5));
}

TEST_F(ZunoApiV2LoopbackTest, SynchronousRunAnswersOnTheCallersThread) {
  // On a background thread: the block runs there, before addToQueueSync returns.
  Calls calls;
  std::thread::id worker;
  bool doneBeforeReturn = false;
  std::thread thread([&] {
    worker = std::this_thread::get_id();
    auto api = std::make_shared<LiveApi>("room/info");
    calls.attach(*api);
    api->addToQueueSync();
    doneBeforeReturn = calls.total() == 1;
    EXPECT_TRUE(api->sync());
    EXPECT_EQ(api->waitCount(), 0u);
    // The body is let go when the run ends: a run's reply may be megabytes.
    EXPECT_FALSE(api->rawData());
  });
  thread.join();
  EXPECT_TRUE(doneBeforeReturn);
  EXPECT_EQ(calls.thread, worker);
  EXPECT_FALSE(calls.onMainThread);
  EXPECT_EQ(calls.completions, 1);

  // On the main thread: it blocks until the reply has been handled.
  site.setReply(JsonEnvelope::error(-500, "x").reply());
  Calls mainCalls;
  auto api = std::make_shared<LiveApi>("room/info");
  mainCalls.attach(*api);
  api->addToQueueSync();
  EXPECT_EQ(mainCalls.errors, 1);
  EXPECT_TRUE(mainCalls.onMainThread);
  EXPECT_FALSE(api->rawData());
}

TEST_F(ZunoApiV2LoopbackTest, PostWithQuerySendsItTwice) {
  auto api = std::make_shared<LiveApi>("room/update");
  api->method = ZunoRequestMethod::PostQuery;
  api->own = {{"title", base::Value("新 标题&")}};
  Calls calls = runAsync(api);
  EXPECT_EQ(calls.completions, 1);
  auto received = site.http().requestsTo("/live/room/update");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].method, "POST");
  EXPECT_EQ(received[0].body, received[0].rawQuery);
  EXPECT_EQ(received[0].queryValue("title"), "新 标题&");
  EXPECT_NE(received[0].headerOr("Content-Type").find("application/x-www-form-urlencoded"),
            std::string::npos);
}

TEST_F(ZunoApiV2LoopbackTest, PostBodyCarriesTheSignature) {
  auto api = std::make_shared<LiveApi>("room/update");
  api->method = ZunoRequestMethod::Post;
  api->own = {{"title", base::Value("x")}};
  Calls calls = runAsync(api);
  EXPECT_EQ(calls.completions, 1);
  auto received = site.http().requestsTo("/live/room/update");
  ASSERT_EQ(received.size(), 1u);
  EXPECT_TRUE(received[0].rawQuery.empty());
}

TEST_F(ZunoApiV2LoopbackTest, GzipReplyIsDecoded) {
  site.setReply(JsonEnvelope::ok({{"room_id", 9}}).reply().gzipped());
  Calls calls = runAsync(std::make_shared<LiveApi>("room/info"));
  ASSERT_EQ(calls.completions, 1);
  EXPECT_EQ(calls.result->modelAs<Room>()->room_id, 9);
}

TEST_F(ZunoApiV2LoopbackTest, RawBytesModeHandsOverTheBody) {
  site.setReply(Reply::text("rtmp://edge.example/live/abc"));
  auto api = std::make_shared<LiveApi>("cdn");
  api->setIsJsonData(true);
  Calls calls = runAsync(api);
  ASSERT_EQ(calls.completions, 1);
  EXPECT_EQ(calls.result->rawBytes(), "rtmp://edge.example/live/abc");
}

TEST_F(ZunoApiV2LoopbackTest, OperationCancelledAfterItsTransferCallsNoBlock) {
  auto api = std::make_shared<LiveApi>("room/info");
  api->cancelWhenMapped = true;
  Calls calls;
  calls.attach(*api);
  api->addToQueueAsync();
  ASSERT_TRUE(testsupport::waitFor([&] { return api->isFinished(); }, 20));
  base::RunLoop::main().runPending();
  EXPECT_EQ(calls.total(), 0);
  EXPECT_EQ(site.http().requestsTo("/live/room/info").size(), 1u);
}

TEST_F(ZunoApiV2LoopbackTest, ReplyCacheAnswersWithinItsValidTime) {
  base::ScopedManualClock clock;
  auto first = std::make_shared<LiveApi>("room/info");
  first->cache = "room-7";
  ASSERT_EQ(runAsync(first).completions, 1);

  // Within 120 s the cached reply answers and nothing is sent.
  site.setReply(JsonEnvelope::ok({{"room_id", 8}}).reply());
  clock.advance(60);
  auto second = std::make_shared<LiveApi>("room/info");
  second->cache = "room-7";
  Calls calls = runAsync(second);
  ASSERT_EQ(calls.completions, 1);
  EXPECT_EQ(calls.result->modelAs<Room>()->room_id, 7);
  EXPECT_EQ(site.http().requestsTo("/live/room/info").size(), 1u);

  // Reading the cache does not renew it: 121 s after the first reply it is stale.
  clock.advance(61);
  auto third = std::make_shared<LiveApi>("room/info");
  third->cache = "room-7";
  Calls cachedCalls;
  third->setCachedHandler([&](const ZunoResultPtr& r) {
    ++cachedCalls.cached;
    cachedCalls.cachedResult = r;
  });
  calls = runAsync(third);
  ASSERT_EQ(calls.completions, 1);
  EXPECT_EQ(calls.result->modelAs<Room>()->room_id, 8);
  EXPECT_EQ(cachedCalls.cached, 1);
  EXPECT_EQ(cachedCalls.cachedResult->modelAs<Room>()->room_id, 7);
  EXPECT_EQ(site.http().requestsTo("/live/room/info").size(), 2u);

  // ignoreCache sends even while the entry is fresh, and a failure hands over the cached
  // result.
  site.setReply(Reply::text("down", 502));
  auto fourth = std::make_shared<LiveApi>("room/info");
  fourth->cache = "room-7";
  fourth->setIgnoreCache(true);
  fourth->setCachedHandler([](const ZunoResultPtr&) {});
  calls = runAsync(fourth);
  ASSERT_EQ(calls.errors, 1);
  ASSERT_TRUE(calls.errorCached);
  EXPECT_EQ(calls.errorCached->modelAs<Room>()->room_id, 8);
}

// A reply of megabytes is parsed as it arrives, never held whole, and reads as it would whole:
// its bounded lists keep what they keep, a reply that is no JSON is a JSON error and one cut off
// on the way is a transfer error.
TEST_F(ZunoApiV2LoopbackTest, AReplyOfMegabytesIsParsedAsItArrivesNotHeld) {
  constexpr int kEntries = 200000;  // some 5 MB
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (int i = 0; i < kEntries; ++i)
    list.push_back({{"uid", i}, {"uname", "观众" + std::to_string(i)}});
  const nlohmann::ordered_json data = {{"room_id", 7}, {"title", "大"}, {"list", list}};
  const std::string text = JsonEnvelope::ok(data).reply().body;
  ASSERT_GT(text.size(), size_t{4} << 20);

  struct Case {
    const char* name;
    Reply reply;
    base::Json::KeptItems kept;
    std::optional<int64_t> firstUid;  // of the kept entries; none: the request fails
    std::string domain = {};
    int64_t code = 0;
  };
  const Case cases[] = {
      {"whole, its first entries", JsonEnvelope::ok(data).reply(), base::Json::KeptItems::First, 0},
      {"whole, its last entries", JsonEnvelope::ok(data).reply(), base::Json::KeptItems::Last,
       kEntries - 3},
      {"gzipped", JsonEnvelope::ok(data).reply().gzipped(), base::Json::KeptItems::First, 0},
      {"no JSON at its end", Reply::bytes(text + "x", "application/json"),
       base::Json::KeptItems::First, std::nullopt, ZunoJsonErrorDomain, ZunoJsonErrorCode},
      {"cut off on the way", JsonEnvelope::ok(data).reply().cutAfter(size_t{3} << 20),
       base::Json::KeptItems::First, std::nullopt, ZunoHttpErrorDomain, 160},
  };
  for (const Case& c : cases) {
    site.setReply(c.reply);
    auto api = std::make_shared<LiveApi>("room/info");
    api->setMaxListEntries(3);
    api->setListEntriesKept(c.kept);
    Calls calls = runAsync(api);
    if (!c.firstUid) {
      ASSERT_EQ(calls.errors, 1) << c.name;
      EXPECT_EQ(calls.error->domain(), c.domain) << c.name;
      EXPECT_EQ(calls.error->code(), c.code) << c.name;
      continue;
    }
    ASSERT_EQ(calls.completions, 1)
        << c.name << ": "
        << (calls.error ? calls.error->descriptionEntry().value_or("") : "no answer came");
    EXPECT_EQ(api->bodyHeldWhenParsed, false) << c.name;
    EXPECT_EQ(calls.result->modelAs<Room>()->room_id, 7) << c.name;
    const base::Value::Array* kept = api->response()["data"]["list"].arrayValue();
    ASSERT_TRUE(kept) << c.name;
    ASSERT_EQ(kept->size(), 3u) << c.name;
    EXPECT_EQ((*kept)[0]["uid"].intValue(), *c.firstUid) << c.name;
  }
  // A small reply is held and parsed whole, as ever.
  site.setReply(JsonEnvelope::ok({{"room_id", 8}}).reply());
  auto small = std::make_shared<LiveApi>("room/info");
  ASSERT_EQ(runAsync(small).completions, 1);
  EXPECT_EQ(small->bodyHeldWhenParsed, true);
}

// A reply is read holding no more than a megabyte of it at a time, however it is packed: a
// gzip body that expands past the bound of a reply is refused at the bound as too large; a title
// of megabytes is read and cut to what a model keeps; a number of megabytes, or a key, is refused
// in a few words of its own, not in words that quote it. (What each costs is measured by
// bench/service's hostile reply bench, at 30 MB.)
TEST_F(ZunoApiV2LoopbackTest, AReplyIsReadOrRefusedHoldingAMegabyteAtMost) {
  constexpr size_t kPastTheBound = size_t{70} << 20;
  constexpr size_t kLong = size_t{3} << 20;  // three times what is held
  const std::string head = R"({"code":0,"msg":"ok","data":{"room_id":7,"title":)";
  struct Case {
    const char* name;
    Reply reply;
    std::string domain;  // empty: read
    std::string reason;
    std::string mMsg;  // what the screen says
  };
  const std::string tooLarge = "the reply is larger than allowed";
  // A reply past the bytes a reply may have came whole as far as it went: it is too large, not
  // broken off.
  const std::string tooLargeWords = "电波无法到达哟：回复过大";
  const Case cases[] = {
      {"gzip, a title past the bound",
       Reply::bytes(head + "\"" + std::string(kPastTheBound, 'x') + "\"}}", "application/json")
           .gzipped(),
       ZunoHttpErrorDomain, tooLarge, tooLargeWords},
      {"gzip, blanks past the bound",
       Reply::bytes(head + std::string(kPastTheBound, ' ') + "\"t\"}}", "application/json")
           .gzipped(),
       ZunoHttpErrorDomain, tooLarge, tooLargeWords},
      {"a title of 3 MB",
       Reply::bytes(head + "\"" + std::string(kLong, 'x') + "\"}}", "application/json"), "", "",
       ""},
      {"3 MB of blanks",
       Reply::bytes(head + std::string(kLong, '\n') + "\"t\"}}", "application/json"), "", "", ""},
      {"a number of 3 MB",
       Reply::bytes(R"({"code":0,"data":{"title":"t","room_id":)" + std::string(kLong, '7') + "}}",
                    "application/json"),
       ZunoJsonErrorDomain, "a number longer than 1048576 bytes", ZunoError::kDataErrorText},
      {"a key of 3 MB",
       Reply::bytes(R"({"code":0,"data":{"room_id":7,")" + std::string(kLong, 'k') + "\":1}}",
                    "application/json"),
       ZunoJsonErrorDomain, "a string longer than 1048576 bytes", ZunoError::kDataErrorText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.setReply(c.reply);
    auto api = std::make_shared<LiveApi>("room/info");
    Calls calls = runAsync(api);
    if (c.domain.empty()) {
      ASSERT_EQ(calls.completions, 1)
          << calls.error->localizedFailureReason().value_or("").substr(0, 200);
      const auto room = calls.result->modelAs<Room>();
      EXPECT_EQ(room->room_id, 7);
      EXPECT_LE(room->title.size(), ZunoModelFields::kMaxTextCodePoints);
      continue;
    }
    ASSERT_EQ(calls.errors, 1);
    EXPECT_EQ(calls.error->domain(), c.domain);
    EXPECT_EQ(calls.error->mMsg(), c.mMsg);
    const std::string reason = calls.error->localizedFailureReason().value_or("");
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason.substr(0, 200);
    EXPECT_LT(reason.size(), 200u);
  }
}

// A reply is bounded by what reading it holds, not only by its bytes and its lists' lengths:
// lists of lists each within its bound, or an object of many keys, are refused at the reader
// once what they hold passes what a reply may, held whole or read as it arrives. Every refusal
// names the reply by its path and says why, to the error's reason and to what the request is
// told as (its observer, which reports the run), and the screen's words say the answer could
// not be read, not that the network failed. A lone surrogate escape is one bad character.
TEST_F(ZunoApiV2LoopbackTest, AReplyThatHoldsTooMuchOrIsNoJsonIsRefusedNamedAndSaysWhy) {
  auto zeros = [](size_t lists) {
    std::string inner = "[0";
    for (int i = 1; i < 1000; ++i)
      inner += ",0";
    inner += "]";
    std::string text = R"({"code":0,"data":{"room_id":7,"lists":[)";
    for (size_t i = 0; i < lists; ++i)
      text += (i ? "," : "") + inner;
    return text + "]}}";
  };
  auto keys = [](size_t count) {
    std::string text = R"({"code":0,"data":{"room_id":7,"keys":{)";
    for (size_t i = count; i > 0; --i)
      text += (i < count ? ",\"" : "\"") + std::to_string(i) + "\":0";
    return text + "}}}";
  };
  // Keys of 16 characters, each past what a text holds in place.
  auto wideKeys = [](size_t count) {
    std::string text = R"({"code":0,"data":{"room_id":7,"keys":{)";
    for (size_t i = 0; i < count; ++i) {
      const std::string digits = std::to_string(i);
      text += (i ? ",\"k" : "\"k") + std::string(15 - digits.size(), '0') + digits + "\":0";
    }
    return text + "}}}";
  };
  const std::string valid =
      JsonEnvelope::ok({{"room_id", 7}, {"title", std::string(1200000, 't')}}).reply().body;
  const std::string name = "the reply of /live/room/info";
  const std::string tooMuch = name + " holds more than allowed: values of more than " +
                              std::to_string(ZunoReplyReader::kMaxValueBytes) + " bytes once read";
  struct Case {
    const char* name;
    Reply reply;
    std::string reason;  // the start of the error's reason
    bool readAsItCame;
  };
  const Case cases[] = {
      {"lists of zeros, held", Reply::bytes(zeros(400), "application/json"), tooMuch, false},
      {"lists of zeros, as they came", Reply::bytes(zeros(1000), "application/json"), tooMuch,
       true},
      {"lists of zeros, gzip", Reply::bytes(zeros(1000), "application/json").gzipped(), tooMuch,
       true},
      {"keys in reverse order", Reply::bytes(keys(500000), "application/json"), tooMuch, true},
      // Each key a tree node of 128 bytes: 8,448,000 bytes, past the 8,388,608 a reply may hold.
      {"66,000 short keys, held", Reply::bytes(keys(66000), "application/json"), tooMuch, false},
      // And each key a block of 48 bytes more: 176 bytes a key, 9,152,000 in all.
      {"52,000 keys of 16 characters, as they came",
       Reply::bytes(wideKeys(52000), "application/json"), tooMuch, true},
      {"a number of 3 MB",
       Reply::bytes(R"({"code":0,"data":{"room_id":)" + std::string(size_t{3} << 20, '7') + "}}",
                    "application/json"),
       name + " holds more than allowed: a number longer than 1048576 bytes", true},
      {"junk after 1.2 MB", Reply::bytes(valid + "junk", "application/json"),
       name + " is no JSON: parse error", true},
      {"junk, held", Reply::bytes("<html>busy</html>", "text/html"),
       name + " is no JSON: parse error", false},
  };
  std::mutex toldMutex;
  std::vector<net::HttpResult> told;
  testsupport::ScopedHttpObserver observer(
      [&](const net::HttpRequest&, const net::HttpResult& result) {
        std::lock_guard lock(toldMutex);
        told.push_back(result);
      });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site.setReply(c.reply);
    {
      std::lock_guard lock(toldMutex);
      told.clear();
    }
    Calls calls = runAsync(std::make_shared<LiveApi>("room/info"));
    ASSERT_EQ(calls.errors, 1);
    EXPECT_EQ(calls.error->domain(), ZunoJsonErrorDomain);
    const std::string reason = calls.error->localizedFailureReason().value_or("");
    EXPECT_EQ(reason.substr(0, c.reason.size()), c.reason) << reason.substr(0, 300);
    EXPECT_LT(reason.size(), 300u);
    EXPECT_EQ(calls.error->mMsg(), ZunoError::kDataErrorText);
    std::lock_guard lock(toldMutex);
    ASSERT_EQ(told.size(), 1u);
    if (c.readAsItCame) {
      ASSERT_FALSE(told[0].ok());
      EXPECT_EQ(told[0].error->kind, net::HttpErrorKind::BodyRefused);
      EXPECT_EQ(told[0].error->message, reason);
      EXPECT_EQ(told[0].status(), 200);
    } else {
      EXPECT_TRUE(told[0].ok());
    }
  }
  // A lone surrogate escape in the title is one bad character; the rest of the reply stands.
  site.setReply(Reply::text(R"({"code":0,"data":{"room_id":7,"title":"live \ud83d"}})", 200,
                            "application/json"));
  Calls calls = runAsync(std::make_shared<LiveApi>("room/info"));
  ASSERT_EQ(calls.completions, 1);
  EXPECT_EQ(calls.result->modelAs<Room>()->room_id, 7);
  EXPECT_EQ(calls.result->modelAs<Room>()->title, "live \xEF\xBF\xBD");
}

TEST_F(ZunoApiV2LoopbackTest, ManyRequestsAtOnce) {
  std::vector<std::shared_ptr<LiveApi>> apis;
  std::vector<Calls> calls(24);
  for (size_t i = 0; i < calls.size(); ++i) {
    auto api = std::make_shared<LiveApi>("room/info");
    calls[i].attach(*api);
    api->addToQueueAsync();
    apis.push_back(api);
  }
  ASSERT_TRUE(testsupport::waitFor(
      [&] {
        for (const Calls& c : calls)
          if (c.total() != 1)
            return false;
        return true;
      },
      30));
  testsupport::waitFor([&] { return ZunoApiV2Queue::shared().getSafeOperationCount() == 0; }, 5);
  EXPECT_EQ(ZunoApiV2Queue::shared().getSafeOperationCount(), 0u);
  for (const Calls& c : calls) {
    EXPECT_EQ(c.completions, 1);
    EXPECT_TRUE(c.onMainThread);
  }
}

}  // namespace
