// site-sim [--port N] [--state FOLDER]: serves the simulated site on 127.0.0.1 until SIGINT or
// SIGTERM. Accounts, sessions, rooms and changed settings are kept in FOLDER/site-state.json
// (default: site-sim-state beside the program, in the build tree), so a restarted simulator
// still knows the app's session.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <pthread.h>

#include "site-sim/AnalyticsSink.h"
#include "site-sim/CaptchaSite.h"
#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteSim.h"
#include "site-sim/SiteState.h"
#include "site-sim/SiteStateFile.h"
#include "site-sim/ViewerCrowd.h"

namespace {

void usage() {
  std::fprintf(stderr, "usage: site-sim [--port N] [--state FOLDER]\n");
}

// Beside the program: the build tree, never the source tree or the user's home.
std::filesystem::path defaultStateFolder() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    return std::filesystem::current_path() / "site-sim-state";
  return self.parent_path() / "site-sim-state";
}

}  // namespace

int main(int argc, char** argv) {
  long port = 0;
  std::filesystem::path stateFolder = defaultStateFolder();
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--state" && i + 1 < argc) {
      stateFolder = argv[++i];
    } else if ((arg == "--port" || arg == "-p") && i + 1 < argc) {
      char* end = nullptr;
      port = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "site-sim: bad port \"%s\"\n", argv[i]);
        return 2;
      }
    } else if (arg == "--help" || arg == "-h") {
      usage();
      return 0;
    } else {
      usage();
      return 2;
    }
  }

  // Block the stop signals before any thread starts, so that every server thread inherits the
  // mask and only sigwait below receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  sitesim::SiteSim sim;
  std::string error;
  if (!sim.start(static_cast<uint16_t>(port), &error)) {
    std::fprintf(stderr, "site-sim: cannot listen on port %ld: %s\n", port, error.c_str());
    return 1;
  }
  if (!sim.startCommentServers(0, 0, &error)) {
    std::fprintf(stderr, "site-sim: cannot start the comment servers: %s\n", error.c_str());
    return 1;
  }
  // A room with an audience: the sample script for each newcomer.
  for (sitesim::CommentServer* server :
       {static_cast<sitesim::CommentServer*>(&sim.commentV1()),
        static_cast<sitesim::CommentServer*>(&sim.commentV2())}) {
    server->useSampleScript();
  }
  // Every HTTP service over one state; the room meta sends the app to the second version's
  // server. The login asks for the picture captcha once, so a walk through it meets the dialog.
  auto state = sitesim::ServiceSites::install(sim.http());
  {
    std::lock_guard<std::mutex> lock(state->mutex());
    state->commentPort = sim.commentV2().port();
  }
  sitesim::CaptchaSite::install(sim.http(), state, /*demandEveryLogin=*/true);
  sitesim::AnalyticsSink analytics(sim.http());
  sitesim::SiteStateFile stateFile(state, stateFolder);
  if (!stateFile.load(&error))
    std::fprintf(stderr, "site-sim: starting afresh: %s\n", error.c_str());
  stateFile.startAutosave();
  // While a room is live its viewers comment, arrive and send gifts, two events a second.
  auto anyRoomLive = [state] {
    std::lock_guard<std::mutex> lock(state->mutex());
    for (const auto& [id, room] : state->rooms)
      if (room.live)
        return true;
    return false;
  };
  sitesim::ViewerCrowd crowdV1(sim.commentV1(), anyRoomLive);
  sitesim::ViewerCrowd crowdV2(sim.commentV2(), anyRoomLive);
  crowdV1.start(2.0);
  crowdV2.start(2.0);

  std::printf("site-sim listening on %s\n", sim.origin().c_str());
  std::printf("site-sim comment servers on 127.0.0.1:%u (first version) and 127.0.0.1:%u\n",
              static_cast<unsigned>(sim.commentV1().port()),
              static_cast<unsigned>(sim.commentV2().port()));
  std::printf("site-sim state kept in %s\n", stateFile.path().c_str());
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  std::printf("site-sim stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
  crowdV1.stop();
  crowdV2.stop();
  sim.stop();
  stateFile.stop();
  return 0;
}
