#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "site-sim/GiantLists.h"
#include "site-sim/RoomCommandSchedule.h"

namespace sitesim {

// The site-sim program's command line:
//   --port N              the HTTP origin's port (0, the default: a free one)
//   --state FOLDER        where accounts, sessions and rooms are kept
//   --rtmp URL            the RTMP ingest the push-address reply hands out (rtmp:// or rtmps://)
//   --crowd-rate N        the viewer crowd's events a second while a room is live (0: silent)
//   --command SPEC        a server command (see RoomCommandSchedule), repeatable
//   --giant-list LIST:N   answer LIST with N entries (see GiantLists), repeatable
//   --help
struct SiteSimOptions {
  static constexpr double kDefaultCrowdRate = 2.0;
  static constexpr double kMaxCrowdRate = 1000.0;

  uint16_t port = 0;
  std::optional<std::filesystem::path> stateFolder;
  std::string rtmpIngest;
  double crowdRate = kDefaultCrowdRate;
  std::vector<RoomCommandSchedule::Command> commands;
  std::vector<GiantLists::Choice> giantLists;
  bool help = false;

  // The options of `args` (without the program's name), or none with the reason in `*error`.
  static std::optional<SiteSimOptions> parse(const std::vector<std::string>& args,
                                             std::string* error);
  static const char* usage();
};

}  // namespace sitesim
