// How a headless walk ends when it cannot go on: stopped by a signal while the room is on the
// air (the room is closed on the site and the report written), refused by a site it cannot
// reach (ended by the step that met the failure, well before the walk's own time is up), or
// met by a reply or a server command it did not expect (named with the request's own address
// and what came back, or the command), and still writing its report when a reply's text is not
// UTF-8.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/FileUtil.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/RoomCommandSchedule.h"
#include "site-sim/SiteState.h"
#include "site-sim/ViewerCrowd.h"
#include "support/TestSupport.h"
#include "support/ToolProcess.h"
#include "support/ZunoTestEnvironment.h"
#include "tests/platform/media/HostileRtmpServer.h"
#include "tests/platform/media/NginxRtmpServer.h"

namespace {

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines)
    text += line + "\n";
  return text;
}

bool said(const testsupport::ToolProcess& walk, const std::string& text) {
  for (const auto& line : walk.lines())
    if (line.find(text) != std::string::npos)
      return true;
  return false;
}

nlohmann::json readReport(const std::filesystem::path& folder) {
  std::ifstream in(folder / "report.json");
  return nlohmann::json::parse(in, nullptr, false);
}

// The requests to `path` with the query's `status` that reached the site: go-lives ("1") or
// closes ("0") of the room.
size_t requestsWithStatus(const sitesim::HttpServer& http,
                          const std::string& path,
                          const char* status) {
  size_t count = 0;
  for (const auto& request : http.requestsTo(path))
    count += request.queryValue("status") == status;
  return count;
}

// Whether the site has a room on the air.
bool anyRoomLive(sitesim::SiteState& state) {
  std::lock_guard lock(state.mutex());
  for (const auto& [id, room] : state.rooms)
    if (room.live)
      return true;
  return false;
}

// A loopback listener that takes connections into its backlog and never answers them.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd_, 64) == 0 &&
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) == 0)
      port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  int port() const { return port_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// A loopback port nothing listens on: bound once for a free number, then let go.
int closedPort() {
  SilentListener taken;
  return taken.port();
}

// The site hands out `ingest` as its push address.
void pushTo(sitesim::SiteState& state, const testsupport::HostileRtmpServer& ingest) {
  std::lock_guard lock(state.mutex());
  state.rtmpIngest = "rtmp://127.0.0.1:" + std::to_string(ingest.port()) + "/live";
}

// Starts the site's comment servers, the room's on the second version, and hands out `ingest`
// as the push address: a site where a walk goes on the air and hears its room. Call through
// ASSERT_NO_FATAL_FAILURE.
void startOnTheAirSite(ZunoTestEnvironment& env, const testsupport::HostileRtmpServer& ingest) {
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  std::string error;
  ASSERT_TRUE(env.sim().startCommentServers(0, 0, &error)) << error;
  ASSERT_TRUE(ingest.ok());
  auto state = env.siteState();
  {
    std::lock_guard lock(state->mutex());
    state->commentPort = env.sim().commentV2().port();
  }
  pushTo(*state, ingest);
}

// A case's words as a test name: each word capitalised, all but letters and digits dropped.
std::string caseName(const std::string& words) {
  std::string name;
  bool wordStart = true;
  for (const char ch : words) {
    const bool alnum =
        (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (!alnum) {
      wordStart = true;
      continue;
    }
    name += wordStart && ch >= 'a' && ch <= 'z' ? char(ch - 'a' + 'A') : ch;
    wordStart = false;
  }
  return name;
}

// Each case of a table is a test of its own, named by its `name`: a whole walk each, so that
// ctest can run them side by side.
struct NamedCase {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return caseName(info.param.name);
  }
};

// A walk that stops by itself: the site gives `path` the scripted reply, or sends the room
// `command` once it is live.
struct StopCase {
  const char* name;
  // A scripted reply for the path, or a server command (its JSON) sent once the room is live.
  const char* path;
  // The reply is made when its case runs: some are tens of megabytes, and every run of the
  // program (each case's, and ctest's listing of them) makes the whole table.
  std::function<sitesim::Reply()> reply;
  std::optional<std::string> command;
  std::vector<std::string> named;
  std::vector<std::string> notNamed;
  // Seconds on the air: a short broadcast for a failure met after it.
  const char* liveSeconds = "600";
};

class WalkEndingTest : public ::testing::Test {
 protected:
  // A walk from a fresh app home (or from `home`), on the air `liveSeconds` after the panels.
  void startWalk(const std::string& origin,
                 const std::string& liveSeconds = "600",
                 std::optional<std::filesystem::path> home = std::nullopt,
                 const std::string& broadcasts = "portrait") {
    walk_.reset();
    home_ = std::make_unique<testsupport::TempDir>();
    pictures_ = std::make_unique<testsupport::TempDir>();
    setenv("CASTNOVA_HOME", home ? home->c_str() : home_->str().c_str(), 1);
    setenv("CASTNOVA_SITE_ORIGIN", origin.c_str(), 1);
    unsetenv("CASTNOVA_COMMENT_V1");
    walk_ = std::make_unique<testsupport::ToolProcess>(
        CASTNOVA_PATH,
        std::vector<std::string>{"--headless", "--snapshots", pictures_->str(), "--live-seconds",
                                 liveSeconds, "--broadcasts", broadcasts});
    ASSERT_TRUE(walk_->started());
  }

  // A walk against a site that gives `c.path` the scripted reply (or sends the room
  // `c.command` once it is live), until it stops: its report and last line name what
  // `c.named` lists and none of `c.notNamed`.
  void walkUntilStopped(const StopCase& c) {
    SCOPED_TRACE(c.name);
    ZunoTestEnvironment::Options options;
    options.site = ZunoTestEnvironment::Options::Site::Services;
    ZunoTestEnvironment env(options);
    // The room's commands come while its push is on: without an ingest the push would fail
    // first and end the walk before them.
    testsupport::HostileRtmpServer ingest({});
    ASSERT_NO_FATAL_FAILURE(startOnTheAirSite(env, ingest));
    if (c.reply)
      env.http().script("GET", c.path, c.reply());
    startWalk(env.sim().origin(), c.liveSeconds);
    if (c.command) {
      // Once the room's comment connection has joined, the site sends its command.
      ASSERT_TRUE(base::RunLoop::main().runUntil(
          [&] { return env.sim().commentV2().greetingCount() > 0; }, 90))
          << joined(walk_->lines());
      env.sim().commentV2().sendToAll(env.sim().commentV2().commandPacket(*c.command));
    }
    ASSERT_TRUE(
        base::RunLoop::main().runUntil([&] { return said(*walk_, "main road stopped"); }, 300))
        << joined(walk_->lines());
    EXPECT_NE(walk_->exitStatus(), 0);
    const std::string failure = readReport(pictures_->path()).value("failure", "");
    std::string lastLine;
    for (const auto& line : walk_->lines())
      if (line.find("main road stopped: ") != std::string::npos)
        lastLine = line;
    for (const auto& text : c.named) {
      EXPECT_NE(failure.find(text), std::string::npos) << "names \"" << text << "\": " << failure;
      EXPECT_NE(lastLine.find(text), std::string::npos) << "says \"" << text << "\": " << lastLine;
    }
    for (const auto& text : c.notNamed)
      EXPECT_EQ(failure.find(text), std::string::npos) << "not \"" << text << "\": " << failure;
  }

  std::unique_ptr<testsupport::TempDir> home_, pictures_;
  std::unique_ptr<testsupport::ToolProcess> walk_;
};

template <typename Case>
class WalkEndingCaseTest : public WalkEndingTest, public ::testing::WithParamInterface<Case> {};

TEST_F(WalkEndingTest, CtrlCOnTheAirClosesTheRoomOnTheSiteAndWritesTheReport) {
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  // An ingest that takes the stream, so that the push is still on when the signal comes; with
  // none the push fails at once and the walk ends before it.
  testsupport::HostileRtmpServer ingest({});
  ASSERT_TRUE(ingest.ok());
  pushTo(*env.siteState(), ingest);
  // The walk broadcasts in the room of the account it registered.
  auto roomLive = [state = env.siteState()] { return anyRoomLive(*state); };
  startWalk(env.sim().origin());
  // Registration, the login and the prepare screen come first; a hang is all this can miss.
  ASSERT_TRUE(base::RunLoop::main().runUntil(roomLive, 120)) << joined(walk_->lines());

  EXPECT_EQ(walk_->interrupt(), 128 + SIGINT) << joined(walk_->lines());
  EXPECT_FALSE(roomLive()) << "the room's close request did not reach the site\n"
                           << joined(walk_->lines());
  const auto report = readReport(pictures_->path());
  ASSERT_FALSE(report.is_discarded()) << joined(walk_->lines());
  EXPECT_FALSE(report.value("ok", true));
  const std::string failure = report.value("failure", "");
  EXPECT_NE(failure.find("SIGINT"), std::string::npos) << failure;
  EXPECT_NE(failure.find("broadcast"), std::string::npos) << "names the step: " << failure;
  EXPECT_EQ(report.value("broadcasts", nlohmann::json::array()).size(), 1u) << report.dump(2);
}

// Ctrl+C, SIGTERM and a closed terminal's SIGHUP each close the room on the site, on the air
// and while the site has taken the start without answering it yet (a slow site, whose answer
// comes later than a quitting app waits).
struct SignalCase {
  const char* name;
  int signal;
  const char* named;
  bool onTheAir;
};
using EverySignalThatEndsTheAppClosesTheRoomOnTheSite = WalkEndingCaseTest<SignalCase>;
INSTANTIATE_TEST_SUITE_P(
    WalkEndingTest,
    EverySignalThatEndsTheAppClosesTheRoomOnTheSite,
    ::testing::Values(SignalCase{"Ctrl+C while the start is unanswered", SIGINT, "SIGINT", false},
                      SignalCase{"SIGTERM while the start is unanswered", SIGTERM, "SIGTERM",
                                 false},
                      SignalCase{"hang-up while the start is unanswered", SIGHUP, "SIGHUP", false},
                      SignalCase{"SIGTERM on the air", SIGTERM, "SIGTERM", true},
                      SignalCase{"hang-up on the air", SIGHUP, "SIGHUP", true}),
    NamedCase());
TEST_P(EverySignalThatEndsTheAppClosesTheRoomOnTheSite, Walk) {
  {
    const SignalCase& c = GetParam();
    SCOPED_TRACE(c.name);
    ZunoTestEnvironment::Options options;
    options.site = ZunoTestEnvironment::Options::Site::Services;
    ZunoTestEnvironment env(options);
    ASSERT_TRUE(env.siteStarted()) << env.siteError();
    testsupport::HostileRtmpServer ingest({});
    ASSERT_TRUE(ingest.ok());
    pushTo(*env.siteState(), ingest);
    auto roomLive = [state = env.siteState()] { return anyRoomLive(*state); };
    auto& http = env.sim().http();
    const std::string path = "/live/assistant/live_status_mng";
    auto asked = [&](const char* status) { return requestsWithStatus(http, path, status) > 0; };
    if (!c.onTheAir)
      http.script("GET", path,
                  sitesim::JsonEnvelope::ok({{"addr", "rtmp://127.0.0.1/live"}, {"code", "k"}})
                      .reply()
                      .delayed(600));
    startWalk(env.sim().origin());
    // Registration, the login and the prepare screen come first; a hang is all this can miss.
    ASSERT_TRUE(
        base::RunLoop::main().runUntil([&] { return c.onTheAir ? roomLive() : asked("1"); }, 120))
        << joined(walk_->lines());

    EXPECT_EQ(walk_->interrupt(c.signal), 128 + c.signal) << joined(walk_->lines());
    EXPECT_TRUE(asked("0")) << "no close request reached the site\n" << joined(walk_->lines());
    EXPECT_FALSE(roomLive()) << joined(walk_->lines());
    const auto report = readReport(pictures_->path());
    ASSERT_FALSE(report.is_discarded()) << joined(walk_->lines());
    const std::string failure = report.value("failure", "");
    EXPECT_NE(failure.find(c.named), std::string::npos) << "says what stopped it: " << failure;
  }
}

// Whether the settings kept in the app home `home` name `key`.
bool settingsSay(const std::filesystem::path& home, const std::string& key) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(home / "Library" / "Preferences", ec), end;
       !ec && it != end; it.increment(ec)) {
    std::ifstream in(it->path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (text.find(key) != std::string::npos)
      return true;
  }
  return false;
}

// The last line the terminal shows once the walk has ended.
std::string lastLineOf(const testsupport::ToolProcess& walk) {
  const auto lines = walk.lines();
  return lines.empty() ? std::string() : lines.back();
}

// Ctrl+C on the air while the room's close is slow or fails. A site slower to answer the close
// (3 s) than the 2 s the app's other requests get as it quits: the app waits for the close, up to
// its own time-out, saying so on the terminal, and the room goes off the air; a second Ctrl+C
// while it waits ends the app at once. Closes the site fails (HTTP 500) are tried again and given
// up; one the site refuses in its own words ends there. Whichever way it ends, the last line says
// what became of the room, and neither end leaves a temporary file of a write behind in the home.
struct SlowCloseCase {
  const char* name;
  // How the site answers each close: its own reply, late; or a scripted one.
  double closeAfter;
  std::function<sitesim::Reply()> closeReply;
  bool secondSignal;
  bool roomClosed;
  // Whether the app keeps the room as one to close at its next start.
  bool kept;
  const char* lastLine;
};
using CtrlCOnTheAirWaitsForASlowRoomCloseUntilCtrlCComesAgain = WalkEndingCaseTest<SlowCloseCase>;
INSTANTIATE_TEST_SUITE_P(
    WalkEndingTest,
    CtrlCOnTheAirWaitsForASlowRoomCloseUntilCtrlCComesAgain,
    ::testing::Values(
        SlowCloseCase{"the close answered after 3 s", 3, nullptr, false, true, false,
                      "castnova: the room is closed on the site"},
        SlowCloseCase{"a second Ctrl+C while the close is unanswered", 600, nullptr, true, true,
                      true, "castnova: the room may still be on the air; the next start closes it"},
        SlowCloseCase{"every close failing with HTTP 500", 0,
                      [] { return sitesim::Reply::text("down", 500); }, false, false, true,
                      "castnova: the room may still be on the air; the next start closes it"},
        SlowCloseCase{"the close refused by the site", 0,
                      [] { return sitesim::JsonEnvelope::error(-403, "权限不足").reply(); }, false,
                      false, false,
                      "castnova: the site refused to close the room (权限不足); it may still be on "
                      "the air"}),
    NamedCase());
TEST_P(CtrlCOnTheAirWaitsForASlowRoomCloseUntilCtrlCComesAgain, Walk) {
  {
    const SlowCloseCase& c = GetParam();
    SCOPED_TRACE(c.name);
    ZunoTestEnvironment::Options options;
    options.site = ZunoTestEnvironment::Options::Site::Services;
    ZunoTestEnvironment env(options);
    ASSERT_TRUE(env.siteStarted()) << env.siteError();
    testsupport::HostileRtmpServer ingest({});
    ASSERT_TRUE(ingest.ok());
    pushTo(*env.siteState(), ingest);
    auto& http = env.sim().http();
    const std::string path = "/live/assistant/live_status_mng";
    auto roomLive = [state = env.siteState()] { return anyRoomLive(*state); };
    startWalk(env.sim().origin());
    ASSERT_TRUE(base::RunLoop::main().runUntil(roomLive, 120)) << joined(walk_->lines());
    // Every close gets the case's answer: a quitting app may send the close more than once (the
    // room closes as the app ends and as it is torn down, and tries a failed close again). A
    // late one's site has closed the room when it takes the request.
    if (c.closeReply)
      http.script("GET", path, c.closeReply(), 10);
    else
      http.delayNext("GET", path, c.closeAfter, 10);
    ASSERT_EQ(::kill(walk_->pid(), SIGINT), 0);
    if (c.secondSignal) {
      ASSERT_TRUE(base::RunLoop::main().runUntil(
          [&] { return said(*walk_, "castnova: closing the room on the site…"); }, 60))
          << joined(walk_->lines());
      // Once the site has taken the close, whose answer it holds back: a second Ctrl+C before
      // the close has left the app ends it all the same, leaving the room to the next start.
      // Without it the app would wait up to the close's 15 s.
      ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return !roomLive(); }, 60))
          << "the close did not reach the site\n"
          << joined(walk_->lines());
      EXPECT_EQ(walk_->interruptWithin(10), 128 + SIGINT) << joined(walk_->lines());
    } else {
      EXPECT_EQ(walk_->exitStatus(), 128 + SIGINT) << joined(walk_->lines());
    }
    // A close the site answers late is waited for, saying so; one it fails or refuses at once
    // may have its answer before the wait begins.
    if (c.closeAfter > 0) {
      EXPECT_TRUE(said(*walk_, "castnova: closing the room on the site…"))
          << joined(walk_->lines());
    }
    EXPECT_EQ(!roomLive(), c.roomClosed) << joined(walk_->lines());
    EXPECT_EQ(lastLineOf(*walk_), c.lastLine) << joined(walk_->lines());
    // The app heard the site confirm the close (or refuse it) before it ended, or it keeps the
    // room as one to close at its next start.
    EXPECT_EQ(settingsSay(home_->path(), "ROOM_MAYBE_LIVE"), c.kept)
        << http.requestsTo(path).size() << " requests to " << path << "\n"
        << joined(walk_->lines());
    EXPECT_EQ(testsupport::temporaryFilesUnder(home_->path()), std::vector<std::string>{});
  }
}

// Ctrl+C while the site has not answered the start: a close leaves at once, and a second once
// the start's answer comes (the start may have opened the room after the first close). Once a
// close is confirmed after that answer the room is off the air, and the app ends saying so,
// without waiting out the other close's 15 s.
TEST_F(WalkEndingTest, CtrlCDuringASlowStartEndsOnceACloseIsConfirmed) {
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  testsupport::HostileRtmpServer ingest({});
  ASSERT_TRUE(ingest.ok());
  pushTo(*env.siteState(), ingest);
  auto& http = env.sim().http();
  const std::string path = "/live/assistant/live_status_mng";
  auto sent = [&](const char* status) { return requestsWithStatus(http, path, status); };
  // The start's answer comes 5 s after the site took it, time enough for the Ctrl+C to come
  // first; the second close's never comes. The first close is held on its way until the test
  // lets it go, once the second has left.
  std::atomic<int> closes{0};
  http.setAround([&](const sitesim::Request& request, const sitesim::HttpServer::Handler& handle) {
    sitesim::Reply reply = handle(request);
    if (request.path != path)
      return reply;
    if (request.queryValue("status") == "1")
      return reply.delayed(5);
    // The first close to reach the site is the second sent: the first is held on its way.
    return ++closes == 1 ? reply.delayed(600) : reply;
  });
  http.holdNext("GET", path, 3600, 1, [](const sitesim::Request& request) {
    return request.queryValue("status") == "0";
  });
  startWalk(env.sim().origin());
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return sent("1") == 1; }, 120))
      << joined(walk_->lines());
  ASSERT_EQ(::kill(walk_->pid(), SIGINT), 0);
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return http.heldCount() == 1; }, 60))
      << "the first close did not leave\n"
      << joined(walk_->lines());
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return sent("0") == 1; }, 60))
      << "no close followed the start's answer\n"
      << joined(walk_->lines());
  http.releaseHeld();
  // The app would wait for the second close until 15 s after the Ctrl+C, about 10 s from here;
  // ended by the first, it goes in a moment. The bound is one only that wait can miss.
  const auto released = std::chrono::steady_clock::now();
  const int status = walk_->exitStatus();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - released).count();
  EXPECT_EQ(status, 128 + SIGINT) << joined(walk_->lines());
  EXPECT_LT(seconds, 7) << joined(walk_->lines());
  EXPECT_FALSE(anyRoomLive(*env.siteState())) << joined(walk_->lines());
  EXPECT_EQ(lastLineOf(*walk_), "castnova: the room is closed on the site")
      << joined(walk_->lines());
  EXPECT_FALSE(settingsSay(home_->path(), "ROOM_MAYBE_LIVE")) << joined(walk_->lines());
}

// Refused at once or never answered: either way the walk ends by itself within 45 s, naming the
// step it was at and the site it could not reach.
struct UnreachableCase {
  const char* name;
  bool listening;
};
using AnUnreachableSiteEndsTheWalkAtTheStepThatMetIt = WalkEndingCaseTest<UnreachableCase>;
INSTANTIATE_TEST_SUITE_P(WalkEndingTest,
                         AnUnreachableSiteEndsTheWalkAtTheStepThatMetIt,
                         ::testing::Values(UnreachableCase{"nothing listens", false},
                                           UnreachableCase{"the site never answers", true}),
                         NamedCase());
TEST_P(AnUnreachableSiteEndsTheWalkAtTheStepThatMetIt, Walk) {
  {
    const UnreachableCase& c = GetParam();
    SCOPED_TRACE(c.name);
    SilentListener silent;
    const std::string origin =
        "http://127.0.0.1:" + std::to_string(c.listening ? silent.port() : closedPort());
    startWalk(origin);
    const auto start = std::chrono::steady_clock::now();
    const bool ended =
        base::RunLoop::main().runUntil([&] { return said(*walk_, "main road stopped"); }, 45);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(ended) << "still walking after " << seconds << " s\n" << joined(walk_->lines());
    EXPECT_NE(walk_->exitStatus(), 0);
    const auto report = readReport(pictures_->path());
    ASSERT_FALSE(report.is_discarded()) << joined(walk_->lines());
    EXPECT_FALSE(report.value("ok", true));
    const std::string failure = report.value("failure", "");
    EXPECT_NE(failure.find("registration"), std::string::npos) << failure;
    EXPECT_NE(failure.find(origin), std::string::npos) << failure;
  }
}

// A reply whose text is not UTF-8 (byte 0xFF in the message the registration shows) ends the
// walk with its report written, the bad byte replaced.
TEST_F(WalkEndingTest, AReplyThatIsNotUtf8StillEndsWithAReport) {
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  env.http().script("GET", "/passport/api/reg/checkTel",
                    sitesim::Reply::text("{\"code\":-646,\"msg\":\"bad \xff number\","
                                         "\"message\":\"bad \xff number\"}",
                                         200, "application/json"),
                    10);
  startWalk(env.sim().origin());
  const bool ended =
      base::RunLoop::main().runUntil([&] { return said(*walk_, "main road stopped"); }, 60);
  ASSERT_TRUE(ended) << joined(walk_->lines());
  EXPECT_EQ(walk_->exitStatus(), 1) << joined(walk_->lines());
  std::ifstream in(pictures_->path() / "report.json", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto report = nlohmann::json::parse(text, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << text << "\n" << joined(walk_->lines());
  EXPECT_FALSE(report.value("ok", true));
  const std::string failure = report.value("failure", "");
  EXPECT_NE(failure.find("registration"), std::string::npos) << failure;
  EXPECT_NE(failure.find("/passport/api/reg/checkTel"), std::string::npos) << failure;
  EXPECT_NE(failure.find("\xEF\xBF\xBD"), std::string::npos) << failure;
}

// A push address the kit refuses (one that carries credentials, one of another scheme): the
// walk stops as soon as the kit gives up, saying why, and no secret of the address (the
// password, the room's stream key) reaches its output or its report, whatever the scheme.
struct RefusedPushCase {
  const char* name;
  const char* given;  // the go-live reply's address up to its host
  const char* shown;  // the same as the failure shows it
  const char* why;
};
using ARefusedPushAddressStopsTheWalkAtOnceWithItsSecretsHidden =
    WalkEndingCaseTest<RefusedPushCase>;
INSTANTIATE_TEST_SUITE_P(
    WalkEndingTest,
    ARefusedPushAddressStopsTheWalkAtOnceWithItsSecretsHidden,
    ::testing::Values(RefusedPushCase{"rtmp with a user part", "rtmp://anchor:pa55word@",
                                      "rtmp://****@", "the push address carries a user part"},
                      RefusedPushCase{"srt", "srt://", "srt://",
                                      "the push address is not an rtmp://"},
                      RefusedPushCase{"xrtmp with a user part", "xrtmp://anchor:pa55word@",
                                      "xrtmp://****@", "the push address is not an rtmp://"}),
    NamedCase());
TEST_P(ARefusedPushAddressStopsTheWalkAtOnceWithItsSecretsHidden, Walk) {
  const std::string ingest = "127.0.0.1:" + std::to_string(closedPort()) + "/live";
  struct Case {
    std::string ingest;  // the go-live reply's address
    std::string named;   // what the failure says
  };
  {
    const Case c{GetParam().given + ingest, std::string("the push to ") + GetParam().shown +
                                                ingest + "/**** failed: " + GetParam().why};
    SCOPED_TRACE(c.ingest);
    ZunoTestEnvironment::Options options;
    options.site = ZunoTestEnvironment::Options::Site::Services;
    ZunoTestEnvironment env(options);
    ASSERT_TRUE(env.siteStarted()) << env.siteError();
    auto state = env.siteState();
    {
      std::lock_guard lock(state->mutex());
      state->rtmpIngest = c.ingest;
    }
    startWalk(env.sim().origin());
    ASSERT_TRUE(
        base::RunLoop::main().runUntil([&] { return said(*walk_, "main road stopped"); }, 90))
        << joined(walk_->lines());
    EXPECT_EQ(walk_->exitStatus(), 1);
    std::ifstream in(pictures_->path() / "report.json", std::ios::binary);
    const std::string report((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    const std::string failure = nlohmann::json::parse(report, nullptr, false).value("failure", "");
    EXPECT_NE(failure.find(c.named), std::string::npos) << failure;
    EXPECT_EQ(failure.find("within"), std::string::npos)
        << "not at the step's deadline: " << failure;
    std::vector<std::string> secrets = {"pa55word"};
    {
      std::lock_guard lock(state->mutex());
      for (const auto& [id, room] : state->rooms)
        secrets.push_back(room.streamKey);
    }
    const std::string output = joined(walk_->lines());
    for (const auto& secret : secrets) {
      EXPECT_EQ(output.find(secret), std::string::npos) << secret << " in\n" << output;
      EXPECT_EQ(report.find(secret), std::string::npos) << secret << " in\n" << report;
    }
  }
}

// A home in which the app cannot keep its settings (a file where its folder belongs): the app
// says so on its first screen, and the walk, which stops there, names that cause rather than
// a site that did not answer.
TEST_F(WalkEndingTest, AHomeThatCannotKeepSettingsIsNamedAsTheCause) {
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  testsupport::TempDir outer;
  const auto home = outer.path() / "home";
  ASSERT_TRUE(base::FileUtil::writeFileAtomically(home, "in the way"));
  startWalk(env.sim().origin(), "600", home);
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return said(*walk_, "main road stopped"); }, 60))
      << joined(walk_->lines());
  EXPECT_EQ(walk_->exitStatus(), 1);
  const std::string failure = readReport(pictures_->path()).value("failure", "");
  EXPECT_NE(failure.find("the app's settings cannot be kept: cannot make folder " + home.string()),
            std::string::npos)
      << failure;
  EXPECT_EQ(failure.find("answering"), std::string::npos) << failure;
}

// The room's close request answered, each time it is tried, with a reply that breaks off, one
// that comes later than the request waits, or no reply at all: the app leaves the room all the
// same, but the walk cannot tell that the site took the room off the air, so it stops there, its
// report and its last line saying what became of the close. A close the site refuses in its own
// words is not tried again, and the walk stops naming the refusal.
struct CloseCase {
  const char* name;
  sitesim::Reply reply;
  const char* said;
  // Refused by the site in its own words.
  bool refused = false;
};
std::vector<CloseCase> closeCases() {
  using sitesim::Reply;
  const std::string closeReply = R"({"code":0,"msg":"ok","data":{}})";
  return {
      {"broke off", Reply::json(nlohmann::json::parse(closeReply)).cutAfter(5),
       "answered HTTP 200, then the reply broke off"},
      {"too late", Reply::json(nlohmann::json::parse(closeReply)).delayed(20), "timeout"},
      {"refused", sitesim::JsonEnvelope::error(-500, "关闭失败").reply(),
       "answered code -500: {\"code\":-500", true},
      {"no reply", Reply::closeConnection(), "got no reply"},
  };
}
using AWalkWhoseRoomCloseTheSiteDidNotConfirmStopsSayingWhatTheCloseGot =
    WalkEndingCaseTest<CloseCase>;
INSTANTIATE_TEST_SUITE_P(WalkEndingTest,
                         AWalkWhoseRoomCloseTheSiteDidNotConfirmStopsSayingWhatTheCloseGot,
                         ::testing::ValuesIn(closeCases()),
                         NamedCase());
TEST_P(AWalkWhoseRoomCloseTheSiteDidNotConfirmStopsSayingWhatTheCloseGot, Walk) {
  const std::string why = testsupport::NginxRtmpServer::unavailableReason();
  if (!why.empty())
    GTEST_SKIP() << why;
  const std::string path = "/live/assistant/live_status_mng";
  {
    const CloseCase& c = GetParam();
    SCOPED_TRACE(c.name);
    testsupport::NginxRtmpServer ingest;
    ASSERT_TRUE(ingest.start()) << ingest.errorLog();
    ZunoTestEnvironment::Options options;
    options.site = ZunoTestEnvironment::Options::Site::Services;
    ZunoTestEnvironment env(options);
    ASSERT_TRUE(env.siteStarted()) << env.siteError();
    auto state = env.siteState();
    {
      std::lock_guard lock(state->mutex());
      state->rtmpIngest = "rtmp://127.0.0.1:" + std::to_string(ingest.port()) + "/live";
    }
    auto& http = env.sim().http();
    startWalk(env.sim().origin(), "2");
    // The go-live request has had its answer; the next one of its path is the close.
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return anyRoomLive(*state); }, 120))
        << joined(walk_->lines());
    // Each of the app's three tries of the close.
    http.script("GET", path, c.reply, 3);
    ASSERT_TRUE(base::RunLoop::main().runUntil(
        [&] { return said(*walk_, "main road stopped") || said(*walk_, "main road walked"); }, 180))
        << joined(walk_->lines());
    EXPECT_EQ(walk_->exitStatus(), 1) << joined(walk_->lines());
    const auto report = readReport(pictures_->path());
    EXPECT_FALSE(report.value("ok", true)) << report.dump(2);
    const auto broadcasts = report.value("broadcasts", nlohmann::json::array());
    ASSERT_EQ(broadcasts.size(), 1u) << report.dump(2);
    const std::string failure = report.value("failure", "");
    EXPECT_TRUE(said(*walk_, "main road stopped: " + failure)) << joined(walk_->lines());
    if (c.refused) {
      // Met at the close (the screen's "关闭直播间被拒绝：" and the site's words) or, when the walk
      // has gone on to the end figures by then, there: either way the refusal is named, and it
      // was not tried again.
      EXPECT_NE(failure.find("GET " + env.sim().origin() + path + " " + c.said), std::string::npos)
          << failure;
      EXPECT_EQ(requestsWithStatus(http, path, "0"), 1u) << "tried once";
      return;
    }
    const std::string told = broadcasts[0].value("closeReply", "");
    EXPECT_NE(told.find("GET " + env.sim().origin() + path), std::string::npos) << told;
    EXPECT_NE(told.find(c.said), std::string::npos) << told;
    EXPECT_NE(joined(walk_->lines()).find("its close: " + told), std::string::npos)
        << joined(walk_->lines());
    EXPECT_NE(failure.find("the site did not confirm the room's close: " + told), std::string::npos)
        << failure;
  }
}

// A site that answers slowly, each reply later than a fixed wait of its step would have waited
// but within its request's own time-out (the room information on the prepare screen, the topic
// list, the income and its records, the attestation's status): the walk waits for each reply
// and walks the whole road.
TEST_F(WalkEndingTest, AStepWaitsForItsRequestsOutcomeHoweverLateItComes) {
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  testsupport::HostileRtmpServer ingest({});
  ASSERT_TRUE(ingest.ok());
  pushTo(*env.siteState(), ingest);
  struct Slow {
    const char* method;
    const char* path;
    double seconds;
  };
  const Slow slow[] = {{"GET", "/live/assistant/getRoomInfo", 12},
                       {"POST", "/live/Assistant/TopicList", 10},
                       {"POST", "/live/mhand/Assistant/income", 12},
                       {"POST", "/live/mhand/Assistant/incomeList", 12},
                       {"GET", "/account/api/identify/checkStatus", 27}};
  auto& http = env.sim().http();
  for (const Slow& s : slow)
    http.delayNext(s.method, s.path, s.seconds);
  startWalk(env.sim().origin(), "1");
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return said(*walk_, "main road stopped") || said(*walk_, "main road walked"); }, 600))
      << joined(walk_->lines());
  EXPECT_EQ(walk_->exitStatus(), 0) << joined(walk_->lines());
  const auto report = readReport(pictures_->path());
  EXPECT_TRUE(report.value("ok", false)) << report.dump(2);
  const auto broadcasts = report.value("broadcasts", nlohmann::json::array());
  ASSERT_EQ(broadcasts.size(), 1u) << report.dump(2);
  EXPECT_NE(broadcasts[0].value("topic", ""), "") << report.dump(2);
  for (const Slow& s : slow)
    EXPECT_FALSE(http.requestsTo(s.path).empty()) << s.path << " was never asked";
}

// The room information comes 8 s late, the end figures' own included: the closed room waits for
// it off the screen while the gift rows a busy crowd left there end by their timers, and the
// walk still gets both deliveries of the figures and walks the whole road.
TEST_F(WalkEndingTest, ARoomWhoseEndFiguresComeLateStillDeliversThemOnceItsGiftsHaveGone) {
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  testsupport::HostileRtmpServer ingest({});
  ASSERT_NO_FATAL_FAILURE(startOnTheAirSite(env, ingest));
  sitesim::ViewerCrowd crowd(
      std::vector<sitesim::CommentServer*>{&env.sim().commentV1(), &env.sim().commentV2()},
      env.siteState());
  crowd.start(40);
  env.sim().http().delayNext("GET", "/live/assistant/getRoomInfo", 8, 100);
  startWalk(env.sim().origin(), "4");
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return said(*walk_, "main road stopped") || said(*walk_, "main road walked"); }, 600))
      << joined(walk_->lines());
  crowd.stop();
  EXPECT_EQ(walk_->exitStatus(), 0) << joined(walk_->lines());
  const auto report = readReport(pictures_->path());
  EXPECT_TRUE(report.value("ok", false)) << report.dump(2);
  const auto broadcasts = report.value("broadcasts", nlohmann::json::array());
  ASSERT_EQ(broadcasts.size(), 1u) << report.dump(2);
  EXPECT_GT(broadcasts[0].value("giftsShown", 0), 0) << report.dump(2);
  EXPECT_EQ(broadcasts[0].value("figureDeliveries", 0), 2) << report.dump(2);
}

// Each failure names its step, the request behind it with its own address and what came back,
// or the server command that ended the broadcast: never a site that did not answer when it
// did, never the login service for another's request (nor a refusal the walk has answered),
// never a later request for the reply that could not be read, never the ingest for a cut-off.
std::vector<StopCase> failureCases() {
  using sitesim::Reply;
  using sitesim::RoomCommandSchedule;
  return {
      {"a login answered with an error page",
       "/account/api/login/v2",
       [] {
         return Reply::text("<html><body>Internal Server Error</body></html>", 500, "text/html");
       },
       std::nullopt,
       {"logging in", "/account/api/login/v2 answered HTTP 500", "Internal Server Error"},
       {"did not answer", "simulator running"}},
      {"a login answered without credentials",
       "/account/api/login/v2",
       [] {
         return Reply::json({{"code", 0}, {"message", "ok"}});
       },
       std::nullopt,
       {"logging in", "/account/api/login/v2 answered: {\"code\":0"},
       {"did not answer", "simulator running"}},
      {"a push address refused",
       "/live/assistant/live_status_mng",
       [] { return sitesim::JsonEnvelope::error(-400, "请求有误").reply(); },
       std::nullopt,
       {"broadcast", "请求有误", "/live/assistant/live_status_mng answered code -400"},
       {"/passport/"}},
      {"a room-info reply that is empty",
       "/live/assistant/getRoomInfo",
       [] { return Reply::text("", 200, "application/json"); },
       std::nullopt,
       {"/live/assistant/getRoomInfo answered: an empty body"},
       {"/api/login/", "did not answer"}},
      {"a go-live reply cut short",
       "/live/assistant/live_status_mng",
       [] { return Reply::text("{\"code\":0,\"data\":{\"addr\":", 200, "application/json"); },
       std::nullopt,
       {"broadcast", "/live/assistant/live_status_mng answered: {\"code\":0,\"data\":{\"addr\":"},
       {"did not answer"}},
      {"a cut-off",
       nullptr,
       nullptr,
       RoomCommandSchedule::json({RoomCommandSchedule::Kind::CutOff, "画面违规", std::nullopt}),
       {"portrait broadcast", "the site cut the broadcast off (CUT_OFF \"画面违规\")"},
       {"ingest"}},
      {"a room lock",
       nullptr,
       nullptr,
       RoomCommandSchedule::json({RoomCommandSchedule::Kind::RoomLock, "", std::nullopt}),
       {"portrait broadcast", "the site locked the room (ROOM_LOCK"},
       {"ingest"}},
      {"a login key answered as a picture",
       "/account/api/login/get_key",
       [] { return Reply::text(R"({"code":-3,"msg":"密钥出错"})", 200, "image/png"); },
       std::nullopt,
       {"logging in", "/account/api/login/get_key answered code -3"},
       {"no login request came back"}},
      {"a login key refused with a msg that is a list",
       "/account/api/login/get_key",
       [] { return Reply::text(R"({"code":-1,"msg":[[[]]]})", 200, "application/json"); },
       std::nullopt,
       {"logging in", "the screen says \"亲，网络不给力！\"",
        R"(/account/api/login/get_key answered code -1: {"code":-1,"msg":[[[]]]})"},
       {"says \"[[[]]]\""}},
      {"a cut-off whose message is no text",
       nullptr,
       nullptr,
       std::string(R"({"cmd":"CUT_OFF","msg":{"why":[["画面违规"]]}})"),
       {"portrait broadcast",
        R"(the site cut the broadcast off (CUT_OFF, its msg {"why":[["画面违规"]]}))"},
       {}},
      {"a push address with a NUL in it",
       "/live/assistant/live_status_mng",
       [] {
         return Reply::text(
             R"({"code":0,"data":{"addr":"rtmp://127.0.0.1:1/li\u0000ve","code":"k"}})", 200,
             "application/json");
       },
       std::nullopt,
       {"broadcast", "the push to rtmp://127.0.0.1:1/li", "failed: "},
       {}},
      // A reply refused as it was read names the reply and why, and what the screen says; a
      // session key no site issues is refused at the login.
      {"a login answered with a number of 30 million digits",
       "/account/api/login/v2",
       [] {
         return Reply::bytes(
             R"({"code":0,"access_key":"k","mid":)" + std::string(30000000, '7') + "}",
             "application/json");
       },
       std::nullopt,
       {"logging in", "the screen says \"亲，数据出错啦！\"",
        "the reply of /account/api/login/v2 holds more than allowed: a number longer than"},
       {"a body read as it arrived", "网络不给力"}},
      {"a login answered with junk after 1.2 MB",
       "/account/api/login/v2",
       [] {
         return Reply::bytes(R"({"code":0,"access_key":"k","mid":5,"message":")" +
                                 std::string(1200000, 'm') + "\"}junk",
                             "application/json");
       },
       std::nullopt,
       {"logging in", "the screen says \"亲，数据出错啦！\"",
        "the reply of /account/api/login/v2 is no JSON"},
       {"a body read as it arrived", "网络不给力"}},
      {"a login answered with an access key of 30 MB",
       "/account/api/login/v2",
       [] {
         return Reply::json(
             {{"code", 0}, {"access_key", std::string(size_t{30} << 20, 'k')}, {"mid", 5}});
       },
       std::nullopt,
       {"logging in", "登录失败：服务器返回的登录凭据无效"},
       {"帐号未登录", "the screen after login"}},
      {"a room meta past the bound of a reply",
       "/live/api/room_info",
       [] {
         return Reply::bytes(
                    R"({"code":0,"data":{"title":")" + std::string(size_t{70} << 20, 'x') + "\"}}",
                    "application/json")
             .gzipped();
       },
       std::nullopt,
       {"the room model did not load", "/live/api/room_info answered HTTP 200",
        "the reply is larger than allowed"},
       {}},
      {"a room model answered with an error page",
       "/live/AppRoom/index",
       [] {
         return Reply::text("<html><body>Internal Server Error</body></html>", 500, "text/html");
       },
       std::nullopt,
       {"the tab panel",
        "the room model did not load: the reply of /live/AppRoom/index answered HTTP 500"},
       {}},
      {"a room meta that names no room",
       "/live/api/room_info",
       [] {
         return sitesim::JsonEnvelope::ok({{"title", "x"}}).reply();
       },
       std::nullopt,
       {"the tab panel",
        "the room model did not load: the reply of /live/api/room_info gives no room id",
        "/live/api/room_info answered: {\"code\":0"},
       {}},
      // Refused as it was read, it names no room for that reason, in the reader's words.
      {"a room meta giving its code twice",
       "/live/api/room_info",
       [] {
         return Reply::bytes(R"({"code":0,"data":{"room_id":1,"title":"x"},"code":-101})",
                             "application/json");
       },
       std::nullopt,
       {"the tab panel",
        "the room model did not load: the reply of /live/api/room_info is no JSON: the key "
        "\"code\" is given twice"},
       {"gives no room id"}},
      {"an attestation status the screen does not know, told late",
       "/account/api/identify/checkStatus",
       [] {
         return Reply::json({{"code", 0}, {"data", {{"status", 9}, {"remark", ""}}}}).delayed(26);
       },
       std::nullopt,
       {"the user centre's pages: the screen shows \"数据出错啦\"",
        "/account/api/identify/checkStatus answered: {\"code\":0"},
       {"did not end within"},
       "1"},
  };
}
using AFailureNamesItsStepTheRequestAndWhatCameBack = WalkEndingCaseTest<StopCase>;
INSTANTIATE_TEST_SUITE_P(WalkEndingTest,
                         AFailureNamesItsStepTheRequestAndWhatCameBack,
                         ::testing::ValuesIn(failureCases()),
                         NamedCase());
TEST_P(AFailureNamesItsStepTheRequestAndWhatCameBack, Walk) {
  walkUntilStopped(GetParam());
}

// A stop with no refusal behind it names the reply that left its screen with nothing (not the
// heartbeat the app sent meanwhile), or the words on the screen that stopped it, the same in
// every run.
std::vector<StopCase> stopCases() {
  using sitesim::Reply;
  // A reply of nulls, and a room whose every value is -1 (on probation, -1 days left: frozen).
  const auto nulls = Reply::json({{"code", nullptr}, {"message", nullptr}, {"data", nullptr}});
  nlohmann::ordered_json minusOnes = nlohmann::ordered_json::object();
  for (const char* key :
       {"roomId", "online", "status", "fansNum", "master_level", "master_next_level",
        "master_score", "master_level_current", "max_level", "istry", "try_time", "end_day",
        "title", "face", "uname", "rcost", "is_medal", "medal_name", "medal_status"})
    minusOnes[key] = -1;
  return {
      // A reply of nulls is named, not the heartbeat the app sends meanwhile.
      {"an attestation status answered with nulls",
       "/account/api/identify/checkStatus",
       [nulls] { return nulls; },
       std::nullopt,
       {"the user centre's pages: the screen shows",
        "a reply with nothing in it: GET http://127.0.0.1",
        "/account/api/identify/checkStatus answered: {\"code\":null"},
       {"userOnlineHeart"},
       "1"},
      {"an attestation status whose every value is null",
       "/account/api/identify/checkStatus",
       [] {
         return Reply::json({{"code", nullptr},
                             {"msg", nullptr},
                             {"message", nullptr},
                             {"data", {{"status", nullptr}, {"remark", nullptr}}}});
       },
       std::nullopt,
       {"the user centre's pages: the screen shows \"数据出错啦\"",
        "/account/api/identify/checkStatus answered: {\"code\":null"},
       {"did not end within", "userOnlineHeart"},
       "1"},
      {"the account's information answered with nulls",
       "/account/api/myinfo",
       [nulls] { return nulls; },
       std::nullopt,
       {"the user centre's pages: the screen shows the alert \"实名认证",
        "/account/api/myinfo answered: {\"code\":null"},
       {"userOnlineHeart"},
       "1"},
      // The frozen room's alert comes as the walk leaves the login, or looks at the room or its
      // guides: it is named as the screen that shows it, the same whenever it came.
      {"a room whose every value is -1",
       "/live/assistant/getRoomInfo",
       [minusOnes] {
         return Reply::json({{"code", 0}, {"message", "ok"}, {"data", minusOnes}});
       },
       std::nullopt,
       {"the prepare screen: the screen shows the alert \"试用期已过,直播间被冻结"},
       {"guides", "the login", "the screen after login"}},
  };
}
using AStopNamesTheReplyOrTheWordsOnScreenThatStoppedIt = WalkEndingCaseTest<StopCase>;
INSTANTIATE_TEST_SUITE_P(WalkEndingTest,
                         AStopNamesTheReplyOrTheWordsOnScreenThatStoppedIt,
                         ::testing::ValuesIn(stopCases()),
                         NamedCase());
TEST_P(AStopNamesTheReplyOrTheWordsOnScreenThatStoppedIt, Walk) {
  walkUntilStopped(GetParam());
}

// A go-live refusal that quotes the push address, user part, key, query and fragment, in its
// words and in its data: the walk's output and its report show each address masked as a shown
// address is, and none of its secrets.
TEST_F(WalkEndingTest, ARefusedGoLiveQuotingItsAddressIsToldWithTheAddressMasked) {
  const std::string address = "rtmp://u:hunter3pw@127.0.0.1:1/live/SECRETKEY123?tok=t0k3n#fr4g";
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  env.http().script("GET", "/live/assistant/live_status_mng",
                    sitesim::Reply::json({{"code", -400},
                                          {"msg", "推流地址被拒绝 " + address},
                                          {"message", "推流地址被拒绝 " + address},
                                          {"data", {{"addr", address}}}}));
  startWalk(env.sim().origin());
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return said(*walk_, "main road stopped"); }, 90))
      << joined(walk_->lines());
  EXPECT_NE(walk_->exitStatus(), 0);
  std::ifstream in(pictures_->path() / "report.json", std::ios::binary);
  const std::string report((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string failure = nlohmann::json::parse(report, nullptr, false).value("failure", "");
  EXPECT_NE(failure.find("rtmp://****@127.0.0.1:1/live/****"), std::string::npos) << failure;
  const std::string output = joined(walk_->lines());
  for (const std::string secret : {"hunter3pw", "SECRETKEY123", "t0k3n", "fr4g"}) {
    EXPECT_EQ(output.find(secret), std::string::npos) << secret << " in\n" << output;
    EXPECT_EQ(report.find(secret), std::string::npos) << secret << " in\n" << report;
  }
}

// A close of the room that reaches the site late: the portrait broadcast's close is held on its
// way (a slow network) past the app's time-out, and its retry closes the room. Landing once the
// landscape broadcast is on the air, it takes that broadcast off the air: the site tells the room
// ("PREPARING"), and the walk stops, naming it, its report not ok. Landing between the
// broadcasts, it finds the room off the air, and the walk walks the whole road.
struct LateCloseCase {
  const char* name;
  bool landsOnTheAir;
};
using AWalkWhoseRoomTheSiteTookOffTheAirStopsNamingIt = WalkEndingCaseTest<LateCloseCase>;
INSTANTIATE_TEST_SUITE_P(WalkEndingTest,
                         AWalkWhoseRoomTheSiteTookOffTheAirStopsNamingIt,
                         ::testing::Values(LateCloseCase{"landing on the next broadcast", true},
                                           LateCloseCase{"landing between the broadcasts", false}),
                         NamedCase());
TEST_P(AWalkWhoseRoomTheSiteTookOffTheAirStopsNamingIt, Walk) {
  const LateCloseCase& c = GetParam();
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  testsupport::HostileRtmpServer ingest({});
  ASSERT_NO_FATAL_FAILURE(startOnTheAirSite(env, ingest));
  auto state = env.siteState();
  auto& http = env.sim().http();
  const std::string path = "/live/assistant/live_status_mng";
  auto withStatus = [](const char* status) {
    return [status](const sitesim::Request& r) { return r.queryValue("status") == status; };
  };
  auto reached = [&](const char* status) { return requestsWithStatus(http, path, status); };
  // Both broadcasts, each a second on the air after its panels.
  startWalk(env.sim().origin(), "1", std::nullopt, "both");
  auto walkEnded = [&] {
    return said(*walk_, "main road stopped") || said(*walk_, "main road walked");
  };

  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return anyRoomLive(*state); }, 120))
      << joined(walk_->lines());
  // The portrait broadcast's first close is held until the test lets it go; between the
  // broadcasts, so is the landscape go-live, so that the late close lands before it.
  http.holdNext("GET", path, 3600, 1, withStatus("0"));
  if (!c.landsOnTheAir)
    http.holdNext("GET", path, 3600, 1, withStatus("1"));
  ASSERT_TRUE(
      base::RunLoop::main().runUntil([&] { return http.heldCount() == 1 || walkEnded(); }, 300))
      << joined(walk_->lines());
  // The app gave it up and tried again: the retry closed the room.
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return reached("0") == 1 || walkEnded(); }, 60))
      << joined(walk_->lines());
  ASSERT_FALSE(walkEnded()) << joined(walk_->lines());
  if (c.landsOnTheAir) {
    ASSERT_TRUE(base::RunLoop::main().runUntil(
        [&] { return (reached("1") == 2 && anyRoomLive(*state)) || walkEnded(); }, 180))
        << joined(walk_->lines());
    ASSERT_FALSE(walkEnded()) << joined(walk_->lines());
    http.releaseHeld();
  } else {
    http.releaseHeld(withStatus("0"));
    ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return reached("0") == 2; }, 10));
    EXPECT_FALSE(anyRoomLive(*state));
    ASSERT_TRUE(
        base::RunLoop::main().runUntil([&] { return http.heldCount() == 1 || walkEnded(); }, 180))
        << joined(walk_->lines());
    http.releaseHeld();
  }
  ASSERT_TRUE(base::RunLoop::main().runUntil(walkEnded, 300)) << joined(walk_->lines());
  const auto report = readReport(pictures_->path());
  EXPECT_EQ(report.value("broadcasts", nlohmann::json::array()).size(), 2u) << report.dump(2);
  if (c.landsOnTheAir) {
    EXPECT_EQ(walk_->exitStatus(), 1) << joined(walk_->lines());
    EXPECT_FALSE(report.value("ok", true)) << report.dump(2);
    const std::string failure = report.value("failure", "");
    EXPECT_NE(failure.find("landscape broadcast: the site took the room off the air while the walk "
                           "was on it (PREPARING \"直播间已关闭\")"),
              std::string::npos)
        << failure;
    EXPECT_EQ(failure.find("its last request"), std::string::npos)
        << "not the go-live: " << failure;
    EXPECT_TRUE(said(*walk_, "main road stopped: " + failure)) << joined(walk_->lines());
  } else {
    EXPECT_EQ(walk_->exitStatus(), 0) << joined(walk_->lines());
    EXPECT_TRUE(report.value("ok", false)) << report.dump(2);
  }
}

}  // namespace
