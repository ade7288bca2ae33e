// Draws the UI kit's pictures at 2x into <resources>/images:
//   ProgressHUD.bundle/progresshud-success@2x.png, ProgressHUD.bundle/progresshud-error@2x.png,
//   default_img@2x.png, live_logout_select@2x.png, live_logout_unselect@2x.png,
//   login_back@2x.png, login_background@2x.png, the live room's interaction and gift pictures
//   (LiveArt.cpp), the room's own (RoomArt.cpp), the image alerts' (TipArt.cpp), the prepare
//   screen's (PrepareArt.cpp) and the user centre's (UserCentreArt.cpp)
// Usage: uikit_art [resources folder]   (default: the source tree's resources)
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "LiveArt.h"
#include "PrepareArt.h"
#include "RoomArt.h"
#include "RoomPanelArt.h"
#include "TipArt.h"
#include "ToolBarArt.h"
#include "UserCentreArt.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageContext.h"
#include "platform/gfx/Path.h"

namespace {

constexpr double kScale = 2;

bool write(const std::filesystem::path& path,
           gfx::Size size,
           const std::function<void(gfx::Canvas&)>& draw) {
  std::filesystem::create_directories(path.parent_path());
  auto image = gfx::ImageContext::draw(size, kScale, draw);
  if (!image || !image->writePNG(path)) {
    std::fprintf(stderr, "could not write %s\n", path.c_str());
    return false;
  }
  std::printf("wrote %s\n", path.c_str());
  return true;
}

void success(gfx::Canvas& c) {
  c.setFillColor(gfx::Color::rgb(40, 173, 228));
  c.fillEllipse({0.5, 0.5, 16, 16});
  c.setStrokeColor(gfx::Color::whiteColor());
  c.setLineWidth(2);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo({4.5, 8.8});
  c.lineTo({7.4, 11.6});
  c.lineTo({12.6, 5.6});
  c.strokePath();
}

void failure(gfx::Canvas& c) {
  c.setFillColor(gfx::Color::rgb(235, 87, 87));
  c.fillEllipse({0.5, 0.5, 16, 16});
  c.setStrokeColor(gfx::Color::whiteColor());
  c.setLineWidth(2);
  c.setLineCap(gfx::LineCap::Round);
  c.strokeLine({5.5, 5.5}, {11.5, 11.5});
  c.strokeLine({11.5, 5.5}, {5.5, 11.5});
}

// A small television: a rounded screen on two feet with two antennae.
void television(gfx::Canvas& c) {
  const gfx::Color grey = gfx::Color::rgb(204, 204, 204);
  c.setStrokeColor(grey);
  c.setLineWidth(2);
  c.setLineCap(gfx::LineCap::Round);
  c.strokeLine({12, 2}, {17, 7});
  c.strokeLine({22, 2}, {17, 7});
  c.setFillColor(grey);
  c.fill(gfx::Path::roundedRect({1, 7, 32, 20}, 3));
  c.setFillColor(gfx::Color::rgb(246, 246, 246));
  c.fill(gfx::Path::roundedRect({4, 10, 26, 14}, 2));
  c.setFillColor(grey);
  c.fillRect({7, 27, 4, 3});
  c.fillRect({23, 27, 4, 3});
}

void checkbox(gfx::Canvas& c, bool ticked) {
  const gfx::Color blue = gfx::Color::rgb(12, 184, 245);
  if (ticked) {
    c.setFillColor(blue);
    c.fill(gfx::Path::roundedRect({1, 1, 14, 14}, 3));
    c.setStrokeColor(gfx::Color::whiteColor());
    c.setLineWidth(1.8);
    c.setLineCap(gfx::LineCap::Round);
    c.setLineJoin(gfx::LineJoin::Round);
    c.beginPath();
    c.moveTo({4.2, 8.2});
    c.lineTo({6.8, 10.8});
    c.lineTo({11.8, 5.2});
    c.strokePath();
  } else {
    c.setStrokeColor(gfx::Color::rgb(160, 170, 175));
    c.setLineWidth(1.2);
    c.stroke(gfx::Path::roundedRect({1.5, 1.5, 13, 13}, 3));
  }
}

// The phone flows' close button: a left chevron, drawn white (the screens tint it).
void backChevron(gfx::Canvas& c) {
  c.setStrokeColor(gfx::Color::whiteColor());
  c.setLineWidth(2);
  c.setLineCap(gfx::LineCap::Round);
  c.setLineJoin(gfx::LineJoin::Round);
  c.beginPath();
  c.moveTo({13, 4});
  c.lineTo({6, 11});
  c.lineTo({13, 18});
  c.strokePath();
}

// The login screen's background: the screen's blue deepening toward the bottom, with the app's
// mark centred in the header band above the form (220 pt of a 568 pt tall screen).
void loginBackground(gfx::Canvas& c, gfx::Size size) {
  const gfx::Color blue = gfx::Color::rgb(13, 183, 246);
  const gfx::GradientStop stops[] = {{0, blue}, {1, gfx::Color::rgb(10, 142, 214)}};
  c.drawLinearGradient(stops, {0, 0}, {0, size.height});
  const double header = size.height * 220.0 / 568.0, side = 84;
  const gfx::Rect mark{(size.width - side) / 2, (header - side) / 2, side, side};
  c.setFillColor(gfx::Color::whiteColor());
  c.fill(gfx::Path::roundedRect(mark, 20));
  c.setFillColor(blue);
  const double cx = mark.origin.x + side / 2, cy = mark.origin.y + side / 2;
  c.beginPath();
  c.moveTo({cx - 13, cy - 19});
  c.lineTo({cx + 20, cy});
  c.lineTo({cx - 13, cy + 19});
  c.closePath();
  c.fillPath();
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path resources =
      argc > 1 ? std::filesystem::path(argv[1]) : gfx::Image::resourcesDirectory();
  const auto images = resources / "images";
  bool ok = true;
  ok &= write(images / "ProgressHUD.bundle" / "progresshud-success@2x.png", {17, 17}, success);
  ok &= write(images / "ProgressHUD.bundle" / "progresshud-error@2x.png", {17, 17}, failure);
  ok &= write(images / "default_img@2x.png", {34, 31}, television);
  ok &= write(images / "live_logout_select@2x.png", {16, 16},
              [](gfx::Canvas& c) { checkbox(c, true); });
  ok &= write(images / "live_logout_unselect@2x.png", {16, 16},
              [](gfx::Canvas& c) { checkbox(c, false); });
  ok &= write(images / "login_back@2x.png", {22, 22}, backChevron);
  ok &= write(images / "login_background@2x.png", {375, 667}, [](gfx::Canvas& c) {
    loginBackground(c, {375, 667});
  });
  // The art of each screen family is drawn by its own file through the same writer.
  const auto writer = [](const std::filesystem::path& path, gfx::Size size,
                         const std::function<void(gfx::Canvas&)>& draw) {
    return write(path, size, draw);
  };
  ok &= writeLiveArt(images, writer);
  ok &= writeRoomArt(images, writer);
  ok &= writeTipArt(images, writer);
  ok &= writeRoomPanelArt(images, writer);
  ok &= writeToolBarArt(images, writer);
  ok &= writePrepareArt(images, writer);
  ok &= drawUserCentreArt(images, writer);
  return ok ? 0 : 1;
}
