#pragma once

#include <cstdint>
#include <string>

#include "platform/gfx/Geometry.h"

namespace ui {

enum class UserInterfaceIdiom { Phone, Pad };

// Values as the phone platform numbers them.
enum class InterfaceOrientation {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeRight = 3,
  LandscapeLeft = 4,
};

enum InterfaceOrientationMask : uint32_t {
  InterfaceOrientationMaskPortrait = 1 << 1,
  InterfaceOrientationMaskPortraitUpsideDown = 1 << 2,
  InterfaceOrientationMaskLandscapeRight = 1 << 3,
  InterfaceOrientationMaskLandscapeLeft = 1 << 4,
  InterfaceOrientationMaskLandscape = (1 << 3) | (1 << 4),
  InterfaceOrientationMaskAll = (1 << 1) | (1 << 2) | (1 << 3) | (1 << 4),
  InterfaceOrientationMaskAllButUpsideDown = (1 << 1) | (1 << 3) | (1 << 4),
};

constexpr uint32_t maskOf(InterfaceOrientation o) {
  return 1u << static_cast<uint32_t>(o);
}
constexpr bool isLandscape(InterfaceOrientation o) {
  return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}

// Posted when the screen's orientation changes (object: the screen).
inline constexpr const char* kDeviceOrientationDidChangeNotification =
    "DeviceOrientationDidChangeNotification";

// The simulated phone screen: a size in points (portrait), a scale and an idiom, all
// configurable; 375 x 667 points at 2x by default. In landscape the bounds are turned.
class Screen {
 public:
  static Screen& main();

  // Bounds in the current orientation.
  gfx::Rect bounds() const;
  // Portrait size in points.
  gfx::Size portraitSize() const { return size_; }
  double scale() const { return scale_; }
  UserInterfaceIdiom idiom() const { return idiom_; }
  InterfaceOrientation orientation() const { return orientation_; }
  // Pixels of the bounds at the scale.
  gfx::Size pixelSize() const;

  void configure(gfx::Size portraitSize,
                 double scale,
                 UserInterfaceIdiom idiom = UserInterfaceIdiom::Phone);
  // Turns the screen: windows take the new bounds, controllers hear of it, a notification
  // goes out.
  void setOrientation(InterfaceOrientation orientation);
  // Portrait <-> landscape right, as turning the device does (the host's rotate key): only when
  // the controller on screen (the last presented full screen, else the key window's root)
  // supports the new orientation. Answers whether it turned.
  bool rotate();
  // Back to the defaults (tests).
  void reset();

 private:
  gfx::Size size_{375, 667};
  double scale_ = 2;
  UserInterfaceIdiom idiom_ = UserInterfaceIdiom::Phone;
  InterfaceOrientation orientation_ = InterfaceOrientation::Portrait;
};

}  // namespace ui
