/*
 * Small static helpers: a view drawn into an image at its bounds' size and the main screen's
 * scale, a web picture loaded through ZunoWebImage, and a colour unpacked from a packed integer.
 */
#include "uikit/ZunoUnity.h"

#include "platform/gfx/ImageContext.h"
#include "platform/ui/Screen.h"
#include "uikit/ZunoWebImage.h"

gfx::ImagePtr ZunoUnity::convertViewToImage(ui::View& view) {
  const gfx::Size size = view.bounds().size;
  return gfx::ImageContext::draw(size, ui::Screen::main().scale(),
                                 [&](gfx::Canvas& canvas) { view.renderContent(canvas); });
}

void ZunoUnity::zn_setImageWithURL(const std::shared_ptr<ui::ImageView>& view,
                                   const std::string& url) {
  ZunoWebImage::setImage(view, url, nullptr, ZunoWebImage::RetryFailed | ZunoWebImage::LowPriority);
}

gfx::Color ZunoUnity::colorFromValue(uint64_t value) {
  // For example, 0x1E90FF gives red 30/255, green 144/255 and blue 255/255; any bits above the low
  // 24 are dropped.
  const float r = static_cast<float>((value >> 16) & 0xff) / 255.0f;
  const float g = static_cast<float>((value >> 8) & 0xff) / 255.0f;
  const float b = static_cast<float>(value & 0xff) / 255.0f;
  return gfx::Color(r, g, b, 1.0);
}
