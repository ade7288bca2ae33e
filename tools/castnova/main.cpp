// The castnova program. With a display it opens the app's window; without one, or with
// --headless, it walks the main road by itself and writes a picture of each screen. --walk
// has it walk the main road in the window too.
//
//   castnova [--headless] [--walk] [--snapshots FOLDER] [--password TEXT]
//            [--seconds N] [--snapshot FILE] [--live-seconds N] [--dwell N]
//            [--broadcasts both|portrait|landscape] [--frame-counts FILE]
//   castnova --help  (also every environment setting the app reads)
//
// The walk registers a new account with --password (default "castnova-demo") and broadcasts
// with it.
//
// SIGINT, SIGTERM or SIGHUP (the terminal closed) ends the run as closing the window does (a
// live room is closed on the site first); a second SIGINT or SIGTERM ends it at once.
//
// --seconds ends the run after N seconds (a window left open by an unattended run closes by
// itself); --snapshot writes the key window as PNG when the run ends. The walk's broadcasts
// stay on the air --live-seconds each after the room's panels (default 5), portrait then
// landscape unless
// --broadcasts names one; it ends with a summary line and FOLDER/report.json.
//
// --dwell has the walk stay N seconds still on the prepare screen, the end figures and the
// user centre, saying when each stay begins and ends, so that a benchmark can measure each
// screen alone. --frame-counts rewrites FILE once a second with one line: the seconds of the
// run's clock, the pictures the window has presented and the pictures handed to a broadcast's
// preview so far.
//
// CASTNOVA_SITE_ORIGIN points every service at one origin (the site simulator's).

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "MainRoadWalker.h"
#include "app/ZunoAppMain.h"
#include "platform/base/AppFolders.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ProcessEnd.h"
#include "platform/base/Timer.h"
#include "platform/host/Host.h"
#include "platform/host/RendererChoice.h"
#include "platform/media/LiveSession.h"
#include "platform/ui/Application.h"
#include "request/ZunoApiV2Queue.h"
#include "service/ZunoLiveApi.h"

namespace {
// A positive number, or nothing.
std::optional<double> positiveNumber(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(value > 0))
    return std::nullopt;
  return value;
}
constexpr const char* kUsage =
    "usage: castnova [--headless] [--walk] [--snapshots FOLDER] [--password TEXT] "
    "[--seconds N] [--snapshot FILE] [--scale S]\n"
    "                [--live-seconds N] [--dwell N] [--broadcasts both|portrait|landscape]\n"
    "                [--frame-counts FILE]\n"
    "       castnova --help\n";

// What --help adds to the usage: one line for each option and for each environment setting
// that the app reads.
constexpr const char* kHelp =
    "\n"
    "With a display castnova opens the app's window; without one, or with --headless, it walks\n"
    "the main road by itself (registers a new account, broadcasts with it) and writes a picture\n"
    "of each screen.\n"
    "\n"
    "options:\n"
    "  --headless            walk the main road without a window\n"
    "  --walk                walk the main road in the window too\n"
    "  --snapshots FOLDER    where the walk writes its pictures and report.json "
    "(default castnova-screens)\n"
    "  --password TEXT       password of the account the walk registers (default castnova-demo)\n"
    "  --seconds N           end the run after N seconds\n"
    "  --snapshot FILE       write the window as PNG when the run ends\n"
    "  --scale S             window pixels per pixel of the phone's screen, above 0 and at most 4 "
    "(default: fitted to the display)\n"
    "  --live-seconds N      seconds each of the walk's broadcasts stays on the air after the "
    "room's panels (default 5)\n"
    "  --dwell N             the walk stays N seconds still on the prepare screen, the end figures "
    "and the user centre\n"
    "  --broadcasts WHICH    the walk's broadcasts: both (portrait, then landscape; the default), "
    "portrait or landscape\n"
    "  --frame-counts FILE   rewrite FILE once a second: seconds of the run, pictures shown, "
    "pictures handed to a broadcast\n"
    "  -h, --help            this text\n"
    "\n"
    "environment:\n"
    "  CASTNOVA_HOME          the app's home: settings, login session, caches (default "
    "$XDG_DATA_HOME/Castnova, else ~/.local/share/Castnova)\n"
    "  CASTNOVA_SITE_ORIGIN   one origin for every service of the site, e.g. the simulator's "
    "http://127.0.0.1:PORT\n"
    "  CASTNOVA_COMMENT_V1    HOST:PORT of the first-version comment server\n"
    "  CASTNOVA_CA_FILE       certificates that HTTPS servers are checked against (default: the "
    "system's)\n"
    "  CASTNOVA_HTTP_DEBUG    1: HTTP exchanges on standard error, secrets masked\n"
    "  CASTNOVA_MUSIC         the music library: audio files in this folder and its subfolders "
    "(default ~/Music)\n"
    "  CASTNOVA_PHOTOS        the photo library that covers and ID photos are picked from "
    "(default ~/Pictures)\n"
    "  CASTNOVA_AUDIO         null: background music plays to no sound device\n"
    "  CASTNOVA_DENY_CAPTURE  camera, microphone or camera,microphone: access is refused as a "
    "phone's settings would\n"
    "  CASTNOVA_RENDERER      software or gpu: the window composed on the CPU or with GL "
    "(default: chosen by what the display offers)\n"
    "  CASTNOVA_WINDOW_SCALE  as --scale\n"
    "  CASTNOVA_HEADLESS      1: as --headless (also headless without DISPLAY and "
    "WAYLAND_DISPLAY)\n"
    "  CASTNOVA_RESOURCES     the app's images, pages and fonts (default: the source folder's "
    "resources)\n"
    "  CASTNOVA_SOURCE_DIR    the source folder whose resources are used\n";

// How long a terminating app lets the requests it has queued leave, a room's close aside.
constexpr double kQueuedWorkSeconds = 2.0;

// The line that says what became of the room, for an app that ends now; none while it is
// untouched.
const char* roomFateWords(ZunoLiveApi::RoomFate fate) {
  switch (fate) {
    case ZunoLiveApi::RoomFate::Untouched:
      return nullptr;
    case ZunoLiveApi::RoomFate::MayBeLive:
      return "castnova: the room may still be on the air; the next start closes it";
    case ZunoLiveApi::RoomFate::Closed:
      return "castnova: the room is closed on the site";
    case ZunoLiveApi::RoomFate::CloseRefused:
      return "castnova: the site refused to close the room; it may still be on the air";
  }
  return nullptr;
}

// Writes the run's frame counts to `path` (see --frame-counts), whole: a reader never sees half
// a line.
void writeFrameCounts(const std::filesystem::path& path) {
  const std::filesystem::path partial = path.string() + ".partial";
  if (FILE* out = std::fopen(partial.c_str(), "w")) {
    std::fprintf(out, "%.3f %llu %llu\n", base::Clock::current().monotonic(),
                 static_cast<unsigned long long>(host::presentCount()),
                 static_cast<unsigned long long>(media::LiveSession::previewFramesHanded()));
    const bool written = std::fclose(out) == 0;
    std::error_code ec;
    if (written)
      std::filesystem::rename(partial, path, ec);
  }
}
}  // namespace

int main(int argc, char** argv) {
  host::Options options;
  if (const char* env = std::getenv("CASTNOVA_WINDOW_SCALE"); env && *env) {
    if (auto scale = positiveNumber(env))
      options.windowScale = *scale;
    else
      std::fprintf(stderr, "castnova: CASTNOVA_WINDOW_SCALE wants a positive number; fitting\n");
  }
  std::string folder = "castnova-screens";
  std::string password = "castnova-demo";
  double liveSeconds = 5;
  double dwellSeconds = 0;
  bool walkInWindow = false;
  std::string frameCounts;
  auto broadcasts = MainRoadWalker::Broadcasts::PortraitThenLandscape;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      // Asked for, the help is the answer: standard output, and a run that went well.
      std::fputs(kUsage, stdout);
      std::fputs(kHelp, stdout);
      return 0;
    }
    static const char* const kWithValue[] = {"--frame-counts", "--dwell",   "--snapshots",
                                             "--password",     "--seconds", "--live-seconds",
                                             "--broadcasts",   "--scale",   "--snapshot"};
    const bool wantsValue =
        std::find(std::begin(kWithValue), std::end(kWithValue), arg) != std::end(kWithValue);
    if (wantsValue && i + 1 >= argc) {
      std::fprintf(stderr, "castnova: %s needs a value\n", arg.c_str());
      std::fputs(kUsage, stderr);
      return 2;
    }
    auto value = [&]() -> std::string { return argv[++i]; };
    if (arg == "--headless")
      options.headless = true;
    else if (arg == "--walk")
      walkInWindow = true;
    else if (arg == "--frame-counts")
      frameCounts = value();
    else if (arg == "--dwell") {
      auto seconds = positiveNumber(value());
      if (!seconds) {
        std::fprintf(stderr, "castnova: --dwell wants a positive number\n");
        return 2;
      }
      dwellSeconds = *seconds;
    } else if (arg == "--snapshots")
      folder = value();
    else if (arg == "--password")
      password = value();
    else if (arg == "--seconds") {
      auto seconds = positiveNumber(value());
      if (!seconds) {
        std::fprintf(stderr, "castnova: --seconds wants a positive number\n");
        return 2;
      }
      options.maxSeconds = *seconds;
    } else if (arg == "--live-seconds") {
      auto seconds = positiveNumber(value());
      if (!seconds) {
        std::fprintf(stderr, "castnova: --live-seconds wants a positive number\n");
        return 2;
      }
      liveSeconds = *seconds;
    } else if (arg == "--broadcasts") {
      const std::string which = value();
      if (which == "both")
        broadcasts = MainRoadWalker::Broadcasts::PortraitThenLandscape;
      else if (which == "portrait")
        broadcasts = MainRoadWalker::Broadcasts::PortraitOnly;
      else if (which == "landscape")
        broadcasts = MainRoadWalker::Broadcasts::LandscapeOnly;
      else {
        std::fprintf(stderr, "castnova: --broadcasts wants both, portrait or landscape\n");
        return 2;
      }
    } else if (arg == "--scale") {
      auto scale = positiveNumber(value());
      if (!scale || *scale > 4) {
        std::fprintf(stderr, "castnova: --scale wants a number above 0 and at most 4\n");
        return 2;
      }
      options.windowScale = *scale;
    } else if (arg == "--snapshot")
      options.snapshotPath = value();
    else {
      std::fprintf(stderr, "castnova: no such option: %s\n", arg.c_str());
      std::fputs(kUsage, stderr);
      return 2;
    }
  }

  if (!host::askedRenderer()) {
    std::fprintf(stderr,
                 "castnova: CASTNOVA_RENDERER wants software or gpu (or nothing, to choose by the "
                 "display), not \"%s\"\n",
                 std::getenv("CASTNOVA_RENDERER"));
    return 2;
  }

  std::unique_ptr<MainRoadWalker> walker;
  base::ObserverToken launched;
  const bool headless = host::isHeadless(options);
  if (headless || walkInWindow) {
    options.headless = headless;
    MainRoadWalker::Options walk;
    walk.folder = std::filesystem::absolute(folder);
    walk.password = password;
    walk.broadcasts = broadcasts;
    walk.liveSeconds = liveSeconds;
    walk.dwellSeconds = dwellSeconds;
    walker = std::make_unique<MainRoadWalker>(std::move(walk));
    auto* w = walker.get();
    auto& center = base::NotificationCenter::defaultCenter();
    launched = base::ObserverToken(
        center, center.addObserver(w, ui::kApplicationDidFinishLaunchingNotification, nullptr,
                                   [w](const base::Notification&) { w->start(); }));
    std::printf("castnova: %s, walking the main road; pictures go to %s\n",
                headless ? "headless" : "in a window", std::filesystem::absolute(folder).c_str());
    std::fflush(stdout);
  }
  // Counted from the launch on, when the main loop runs.
  std::shared_ptr<base::Timer> countsWriter;
  base::ObserverToken counting;
  if (!frameCounts.empty()) {
    auto& center = base::NotificationCenter::defaultCenter();
    counting = base::ObserverToken(
        center,
        center.addObserver(&countsWriter, ui::kApplicationDidFinishLaunchingNotification, nullptr,
                           [&countsWriter, path = std::filesystem::absolute(frameCounts)](
                               const base::Notification&) {
                             countsWriter = base::Timer::scheduled(
                                 1.0, true, [path](base::Timer&) { writeFrameCounts(path); },
                                 base::RunLoopMode::Common);
                           }));
  }
  // What became of the room is the last thing the one at the terminal is told, however the app
  // ends: also at once, by a second Ctrl+C, whose handler says these words as they stand then.
  ZunoLiveApi::setRoomFateObserver(
      [](ZunoLiveApi::RoomFate fate) { base::setImmediateEndWords(roomFateWords(fate)); });
  // A terminating app still sends what is on its way out: queued requests get a little while,
  // and the room's close up to its own time-out, said on the terminal; without it a site slower
  // than the little while leaves the room on the air. Once a close is confirmed the room is off
  // the air, whatever the other closes still on their way get. A second Ctrl+C ends the wait
  // at once.
  options.exitDrainSeconds = ZunoLiveApi::kGoLiveTimeoutSeconds;
  options.pendingWorkOnExit = [drainStart = std::optional<double>(), told = false]() mutable {
    const double now = base::Clock::current().monotonic();
    if (!drainStart) {
      drainStart = now;
      // The loop looks at this again when woken: at the end of the queued requests' while too.
      base::DispatchQueue::main()->after(kQueuedWorkSeconds, [] {});
    }
    if (ZunoLiveApi::isClosingRoom() && ZunoLiveApi::roomFate() != ZunoLiveApi::RoomFate::Closed) {
      if (!told) {
        std::printf("castnova: closing the room on the site…\n");
        std::fflush(stdout);
        told = true;
      }
      return true;
    }
    return ZunoApiV2Queue::shared().hasWorkInFlight() && now - *drainStart < kQueuedWorkSeconds;
  };
  // Ctrl+C, SIGTERM or a closed terminal ends the run the way closing the window does; a walk
  // still writes its report, saying where it was stopped.
  options.onSignal = [&walker](int signal) {
    if (walker)
      walker->interrupt(signal);
  };
  int code = ZunoAppMain::run(options);
  if (countsWriter)
    countsWriter->invalidate();
  // Whatever this run did with the room, the last line says where it stands: closed, or maybe
  // still on the air (a close refused, lost or never sent).
  if (const ZunoLiveApi::RoomFate fate = ZunoLiveApi::roomFate();
      fate != ZunoLiveApi::RoomFate::Untouched) {
    if (fate == ZunoLiveApi::RoomFate::CloseRefused)
      std::printf("castnova: the site refused to close the room (%s); it may still be on the air\n",
                  ZunoLiveApi::refusedWords().c_str());
    else if (const char* words = roomFateWords(fate))
      std::printf("%s\n", words);
    std::fflush(stdout);
  }
  if (walker && !walker->succeeded() && code == 0)
    code = 1;
  // Background work may still be running (a reply being parsed, a picture download, the push
  // winding down): the process ends without tearing the libraries down under it.
  base::endProcess(code);
}
