#pragma once

#include <pango/pango.h>

namespace gfx {

// The Pango context of the calling thread, set up for device-independent measuring: unhinted
// outlines and metrics, fractional glyph positions, 72 units per inch so that a font's absolute
// size is its size in points. Pango objects are not shared between threads, so each thread has
// its own font map; one made before a font registration picks the new font up on its next use.
// Internal to the graphics library.
class TextEngine {
 public:
  static PangoContext* context();
};

}  // namespace gfx
