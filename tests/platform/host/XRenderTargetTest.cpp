// The window composed by the X server against the window composed on the CPU: the same layer,
// pictures and sprites go to an XRenderTarget drawing into a real window of an X server the test
// starts (Xvfb), read back from the server, and to a SoftwareTarget drawing into memory. Skipped
// where no Xvfb is installed.
#include "platform/host/XRenderTarget.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/SoftwareTarget.h"
#include "support/XvfbServer.h"

// Last: the X11 headers define macros (None, Bool, Status...).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using host::PixelFrame;
using host::PixelRect;
using host::SpriteQuad;
using host::VideoQuad;

// An X server of the test's own with a connection to it; `extra` turns off extensions.
class XServer {
 public:
  explicit XServer(const std::vector<std::string>& extra) : server_("320x240x24", extra) {
    if (!server_.display().empty())
      display_ = XOpenDisplay(server_.display().c_str());
  }
  ~XServer() {
    if (display_)
      XCloseDisplay(display_);
  }
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  Display* display() const { return display_; }

 private:
  testsupport::XvfbServer server_;
  Display* display_ = nullptr;
};

// A window of 40 x 30 pixels, the layer of 20 x 20 at (10, 5) in it, composed both ways: by an
// X server (with shared memory, or through the connection alone) and on the CPU into memory.
class XRenderTargetTest : public ::testing::TestWithParam<bool> {
 protected:
  static constexpr int kWidth = 40, kHeight = 30, kLayer = 20, kX = 10, kY = 5;
  static constexpr uint32_t kScribble = 0x00ff00u;

  void SetUp() override {
    if (testsupport::XvfbServer::path().empty())
      GTEST_SKIP() << "no Xvfb here (scripts/setup installs it)";
    const bool shared = GetParam();
    server_ = std::make_unique<XServer>(shared ? std::vector<std::string>{}
                                               : std::vector<std::string>{"-extension", "MIT-SHM"});
    ASSERT_NE(display(), nullptr) << "Xvfb did not start";
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0xff00ff;
    window_ = XCreateWindow(display(), DefaultRootWindow(display()), 0, 0, kWidth, kHeight, 0,
                            CopyFromParent, InputOutput, CopyFromParent, CWBackPixel, &attributes);
    XMapWindow(display(), window_);
    XSync(display(), False);
    target_ = host::XRenderTarget::create(
        display(), window_, [] { return std::pair<int, int>(kWidth, kHeight); },
        [this] { ++presents_; });
    ASSERT_NE(target_, nullptr);
    EXPECT_EQ(target_->sharesMemory(), shared);
    target_->setOrigin(kX, kY);
    ASSERT_TRUE(target_->resizeLayer(kLayer, kLayer));
  }

  Display* display() const { return server_ ? server_->display() : nullptr; }

  // The window as the server shows it: 0x00RRGGBB a pixel, row by row.
  std::vector<uint32_t> shown() const {
    XSync(display(), False);
    XImage* image = XGetImage(display(), window_, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    std::vector<uint32_t> out;
    if (!image)
      return out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        out.push_back(uint32_t(XGetPixel(image, x, y)) & 0xffffffu);
    XDestroyImage(image);
    return out;
  }
  uint32_t shownAt(int x, int y) const { return shown()[size_t(y) * kWidth + size_t(x)]; }

  // Paints the whole window in kScribble behind the target's back.
  void scribble() {
    GC gc = XCreateGC(display(), window_, 0, nullptr);
    XSetForeground(display(), gc, kScribble);
    XFillRectangle(display(), window_, gc, 0, 0, kWidth, kHeight);
    XFreeGC(display(), gc);
    XSync(display(), False);
  }

  std::unique_ptr<XServer> server_;
  Window window_ = 0;
  int presents_ = 0;
  std::unique_ptr<host::XRenderTarget> target_;
};

// The same pixels for both targets.
struct Scene {
  int pictureWidth = 0, pictureHeight = 0;
  std::vector<uint8_t> y, u, v;
  std::vector<uint32_t> layer;

  Scene(int width, int height) : pictureWidth(width), pictureHeight(height) {
    const int cw = (width + 1) / 2, ch = (height + 1) / 2;
    for (int row = 0; row < height; ++row)
      for (int x = 0; x < width; ++x)
        y.push_back(uint8_t(30 + 190 * (x * 3 + row * 5) / (width * 3 + height * 5)));
    for (int row = 0; row < ch; ++row)
      for (int x = 0; x < cw; ++x) {
        u.push_back(uint8_t(80 + 90 * row / ch));
        v.push_back(uint8_t(170 - 80 * x / cw));
      }
    // A layer of every coverage: clear, translucent and opaque places, premultiplied.
    for (int row = 0; row < 20; ++row)
      for (int x = 0; x < 20; ++x) {
        const uint32_t a = x < 4 ? 0 : x >= 16 ? 255 : uint32_t((x * 37 + row * 11) % 256);
        layer.push_back(a << 24 | (a * 200 / 255) << 16 | (a * uint32_t(row) * 12 / 255) << 8 |
                        a * 90 / 255);
      }
  }
  ui::VideoPlanes planes() const {
    return {pictureWidth, pictureHeight,         y.data(), u.data(), v.data(),
            pictureWidth, (pictureWidth + 1) / 2};
  }
  template <typename Target>
  void give(Target& target) const {
    target.updateLayer({0, 0, 20, 20}, reinterpret_cast<const uint8_t*>(layer.data()), 20 * 4);
    EXPECT_TRUE(target.updateVideo(0, planes()));
  }
};

TEST_P(XRenderTargetTest, ComposesTheVideosAndTheLayerAsTheCpuDoes) {
  // Bilinear sampling by another library rounds a level or two apart, and the CPU blends
  // dividing by 256 where the server divides by 255 (a level apart at most). Enlarging, the CPU's
  // scaler puts the picture's corner pixels on the place's corners where the server puts pixel
  // centres on pixel centres: a tiny picture blown up 3.7 times lands up to a third of its pixel
  // apart (a camera's 480 pixels over a window's 549, a fifteenth), so there the levels differ
  // more; a picture missing, misplaced or in the wrong colours differs by far more still.
  const struct {
    const char* what;
    int width, height;
    VideoQuad quad;
    int tolerance;
  } cases[] = {
      {"a picture filling the left half, a width converted in runs",
       32,
       20,
       {0, gfx::Rect(0, 0, 32, 20), gfx::Rect(0, 0, 10, 20), gfx::Rect(0, 0, 10, 20)},
       3},
      {"placed at fractions, cut by its view",
       30,
       24,
       {0, gfx::Rect(0, 0, 30, 24), gfx::Rect(1.5, 2.25, 16.5, 15.3), gfx::Rect(3, 0, 12.4, 20)},
       3},
      {"a small odd picture blown up past the layer's edge",
       7,
       5,
       {0, gfx::Rect(0, 0, 7, 5), gfx::Rect(-3, 2, 26, 17), gfx::Rect(-3, 0, 26, 20)},
       32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Scene scene(c.width, c.height);
    std::vector<uint32_t> memory(size_t(kWidth) * kHeight, 0x00ff00ffu);
    host::SoftwareTarget cpu(
        [&] {
          return PixelFrame{reinterpret_cast<uint8_t*>(memory.data()), kWidth * 4, kWidth, kHeight};
        },
        nullptr);
    cpu.setOrigin(kX, kY);
    ASSERT_TRUE(cpu.resizeLayers(kLayer, kLayer));
    cpu.updateLayer(0, gfx::Region(gfx::Rect(0, 0, 20, 20)),
                    reinterpret_cast<const uint8_t*>(scene.layer.data()), 20 * 4);
    EXPECT_TRUE(cpu.updateVideo(0, scene.planes()));
    cpu.show({c.quad}, {host::ShownItem::ofLayer(0)}, gfx::Region(gfx::Rect(0, 0, kLayer, kLayer)));
    scene.give(*target_);
    target_->show({c.quad}, {});

    const std::vector<uint32_t> server = shown();
    ASSERT_EQ(server.size(), memory.size());
    int worst = 0, worstAt = 0;
    for (size_t i = 0; i < server.size(); ++i) {
      for (int shift : {0, 8, 16}) {
        const int d = std::abs(int((server[i] >> shift) & 0xff) - int((memory[i] >> shift) & 0xff));
        if (d > worst) {
          worst = d;
          worstAt = int(i);
        }
      }
    }
    EXPECT_LE(worst, c.tolerance) << "at " << worstAt % kWidth << "," << worstAt / kWidth
                                  << std::hex << ": server " << server[size_t(worstAt)] << ", cpu "
                                  << memory[size_t(worstAt)];
  }
  EXPECT_EQ(target_->errors(), 0u);
}

TEST_P(XRenderTargetTest, OnlyWhatChangedReachesTheWindowAndAnExposeBringsAllBack) {
  const std::vector<uint32_t> clear(size_t(kLayer) * kLayer, 0);
  target_->updateLayer({0, 0, kLayer, kLayer}, reinterpret_cast<const uint8_t*>(clear.data()),
                       kLayer * 4);
  target_->show({}, {});
  EXPECT_EQ(presents_, 1);
  EXPECT_EQ(shownAt(0, 0), 0u) << "a first showing draws the bars too";

  // A change of the layer: that place alone is drawn again.
  scribble();
  const std::vector<uint32_t> blue(8, 0xff0000ffu);
  target_->updateLayer({12, 3, 4, 2}, reinterpret_cast<const uint8_t*>(blue.data()), 4 * 4);
  target_->show({}, {});
  EXPECT_EQ(presents_, 2);
  EXPECT_EQ(shownAt(kX + 12, kY + 3), 0x0000ffu);
  EXPECT_EQ(shownAt(kX + 15, kY + 4), 0x0000ffu);
  EXPECT_EQ(shownAt(kX + 11, kY + 3), kScribble);
  EXPECT_EQ(shownAt(kX + 12, kY + 5), kScribble);

  // Nothing changed: nothing drawn, nothing presented.
  target_->show({}, {});
  EXPECT_EQ(presents_, 2);
  EXPECT_EQ(shownAt(0, 0), kScribble);

  // The window lost its pixels: all of them come back.
  target_->exposed();
  target_->show({}, {});
  EXPECT_EQ(presents_, 3);
  const std::vector<uint32_t> all = shown();
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const bool painted = x >= kX + 12 && x < kX + 16 && y >= kY + 3 && y < kY + 5;
      ASSERT_EQ(all[size_t(y) * kWidth + size_t(x)], painted ? 0x0000ffu : 0u) << x << "," << y;
    }

  // The layer moved in the window: all of it again.
  scribble();
  target_->setOrigin(kX + 1, kY);
  target_->show({}, {});
  EXPECT_EQ(shownAt(kX + 13, kY + 3), 0x0000ffu);
  EXPECT_EQ(shownAt(0, 0), 0u);
  EXPECT_EQ(target_->errors(), 0u);
}

TEST_P(XRenderTargetTest, SpritesShowOverThePicturesUnderTheLayerWithTheirAlphaAndClip) {
  // A grey picture over the whole layer, a red layer at half coverage over its top rows, and an
  // opaque blue sprite of 8 x 8.
  std::vector<uint8_t> ys(16 * 16, 126), uvs(8 * 8, 128);
  ASSERT_TRUE(target_->updateVideo(0, {16, 16, ys.data(), uvs.data(), uvs.data(), 16, 8}));
  std::vector<uint32_t> layer(size_t(kLayer) * kLayer, 0);
  std::fill_n(layer.begin(), 2 * kLayer, 0x80800000u);
  target_->updateLayer({0, 0, kLayer, kLayer}, reinterpret_cast<const uint8_t*>(layer.data()),
                       kLayer * 4);
  const std::vector<uint32_t> sprite(64, 0xff0000ffu);
  ASSERT_TRUE(
      target_->updateSprite(7, 8, 8, reinterpret_cast<const uint8_t*>(sprite.data()), 8 * 4));
  const VideoQuad whole{0, gfx::Rect(0, 0, 16, 16), gfx::Rect(0, 0, kLayer, kLayer),
                        gfx::Rect(0, 0, kLayer, kLayer)};
  const PixelRect everywhere{0, 0, kLayer, kLayer};

  const auto near = [](uint32_t pixel, int r, int g, int b) {
    return std::abs(int((pixel >> 16) & 0xff) - r) <= 2 &&
           std::abs(int((pixel >> 8) & 0xff) - g) <= 2 && std::abs(int(pixel & 0xff) - b) <= 2;
  };
  struct Point {
    int x, y;
    int r, g, b;
  };
  const struct {
    const char* what;
    SpriteQuad sprite;
    std::vector<Point> expected;
  } cases[] = {
      {"opaque: blue, the layer over it, the picture beside it",
       {7, 0, 0, everywhere, 1},
       {{3, 5, 0, 0, 255}, {3, 0, 128, 0, 127}, {10, 5, 128, 128, 128}}},
      {"moved: gone from where it was",
       {7, 9, 6, everywhere, 1},
       {{3, 5, 128, 128, 128}, {10, 8, 0, 0, 255}, {16, 13, 0, 0, 255}, {17, 13, 128, 128, 128}}},
      {"at a quarter alpha over the picture", {7, 9, 6, everywhere, 0.25}, {{10, 8, 96, 96, 160}}},
      {"cut to its clip",
       {7, 9, 6, {9, 6, 3, 2}, 1},
       {{10, 7, 0, 0, 255}, {12, 7, 128, 128, 128}, {10, 8, 128, 128, 128}}},
      {"fully transparent: not there", {7, 9, 6, everywhere, 0}, {{10, 7, 128, 128, 128}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    target_->show({whole}, {c.sprite});
    for (const auto& p : c.expected) {
      const uint32_t pixel = shownAt(kX + p.x, kY + p.y);
      EXPECT_TRUE(near(pixel, p.r, p.g, p.b)) << p.x << "," << p.y << ": " << std::hex << pixel;
    }
  }

  // Dropped, it shows no more, even were it still listed; another sprite takes the id anew.
  target_->show({whole}, {{7, 0, 0, everywhere, 1}});
  target_->dropSprite(7);
  target_->show({whole}, {{7, 0, 0, everywhere, 1}});
  EXPECT_TRUE(near(shownAt(kX + 3, kY + 5), 128, 128, 128));
  target_->show({whole}, {});
  EXPECT_TRUE(near(shownAt(kX + 3, kY + 5), 128, 128, 128));
  const std::vector<uint32_t> green(4, 0xff00ff00u);
  ASSERT_TRUE(
      target_->updateSprite(7, 2, 2, reinterpret_cast<const uint8_t*>(green.data()), 2 * 4));
  target_->show({whole}, {{7, 0, 4, everywhere, 1}});
  EXPECT_TRUE(near(shownAt(kX + 1, kY + 5), 0, 255, 0));
  EXPECT_TRUE(near(shownAt(kX + 2, kY + 5), 128, 128, 128));
  EXPECT_EQ(target_->errors(), 0u);
}

TEST_P(XRenderTargetTest, RefusesWhatItCannotTakeAndOutlivesAWindowGoneUnderIt) {
  std::vector<uint8_t> plane(4, 0);
  EXPECT_FALSE(target_->updateVideo(0, {0, 2, plane.data(), plane.data(), plane.data(), 0, 0}));
  EXPECT_FALSE(target_->updateVideo(0, {2, 2, nullptr, plane.data(), plane.data(), 2, 1}));
  EXPECT_FALSE(target_->updateSprite(1, 0, 4, plane.data(), 0));
  EXPECT_FALSE(target_->updateSprite(1, 100000, 1, plane.data(), 400000));

  // No window of that id: no target, and the server's error ends nothing.
  EXPECT_EQ(host::XRenderTarget::create(display(), window_ + 4242, nullptr, nullptr), nullptr);

  // The window destroyed by someone else: what the target sends fails in the server, counted.
  XDestroyWindow(display(), window_);
  XSync(display(), False);
  target_->show({}, {});
  XSync(display(), False);
  EXPECT_GT(target_->errors(), 0u);
  target_->exposed();
  target_->show({}, {});
  XSync(display(), False);
}

INSTANTIATE_TEST_SUITE_P(Uploads,
                         XRenderTargetTest,
                         ::testing::Values(true, false),
                         [](const auto& param) {
                           return param.param ? "SharedMemory" : "ThroughTheConnection";
                         });

TEST(XRenderTargetWithoutRender, IsNotMade) {
  if (testsupport::XvfbServer::path().empty())
    GTEST_SKIP() << "no Xvfb here (scripts/setup installs it)";
  XServer server({"-extension", "RENDER"});
  ASSERT_NE(server.display(), nullptr) << "Xvfb did not start";
  Display* display = server.display();
  const Window window =
      XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 8, 8, 0, 0, 0);
  EXPECT_EQ(host::XRenderTarget::create(display, window, nullptr, nullptr), nullptr);
}

}  // namespace
