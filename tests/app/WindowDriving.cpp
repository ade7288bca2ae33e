/*
 * Drives the app in a real SDL window on a private X server, the way a person at the desktop
 * would. VirtualDisplay starts Xvfb and sets the environment that makes the app open its window
 * there. WindowHand maps view points to window pixels through the same Viewport fitting the host
 * uses, then moves, clicks, scrolls and types with xdotool. RoadDriver walks a list of Steps on a
 * repeating timer, and the helpers find controls and compare window captures with the key window's
 * snapshot. runApp then runs the app's own entry on that display.
 */
#include "tests/app/WindowDriving.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "app/ZunoAppDelegate.h"
#include "app/ZunoAppMain.h"
#include "app/ZunoPosterViewController.h"
#include "app/ZunoWindow.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/ImageContext.h"
#include "platform/host/Host.h"
#include "platform/host/Viewport.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "prepare/ZunoPrepareViewController.h"
#include "room_panels/ZunoLiveEndView.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "tests/service/misc/ScriptedReachabilitySource.h"
#include "uikit/ZunoImageAlertView.h"

// Handed to posix_spawnp so each child gets this process's current environment.
extern char** environ;
unsigned long sdlX11Window(int* width, int* height);
bool sdlX11Capture(uint32_t windowId, int* width, int* height, std::vector<unsigned char>* rgba);

namespace windowtest {

// Tries each PATH entry in order and returns the first executable match. With PATH "/a::/b" and
// name "x" it tries "/a/x", then "x" relative to the working directory, then "/b/x". When PATH is
// unset it searches "/usr/bin:/bin".
std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // Using <= rather than < still visits the empty entry after a trailing colon.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos)
      end = dirs.size();
    const auto candidate = std::filesystem::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0)
      return candidate.string();
    start = end + 1;
  }
  return {};
}

// Copies the arguments because posix_spawnp needs non-const char pointers. The copy stays alive
// until the spawn has read them. The call blocks until the child exits, and a child killed by a
// signal also answers -1.
int runProgram(const std::vector<std::string>& args) {
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (auto& a : copy)
    argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Xvfb hosts the display and xdotool delivers every input, so each test needs both.
std::string missingTools() {
  if (findProgram("Xvfb").empty() || findProgram("xdotool").empty())
    return "no Xvfb or xdotool here (scripts/setup installs both)";
  return {};
}

// When Xvfb gives no display name, the constructor returns before touching the environment.
// display() then stays empty, and WindowTest skips the test.
VirtualDisplay::VirtualDisplay() {
  server_ = std::make_unique<testsupport::XvfbServer>("1280x1024x24",
                                                      std::vector<std::string>{"-noreset"});
  if (server_->display().empty())
    return;
  display_ = server_->display();
  settings_.push_back(std::make_unique<testsupport::ScopedEnv>("DISPLAY", display_.c_str()));
  settings_.push_back(std::make_unique<testsupport::ScopedEnv>("SDL_VIDEODRIVER", "x11"));
  settings_.push_back(std::make_unique<testsupport::ScopedEnv>("CASTNOVA_HEADLESS", "0"));
#if defined(__SANITIZE_ADDRESS__)
  // SDL draws the window through Mesa's software GL driver on the virtual display and unloads
  // it when the run ends, leaving blocks that only the driver's own globals held: the leak
  // checker, which can no longer see those globals, reports them against an unknown module.
  // Kept loaded, the driver's globals are seen and nothing is reported.
  for (const char* dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri",
                          "/usr/lib64/dri", "/usr/lib/dri"}) {
    if (dlopen((std::string(dir) + "/swrast_dri.so").c_str(), RTLD_LAZY | RTLD_NODELETE))
      break;
  }
#endif
}

// Restores the environment variables first, then ends the server they named.
VirtualDisplay::~VirtualDisplay() {
  settings_.clear();
  server_.reset();
}

// Caches the X id once found, so focus is given only the first time. The --sync flag makes xdotool
// wait until the focus has taken effect before the first act.
bool WindowHand::ready() {
  if (xid_)
    return true;
  xid_ = sdlX11Window(&width_, &height_);
  if (!xid_)
    return false;
  runProgram({"xdotool", "windowfocus", "--sync", std::to_string(xid_)});
  return true;
}

// Converts points to screen pixels through the screen's scale, then into window pixels through the
// viewport's fit, offset by the picture's origin. With screen scale 2, viewport scale 0.5 and
// picture x 100, point x 50 becomes 100 + 50·2·0.5 = 150. Fractions are truncated.
std::pair<int, int> WindowHand::pixelOf(gfx::Point p) {
  // The window may have been resized (or turned) since: ask for its size each time.
  xid_ = sdlX11Window(&width_, &height_);
  const double scale = ui::Screen::main().scale();
  host::Viewport viewport(ui::Screen::main().pixelSize(), {double(width_), double(height_)});
  const gfx::Rect picture = viewport.pictureRect();
  return {static_cast<int>(picture.x() + p.x * scale * viewport.scale()),
          static_cast<int>(picture.y() + p.y * scale * viewport.scale())};
}

void WindowHand::clickPixel(std::pair<int, int> pixel, int button, int repeat) {
  // With --window the coordinates count from the window's corner, and the clicks repeat 30 ms
  // apart.
  runProgram({"xdotool", "mousemove", "--window", std::to_string(xid_), std::to_string(pixel.first),
              std::to_string(pixel.second), "click", "--repeat", std::to_string(repeat), "--delay",
              "30", std::to_string(button)});
}

// Returns nullopt when there is no view or no app window, leaving *reaches as the caller set it.
// Otherwise the pixel is sent back through the viewport to a screen point, as the host does with
// real input. The key window's hit test at that point decides whether the click would reach the
// view.
std::optional<std::pair<int, int>> WindowHand::aim(const std::shared_ptr<ui::View>& view,
                                                   std::string* drawn,
                                                   bool* reaches) {
  auto window = ZunoWindow::current();
  if (!view || !window)
    return std::nullopt;
  const gfx::Point p =
      view->convertPointTo({view->bounds().midX(), view->bounds().midY()}, window.get());
  const auto pixel = pixelOf(p);
  // Where that pixel lands once the host maps it back, and what the window shows there.
  host::Viewport viewport(ui::Screen::main().pixelSize(), {double(width_), double(height_)});
  const gfx::Point landed = viewport.toScreenPoint({double(pixel.first), double(pixel.second)},
                                                   ui::Screen::main().scale());
  auto key = ui::Window::keyWindow();
  auto hit = key ? key->hitTest(landed, nullptr) : nullptr;
  *reaches = hit && (hit == view || hit->isDescendantOf(view.get()));
  if (drawn) {
    *drawn = hit ? hit->className() : "nothing";
    if (hit && hit->superview())
      *drawn += " in " + hit->superview()->className();
  }
  return pixel;
}

// The click is sent even when aim finds another view under the pixel. The answer only reports
// whether it reached the target.
bool WindowHand::click(const std::shared_ptr<ui::View>& view, std::string* drawn, int times) {
  bool reaches = false;
  const auto pixel = aim(view, drawn, &reaches);
  if (!pixel)
    return false;
  clickPixel(*pixel, 1, times);
  return reaches;
}

bool WindowHand::reaches(const std::shared_ptr<ui::View>& view, std::string* drawn) {
  bool reaches = false;
  // Answers false when aim cannot place the view at all.
  return aim(view, drawn, &reaches) && reaches;
}

void WindowHand::clickAt(gfx::Point point) {
  clickPixel(pixelOf(point), 1);
}

// Does nothing for zero steps or a missing view. Three notches away from the user (steps -3)
// become button 4 clicked three times.
void WindowHand::wheel(const std::shared_ptr<ui::View>& view, int steps) {
  auto window = ZunoWindow::current();
  if (!view || !window || steps == 0)
    return;
  const gfx::Point p =
      view->convertPointTo({view->bounds().midX(), view->bounds().midY()}, window.get());
  // X numbers the wheel as buttons: 4 away from the user, 5 towards.
  clickPixel(pixelOf(p), steps > 0 ? 5 : 4, steps > 0 ? steps : -steps);
}

// Asks the X server again each time, so the answer follows any resize or turn.
gfx::Size WindowHand::windowSize() {
  xid_ = sdlX11Window(&width_, &height_);
  return {double(width_), double(height_)};
}

void WindowHand::type(const std::string& text) {
  runProgram({"xdotool", "type", "--delay", "20", text});
}

// Splits on whitespace into separate xdotool key arguments, so "Return Return" presses Return
// twice.
void WindowHand::press(const std::string& keys) {
  std::vector<std::string> args = {"xdotool", "key"};
  std::istringstream words(keys);
  for (std::string key; words >> key;)
    args.push_back(key);
  runProgram(args);
}

// Returns the first match in viewsOf's order. The title must match exactly, and the button must be
// on screen.
std::shared_ptr<ui::Button> buttonTitled(const std::shared_ptr<ui::View>& root,
                                         const std::string& title) {
  for (const auto& button : viewsOf<ui::Button>(root))
    if (button->currentTitle() == title && onScreen(button))
      return button;
  return nullptr;
}

// Recognises the button by its image rather than by identity: same pixel size and same centre
// pixel as the "live_streamClose" picture. Nothing matches when that picture cannot be loaded.
std::shared_ptr<ui::Button> closeButtonOf(const std::shared_ptr<ui::View>& roomView) {
  const auto picture = ZunoLiveRoomKit::image("live_streamClose");
  for (const auto& button : viewsOf<ui::Button>(roomView)) {
    auto image = button->image();
    if (image && picture && image->pixelWidth() == picture->pixelWidth() &&
        image->pixelHeight() == picture->pixelHeight() &&
        image->pixelAt(image->pixelWidth() / 2, image->pixelHeight() / 2) ==
            picture->pixelAt(picture->pixelWidth() / 2, picture->pixelHeight() / 2) &&
        onScreen(button))
      return button;
  }
  return nullptr;
}

// Follows the chain of presented controllers from the root and returns the first prepare screen
// found.
std::shared_ptr<ZunoPrepareViewController> prepareScreen() {
  auto window = ZunoWindow::current();
  auto root = window ? window->rootViewController() : nullptr;
  for (auto vc = root; vc; vc = vc->presentedViewController())
    if (auto p = std::dynamic_pointer_cast<ZunoPrepareViewController>(vc))
      return p;
  return nullptr;
}

// Both tests use a strict 1.5 ratio. A 720×1280 window is portrait (1280 > 1080), while a square
// or 4:3 window is neither portrait nor landscape.
bool portraitWindow(WindowHand& hand) {
  const gfx::Size s = hand.windowSize();
  return s.height > s.width * 1.5;
}

bool landscapeWindow(WindowHand& hand) {
  const gfx::Size s = hand.windowSize();
  return s.width > s.height * 1.5;
}

gfx::ImagePtr settledCapture(uint32_t windowId) {
  // Enough for a present under way to land; a window that keeps changing gives no picture.
  constexpr int kMostCaptures = 20;
  // Starts empty, so a non-empty first capture never matches it and at least two captures are
  // taken.
  std::vector<unsigned char> last;
  for (int i = 0; i < kMostCaptures; ++i) {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // A failed capture ends the wait at once with no picture.
    if (!sdlX11Capture(windowId, &width, &height, &rgba))
      return nullptr;
    if (rgba == last)
      return gfx::Image::fromRGBA(width, height, rgba);
    last = std::move(rgba);
  }
  return nullptr;
}

gfx::ImagePtr snapshotAsShown(gfx::Size windowSize) {
  auto window = ui::Window::keyWindow();
  if (!window)
    return nullptr;
  const gfx::Rect picture =
      host::Viewport(ui::Screen::main().pixelSize(), windowSize).pictureRect();
  // The window draws the views at its own scale, as this picture does, pixel for pixel.
  auto snapshot = window->snapshotImage(picture.width() / ui::Screen::main().bounds().width());
  if (!snapshot)
    return nullptr;
  // Places the snapshot at the picture's origin on a canvas the size of the window at scale 1. The
  // capture and the snapshot then share coordinates.
  const gfx::Rect place(picture.x(), picture.y(), snapshot->pixelWidth(), snapshot->pixelHeight());
  return gfx::ImageContext::draw(
      windowSize, 1, [&](gfx::Canvas& canvas) { snapshot->drawInRect(canvas, place); }, true);
}

double shareOffTheSnapshot(const gfx::Image& capture,
                           const gfx::Rect& area,
                           int tolerance,
                           const std::string& stem) {
  const gfx::Size windowSize{double(capture.pixelWidth()), double(capture.pixelHeight())};
  auto expected = snapshotAsShown(windowSize);
  // Without a snapshot, every pixel counts as off.
  if (!expected)
    return 1;
  const gfx::Rect picture =
      host::Viewport(ui::Screen::main().pixelSize(), windowSize).pictureRect();
  const double scale = picture.width() / ui::Screen::main().bounds().width();
  // Maps the area to window pixels the same way pixelOf does, then clamps it to the capture's
  // bounds.
  const int x0 = std::max(0, int(picture.x() + area.minX() * scale));
  const int y0 = std::max(0, int(picture.y() + area.minY() * scale));
  const int x1 = std::min(capture.pixelWidth(), int(picture.x() + area.maxX() * scale));
  const int y1 = std::min(capture.pixelHeight(), int(picture.y() + area.maxY() * scale));
  long off = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const gfx::Color shown = capture.pixelAt(x, y), drawn = expected->pixelAt(x, y);
      // A pixel counts when its worst channel differs by more than the tolerance. With tolerance
      // 8, shown (100,100,100) against drawn (100,110,100) differs by 10 and counts.
      off += std::max({std::abs(shown.red8() - drawn.red8()),
                       std::abs(shown.green8() - drawn.green8()),
                       std::abs(shown.blue8() - drawn.blue8())}) > tolerance;
    }
  }
  if (off > 0 && !stem.empty()) {
    capture.writePNG(stem + "-window.png");
    expected->writePNG(stem + "-snapshot.png");
  }
  const long looked = long(std::max(0, x1 - x0)) * std::max(0, y1 - y0);
  // An area that falls wholly outside the capture looks at no pixels and answers 0.
  return looked > 0 ? double(off) / double(looked) : 0.0;
}

std::vector<Step> endTheBroadcast(std::function<std::shared_ptr<ui::View>()> roomView,
                                  std::function<bool()> ended) {
  // Looks the alert up by class name each time it is asked, so a later alert is found too.
  auto alert = [] {
    return std::dynamic_pointer_cast<ZunoImageAlertView>(
        viewNamed(ZunoWindow::current(), "ZunoImageAlertView"));
  };
  std::vector<Step> s;
  s.push_back({"the room's close button",
               [roomView]() -> std::shared_ptr<ui::View> { return closeButtonOf(roomView()); },
               [alert] { return onScreen(alert()); }});
  s.push_back({"the stop alert's confirmation",
               [alert]() -> std::shared_ptr<ui::View> {
                 auto shown = alert();
                 // The alert's first title serves as its confirming button.
                 return shown && !shown->titleArray().empty()
                            ? buttonTitled(shown, shown->titleArray().front())
                            : nullptr;
               },
               [ended = std::move(ended)] {
                 auto p = prepareScreen();
                 // Done only once nothing is presented over the prepare screen, its end view
                 // shows, and the caller's ended() also holds.
                 return p && !p->presentedViewController() && onScreen(p->endView()) && ended();
               }});
  s.push_back({"the end figures' 返回",
               []() -> std::shared_ptr<ui::View> {
                 auto p = prepareScreen();
                 return p && p->endView() ? p->endView()->backBtn() : nullptr;
               },
               [] {
                 auto p = prepareScreen();
                 return p && !onScreen(p->endView());
               }});
  return s;
}

bool skipPoster(RoadDriver& road) {
  // Acts only when the root controller is the poster and its jump button shows. Answering true
  // spends this tick.
  auto window = ZunoWindow::current();
  auto poster = std::dynamic_pointer_cast<ZunoPosterViewController>(
      window ? window->rootViewController() : nullptr);
  if (!poster || !onScreen(poster->jumpBtn()))
    return false;
  road.clickFor("跳过", poster->jumpBtn());
  return true;
}

RoadDriver::RoadDriver(std::vector<Step> steps, Interlude interlude)
    : steps_(std::move(steps)), interlude_(std::move(interlude)) {}

void RoadDriver::start() {
  // Repeats every 0.25 s and calls tick on this object, so the driver must stay alive until finish
  // has invalidated the timer.
  timer_ = base::Timer::scheduled(
      0.25, true, [this](base::Timer&) { tick(); }, base::RunLoopMode::Common);
}

std::string RoadDriver::steps() const {
  std::string taken;
  for (const auto& s : log_)
    taken += s + "; ";
  return taken;
}

void RoadDriver::clickFor(const std::string& what, const std::shared_ptr<ui::View>& view) {
  log_.push_back("click " + what);
  std::string drawn;
  if (!hand_.click(view, &drawn))
    failures_.push_back("the click on " + what + " did not reach it but " + drawn);
  // Resets the count so the next step's act again waits for the screen to settle.
  ticks_ = 0;
}

// The act is chosen by precedence: typed text, then pressed keys, then wheel notches, then clicks.
// The target is asked in every case, but only the wheel and click paths use it.
void RoadDriver::act(Step& step) {
  auto target = step.target();
  if (step.typed) {
    log_.push_back("type " + step.name);
    hand_.type(step.typed());
  } else if (!step.pressed.empty()) {
    log_.push_back("press " + step.pressed + " for " + step.name);
    hand_.press(step.pressed);
  } else if (step.wheel != 0) {
    log_.push_back(step.name);
    hand_.wheel(target, step.wheel);
  } else {
    log_.push_back("click " + step.name);
    std::string drawn;
    if (!hand_.click(target, &drawn, step.clicks))
      failures_.push_back("the click on " + step.name + " did not reach it but " + drawn);
  }
}

// Works in two phases per step. A step with a target first waits for the settle, lets the
// interlude go first, then acts once the target exists. After acting, or straight away for a step
// without a target, it polls done. Ticks before the window exists are not counted.
void RoadDriver::tick() {
  // A step gives up after this many ticks of 0.25 s.
  constexpr int kPatience = 60;
  if (finished_ || !hand_.ready())
    return;
  if (step_ >= steps_.size()) {
    finish();
    return;
  }
  ++ticks_;
  Step& step = steps_[step_];
  if (!acted_ && step.target) {
    // Ticks count from 1 after a reset, so the act comes on the fourth tick, about 1 s later.
    if (ticks_ < 4)
      return;  // let the last act and its animations settle
    if (interlude_ && interlude_(*this)) {
      ticks_ = 0;
      return;
    }
    if (step.target()) {
      act(step);
      acted_ = true;
      ticks_ = 0;
    } else if (ticks_ > kPatience) {
      failures_.push_back("no " + step.name + " to act on" +
                          (pending_.empty() ? std::string() : ": " + pending_));
      // finished_ stays false here because steps remain.
      finish();
    }
    return;
  }
  if (step.done()) {
    pending_.clear();
    ++step_;
    acted_ = false;
    ticks_ = 0;
  } else if (ticks_ > kPatience) {
    failures_.push_back((step.target ? "the act on " + step.name + " did not do its work"
                                     : "waited in vain for " + step.name) +
                        (pending_.empty() ? std::string() : ": " + pending_));
    finish();
  }
}

void RoadDriver::finish() {
  // Reports finished only when every step was walked. host::stop then ends the app's run, so
  // runApp returns.
  finished_ = step_ >= steps_.size();
  timer_->invalidate();
  host::stop();
}

void WindowTest::SetUp() {
  if (auto missing = missingTools(); !missing.empty())
    GTEST_SKIP() << missing;
  // Holds the display for the whole test, and the variables it sets are what runApp's window opens
  // on.
  display_ = std::make_unique<VirtualDisplay>();
  if (display_->display().empty())
    GTEST_SKIP() << "Xvfb did not start";
}

void runApp(const std::string& picture, double maxSeconds, std::function<void()> onLaunch) {
  auto line = std::make_shared<ScriptedReachabilitySource::Line>();
  ZunoAppDelegate::setReachabilitySourceFactory(
      [line] { return std::make_unique<ScriptedReachabilitySource>(line); });
  std::error_code ec;
  // Removing the file first means a picture left from an earlier run cannot pass for this run's. A
  // missing file is not an error here.
  std::filesystem::remove(picture, ec);
  base::ObserverToken launched(
      base::NotificationCenter::defaultCenter(),
      base::NotificationCenter::defaultCenter().addObserver(
          &onLaunch, ui::kApplicationDidFinishLaunchingNotification, nullptr,
          [&onLaunch](const base::Notification&) { onLaunch(); }));
  host::Options options;
  options.maxSeconds = maxSeconds;
  options.snapshotPath = picture;
  if (host::isHeadless(options)) {
    // Fails instead of running headless, which would exercise no real window.
    ADD_FAILURE() << "the host would run headless on the virtual display";
  } else {
    // The program's own entry, as the castnova program runs it.
    ZunoAppMain::run(options);
  }
  // Clears the scripted reachability factory so later tests do not inherit it.
  ZunoAppDelegate::setReachabilitySourceFactory(nullptr);
}

}  // namespace windowtest
