/*
 * Converts a touch's stored window-coordinate points into a view's coordinates; with no view, the
 * window coordinates come back unchanged.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace ui {

gfx::Point Touch::locationInView(const View* view) const {
  return view ? view->convertPointFrom(location_, nullptr) : location_;
}

gfx::Point Touch::previousLocationInView(const View* view) const {
  return view ? view->convertPointFrom(previous_, nullptr) : previous_;
}

}  // namespace ui
