/*
 * Records which places of each layer to draw again, where a layer's whole-layer flag outranks its
 * region, and hands each layer's places out once through take.
 */
#include "platform/ui/ChangedPlaces.h"

#include <algorithm>

namespace ui {

void ChangedPlaces::markAll() {
  all_.fill(true);
  for (auto& p : places_)
    p.clear();
}

bool ChangedPlaces::isAll() const {
  return std::all_of(all_.begin(), all_.end(), [](bool all) { return all; });
}

void ChangedPlaces::mark(const gfx::Rect& rect, size_t first, size_t last) {
  // Layers past the last are dropped; a layer already marked whole ignores the rect.
  for (size_t layer = first; layer <= std::min(last, kMostLayers - 1); ++layer) {
    if (!all_[layer])
      places_[layer].add(rect);
  }
}

gfx::Region ChangedPlaces::take(size_t layer, const gfx::Rect& whole) {
  if (layer >= kMostLayers)
    return {};
  gfx::Region out;
  if (all_[layer])
    out.add(whole);
  else
    std::swap(out, places_[layer]);
  all_[layer] = false;
  places_[layer].clear();
  return out;
}

}  // namespace ui
