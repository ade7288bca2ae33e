#pragma once

#include <cstdint>

#include "platform/ui/Application.h"

// The program's application class (the program's entry names it). Remote-control events
// (headset buttons, lock-screen controls) reach the application object; this one takes them
// and drops them, so they do not travel further.
class RemoteApplication : public ui::Application {
 public:
  static constexpr int64_t kEventTypeRemoteControl = 2;

  bool canBecomeFirstResponder() const override { return true; }
  // Reads the event's type and, for a remote-control event, its subtype; does nothing else.
  void remoteControlReceivedWithEvent(int64_t type, int64_t subtype);
  int64_t eventsReceived() const { return received_; }

 private:
  int64_t received_ = 0;
};
