/*
 * Tests a request base class without a server. FedApi takes its path, result key, mapping kind,
 * target class, parameters, method and signing switch from public fields, and each test feeds it a
 * reply body directly. The checkAndMap helper runs the envelope check and then the mapping, just
 * as a run does after a reply, and sets the error's screen message from failureMMsg on either
 * failure. QueryTest builds query strings and parses them back the way the site simulator receives
 * them, to check signing, replacement and encoding. The last tests drive deliverCompletion from
 * many threads and the main run loop to check the wait count, the shared queue's operation count
 * and the network activity indicator.
 */
#include <gtest/gtest.h>

#include <thread>

#include "model/ZunoNullModel.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "request/ZunoApiV2Base.h"
#include "request/ZunoApiV2Queue.h"
#include "site-sim/Signature.h"
#include "tests/service/ZunoTestHome.h"

namespace {

// A model with one integer and one text field, used to test mapping into a model and to supply
// fields that a list or object cannot fill.
class Item : public ZunoBaseModel {
 public:
  int64_t a = 0;
  std::string name;
  // Registers both fields by name, so a reply's "a" and "name" keys fill them;
  // WholeReplyWithoutAResultKey shows that keys with no field, such as "code" or "extra", do not
  // stop the mapping.
  void describeFields(ZunoModelFields& f) override {
    ZUNO_FIELD(f, a);
    ZUNO_FIELD(f, name);
  }
};

// A request whose reply body the test hands in, so the envelope check and the mapping can be
// run without a server.
class FedApi : public ZunoApiV2Base {
 public:
  // Fixed URL; HttpRequestByMethodCode checks GET, POST and PostQuery URLs against it, with or
  // without a query after "?".
  std::string apiPath() const override { return "https://live.zuno.example/x/y"; }
  std::optional<std::string> defaultResultKey() const override { return key; }
  ZunoMappingType mappingType() const override { return type; }
  ZunoMappedClass mappedClass() const override { return mapped; }
  base::Value::Dictionary params() const override { return own; }
  ZunoRequestMethod requestMethod() const override { return method; }
  bool disableSignCommonArgs() const override { return unsignedQuery; }

  // Passes the body to setRawData; std::nullopt means no body at all, which
  // NoBodyStillGivesAnError checks still yields an API-domain error.
  void feed(std::optional<std::string> body) { setRawData(std::move(body)); }
  using ZunoApiV2Base::deliverCompletion;

  // Defaults to "result", so the value under that key is mapped unless a test names another key,
  // or sets std::nullopt to map the whole reply.
  std::optional<std::string> key = std::string("result");
  ZunoMappingType type = ZunoMappingType::Dictionary;
  // ZunoNullModel by default; ResultsCarryCodeAndMessage shows a result still maps into it, with
  // class name "ZunoNullModel".
  ZunoMappedClass mapped = ZunoMappedClass::model<ZunoNullModel>();
  // Own parameters; they replace common ones of the same name before signing, and "page" here is
  // what hasNext compares against the reply's "pages".
  base::Value::Dictionary own;
  ZunoRequestMethod method = ZunoRequestMethod::Get;
  // When true, the query carries only own parameters, with no common keys and no sign, and a GET
  // URL gets no "?" part at all.
  bool unsignedQuery = false;
};

// Overrides nothing, so apiPath reaches the base version, which MissingApiPathIsAProgrammingError
// expects to throw std::logic_error.
class NoPathApi : public ZunoApiV2Base {};

// Holds what checkAndMap produced: the mapped result on success, or the error on a failed check or
// mapping.
struct Outcome {
  ZunoResultPtr result;
  ZunoErrorPtr error;
};

// The envelope check followed by the mapping, as a run does them after a reply.
Outcome checkAndMap(FedApi& api, const std::string& body) {
  api.feed(body);
  Outcome out;
  // responseValid fills the error when the envelope is rejected; returning here keeps mapping from
  // running on a rejected reply.
  if (!api.responseValid(&out.error)) {
    out.error->setMMsg(api.failureMMsg(*out.error));
    return out;
  }
  // mappedResponse returns null and fills the error on failure, so both failure routes end with an
  // m_msg set by failureMMsg.
  out.result = api.mappedResponse(&out.error);
  if (!out.result)
    out.error->setMMsg(api.failureMMsg(*out.error));
  return out;
}

// An error's "m_msg" is what screens show: the reply's "msg", else the failure's own words,
// else the data error for a reply that cannot be read, else the network error; never a
// placeholder.
TEST(ZunoApiV2BaseTest, EnvelopeErrors) {
  const std::string kNetwork = ZunoError::kNetworkErrorText;
  const std::string kData = ZunoError::kDataErrorText;
  struct Case {
    const char* name;
    std::string body;
    std::optional<std::string> key;
    ZunoMappingType type;
    std::string domain;
    int64_t code;
    std::optional<std::string> description;
    std::string mMsg;
  };
  // Note how the kind of failure picks the words: code 0 with a result of the wrong kind gives
  // code 165, "invalid result" and the data text; the site's own code 165 has no description and,
  // lacking any "msg", falls to the network text; "-7" sent as text still gives code -7; a numeric
  // "msg" 12 becomes "12"; an empty "msg" counts as no words; and text that is not a JSON object,
  // even "" or "12", is a JSON-domain error.
  const Case cases[] = {
      // A result of the wrong kind is wrong data, whatever the "msg" of a success says.
      {"array result where an object is wanted", R"({"code":0,"data":[1]})", "data",
       ZunoMappingType::Dictionary, ZunoApiErrorDomain, 165, "invalid result", kData},
      {"object result where an array is wanted", R"({"code":0,"data":{}})", "data",
       ZunoMappingType::Array, ZunoApiErrorDomain, 165, "invalid result", kData},
      {"text result with a msg", R"({"code":0,"msg":"ok","data":"x"})", "data",
       ZunoMappingType::Dictionary, ZunoApiErrorDomain, 165, "invalid result", kData},
      {"missing result", R"({"code":0,"msg":"ok"})", "data", ZunoMappingType::Dictionary,
       ZunoApiErrorDomain, 165, "invalid result", "ok"},
      {"null result", R"({"code":0,"data":null})", "data", ZunoMappingType::Dictionary,
       ZunoApiErrorDomain, 165, "invalid result", kNetwork},
      {"the site's own code 165 beside a list", R"({"code":165,"data":[1]})", "data",
       ZunoMappingType::Dictionary, ZunoApiErrorDomain, 165, std::nullopt, kNetwork},
      {"server code with message and msg", R"({"code":-101,"message":"x","msg":"y"})", "data",
       ZunoMappingType::Dictionary, ZunoApiErrorDomain, -101, "x", "y"},
      {"message inside error", R"({"code":-400,"error":{"message":"z"}})", "data",
       ZunoMappingType::Dictionary, ZunoApiErrorDomain, -400, "z", "z"},
      {"no message at all", R"({"code":-5,"msg":12})", "data", ZunoMappingType::Dictionary,
       ZunoApiErrorDomain, -5, std::nullopt, "12"},
      {"code as text", R"({"code":"-7","message":"t"})", "data", ZunoMappingType::Dictionary,
       ZunoApiErrorDomain, -7, "t", "t"},
      {"refusal without any words", R"({"code":-8,"msg":""})", "data", ZunoMappingType::Dictionary,
       ZunoApiErrorDomain, -8, std::nullopt, kNetwork},
      {"body not JSON", "<html>oops</html>", "data", ZunoMappingType::Dictionary,
       ZunoJsonErrorDomain, ZunoJsonErrorCode,
       "The data couldn't be read because it isn't in the correct format.", kData},
      {"empty body", "", "data", ZunoMappingType::Dictionary, ZunoJsonErrorDomain,
       ZunoJsonErrorCode, "The data couldn't be read because it isn't in the correct format.",
       kData},
      {"bare number is not a reply", "12", "data", ZunoMappingType::Dictionary, ZunoJsonErrorDomain,
       ZunoJsonErrorCode, "The data couldn't be read because it isn't in the correct format.",
       kData},
  };
  // Each case gets a fresh FedApi, so the key, type or reply of one case cannot carry into the
  // next.
  for (const Case& c : cases) {
    FedApi api;
    api.key = c.key;
    api.type = c.type;
    Outcome out = checkAndMap(api, c.body);
    ASSERT_FALSE(out.result) << c.name;
    ASSERT_TRUE(out.error) << c.name;
    EXPECT_EQ(out.error->domain(), c.domain) << c.name;
    EXPECT_EQ(out.error->code(), c.code) << c.name;
    EXPECT_EQ(out.error->descriptionEntry(), c.description) << c.name;
    EXPECT_EQ(out.error->mMsg(), c.mMsg) << c.name;
  }
}

TEST(ZunoApiV2BaseTest, NoBodyStillGivesAnError) {
  FedApi api;
  api.feed(std::nullopt);
  ZunoErrorPtr error;
  EXPECT_FALSE(api.responseValid(&error));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain(), ZunoApiErrorDomain);
}

// Covers the three class kinds: object and dictionary wrap the value under "result", and the
// default model yields a ZunoNullModel; a numeric "msg" of 3.5 reads as "3.5", and a reply with no
// "msg" reports "(null)".
TEST(ZunoApiV2BaseTest, ResultsCarryCodeAndMessage) {
  FedApi api;
  api.mapped = ZunoMappedClass::object();
  Outcome out = checkAndMap(api, R"({"code":0,"msg":"ok","result":{"k":1}})");
  ASSERT_TRUE(out.result);
  EXPECT_EQ(out.result->kind(), ZunoResult::Kind::Object);
  EXPECT_EQ(out.result->object()["k"].intValue(), 1);
  EXPECT_EQ(out.result->mCode(), 0);
  EXPECT_EQ(out.result->mMsg(), "ok");

  FedApi numeric;
  numeric.mapped = ZunoMappedClass::dictionary();
  out = checkAndMap(numeric, R"({"result":{"k":1},"msg":3.5})");
  ASSERT_TRUE(out.result);
  EXPECT_EQ(out.result->kind(), ZunoResult::Kind::Dictionary);
  EXPECT_EQ(out.result->value()["k"].intValue(), 1);
  EXPECT_EQ(out.result->mMsg(), "3.5");

  FedApi none;
  out = checkAndMap(none, R"({"code":0,"result":{"k":1}})");
  ASSERT_TRUE(out.result);
  EXPECT_TRUE(out.result->modelAs<ZunoNullModel>());
  EXPECT_EQ(out.result->className(), "ZunoNullModel");
  EXPECT_EQ(out.result->mMsg(), "(null)");
}

// A result wrapped as it was read is the reply's own value, not a copy of it: a reply may hold
// megabytes once read, and a copy would hold them twice until the blocks have run.
TEST(ZunoApiV2BaseTest, AWrappedResultIsTheReplysOwnValue) {
  FedApi single;
  single.mapped = ZunoMappedClass::object();
  Outcome out = checkAndMap(single, R"({"code":0,"result":{"k":1}})");
  ASSERT_TRUE(out.result);
  // Comparing addresses rather than contents proves the result refers into api.response() itself
  // instead of holding its own copy.
  EXPECT_EQ(&out.result->object().value(), &single.response()["result"].value());

  FedApi list;
  list.type = ZunoMappingType::Array;
  list.mapped = ZunoMappedClass::object();
  out = checkAndMap(list, R"({"code":0,"result":[{"k":1},{"k":2}]})");
  ASSERT_TRUE(out.result);
  ASSERT_EQ(out.result->elements().size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    // Each element of a list result must likewise be the reply's own element, at the same index,
    // not a copy.
    EXPECT_EQ(&out.result->elements()[i]->object().value(), &list.response()["result"][i].value());
    EXPECT_EQ(out.result->elements()[i]->object()["k"].intValue(), static_cast<int32_t>(i + 1));
  }
}

// With no result key the whole reply is the model's source, so "a" and "name" sit at the top level
// next to "code".
TEST(ZunoApiV2BaseTest, WholeReplyWithoutAResultKey) {
  FedApi api;
  api.key = std::nullopt;
  api.mapped = ZunoMappedClass::model<Item>();
  Outcome out = checkAndMap(api, R"({"code":0,"a":4,"name":"n","extra":true})");
  ASSERT_TRUE(out.result);
  auto item = out.result->modelAs<Item>();
  ASSERT_TRUE(item);
  EXPECT_EQ(item->a, 4);
  EXPECT_EQ(item->name, "n");
}

// An object where Item's integer goes is a field-kind error in the ORM domain, and the reply's
// "msg" of "m" does not become the message.
TEST(ZunoApiV2BaseTest, ModelMappingErrorIsAnOrmError) {
  FedApi api;
  api.mapped = ZunoMappedClass::model<Item>();
  Outcome out = checkAndMap(api, R"({"code":0,"msg":"m","result":{"a":{"deep":1}}})");
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->domain(), ZunoOrmErrorDomain);
  EXPECT_EQ(out.error->code(), ZunoBaseModel::kErrorFieldKind);
  // The "msg" of a reply whose code said done is no word on its wrong data.
  EXPECT_EQ(out.error->mMsg(), ZunoError::kDataErrorText);
}

// A value the model cannot take, a list or an object where a text or a number goes, came from
// the site: the words say the data is wrong, not the network, nor the "ok" of the success the
// reply's code claimed.
TEST(ZunoApiV2BaseTest, AValueOfTheWrongShapeIsADataError) {
  // Each reply puts a list or an object where Item expects a number or a text; the last two also
  // carry "ok" in "msg" or "message", and the message must still be the data text.
  const char* const replies[] = {
      R"({"code":0,"result":{"a":[1]}})",
      R"({"code":0,"result":{"a":{"n":1}}})",
      R"({"code":0,"result":{"name":["x"]}})",
      R"({"code":0,"result":{"name":{"x":"y"}}})",
      R"({"code":0,"result":{"a":[],"name":"n"}})",
      R"({"code":0,"msg":"ok","result":{"a":[1]}})",
      R"({"code":0,"msg":"ok","message":"ok","result":{"name":{"x":"y"}}})",
  };
  for (const char* reply : replies) {
    SCOPED_TRACE(reply);
    FedApi api;
    api.mapped = ZunoMappedClass::model<Item>();
    Outcome out = checkAndMap(api, reply);
    ASSERT_TRUE(out.error);
    EXPECT_EQ(out.error->domain(), ZunoOrmErrorDomain);
    EXPECT_EQ(out.error->mMsg(), ZunoError::kDataErrorText);
  }
  // A request that names no class to map into is no fault of the reply's.
  FedApi classless;
  // A class of none() fails the mapping, but its message is the network text rather than the data
  // text.
  classless.mapped = ZunoMappedClass::none();
  Outcome out = checkAndMap(classless, R"({"code":0,"result":{"a":1}})");
  ASSERT_TRUE(out.error);
  EXPECT_EQ(out.error->mMsg(), ZunoError::kNetworkErrorText);
}

TEST(ZunoApiV2BaseTest, ArrayMapping) {
  FedApi api;
  api.type = ZunoMappingType::Array;
  api.key = std::string("data");
  api.mapped = ZunoMappedClass::model<Item>();
  // Each element of the "data" list is mapped into its own Item, in order, and the result keeps
  // the reply's code 0.
  Outcome out = checkAndMap(api, R"({"code":0,"data":[{"a":1},{"a":2,"name":"b"}]})");
  ASSERT_TRUE(out.result);
  ASSERT_TRUE(out.result->isArray());
  auto items = out.result->modelsAs<Item>();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[1]->a, 2);
  EXPECT_EQ(items[1]->name, "b");
  EXPECT_EQ(out.result->mCode(), 0);

  // Elements are handed to the class as they are: texts stay texts for the dictionary class.
  FedApi raw;
  raw.type = ZunoMappingType::Array;
  raw.key = std::string("data");
  raw.mapped = ZunoMappedClass::dictionary();
  out = checkAndMap(raw, R"({"code":0,"data":["x",{"a":1}]})");
  ASSERT_TRUE(out.result);
  ASSERT_EQ(out.result->elements().size(), 2u);
  EXPECT_EQ(out.result->elements()[0]->value().string(), "x");

  struct Case {
    const char* name;
    std::string body;
    ZunoMappedClass mapped;
    std::optional<std::string> description;
  };
  // Both failures use ORM code 159; a null element has no description, while an element that is
  // not an object names the target class, including its anonymous-namespace prefix.
  const Case failures[] = {
      {"null element", R"({"code":0,"data":[{"a":1},null]})", ZunoMappedClass::object(),
       std::nullopt},
      {"element that is not an object", R"({"code":0,"data":[5]})", ZunoMappedClass::model<Item>(),
       std::string("Missing JSON dictionary for (anonymous namespace)::Item")},
  };
  for (const Case& c : failures) {
    FedApi bad;
    bad.type = ZunoMappingType::Array;
    bad.key = std::string("data");
    bad.mapped = c.mapped;
    out = checkAndMap(bad, c.body);
    ASSERT_TRUE(out.error) << c.name;
    EXPECT_EQ(out.error->domain(), ZunoOrmErrorDomain) << c.name;
    EXPECT_EQ(out.error->code(), 159) << c.name;
    EXPECT_EQ(out.error->descriptionEntry(), c.description) << c.name;
  }
}

TEST(ZunoApiV2BaseTest, HasNextComparesPagesWithThePageAsked) {
  struct Case {
    std::optional<std::string> page;
    std::string pages;  // JSON text of "pages", or "" for none
    bool expected;
  };
  // hasNext is false only when a page was asked and it is not below "pages": page "2" of 3 is
  // true, "3" of 3 and "4" of 3 are false. A missing page, missing "pages", page "0" or "pages" 0
  // all give true, and "pages" sent as the text "2" still ends page "2".
  const Case cases[] = {{std::nullopt, "", true}, {std::nullopt, "3", true}, {"2", "", true},
                        {"2", "3", true},         {"3", "3", false},         {"4", "3", false},
                        {"0", "3", true},         {"2", "0", true},          {"1", "\"2\"", true},
                        {"2", "\"2\"", false}};
  for (const Case& c : cases) {
    FedApi api;
    api.type = ZunoMappingType::Array;
    api.key = std::string("data");
    api.mapped = ZunoMappedClass::object();
    // The page goes in as a text own parameter, which is where hasNext reads the page that was
    // asked.
    if (c.page)
      api.own["page"] = base::Value(*c.page);
    // For pages "3" this builds {"code":0,"data":[1],"pages":3}; for "" the "pages" key is left
    // out.
    const std::string body =
        R"({"code":0,"data":[1])" + (c.pages.empty() ? "" : ",\"pages\":" + c.pages) + "}";
    Outcome out = checkAndMap(api, body);
    ASSERT_TRUE(out.result);
    EXPECT_EQ(api.hasNext(), c.expected) << c.page.value_or("-") << " / " << c.pages;
  }
}

TEST(ZunoApiV2BaseTest, RawBytesModeSkipsTheEnvelope) {
  FedApi api;
  api.setIsJsonData(true);
  Outcome out = checkAndMap(api, "rtmp://edge.example/live/key");
  ASSERT_TRUE(out.result);
  EXPECT_EQ(out.result->kind(), ZunoResult::Kind::Bytes);
  EXPECT_EQ(out.result->rawBytes(), "rtmp://edge.example/live/key");
  EXPECT_FALSE(out.result->mCode());
  EXPECT_FALSE(out.result->mMsg());
  EXPECT_TRUE(api.response().isNil());
}

class QueryTest : public ::testing::Test {
 protected:
  ZunoTestHome home;
  base::ScopedManualClock clock;

  // Parses a query string back into the simulator's request form, so signature checks see exactly
  // what a server would receive.
  static sitesim::Request asReceived(const std::string& query) {
    sitesim::Request request;
    request.method = "GET";
    request.query = sitesim::Request::parseQuery(query);
    return request;
  }
};

TEST_F(QueryTest, SignedQueryOfARequestWithoutParameters) {
  FedApi api;
  const std::string query = api.queryString();
  sitesim::Request request = asReceived(query);
  std::vector<std::string> keys;
  for (const auto& [k, v] : request.query)
    keys.push_back(k);
  // With no own parameters the query holds exactly these eight keys in this order, including
  // "sign" and "ts".
  EXPECT_EQ(keys, (std::vector<std::string>{"actionKey", "appkey", "build", "device", "platform",
                                            "scale", "sign", "ts"}));
  std::string why;
  EXPECT_TRUE(sitesim::Signature::isValid(request, &why)) << why;
}

TEST_F(QueryTest, OwnParametersReplaceCommonOnesBeforeSigning) {
  FedApi api;
  api.own = {
      {"scale", base::Value("3")}, {"Z", base::Value("last")}, {"title", base::Value("a b&中")}};
  sitesim::Request request = asReceived(api.queryString());
  EXPECT_EQ(request.queryValue("scale"), "3");
  // "Z" first is consistent with keys ordered by byte value, where uppercase letters come before
  // lowercase ones.
  EXPECT_EQ(request.query.front().first, "Z");
  EXPECT_EQ(request.queryValue("title"), "a b&中");
  std::string why;
  EXPECT_TRUE(sitesim::Signature::isValid(request, &why)) << why;
  // Non-ASCII text goes out as percent-encoded UTF-8 bytes, and a space as %20 rather than "+".
  EXPECT_NE(api.queryString().find("title=a%20b%26%E4%B8%AD"), std::string::npos);

  // A changed value no longer matches the signature.
  request.query.front().second = "changed";
  EXPECT_FALSE(sitesim::Signature::isValid(request));
}

TEST_F(QueryTest, AccessKeyIsSentWhenStored) {
  // The stored key is added as "access_key" and is covered by the signature like the common keys.
  ZunoLiveConfig::sharedConfig().setAccessKey(std::string("k3y"));
  FedApi api;
  sitesim::Request request = asReceived(api.queryString());
  EXPECT_EQ(request.queryValue("access_key"), "k3y");
  EXPECT_TRUE(sitesim::Signature::isValid(request));
}

TEST_F(QueryTest, UnsignedQueryCarriesOnlyOwnParameters) {
  FedApi api;
  api.unsignedQuery = true;
  api.own = {{"a", base::Value("1")}, {"b", base::Value(5)}, {"c", base::Value("3")}};
  // Only own parameters, in order, with no common keys and no sign.
  EXPECT_EQ(api.queryString(), "a=1&&c=3");
}

TEST_F(QueryTest, HttpRequestByMethodCode) {
  FedApi get;
  auto request = get.makeHttpRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "GET");
  EXPECT_EQ(request->url.rfind("https://live.zuno.example/x/y?", 0), 0u);
  EXPECT_EQ(request->headers.value("Accept-Encoding"), "gzip");
  EXPECT_TRUE(request->body.empty());
  EXPECT_EQ(request->timeoutSeconds, 60.0);  // 0 means 60 s

  FedApi post;
  post.method = ZunoRequestMethod::Post;
  post.setTimeoutInterval(5);
  post.setExtHTTPHeaderFields({{"X-Test", "1"}});
  request = post.makeHttpRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  EXPECT_EQ(request->url, "https://live.zuno.example/x/y");
  // POST puts the whole query in the body and none in the URL, and no Accept-Encoding header is
  // added.
  EXPECT_EQ(request->body, post.queryString());
  EXPECT_FALSE(request->headers.has("Accept-Encoding"));
  EXPECT_EQ(request->headers.value("X-Test"), "1");
  EXPECT_EQ(request->timeoutSeconds, 5.0);

  FedApi both;
  both.method = ZunoRequestMethod::PostQuery;
  request = both.makeHttpRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "POST");
  // PostQuery sends the same query both after "?" in the URL and as the body.
  EXPECT_EQ(request->url, "https://live.zuno.example/x/y?" + request->body);

  FedApi bare;
  bare.unsignedQuery = true;
  request = bare.makeHttpRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->url, "https://live.zuno.example/x/y");

  FedApi unknown;
  // A method code outside the known ones yields no request at all.
  unknown.method = ZunoRequestMethod{4};
  EXPECT_FALSE(unknown.makeHttpRequest());
}

TEST(ZunoApiV2BaseTest, MissingApiPathIsAProgrammingError) {
  NoPathApi api;
  try {
    (void)api.apiPath();
    FAIL() << "no exception";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("must implement apiPath"), std::string::npos);
  }
}

TEST(ZunoApiV2BaseTest, WaitCountIsSafeAcrossThreads) {
  auto api = std::make_shared<FedApi>();
  std::atomic<int> delivered{0};
  api->setCompletionHandler([&](const ZunoResultPtr&) { delivered++; });
  constexpr int kThreads = 8;
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i)
        api->deliverCompletion(ZunoResult::dictionary(base::Value()));
    });
  for (auto& thread : threads)
    thread.join();
  // Before the main run loop runs, every delivery still counts as waiting, the shared queue holds
  // this one operation and the indicator shows.
  EXPECT_EQ(api->waitCount(), uint64_t{kThreads * kEach});
  EXPECT_EQ(ZunoApiV2Queue::shared().getSafeOperationCount(), 1u);
  EXPECT_TRUE(ZunoApiV2Queue::networkActivityIndicatorVisible());
  // Running the main run loop hands the completions out; once all have run, the wait count, the
  // queue and the indicator all return to rest.
  base::RunLoop::main().runUntil([&] { return delivered.load() == kThreads * kEach; });
  EXPECT_EQ(api->waitCount(), 0u);
  EXPECT_EQ(ZunoApiV2Queue::shared().getSafeOperationCount(), 0u);
  EXPECT_FALSE(ZunoApiV2Queue::networkActivityIndicatorVisible());
}

// The indicator's handler runs without the queue's lock: one that asks the queue, or starts
// another request when the last one is done, neither waits on itself nor trips the lock's
// check, and hears every change in order, the last one being what holds now.
TEST(ZunoApiV2BaseTest, TheIndicatorHandlerMayCallBackIntoTheQueue) {
  // What the handler saw from inside the callback: whether the indicator was visible and how many
  // operations were waiting.
  struct Told {
    bool visible;
    size_t waiting;
  };
  std::vector<Told> told;
  auto again = std::make_shared<FedApi>();
  again->setCompletionHandler([](const ZunoResultPtr&) {});
  bool startedAgain = false;
  ZunoApiV2Queue::setNetworkActivityIndicatorHandler([&](bool) {
    told.push_back({ZunoApiV2Queue::networkActivityIndicatorVisible(),
                    ZunoApiV2Queue::shared().getSafeOperationCount()});
    // On the second notice, the indicator turning off after the first request, the handler starts
    // another request from within itself.
    if (!startedAgain && told.size() == 2) {
      startedAgain = true;
      again->deliverCompletion(ZunoResult::dictionary(base::Value()));
    }
  });
  auto first = std::make_shared<FedApi>();
  first->setCompletionHandler([](const ZunoResultPtr&) {});
  first->deliverCompletion(ZunoResult::dictionary(base::Value()));
  base::RunLoop::main().runUntil(
      [&] { return ZunoApiV2Queue::shared().getSafeOperationCount() == 0 && told.size() >= 4; }, 5);
  // The handler is global, so it is cleared before the checks to keep it from running in later
  // tests.
  ZunoApiV2Queue::setNetworkActivityIndicatorHandler(nullptr);
  ASSERT_EQ(told.size(), 4u);
  // Expected order: on with one waiting, off with none, on again for the request started from the
  // handler, then off.
  const bool visible[] = {true, false, true, false};
  const size_t waiting[] = {1, 0, 1, 0};
  for (size_t i = 0; i < told.size(); ++i) {
    EXPECT_EQ(told[i].visible, visible[i]) << i;
    EXPECT_EQ(told[i].waiting, waiting[i]) << i;
  }
  EXPECT_FALSE(ZunoApiV2Queue::networkActivityIndicatorVisible());
}

TEST(ZunoApiV2BaseTest, CancelledOperationDeliversNothing) {
  auto api = std::make_shared<FedApi>();
  bool called = false;
  api->setCompletionHandler([&](const ZunoResultPtr&) { called = true; });
  // Cancelling before delivery means the handler never runs and nothing is left counted as
  // waiting.
  api->cancel();
  api->deliverCompletion(ZunoResult::dictionary(base::Value()));
  base::RunLoop::main().runPending();
  EXPECT_FALSE(called);
  EXPECT_EQ(api->waitCount(), 0u);
}

}  // namespace
