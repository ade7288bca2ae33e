#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/ui/Slider.h"
#include "platform/ui/Window.h"

// The wheel over a room panel's slider, one notch at a time, as an anchor at a desktop turns it.
namespace slidernotches {

// A slider of a room's setting panel: the tool that opens its panel, the panel's steps (0 for a
// continuous slider), the slider and what the panel shows of its value.
struct PanelSlider {
  const char* name;
  int64_t tool;
  double step;
  std::function<std::shared_ptr<ui::Slider>()> slider;
  std::function<std::string()> shown;
};

// How far a continuous slider's thumb moves on the screen at the least for a notch to show.
constexpr double kVisibleNotch = 4;

// Turns the wheel over `slider` (the view under the pointer in `window`) down to its bottom, then
// one notch at a time up to its top and down again, and expects every notch on the way to show:
// the value of a slider of steps (`step` > 0, snapped to them by its panel) moves by exactly one
// step, a continuous slider's thumb moves kVisibleNotch points on the screen at the least, and
// what the panel shows of the value (`shown`) changes. At either end a further notch moves
// nothing.
inline void expectEveryNotchShows(ui::Window& window,
                                  const std::shared_ptr<ui::Slider>& slider,
                                  double step,
                                  const std::function<std::string()>& shown) {
  ASSERT_TRUE(slider && slider->window());
  window.layoutIfNeeded();
  const gfx::Point centre = slider->convertPointTo(slider->bounds().center(), nullptr);
  const auto hit = window.hitTest(centre);
  ASSERT_TRUE(hit && (hit == slider || hit->isDescendantOf(slider.get())))
      << "the pointer over the slider is over " << (hit ? hit->className() : "nothing");
  const auto thumb = [&] { return slider->convertPointTo(slider->thumbRect().center(), nullptr); };
  const double bottom = slider->minimumValue(), top = slider->maximumValue();
  for (int i = 0; i < 100 && slider->value() > bottom; ++i)
    window.sendWheel(centre, -1);
  ASSERT_EQ(slider->value(), bottom) << "the wheel did not take it down to its bottom";
  for (const double turn : {1.0, -1.0}) {
    SCOPED_TRACE(turn > 0 ? "up" : "down");
    const double end = turn > 0 ? top : bottom;
    int notches = 0;
    while (slider->value() != end && notches < 100) {
      const double value = slider->value();
      const gfx::Point before = thumb();
      const std::string text = shown();
      EXPECT_TRUE(window.sendWheel(centre, turn));
      ++notches;
      if (slider->value() == value) {
        ADD_FAILURE() << "notch " << notches << " from " << value << " moved nothing";
        return;
      }
      if (step > 0) {
        EXPECT_NEAR(slider->value(), value + turn * step, 1e-9) << "notch " << notches;
      } else {
        const gfx::Point after = thumb();
        EXPECT_GE(std::hypot(after.x - before.x, after.y - before.y), kVisibleNotch)
            << "notch " << notches << " from " << value;
      }
      EXPECT_NE(shown(), text) << "notch " << notches << " from " << value;
    }
    if (step > 0) {
      EXPECT_EQ(notches, std::lround((top - bottom) / step));
    }
    const std::string text = shown();
    EXPECT_TRUE(window.sendWheel(centre, turn));
    EXPECT_EQ(slider->value(), end);
    EXPECT_EQ(shown(), text);
  }
}

}  // namespace slidernotches
