#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

// Small conversions the screens share: a view as an image, a web picture into an image view,
// a colour from 0xRRGGBB.
class ZunoUnity {
 public:
  // The view's content rendered at its bounds' size, not opaque, at the screen's scale.
  static gfx::ImagePtr convertViewToImage(ui::View& view);
  // Loads the URL's picture into the view with retry-failed and low-priority, no placeholder.
  static void zn_setImageWithURL(const std::shared_ptr<ui::ImageView>& view,
                                 const std::string& url);
  // An opaque colour of the value's three low bytes; each channel is masked to 0-255, so
  // higher bits never push red past full.
  static gfx::Color colorFromValue(uint64_t value);
};
