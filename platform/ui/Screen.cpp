/*
 * Holds the simulated screen's portrait size, scale, idiom and orientation in a process-wide
 * object and derives the bounds and pixel size from them. configure resizes every window to the
 * new bounds. setOrientation tells every window it rotated and posts the notification. rotate
 * first asks the controller on screen.
 */
#include "platform/ui/Screen.h"

#include <cmath>

#include "platform/base/NotificationCenter.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ui {

Screen& Screen::main() {
  static Screen* screen = new Screen();
  return *screen;
}

gfx::Rect Screen::bounds() const {
  // Landscape swaps the sides: 375 x 667 in portrait gives 667 x 375 bounds.
  if (isLandscape(orientation_))
    return {0, 0, size_.height, size_.width};
  return {0, 0, size_.width, size_.height};
}

gfx::Size Screen::pixelSize() const {
  const gfx::Rect b = bounds();
  // The default 375 x 667 at scale 2 gives 750 x 1334. Rounding covers fractional scales.
  return {std::round(b.width() * scale_), std::round(b.height() * scale_)};
}

void Screen::configure(gfx::Size portraitSize, double scale, UserInterfaceIdiom idiom) {
  // A size or scale of zero or less keeps the previous value, while the idiom is always replaced.
  if (portraitSize.width > 0 && portraitSize.height > 0)
    size_ = portraitSize;
  if (scale > 0)
    scale_ = scale;
  idiom_ = idiom;
  for (auto& window : Window::windows())
    window->setFrame(bounds());
}

void Screen::setOrientation(InterfaceOrientation orientation) {
  // Unknown, or the orientation already in use, is ignored, so windows and observers hear only of
  // real changes.
  if (orientation == orientation_ || orientation == InterfaceOrientation::Unknown)
    return;
  orientation_ = orientation;
  for (auto& window : Window::windows())
    window->screenDidRotate();
  base::NotificationCenter::defaultCenter().post(kDeviceOrientationDidChangeNotification, this);
}

bool Screen::rotate() {
  // Portrait and upside down both turn to landscape right; either landscape turns to portrait.
  const InterfaceOrientation next = isLandscape(orientation_)
                                        ? InterfaceOrientation::Portrait
                                        : InterfaceOrientation::LandscapeRight;
  // Turning the device turns the interface only where the controller on screen allows it: the
  // last one presented full screen over the key window's root, else the root.
  if (auto window = Window::keyWindow()) {
    auto shown = window->rootViewController();
    for (auto p = shown ? shown->presentedViewController() : nullptr; p;
         p = p->presentedViewController()) {
      // Only full-screen presentations count, but the walk continues past the others, so a
      // full-screen controller presented above a sheet still decides.
      if (p->modalPresentationStyle() == ModalPresentationStyle::FullScreen)
        shown = p;
    }
    // The controller must both allow autorotation and have the new orientation's bit in its mask.
    if (shown &&
        (!shown->shouldAutorotate() || !(shown->supportedInterfaceOrientations() & maskOf(next))))
      return false;
  }
  // With no key window, the screen turns without asking anyone.
  setOrientation(next);
  return true;
}

void Screen::reset() {
  // Windows are not resized and no notification is posted.
  size_ = {375, 667};
  scale_ = 2;
  idiom_ = UserInterfaceIdiom::Phone;
  orientation_ = InterfaceOrientation::Portrait;
}

}  // namespace ui
