// The simulator's HTTP server driven with exact bytes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>

#include "RawClient.h"
#include "platform/base/RunLoop.h"
#include "site-sim/Gzip.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/SiteSim.h"

namespace {

using sitesim::Reply;
using sitesim::Request;
using sitesimtest::RawClient;

// Each test gets a fresh simulator started with port 0 and reads the real port back through
// httpPort(). SetUp also registers an /echo route for method "*". Its reply body is the method, a
// colon and the decoded body, which later tests search replies for.
class HttpServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The error text is streamed into the assertion so that a failed start shows its reason.
    ASSERT_TRUE(sim_.start(0, &error)) << error;
    // The "*" method is what lets both the GET and the POST echoes in later tests reach this one
    // handler.
    http().route("*", "/echo",
                 [](const Request& r) { return Reply::text(r.method + ":" + r.body); });
  }
  sitesim::HttpServer& http() { return sim_.http(); }

  sitesim::SiteSim sim_;
};

// Builds a chunked transfer body from `data`, splitting it at each offset in `cuts` and then at
// the end. Each chunk is prefixed by its size in lowercase hex. Cuts must ascend and stay within
// data.size(), because each piece runs from the previous cut. Example: 40 bytes with cuts {10, 20}
// give chunks sized "a", "a" and "14", that is 10, 10 and 20 bytes, then the zero chunk.
std::string chunked(const std::string& data, std::initializer_list<size_t> cuts) {
  std::string out;
  size_t start = 0;
  // piece captures start by reference and moves it to `end`, so each call emits exactly the bytes
  // since the previous call.
  auto piece = [&](size_t end) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx", end - start);
    out += std::string(size) + "\r\n" + data.substr(start, end - start) + "\r\n";
    start = end;
  };
  for (size_t cut : cuts)
    piece(cut);
  piece(data.size());
  // The closing zero-size chunk carries a trailer header, so the server has to read past trailers
  // to the blank line before the request is complete.
  return out + "0\r\nX-Trailer: t\r\n\r\n";
}

// The gzip output is split into three chunks that cut through compressed bytes, so the server must
// join the chunks before it can inflate. The record keeps both the compressed raw body and the
// decoded text.
TEST_F(HttpServerTest, ChunkedGzipBodyIsDecodedAndRecorded) {
  std::string text;
  for (int i = 0; i < 500; ++i)
    text += "report record " + std::to_string(i) + "\x02";
  std::string packed = sitesim::Gzip::compress(text);
  // Because packed is longer than 30 bytes, the cuts at 10 and 20 both fall inside the data and
  // the third chunk is non-empty.
  ASSERT_GT(packed.size(), 30u);
  RawClient client(sim_.httpPort());
  // The target carries '+' and a percent escape: the record keeps it as sent, while queryValue
  // decodes "x+y%21" to "x y!".
  client.write(
      "POST /echo?a=1&b=x+y%21 HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n"
      "Content-Encoding: gzip\r\n\r\n" +
      chunked(packed, {10, 20}));
  std::string reply = client.readReply();
  EXPECT_EQ(reply.substr(0, 15), "HTTP/1.1 200 OK");
  // The echoed body must equal the whole inflated text, right after the head, for this to match.
  EXPECT_NE(reply.find("\r\n\r\nPOST:" + text), std::string::npos);

  auto seen = http().requestsTo("/echo");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_TRUE(seen[0].chunked);
  EXPECT_TRUE(seen[0].gzipDecoded);
  EXPECT_EQ(seen[0].rawBody, packed);
  EXPECT_EQ(seen[0].body, text);
  EXPECT_EQ(seen[0].queryValue("b").value_or(""), "x y!");
  EXPECT_EQ(seen[0].target, "/echo?a=1&b=x+y%21");
}

// Both requests go out in one write, so the server must split them by Content-Length and answer in
// order on one connection. The third request asks to close, and readToEnd returns only after the
// server closes.
TEST_F(HttpServerTest, KeepsConnectionsAliveAndAnswersPipelinedRequestsInOrder) {
  RawClient client(sim_.httpPort());
  client.write(
      "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\none"
      "POST /echo HTTP/1.1\r\nContent-Length: 3\r\n\r\ntwo");
  EXPECT_NE(client.readReply().find("POST:one"), std::string::npos);
  EXPECT_NE(client.readReply().find("POST:two"), std::string::npos);
  client.write("GET /echo HTTP/1.1\r\nConnection: close\r\n\r\n");
  std::string last = client.readToEnd();
  EXPECT_NE(last.find("Connection: close"), std::string::npos);
  EXPECT_NE(last.find("GET:"), std::string::npos);

  // A single connection across three requests, with matching connectionId on the first and last
  // records, shows keep-alive was kept.
  EXPECT_EQ(http().connectionCount(), 1u);
  auto seen = http().requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].connectionId, seen[2].connectionId);
}

// Each case opens its own connection, because each bad request must end with the server closing
// it, and readToEnd returns only on that close. The 16-byte body limit lets a declared length of
// 17, or a chunk sized hex 11 (17 bytes), draw 413 without any body bytes sent.
TEST_F(HttpServerTest, BadRequestsGetAnErrorStatusAndAClosedConnection) {
  http().setMaxBodyBytes(16);
  struct Case {
    std::string bytes;
    int status;
  };
  // As the cases show: malformed request lines and headers, a folded header, a bad or duplicated
  // Content-Length, a bad chunk size and an undecodable gzip body get 400. HTTP/2.0 gets 505, an
  // unsupported transfer coding 501, an oversized body 413 and an oversized head 431.
  const Case cases[] = {
      {"GARBAGE\r\n\r\n", 400},
      {std::string("\x16\x03\x01\x02\x00\x01", 6), 400},  // a TLS hello: refused at once
      {"GET /x HTTP/2.0\r\n\r\n", 505},
      {"GET x HTTP/1.1\r\n\r\n", 400},
      {"GET /x HTTP/1.1\r\nNoColon\r\n\r\n", 400},
      {"GET /x HTTP/1.1\r\nA: 1\r\n folded\r\n\r\n", 400},
      {"POST /x HTTP/1.1\r\nContent-Length: abc\r\n\r\n", 400},
      {"POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n", 400},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\n", 501},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"POST /x HTTP/1.1\r\nContent-Length: 17\r\n\r\n", 413},
      {"POST /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n11\r\n", 413},
      {"POST /x HTTP/1.1\r\nContent-Encoding: gzip\r\nContent-Length: 4\r\n\r\n\x1f\x8bzz", 400},
      {"GET /x HTTP/1.1\r\nBig: " + std::string(70000, 'a') + "\r\n\r\n", 431},
  };
  for (const auto& c : cases) {
    RawClient client(sim_.httpPort());
    client.write(c.bytes);
    std::string reply = client.readToEnd();
    // Only "HTTP/1.1 " and the three-digit status are compared, so the reason phrase is free. The
    // first 60 bytes of the case are printed to name a failing case without dumping the 70000-byte
    // header.
    EXPECT_EQ(reply.substr(0, 12), "HTTP/1.1 " + std::to_string(c.status)) << c.bytes.substr(0, 60);
    EXPECT_NE(reply.find("Connection: close"), std::string::npos);
  }
  // Nothing malformed reached a handler or the record.
  EXPECT_EQ(http().requestCount(), 0u);
}

// With Expect: 100-continue and no body yet sent, the server has to send the interim head first.
// readHead takes only that head; the body then goes out and the final reply follows.
TEST_F(HttpServerTest, AnswersExpectContinueBeforeTheBody) {
  RawClient client(sim_.httpPort());
  client.write("POST /echo HTTP/1.1\r\nContent-Length: 5\r\nExpect: 100-continue\r\n\r\n");
  EXPECT_EQ(client.readHead(), "HTTP/1.1 100 Continue\r\n\r\n");
  client.write("hello");
  EXPECT_NE(client.readReply().find("POST:hello"), std::string::npos);
}

// Dispatch order checked here: scripts first while their counts last, then the exact route, then
// the longest matching prefix. The GET script with count 2 answers the first two requests, the "*"
// script, given no count, answers the third, and the exact route the fourth.
TEST_F(HttpServerTest, ScriptsThenExactThenLongestPrefixRoutes) {
  http().routePrefix("GET", "/api/", [](const Request&) { return Reply::text("api"); });
  http().routePrefix("GET", "/api/live/", [](const Request&) { return Reply::text("live"); });
  http().route("GET", "/api/live/exact", [](const Request&) { return Reply::text("exact"); });
  http().route("GET", "/boom", [](const Request&) -> Reply { throw std::runtime_error("x"); });
  http().script("GET", "/api/live/exact", Reply::text("scripted 1", 503), 2);
  http().script("*", "/api/live/exact", Reply::text("scripted 2"));

  RawClient client(sim_.httpPort());
  // Every request shares one keep-alive connection, so a reply misread here would shift every
  // later check onto the wrong reply.
  auto get = [&](const std::string& path, const std::string& method = "GET") {
    client.write(method + " " + path + " HTTP/1.1\r\n\r\n");
    // A HEAD reply names the length of a body it does not carry.
    return method == "HEAD" ? client.readHead() : client.readReply();
  };
  EXPECT_NE(get("/api/live/exact").find("503"), std::string::npos);
  EXPECT_NE(get("/api/live/exact").find("scripted 1"), std::string::npos);
  EXPECT_NE(get("/api/live/exact").find("scripted 2"), std::string::npos);
  // Prefixing the text with "\r\n\r\n" makes the match land at the start of the body, not in a
  // header.
  EXPECT_NE(get("/api/live/exact").find("\r\n\r\nexact"), std::string::npos);
  // "/api/live/room" matches both prefixes; the longer "/api/live/" wins.
  EXPECT_NE(get("/api/live/room?id=1").find("\r\n\r\nlive"), std::string::npos);
  EXPECT_NE(get("/api/user").find("\r\n\r\napi"), std::string::npos);
  // A 404 and a 500 from a throwing handler leave the connection open, since the next requests
  // still use it.
  EXPECT_NE(get("/other").find("404"), std::string::npos);
  EXPECT_NE(get("/boom").find("500"), std::string::npos);
  EXPECT_NE(get("/api/user", "HEAD").find("Content-Length: 3"), std::string::npos);
  // Had the HEAD reply carried a body, it would be read here in place of the next reply.
  EXPECT_EQ(get("/api/user", "POST").substr(0, 12), "HTTP/1.1 404");
}

// A slow site: the route's own reply, held back the seconds asked, for as many requests as
// asked; its handler has run (the site's state changed) before the wait.
TEST_F(HttpServerTest, DelayedRoutesAnswerTheirOwnReplyLate) {
  // The reply numbers each handler run, so each reply can be tied to the run that made it; atomic
  // because the handler runs on the server's side.
  std::atomic<int> handled{0};
  http().route("GET", "/slow",
               [&](const Request&) { return Reply::text("own " + std::to_string(++handled)); });
  // Only the next two requests are delayed by 0.4; the third answers at once, which is why its
  // time goes unchecked.
  http().delayNext("GET", "/slow", 0.4, 2);
  RawClient client(sim_.httpPort());
  for (const char* body : {"own 1", "own 2", "own 3"}) {
    SCOPED_TRACE(body);
    // Timing starts before the write, so the measure covers the whole round trip and cannot
    // undercount the delay.
    const auto start = std::chrono::steady_clock::now();
    client.write("GET /slow HTTP/1.1\r\n\r\n");
    const std::string reply = client.readReply();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_NE(reply.find(std::string("\r\n\r\n") + body), std::string::npos) << reply;
    // Only the first two waited; a wait is never shorter than asked.
    if (std::string(body) != "own 3") {
      EXPECT_GE(seconds, 0.4);
    }
  }
}

// A slow network: a held request reaches the site (its handler runs, and it is recorded) only
// once its hold has ended, never sooner than asked, while the server goes on serving the others,
// the requests the hold does not match among them. One whose client gave up meanwhile still
// reaches the site, and releasing the holds ends them at once.
TEST_F(HttpServerTest, AHeldRequestReachesTheSiteOnlyOnceItsHoldHasEnded) {
  // Only requests with status=0 bump closes, and onlyCloses limits the holds to those requests, so
  // status=1 requests show what passes unheld.
  std::atomic<int> closes{0};
  http().route("GET", "/close", [&](const Request& r) {
    if (r.queryValue("status") == "0")
      ++closes;
    return Reply::text("done " + r.queryValue("status").value_or(""));
  });
  const auto onlyCloses = [](const Request& r) { return r.queryValue("status") == "0"; };
  // Runs the main run loop until done returns true or the limit of 10 passes, returning whether
  // done was met. Holds take effect asynchronously, after the server has read the request.
  auto waitFor = [](const std::function<bool()>& done) {
    return base::RunLoop::main().runUntil(done, 10);
  };
  // Counts recorded status=0 requests, to show a held request enters the record only when its hold
  // ends.
  auto closesRecorded = [&] {
    size_t count = 0;
    for (const auto& request : http().requestsTo("/close"))
      count += request.queryValue("status") == "0";
    return count;
  };

  // Held until released: meanwhile the site knows nothing of it.
  http().holdNext("GET", "/close", 3600, 1, onlyCloses);
  RawClient held(sim_.httpPort());
  held.write("GET /close?status=0 HTTP/1.1\r\n\r\n");
  // The test waits until the request is actually held before sending the unmatched one.
  ASSERT_TRUE(waitFor([&] { return http().heldCount() == 1; }));
  RawClient other(sim_.httpPort());
  other.write("GET /close?status=1 HTTP/1.1\r\n\r\n");
  EXPECT_NE(other.readReply().find("done 1"), std::string::npos) << "not matched, not held";
  EXPECT_EQ(closes.load(), 0);
  EXPECT_EQ(closesRecorded(), 0u);
  // Release passes the held request on: its handler runs and its reply goes back on the held
  // connection.
  http().releaseHeld();
  EXPECT_NE(held.readReply().find("done 0"), std::string::npos);
  EXPECT_EQ(closes.load(), 1);
  EXPECT_EQ(closesRecorded(), 1u);
  EXPECT_EQ(http().heldCount(), 0u);

  // Held for its seconds, however fast the site would answer.
  http().holdNext("GET", "/close", 0.4, 1, onlyCloses);
  const auto start = std::chrono::steady_clock::now();
  held.write("GET /close?status=0 HTTP/1.1\r\n\r\n");
  EXPECT_NE(held.readReply().find("done 0"), std::string::npos);
  // The 0.4 hold is a floor: the handler would answer at once, yet the reply comes no sooner.
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.4);
  EXPECT_EQ(closes.load(), 2);

  // Its client gone (the server has seen it go before the next request is answered), it still
  // reaches the site.
  http().holdNext("GET", "/close", 3600, 1, onlyCloses);
  {
    // givesUp is destroyed at the end of the block, closing its connection while its request is
    // still held.
    RawClient givesUp(sim_.httpPort());
    givesUp.write("GET /close?status=0 HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(waitFor([&] { return http().heldCount() == 1; }));
  }
  // Serving another request gives the server a turn to notice the closed connection before the
  // release.
  other.write("GET /echo HTTP/1.1\r\n\r\n");
  EXPECT_NE(other.readReply().find("GET:"), std::string::npos);
  EXPECT_EQ(closes.load(), 2);
  http().releaseHeld();
  // The released request has no client left to read a reply, so the test waits on the handler
  // count and the record instead.
  EXPECT_TRUE(waitFor([&] { return closes.load() == 3; }));
  EXPECT_TRUE(waitFor([&] { return closesRecorded() == 3; }));

  // A hold not used yet is forgotten with the scripts.
  http().holdNext("GET", "/close", 3600);
  // clearScripts drops the pending hold along with any scripts, so the next request is answered
  // straight away.
  http().clearScripts();
  held.write("GET /close?status=0 HTTP/1.1\r\n\r\n");
  EXPECT_NE(held.readReply().find("done 0"), std::string::npos);

  // Released by what they are: only the requests the release takes go on, in its order.
  http().holdNext("GET", "/close", 3600, 2);
  // This count-2 hold has no filter, so both the status=0 and the status=1 request are held.
  held.write("GET /close?status=0 HTTP/1.1\r\n\r\n");
  other.write("GET /close?status=1 HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(waitFor([&] { return http().heldCount() == 2; }));
  // Only held requests matching the predicate go on; the status=0 one stays held.
  http().releaseHeld([](const Request& r) { return r.queryValue("status") == "1"; });
  EXPECT_NE(other.readReply().find("done 1"), std::string::npos);
  EXPECT_EQ(http().heldCount(), 1u);
  // Four, not five: the unheld request after clearScripts counted, the status=0 request still held
  // has not.
  EXPECT_EQ(closes.load(), 4) << "the close still held";
  http().releaseHeld();
  EXPECT_NE(held.readReply().find("done 0"), std::string::npos);
  EXPECT_EQ(closes.load(), 5);
}

// Cookies merge every Cookie header whatever the name's case, trim spaces and split at the first
// '=', so "c=x=y" keeps "x=y". Form fields decode '+' and escapes, read a bare name as an empty
// value, and keep the invalid "%zz" as written.
TEST_F(HttpServerTest, ParsesCookiesFormsAndQueries) {
  Request r;
  r.headers = {{"Cookie", "a=1; b = two ;c=x=y"}, {"cookie", "d=4"}};
  EXPECT_EQ(r.cookies(), (Request::Pairs{{"a", "1"}, {"b", "two"}, {"c", "x=y"}, {"d", "4"}}));
  EXPECT_EQ(r.cookie("d").value_or(""), "4");
  EXPECT_FALSE(r.cookie("z").has_value());
  r.body = "name=%E4%B8%AD+x&flag&=v&bad=%zz";
  EXPECT_EQ(r.formFields(),
            (Request::Pairs{{"name", "\xE4\xB8\xAD x"}, {"flag", ""}, {"", "v"}, {"bad", "%zz"}}));
  // The boundary comes from the quoted Content-Type parameter. A body that never reaches its
  // closing boundary yields no parts at all.
  r.headers = {{"Content-Type", "multipart/form-data; boundary=\"b\""}};
  r.body = "--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nv\r\n--b--\r\n";
  auto parts = r.multipartParts();
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].bytes, "v");
  r.body = "--b\r\nContent-Disposition: form-data; name=\"f\"\r\n\r\nno end";
  EXPECT_TRUE(r.multipartParts().empty());
}

// Envelopes keep insertion order (code, msg, message, data), and remove, data and set chain.
// Reply::json keeps the order of an initializer list, while a built nlohmann::json object dumps
// sorted by key.
TEST_F(HttpServerTest, EnvelopeKeepsKeyOrderAndCanBeShaped) {
  EXPECT_EQ(sitesim::JsonEnvelope::ok({{"id", 7}}).dump(),
            R"({"code":0,"msg":"ok","message":"ok","data":{"id":7}})");
  EXPECT_EQ(sitesim::JsonEnvelope::error(-105, "need captcha").dump(),
            R"({"code":-105,"msg":"need captcha","message":"need captcha"})");
  auto shaped = sitesim::JsonEnvelope().remove("message").data(nullptr).set("ttl", 1);
  EXPECT_EQ(shaped.dump(), R"({"code":0,"msg":"ok","data":null,"ttl":1})");
  Reply reply = shaped.reply(201);
  EXPECT_EQ(reply.status, 201);
  EXPECT_EQ(reply.body, shaped.dump());
  EXPECT_EQ(Reply::json({{"b", 1}, {"a", 2}}).body, R"({"b":1,"a":2})");
  EXPECT_EQ(Reply::json(nlohmann::json{{"b", 1}, {"a", 2}}).body, R"({"a":2,"b":1})");
}

// stop is repeatable, and start can reuse the port once stopped. A second simulator asking for
// that port while the first runs fails and fills in the error.
TEST_F(HttpServerTest, StartsAgainOnTheSamePortAndServesItsRoot) {
  uint16_t port = sim_.httpPort();
  EXPECT_EQ(sim_.origin(), "http://127.0.0.1:" + std::to_string(port));
  sim_.stop();
  EXPECT_FALSE(sim_.isRunning());
  sim_.stop();  // twice is harmless
  std::string error;
  ASSERT_TRUE(sim_.start(port, &error)) << error;
  RawClient client(port);
  client.write("GET / HTTP/1.1\r\n\r\n");
  EXPECT_NE(client.readReply().find(R"("service":"site-sim")"), std::string::npos);

  sitesim::SiteSim second;
  EXPECT_FALSE(second.start(port, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
