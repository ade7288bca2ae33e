#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/ZunoError.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

// Small builders the user-centre screens share: the "share_back" back buttons, plain labels,
// the JPEG encodings of uploaded pictures. Main thread only.
class ZunoUserInfoKit {
 public:
  // A custom button with `image` for the normal and highlighted states, sending `action` on
  // touch-up-inside.
  static std::shared_ptr<ui::Button> imageButton(const gfx::Rect& frame,
                                                 const std::string& image,
                                                 std::function<void()> action);
  // The left-aligned "share_back" bar button: 45 x 30, image inset -5 on the left.
  static std::shared_ptr<ui::Button> barBackButton(std::function<void()> action);
  // The "share_back" button of a screen's own top bar: `width` x 44, the image vertically
  // centred and `left` points in from the left.
  static std::shared_ptr<ui::Button> topBarBackButton(double width,
                                                      double left,
                                                      std::function<void()> action,
                                                      const std::string& image = "share_back");
  static std::shared_ptr<ui::Label> label(double fontSize,
                                          gfx::Color color,
                                          gfx::TextAlignment alignment = gfx::TextAlignment::Left,
                                          std::string text = {});
  // The text a screen shows for a failed request: the server's "m_msg", else the error's own.
  static std::string errorMessage(const ZunoErrorPtr& error);
  // The shorter side of the main screen, in points.
  static double shorterScreenSide();
  // The app's picture `name` at the main screen's scale.
  static gfx::ImagePtr screenImage(const char* name);
  // The height for a label that shows a figure: at least `designed`, and never less than the
  // label's own line, which is what a comma's tail needs (cut off, 1,024 reads as "1.024"). The
  // label keeps the top it is given; only its bottom moves.
  static double figureHeight(const ui::Label& label, double designed);
  // Hands a web link to the system browser. When the system cannot open it, now or once its
  // browser command has answered, the HUD error shows `failure` followed by the reason
  // (touches blocked meanwhile unless `interaction`).
  static void openLink(const std::string& url, const std::string& failure, bool interaction);
  // The JPEG bytes of `image` at `quality`; empty when encoding fails.
  static std::string jpeg(const gfx::Image& image, double quality);
};
