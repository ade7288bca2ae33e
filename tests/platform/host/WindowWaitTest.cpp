// The window loop's wait against a real X server (Xvfb), through SDL's own X11 window: it wakes
// for work posted from another thread, for an event the desktop sends, for an event that came
// in while the app waited for a reply, which leaves nothing on the connection to wake a poll,
// and for a signal taken on another thread. Every wait here lasts kBound at most, far longer
// than any of them needs: a wait that runs out missed what should have ended it. Skipped where
// no Xvfb is installed.
#include "platform/host/WindowWait.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "platform/base/RunLoop.h"
#include "platform/host/Signals.h"
#include "support/TestSupport.h"
#include "support/XvfbServer.h"

// Last: the X11 headers define macros (None, Bool, Status...).
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

constexpr int kBound = 20'000;

// Whether thread `tid` of this process sleeps in the wait's poll now (two descriptors, kBound),
// not in a round trip's; true where the kernel does not say, which leaves the test no weaker
// than an event sent at once.
bool sleepsInTheWait(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string number, fds, count, timeout;
  if (!(in >> number))
    return true;
  // "running", or a call and its arguments in hexadecimal.
  if (!(in >> fds >> count >> timeout))
    return false;
  if (std::stoul(count, nullptr, 16) != 2)
    return false;
#ifdef SYS_poll
  if (number == std::to_string(SYS_poll))
    return std::stoul(timeout, nullptr, 16) == kBound;
#endif
  // Where poll() is ppoll underneath, the timeout is behind a pointer.
  return number == std::to_string(SYS_ppoll);
}

class WindowWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testsupport::XvfbServer::path().empty())
      GTEST_SKIP() << "no Xvfb here (scripts/setup installs it)";
    server_ = std::make_unique<testsupport::XvfbServer>("320x240x24");
    ASSERT_FALSE(server_->display().empty()) << "Xvfb did not start";
    display_ = std::make_unique<testsupport::ScopedEnv>("DISPLAY", server_->display().c_str());
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    window_ = SDL_CreateWindow("wait", 0, 0, 64, 48, 0);
    ASSERT_NE(window_, nullptr) << SDL_GetError();
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window_, &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    sdlDisplay_ = info.info.x11.display;
    xWindow_ = info.info.x11.window;
    other_ = XOpenDisplay(server_->display().c_str());
    ASSERT_NE(other_, nullptr);
  }
  void TearDown() override {
    if (other_)
      XCloseDisplay(other_);
    if (window_)
      SDL_DestroyWindow(window_);
    if (server_ && !server_->display().empty())
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Turns as the window's loop does until `done`: the desktop's events when the wait says there
  // may be some, the posted work, then the wait. The time given never moves, so no pump comes
  // from the clock alone. Answers false when a wait ran out first.
  bool turnUntil(host::WindowWait& wait, const std::function<bool()>& done) {
    while (true) {
      SDL_Event e;
      if (wait.desktopMayHaveEvents(0)) {
        while (SDL_PollEvent(&e)) {
          if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE)
            closeAsked_ = true;
        }
      }
      base::RunLoop::main().runPending();
      if (done())
        return true;
      const auto before = std::chrono::steady_clock::now();
      wait.wait(kBound, e);
      if (std::chrono::steady_clock::now() - before >= std::chrono::milliseconds(kBound))
        return done();
    }
  }
  // What the window manager sends when the window's close button is pressed, from another
  // client of the server.
  void sendClose() {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = xWindow_;
    ev.xclient.message_type = XInternAtom(other_, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(other_, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(other_, xWindow_, False, NoEventMask, &ev);
    // Once the other client's round trip is back, the event is on its way to the app.
    XSync(other_, False);
  }

  std::unique_ptr<testsupport::XvfbServer> server_;
  std::unique_ptr<testsupport::ScopedEnv> display_;
  testsupport::ScopedEnv driver_{"SDL_VIDEODRIVER", "x11"};
  SDL_Window* window_ = nullptr;
  Display* sdlDisplay_ = nullptr;
  Window xWindow_ = 0;
  Display* other_ = nullptr;
  bool closeAsked_ = false;
};

TEST_F(WindowWaitTest, WorkPostedFromAnotherThreadEndsTheWait) {
  host::WindowWait wait(window_);
  // Twice: the first wakeup taken must leave the next post able to wake the loop again.
  for (int round = 0; round < 2; ++round) {
    std::atomic<bool> ran{false};
    std::thread poster([&] { base::RunLoop::main().post([&] { ran = true; }); });
    EXPECT_TRUE(turnUntil(wait, [&] { return ran.load(); })) << "round " << round;
    poster.join();
  }
}

// The event comes while the loop sleeps: only the connection's poll can end the wait.
TEST_F(WindowWaitTest, AnEventFromTheDesktopEndsTheWait) {
  host::WindowWait wait(window_);
  const pid_t loop = static_cast<pid_t>(::syscall(SYS_gettid));
  std::thread desktop([&] {
    while (!sleepsInTheWait(loop))
      std::this_thread::yield();
    sendClose();
  });
  EXPECT_TRUE(turnUntil(wait, [&] { return closeAsked_; }));
  desktop.join();
}

// The app's own round trip (a present's sync) reads the event from the connection before the
// loop sleeps: the poll alone would not see it.
TEST_F(WindowWaitTest, AnEventReadWhileWaitingForAReplyEndsTheWait) {
  host::WindowWait wait(window_);
  ASSERT_TRUE(turnUntil(wait, [] { return true; }));
  sendClose();
  XSync(sdlDisplay_, False);
  EXPECT_TRUE(turnUntil(wait, [&] { return closeAsked_; }));
}

// The kernel hands a signal to any thread that does not block it, seldom the one asleep in the
// wait: the handler's write to the loop's descriptor ends the wait all the same.
TEST_F(WindowWaitTest, ASignalTakenOnAnotherThreadEndsTheWait) {
  host::WindowWait wait(window_);
  ASSERT_TRUE(wait.wokenThroughDescriptor());
  host::SignalGuard guard(base::RunLoop::main().wakeDescriptor());
  // This thread does not take it, so its poll is not cut short by the signal itself.
  sigset_t hangUp, before;
  sigemptyset(&hangUp);
  sigaddset(&hangUp, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &hangUp, &before);
  const pid_t loop = static_cast<pid_t>(::syscall(SYS_gettid));
  std::thread other([&] {
    pthread_sigmask(SIG_UNBLOCK, &hangUp, nullptr);
    while (!sleepsInTheWait(loop))
      std::this_thread::yield();
    raise(SIGHUP);
  });
  EXPECT_TRUE(turnUntil(wait, [] { return host::SignalGuard::asked() == SIGHUP; }));
  other.join();
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace
