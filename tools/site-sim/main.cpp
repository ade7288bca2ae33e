// site-sim [--port N] [--state FOLDER] [--rtmp URL] [--crowd-rate N] [--command SPEC]...:
// serves the simulated site on 127.0.0.1 until SIGINT or SIGTERM. Accounts, sessions, rooms and
// changed settings are kept in FOLDER/site-state.json (default: site-sim-state beside the
// program, in the build tree), so a restarted simulator still knows the app's session, and with
// them its comment ports, which a restart takes again when they are free. A state file it cannot
// read is moved aside (the line "starting afresh" says where, and which older copies it dropped)
// before it starts afresh; entries of the file the site would not have kept are left out, one
// line each; the rooms that a run which crashed or was killed left live are ended at the start,
// one line each. One program at a time keeps a state folder: a second one on it says which
// process has it and stops; so does one that cannot lock the folder or write its state there.
//
// A live room that shows no sign of its app (the online heartbeat) or its stream (reported by
// the ingest to "/ingest/report") for 90 s is ended, with a line; so is one that a stopped run
// left live, 90 s after the start. A room the site takes off the air, for silence or by a close
// (its app's, a second one's, one that came late), is told "PREPARING" on its comment
// connections, and so is a connection that joins it before it goes live again. Every SMS code
// the site sends is printed with its phone.
//
// While a room is live the viewer crowd comments (but not with the room's shield words),
// arrives, follows and sends gifts on both comment servers, and the room's figures count what
// it did; the server commands given with --command go out after their seconds, and on a
// terminal the keys p, l and c send PREPARING, ROOM_LOCK and CUT_OFF at once. For each broadcast
// the program prints a line when it starts and when it ends, and the address to watch its
// stream at once the ingest reports the stream there.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include <pthread.h>

#include "platform/net/RtmpAddress.h"
#include "site-sim/AnalyticsSink.h"
#include "site-sim/BroadcastWatch.h"
#include "site-sim/CaptchaSite.h"
#include "site-sim/CommentServerV1.h"
#include "site-sim/CommentServerV2.h"
#include "site-sim/GiftFlood.h"
#include "site-sim/IngestReports.h"
#include "site-sim/JsonEnvelope.h"
#include "site-sim/RoomCommandSchedule.h"
#include "site-sim/RoomLiveness.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteSim.h"
#include "site-sim/SiteSimOptions.h"
#include "site-sim/SiteState.h"
#include "site-sim/SiteStateFile.h"
#include "site-sim/StateFolderLock.h"
#include "site-sim/ViewerCrowd.h"

namespace {

// Beside the program: the build tree, never the source tree or the user's home.
std::filesystem::path defaultStateFolder() {
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec)
    return std::filesystem::current_path() / "site-sim-state";
  return self.parent_path() / "site-sim-state";
}

// Single key presses from the terminal, without echo, while the object lives; nothing when
// standard input is not a terminal, or the program runs in the background of a shell (touching
// the terminal there would stop it). Ctrl-C still interrupts.
class TerminalKeys {
 public:
  TerminalKeys() {
    if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp() ||
        tcgetattr(STDIN_FILENO, &saved_) != 0)
      return;
    termios raw = saved_;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    active_ = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  ~TerminalKeys() {
    if (active_)
      tcsetattr(STDIN_FILENO, TCSANOW, &saved_);
  }
  TerminalKeys(const TerminalKeys&) = delete;
  TerminalKeys& operator=(const TerminalKeys&) = delete;

  bool active() const { return active_; }
  // The next key pressed within `milliseconds`, if any.
  std::optional<char> next(int milliseconds) {
    if (!active_) {
      std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
      return std::nullopt;
    }
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, milliseconds) <= 0 || !(in.revents & POLLIN))
      return std::nullopt;
    char key = 0;
    if (read(STDIN_FILENO, &key, 1) != 1) {
      active_ = false;  // the terminal went away
      return std::nullopt;
    }
    return key;
  }

 private:
  termios saved_{};
  bool active_ = false;
};

void printSent(const sitesim::RoomCommandSchedule::Command& command) {
  std::printf("site-sim sent %s (\"%s\")\n", sitesim::RoomCommandSchedule::name(command.kind),
              command.message.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = sitesim::SiteSimOptions::parse(args, &error);
  if (!options) {
    std::fprintf(stderr, "site-sim: %s\n%s", error.c_str(), sitesim::SiteSimOptions::usage());
    return 2;
  }
  if (options->help) {
    std::printf("%s", sitesim::SiteSimOptions::usage());
    return 0;
  }
  const std::filesystem::path stateFolder = options->stateFolder.value_or(defaultStateFolder());
  // Two simulators on one state would each write their own over the other's.
  const sitesim::StateFolderLock stateLock(stateFolder);
  if (stateLock.outcome() == sitesim::StateFolderLock::Outcome::InUse) {
    std::fprintf(stderr,
                 "site-sim: the state in %s is in use by another simulator (process %ld); stop "
                 "that one, or give this one a folder of its own with --state FOLDER\n",
                 stateFolder.c_str(), stateLock.holder());
    return 1;
  }
  if (stateLock.outcome() == sitesim::StateFolderLock::Outcome::Unavailable) {
    std::fprintf(stderr,
                 "site-sim: cannot lock the state in %s (%s), so another simulator could run on "
                 "it at once; mend that, or give this one a folder of its own with --state "
                 "FOLDER\n",
                 stateFolder.c_str(), stateLock.why().c_str());
    return 1;
  }

  // Block the stop signals before any thread starts, so that every server thread inherits the
  // mask and only sigwait below receives them.
  // Started with Ctrl+C ignored (the run script's simulator, which reads its keys in the
  // terminal's foreground group while the app there still needs it to close its room), it
  // stops on SIGTERM alone.
  sigset_t signals;
  sigemptyset(&signals);
  struct sigaction inherited {};
  if (sigaction(SIGINT, nullptr, &inherited) != 0 || inherited.sa_handler != SIG_IGN)
    sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  sitesim::SiteSim sim;
  if (!sim.start(options->port, &error)) {
    std::fprintf(stderr, "site-sim: cannot listen on port %u: %s\n",
                 static_cast<unsigned>(options->port), error.c_str());
    return 1;
  }
  // Every HTTP service over one state, with the rooms it takes off the air told on both comment
  // servers; the room meta sends the app to the second version's server. The login asks for the
  // picture captcha once, so a walk through it meets the dialog.
  auto state = sitesim::ServiceSites::install(sim);
  sitesim::CaptchaSite::install(sim.http(), state, /*demandEveryLogin=*/true);
  sitesim::AnalyticsSink analytics(sim.http());
  sitesim::IngestReports::install(sim.http(), state);
  // The site sends no text message: the code shows here, where a user registering in the
  // window looks.
  {
    std::lock_guard<base::CheckedMutex> lock(state->mutex());
    state->onSmsSent = [](const std::string& telephone, const std::string& code) {
      std::printf("site-sim SMS code %s for phone %s\n", code.c_str(), telephone.c_str());
      std::fflush(stdout);
    };
  }
  sitesim::SiteStateFile stateFile(state, stateFolder);
  // The site starts whatever the file holds: a file it cannot read is started afresh from
  // (and, if it cannot even be moved aside, the run is not saved, as the line says).
  if (!stateFile.load(&error))
    std::fprintf(stderr, "site-sim: starting afresh: %s\n", error.c_str());
  for (const std::string& line : stateFile.dropped())
    std::fprintf(stderr, "site-sim: from the state file: %s\n", line.c_str());
  // The site answers a change as done only when it keeps it: with a folder that takes no state,
  // every registration and title would be lost at the next save.
  if (!stateFile.writeNow(&error)) {
    std::fprintf(stderr,
                 "site-sim: cannot keep the state in %s (%s), so it would lose every change it "
                 "takes; mend that, or give it a folder it can write with --state FOLDER\n",
                 stateFolder.c_str(), error.c_str());
    return 1;
  }
  // The site ends a room whose stream and heartbeat stopped; those of a run that crashed or was
  // killed stopped with it.
  for (const int64_t roomId : stateFile.endBroadcastsLeftLive()) {
    std::printf(
        "site-sim room %lld was left live by a run that did not stop cleanly; it is off the air\n",
        static_cast<long long>(roomId));
  }
  // The comment servers listen where they did in the last run when those ports are free, so
  // that a room still live finds them again with its comment connection's reconnect.
  const auto kept = stateFile.commentPorts();
  if (!sim.startCommentServers(kept.v1, kept.v2, &error)) {
    std::fprintf(stderr, "site-sim: the comment ports of the last run are taken (%s); new ones\n",
                 error.c_str());
    if (!sim.startCommentServers(0, 0, &error)) {
      std::fprintf(stderr, "site-sim: cannot start the comment servers: %s\n", error.c_str());
      return 1;
    }
  }
  stateFile.setCommentPorts({sim.commentV1().port(), sim.commentV2().port()});
  // A room with an audience: the sample script for each newcomer.
  for (sitesim::CommentServer* server : {static_cast<sitesim::CommentServer*>(&sim.commentV1()),
                                         static_cast<sitesim::CommentServer*>(&sim.commentV2())}) {
    server->useSampleScript();
    server->setCommentFilter([state](int64_t roomId, const std::string& text) {
      std::lock_guard<base::CheckedMutex> lock(state->mutex());
      return state->hidesComment(roomId, text);
    });
  }
  {
    std::lock_guard<base::CheckedMutex> lock(state->mutex());
    state->commentPort = sim.commentV2().port();
    state->rtmpIngest = options->rtmpIngest;
  }
  // From here on a state file that says "running" was left by a run that did not stop cleanly.
  stateFile.setRunning(true);
  // A change is answered as done only once it is written: one the folder does not take is
  // undone and refused, in words the app shows, until the folder takes the state again.
  sim.http().setAround(
      [&stateFile](const sitesim::Request& request, const sitesim::HttpServer::Handler& handler) {
        sitesim::Reply reply;
        if (stateFile.keepChange([&] { reply = handler(request); }))
          return reply;
        return sitesim::JsonEnvelope::error(sitesim::SiteStateFile::kCannotKeepCode,
                                            sitesim::SiteStateFile::kCannotKeepMessage)
            .reply();
      });
  stateFile.startAutosave();
  // While a room is live its viewers comment, arrive and send gifts, on both servers.
  sitesim::ViewerCrowd crowd({&sim.commentV1(), &sim.commentV2()}, state);
  crowd.start(options->crowdRate);
  // Load for benchmarks (bench/app/gift_flood): SITESIM_GIFT_FLOOD floods the second version's
  // connections with gifts.
  std::unique_ptr<sitesim::GiftFlood> giftFlood;
  if (const char* spec = std::getenv("SITESIM_GIFT_FLOOD")) {
    std::string why;
    if (auto plan = sitesim::GiftFlood::parse(spec, &why)) {
      giftFlood = std::make_unique<sitesim::GiftFlood>(sim.commentV2(), *plan);
    } else if (!why.empty()) {
      std::fprintf(stderr, "site-sim: %s\n", why.c_str());
      return 2;
    }
  }

  std::printf("site-sim listening on %s\n", sim.origin().c_str());
  std::printf("site-sim comment servers on 127.0.0.1:%u (first version) and 127.0.0.1:%u\n",
              static_cast<unsigned>(sim.commentV1().port()),
              static_cast<unsigned>(sim.commentV2().port()));
  std::printf("site-sim state kept in %s\n", stateFile.path().c_str());
  if (!options->rtmpIngest.empty())
    std::printf("site-sim push addresses point at %s\n",
                net::maskedAddress(options->rtmpIngest, net::StreamKey::Shown).c_str());
  std::printf("site-sim crowd: %g events a second while a room is live\n", options->crowdRate);
  for (const auto& giant : options->giantLists) {
    sitesim::GiantLists::install(sim.http(), giant);
    std::printf("site-sim answers %s with %zu entries\n", giant.list.c_str(), giant.entries);
  }
  for (const auto& command : options->commands) {
    if (command.afterSeconds)
      std::printf("site-sim will send %s (\"%s\") %g s after the room goes live\n",
                  sitesim::RoomCommandSchedule::name(command.kind), command.message.c_str(),
                  *command.afterSeconds);
  }
  std::fflush(stdout);

  // The console: watches rooms go live, sends the scheduled commands and those of key presses.
  std::atomic<bool> stopping{false};
  std::thread console([&] {
    TerminalKeys keys;
    if (keys.active()) {
      std::printf("site-sim keys: p sends PREPARING, l ROOM_LOCK, c CUT_OFF\n");
      std::fflush(stdout);
    }
    sitesim::RoomCommandSchedule schedule({&sim.commentV1(), &sim.commentV2()}, options->commands);
    sitesim::BroadcastWatch broadcasts;
    // With giant lists on, the anchor's heartbeats are timed while a room is live: the longest
    // wait between two of them is what the lists may have cost the app.
    const bool timeHeartbeats = !options->giantLists.empty();
    size_t heartbeats = 0;
    auto lastBeat = std::chrono::steady_clock::now();
    double longestGap = 0;
    while (!stopping.load()) {
      if (timeHeartbeats) {
        const size_t seen = sim.http().requestsTo("/live/mobile/userOnlineHeart").size();
        const auto now = std::chrono::steady_clock::now();
        if (seen != heartbeats) {
          const double gap = std::chrono::duration<double>(now - lastBeat).count();
          if (heartbeats > 0 && gap > longestGap) {
            longestGap = gap;
            std::printf("site-sim longest heartbeat gap so far: %.1f s\n", gap);
            std::fflush(stdout);
          }
          heartbeats = seen;
          lastBeat = now;
        }
      }
      const std::optional<char> key = keys.next(100);
      for (const int64_t roomId : sitesim::RoomLiveness::endSilentRooms(*state)) {
        std::printf("%s\n", sitesim::RoomLiveness::endLine(roomId).c_str());
        std::fflush(stdout);
      }
      for (const auto& line : broadcasts.poll(*state)) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
      }
      for (const auto& command : schedule.tick(broadcasts.anyLive()))
        printSent(command);
      if (key) {
        if (auto kind = sitesim::RoomCommandSchedule::kindForKey(*key))
          printSent(schedule.sendNow(*kind));
      }
    }
  });

  int received = 0;
  sigwait(&signals, &received);
  std::printf("site-sim stopping (%s)\n", received == SIGINT ? "SIGINT" : "SIGTERM");
  stopping = true;
  console.join();
  crowd.stop();
  giftFlood.reset();
  sim.stop();
  stateFile.setRunning(false);
  // A run whose last state could not be written did not keep what it was told: no success.
  return stateFile.stop() ? 0 : 1;
}
