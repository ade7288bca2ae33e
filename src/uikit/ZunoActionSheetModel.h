#pragma once

#include <optional>
#include <string>

#include "platform/gfx/Color.h"

// One row of the action sheet. Option rows read the option fields and isDisabled; the cancel
// row reads the cancel fields.
class ZunoActionSheetModel {
 public:
  std::string optionTitle;
  std::optional<gfx::Color> optionColor;
  std::string cancelTitle;
  std::optional<gfx::Color> cancelColor;
  bool isDisabled = false;
};
