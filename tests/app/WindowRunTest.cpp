// The app in a real desktop window on a virtual display (Xvfb), driven as a person drives it:
// the mouse clicks "跳过", the fields, "登录" and the captcha dialog's "换一张", "取消" and "确定"
// (xdotool moves the X server's pointer and types), and the run ends on the screen after login,
// whose picture it writes. Skipped where no Xvfb or xdotool is installed.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "account/ZunoLoginViewController.h"
#include "app/ZunoAppDelegate.h"
#include "app/ZunoPosterViewController.h"
#include "app/ZunoWindow.h"
#include "platform/base/Timer.h"
#include "platform/host/Host.h"
#include "platform/host/Viewport.h"
#include "prepare/ZunoPrepareViewController.h"
#include "tests/app/ZunoShellTestSite.h"
#include "tests/service/misc/ScriptedReachabilitySource.h"

extern char** environ;
unsigned long sdlX11Window(int* width, int* height);

namespace {

std::string findProgram(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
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

// Runs a program to its end; answers its exit status (-1 when it could not start).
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

// An X server of our own on a display number it picks itself (-displayfd), ended with the
// object.
class VirtualDisplay {
 public:
  explicit VirtualDisplay(const std::string& xvfb) {
    int fds[2];
    if (pipe(fds) != 0)
      return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The reading end first: it may itself be descriptor 3.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::vector<std::string> args = {xvfb,        "-displayfd", "3",      "-screen", "0",
                                     "1280x1024x24", "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (auto& a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, xvfb.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server writes its display number once it accepts connections.
    std::string number;
    char c;
    while (pid_ > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
      number += c;
    close(fds[0]);
    if (!number.empty())
      display_ = ":" + number;
  }
  ~VirtualDisplay() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Steps through the front door by mouse, one action per tick once the screen has settled.
class Driver {
 public:
  Driver(ZunoShellTestSite& site, std::string picture)
      : site_(site), picture_(std::move(picture)) {}

  void start() {
    timer_ = base::Timer::scheduled(
        0.25, true, [this](base::Timer&) { tick(); }, base::RunLoopMode::Common);
  }
  bool reachedPrepare() const { return reached_; }
  const std::vector<std::string>& log() const { return log_; }
  int cancelledCaptchas() const { return cancelled_; }
  int refreshedPictures() const { return refreshed_; }

 private:
  unsigned long xWindow() { return sdlX11Window(&width_, &height_); }

  void click(const std::shared_ptr<ui::View>& view, const std::string& what) {
    auto window = ZunoWindow::current();
    const gfx::Point p =
        view->convertPointTo({view->bounds().midX(), view->bounds().midY()}, window.get());
    const double scale = ui::Screen::main().scale();
    host::Viewport viewport(ui::Screen::main().pixelSize(), {double(width_), double(height_)});
    const gfx::Rect picture = viewport.pictureRect();
    const int x = static_cast<int>(picture.x() + p.x * scale * viewport.scale());
    const int y = static_cast<int>(picture.y() + p.y * scale * viewport.scale());
    log_.push_back("click " + what);
    runProgram({"xdotool", "mousemove", "--window", std::to_string(xid_), std::to_string(x),
                std::to_string(y), "click", "1"});
  }
  void type(const std::string& text) {
    log_.push_back("type");
    runProgram({"xdotool", "type", "--delay", "20", text});
  }

  template <class T>
  std::shared_ptr<T> root() const {
    auto window = ZunoWindow::current();
    return window ? std::dynamic_pointer_cast<T>(window->rootViewController()) : nullptr;
  }
  std::string captchaAnswer() {
    auto pictures = site_.http().requestsTo("/account/captcha");
    if (pictures.empty())
      return {};
    auto cookie = pictures.back().cookie(sitesim::CaptchaSite::kCookieName);
    auto text = cookie ? sitesim::CaptchaSite::textForCookie(*cookie) : std::nullopt;
    return text.value_or("");
  }

  void tick() {
    if (!xid_) {
      xid_ = xWindow();
      if (!xid_)
        return;
      runProgram({"xdotool", "windowfocus", "--sync", std::to_string(xid_)});
    }
    if (++ticksInStep_ < 3)
      return;  // let the last action and its animations settle
    if (auto poster = root<ZunoPosterViewController>()) {
      if (!posterDone_) {
        posterDone_ = true;
        click(poster->jumpBtn(), "跳过");
        ticksInStep_ = 0;
      }
      return;
    }
    auto login = root<ZunoLoginViewController>();
    if (!login)
      return;
    if (std::dynamic_pointer_cast<ZunoPrepareViewController>(login->presentedViewController())) {
      auto prepare =
          std::dynamic_pointer_cast<ZunoPrepareViewController>(login->presentedViewController());
      const bool hasRoom =
          prepare->topView() && prepare->topView()->numberLbl()->text() != "000000";
      if (hasRoom && ticksInStep_ >= 8) {
        reached_ = true;
        timer_->invalidate();
        host::stop();
      }
      return;
    }
    auto captcha = login->capthaView();
    const bool captchaUp = captcha && captcha->isShow();
    if (captchaUp && captcha->isLoading())
      return;
    switch (step_) {
      case 0:
        return next([&] { click(login->userNameTextfield(), "user name"); });
      case 1:
        return next([&] { type(sitesim::SiteState::kDemoUser); });
      case 2:
        return next([&] { click(login->passwordTextfield(), "password"); });
      case 3:
        return next([&] { type(sitesim::SiteState::kDemoPassword); });
      case 4:
        if (login->loginButton()->isEnabled())
          next([&] { click(login->loginButton(), "登录"); });
        return;
      case 5:
        if (captchaUp) {
          loadsBefore_ = captcha->loadCount();
          next([&] { click(captcha->refreshCaptchaBtn(), "换一张"); });
        }
        return;
      case 6:
        if (captchaUp) {
          refreshed_ = static_cast<int>(captcha->loadCount() - loadsBefore_);
          next([&] { click(captcha->cancelBtn(), "取消"); });
        }
        return;
      case 7:
        if (!captchaUp) {
          ++cancelled_;
          next([&] { click(login->loginButton(), "登录 again"); });
        }
        return;
      case 8:
        if (captchaUp)
          next([&] { click(captcha->captchaField(), "captcha field"); });
        return;
      case 9:
        return next([&] { type(captchaAnswer()); });
      case 10:
        return next([&] { click(captcha->doneBtn(), "确定"); });
      default:
        return;
    }
  }
  template <class F>
  void next(F action) {
    action();
    ++step_;
    ticksInStep_ = 0;
  }

  ZunoShellTestSite& site_;
  std::string picture_;
  std::shared_ptr<base::Timer> timer_;
  unsigned long xid_ = 0;
  int width_ = 0, height_ = 0;
  int step_ = 0;
  int ticksInStep_ = 0;
  bool posterDone_ = false;
  bool reached_ = false;
  int cancelled_ = 0;
  int refreshed_ = 0;
  uint64_t loadsBefore_ = 0;
  std::vector<std::string> log_;
};

TEST(WindowRun, LogsInWithTheMouseOnAVirtualDisplayAndWritesThePicture) {
  const std::string xvfb = findProgram("Xvfb");
  if (xvfb.empty() || findProgram("xdotool").empty())
    GTEST_SKIP() << "no Xvfb or xdotool here (scripts/setup installs both)";
  VirtualDisplay display(xvfb);
  if (display.display().empty())
    GTEST_SKIP() << "Xvfb did not start";
  testsupport::ScopedEnv onDisplay("DISPLAY", display.display().c_str());
  testsupport::ScopedEnv x11("SDL_VIDEODRIVER", "x11");
  testsupport::ScopedEnv windowed("CASTNOVA_HEADLESS", "0");

  ZunoShellTestSite site;
  ASSERT_TRUE(site.started()) << site.error();
  auto line = std::make_shared<ScriptedReachabilitySource::Line>();
  ZunoAppDelegate::setReachabilitySourceFactory(
      [line] { return std::make_unique<ScriptedReachabilitySource>(line); });

  const std::string picture = std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/window-login.png";
  std::error_code ec;
  std::filesystem::remove(picture, ec);
  Driver driver(site, picture);
  auto& app = ui::Application::shared();
  app.setDelegate(std::make_shared<ZunoAppDelegate>());
  base::ObserverToken launched(
      base::NotificationCenter::defaultCenter(),
      base::NotificationCenter::defaultCenter().addObserver(
          &app, ui::kApplicationDidFinishLaunchingNotification, nullptr,
          [&driver](const base::Notification&) { driver.start(); }));
  host::Options options;
  options.maxSeconds = 90;  // a safety net; the walk ends itself in well under half of it
  options.snapshotPath = picture;
  ASSERT_FALSE(host::isHeadless(options));
  host::run(app, options);
  ZunoAppDelegate::setReachabilitySourceFactory(nullptr);

  std::string steps;
  for (const auto& s : driver.log())
    steps += s + "; ";
  EXPECT_TRUE(driver.reachedPrepare()) << "steps taken: " << steps;
  EXPECT_GE(driver.refreshedPictures(), 1) << "换一张 did not load a new picture";
  EXPECT_EQ(driver.cancelledCaptchas(), 1);
  EXPECT_TRUE(std::filesystem::exists(picture)) << picture;
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().accessKey());
}

}  // namespace
