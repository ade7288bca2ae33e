#pragma once

#include "platform/ui/ViewController.h"

// The one place that opens the two phone flows from the login screen, each as a new
// navigation stack presented modally: registration, and password reset. Both flows close
// themselves; one that ends with a new password tells the login screen through
// ZunoLiveRegisterSuccessNotification.
class ZunoPhoneFlows {
 public:
  static void presentRegistration(ui::ViewController& from);
  static void presentPasswordReset(ui::ViewController& from);
};
