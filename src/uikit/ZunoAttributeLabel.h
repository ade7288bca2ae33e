#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/Label.h"

// A preset label of attributed text: clear background, grey text (white level 0.6), the app font
// of 12 points, one line, text at the top of its bounds.
class ZunoAttributeLabel : public ui::Label {
 public:
  enum class VerticalAlignment { Top, Middle, Bottom };

  explicit ZunoAttributeLabel(const gfx::Rect& frame = {});
  std::string className() const override { return "ZunoAttributeLabel"; }

  void setFontSize(int32_t size);
  VerticalAlignment verticalAlignment() const { return verticalAlignment_; }
  void setVerticalAlignment(VerticalAlignment alignment);

  void draw(gfx::Canvas& canvas) override;

 private:
  VerticalAlignment verticalAlignment_ = VerticalAlignment::Top;
};
