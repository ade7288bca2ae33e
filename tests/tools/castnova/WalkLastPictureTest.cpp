// A walk whose last picture cannot be written: the walk has got to its end when the picture's
// file is found wanting, and it stops naming the picture instead of saying it walked the road.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/base/RunLoop.h"
#include "site-sim/SiteState.h"
#include "support/TestSupport.h"
#include "support/ToolProcess.h"
#include "support/ZunoTestEnvironment.h"
#include "tests/platform/media/HostileRtmpServer.h"

namespace {

// A folder stands where the walk writes the picture of its last screen, the logged-out login.
TEST(WalkLastPictureTest, ALastPictureThatCannotBeWrittenStopsTheWalkThatGotToItsEnd) {
  ZunoTestEnvironment::Options options;
  options.site = ZunoTestEnvironment::Options::Site::Services;
  ZunoTestEnvironment env(options);
  ASSERT_TRUE(env.siteStarted()) << env.siteError();
  testsupport::HostileRtmpServer ingest({});
  ASSERT_TRUE(ingest.ok());
  {
    auto state = env.siteState();
    std::lock_guard lock(state->mutex());
    state->rtmpIngest = "rtmp://127.0.0.1:" + std::to_string(ingest.port()) + "/live";
  }
  testsupport::TempDir home;
  testsupport::TempDir pictures;
  const auto last = pictures.path() / "23-logged-out.png";
  ASSERT_TRUE(std::filesystem::create_directory(last));
  setenv("CASTNOVA_HOME", home.str().c_str(), 1);
  setenv("CASTNOVA_SITE_ORIGIN", env.sim().origin().c_str(), 1);
  unsetenv("CASTNOVA_COMMENT_V1");
  testsupport::ToolProcess walk(CASTNOVA_PATH, {"--headless", "--snapshots", pictures.str(),
                                                "--live-seconds", "1", "--broadcasts", "portrait"});
  ASSERT_TRUE(walk.started());
  const auto lines = [&] {
    std::string text;
    for (const auto& line : walk.lines())
      text += line + "\n";
    return text;
  };
  const auto said = [&](const std::string& words) {
    return lines().find(words) != std::string::npos;
  };
  ASSERT_TRUE(base::RunLoop::main().runUntil(
      [&] { return said("main road stopped") || said("main road walked"); }, 600))
      << lines();
  EXPECT_EQ(walk.exitStatus(), 1) << lines();
  std::ifstream in(pictures.path() / "report.json");
  const auto report = nlohmann::json::parse(in, nullptr, false);
  EXPECT_FALSE(report.value("ok", true)) << report.dump(2);
  const std::string failure = report.value("failure", "");
  EXPECT_EQ(failure, "the picture " + last.string() + " could not be written") << report.dump(2);
  EXPECT_TRUE(said("main road stopped: " + failure)) << lines();
}

}  // namespace
