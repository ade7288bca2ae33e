// The headless walk's report: a broadcast whose push fell well short of its time on the air
// (an ingest that kept dropping or stalling it) is a failure that says by how much; the lag a
// good push always has is not. Text from outside that is not UTF-8 is written all the same.
// And how a failure names the request behind it.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "SiteExchanges.h"
#include "WalkReport.h"
#include "support/TestSupport.h"

namespace {

TEST(WalkReportTest, APushFarShorterThanItsTimeOnTheAirIsAFailure) {
  struct Case {
    double published;
    double onAir;
    int connections;
    bool shortPush;
  };
  const Case cases[] = {
      {29.5, 30.0, 1, false},  // the encoder's start and the send queue
      {8.1, 10.0, 1, false},   // two seconds behind at most on a short broadcast
      {27.5, 30.5, 1, false},  // a tenth of a long one
      {2.0, 30.0, 13, true},   // dropped every two seconds, counted from the last connection
      {20.0, 30.0, 10, true},  // dropped every two seconds, every connection counted
      {3.3, 8.0, 1, true},     // a server that stopped reading
      {0.0, 5.0, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.published) + " of " + std::to_string(c.onAir));
    WalkReport::Broadcast b;
    b.orientation = "portrait";
    b.secondsPublished = c.published;
    b.secondsOnAir = c.onAir;
    b.connections = c.connections;
    const std::string why = WalkReport::shortPushReason(b);
    EXPECT_EQ(!why.empty(), c.shortPush) << why;
  }
  WalkReport::Broadcast dropped;
  dropped.orientation = "landscape";
  dropped.secondsPublished = 2.0;
  dropped.secondsOnAir = 30.04;
  dropped.connections = 13;
  EXPECT_EQ(WalkReport::shortPushReason(dropped),
            "the landscape broadcast's push fell short: 2.0 s published in 30.0 s on the air, "
            "over 13 connections");
  // An ingest that ended every stream for a reason of its own: the reason, as the kit told it.
  dropped.lastConnectionFailure = "the RTMP server ended the stream (NetStream.Publish.BadName)";
  EXPECT_EQ(WalkReport::shortPushReason(dropped),
            "the landscape broadcast's push fell short: 2.0 s published in 30.0 s on the air, "
            "over 13 connections; the push last failed: the RTMP server ended the stream "
            "(NetStream.Publish.BadName)");
}

TEST(WalkReportTest, TheReportCarriesTheTimeOnTheAirAndTheConnections) {
  WalkReport report;
  auto& b = report.beginBroadcast("portrait");
  b.secondsPublished = 2.0;
  b.secondsOnAir = 30.0;
  b.connections = 13;
  b.bytesSent = 4096;
  report.setOutcome(false, WalkReport::shortPushReason(b));
  testsupport::TempDir dir;
  ASSERT_TRUE(report.write(dir.path() / "report.json"));
  std::ifstream in(dir.path() / "report.json");
  const auto json = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(json.is_discarded());
  EXPECT_FALSE(json.value("ok", true));
  EXPECT_NE(json.value("failure", "").find("fell short"), std::string::npos) << json.dump();
  const auto& entry = json["broadcasts"][0];
  EXPECT_EQ(entry.value("secondsOnAir", 0.0), 30.0);
  EXPECT_EQ(entry.value("connections", 0), 13);
  EXPECT_EQ(entry.value("bytesSent", 0), 4096);
}

// Text that came from outside (a reply's message on screen, a topic) with bytes that are not
// UTF-8: the report is written, with U+FFFD for each bad byte.
TEST(WalkReportTest, TextThatIsNotUtf8IsWrittenReplaced) {
  WalkReport report;
  report.beginBroadcast("portrait").topic = "topic \xff";
  report.addPicture("bad\xc3.png");
  report.setOutcome(false, "the screen shows \"bad \xff number\"");
  testsupport::TempDir dir;
  ASSERT_TRUE(report.write(dir.path() / "report.json"));
  std::ifstream in(dir.path() / "report.json");
  const auto json = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(json.is_discarded());
  EXPECT_EQ(json.value("failure", ""), "the screen shows \"bad \xEF\xBF\xBD number\"");
  EXPECT_EQ(json["broadcasts"][0].value("topic", ""), "topic \xEF\xBF\xBD");
  EXPECT_EQ(json["pictures"][0], "bad\xEF\xBF\xBD.png");
}

// A failed step names the request behind it: its method and address (never its query, which
// may hold keys), then what came back, with the reply's secrets masked and a long body cut.
TEST(WalkReportTest, AnExchangeIsDescribedByItsAddressAndWhatCameBack) {
  auto reply = [](int status, std::string body) {
    net::HttpResult result;
    result.response.status = status;
    result.response.body = std::move(body);
    return result;
  };
  auto noReply = [](net::HttpErrorKind kind, std::string message, int status = 0) {
    net::HttpResult result;
    result.error = net::HttpError{kind, std::move(message)};
    result.response.status = status;
    return result;
  };
  auto sunk = [](int status) {
    net::HttpResult result;
    result.response.status = status;
    result.response.bodySunk = true;
    return result;
  };
  const std::string address = "http://127.0.0.1:8080/live/assistant/live_status_mng";
  struct Case {
    const char* name;
    net::HttpResult result;
    bool failed;
    std::string described;
  };
  const Case cases[] = {
      {"an HTTP error page", reply(500, "<html>\n  <b>Internal</b>\n</html>\n"), true,
       "GET " + address + " answered HTTP 500: <html> <b>Internal</b> </html>"},
      {"a refusal code", reply(200, R"({"code":-400,"msg":"请求有误"})"), true,
       "GET " + address + " answered code -400: {\"code\":-400,\"msg\":\"请求有误\"}"},
      {"a code as text", reply(200, R"({"code":"-701","message":"cut"})"), true,
       "GET " + address + " answered code -701: {\"code\":\"-701\",\"message\":\"cut\"}"},
      {"a success with its secrets",
       reply(200,
             R"({"code":0,"data":{"access_key":"k1","addr":"rtmp://h/live","code":"stream-key"}})"),
       false,
       "GET " + address +
           " answered: {\"code\":0,\"data\":{\"access_key\":\"***\",\"addr\":\"rtmp://h/****\","
           "\"code\":\"***\"}}"},
      // A refusal quotes its push address, in any text and as a body that is no JSON: each is
      // masked as a shown address is.
      {"a refused push address quoted whole",
       reply(200,
             R"({"code":-1,"msg":"refused rtmp://u:hunter3pw@127.0.0.1:1/live/SECRETKEY123?tok=t",)"
             R"("data":{"addr":"rtmp://u:hunter3pw@127.0.0.1:1/live/SECRETKEY123?tok=t#f"}})"),
       true,
       "GET " + address +
           " answered code -1: {\"code\":-1,\"msg\":\"refused rtmp://****@127.0.0.1:1/live/****\","
           "\"data\":{\"addr\":\"rtmp://****@127.0.0.1:1/live/****\"}}"},
      {"an error page quoting the address",
       reply(502, "<p>bad upstream rtmp://u:hunter3pw@127.0.0.1:1/live/SECRETKEY123?tok=t</p>"),
       true,
       "GET " + address +
           " answered HTTP 502: <p>bad upstream rtmp://****@127.0.0.1:1/live/****</p>"},
      // The excerpt ends inside the address, before its "@": it is still masked whole.
      {"an address across the excerpt's end",
       reply(502, std::string(190, 'x') + " rtmp://user:hunter3pw@127.0.0.1:1/live/SECRETKEY123"),
       true, "GET " + address + " answered HTTP 502: " + std::string(190, 'x') + " rtmp://**…"},
      {"an address of 5,000 bytes across the excerpt's end",
       reply(502, std::string(190, 'x') + " rtmp://user:" + std::string(5000, 'p') + "@h/live/K"),
       true, "GET " + address + " answered HTTP 502: " + std::string(190, 'x') + " …"},
      // Where JSON was wanted, a reply that is none is as failed as a refusal.
      {"an empty reply", reply(200, ""), true, "GET " + address + " answered: an empty body"},
      // A body its requester read as it came (one of megabytes) is the requester's to judge.
      {"a body read as it arrived", sunk(200), false,
       "GET " + address + " answered: a body read as it arrived"},
      {"an error page read as it arrived", sunk(500), true,
       "GET " + address + " answered HTTP 500: a body read as it arrived"},
      // One its reader refused is told in the reader's words.
      {"a body refused as it was read",
       noReply(net::HttpErrorKind::BodyRefused,
               "the reply of /live/assistant/live_status_mng holds more than allowed: ...", 200),
       true,
       "GET " + address +
           " answered HTTP 200, a reply refused as it was read: the reply of "
           "/live/assistant/live_status_mng holds more than allowed: ..."},
      {"a reply cut short", reply(200, "{\"code\":0,\"data\":{\"room\n"), true,
       "GET " + address + " answered: {\"code\":0,\"data\":{\"room"},
      {"no reply", noReply(net::HttpErrorKind::CannotConnect, "Connection refused"), true,
       "GET " + address + " got no reply (cannot connect: Connection refused)"},
      {"a reply cut off", noReply(net::HttpErrorKind::Other, "transfer closed", 200), true,
       "GET " + address + " answered HTTP 200, then the reply broke off (other: transfer closed)"},
      {"a body long and not UTF-8", reply(502, std::string(300, 'x') + "\xff"), true,
       "GET " + address + " answered HTTP 502: " + std::string(200, 'x') + "…"},
      {"a session whose name is not UTF-8",
       reply(200,
             "{\"code\":0,\"data\":{\"access_key\":\"k1\",\"uname\":\"a\xff"
             "b\"}}"),
       false,
       "GET " + address +
           " answered: {\"code\":0,\"data\":{\"access_key\":\"***\",\"uname\":\"a\xEF\xBF\xBD"
           "b\"}}"},
      {"a session nested 200,000 deep",
       reply(200, "{\"code\":0,\"data\":{\"access_key\":\"k1\",\"deep\":" +
                      std::string(200000, '[') + std::string(200000, ']') + "}}"),
       false,
       "GET " + address + " answered: " +
           ("{\"code\":0,\"data\":{\"access_key\":\"***\",\"deep\":" + std::string(200, '['))
               .substr(0, 200) +
           "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SiteExchanges::failed(c.result), c.failed);
    EXPECT_EQ(SiteExchanges::describe({1, "GET", address, c.result}), c.described);
  }
}

// Only requests of the site are kept, by their address without the query, newest asked first.
TEST(WalkReportTest, TheSitesExchangesAreKeptInOrderWithoutTheWalksOwnLookUps) {
  SiteExchanges exchanges;
  auto send = [&](const std::string& url, int status, const std::string& type = "",
                  const std::string& body = "{\"code\":0}", net::HttpHeaders headers = {}) {
    net::HttpRequest request;
    request.url = url;
    request.headers = std::move(headers);
    net::HttpResult result;
    result.response.status = status;
    result.response.body = body;
    if (!type.empty())
      result.response.headers.add("Content-Type", type);
    exchanges.record(request, result);
  };
  send("http://s/account/api/login/get_key?appkey=a&sign=b", 200);
  const uint64_t mark = exchanges.count();
  // A reply that only says it is a picture is the site's answer all the same.
  send("http://s/account/api/login/get_key?appkey=a", 200, "image/png", R"({"code":-3})");
  send("http://s/account/api/login/v2?pwd=secret", 500);
  send("http://s/passport/sms/peek?tel=1", 200);
  send("http://s/pictures/gift/1.png", 404);
  send("http://s/cover/anything", 200, "image/jpeg", "\xFF\xD8\xFF\xE0 a picture");
  // Requests that want no JSON: the CDN scheduler's address as text, and an analytics upload
  // whose reply is empty; and a page the web view loads. None failed.
  send("http://s/cdn/", 200, "text/plain", "rtmp://h/live/k", {{"Accept", "text/plain"}});
  send("http://s/vv/app", 200, "", "", {{"Content-Encoding", "gzip"}});
  send("http://s/live/Assistant/getRoomUrl", 200, "text/html; charset=utf-8", "<html></html>");
  send("http://s/live/assistant/getRoomInfo?access_key=k", 200);
  EXPECT_EQ(exchanges.count(), 7u);
  EXPECT_EQ(exchanges.lastSince(mark)->address, "http://s/live/assistant/getRoomInfo");
  EXPECT_EQ(exchanges.lastSince(mark, "http://s/account/api/login/")->address,
            "http://s/account/api/login/v2");
  EXPECT_EQ(exchanges.lastFailedSince(mark)->address, "http://s/account/api/login/v2");
  const auto key = exchanges.lastSince(mark, "http://s/account/api/login/get_key");
  ASSERT_TRUE(key);
  EXPECT_EQ(SiteExchanges::describe(*key),
            "GET http://s/account/api/login/get_key answered code -3: {\"code\":-3}");
  EXPECT_FALSE(exchanges.lastSince(exchanges.count()));
  EXPECT_FALSE(exchanges.lastFailedSince(mark + 2));  // after the key and the login
}

// A run keeps its latest exchanges to tell of a failure, not their bodies: a step's replies
// may be megabytes each. What a failure would say of one is made when it is recorded.
TEST(WalkReportTest, AnExchangeIsKeptWithoutItsBodyButStillTold) {
  SiteExchanges exchanges;
  const std::string name(4u << 20, 'x');
  struct Case {
    const char* name;
    std::string body;
    bool failed;
    std::string told;
  };
  const Case cases[] = {
      {"a long name", "{\"code\":0,\"data\":{\"uname\":\"" + name + "\"}}", false,
       "answered: " + ("{\"code\":0,\"data\":{\"uname\":\"" + name).substr(0, 200) + "…"},
      {"a long refusal", "{\"data\":{\"uname\":\"" + name + "\"},\"code\":-400}", true,
       "answered code -400: " + ("{\"data\":{\"uname\":\"" + name).substr(0, 200) + "…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    net::HttpRequest request;
    request.url = "http://s/live/AppRoom/getGiftTop?room_id=1";
    net::HttpResult result;
    result.response.status = 200;
    result.response.body = c.body;
    exchanges.record(request, result);
    const auto kept = exchanges.lastSince(exchanges.count() - 1);
    ASSERT_TRUE(kept);
    EXPECT_TRUE(kept->result.response.body.empty());
    EXPECT_EQ(SiteExchanges::failed(*kept), c.failed);
    EXPECT_EQ(SiteExchanges::describe(*kept), "GET http://s/live/AppRoom/getGiftTop " + c.told);
  }
}

// A reply with nothing in it fails by neither status nor code, yet leaves the screen that asked
// for it waiting: the walk names it over whatever came later, and never names the heartbeat,
// which the app sends by itself, as a step's last request.
TEST(WalkReportTest, AReplyWithNothingInItIsToldOverTheHeartbeatThatCameAfterIt) {
  struct Case {
    const char* body;
    bool hollow;
  };
  const Case cases[] = {
      {R"({"code":null,"message":null,"data":null})", true},
      {R"({"code":0,"message":"ok","data":null})", true},
      {R"({"code":null})", true},
      {R"({"code":0,"data":{"status":null}})", false},  // a value left out is the screen's to judge
      {R"({"code":0,"data":[]})", false},
      {R"({"code":0})", false},
      {R"([null])", false},
      {"null", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    SiteExchanges exchanges;
    auto send = [&](const std::string& url, const std::string& body) {
      net::HttpRequest request;
      request.url = url;
      net::HttpResult result;
      result.response.status = 200;
      result.response.body = body;
      exchanges.record(request, result);
    };
    send("http://s/account/api/identify/checkStatus?access_key=k", c.body);
    send("http://s/live/mobile/userOnlineHeart?access_key=k", R"({"code":0,"data":[]})");
    EXPECT_FALSE(exchanges.lastFailedSince(0));
    const auto hollow = exchanges.lastHollowSince(0);
    EXPECT_EQ(hollow.has_value(), c.hollow);
    if (hollow) {
      EXPECT_EQ(hollow->address, "http://s/account/api/identify/checkStatus");
    }
    const auto last = exchanges.lastSince(0, {}, SiteExchanges::kTimedRequest);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->address, "http://s/account/api/identify/checkStatus");
  }
}

}  // namespace
