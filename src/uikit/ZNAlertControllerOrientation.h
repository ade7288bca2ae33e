#pragma once

#include <cstdint>

#include "platform/ui/Screen.h"

// Every alert controller the process shows allows portrait only, whoever makes it.
class ZNAlertControllerOrientation {
 public:
  static constexpr uint32_t supportedInterfaceOrientations() {
    return ui::InterfaceOrientationMaskPortrait;
  }
};
