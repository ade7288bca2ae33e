// The headless walk's report: a broadcast whose push fell well short of its time on the air
// (an ingest that kept dropping or stalling it) is a failure that says by how much; the lag a
// good push always has is not.
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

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

}  // namespace
