#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Label.h"

// Small builders the rooms' panels share.
class ZunoPanelKit {
 public:
  // A white one-line label in the app font.
  static std::shared_ptr<ui::Label> whiteLabel(const gfx::Rect& frame,
                                               double fontSize,
                                               std::string text,
                                               gfx::TextAlignment alignment);
  // The texts of a reply's list: text elements as they are, numbers as their text, anything
  // else skipped. nullopt when `list` is not an array at all.
  static std::optional<std::vector<std::string>> textList(const base::Value& list);
};
