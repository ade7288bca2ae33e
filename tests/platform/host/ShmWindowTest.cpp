// The window's pixels shared with a real X server of the test's own (Xvfb), read back from the
// server. Skipped where no Xvfb is installed.
#include "platform/host/ShmWindow.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/XvfbServer.h"

// Last: the X11 headers define macros (None, Bool, Status...).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using host::PixelFrame;
using host::ShmWindow;

// Whether thread `tid` of this process is blocked in poll() now (false where the kernel does
// not say).
bool blockedInPoll(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  std::string number;
  if (!(in >> number))
    return false;
#ifdef SYS_poll
  if (number == std::to_string(SYS_poll))
    return true;
#endif
  return number == std::to_string(SYS_ppoll);
}

class ShmWindowTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kScribble = 0x00ff00u;

  void SetUp() override {
    if (testsupport::XvfbServer::path().empty())
      GTEST_SKIP() << "no Xvfb here (scripts/setup installs it)";
  }
  void TearDown() override {
    if (display_)
      XCloseDisplay(display_);
  }

  // A window of 40 x 30 on a server started with `extra`; the size it reports is `size_`.
  Display* open(const std::vector<std::string>& extra = {}) {
    server_ = std::make_unique<testsupport::XvfbServer>("320x240x24", extra);
    if (server_->display().empty())
      return nullptr;
    display_ = XOpenDisplay(server_->display().c_str());
    if (!display_)
      return nullptr;
    window_ =
        XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 40, 30, 0, 0, 0xff00ff);
    XMapWindow(display_, window_);
    XSync(display_, False);
    return display_;
  }
  std::unique_ptr<ShmWindow> make() {
    return ShmWindow::create(display_, window_, [this] { return size_; });
  }

  // The window as the server shows it, 0x00RRGGBB.
  uint32_t shownAt(int x, int y) const {
    XSync(display_, False);
    XImage* image = XGetImage(display_, window_, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
      return 0xdeadbeef;
    const uint32_t pixel = uint32_t(XGetPixel(image, 0, 0)) & 0xffffffu;
    XDestroyImage(image);
    return pixel;
  }
  void scribble() {
    GC gc = XCreateGC(display_, window_, 0, nullptr);
    XSetForeground(display_, gc, kScribble);
    XFillRectangle(display_, window_, gc, 0, 0, 40, 30);
    XFreeGC(display_, gc);
    XSync(display_, False);
  }
  static void fill(const PixelFrame& frame, uint32_t pixel) {
    for (int y = 0; y < frame.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(frame.pixels + ptrdiff_t(y) * frame.stride);
      std::fill_n(row, frame.width, pixel);
    }
  }

  std::unique_ptr<testsupport::XvfbServer> server_;
  Display* display_ = nullptr;
  Window window_ = 0;
  std::pair<int, int> size_{40, 30};
};

// What is written reaches the window where it is handed over, and only there; a window of
// another size gets pixels of its size.
TEST_F(ShmWindowTest, HandsOverThePlacesWrittenAndFollowsTheWindowsSize) {
  ASSERT_NE(open(), nullptr) << "Xvfb did not start";
  auto shm = make();
  ASSERT_NE(shm, nullptr);
  auto frame = shm->pixels();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 40);
  EXPECT_EQ(frame->height, 30);
  EXPECT_EQ(shm->pixels(), frame) << "the same pixels while the size stays";
  fill(*frame, 0x123456u);
  shm->put({{0, 0, 40, 30}});
  EXPECT_EQ(shownAt(0, 0), 0x123456u);
  EXPECT_EQ(shownAt(39, 29), 0x123456u);

  scribble();
  fill(*frame, 0xabcdefu);
  // A place partly outside the window is cut to it.
  shm->put({{30, 20, 20, 20}});
  EXPECT_EQ(shownAt(35, 25), 0xabcdefu);
  EXPECT_EQ(shownAt(10, 10), kScribble) << "nothing outside the place handed over";

  size_ = {20, 10};
  frame = shm->pixels();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, 20);
  EXPECT_EQ(frame->height, 10);
  fill(*frame, 0x654321u);
  shm->put({{0, 0, 20, 10}});
  EXPECT_EQ(shownAt(19, 9), 0x654321u);
  size_ = {0, 0};
  EXPECT_FALSE(shm->pixels());
  shm->put({{0, 0, 20, 10}});  // nothing to hand over: nothing happens
}

// The server is held (another client grabs it) while a showing is handed over, so it has not
// read the pixels yet: the next pixels are not handed out until it has, and the window shows
// what was handed over, not what was written after.
TEST_F(ShmWindowTest, PixelsTheServerMayStillBeReadingAreNotHandedOut) {
  ASSERT_NE(open(), nullptr) << "Xvfb did not start";
  auto shm = make();
  ASSERT_NE(shm, nullptr);
  auto frame = shm->pixels();
  ASSERT_TRUE(frame);
  Display* holder = XOpenDisplay(server_->display().c_str());
  ASSERT_NE(holder, nullptr);
  XGrabServer(holder);
  XSync(holder, False);

  fill(*frame, 0x123456u);
  shm->put({{0, 0, 40, 30}});
  EXPECT_TRUE(shm->busy()) << "the server cannot have read them";
  std::atomic<bool> written{false};
  std::atomic<pid_t> writerId{0};
  std::thread writer([&] {
    writerId = static_cast<pid_t>(::syscall(SYS_gettid));
    if (auto next = shm->pixels())
      fill(*next, 0xabcdefu);
    written = true;
  });
  // Either the writer waits for the server, or it wrote already: the server is let go then.
  while (!written && (writerId == 0 || !blockedInPoll(writerId)))
    std::this_thread::yield();
  XUngrabServer(holder);
  XSync(holder, False);
  writer.join();
  XCloseDisplay(holder);

  EXPECT_EQ(shownAt(0, 0), 0x123456u) << "the pixels were written while the server read them";
  EXPECT_FALSE(shm->busy());
  shm->put({{0, 0, 40, 30}});
  EXPECT_EQ(shownAt(39, 29), 0xabcdefu);
}

TEST_F(ShmWindowTest, IsNotMadeWhereTheServerSharesNoMemory) {
  ASSERT_NE(open({"-extension", "MIT-SHM"}), nullptr) << "Xvfb did not start";
  EXPECT_EQ(make(), nullptr);
  EXPECT_EQ(ShmWindow::create(display_, window_, nullptr), nullptr);
}

}  // namespace
