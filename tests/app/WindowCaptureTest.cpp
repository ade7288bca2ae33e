// What a desktop window shows against the picture the app takes of its key window (its
// snapshot). A still room (the broadcast's preview view holding one camera picture, comments
// standing at fixed places over it, a translucent bar and a rounded badge) is put on a real SDL
// window on a virtual display (Xvfb) through the host's own compositor, every way it reaches the
// display (composed on the CPU into the window's pixels, composed by the X server, and handed to
// the GL renderer as textures); the window as the X server shows it must be the snapshot taken at
// the window's own scale in the window's picture rectangle, the bars beside it black. Nothing
// moves between a present and its capture, so what is compared does not depend on timing.
// Skipped where no Xvfb is installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "broadcast/ZunoLivePreviewView.h"
#include "danmaku/ZunoDanmaku.h"
#include "danmaku/ZunoDanmakuLabel.h"
#include "danmaku/ZunoViewDanmaku.h"
#include "platform/gfx/ImageCompare.h"
#include "platform/host/Host.h"
#include "platform/media/VideoFrame.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "tests/app/WindowDriving.h"
#include "tests/support/ZunoTestEnvironment.h"

namespace {

using ViewPtr = std::shared_ptr<ui::View>;

// A camera picture that varies smoothly across it, as a scene does, in every channel: scaling
// it by the renderer or by a picture taken gives nearly the same colours.
media::VideoFrame cameraPicture(int width, int height) {
  media::VideoFrame frame(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      frame.y()[y * width + x] = static_cast<uint8_t>(40 + 160 * (x + y) / (width + height));
  for (int y = 0; y < height / 2; ++y) {
    for (int x = 0; x < width / 2; ++x) {
      frame.u()[y * width / 2 + x] = static_cast<uint8_t>(90 + 80 * y / (height / 2));
      frame.v()[y * width / 2 + x] = static_cast<uint8_t>(170 - 80 * x / (width / 2));
    }
  }
  return frame;
}

std::shared_ptr<ZunoDanmakuLabel> comment(const std::string& text, unsigned color, int size) {
  auto danmaku = ZunoDanmaku::initWithParamString(
      "0,1," + std::to_string(size) + "," + std::to_string(color) + ",0,t,0", text);
  return ZunoViewDanmaku::labelWithDanmaku(danmaku);
}

class WindowCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (windowtest::findProgram("Xvfb").empty())
      GTEST_SKIP() << "no Xvfb here (scripts/setup installs it)";
    display_ = std::make_unique<windowtest::VirtualDisplay>();
    if (display_->display().empty())
      GTEST_SKIP() << "Xvfb did not start";
    ZunoDanmaku::loadConfig();
    window_ = std::make_shared<ui::Window>(ui::Screen::main().bounds());
    window_->makeKeyAndVisible();
  }

  // The room for the screen as it stands now: the preview filling it, comments over it, a
  // translucent bar along the bottom and a rounded badge.
  void buildRoom() {
    if (room_)
      room_->removeFromSuperview();
    const gfx::Rect bounds = ui::Screen::main().bounds();
    window_->setFrame(bounds);
    room_ = ui::View::make(bounds);
    room_->setBackgroundColor(gfx::Color(0.1, 0.1, 0.12));
    auto preview = ZunoLivePreviewView::make(bounds);
    room_->addSubview(preview);
    const bool upright = bounds.height() > bounds.width();
    preview->displayFrame(upright ? cameraPicture(360, 640) : cameraPicture(640, 360));

    auto bar = ui::View::make({0, bounds.height() - 64, bounds.width(), 64});
    bar->setBackgroundColor(gfx::Color(0, 0, 0, 0.45));
    room_->addSubview(bar);
    auto badge = ui::View::make({16, 24, 120, 40});
    badge->setBackgroundColor(gfx::Color(1, 0.45, 0.2, 0.85));
    badge->setCornerRadius(20);
    badge->setBorderWidth(2);
    badge->setBorderColor(gfx::Color::whiteColor());
    room_->addSubview(badge);

    comments_.clear();
    const struct {
      const char* text;
      unsigned color;
      int size;
      gfx::Point at;
    } shown[] = {
        {"主播好厉害", 0xffffff, 25, {40, 120}},
        {"来了来了", 0xfe0302, 25, {150, 170}},
        {"画面很清楚 666", 0x00cd00, 18, {20, bounds.height() - 110}},
    };
    for (const auto& s : shown) {
      auto label = comment(s.text, s.color, s.size);
      ASSERT_NE(label, nullptr) << s.text;
      label->moveTo(s.at);
      room_->addSubview(label);
      comments_.push_back(label);
    }
    window_->addSubview(room_);
  }

  // Over that room, views that lie over and under the comments and gift rows in the tree: a
  // translucent panel under the comments, a tool bar over them along the bottom, and a topic
  // tip (a plain view) under two gift rows (floating views) that overlap it.
  void addOrderedViews() {
    const gfx::Rect bounds = ui::Screen::main().bounds();
    auto panel = ui::View::make({10, 100, 200, 90});
    panel->setBackgroundColor(gfx::Color(0.2, 0.6, 0.9, 0.5));
    room_->insertSubviewBelow(panel, comments_.front().get());
    auto tip = ui::View::make({bounds.width() - 150, bounds.height() - 190, 92, 38});
    tip->setBackgroundColor(gfx::Color(1, 1, 1, 0.9));
    tip->setCornerRadius(6);
    room_->addSubview(tip);
    for (int i = 0; i < 2; ++i) {
      auto row = ui::View::make(
          {bounds.width() - 200.0 + i * 20, bounds.height() - 200.0 + i * 34, 170, 30});
      row->setBackgroundColor(i == 0 ? gfx::Color(0.9, 0.3, 0.5, 0.85)
                                     : gfx::Color(0.95, 0.7, 0.1, 0.85));
      auto mark = ui::View::make({6, 6, 18, 18});
      mark->setBackgroundColor(gfx::Color::whiteColor());
      row->addSubview(mark);
      row->setFloatsOverVideo(true);
      room_->addSubview(row);
    }
    auto toolBar = ui::View::make({0, bounds.height() - 120, bounds.width(), 44});
    toolBar->setBackgroundColor(gfx::Color(0.05, 0.05, 0.05, 0.7));
    room_->addSubview(toolBar);
  }

  // Fails unless the window shows the key window's snapshot scaled into its picture rectangle;
  // `what` names the state in failures and in the files kept beside the test.
  void expectShowsTheSnapshot(uint32_t windowId, const std::string& what) {
    auto capture = windowtest::settledCapture(windowId);
    ASSERT_NE(capture, nullptr) << what << ": no settled picture of the window";
    auto expected = windowtest::snapshotAsShown(
        {double(capture->pixelWidth()), double(capture->pixelHeight())});
    ASSERT_NE(expected, nullptr) << what;
    const std::string stem = std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/window-capture-" + what;
    gfx::ImageCompare::Options options;
    options.channelTolerance = kChannelTolerance;
    options.maxDifferingShare = kDifferingShare;
    options.diffPath = stem + "-diff.png";
    const auto result = gfx::ImageCompare::compare(*capture, *expected, options);
    if (!result) {
      capture->writePNG(stem + "-window.png");
      expected->writePNG(stem + "-snapshot.png");
    }
    EXPECT_TRUE(result) << what << ": " << result.message << " (largest channel difference "
                        << result.maxChannelDifference << "; pictures in " << stem << "-*.png)";
  }

  // Presents the room in a window of `windowSize` (with the views over and under the floating
  // ones when `ordered`), compares, moves the first comment (across the panel and under the tool
  // bar when `ordered`), presents again (only what changed is redrawn) and compares again.
  void checkOrientation(const std::string& orientation, gfx::Size windowSize, bool ordered) {
    buildRoom();
    if (ordered)
      addOrderedViews();
    const gfx::Rect bounds = ui::Screen::main().bounds();
    const std::string what = orientation + (ordered ? "-order" : "");
    int presents = 0;
    const bool opened = host::presentKeyWindow(windowSize, [&](uint32_t id) {
      ++presents;
      if (presents == 1) {
        expectShowsTheSnapshot(id, what);
        comments_.front()->moveTo(ordered ? gfx::Point{30, bounds.height() - 110}
                                          : gfx::Point{60, 260});
        return true;
      }
      expectShowsTheSnapshot(id,
                             what + (ordered ? "-comment-under-the-tool-bar" : "-comment-moved"));
      return false;
    });
    ASSERT_TRUE(opened) << orientation << ": no window opened";
    EXPECT_EQ(presents, 2);
  }

  // Checks the room on every way to the display, upright and turned: windows a little wider
  // (then taller) than the picture at half its size, with black bars beside, then at a scale
  // that lands pixels between the phone's.
  void checkEveryWay(bool ordered) {
    for (const char* display : {"software", "gpu"}) {
      SCOPED_TRACE(display);
      ASSERT_EQ(setenv("CASTNOVA_RENDERER", display, 1), 0);
      ui::Screen::main().setOrientation(ui::InterfaceOrientation::Portrait);
      checkOrientation(std::string(display) + "-portrait", {401, 667}, ordered);
      checkOrientation(std::string(display) + "-portrait-fraction", {500, 800}, ordered);
      ui::Screen::main().setOrientation(ui::InterfaceOrientation::LandscapeRight);
      checkOrientation(std::string(display) + "-landscape", {667, 401}, ordered);
    }
    unsetenv("CASTNOVA_RENDERER");
  }

  // Scaling a picture by the display and by a picture taken, and the display's YUV conversion,
  // land a few levels apart (5 at most); an edge resampled by another driver may differ more on
  // a few pixels.
  static constexpr int kChannelTolerance = 8;
  static constexpr double kDifferingShare = 0.0005;

  std::unique_ptr<windowtest::VirtualDisplay> display_;
  ZunoTestEnvironment env_{[] {
    ZunoTestEnvironment::Options o;
    o.ui = ZunoTestEnvironment::Options::Ui::Reset;
    o.screen = gfx::Size(375, 667);
    o.manualClockAt = 1767225600.0;
    return o;
  }()};
  std::shared_ptr<ui::Window> window_;
  ViewPtr room_;
  std::vector<std::shared_ptr<ZunoDanmakuLabel>> comments_;
};

TEST_F(WindowCaptureTest, TheWindowShowsTheSnapshotUprightAndTurnedAndAfterACommentMoves) {
  checkEveryWay(false);
}

// A floating view lies over what the tree draws before it and under what it draws after it,
// whichever way the window reaches the display.
TEST_F(WindowCaptureTest, TheWindowShowsFloatingViewsInTheTreesOrder) {
  checkEveryWay(true);
}

}  // namespace
