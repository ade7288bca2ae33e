#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// A text-only heads-up message over a view: white text of any number of lines on a black
// rounded box in the middle of the view, fading out after the given time. Touches pass
// through. Several may show at once; each removes itself. Main thread only.
class ZunoTextToast : public ui::View {
 public:
  static constexpr double kFadeDuration = 0.3;

  // Shows `text` over `view` for `duration` seconds; answers the toast (tests).
  static std::shared_ptr<ZunoTextToast> show(ui::View& view,
                                             const std::string& text,
                                             double duration);
  ZunoTextToast() = default;
  std::string className() const override { return "ZunoTextToast"; }

  std::shared_ptr<ui::Label> label() const { return label_; }
  std::shared_ptr<ui::View> bezel() const { return bezel_; }

 private:
  std::shared_ptr<ui::View> bezel_;
  std::shared_ptr<ui::Label> label_;
};
