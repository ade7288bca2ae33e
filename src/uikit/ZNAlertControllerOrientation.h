#pragma once

#include <cstdint>

#include "platform/ui/Screen.h"

// Every alert controller the process shows allows portrait only, whoever makes it. The
// toolkit's ui::AlertController does not override the view controller's orientation answer,
// whose default is this same portrait-only mask, so the rule holds for every alert controller
// without a subclass; the kit's tests check the two stay equal.
class ZNAlertControllerOrientation {
 public:
  static constexpr uint32_t supportedInterfaceOrientations() {
    return ui::InterfaceOrientationMaskPortrait;
  }
};
