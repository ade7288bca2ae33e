#pragma once

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BroadcastWalk.h"
#include "SiteExchanges.h"
#include "WalkPictures.h"
#include "WalkReport.h"
#include "platform/base/CheckedMutex.h"
#include "platform/base/Timer.h"
#include "platform/gfx/MissingPicture.h"
#include "platform/ui/ViewController.h"
#include "user_centre/ZunoUserCenterViewController.h"

class ZunoLoginViewController;
class ZunoPrepareViewController;
namespace ui {
class NavigationController;
class ViewController;
}  // namespace ui

// Walks the main road of a headless run by itself: splash, guide poster, registration of a new
// phone account (number, the picture captcha, the SMS code the simulator tells, nickname and
// password), login with that account (answering the captcha the simulator demands), the
// screen after login with the new account's room and its first-run guides (each tapped where
// it asks: the user-centre guide anywhere, the scene-type guide in its hole, whose popup is
// closed again with the scene-type button); its broadcasts, each in the orientation
// chosen on the prepare screen with its option button (portrait, then landscape), with every
// tool-bar panel opened and closed, a topic set, a few seconds on the air and the end figures
// after the close (see BroadcastWalk); and its user centre: income and its records,
// attestation, account security, about, the room covers (uploading a picture from a picture
// folder it prepares) and log-out back to the login screen. Writes a PNG of each screen into a
// folder, each under a name of its own. Ends the run when done, at once when a step meets a
// failure (a login refused or unanswered, an error the screen shows: the HUD's message, a red
// tip on a form; the site ending a broadcast), saying which step, the request behind the
// failure with its own address and what came back (see SiteExchanges), a picture the app could
// not draw (the app goes on without it, but the walk checks what ships: it names the picture,
// its file and why, before writing the screen that lacks it), or when a step outlives its own
// deadline, naming the step that did not end. A step's deadline counts from its start or from
// when the app last waited on the site, whichever is later: a reply that comes late, but within
// its request's own time-out, is waited for, however slowly a loaded machine gets there. A
// broadcast whose room close the site did not confirm (no reply, a refusal, a reply that broke
// off) ends the walk at its end figures, saying what the close got: a room perhaps still on the
// air is no walk that passed. Ends with a summary line
// (seconds published, frames sent and dropped, comments and gifts shown, figure deliveries) and
// writes the same as report.json beside the pictures.
class MainRoadWalker {
 public:
  // Which broadcasts the anchor makes.
  enum class Broadcasts { PortraitThenLandscape, PortraitOnly, LandscapeOnly };
  struct Options {
    std::filesystem::path folder;
    // The password the new account is registered with.
    std::string password;
    Broadcasts broadcasts = Broadcasts::PortraitThenLandscape;
    // Seconds each broadcast stays on the air after its panels have been walked.
    double liveSeconds = 5;
    // Seconds the walk stays still on the prepare screen before each broadcast, on each end
    // figures and on the user centre (0: none), so that what each costs alone can be measured.
    double dwellSeconds = 0;
  };

  explicit MainRoadWalker(Options options);
  ~MainRoadWalker();
  MainRoadWalker(const MainRoadWalker&) = delete;
  MainRoadWalker& operator=(const MainRoadWalker&) = delete;

  void start();
  // A signal ends the walk where it is: the report says so, naming the step.
  void interrupt(int signal);
  bool succeeded() const { return done_ && !failed_; }
  const std::filesystem::path& folder() const { return folder_; }

 private:
  enum class Stage {
    Splash,
    Poster,
    Register,
    RegisterCaptcha,
    SmsCode,
    Password,
    Login,
    Captcha,
    Prepare,
    Guides,
    Orient,
    Live,
    EndFigures,
    UserCentre,
    Income,
    IncomeRecords,
    SubScreens,
    Covers,
    Cropping,
    Uploading,
    LoggingOut,
    Done
  };

  void tick();
  // Ticks every `interval` seconds from now on.
  void startTicking(double interval);
  // After a tick of the ticking timer: slower while a broadcast only stays on the air.
  void paceTicks(base::Timer& fired);
  // Whether the walk has stayed still on `screen` for the dwell asked for (at once when none
  // is): the first call begins the stay, a line says when it begins and ends.
  bool dwelt(const std::string& screen, double now);
  void snapshot(const std::string& wanted);
  // On the pictures' queue: prints the picture's file, or ends the walk when it was not written.
  void pictureWritten(const std::filesystem::path& path, bool ok);
  void finish(bool ok, const std::string& why);
  // The first named picture the app could not draw, in words ("" while there is none).
  std::string brokenPicture();
  void stopWatchingPictures();
  // The step the walk is at, in words.
  std::string stepName() const;
  // The error the screen shows now ("" for none): the HUD's error message, a red tip on the
  // phone forms or the captcha dialog. Steps whose screens expect one are not asked.
  std::string shownError(const std::shared_ptr<ui::ViewController>& root) const;
  // The words of an alert card over the screen ("" for none), which waits for a tap the walk
  // has no step for: a step stops at it at once, whenever it came.
  static std::string shownAlert(ui::Window& window);
  // Where a stop that the screen explains is said to be: the screen, where the step's name
  // would depend on how far the walk had got when it came (an alert over the prepare screen
  // comes as the walk leaves the login, or looks at the room, or at its guides).
  std::string screenName(const std::shared_ptr<ui::ViewController>& root) const;
  bool watchesErrors() const;
  // What the site did in the step that failed: "; " and the stage's failed request (else its
  // reply with nothing in it, else its latest, leaving out the app's own timed requests) with
  // what came back, or where the site is when none came back. `orLatest` false: only a failed
  // or empty reply, for a stop that the screen's own words explain.
  std::string siteCause(bool orLatest = true) const;
  // Notes whether the app is still waiting on the site (see busyAt_), `ended` exchanges having
  // ended so far.
  void noteBusy(double now, uint64_t ended);
  // Seconds the stage has waited since it began, or since the app last waited on the site if
  // that is later: what a step's own limit is measured against.
  double idleInStage(double now) const { return now - std::max(stageSince_, busyAt_); }
  // The broadcast the anchor makes next, from the prepare screen's orientation option on.
  bool wantsVertical() const { return orientations_[broadcastIndex_]; }
  std::string peekCaptcha() const;
  static std::shared_ptr<ZunoPrepareViewController> prepareOf(
      const std::shared_ptr<ui::ViewController>& root);
  std::string describeFailure(const ZunoLoginViewController& login) const;
  std::string peekSmsCode() const;
  void openUserCentre();
  // Writes a picture for the photo uploads into a folder of its own and points the picker there.
  void preparePictureFolder();
  // One step of putting the prepared picture into the attestation form's front slot, as the
  // anchor does (the slot, "相册", the picture in the album); false once the walk has failed.
  bool putAttestationPhoto(ui::NavigationController& nav, double inStage);

  std::filesystem::path folder_;
  std::string password_;
  double liveSeconds_;
  double dwellSeconds_;
  double dwellSince_ = -1;  // when the stay on a screen began (-1: none is under way)
  bool dwellOver_ = false;
  std::vector<bool> orientations_;  // true for portrait, one per broadcast
  size_t broadcastIndex_ = 0;
  std::unique_ptr<BroadcastWalk> broadcast_;
  uint64_t deliveriesBefore_ = 0;
  WalkReport report_;
  SiteExchanges exchanges_;
  // The site exchanges that had ended when the stage began.
  uint64_t stageMark_ = 0;
  uint64_t stageMarkBefore_ = 0;  // and when the stage before it began
  // The room's closes that had come back when the broadcast began.
  size_t closesBefore_ = 0;
  // Why the app's home cannot keep its settings ("" when it can), which the app says on its
  // first screen: a failure with no request behind it names this rather than the site.
  std::string homeProblem_;
  // When the app last waited on the site: a signed request queued or its answer not yet
  // handed to its screen, or a request that had ended since the tick before. A reply ends with its
  // own time-out at the latest, so a step that measures its wait from here waits for its requests'
  // outcome however slowly a loaded machine gets there.
  double busyAt_ = 0;
  uint64_t exchangesSeen_ = 0;
  double lastTick_ = 0;
  double waitedOnSite_ = 0;  // seconds of the walk spent waiting on the site
  std::shared_ptr<base::Timer> timer_;
  double tickInterval_ = 0;
  bool ticking_ = false;  // a tick is under way
  // Encodes and writes the screens' pictures in the order they were taken.
  WalkPictures pictures_{
      [this](const std::filesystem::path& path, bool ok) { pictureWritten(path, ok); }};
  // Set by the missing-picture handler, on whichever thread asked for the picture.
  base::CheckedMutex pictureMutex_;
  std::string brokenPicture_ GUARDED_BY(pictureMutex_);
  // The first picture that could not be written, in words ("" while there is none); set on the
  // pictures' queue.
  std::string unwrittenPicture_ GUARDED_BY(pictureMutex_);
  gfx::MissingPictureHandler previousPictureHandler_;
  bool watchingPictures_ = false;
  Stage stage_ = Stage::Splash;
  double stageSince_ = 0;
  // The error on screen when the stage began (a HUD message still fading out), not this
  // stage's to report.
  std::string errorBefore_;
  double startedAt_ = 0;
  bool typed_ = false;
  std::string phone_;
  int captchas_ = 0;
  bool done_ = false;
  bool failed_ = false;
  std::shared_ptr<ui::ViewController> prepare_;
  std::shared_ptr<ZunoUserCenterViewController> centre_;
  std::shared_ptr<ZunoUserCoverSettingViewController> covers_;
  std::filesystem::path picture_;
  size_t subScreen_ = 0;
  int guideTaps_ = 0;
  static constexpr int kPhotoInSlot = 4;
  int photoStep_ = 0;  // the attestation photo's way into its slot, up to kPhotoInSlot
};
