// The whole road, headless, as `scripts/run --headless` walks it: the site simulator with its
// viewer crowd and a real nginx ingest, on the state a windowed run left, and the castnova
// program registering, logging in, broadcasting a few seconds in portrait and then in
// landscape, and walking the user centre (with an album that holds more newer pictures than its
// screen shows).
// Checked afterwards: the recordings, what the walk's report says was shown and delivered,
// every picture it wrote, and that nothing it started is left running.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "site-sim/SiteState.h"
#include "site-sim/SiteStateFile.h"
#include "support/TestSupport.h"
#include "support/ToolProcess.h"
#include "tests/platform/media/HostileRtmpServer.h"
#include "tests/platform/media/NginxRtmpServer.h"
#include "tests/platform/media/StreamFacts.h"

namespace {

bool portOpen(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool open = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return open;
}

// The text after `prefix` in the first line that starts with it, up to the next blank.
std::string wordAfter(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& line : lines)
    if (line.rfind(prefix, 0) == 0)
      return line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
  return {};
}

int portOf(const std::string& hostPort) {
  const size_t colon = hostPort.rfind(':');
  return colon == std::string::npos ? 0 : std::atoi(hostPort.c_str() + colon + 1);
}

// A picture with something on it: its pixels are not all (nearly) one colour.
bool hasContent(const std::filesystem::path& file) {
  auto image = gfx::Image::fromFile(file);
  if (!image || image->pixelWidth() < 8 || image->pixelHeight() < 8)
    return false;
  const gfx::Color first = image->pixelAt(0, 0);
  int differing = 0, seen = 0;
  for (int y = 0; y < image->pixelHeight(); y += 7) {
    for (int x = 0; x < image->pixelWidth(); x += 7) {
      const gfx::Color c = image->pixelAt(x, y);
      ++seen;
      if (std::abs(c.red() - first.red()) + std::abs(c.green() - first.green()) +
              std::abs(c.blue() - first.blue()) >
          0.1)
        ++differing;
    }
  }
  return differing * 100 >= seen;  // at least 1 % of the samples
}

TEST(HeadlessWalkE2ETest, WalksBothBroadcastsToTheIngestAndLeavesNothingRunning) {
  const std::string why = testsupport::NginxRtmpServer::unavailableReason();
  if (!why.empty())
    GTEST_SKIP() << why;
  // Whatever the walk might leave behind becomes our child, so that the end can see it.
  prctl(PR_SET_CHILD_SUBREAPER, 1);

  testsupport::NginxRtmpServer ingest;
  ASSERT_TRUE(ingest.start()) << ingest.errorLog();
  testsupport::TempDir state, home, pictures;
  // The state a windowed run left in which the demo anchor applied for attestation: its own
  // status, and the one status for the whole site an older simulator kept. The walk's own
  // account, new, has not applied and gets the form.
  {
    auto kept = std::make_shared<sitesim::SiteState>();
    nlohmann::json saved;
    {
      std::lock_guard lock(kept->mutex());
      kept->accountByName(sitesim::SiteState::kDemoUser)->attestationStatus = 0;
      saved = sitesim::SiteStateFile::snapshot(*kept);
    }
    saved["attestationStatus"] = 0;
    saved["attestationRemark"] = "";
    std::ofstream(state.path() / sitesim::SiteStateFile::kFileName) << saved.dump();
  }
  const std::string ingestUrl = "rtmp://127.0.0.1:" + std::to_string(ingest.port()) + "/live";
  auto sim = std::make_unique<testsupport::ToolProcess>(
      SITE_SIM_PATH, std::vector<std::string>{"--port", "0", "--state", state.str(), "--rtmp",
                                              ingestUrl, "--crowd-rate", "12"});
  ASSERT_TRUE(sim->started());
  std::string origin, commentV1;
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        const auto lines = sim->lines();
        origin = wordAfter(lines, "site-sim listening on ");
        commentV1 = wordAfter(lines, "site-sim comment servers on ");
        return !origin.empty() && !commentV1.empty();
      },
      20));
  const int sitePort = portOf(origin);
  ASSERT_GT(sitePort, 0) << origin;

  // An album with more pictures newer than the one the walk puts there than fit on its
  // screen: the walk's own is found below them.
  const auto album = pictures.path() / "pictures";
  std::filesystem::create_directories(album);
  for (int i = 0; i < 12; ++i) {
    const auto file = album / ("newer-" + std::to_string(i) + ".png");
    ASSERT_TRUE(gfx::Image::filled(gfx::Color::rgb(20 * i, 90, 160), {64, 48})->writePNG(file));
    std::filesystem::last_write_time(
        file, std::filesystem::file_time_type::clock::now() + std::chrono::hours(1 + i));
  }
  setenv("CASTNOVA_HOME", home.str().c_str(), 1);
  setenv("CASTNOVA_SITE_ORIGIN", origin.c_str(), 1);
  setenv("CASTNOVA_COMMENT_V1", commentV1.c_str(), 1);
  testsupport::ToolProcess walk(
      CASTNOVA_PATH, {"--headless", "--snapshots", pictures.str(), "--live-seconds", "2"});
  ASSERT_TRUE(walk.started());
  const int status = walk.exitStatus();
  std::string output;
  for (const auto& line : walk.lines())
    output += line + "\n";
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("castnova: summary: "), std::string::npos) << output;

  // Stop the simulator and the ingest as the run script does; their ports close with them.
  EXPECT_EQ(sim->interrupt(), 0);
  sim.reset();
  ingest.stop();
  EXPECT_FALSE(portOpen(sitePort));
  EXPECT_FALSE(portOpen(portOf(commentV1)));
  EXPECT_FALSE(portOpen(ingest.port()));
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1) << "a process is left running";
  EXPECT_EQ(errno, ECHILD);

  // The walk's report: both broadcasts, what the anchor saw and the figures delivered.
  std::ifstream in(pictures.path() / "report.json");
  const auto report = nlohmann::json::parse(in, nullptr, false);
  ASSERT_FALSE(report.is_discarded()) << output;
  EXPECT_TRUE(report.value("ok", false)) << report.value("failure", "");
  const auto broadcasts = report.value("broadcasts", nlohmann::json::array());
  ASSERT_EQ(broadcasts.size(), 2u) << report.dump(2);
  std::map<std::pair<int, int>, std::string> sizes;
  for (const auto& b : broadcasts) {
    const std::string orientation = b.value("orientation", "");
    SCOPED_TRACE(orientation);
    const int width = b.value("width", 0), height = b.value("height", 0);
    // Scene type 200 (the demo room's): 480 x 860, turned for landscape.
    if (orientation == "portrait")
      EXPECT_EQ(std::make_pair(width, height), std::make_pair(480, 860));
    else
      EXPECT_EQ(std::make_pair(width, height), std::make_pair(860, 480));
    sizes[{width, height}] = orientation;
    EXPECT_GE(b.value("secondsPublished", 0.0), 3.0);
    EXPECT_GT(b.value("framesSent", 0), 0);
    EXPECT_GT(b.value("commentsShown", 0), 0);
    EXPECT_EQ(b.value("figureDeliveries", 0), 2);
    EXPECT_GT(b.value("giftsShown", 0), 0);
    // Every tool-bar panel opened and closed, a topic put on the stream, and the tab panel's
    // pages (the interaction page and the rankings).
    EXPECT_EQ(b.value("panels", nlohmann::json::array()).size(), 6u) << b.dump();
    EXPECT_FALSE(b.value("topic", "").empty());
    EXPECT_GE(b.value("tabPages", 0), 2);
  }
  EXPECT_EQ(broadcasts[0].value("orientation", ""), "portrait");
  EXPECT_EQ(broadcasts[1].value("orientation", ""), "landscape");

  // One recording a broadcast, in the pushed size and the kit's formats.
  const auto recordings = ingest.recordings();
  ASSERT_EQ(recordings.size(), 2u);
  for (const auto& file : recordings) {
    SCOPED_TRACE(file.string());
    const auto facts = testsupport::probeStream(file);
    EXPECT_EQ(facts.videoCodec, "h264");
    EXPECT_TRUE(sizes.count({facts.width, facts.height}))
        << facts.width << "x" << facts.height << " was not a broadcast's size";
    EXPECT_DOUBLE_EQ(facts.frameRate, 25.0);
    EXPECT_GT(facts.videoFrames, 0);
    EXPECT_TRUE(facts.firstIsKey);
    EXPECT_LE(facts.maxKeyGap, 50);
    EXPECT_EQ(facts.audioCodec, "aac");
    EXPECT_EQ(facts.sampleRate, 44100);
    EXPECT_EQ(facts.channels, 2);
  }

  // Every picture the walk names is there and shows something.
  const auto names = report.value("pictures", std::vector<std::string>{});
  EXPECT_GE(names.size(), 20u);
  // One name a picture: a screen met twice (a second captcha) does not overwrite the first.
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size())
      << report.value("pictures", nlohmann::json::array()).dump();
  for (const auto& name : names)
    EXPECT_TRUE(hasContent(pictures.path() / name)) << name << " is missing or blank";
  // The phone forms are pictured once each stands still: at the top left, the last place a
  // form sliding up or in from the right covers, their grey ground shows, not the login's blue
  // or the form before.
  for (const char* name : {"04-register.png", "06-sms-code.png", "07-password.png"}) {
    auto image = gfx::Image::fromFile(pictures.path() / name);
    ASSERT_TRUE(image) << name;
    const double scale = image->pixelWidth() / 375.0;
    const gfx::Color ground =
        image->pixelAt(static_cast<int>(5 * scale), static_cast<int>(74 * scale));
    EXPECT_NEAR(ground.red() * 255, 244, 3) << name;
    EXPECT_NEAR(ground.green() * 255, 244, 3) << name;
    EXPECT_NEAR(ground.blue() * 255, 244, 3) << name;
  }
}

// A portrait walk of 8 s on the air against a hostile ingest made from `options`: the walk's
// exit status, its output (standard output, then standard error) and its report.
struct HostileWalk {
  int status = 0;
  std::string output;
  nlohmann::json report;
  int publishes = 0;
  int connections = 0;
};
void walkAgainst(const testsupport::HostileRtmpServer::Options& options, HostileWalk& walked) {
  testsupport::HostileRtmpServer ingest(options);
  ASSERT_TRUE(ingest.ok());
  testsupport::TempDir state, home, pictures;
  const std::string ingestUrl = "rtmp://127.0.0.1:" + std::to_string(ingest.port()) + "/live";
  testsupport::ToolProcess sim(SITE_SIM_PATH, {"--port", "0", "--state", state.str(), "--rtmp",
                                               ingestUrl, "--crowd-rate", "2"});
  ASSERT_TRUE(sim.started());
  std::string origin, commentV1;
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] {
        const auto lines = sim.lines();
        origin = wordAfter(lines, "site-sim listening on ");
        commentV1 = wordAfter(lines, "site-sim comment servers on ");
        return !origin.empty() && !commentV1.empty();
      },
      20));
  setenv("CASTNOVA_HOME", home.str().c_str(), 1);
  setenv("CASTNOVA_SITE_ORIGIN", origin.c_str(), 1);
  setenv("CASTNOVA_COMMENT_V1", commentV1.c_str(), 1);
  testsupport::ToolProcessOptions capture;
  capture.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
  testsupport::ToolProcess walk(CASTNOVA_PATH,
                                {"--headless", "--snapshots", pictures.str(), "--live-seconds", "8",
                                 "--broadcasts", "portrait"},
                                capture);
  ASSERT_TRUE(walk.started());
  walked.status = walk.exitStatus();
  for (const auto& line : walk.lines())
    walked.output += line + "\n";
  for (const auto& line : walk.errorLines())
    walked.output += line + "\n";
  std::ifstream in(pictures.path() / "report.json");
  walked.report = nlohmann::json::parse(in, nullptr, false);
  walked.publishes = ingest.publishes();
  walked.connections = ingest.connections();
  EXPECT_EQ(sim.interrupt(), 0);
}

// An ingest that drops every push two seconds after its publish: the kit reconnects each
// time, so the room stays on the air, but much less media goes out than time passes. The walk
// says so: its report is a failure naming the broadcast, how short the push fell and what the
// push last ran into (not a request to the site that had nothing to do with it). The terminal
// tells each outage and its end.
TEST(HeadlessWalkE2ETest, AnIngestThatKeepsDroppingThePushMakesTheWalkFail) {
  testsupport::HostileRtmpServer::Options options;
  options.afterPublish = testsupport::HostileRtmpServer::AfterPublish::Drop;
  options.dropAfterMs = 2000;
  HostileWalk walked;
  ASSERT_NO_FATAL_FAILURE(walkAgainst(options, walked));
  const std::string& output = walked.output;
  EXPECT_NE(walked.status, 0) << output;
  const auto& report = walked.report;
  ASSERT_FALSE(report.is_discarded()) << output;
  EXPECT_FALSE(report.value("ok", true)) << output;
  const std::string failure = report.value("failure", "");
  EXPECT_NE(failure.find("the portrait broadcast's push fell short"), std::string::npos)
      << failure << "\n"
      << output;
  // The drop shows as a send or a read that failed, whichever came first.
  const std::string named = "connections; the push last failed: ";
  const size_t at = failure.find(named);
  ASSERT_NE(at, std::string::npos) << failure;
  EXPECT_GT(failure.size(), at + named.size()) << failure;
  EXPECT_EQ(failure.find("its last request"), std::string::npos) << failure;
  EXPECT_NE(output.find("rtmp: the push is back after "), std::string::npos) << output;
  const auto broadcasts = report.value("broadcasts", nlohmann::json::array());
  ASSERT_EQ(broadcasts.size(), 1u) << report.dump(2);
  EXPECT_GE(broadcasts[0].value("connections", 0), 2) << report.dump(2);
  EXPECT_GE(walked.publishes, 2);
}

// An ingest that sets a chunk size beyond any message once the push is on the air: the kit
// stops at once rather than going back on the air to meet it again, and the walk stops saying
// so.
TEST(HeadlessWalkE2ETest, AChunkSizeTheKitCannotTakeStopsThePushAndTheWalkNamingIt) {
  testsupport::HostileRtmpServer::Options options;
  options.chunkSizeAfterPublish = 0xffffffffu;
  HostileWalk walked;
  ASSERT_NO_FATAL_FAILURE(walkAgainst(options, walked));
  EXPECT_NE(walked.status, 0) << walked.output;
  ASSERT_FALSE(walked.report.is_discarded()) << walked.output;
  const std::string failure = walked.report.value("failure", "");
  EXPECT_NE(failure.find(" failed: the RTMP server sent an unusable chunk size (4294967295)"),
            std::string::npos)
      << failure << "\n"
      << walked.output;
  EXPECT_EQ(walked.publishes, 1);
  EXPECT_EQ(walked.connections, 1);
}

// A picture that stops shipping, or ships broken, is logged by the app, which goes on without
// it; the walk, which checks what ships, stops at the first screen that asks for it, naming it,
// instead of walking on past a blank. The splash asks for its picture before the walk's first
// step, and is held to the same.
TEST(HeadlessWalkE2ETest, StopsAtAPictureThatDoesNotShipOrIsBroken) {
  struct Case {
    const char* name;
    const char* file;  // in resources/images
    // What becomes of the file: removed, cut to half its size, or grown to 20 MB.
    enum class Harm { Remove, Truncate, Grow } harm;
    const char* picture;  // the name the app asks for
    const char* reason;   // the start of why it cannot be drawn
    const char* step;     // the step the walk names
    const char* unwritten;
  };
  const Case cases[] = {
      {"a missing login background", "login_background@2x.png", Case::Harm::Remove,
       "login_background", "missing", "the registration screen", "03-login.png"},
      {"a truncated splash", "zunozuno_splash_default@2x.png", Case::Harm::Truncate,
       "zunozuno_splash_default", "could not be decoded", "the splash", "01-splash.png"},
      {"a splash of 20 MB", "zunozuno_splash_default@2x.png", Case::Harm::Grow,
       "zunozuno_splash_default", "too large", "the splash", "01-splash.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir resources, home, pictures;
    std::filesystem::copy(testsupport::sourceDir() / "resources", resources.path(),
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path file = resources.path() / "images" / c.file;
    const auto size = std::filesystem::file_size(file);
    switch (c.harm) {
      case Case::Harm::Remove:
        ASSERT_TRUE(std::filesystem::remove(file));
        break;
      case Case::Harm::Truncate:
        std::filesystem::resize_file(file, size / 2);
        break;
      case Case::Harm::Grow:
        std::filesystem::resize_file(file, 20u << 20);
        break;
    }
    setenv("CASTNOVA_RESOURCES", resources.str().c_str(), 1);
    setenv("CASTNOVA_HOME", home.str().c_str(), 1);
    // Nothing listens there: the walk must not get as far as needing the site.
    setenv("CASTNOVA_SITE_ORIGIN", "http://127.0.0.1:9", 1);
    testsupport::ToolProcessOptions options;
    options.standardError = testsupport::ToolProcessOptions::StandardError::Capture;
    testsupport::ToolProcess walk(
        CASTNOVA_PATH, {"--headless", "--snapshots", pictures.str(), "--seconds", "60"}, options);
    ASSERT_TRUE(walk.started());
    const int status = walk.exitStatus();
    unsetenv("CASTNOVA_RESOURCES");
    std::string errors;
    for (const auto& line : walk.errorLines())
      errors += line + "\n";
    // Ended by the walk, not by a signal.
    EXPECT_EQ(status, 1) << errors;
    const std::string named = std::string("\"") + c.picture + "\"";
    EXPECT_NE(errors.find("gfx: picture " + named + " draws as nothing: " + file.string() + ": " +
                          c.reason),
              std::string::npos)
        << errors;
    std::ifstream in(pictures.path() / "report.json");
    const auto report = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << errors;
    EXPECT_FALSE(report.value("ok", true)) << report.dump(2);
    EXPECT_NE(report.value("failure", "")
                  .find(std::string(c.step) + ": the picture " + named +
                        " cannot be drawn: " + file.string() + ": " + c.reason),
              std::string::npos)
        << report.dump(2);
    EXPECT_FALSE(std::filesystem::exists(pictures.path() / c.unwritten));
  }
}

}  // namespace
