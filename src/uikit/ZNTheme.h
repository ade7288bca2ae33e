#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

class ZNUISlider;

// The theme kit's one styling entry point: a theme code and a style code set a control's
// colours, fonts, images and shape from the palette. setZNTheme picks the rule of the view's
// kind (button, label, the kit's slider, slider, any view), as each kind answers it itself.
class ZNTheme {
 public:
  // Style 0.
  static void setZNTheme(ui::View& view, int32_t theme);
  static void setZNTheme(ui::View& view, int32_t theme, int32_t style);

  // The rule of each kind.
  static void applyViewTheme(ui::View& view, int32_t theme, int32_t style);
  static void applyButtonTheme(ui::Button& button, int32_t theme, int32_t style);
  static void applyLabelTheme(ui::Label& label, int32_t theme, int32_t style);
  static void applySliderTheme(ui::Slider& slider, int32_t theme, int32_t style);
  static void applyKitSliderTheme(ZNUISlider& slider, int32_t theme, int32_t style);

  // The label's text becomes the duration text of the seconds.
  static void setTextWithTimeInterval(ui::Label& label, double seconds, int64_t style);
  // Track images of one colour. The kit's slider shows them as images; the platform's slider,
  // which draws tinted tracks, takes the colour as its tint.
  static void setMinimumTrackImageWithColor(ui::Slider& slider, gfx::Color color, uint32_t state);
  static void setMaximumTrackImageWithColor(ui::Slider& slider, gfx::Color color, uint32_t state);
  // Grey selection.
  static void setZNCommonStyle(ui::TableViewCell& cell);

  // Arrays of views: the same message to every element, in order.
  static void setZNTheme(const std::vector<std::shared_ptr<ui::View>>& views,
                         int32_t theme,
                         int32_t style);
  static void setHidden(const std::vector<std::shared_ptr<ui::View>>& views, bool hidden);
  static void setAlpha(const std::vector<std::shared_ptr<ui::View>>& views, double alpha);
  // True when every element is hidden (an empty array included).
  static bool isAllHidden(const std::vector<std::shared_ptr<ui::View>>& views);
};
