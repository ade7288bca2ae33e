// The HTTP client against the site simulator on loopback.
#include <gtest/gtest.h>

#include <asio.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "platform/net/CookieJar.h"
#include "platform/net/HttpClient.h"
#include "platform/net/MultipartForm.h"
#include "platform/net/UrlQuery.h"
#include "site-sim/SiteSim.h"
#include "support/TestTls.h"

namespace {

using net::HttpClient;
using net::HttpErrorKind;
using net::HttpRequest;
using sitesim::Reply;
using sitesim::Request;

// Each mt19937 output is masked to its low 8 bits, so the string can hold any byte value, NUL, CR
// and LF among them. A given seed always yields the same string, so a failing run repeats exactly.
std::string randomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string out(n, '\0');
  for (auto& c : out)
    c = static_cast<char>(gen() & 0xFF);
  return out;
}

// One simulator serves every test in the suite and is started once. Tests reach it only through
// origin() and httpPort(), so no port is fixed in the code.
class HttpClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim_ = new sitesim::SiteSim();
    std::string error;
    // A failed ASSERT here only leaves this static function, and sim_ stays non-null, so the tests
    // that follow meet a simulator that never started.
    ASSERT_TRUE(sim_->start(0, &error)) << error;
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }
  // Recorded requests, scripts and the process-wide cookie jar are reset before each test, so
  // requestsTo counts only this test's traffic and cookie tests start with an empty jar. Routes
  // are not cleared, which is why later tests can register a path again.
  void SetUp() override {
    http().clearRequests();
    http().clearScripts();
    net::CookieJar::shared().clear();
  }

  static sitesim::HttpServer& http() { return sim_->http(); }
  static std::string url(const std::string& path) { return sim_->origin() + path; }

  static sitesim::SiteSim* sim_;
};

// The static pointer is defined here, outside the class, as a static data member needs.
sitesim::SiteSim* HttpClientTest::sim_ = nullptr;

// ok() reports whether the transfer itself succeeded, so 404, 500 and 503 replies still count as
// ok. Without a redirect, finalUrl is the URL that was asked for.
TEST_F(HttpClientTest, StatusesAreRepliesNotErrors) {
  for (int status : {200, 201, 404, 500, 503}) {
    std::string path = "/status/" + std::to_string(status);
    http().route("GET", path, [status](const Request&) {
      return Reply::text("body " + std::to_string(status), status);
    });
    auto result = HttpClient::get(url(path), 5);
    ASSERT_TRUE(result.ok()) << status << ": " << result.error->message;
    EXPECT_EQ(result.status(), status);
    EXPECT_EQ(result.response.body, "body " + std::to_string(status));
    EXPECT_EQ(result.response.finalUrl, url(path));
  }
  // No route at all: the simulator's own 404.
  auto missing = HttpClient::get(url("/no/such/route"), 5);
  // A path with no route still gets a complete HTTP reply, so it is ok() with status 404 and no
  // error.
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ(missing.status(), 404);
}

// A route with method "*" answers whatever method arrives, which is how PUT reaches this echo.
TEST_F(HttpClientTest, SendsMethodHeadersQueryAndBody) {
  http().route("*", "/echo", [](const Request& r) {
    return Reply::text(r.method + "|" + r.body).header("X-Reply-Field", "yes");
  });
  HttpRequest request;
  request.method = "PUT";
  // The pairs are given with "b" before "a" so the check of rawQuery below can show that their
  // order is kept and not sorted.
  request.url = net::UrlQuery::appendTo(url("/echo"), {{"b", "x y&z=1"}, {"a", "\xE4\xB8\xAD"}});
  request.headers.add("X-First", "1");
  request.headers.add("X-Second", "2");
  request.body = "payload";
  auto result = HttpClient::send(request);
  ASSERT_TRUE(result.ok()) << result.error->message;
  EXPECT_EQ(result.response.body, "PUT|payload");
  // The header is set as "X-Reply-Field" and read as "x-reply-field", so lookup ignores case.
  EXPECT_EQ(result.response.headers.get("x-reply-field").value_or(""), "yes");

  auto seen = http().requestsTo("/echo");
  ASSERT_EQ(seen.size(), 1u);
  const Request& r = seen[0];
  // A space is encoded as %20, not '+'. The '&' and '=' inside a value are escaped so they cannot
  // split the pair, and non-ASCII bytes are percent-encoded byte by byte.
  EXPECT_EQ(r.rawQuery, "b=x%20y%26z%3D1&a=%E4%B8%AD");
  ASSERT_EQ(r.query.size(), 2u);
  EXPECT_EQ(r.query[0], (std::pair<std::string, std::string>{"b", "x y&z=1"}));
  EXPECT_EQ(r.query[1].second, "\xE4\xB8\xAD");
  EXPECT_EQ(r.headerOr("X-First"), "1");
  EXPECT_EQ(r.headerOr("X-Second"), "2");
  // The client sends no Expect header, so it never waits for a 100-continue before sending the
  // body.
  EXPECT_FALSE(r.header("Expect").has_value());
}

TEST_F(HttpClientTest, DecodesGzipReplies) {
  std::string text;
  // 2000 near-identical lines give a body that compresses well, so the gzip path actually handles
  // a large compressed stream.
  for (int i = 0; i < 2000; ++i)
    text += "line " + std::to_string(i) + " of a compressible reply\n";
  http().route("GET", "/gz", [text](const Request&) { return Reply::text(text).gzipped(); });
  auto result = HttpClient::get(url("/gz"), 5);
  ASSERT_TRUE(result.ok()) << result.error->message;
  EXPECT_EQ(result.response.body, text);
  // The body comes back decoded, yet the Content-Encoding field is still listed among the reply's
  // headers.
  EXPECT_EQ(result.response.headers.get("Content-Encoding").value_or(""), "gzip");
  // The client asks for gzip itself in Accept-Encoding; the simulator's reply is then checked
  // against the request that was sent.
  EXPECT_NE(http().requestsTo("/gz").at(0).headerOr("Accept-Encoding").find("gzip"),
            std::string::npos);
}

TEST_F(HttpClientTest, CookiesGoWithLaterRequestsOnAnyThread) {
  http().route("GET", "/login", [](const Request& r) {
    return Reply::text("in").setCookie("sid", r.queryValue("who").value_or("?"), "Path=/");
  });
  http().route("GET", "/whoami",
               [](const Request& r) { return Reply::text(r.cookie("sid").value_or("nobody")); });

  // SetUp emptied the jar, so no cookie goes with this first request.
  EXPECT_EQ(HttpClient::get(url("/whoami"), 5).response.body, "nobody");
  ASSERT_TRUE(HttpClient::get(url("/login?who=alice"), 5).ok());
  EXPECT_EQ(HttpClient::get(url("/whoami"), 5).response.body, "alice");
  EXPECT_EQ(net::CookieJar::shared().value("sid").value_or(""), "alice");

  // A cookie stored by a request on another thread goes with the main thread's next request,
  // and the other way round.
  std::string seenByThread;
  std::thread worker([&] {
    seenByThread = HttpClient::get(url("/whoami"), 5).response.body;
    // The worker's own login replaces the main thread's cookie in the same shared jar.
    HttpClient::get(url("/login?who=bob"), 5);
  });
  worker.join();
  // The worker saw the cookie stored earlier by the main thread.
  EXPECT_EQ(seenByThread, "alice");
  EXPECT_EQ(HttpClient::get(url("/whoami"), 5).response.body, "bob");

  auto cookies = net::CookieJar::shared().cookies();
  // A single cookie remains: "bob" replaced "alice" because both share the same name, domain and
  // path.
  ASSERT_EQ(cookies.size(), 1u);
  // The domain stored is the host alone, without the simulator's port.
  EXPECT_EQ(cookies[0].domain, "127.0.0.1");
  EXPECT_EQ(cookies[0].path, "/");
  EXPECT_EQ(cookies[0].name, "sid");

  net::CookieJar::shared().clear();
  EXPECT_TRUE(net::CookieJar::shared().cookies().empty());
  EXPECT_EQ(HttpClient::get(url("/whoami"), 5).response.body, "nobody");

  // set() fills the jar directly with no reply involved, and the value still goes with the next
  // request to that host.
  net::CookieJar::shared().set("127.0.0.1", "sid", "carol");
  EXPECT_EQ(HttpClient::get(url("/whoami"), 5).response.body, "carol");
}

// Eight threads make five requests each, 40 in all. No reply ever sets "n", so each reply is "0".
// Each thread's replies set a cookie named after its index ("t0" … "t7"), so the jar must end with
// exactly eight entries.
TEST_F(HttpClientTest, ManyThreadsShareTheJarSafely) {
  http().route("GET", "/count", [](const Request& r) {
    int n = std::stoi(r.cookie("n").value_or("0"));
    return Reply::text(std::to_string(n)).setCookie("t" + r.queryValue("t").value_or(""), "1");
  });
  std::vector<std::thread> threads;
  // The counter is atomic because all eight threads increment it at once.
  std::atomic<int> failures{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 5; ++i) {
        auto result = HttpClient::get(url("/count?t=" + std::to_string(t)), 5);
        if (!result.ok() || result.status() != 200)
          ++failures;
      }
    });
  }
  for (auto& th : threads)
    th.join();
  EXPECT_EQ(failures.load(), 0);
  // Five repeats per thread store the same name again, so duplicates replace their entry and do
  // not add to it.
  EXPECT_EQ(net::CookieJar::shared().cookies().size(), 8u);
}

TEST_F(HttpClientTest, MultipartBodyArrivesIntact) {
  http().route("POST", "/upload", [](const Request&) { return Reply::text("ok"); });
  // Binary data holding CR LF, NUL and a fake boundary line must survive unchanged.
  std::string image =
      randomBytes(200 * 1024, 7) + "\r\n--not-the-boundary\r\n" + std::string(1, '\0');
  // Parts come back in the order they were added: the plain field first, then the file.
  net::MultipartForm form;
  form.addField("title", "\xE7\x9B\xB4\xE6\x92\xAD title");
  form.addFile("img_file", "cover.jpg", "image/jpeg", image);
  HttpRequest request;
  request.url = url("/upload");
  form.applyTo(request);
  auto result = HttpClient::send(request);
  ASSERT_TRUE(result.ok()) << result.error->message;
  EXPECT_EQ(result.status(), 200);

  auto seen = http().requestsTo("/upload");
  ASSERT_EQ(seen.size(), 1u);
  // The boundary the server parsed with is the one form.contentType() announced.
  EXPECT_EQ(seen[0].headerOr("Content-Type"), form.contentType());
  auto parts = seen[0].multipartParts();
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "title");
  // A plain field carries no filename, which separates it from a file part.
  EXPECT_FALSE(parts[0].filename.has_value());
  EXPECT_EQ(parts[0].bytes, "\xE7\x9B\xB4\xE6\x92\xAD title");
  EXPECT_EQ(parts[1].name, "img_file");
  EXPECT_EQ(parts[1].filename.value_or(""), "cover.jpg");
  EXPECT_EQ(parts[1].contentType, "image/jpeg");
  EXPECT_EQ(parts[1].bytes, image);
}

TEST_F(HttpClientTest, IdleTimeOutEndsAHeldReply) {
  // The reply would come long after any machine ends the wait: a Timeout can only be the
  // request's time-out.
  http().route("GET", "/slow", [](const Request&) { return Reply::text("late").delayed(120.0); });
  HttpRequest request;
  request.url = url("/slow");
  request.timeoutSeconds = 0.5;
  auto started = std::chrono::steady_clock::now();
  auto result = HttpClient::send(request);
  double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->kind, HttpErrorKind::Timeout);
  EXPECT_EQ(result.status(), 0);
  // The lower bound of 0.45 rather than 0.5 allows for clock granularity, while still showing the
  // wait was not cut short.
  EXPECT_GE(took, 0.45);
  // The error message must not contain the request's path.
  EXPECT_EQ(result.error->message.find("/slow"), std::string::npos);
}

// A hostile server of the test's own: it answers every request a byte at a time, ten bytes
// a second, so that no idle time-out ever sees it stall. With `wholeHead` the status line
// and header fields come at once and only the body drips.
class DrippingServer {
 public:
  // The acceptor binds port 0 on loopback, so the system picks a free port, and port() reports it.
  // accept() is queued before io_.run() starts, so the run loop has work and does not return at
  // once.
  explicit DrippingServer(bool wholeHead)
      : wholeHead_(wholeHead), acceptor_(io_, {asio::ip::make_address("127.0.0.1"), 0}) {
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  // stop() makes run() return so the thread can be joined. Handlers still pending, and the
  // Connection objects they hold, go away when io_ is destroyed after acceptor_, in the reverse
  // order of the members.
  ~DrippingServer() {
    io_.stop();
    thread_.join();
  }
  uint16_t port() const { return acceptor_.local_endpoint().port(); }

 private:
  // Each Connection lives as long as a handler holds its shared_ptr, and its socket, timer and
  // buffer are all tied to it. sent counts the bytes of head and body written so far.
  struct Connection {
    Connection(asio::ip::tcp::socket s, asio::io_context& io) : socket(std::move(s)), timer(io) {}
    asio::ip::tcp::socket socket;
    asio::steady_timer timer;
    std::array<char, 4096> buffer{};
    std::string request;
    size_t sent = 0;
  };
  // The head announces 100000 bytes of body. At ten bytes a second that body would take about
  // 10000 seconds to finish.
  static constexpr std::string_view kHead =
      "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n";

  // Each accept queues the next one, so any number of clients can connect. An error, such as the
  // acceptor closing when io_ stops, ends the chain.
  void accept() {
    acceptor_.async_accept([this](asio::error_code error, asio::ip::tcp::socket socket) {
      if (error)
        return;
      readRequest(std::make_shared<Connection>(std::move(socket), io_));
      accept();
    });
  }
  // Reads pile up in request until the blank line that ends the header fields. Any request body is
  // ignored, and no reply starts before that blank line arrives.
  void readRequest(std::shared_ptr<Connection> c) {
    c->socket.async_read_some(asio::buffer(c->buffer), [this, c](asio::error_code error, size_t n) {
      if (error)
        return;
      c->request.append(c->buffer.data(), n);
      if (c->request.find("\r\n\r\n") == std::string::npos) {
        readRequest(c);
        return;
      }
      if (!wholeHead_) {
        drip(c);
        return;
      }
      asio::async_write(c->socket, asio::buffer(kHead), [this, c](asio::error_code e, size_t) {
        if (!e) {
          // sent is set past the head so that drip() sends only body bytes from here on.
          c->sent = kHead.size();
          drip(c);
        }
      });
    });
  }
  // Each call writes one byte and then waits 100 ms before the next, which gives ten bytes a
  // second. While sent is below kHead.size() the byte comes from the head, otherwise from the
  // body. The body is 10 + 100000 = 100010 bytes, and the modulo keeps the index inside it.
  void drip(std::shared_ptr<Connection> c) {
    static const std::string body = "{\"code\":0," + std::string(100000, ' ');
    const char byte =
        c->sent < kHead.size() ? kHead[c->sent] : body[(c->sent - kHead.size()) % body.size()];
    // async_write needs its buffer to outlive the call. The shared_ptr captured in the handler
    // keeps the one byte alive until the write completes.
    auto one = std::make_shared<char>(byte);
    asio::async_write(c->socket, asio::buffer(one.get(), 1),
                      [this, c, one](asio::error_code e, size_t) {
                        if (e)
                          return;
                        ++c->sent;
                        c->timer.expires_after(std::chrono::milliseconds(100));
                        // When io_ stops, the wait completes with an error and the drip chain
                        // ends.
                        c->timer.async_wait([this, c](asio::error_code waited) {
                          if (!waited)
                            drip(c);
                        });
                      });
  }

  bool wholeHead_;
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  std::thread thread_;
};

// With wholeHead false, the 75-byte head (17 + 32 + 24 + 2) drips at ten bytes a second and would
// need 7.5 s. The 1 s time-out therefore expires before the status line ends, giving status 0.
// With wholeHead true, the 200 arrives at once and only the body is cut off.
TEST(HttpDeadlineTest, AReplyThatDripsFailsAtTheRequestsTimeOut) {
  for (bool wholeHead : {false, true}) {
    SCOPED_TRACE(wholeHead ? "the body drips" : "the status line drips");
    auto server = std::make_unique<DrippingServer>(wholeHead);
    struct Outcome {
      std::mutex mutex;
      std::condition_variable done;
      std::optional<net::HttpResult> result;
    };
    // The client thread writes the result under the mutex and signals; the main thread waits on
    // the same condition variable.
    auto outcome = std::make_shared<Outcome>();
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server->port()) + "/api/login/v2";
    request.timeoutSeconds = 1;
    // The request runs on its own thread so that the main thread can bound the wait and still end
    // a request that hangs.
    std::thread client([outcome, request] {
      auto result = HttpClient::send(request);
      std::lock_guard lock(outcome->mutex);
      outcome->result = std::move(result);
      outcome->done.notify_all();
    });
    bool finished = false;
    {
      // A bound only a hang can miss: the reply would take hours to drip out.
      std::unique_lock lock(outcome->mutex);
      finished = outcome->done.wait_for(lock, std::chrono::seconds(30),
                                        [&] { return outcome->result.has_value(); });
    }
    // Destroying the server before join() closes its sockets, so a hung send() returns and join()
    // cannot block forever.
    server.reset();  // ends a request still running
    client.join();
    ASSERT_TRUE(finished) << "a dripping reply held the request";
    ASSERT_FALSE(outcome->result->ok());
    EXPECT_EQ(outcome->result->error->kind, HttpErrorKind::Timeout);
    // The status is kept even though the request failed, but the body stays empty.
    EXPECT_EQ(outcome->result->status(), wholeHead ? 200 : 0);
    EXPECT_TRUE(outcome->result->response.body.empty());
  }
}

TEST_F(HttpClientTest, CancelStopsARunningRequest) {
  http().route("GET", "/held", [](const Request&) { return Reply::text("late").delayed(5.0); });
  HttpRequest request;
  request.url = url("/held");
  // The reply is held for 5 s and the time-out is 30 s, so only the cancel check can end this
  // request.
  request.timeoutSeconds = 30;
  int checks = 0;
  // isCancelled is polled while the request runs and returns true from its fourth call. checks
  // lives on this stack frame, which is fine because send() returns before the test ends.
  request.isCancelled = [&checks] { return ++checks > 3; };
  auto result = HttpClient::send(request);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->kind, HttpErrorKind::Cancelled);
}

TEST_F(HttpClientTest, TransportFailuresAreErrorsOfTheirKind) {
  // A port that was free a moment ago: nothing listens there.
  uint16_t closedPort = 0;
  {
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor(io, {asio::ip::make_address("127.0.0.1"), 0});
    // The acceptor closes when this scope ends, so nothing listens on closedPort afterwards.
    closedPort = acceptor.local_endpoint().port();
  }
  auto refused =
      HttpClient::get("http://127.0.0.1:" + std::to_string(closedPort) + "/x?key=secret", 5);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error->kind, HttpErrorKind::CannotConnect);
  // The error message must not contain the query value.
  EXPECT_EQ(refused.error->message.find("secret"), std::string::npos);

  // A scripted reply closes the connection without sending anything, which counts as Other and not
  // CannotConnect.
  http().script("GET", "/hangup", Reply::closeConnection());
  auto hangup = HttpClient::get(url("/hangup"), 5);
  ASSERT_FALSE(hangup.ok());
  EXPECT_EQ(hangup.error->kind, HttpErrorKind::Other);

  // A scheme other than http or https fails with Other.
  auto unknownScheme = HttpClient::get("ftp://127.0.0.1/file", 5);
  ASSERT_FALSE(unknownScheme.ok());
  EXPECT_EQ(unknownScheme.error->kind, HttpErrorKind::Other);
}

// The observer hears of every request once it has ended, a reply or a transport error alike,
// on the thread that sent it; once removed it hears nothing more.
TEST_F(HttpClientTest, TheObserverIsToldEveryRequestAndWhatCameOfIt) {
  std::mutex mutex;
  // The observer can run on a worker thread, so access to seen is guarded by the mutex.
  std::vector<std::pair<std::string, net::HttpResult>> seen;
  HttpClient::setObserver([&](const HttpRequest& request, const net::HttpResult& result) {
    std::lock_guard lock(mutex);
    seen.emplace_back(request.method + " " + request.url, result);
  });
  http().script("GET", "/observed", Reply::text("broken", 500));
  http().script("GET", "/gone", Reply::closeConnection());
  HttpClient::get(url("/observed?a=1"), 5);
  // The request sent from another thread still reaches the same observer, since setObserver is
  // process-wide.
  std::thread([&] { HttpClient::get(url("/gone"), 5); }).join();
  HttpClient::setObserver(nullptr);
  // This request comes after the observer was removed, so it must not appear in seen.
  HttpClient::get(url("/observed"), 5);

  std::lock_guard lock(mutex);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, "GET " + url("/observed?a=1"));
  // A 500 reply reaches the observer as ok(), with its status and body.
  EXPECT_TRUE(seen[0].second.ok());
  EXPECT_EQ(seen[0].second.status(), 500);
  EXPECT_EQ(seen[0].second.response.body, "broken");
  EXPECT_EQ(seen[1].first, "GET " + url("/gone"));
  EXPECT_FALSE(seen[1].second.ok());
}

TEST_F(HttpClientTest, AReplyCutOffAfterItsStatusLineKeepsTheStatusWithTheError) {
  // Each reply is cut short or empty. The status must survive the error when a status line
  // arrived, and be 0 when none did.
  struct Case {
    const char* what;
    std::string reply;
    int status;
  } cases[] = {
      {"body shorter than announced", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nshort", 200},
      {"server error cut short", "HTTP/1.1 503 Busy\r\nContent-Length: 50\r\n\r\nx", 503},
      {"nothing after the request", "", 0},
  };
  for (const auto& c : cases) {
    // FixedReplyServer sends c.reply as the whole reply, whatever the request was.
    testsupport::FixedReplyServer server(c.reply);
    auto result = HttpClient::get(server.origin() + "/cut?key=secret", 5);
    ASSERT_FALSE(result.ok()) << c.what;
    EXPECT_EQ(result.status(), c.status) << c.what;
    EXPECT_TRUE(result.response.body.empty()) << c.what;  // never a partial body
    EXPECT_EQ(result.error->message.find("secret"), std::string::npos) << c.what;
  }
}

TEST_F(HttpClientTest, HttpsFollowsRedirectsOnlyWithinHttps) {
  testsupport::TestCertificateAuthority ca;
  testsupport::TlsRelay tls(sim_->httpPort(), ca.issue({"127.0.0.1"}));
  ASSERT_TRUE(tls.ok());
  const std::string httpsOrigin = "https://127.0.0.1:" + std::to_string(tls.port());
  http().route("POST", "/tls/to-plain", [](const Request&) {
    // The absolute Location points to the plain http origin.
    return Reply::redirect(sim_->origin() + "/plain/landing", 307);
  });
  http().route("POST", "/tls/to-tls",
               [](const Request&) { return Reply::redirect("/tls/landing", 307); });
  for (const char* path : {"/plain/landing", "/tls/landing"})
    http().route("POST", path, [](const Request& r) { return Reply::text("got " + r.body); });
  // setCaFile is process-wide. It is reset before any ASSERT below, so that a failed assertion
  // cannot leave this CA in place for later tests.
  HttpClient::setCaFile(ca.caFile());

  HttpRequest downgrade;
  downgrade.method = "POST";
  downgrade.url = httpsOrigin + "/tls/to-plain";
  downgrade.body = "access_key=secret";
  // A 307 keeps the method and body, so following this redirect would resend access_key over plain
  // http.
  auto refused = HttpClient::send(downgrade);
  HttpRequest within = downgrade;
  within.url = httpsOrigin + "/tls/to-tls";
  auto followed = HttpClient::send(within);
  HttpClient::setCaFile("");

  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error->kind, HttpErrorKind::Other);
  EXPECT_EQ(refused.error->message, "refused a redirect from https to http");
  // The plain landing page got no request at all.
  EXPECT_TRUE(http().requestsTo("/plain/landing").empty());  // the key never went out in clear
  ASSERT_TRUE(followed.ok()) << followed.error->message;
  EXPECT_EQ(followed.response.body, "got access_key=secret");
  // finalUrl reports where the redirect led, not the URL first asked for.
  EXPECT_EQ(followed.response.finalUrl, httpsOrigin + "/tls/landing");
}

TEST_F(HttpClientTest, RefusesHeaderInjection) {
  HttpRequest request;
  request.url = url("/echo-injection");
  // The value holds CR LF, which would start a new header field on the wire.
  request.headers.add("X-Name", "value\r\nX-Injected: 1");
  auto result = HttpClient::send(request);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error->kind, HttpErrorKind::Other);
  // The request is refused before anything reaches the server.
  EXPECT_EQ(http().requestCount(), 0u);
}

TEST_F(HttpClientTest, FollowsRedirectsWithinBounds) {
  http().route("GET", "/r1", [](const Request&) { return Reply::redirect("/r2"); });
  http().route("GET", "/r2", [](const Request&) { return Reply::redirect("/final", 301); });
  http().route("GET", "/final",
               [](const Request&) { return Reply::text("arrived").header("X-Final", "1"); });
  // /loop redirects to itself forever; it exists to show that the redirect limit holds.
  http().route("GET", "/loop", [](const Request&) { return Reply::redirect("/loop"); });

  auto result = HttpClient::get(url("/r1"), 5);
  ASSERT_TRUE(result.ok()) << result.error->message;
  EXPECT_EQ(result.status(), 200);
  EXPECT_EQ(result.response.body, "arrived");
  EXPECT_EQ(result.response.finalUrl, url("/final"));
  EXPECT_TRUE(result.response.headers.has("X-Final"));
  // The Location field of the earlier redirects is absent, because only the last reply's fields
  // are kept.
  EXPECT_FALSE(result.response.headers.has("Location"));  // only the final reply's fields

  HttpRequest noFollow;
  noFollow.url = url("/r1");
  noFollow.followRedirects = false;
  auto first = HttpClient::send(noFollow);
  ASSERT_TRUE(first.ok());
  // Reply::redirect("/r2") with no status gives 302, and that reply is returned as it is.
  EXPECT_EQ(first.status(), 302);
  EXPECT_EQ(first.response.headers.get("location").value_or(""), "/r2");

  HttpRequest looping;
  looping.url = url("/loop");
  looping.maxRedirects = 3;
  auto loop = HttpClient::send(looping);
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error->kind, HttpErrorKind::Other);
  // With maxRedirects 3 the client sends the first request and follows three redirects, four
  // requests in all. The fourth redirect then ends the request as an error.
  EXPECT_EQ(http().requestsTo("/loop").size(), 4u);
}

TEST_F(HttpClientTest, PostRedirectedBy303BecomesGet) {
  http().route("POST", "/form", [](const Request&) { return Reply::redirect("/done", 303); });
  // /done has only a GET route, so reaching it shows the method was changed from POST.
  http().route("GET", "/done", [](const Request& r) { return Reply::text(r.method); });
  HttpRequest request;
  request.method = "POST";
  request.url = url("/form");
  request.body = "a=1";
  auto result = HttpClient::send(request);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.response.body, "GET");
}

TEST_F(HttpClientTest, LargeBodiesBothWaysAndTheReplyLimit) {
  http().route("POST", "/mirror",
               [](const Request& r) { return Reply::bytes(r.body, "application/octet-stream"); });
  HttpRequest request;
  request.method = "POST";
  request.url = url("/mirror");
  // The bodies are compared with EXPECT_TRUE(==) rather than EXPECT_EQ, so a mismatch does not
  // print megabytes of random bytes.
  request.body = randomBytes(8 * 1024 * 1024, 11);
  auto result = HttpClient::send(request);
  ASSERT_TRUE(result.ok()) << result.error->message;
  EXPECT_EQ(result.response.body.size(), request.body.size());
  EXPECT_TRUE(result.response.body == request.body);
  // A body of announced length is read into room of its size, not grown by doubling to up
  // to twice its size.
  request.body = randomBytes(5 * 1024 * 1024 + 1, 12);
  auto announced = HttpClient::send(request);
  ASSERT_TRUE(announced.ok()) << announced.error->message;
  EXPECT_TRUE(announced.response.body == request.body);
  EXPECT_LT(announced.response.body.capacity(), request.body.size() + 1024);

  // The reply is still 5 MiB + 1 bytes, larger than the 1 MiB allowed.
  request.maxResponseBytes = 1024 * 1024;
  auto limited = HttpClient::send(request);
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error->kind, HttpErrorKind::TooLarge);
  // A reply over the limit leaves no partial body behind.
  EXPECT_TRUE(limited.response.body.empty());
}

TEST_F(HttpClientTest, ABodySinkTakesABodyLargerThanItsBoundInPieces) {
  http().route("POST", "/mirror",
               [](const Request& r) { return Reply::bytes(r.body, "application/octet-stream"); });
  http().route("GET", "/moved", [](const Request&) { return Reply::redirect("/gz"); });
  http().route("GET", "/gz", [](const Request&) { return Reply::text("unpacked").gzipped(); });
  std::string received;
  int pieces = 0;
  HttpRequest request;
  request.method = "POST";
  request.url = url("/mirror");
  request.body = randomBytes(3 * 1024 * 1024, 13);
  // Only bodies larger than 1 MiB go to bodySink, which receives them in pieces. Returning true
  // asks for more.
  request.sinkAboveBytes = 1024 * 1024;
  request.bodySink = [&](std::string_view piece) {
    received.append(piece);
    ++pieces;
    return true;
  };
  auto result = HttpClient::send(request);
  ASSERT_TRUE(result.ok()) << result.error->message;
  EXPECT_TRUE(received == request.body);
  EXPECT_GT(pieces, 1);
  // bodySunk shows where the body went: it was handed to the sink and not stored in response.body.
  EXPECT_TRUE(result.response.bodySunk);
  EXPECT_TRUE(result.response.body.empty());

  // A body within the bound is held as ever, and the sink hears nothing of it.
  received.clear();
  // Exactly 1 MiB is not above the bound, so this body is held in response.body.
  request.body = randomBytes(1024 * 1024, 14);
  auto held = HttpClient::send(request);
  ASSERT_TRUE(held.ok()) << held.error->message;
  EXPECT_FALSE(held.response.bodySunk);
  EXPECT_TRUE(held.response.body == request.body);
  EXPECT_TRUE(received.empty());

  // Decoded, and only the final reply's body.
  HttpRequest redirected;
  redirected.url = url("/moved");
  redirected.bodySink = request.bodySink;
  ASSERT_TRUE(HttpClient::send(redirected).ok());
  EXPECT_EQ(received, "unpacked");

  // The reply limit holds for the sink too, and a sink that cannot take more stops the transfer.
  request.body = randomBytes(3 * 1024 * 1024, 15);
  request.maxResponseBytes = 2 * 1024 * 1024;
  auto limited = HttpClient::send(request);
  ASSERT_FALSE(limited.ok());
  EXPECT_EQ(limited.error->kind, HttpErrorKind::TooLarge);
  // Bodies streamed to the sink are also measured against maxResponseBytes: 3 MiB is over 2 MiB.
  EXPECT_EQ(limited.error->message, "the reply is larger than allowed");
  request.maxResponseBytes = size_t{64} << 20;
  // A sink that returns false stops the transfer, and the request fails as Other. The 200 status
  // already received is kept.
  request.bodySink = [](std::string_view) { return false; };
  auto refused = HttpClient::send(request);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error->kind, HttpErrorKind::Other);
  EXPECT_EQ(refused.error->message, "the reply could not be kept");
  EXPECT_EQ(refused.status(), 200);

  // The body's reader says why it refused a body, stopped on the way or come whole; a body it
  // took, or one held, is not refused, and one that failed otherwise is not its to judge.
  struct Case {
    const char* name;
    bool sinkTakes;
    std::optional<std::string> verdict;
    size_t bytes;
    size_t maxResponseBytes;
    // For cases with an empty message, kind is not checked; the request is only expected to
    // succeed.
    HttpErrorKind kind;  // Other with no error
    std::string message;
  };
  // sinkAboveBytes is still 1 MiB from above. In the "held" and "too large" cases the verdict is
  // never asked for: "held" because 1 MiB is not above the bound, "too large" because TooLarge
  // comes before any verdict.
  const Case cases[] = {
      {"stopped on the way", false, "the reply of /mirror holds more than allowed", 3 << 20,
       64 << 20, HttpErrorKind::BodyRefused, "the reply of /mirror holds more than allowed"},
      {"come whole", true, "the reply of /mirror is no JSON", 3 << 20, 64 << 20,
       HttpErrorKind::BodyRefused, "the reply of /mirror is no JSON"},
      {"taken", true, std::nullopt, 3 << 20, 64 << 20, HttpErrorKind::Other, ""},
      {"held", true, "never asked", 1 << 20, 64 << 20, HttpErrorKind::Other, ""},
      {"too large", true, "never asked", 3 << 20, 2 << 20, HttpErrorKind::TooLarge,
       "the reply is larger than allowed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    request.body = randomBytes(c.bytes, 16);
    request.maxResponseBytes = c.maxResponseBytes;
    // The lambdas capture c by reference, which is fine because send() returns within the same
    // loop pass.
    request.bodySink = [&c](std::string_view) { return c.sinkTakes; };
    // bodyVerdict returns nullopt to accept the body, or a message that becomes the BodyRefused
    // error.
    request.bodyVerdict = [&c] { return c.verdict; };
    auto judged = HttpClient::send(request);
    if (c.message.empty()) {
      EXPECT_TRUE(judged.ok()) << judged.error->message;
      continue;
    }
    ASSERT_FALSE(judged.ok());
    EXPECT_EQ(judged.error->kind, c.kind);
    EXPECT_EQ(judged.error->message, c.message);
    EXPECT_EQ(judged.status(), 200);
  }
}

TEST_F(HttpClientTest, HeadAndEmptyHeaderValueRemovesDefault) {
  http().route("GET", "/head", [](const Request&) { return Reply::text("0123456789"); });
  HttpRequest head;
  head.method = "HEAD";
  head.url = url("/head");
  auto result = HttpClient::send(head);
  ASSERT_TRUE(result.ok()) << result.error->message;
  EXPECT_EQ(result.status(), 200);
  // The reply to a HEAD has no body, even though it announces a Content-Length of 10.
  EXPECT_TRUE(result.response.body.empty());
  EXPECT_EQ(result.response.headers.get("Content-Length").value_or(""), "10");

  // A POST without a content type of its own, as the analytics upload sends it.
  http().route("POST", "/vv/app", [](const Request&) { return Reply::withStatus(200); });
  HttpRequest post;
  post.method = "POST";
  post.url = url("/vv/app");
  post.body = "header\x01record\x02";
  post.headers.add("Content-Encoding", "gzip");
  // An empty value removes the default Content-Type the client would otherwise send.
  post.headers.add("Content-Type", "");
  post.headers.add("Content-Length", "999");  // wrong on purpose: the true length is sent
  ASSERT_TRUE(HttpClient::send(post).ok());
  auto seen = http().requestsTo("/vv/app");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].header("Content-Type").has_value());
  // The Content-Length the caller set is replaced by the true length of the body.
  EXPECT_EQ(seen[0].headerOr("Content-Length"), std::to_string(post.body.size()));
  EXPECT_EQ(seen[0].body, "header\x01record\x02");
  // The caller's Content-Encoding field is sent as it is, but the client does not compress the
  // body. The simulator therefore did not gunzip it.
  EXPECT_FALSE(seen[0].gzipDecoded);
}

TEST_F(HttpClientTest, TlsFailuresAreTlsErrors) {
  // The simulator speaks plain HTTP, so a TLS handshake with it fails.
  std::string httpsOrigin = "https://127.0.0.1:" + std::to_string(sim_->httpPort());
  auto handshake = HttpClient::get(httpsOrigin + "/", 5);
  ASSERT_FALSE(handshake.ok());
  // The plain HTTP port answers a TLS handshake with something other than TLS, which is reported
  // as a Tls error.
  EXPECT_EQ(handshake.error->kind, HttpErrorKind::Tls) << handshake.error->message;

  // A CA file that does not exist also ends as a Tls error. The setting is reset before the ASSERT
  // so that a failure cannot leave it in place.
  HttpClient::setCaFile("/nonexistent/ca-bundle.pem");
  auto badCa = HttpClient::get(httpsOrigin + "/", 5);
  HttpClient::setCaFile("");
  ASSERT_FALSE(badCa.ok());
  EXPECT_EQ(badCa.error->kind, HttpErrorKind::Tls) << badCa.error->message;
}

TEST_F(HttpClientTest, DebugTraceShowsNoQueryBodyOrCookies) {
  net::CookieJar::shared().set("127.0.0.1", "session", "cookie-secret");
  http().route("POST", "/trace", [](const Request&) {
    return Reply::redirect("/trace-end?next=redirect-secret", 303)
        .setCookie("k", "set-secret")
        .header("X-Body-Was", "seen");
  });
  http().route("GET", "/trace-end", [](const Request&) { return Reply::text("reply-secret"); });
  HttpRequest request;
  request.method = "POST";
  request.url = url("/trace?access_key=query-secret");
  request.body = "body-secret";
  HttpClient::setDebugLogging(true);
  ::testing::internal::CaptureStderr();
  auto result = HttpClient::send(request);
  std::string trace = ::testing::internal::GetCapturedStderr();
  HttpClient::setDebugLogging(false);
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.response.body, "reply-secret");
  EXPECT_EQ(net::CookieJar::shared().value("k").value_or(""), "set-secret");
  // The request line is traced with its query replaced by "<query>".
  EXPECT_NE(trace.find("> POST /trace?<query> HTTP/1.1"), std::string::npos) << trace;
  // Reply fields are traced with a "< " prefix; only the values the test marks as secret must be
  // missing.
  EXPECT_NE(trace.find("< X-Body-Was: seen"), std::string::npos) << trace;
  for (const char* secret : {"query-secret", "body-secret", "cookie-secret", "reply-secret",
                             "set-secret", "redirect-secret"})
    EXPECT_EQ(trace.find(secret), std::string::npos) << secret << " in\n" << trace;
}

TEST_F(HttpClientTest, CaFileSettingOverridesEnvironment) {
  // With no setting made, caFile() falls back to the environment variable.
  setenv("CASTNOVA_CA_FILE", "/tmp/from-env.pem", 1);
  EXPECT_EQ(HttpClient::caFile(), "/tmp/from-env.pem");
  HttpClient::setCaFile("/tmp/set.pem");
  EXPECT_EQ(HttpClient::caFile(), "/tmp/set.pem");
  // Setting an empty path falls back to the environment again. After unsetenv nothing is left, so
  // caFile() returns an empty string.
  HttpClient::setCaFile("");
  unsetenv("CASTNOVA_CA_FILE");
  EXPECT_EQ(HttpClient::caFile(), "");
}

}  // namespace
