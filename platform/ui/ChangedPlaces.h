#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/gfx/Region.h"

namespace ui {

// The places of a composed window's layers to draw again, in window points: for each layer a
// region (gfx::Region's rule), or all of it. Main thread only, as the window that holds it.
class ChangedPlaces {
 public:
  static constexpr size_t kMostLayers = 4;

  // Every layer is to be drawn whole.
  void markAll();
  // Whether every layer is.
  bool isAll() const;
  // `rect` of layers `first` to `last` (cut to the layers there may be).
  void mark(const gfx::Rect& rect, size_t first, size_t last);
  // Layer `layer`'s places to draw again (`whole` when all of it is), and forgets them.
  gfx::Region take(size_t layer, const gfx::Rect& whole);

 private:
  std::array<gfx::Region, kMostLayers> places_;
  std::array<bool, kMostLayers> all_{true, true, true, true};
};

}  // namespace ui
