#pragma once

#include <memory>

#include "platform/ui/Label.h"

// A deep copy of a label: a new label with the same frame, text and look.
class ZunoLabelCopy {
 public:
  static std::shared_ptr<ui::Label> deepClone(const ui::Label& label);
};
