#pragma once

#include <functional>
#include <memory>

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

// The screens the prepare screen opens, which live in other screen libraries: the application
// shell fills these in at start-up (tests may put their own). An empty route does nothing.
// Main thread only.
struct ZunoPrepareNavigation {
  // The user centre in the app's navigation controller, presented from `from` with animation;
  // `onLogout` runs after the anchor logged out there and the user centre has gone.
  std::function<void(ui::ViewController& from, std::function<void()> onLogout)> openUserCenter;
  // The identity attestation screen (with its own back button) in a navigation controller,
  // presented from `from` with animation.
  std::function<void(ui::ViewController& from)> openAttestation;
  // The live container, presented from `from` with a cross-dissolve; it runs the broadcast and
  // hands every delivery of the end figures to `onStopped`. The answer keeps the link to the
  // container alive: hold it while the broadcast runs.
  std::function<std::shared_ptr<void>(ui::ViewController& from,
                                      std::function<void(const base::Value& figures)> onStopped)>
      openLiveRoom;
  // After a log-out: back to the login screen (dismissing `from` when the login screen
  // presented it, else a new login screen as the window's root).
  std::function<void(ui::ViewController& from)> showLogin;

  static ZunoPrepareNavigation& shared();
};
