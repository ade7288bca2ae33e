// The site-sim program as scripts/run starts it: its options reach the push-address reply, the
// crowd and the command schedule; it says when a room goes live, where to watch its stream once
// the ingest reports it there, and when that broadcast ends, which it tells the room too; it shows
// the SMS codes it sends; and it keeps its state folder to itself while it runs.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "RawClient.h"
#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/Signature.h"
#include "site-sim/SiteState.h"
#include "site-sim/SiteStateFile.h"
#include "support/TestSupport.h"
#include "support/ToolProcess.h"

namespace {

using sitesim::SiteState;
using sitesimtest::RawClient;
using sitesimtest::signedRequest;

// The number after `prefix` in the first line that holds it; 0 when none does.
uint16_t portAfter(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& line : lines) {
    const size_t at = line.find(prefix);
    if (at != std::string::npos)
      return static_cast<uint16_t>(std::strtoul(line.c_str() + at + prefix.size(), nullptr, 10));
  }
  return 0;
}

bool hasLine(const std::vector<std::string>& lines, const std::string& wanted) {
  for (const auto& line : lines)
    if (line == wanted)
      return true;
  return false;
}

// Whether the process ends by itself within `seconds` of real time (a bound only a hang can
// miss); it is left for exitStatus() to reap.
bool endsWithin(pid_t pid, double seconds) {
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd < 0)
    return false;
  pollfd ended{pidfd, POLLIN, 0};
  const bool done = ::poll(&ended, 1, static_cast<int>(seconds * 1000)) == 1;
  ::close(pidfd);
  return done;
}

// A state file in `folder` in which the demo anchor is logged in already: its access key.
std::string loggedInStateFile(const std::filesystem::path& folder) {
  auto state = std::make_shared<SiteState>();
  std::string accessKey;
  {
    std::lock_guard lock(state->mutex());
    accessKey = state->openSession(SiteState::kDemoMid,
                                   static_cast<int64_t>(base::Clock::current().wallTime()));
  }
  sitesim::SiteStateFile file(state, folder);
  EXPECT_TRUE(file.save());
  return accessKey;
}

// The signed query of a request as the app makes it: `query` with the access key, the app key
// and the sign.
std::string signedQuery(const std::string& accessKey, sitesim::Request::Pairs query) {
  query.insert(query.begin(),
               {{"access_key", accessKey}, {"appkey", sitesim::Signature::clientKey()}});
  const std::string sign =
      sitesim::Signature::sign(query, *sitesim::Signature::secretFor(query[1].second));
  std::string text;
  for (const auto& [name, value] : query)
    text += name + "=" + sitesim::Signature::percentEncode(value) + "&";
  return text + "sign=" + sign;
}

// A POST to the live site with its signed parameters in the body (the way a large field goes):
// the reply.
std::string signedPost(uint16_t httpPort,
                       const std::string& path,
                       const std::string& accessKey,
                       sitesim::Request::Pairs query) {
  const std::string body = signedQuery(accessKey, std::move(query));
  RawClient http(httpPort);
  http.write("POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(httpPort) +
             "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  return http.readReply();
}

// The body of an HTTP reply, parsed.
nlohmann::json replyJson(const std::string& reply) {
  const size_t body = reply.find("\r\n\r\n");
  return nlohmann::json::parse(body == std::string::npos ? "" : reply.substr(body + 4), nullptr,
                               false);
}

// The anchor's "go live" request for the demo room (or with `status` "0" its close), as the app
// signs it: the reply.
std::string goLive(uint16_t httpPort,
                   const std::string& accessKey,
                   const std::string& status = "1") {
  return signedRequest(httpPort, "GET", "/live/assistant/live_status_mng", accessKey,
                       {{"roomId", "5201"}, {"status", status}});
}

// The site's text message with a registration code to `tel`, after the picture captcha a
// number's first code needs (drawn and read back): the reply.
std::string sendSmsCode(uint16_t httpPort, const std::string& tel) {
  RawClient picture(httpPort);
  picture.write("GET /account/captcha HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  picture.readReply();
  RawClient peek(httpPort);
  peek.write("GET /account/captcha/peek HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const std::string peeked = peek.readReply();
  const std::string answer = peeked.substr(peeked.find("\r\n\r\n") + 4);
  return signedRequest(httpPort, "GET", "/passport/api/sms/sendCaptcha", "",
                       {{"tel", tel}, {"captcha", answer}, {"country_id", "1"}});
}

// The program on a state folder, once it serves: its HTTP and second-version comment ports.
struct RunningSim {
  std::unique_ptr<testsupport::ToolProcess> process;
  uint16_t http = 0;
  uint16_t v1 = 0;
  uint16_t v2 = 0;
};

RunningSim startSim(const std::string& folder, const std::string& crowdRate = "0") {
  RunningSim sim;
  testsupport::ToolProcessOptions options;
  options.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
  sim.process = std::make_unique<testsupport::ToolProcess>(
      SITE_SIM_PATH, std::vector<std::string>{"--state", folder, "--crowd-rate", crowdRate},
      options);
  // Its last line on starting.
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        for (const auto& line : sim.process->lines())
          if (line.starts_with("site-sim crowd: "))
            return true;
        return false;
      },
      10))
      << "the program serves";
  const auto lines = sim.process->lines();
  sim.http = portAfter(lines, "site-sim listening on http://127.0.0.1:");
  sim.v1 = portAfter(lines, "site-sim comment servers on 127.0.0.1:");
  sim.v2 = portAfter(lines, "(first version) and 127.0.0.1:");
  return sim;
}

TEST(SiteSimProgramTest, ARoomGoingLiveGetsTheIngestItsWatchLineAndTheScheduledCommand) {
  testsupport::TempDir folder;
  const std::string accessKey = loggedInStateFile(folder.path());

  testsupport::ToolProcess sim(SITE_SIM_PATH,
                               {"--state", folder.str(), "--rtmp", "rtmp://127.0.0.1:19350/live/",
                                "--crowd-rate", "0", "--command", "CUT_OFF:测试原因@0"});
  ASSERT_TRUE(sim.started());
  // The schedule's line is the last the program prints on starting.
  const std::string scheduled =
      "site-sim will send CUT_OFF (\"测试原因\") 0 s after the room goes live";
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return hasLine(sim.lines(), scheduled); }, 10));
  const auto lines = sim.lines();
  EXPECT_TRUE(hasLine(lines, "site-sim push addresses point at rtmp://127.0.0.1:19350/live"));
  EXPECT_TRUE(hasLine(lines, "site-sim crowd: 0 events a second while a room is live"));
  const uint16_t httpPort = portAfter(lines, "site-sim listening on http://127.0.0.1:");
  const uint16_t commentPort = portAfter(lines, "(first version) and 127.0.0.1:");
  ASSERT_NE(httpPort, 0);
  ASSERT_NE(commentPort, 0);

  // The app's comment connection joins the room before it goes live.
  RawClient comments(commentPort);
  comments.write(sitesim::CommentServerV2::packet(7, R"({"roomid":5201,"uid":100001})"));
  std::string received;
  std::error_code ec;
  while (received.size() < 16 && !ec)
    received += comments.readSome(ec);
  ASSERT_FALSE(ec);

  // The anchor goes live: the push address is the ingest given on the command line.
  const std::string reply = goLive(httpPort, accessKey);
  EXPECT_NE(reply.find(R"("addr":"rtmp://127.0.0.1:19350/live")"), std::string::npos) << reply;

  // The cut-off reaches the joined client (after whatever the room's script sends first).
  std::string command;
  for (int packets = 0; packets < 100 && command.empty() && !ec;) {
    received += comments.readSome(ec);
    while (received.size() >= 16) {
      const uint32_t length = uint32_t(uint8_t(received[0])) << 24 |
                              uint32_t(uint8_t(received[1])) << 16 |
                              uint32_t(uint8_t(received[2])) << 8 | uint32_t(uint8_t(received[3]));
      if (length < 16 || received.size() < length)
        break;
      auto message = nlohmann::json::parse(received.substr(16, length - 16), nullptr, false);
      if (message.is_object() && message.value("cmd", "") == "CUT_OFF")
        command = message.value("msg", "");
      received.erase(0, length);
      ++packets;
    }
  }
  EXPECT_EQ(command, "测试原因");
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] { return hasLine(sim.lines(), "site-sim room 5201 is live"); }, 10));
  // Where to watch comes only with the stream at the ingest, as the ingest reports it.
  const std::string watch =
      "site-sim room 5201's stream is at the ingest; watch it with: ffplay "
      "rtmp://127.0.0.1:19350/live/demo-stream-key";
  EXPECT_FALSE(hasLine(sim.lines(), watch));
  const auto report = [&](const std::string& call) {
    const std::string body = "app=live&call=" + call + "&name=demo-stream-key";
    RawClient ingest(httpPort);
    ingest.write("POST /ingest/report HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    return ingest.readReply();
  };
  EXPECT_NE(report("publish").find(" 200 "), std::string::npos);
  EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return hasLine(sim.lines(), watch); }, 10));
  EXPECT_NE(report("publish_done").find(" 200 "), std::string::npos);
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] { return hasLine(sim.lines(), "site-sim room 5201's stream has left the ingest"); }, 10));
  // The broadcast's end has its line too.
  EXPECT_NE(goLive(httpPort, accessKey, "0").find(R"("code":0)"), std::string::npos);
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] { return hasLine(sim.lines(), "site-sim room 5201 is off the air"); }, 10));
  EXPECT_EQ(sim.interrupt(), 0);
}

// A close that takes the room off the air is told on the room's comment connections of both
// versions, as the app's own connection hears them: "PREPARING" with the site's words on the
// second, the end of the broadcast on the first.
TEST(SiteSimProgramTest, AClosedRoomIsToldOnItsCommentConnectionsOfBothVersions) {
  testsupport::TempDir folder;
  const std::string accessKey = loggedInStateFile(folder.path());
  RunningSim sim = startSim(folder.str());
  ASSERT_NE(sim.http, 0);
  EXPECT_NE(goLive(sim.http, accessKey).find(R"("code":0)"), std::string::npos);
  testsupport::ToolProcess second(DANMAKU_PROBE_PATH,
                                  {"127.0.0.1", std::to_string(sim.v2), "5201"});
  testsupport::ToolProcess first(DANMAKU_PROBE_PATH,
                                 {"127.0.0.1", std::to_string(sim.v1), "5201", "--v1"});
  auto says = [](const testsupport::ToolProcess& probe, const std::vector<std::string>& words) {
    for (const auto& line : probe.lines()) {
      bool all = true;
      for (const auto& word : words)
        all = all && line.find(word) != std::string::npos;
      if (all)
        return true;
    }
    return false;
  };
  // Both have joined: the room's script has reached them.
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return says(second, {"DANMU_MSG"}) && says(first, {"hello anchor"}); }, 20));
  EXPECT_FALSE(says(second, {"PREPARING"}));
  EXPECT_NE(goLive(sim.http, accessKey, "0").find(R"("code":0)"), std::string::npos);
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        return says(second, {"ZunoWebLiveRoomCutOffNotification", "直播间已关闭"});
      },
      10));
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] { return says(first, {"ZunoMediaPlayerEndLiveNotification"}); }, 10));
  EXPECT_EQ(second.interrupt(), 0);
  EXPECT_EQ(first.interrupt(), 0);
  EXPECT_EQ(sim.process->interrupt(), 0);
}

// A simulator stopped and started again under a live room listens on the same comment ports,
// so the room's comment connection comes back by its own reconnect, and the crowd's comments
// with it.
TEST(SiteSimProgramTest, ARestartUnderALiveRoomKeepsTheCommentPortsAndTheCommentsReturn) {
  testsupport::TempDir folder;
  const std::string accessKey = loggedInStateFile(folder.path());
  struct Ports {
    uint16_t http = 0, v1 = 0, v2 = 0;
  };
  auto start = [&](Ports* ports) {
    auto sim = std::make_unique<testsupport::ToolProcess>(
        SITE_SIM_PATH, std::vector<std::string>{"--state", folder.str(), "--crowd-rate", "20"});
    EXPECT_TRUE(base::RunLoop::main().runUntil(
        [&] { return portAfter(sim->lines(), "site-sim crowd: ") != 0; }, 10));
    const auto lines = sim->lines();
    ports->http = portAfter(lines, "site-sim listening on http://127.0.0.1:");
    ports->v1 = portAfter(lines, "site-sim comment servers on 127.0.0.1:");
    ports->v2 = portAfter(lines, "(first version) and 127.0.0.1:");
    return sim;
  };
  Ports first;
  auto sim = start(&first);
  ASSERT_NE(first.v2, 0);
  EXPECT_NE(goLive(first.http, accessKey).find(R"("code":0)"), std::string::npos);

  // The room's comment connection, as the app makes it, with its reconnect.
  testsupport::ToolProcess probe(DANMAKU_PROBE_PATH,
                                 {"127.0.0.1", std::to_string(first.v2), "5201"});
  ASSERT_TRUE(probe.started());
  auto comments = [&] {
    size_t count = 0;
    for (const auto& line : probe.lines())
      count += line.find("\"DANMU_MSG\"") != std::string::npos;
    return count;
  };
  ASSERT_TRUE(base::RunLoop::main().runUntil([&] { return comments() > 0; }, 20));

  EXPECT_EQ(sim->interrupt(), 0);
  sim.reset();
  Ports second;
  sim = start(&second);
  EXPECT_EQ(second.v1, first.v1);
  EXPECT_EQ(second.v2, first.v2);
  const size_t before = comments();
  EXPECT_TRUE(base::RunLoop::main().runUntil([&] { return comments() >= before + 5; }, 30))
      << "the comments came back: " << comments() - before;
  EXPECT_EQ(probe.interrupt(), 0);
  EXPECT_EQ(sim->interrupt(), 0);
}

TEST(SiteSimProgramTest, ABadOptionStopsTheProgramBeforeItServes) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--crowd-rate", "lots"},
        std::vector<std::string>{"--command", "CUT_OFF@later"},
        std::vector<std::string>{"--rtmp", "http://127.0.0.1/live"}}) {
    testsupport::ToolProcess sim(SITE_SIM_PATH, args);
    ASSERT_TRUE(sim.started());
    EXPECT_EQ(sim.exitStatus(), 2) << args[0];
    EXPECT_TRUE(sim.lines().empty()) << args[0];
  }
}

// A run that was killed (or crashed) under a live room leaves it live in its state file; the
// next start ends that broadcast, as the site ends a room whose stream and heartbeat stopped,
// and says so.
TEST(SiteSimProgramTest, AStateFileWithALiveRoomIsClosedOnStart) {
  testsupport::TempDir folder;
  {
    auto state = std::make_shared<SiteState>();
    sitesim::SiteStateFile file(state, folder.path());
    file.setRunning(true);  // as a run that never stopped leaves it
    {
      std::lock_guard lock(state->mutex());
      state->rooms[SiteState::kDemoRoomId].live = true;
    }
    ASSERT_TRUE(file.save());
  }
  RunningSim sim = startSim(folder.str());
  ASSERT_NE(sim.http, 0);
  const std::string ended =
      "site-sim room 5201 was left live by a run that did not stop cleanly; it is off the air";
  EXPECT_TRUE(hasLine(sim.process->lines(), ended));
  const std::string status = signedRequest(
      sim.http, "GET", "/live/mhand/Assistant/getRoomLiveStatus", "", {{"roomId", "5201"}});
  EXPECT_NE(status.find(R"("status":0)"), std::string::npos) << status;
  EXPECT_EQ(sim.process->interruptWithin(10), 0);
  for (const auto& line : sim.process->lines())
    EXPECT_TRUE(line != "site-sim room 5201 is live" &&
                line.find("watch it with") == std::string::npos)
        << line;

  auto kept = std::make_shared<SiteState>();
  sitesim::SiteStateFile file(kept, folder.path());
  ASSERT_TRUE(file.load());
  std::lock_guard lock(kept->mutex());
  EXPECT_FALSE(kept->rooms[SiteState::kDemoRoomId].live);
}

// Whatever stands in the state file's place is moved aside, where the program says, and the
// program serves, saves a fresh state and stops on a signal as usual.
TEST(SiteSimProgramTest, WhatStandsInTheStateFilesPlaceIsKeptAsideAndTheProgramServesAndStops) {
  using Make = void (*)(const std::filesystem::path&);
  const std::vector<std::pair<const char*, Make>> cases = {
      {"a FIFO", [](const std::filesystem::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"a link to /dev/zero",
       [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"a folder", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }},
      {"a file cut short", [](const std::filesystem::path& p) { std::ofstream(p) << "{\"vers"; }},
  };
  for (const auto& [name, make] : cases) {
    testsupport::TempDir folder;
    const auto path = folder.path() / sitesim::SiteStateFile::kFileName;
    make(path);
    RunningSim sim = startSim(folder.str());
    EXPECT_NE(sim.http, 0) << name;
    EXPECT_EQ(sim.process->interruptWithin(10), 0) << name;
    // Read to its end once the program has ended.
    const std::string aside = path.string() + ".corrupt";
    bool told = false;
    for (const auto& line : sim.process->errorLines())
      told |= line.starts_with("site-sim: starting afresh: ") &&
              line.ends_with("; kept it as " + aside);
    EXPECT_TRUE(told) << name;
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)))
        << name << ": a fresh state is saved";
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(aside))) << name;
  }
}

// The room's shield words, set through the site and kept across a restart, hide the comments
// holding them on every way the site sends comments: the script a joining connection gets, on
// both servers, and the room's recent comments.
TEST(SiteSimProgramTest, ARoomsShieldWordsHideItsCommentsOnEveryPathAlsoAfterARestart) {
  testsupport::TempDir folder;
  const std::string accessKey = loggedInStateFile(folder.path());
  RunningSim before = startSim(folder.str());
  ASSERT_NE(before.http, 0);
  for (const char* word : {"hello", "主播"}) {
    const std::string reply =
        signedRequest(before.http, "POST", "/live/mhand/Assistant/setShieldKeyword", accessKey,
                      {{"roomId", "5201"}, {"keyword", word}, {"type", "1"}});
    EXPECT_NE(reply.find(R"("code":0)"), std::string::npos) << reply;
  }
  EXPECT_EQ(before.process->interruptWithin(10), 0);

  RunningSim sim = startSim(folder.str());
  ASSERT_NE(sim.v2, 0);
  EXPECT_NE(goLive(sim.http, accessKey).find(R"("code":0)"), std::string::npos);
  const std::string recent =
      signedRequest(sim.http, "GET", "/live/AppRoom/msg", accessKey, {{"room_id", "5201"}});
  EXPECT_NE(recent.find(R"("room":[])"), std::string::npos) << recent;

  // The second version: everything the join brings, up to the script's last packet (a welcome).
  RawClient second(sim.v2);
  second.write(sitesim::CommentServerV2::packet(7, R"({"roomid":5201,"uid":100001})"));
  std::string received;
  std::error_code ec;
  while (received.find("WELCOME") == std::string::npos && !ec)
    received += second.readSome(ec);
  EXPECT_NE(received.find("SEND_GIFT"), std::string::npos) << "the rest of the script comes";
  EXPECT_EQ(received.find("DANMU_MSG"), std::string::npos) << received;

  // The first version, the same.
  RawClient firstVersion(sim.v1);
  firstVersion.write(std::string("\x01\x01\x00\x0c", 4) + std::string("\x00\x00\x14\x51", 4) +
                     std::string("\x00\x01\x86\xa1", 4));
  received.clear();
  while (received.find("WELCOME") == std::string::npos && !ec)
    received += firstVersion.readSome(ec);
  EXPECT_NE(received.find("SEND_GIFT"), std::string::npos);
  EXPECT_EQ(received.find("DANMU_MSG"), std::string::npos) << received;
  EXPECT_EQ(sim.process->interruptWithin(10), 0);
}

// A state file with the demo anchor and a newcomer registered, each logged in: their access
// keys, and the newcomer's room.
struct TwoAccounts {
  std::string demoKey;
  std::string newcomerKey;
  int64_t newcomerRoom = 0;
};

TwoAccounts twoAccountsStateFile(const std::filesystem::path& folder) {
  auto state = std::make_shared<SiteState>();
  TwoAccounts keys;
  {
    std::lock_guard lock(state->mutex());
    const auto now = static_cast<int64_t>(base::Clock::current().wallTime());
    keys.demoKey = state->openSession(SiteState::kDemoMid, now);
    SiteState::Account newcomer;
    newcomer.username = "newcomer";
    newcomer.password = "secret-1";
    newcomer.telephone = "13900000001";
    SiteState::Account& account = state->addAccount(newcomer);
    keys.newcomerRoom = state->roomOf(account).roomId;
    keys.newcomerKey = state->openSession(account.mid, now);
  }
  sitesim::SiteStateFile file(state, folder);
  EXPECT_TRUE(file.save());
  return keys;
}

// A cover upload into an empty slot of the room (or with `picId` over that slot's picture), as
// the app sends it: the signed query in the address and the same fields, with the picture, in a
// multipart form.
std::string uploadCover(uint16_t httpPort,
                        const std::string& accessKey,
                        int64_t roomId,
                        const std::string& picture,
                        const std::string& picId = "") {
  const std::string room = std::to_string(roomId);
  const std::string action = picId.empty() ? "new" : "replace";
  const sitesim::Request::Pairs fields = {{"roomId", room}, {"pic_id", picId}, {"action", action}};
  const std::string query = signedQuery(accessKey, fields);
  std::string body;
  for (const auto& [name, value] : fields) {
    body +=
        "--b0\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  }
  body +=
      "--b0\r\nContent-Disposition: form-data; name=\"file_up\"; filename=\"cover.jpg\"\r\n"
      "Content-Type: image/jpeg\r\n\r\n" +
      picture + "\r\n--b0--\r\n";
  RawClient http(httpPort);
  http.write("POST /live/mhand/assistant/updateCover?" + query +
             " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(httpPort) +
             "\r\nContent-Type: multipart/form-data; boundary=b0\r\nContent-Length: " +
             std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
  return http.readReply();
}

// A registered account's covers, cover slots and income records are in the state file from
// the moment they exist: after a restart (on another port) the account has its slots, the
// uploaded picture is served at the slot's link on the new port, and its income is its own.
TEST(SiteSimProgramTest, AnAccountsCoversSlotsAndIncomeRecordsOutliveARestart) {
  testsupport::TempDir folder;
  const TwoAccounts keys = twoAccountsStateFile(folder.path());
  const std::string picture = std::string("\xff\xd8\xff\xe0", 4) + std::string(3000, 'j');
  const std::string room = std::to_string(keys.newcomerRoom);
  const auto covers = [&](uint16_t port) {
    return replyJson(
        signedPost(port, "/live/mhand/assistant/getCover", keys.newcomerKey, {{"roomId", room}}));
  };
  const auto records = [&](uint16_t port) {
    return replyJson(signedPost(port, "/live/mhand/Assistant/incomeList", keys.newcomerKey, {}));
  };
  nlohmann::json before, recordsBefore;
  {
    RunningSim sim = startSim(folder.str());
    ASSERT_NE(sim.http, 0);
    const std::string uploaded =
        uploadCover(sim.http, keys.newcomerKey, keys.newcomerRoom, picture);
    ASSERT_EQ(replyJson(uploaded).value("code", -1), 0) << uploaded;
    before = covers(sim.http);
    recordsBefore = records(sim.http);
    EXPECT_EQ(sim.process->interruptWithin(10), 0);
  }
  RunningSim sim = startSim(folder.str());
  ASSERT_NE(sim.http, 0);
  const auto after = covers(sim.http);
  ASSERT_EQ(after.value("code", -1), 0) << after.dump();
  const auto& slots = after["data"]["cover_list"];
  ASSERT_EQ(slots.size(), 4u) << after.dump();
  EXPECT_EQ(slots[0]["id"], before["data"]["cover_list"][0]["id"]);
  EXPECT_EQ(slots[0]["status"], 0) << "under review";
  EXPECT_EQ(slots[1]["lock"], true);
  const std::string link = slots[0].value("cover", "");
  const std::string origin = "http://127.0.0.1:" + std::to_string(sim.http);
  ASSERT_EQ(link.rfind(origin + "/live/cover/", 0), 0u) << link;
  RawClient http(sim.http);
  http.write("GET " + link.substr(origin.size()) +
             " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  const std::string served = http.readReply();
  EXPECT_TRUE(served.ends_with("\r\n\r\n" + picture)) << served.substr(0, 200);

  const auto income = records(sim.http);
  EXPECT_EQ(income["data"], recordsBefore["data"]);
  ASSERT_EQ(income["data"]["months"].size(), 1u) << income.dump();
  EXPECT_TRUE(income["data"]["hamsters"].empty()) << "a new account has no records yet";
  const auto figures =
      replyJson(signedPost(sim.http, "/live/mhand/Assistant/income", keys.newcomerKey, {}));
  EXPECT_EQ(figures["data"].value("brokerage", ""), "0") << figures.dump();
  EXPECT_EQ(sim.process->interruptWithin(10), 0);
}

// A title or a shield keyword longer than the site keeps (here 9 MB, which made a state file
// the program would not read back) is refused with a code and words the app shows; the
// accounts and their sessions outlive the restart after it.
TEST(SiteSimProgramTest, ATitleOrKeywordLongerThanTheSiteKeepsIsRefusedAndNoAccountIsLost) {
  testsupport::TempDir folder;
  const TwoAccounts keys = twoAccountsStateFile(folder.path());
  const std::string huge(9 * 1000 * 1000, 'a');
  const std::string longest(SiteState::kMaxTitleUnits, 'a');
  struct Case {
    const char* path;
    sitesim::Request::Pairs fields;
    int64_t code;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"/live/mhand/Assistant/updateRoomInfo",
       {{"roomId", "5201"}, {"title", huge}},
       -400,
       "房间名不能超过20个字"},
      {"/live/mhand/Assistant/updateRoomInfo",
       {{"roomId", "5201"}, {"title", longest + "a"}},
       -400,
       "房间名不能超过20个字"},
      {"/live/mhand/Assistant/updateRoomInfo",
       {{"roomId", "5201"}, {"title", std::string("\xff\xfe", 2)}},
       -400,
       "房间名含有无效字符"},
      {"/live/mhand/Assistant/setShieldKeyword",
       {{"roomId", "5201"}, {"keyword", std::string("ok\xc3", 3)}, {"type", "1"}},
       -400,
       "屏蔽词含有无效字符"},
      {"/live/mhand/Assistant/updateRoomInfo", {{"roomId", "5201"}, {"title", longest}}, 0, ""},
      {"/live/mhand/Assistant/setShieldKeyword",
       {{"roomId", "5201"}, {"keyword", huge}, {"type", "1"}},
       -400,
       "屏蔽词不能超过20个字"},
      {"/live/mhand/Assistant/setShieldKeyword",
       {{"roomId", "5201"}, {"keyword", longest}, {"type", "1"}},
       0,
       ""},
  };
  {
    RunningSim sim = startSim(folder.str());
    ASSERT_NE(sim.http, 0);
    for (const auto& c : cases) {
      const auto reply = replyJson(signedPost(sim.http, c.path, keys.demoKey, c.fields));
      EXPECT_EQ(reply.value("code", 1), c.code) << c.path << " " << c.fields[1].second.size();
      if (c.code != 0) {
        EXPECT_EQ(reply.value("message", ""), c.message) << c.path;
      }
    }
    EXPECT_EQ(sim.process->interruptWithin(10), 0);
  }
  RunningSim sim = startSim(folder.str());
  ASSERT_NE(sim.http, 0);
  // The blocked list has its bound too: a user blocked twice is there once, and one past a
  // full list is refused. Each room has a list of its own, which another room's filling
  // leaves as it is.
  const auto block = [&](int64_t uid, const std::string& key = {}, int64_t room = 5201) {
    return replyJson(signedPost(sim.http, "/live/mhand/Assistant/roomBlockUser",
                                key.empty() ? keys.demoKey : key,
                                {{"roomid", std::to_string(room)}, {"uid", std::to_string(uid)}}));
  };
  for (size_t uid = 1; uid <= SiteState::kMaxBlockedUsers; ++uid)
    ASSERT_EQ(block(static_cast<int64_t>(uid)).value("code", -1), 0) << uid;
  EXPECT_EQ(block(1).value("code", -1), 0) << "already blocked";
  EXPECT_EQ(block(SiteState::kMaxBlockedUsers + 1).value("code", 0), -400);
  const int64_t someoneElse = SiteState::kMaxBlockedUsers + 2;
  const auto other = block(someoneElse, keys.newcomerKey, keys.newcomerRoom);
  EXPECT_EQ(other.value("code", -1), 0) << other.dump();
  EXPECT_EQ(sim.process->interruptWithin(10), 0);
  for (const auto& line : sim.process->errorLines())
    EXPECT_EQ(line.find("starting afresh"), std::string::npos) << line;
  auto kept = std::make_shared<SiteState>();
  sitesim::SiteStateFile file(kept, folder.path());
  std::string error;
  ASSERT_TRUE(file.load(&error)) << error;
  std::lock_guard lock(kept->mutex());
  EXPECT_TRUE(kept->accountByName("newcomer"));
  const auto now = static_cast<int64_t>(base::Clock::current().wallTime());
  EXPECT_TRUE(kept->session(keys.newcomerKey, now));
  EXPECT_EQ(kept->rooms.at(SiteState::kDemoRoomId).title, longest);
  EXPECT_EQ(kept->shieldKeywords[SiteState::kDemoRoomId], std::vector<std::string>{longest});
  EXPECT_EQ(kept->rooms.at(SiteState::kDemoRoomId).blockedUsers.size(),
            SiteState::kMaxBlockedUsers);
  EXPECT_EQ(kept->rooms.at(keys.newcomerRoom).blockedUsers,
            std::vector<int64_t>{SiteState::kMaxBlockedUsers + 2});
}

// A state folder that stops taking the state while the program runs (here it is moved away and
// a file stands in its place) cannot keep what the site is asked to change: the change is
// refused, the program says why, and it does not end as a success.
TEST(SiteSimProgramTest, AStateItCouldNotKeepAtTheEndIsNoSuccess) {
  testsupport::TempDir folder;
  const auto state = folder.path() / "state";
  const std::string accessKey = loggedInStateFile(state);
  RunningSim sim = startSim(state.string());
  ASSERT_NE(sim.http, 0);
  std::filesystem::rename(state, folder.path() / "moved");
  std::ofstream(state) << "not a folder";
  const auto reply = replyJson(signedPost(sim.http, "/live/mhand/Assistant/updateRoomInfo",
                                          accessKey, {{"roomId", "5201"}, {"title", "新标题"}}));
  EXPECT_EQ(reply.value("code", 0), -500) << reply.dump();
  EXPECT_EQ(sim.process->interruptWithin(10), 1);
  bool told = false;
  for (const auto& line : sim.process->errorLines())
    told |= line.starts_with("site-sim: cannot make folder " + state.string());
  EXPECT_TRUE(told) << testing::PrintToString(sim.process->errorLines());
}

// While the state folder does not take the state, every change the site keeps is refused with
// a failing code and words the app shows, and undone: reads still answer, and show none of it.
// Once the folder takes the state again the same requests are taken (the registration with the
// SMS code the refused one had used) and outlive the run.
TEST(SiteSimProgramTest, AChangeTheStateFolderDoesNotTakeIsRefusedUntilItTakesItAgain) {
  testsupport::TempDir folder;
  const auto state = folder.path() / "state";
  const auto moved = folder.path() / "moved";
  const std::string accessKey = loggedInStateFile(state);
  RunningSim sim = startSim(state.string());
  ASSERT_NE(sim.http, 0);
  const std::string sms = sendSmsCode(sim.http, "13912345678");
  ASSERT_NE(sms.find(R"("code":0)"), std::string::npos) << sms;
  const auto shieldWords = [&] {
    return replyJson(signedPost(sim.http, "/live/mhand/Assistant/getShieldKeyword", accessKey,
                                {{"roomId", "5201"}}));
  };
  const auto setShieldWord = [&](const std::string& word) {
    return replyJson(signedRequest(sim.http, "POST", "/live/mhand/Assistant/setShieldKeyword",
                                   accessKey,
                                   {{"roomId", "5201"}, {"keyword", word}, {"type", "1"}}));
  };
  // Taken while the folder takes the state: nothing is left for the autosave to write when the
  // folder goes.
  ASSERT_EQ(setShieldWord("first").value("code", -1), 0);
  const std::string jpeg(std::string("\xff\xd8\xff\xe0", 4));
  const std::string firstCover = jpeg + std::string(3000, 'f');
  ASSERT_EQ(replyJson(uploadCover(sim.http, accessKey, SiteState::kDemoRoomId, firstCover))
                .value("code", -1),
            0);
  const auto covers = [&] {
    return replyJson(signedPost(sim.http, "/live/mhand/assistant/getCover", accessKey,
                                {{"roomId", "5201"}}))["data"]["cover_list"];
  };
  const std::string firstCoverId = covers()[0].value("id", "");
  ASSERT_FALSE(firstCoverId.empty());
  const auto servedCover = [&](const std::string& id) {
    RawClient http(sim.http);
    http.write("GET " + SiteState::coverPath(id) +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    const std::string reply = http.readReply();
    return reply.substr(std::min(reply.size(), reply.find("\r\n\r\n") + 4));
  };

  struct Change {
    const char* name;
    std::function<nlohmann::json()> ask;
  };
  const std::vector<Change> changes = {
      {"a registration",
       [&] {
         return replyJson(signedRequest(sim.http, "GET", "/passport/api/reg/byTel", "",
                                        {{"tel", "13912345678"},
                                         {"captcha", "246810"},
                                         {"uname", "newcomer"},
                                         {"userpwd", "secret-1"}}));
       }},
      {"a title",
       [&] {
         return replyJson(signedPost(sim.http, "/live/mhand/Assistant/updateRoomInfo", accessKey,
                                     {{"roomId", "5201"}, {"title", "新标题"}}));
       }},
      {"a shield word", [&] { return setShieldWord("second"); }},
      {"a blocked user",
       [&] {
         return replyJson(signedPost(sim.http, "/live/mhand/Assistant/roomBlockUser", accessKey,
                                     {{"roomid", "5201"}, {"uid", "77"}}));
       }},
      {"going live", [&] { return replyJson(goLive(sim.http, accessKey)); }},
      {"another cover picture",
       [&] {
         return replyJson(uploadCover(sim.http, accessKey, SiteState::kDemoRoomId,
                                      jpeg + std::string(3000, 's'), firstCoverId));
       }},
  };

  std::filesystem::rename(state, moved);
  std::ofstream(state) << "not a folder";
  for (const auto& change : changes) {
    const auto reply = change.ask();
    EXPECT_EQ(reply.value("code", 0), -500) << change.name << ": " << reply.dump();
    EXPECT_EQ(reply.value("msg", ""), "服务器暂时无法保存修改，请稍后再试") << change.name;
  }
  const auto words = shieldWords();
  EXPECT_EQ(words.value("code", -1), 0) << words.dump();
  EXPECT_EQ(words["data"], nlohmann::json({"first"})) << words.dump();
  const std::string liveStatus = signedRequest(
      sim.http, "GET", "/live/mhand/Assistant/getRoomLiveStatus", "", {{"roomId", "5201"}});
  EXPECT_NE(liveStatus.find(R"("status":0)"), std::string::npos) << liveStatus;
  EXPECT_EQ(covers()[0].value("id", ""), firstCoverId);
  EXPECT_TRUE(servedCover(firstCoverId) == firstCover)
      << "the picture the slot held is still there";

  std::filesystem::remove(state);
  std::filesystem::rename(moved, state);
  for (const auto& change : changes) {
    const auto reply = change.ask();
    EXPECT_EQ(reply.value("code", -1), 0) << change.name << ": " << reply.dump();
  }
  EXPECT_EQ(sim.process->interruptWithin(10), 0);
  int told = 0;
  for (const auto& line : sim.process->errorLines())
    told += line.starts_with("site-sim: cannot make folder " + state.string());
  EXPECT_EQ(told, 1) << testing::PrintToString(sim.process->errorLines());

  auto kept = std::make_shared<SiteState>();
  sitesim::SiteStateFile file(kept, state);
  std::string error;
  ASSERT_TRUE(file.load(&error)) << error;
  std::lock_guard lock(kept->mutex());
  EXPECT_TRUE(kept->accountByName("newcomer"));
  const auto& room = kept->rooms.at(SiteState::kDemoRoomId);
  EXPECT_EQ(room.title, "新标题");
  EXPECT_EQ(room.blockedUsers, std::vector<int64_t>{77});
  EXPECT_TRUE(room.live);
  EXPECT_EQ(kept->shieldKeywords[SiteState::kDemoRoomId],
            (std::vector<std::string>{"first", "second"}));
  ASSERT_FALSE(room.coverSlots.empty());
  const std::string secondCoverId = room.coverSlots[0].id;
  EXPECT_NE(secondCoverId, firstCoverId);
  EXPECT_EQ(kept->coverPictures[secondCoverId], jpeg + std::string(3000, 's'));
}

// The blocked lists of all rooms together are bounded too, so that the state file the site
// writes stays one it reads back: with that bound reached, a room whose own list has room left
// is refused as well, in words the app shows.
TEST(SiteSimProgramTest, TheBlockedListsOfAllRoomsTogetherHaveABound) {
  testsupport::TempDir folder;
  const TwoAccounts keys = twoAccountsStateFile(folder.path());
  const auto path = folder.path() / sitesim::SiteStateFile::kFileName;
  auto saved = nlohmann::json::parse(std::ifstream(path));
  // Other rooms' full lists, one user short of the bound.
  const size_t full = SiteState::kMaxBlockedUsersOnSite / SiteState::kMaxBlockedUsers;
  for (size_t n = 0; n < full; ++n) {
    auto room = saved["rooms"][0];
    room["roomId"] = 7001 + n;
    room["streamKey"] = "key-" + std::to_string(n);
    room["blockedUsers"] = nlohmann::json::array();
    for (size_t uid = n == 0 ? 2 : 1; uid <= SiteState::kMaxBlockedUsers; ++uid)
      room["blockedUsers"].push_back(uid);
    saved["rooms"].push_back(room);
  }
  std::ofstream(path) << saved.dump();
  RunningSim sim = startSim(folder.str());
  ASSERT_NE(sim.http, 0);
  const auto block = [&](int64_t uid) {
    return replyJson(
        signedPost(sim.http, "/live/mhand/Assistant/roomBlockUser", keys.newcomerKey,
                   {{"roomid", std::to_string(keys.newcomerRoom)}, {"uid", std::to_string(uid)}}));
  };
  EXPECT_EQ(block(1).value("code", -1), 0);
  const auto refused = block(2);
  EXPECT_EQ(refused.value("code", 0), -400) << refused.dump();
  EXPECT_EQ(refused.value("message", ""), "屏蔽的用户已达上限");
  EXPECT_EQ(sim.process->interruptWithin(10), 0);
  auto kept = std::make_shared<SiteState>();
  sitesim::SiteStateFile file(kept, folder.path());
  std::string error;
  ASSERT_TRUE(file.load(&error)) << error;
  EXPECT_TRUE(file.dropped().empty()) << file.dropped()[0];
  std::lock_guard lock(kept->mutex());
  EXPECT_EQ(kept->blockedUserCount(), SiteState::kMaxBlockedUsersOnSite);
}

// With a hundred copies of unreadable files beside the state (an older simulator kept that
// many), the program still starts: it drops the oldest to keep this one, says so in one line,
// serves and stops as usual.
TEST(SiteSimProgramTest, AHundredKeptCopiesDoNotStopTheProgram) {
  testsupport::TempDir folder;
  const auto path = folder.path() / sitesim::SiteStateFile::kFileName;
  for (int n = 1; n <= 100; ++n)
    std::ofstream(path.string() +
                  (n == 1 ? std::string(".corrupt") : ".corrupt-" + std::to_string(n)))
        << "kept";
  std::ofstream(path) << "not json";
  RunningSim sim = startSim(folder.str());
  EXPECT_NE(sim.http, 0);
  EXPECT_EQ(sim.process->interruptWithin(10), 0);
  int told = 0;
  for (const auto& line : sim.process->errorLines())
    told += line.starts_with("site-sim: starting afresh: ") &&
            line.find("; dropped the 91 oldest kept copies") != std::string::npos;
  EXPECT_EQ(told, 1);
  int copies = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
    copies += entry.path().filename().string().find(".corrupt") != std::string::npos;
  EXPECT_EQ(copies, sitesim::SiteStateFile::kMaxKeptAside);
  EXPECT_NE(std::ifstream(path).peek(), EOF) << "a fresh state is saved";
}

// Shield keywords kept under ids that are not rooms', or a keyword that is not text, cost
// those entries only: the program starts on the rest of the state and says what it left out.
TEST(SiteSimProgramTest, BadShieldKeywordEntriesCostOnlyThemselves) {
  testsupport::TempDir folder;
  const TwoAccounts keys = twoAccountsStateFile(folder.path());
  const auto path = folder.path() / sitesim::SiteStateFile::kFileName;
  auto saved = nlohmann::json::parse(std::ifstream(path));
  saved["shieldKeywords"] = {{"abc", {"x"}},
                             {"1180591620717411303424", {"x"}},
                             {" 5201", {"x"}},
                             {"5201abc", {"x"}},
                             {"5201", {"hello", 5}}};
  std::ofstream(path) << saved.dump();
  RunningSim sim = startSim(folder.str());
  ASSERT_NE(sim.http, 0);
  const auto words = replyJson(signedPost(sim.http, "/live/mhand/Assistant/getShieldKeyword",
                                          keys.demoKey, {{"roomId", "5201"}}));
  EXPECT_EQ(words["data"], nlohmann::json({"hello"})) << words.dump();
  EXPECT_EQ(sim.process->interruptWithin(10), 0);
  int told = 0;
  for (const auto& line : sim.process->errorLines()) {
    EXPECT_EQ(line.find("starting afresh"), std::string::npos) << line;
    told += line.starts_with("site-sim: from the state file: ");
  }
  EXPECT_EQ(told, 5);
  auto kept = std::make_shared<SiteState>();
  sitesim::SiteStateFile file(kept, folder.path());
  ASSERT_TRUE(file.load());
  std::lock_guard lock(kept->mutex());
  EXPECT_TRUE(kept->accountByName("newcomer"));
}

// A second program on the same state folder stops at once and says which process has it; the
// folder is free again as soon as that one ends, even killed outright.
TEST(SiteSimProgramTest, ASecondProgramOnTheSameStateStopsAndAKilledOneLeavesNoLock) {
  testsupport::TempDir folder;
  RunningSim first = startSim(folder.str());
  ASSERT_NE(first.http, 0);
  testsupport::ToolProcessOptions options;
  options.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
  testsupport::ToolProcess second(SITE_SIM_PATH, {"--state", folder.str()}, options);
  ASSERT_TRUE(endsWithin(second.pid(), 10)) << "it stops by itself";
  EXPECT_EQ(second.exitStatus(), 1);
  const std::vector<std::string> refusal = {
      "site-sim: the state in " + folder.str() + " is in use by another simulator (process " +
      std::to_string(first.process->pid()) +
      "); stop that one, or give this one a folder of its own with --state FOLDER"};
  EXPECT_EQ(second.errorLines(), refusal);
  EXPECT_TRUE(second.lines().empty()) << "it never served";

  EXPECT_EQ(first.process->interrupt(SIGKILL), -1) << "killed, not ended";
  RunningSim next = startSim(folder.str());
  EXPECT_NE(next.http, 0);
  EXPECT_EQ(next.process->interruptWithin(10), 0);
}

// Each text message the site sends shows as one line, so a user registering in the window finds
// the code in the run's terminal.
TEST(SiteSimProgramTest, EachSmsCodeSentIsOneLine) {
  testsupport::TempDir folder;
  RunningSim sim = startSim(folder.str());
  ASSERT_NE(sim.http, 0);
  const std::string reply = sendSmsCode(sim.http, "13912345678");
  EXPECT_NE(reply.find(R"("code":0)"), std::string::npos) << reply;
  EXPECT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        return hasLine(sim.process->lines(), "site-sim SMS code 246810 for phone 13912345678");
      },
      10));
  EXPECT_EQ(sim.process->interruptWithin(10), 0);
}

// A state folder the program cannot keep to itself (a folder or a link in its lock's place, a
// file where the folder belongs) or cannot write its state in (here files may not grow: a full
// disk, as root meets it too) would have two programs on one state, or answer changes it loses:
// the program stops before it serves and says why.
TEST(SiteSimProgramTest, AStateFolderItCannotLockOrWriteStopsTheProgramBeforeItServes) {
  using Make = std::string (*)(const std::filesystem::path& folder);  // the --state folder
  struct Case {
    const char* name;
    Make make;
    bool filesMayNotGrow;
    const char* told;
  };
  const std::vector<Case> cases = {
      {"a folder in the lock's place",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_directories(folder / "site-state.lock");
         return folder.string();
       },
       false, "site-sim: cannot lock the state in "},
      {"a link to nothing in the lock's place",
       [](const std::filesystem::path& folder) {
         std::filesystem::create_symlink(folder / "elsewhere.lock", folder / "site-state.lock");
         return folder.string();
       },
       false, "site-sim: cannot lock the state in "},
      {"a file where the folder belongs",
       [](const std::filesystem::path& folder) {
         std::ofstream(folder / "file") << "x";
         return (folder / "file" / "state").string();
       },
       false, "site-sim: cannot lock the state in "},
      {"a folder whose files may not grow",
       [](const std::filesystem::path& folder) { return folder.string(); }, true,
       "site-sim: cannot keep the state in "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir folder;
    const std::string state = c.make(folder.path());
    testsupport::ToolProcessOptions options;
    options.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
    std::unique_ptr<testsupport::ToolProcess> sim;
    if (c.filesMayNotGrow) {
      // The shell's limit goes with the program it becomes; the signal a write past it raises is
      // ignored, so that the write fails instead.
      sim = std::make_unique<testsupport::ToolProcess>(
          "/bin/sh",
          std::vector<std::string>{"-c", "ulimit -f 0 && trap '' XFSZ && exec \"$0\" \"$@\"",
                                   SITE_SIM_PATH, "--state", state, "--crowd-rate", "0"},
          options);
    } else {
      sim = std::make_unique<testsupport::ToolProcess>(
          SITE_SIM_PATH, std::vector<std::string>{"--state", state, "--crowd-rate", "0"}, options);
    }
    ASSERT_TRUE(endsWithin(sim->pid(), 10)) << "it stops by itself";
    EXPECT_EQ(sim->exitStatus(), 1);
    bool told = false;
    for (const auto& line : sim->errorLines())
      told |= line.starts_with(c.told + state + " (") && line.ends_with("--state FOLDER");
    EXPECT_TRUE(told) << testing::PrintToString(sim->errorLines());
    for (const auto& line : sim->lines())
      EXPECT_FALSE(line.starts_with("site-sim listening")) << "it never served";
  }
}

}  // namespace
