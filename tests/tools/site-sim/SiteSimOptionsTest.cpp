// The site-sim program's command line: every option, and the refusals a user can meet.
#include <gtest/gtest.h>

#include "site-sim/SiteSimOptions.h"

namespace {

using sitesim::RoomCommandSchedule;
using sitesim::SiteSimOptions;

TEST(SiteSimOptionsTest, NoArgumentsGiveTheDefaults) {
  std::string error;
  auto options = SiteSimOptions::parse({}, &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->port, 0);
  EXPECT_FALSE(options->stateFolder);
  EXPECT_TRUE(options->rtmpIngest.empty());
  EXPECT_EQ(options->crowdRate, SiteSimOptions::kDefaultCrowdRate);
  EXPECT_TRUE(options->commands.empty());
  EXPECT_FALSE(options->help);
}

// --command may repeat, and the commands keep the order of their arguments, so commands[0] to [2]
// follow the three --command values as written; the other options appear once each.
TEST(SiteSimOptionsTest, EveryOptionIsTaken) {
  std::string error;
  auto options = SiteSimOptions::parse(
      {"--port", "8080", "--state", "/tmp/sim", "--rtmp", "rtmp://127.0.0.1:19350/live/",
       "--crowd-rate", "20", "--command", "CUT_OFF:内容违规@30", "--command", "room_lock@5",
       "--command", "PREPARING"},
      &error);
  ASSERT_TRUE(options) << error;
  EXPECT_EQ(options->port, 8080);
  EXPECT_EQ(options->stateFolder, std::filesystem::path("/tmp/sim"));
  // A trailing slash would double the one the app puts before the stream key.
  EXPECT_EQ(options->rtmpIngest, "rtmp://127.0.0.1:19350/live");
  // "20" is read as a number of events, so the comparison is with the double 20.0.
  EXPECT_EQ(options->crowdRate, 20.0);
  ASSERT_EQ(options->commands.size(), 3u);
  EXPECT_EQ(options->commands[0].kind, RoomCommandSchedule::Kind::CutOff);
  EXPECT_EQ(options->commands[0].message, "内容违规");
  EXPECT_EQ(options->commands[0].afterSeconds, 30.0);
  EXPECT_EQ(options->commands[1].kind, RoomCommandSchedule::Kind::RoomLock);
  EXPECT_FALSE(options->commands[1].message.empty());  // the site's own words
  EXPECT_EQ(options->commands[1].afterSeconds, 5.0);
  EXPECT_EQ(options->commands[2].kind, RoomCommandSchedule::Kind::Preparing);
  EXPECT_FALSE(options->commands[2].afterSeconds);  // only on a key press
}

TEST(SiteSimOptionsTest, ACommandMessageMayHoldColonsAndAts) {
  std::string error;
  auto command = RoomCommandSchedule::parse("CUT_OFF:a:b@c@1.5", &error);
  ASSERT_TRUE(command) << error;
  EXPECT_EQ(command->message, "a:b@c");
  EXPECT_EQ(command->afterSeconds, 1.5);
  EXPECT_EQ(RoomCommandSchedule::json(*command), R"({"cmd":"CUT_OFF","msg":"a:b@c"})");
}

TEST(SiteSimOptionsTest, ACrowdRateOfZeroSilencesTheCrowd) {
  // Zero is accepted although a negative rate is refused below; a null error pointer is passed,
  // which this successful parse never writes through.
  auto options = SiteSimOptions::parse({"--crowd-rate", "0"}, nullptr);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->crowdRate, 0.0);
}

TEST(SiteSimOptionsTest, GiantListsAreTakenByNameAndCount) {
  std::string error;
  auto options =
      SiteSimOptions::parse({"--giant-list", "topics:200000", "--giant-list", "all:0"}, &error);
  ASSERT_TRUE(options) << error;
  ASSERT_EQ(options->giantLists.size(), 2u);
  EXPECT_EQ(options->giantLists[0].list, "topics");
  EXPECT_EQ(options->giantLists[0].entries, 200000u);
  EXPECT_EQ(options->giantLists[1].list, "all");
  EXPECT_EQ(options->giantLists[1].entries, 0u);
}

TEST(SiteSimOptionsTest, HelpIsAsked) {
  auto options = SiteSimOptions::parse({"--help"}, nullptr);
  ASSERT_TRUE(options);
  EXPECT_TRUE(options->help);
}

// One refused argument list and a piece of the reason the parse must give for it.
struct RefusalCase {
  std::vector<std::string> args;
  // Matched with find, so only this part of the error text has to appear, not the whole message.
  const char* errorHolds;
};

class SiteSimOptionsRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

// Each case must fail to parse and leave the expected words somewhere in the error; the full error
// is printed when they are missing.
TEST_P(SiteSimOptionsRefusalTest, BadInputIsRefusedWithItsReason) {
  std::string error;
  EXPECT_FALSE(SiteSimOptions::parse(GetParam().args, &error));
  EXPECT_NE(error.find(GetParam().errorHolds), std::string::npos) << error;
}

// Ports refuse values over 65535, trailing text, a minus sign and fractions; crowd rates refuse
// words, negatives, NaN and very large values such as 1e9; a command needs a known kind, a
// non-negative time and, after a colon, a non-empty message; each option that takes a value
// refuses to stand last.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    SiteSimOptionsRefusalTest,
    ::testing::Values(RefusalCase{{"--verbose"}, "unknown option \"--verbose\""},
                      RefusalCase{{"--port"}, "--port needs a value"},
                      RefusalCase{{"--port", "70000"}, "bad port"},
                      RefusalCase{{"--port", "80x"}, "bad port"},
                      RefusalCase{{"--port", "-1"}, "bad port"},
                      RefusalCase{{"--port", "1.5"}, "bad port"},
                      RefusalCase{{"--state", ""}, "--state needs a folder"},
                      RefusalCase{{"--rtmp", "http://127.0.0.1/live"}, "bad RTMP ingest"},
                      RefusalCase{{"--rtmp", "rtmp://"}, "bad RTMP ingest"},
                      RefusalCase{{"--rtmp", "rtmp://host/live x"}, "bad RTMP ingest"},
                      RefusalCase{{"--crowd-rate", "fast"}, "bad crowd rate"},
                      RefusalCase{{"--crowd-rate", "-2"}, "bad crowd rate"},
                      RefusalCase{{"--crowd-rate", "nan"}, "bad crowd rate"},
                      RefusalCase{{"--crowd-rate", "1e9"}, "bad crowd rate"},
                      RefusalCase{{"--command", "END@3"}, "unknown command \"END\""},
                      RefusalCase{{"--command", "CUT_OFF@soon"}, "bad time \"soon\""},
                      RefusalCase{{"--command", "CUT_OFF@-1"}, "bad time"},
                      RefusalCase{{"--command", "CUT_OFF@"}, "bad time"},
                      RefusalCase{{"--command", "CUT_OFF:@3"}, "empty message"},
                      RefusalCase{{"--command"}, "--command needs a value"},
                      RefusalCase{{"--giant-list", "topics"}, "bad giant list"},
                      RefusalCase{{"--giant-list", "users:5"}, "unknown list \"users\""},
                      RefusalCase{{"--giant-list", "topics:-5"}, "bad entry count"},
                      RefusalCase{{"--giant-list", "topics:"}, "bad entry count"},
                      RefusalCase{{"--giant-list", "topics:2000000"}, "at most 1000000"}));

}  // namespace
