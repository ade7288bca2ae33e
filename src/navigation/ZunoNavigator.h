#pragma once

#include <functional>
#include <memory>

#include "model/ZunoBroadcastState.h"
#include "model/ZunoEndFigures.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

// The navigation seam: how one screen opens another without including it. Screens (account,
// prepare, and those to come) call the routes below; the app shell, the only library that knows
// every screen, implements them. There is one navigator per process: the shell sets it once
// at start-up with setShared(), before the first screen exists, and screens read it with
// shared() when they need to move on. A test that drives screens without the shell's start-up
// sets the shell's navigator (or a recording one) the same way.
//
// Adding a route: one pure virtual here, named after where it leads, taking the controller it
// starts from when the route presents or pushes; then its implementation in the shell. Screens
// never cast the window or make another library's controller themselves.
//
// Main thread only, like the screens that call it.
class ZunoNavigator {
 public:
  virtual ~ZunoNavigator() = default;

  // The process's navigator; null until the shell (or a test) set one.
  static std::shared_ptr<ZunoNavigator> shared();
  static void setShared(std::shared_ptr<ZunoNavigator> navigator);

  // A new login screen as the root of the app's window (cross-dissolving over the old root),
  // the window made key and visible.
  virtual void showLoginAsRoot() = 0;
  // A new screen after login as the root of the app's window, the window made key and visible.
  virtual void showAfterLoginAsRoot() = 0;
  // A new screen after login presented modally from `from` (the login screen once the login
  // succeeded); `completion` runs when the presentation is over.
  virtual void presentAfterLogin(ui::ViewController& from, std::function<void()> completion) = 0;
  // Leaves the screen after login for the login screen. When the login screen is the window's
  // root (it presented the screen after login), `from` is dismissed without animation and the
  // login screen shows again; otherwise a new login screen becomes the root. `from` may be
  // null (the screen is already gone): then only the second case does anything.
  virtual void returnToLogin(const std::shared_ptr<ui::ViewController>& from) = 0;
  // The user centre as the root of the app's navigation controller, presented from `from` with
  // animation; `onLogout` runs after the anchor logged out there and the user centre has gone.
  virtual void presentUserCenter(ui::ViewController& from, std::function<void()> onLogout) = 0;
  // The identity attestation screen, with its own back button, as the root of the app's
  // navigation controller, presented from `from` with animation.
  virtual void presentAttestation(ui::ViewController& from) = 0;
  // The live container, presented from `from` with a cross-dissolve: it runs the broadcast
  // whose state is `state` (in `Presented`) and hands every delivery of the end figures to
  // `onStopped`. The answer is the link between the
  // two: `from` holds it while the broadcast runs (the container holds its receiver weakly).
  virtual std::shared_ptr<void> presentLiveRoom(
      ui::ViewController& from,
      std::shared_ptr<ZunoBroadcastState> state,
      std::function<void(const ZunoEndFigures& figures)> onStopped) = 0;
  // The window that window-wide overlays (the picture captcha) are added to: the app's window,
  // or null when there is none.
  virtual std::shared_ptr<ui::Window> overlayWindow() const = 0;
};
