#pragma once

#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/View.h"

// The message strip along the bottom of a cover header (user centre and room covers): a
// translucent blue bar, 25 points high and empty until the first message; a message shows
// right-aligned, wraps, and makes the bar its text's height + 5. Main thread only.
class ZunoCoverToastBar : public ui::View {
 public:
  static constexpr double kEmptyHeight = 25;

  // A bar laid along the bottom of `header`, its text wrapping within `maxTextWidth`.
  static std::shared_ptr<ZunoCoverToastBar> attach(ui::View& header, double maxTextWidth);
  ZunoCoverToastBar() = default;
  std::string className() const override { return "ZunoCoverToastBar"; }

  void showMessage(const std::string& text);
  // Hides or shows the bar and its text together.
  void setBarHidden(bool hidden);
  std::shared_ptr<ui::Label> label() const { return label_; }

 private:
  void place(double height);

  std::shared_ptr<ui::Label> label_;
};
