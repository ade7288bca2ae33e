#pragma once

#include <functional>
#include <memory>

#include "live_container/ZunoLiveRoomInterface.h"
#include "navigation/ZunoNavigator.h"

class ZunoLiveViewController;
class ZunoWindow;

// The shell's navigator: the routes of ZunoNavigator made with the app's own screens and its
// window. The window is the key window when that is the app's, else the app's window of the
// running process (ZunoWindow::current()); with no window the root routes do nothing.
// ZunoAppDelegate sets one as the shared navigator at start-up. Main thread only.
class ZunoAppNavigator : public ZunoNavigator {
 public:
  // Installs the live container's room maker: the shell is the one place that knows both rooms.
  ZunoAppNavigator();
  // The room for a portrait (true) or landscape broadcast.
  static std::shared_ptr<ZunoLiveRoomInterface> makeRoom(bool vertical);

  void showLoginAsRoot() override;
  void showAfterLoginAsRoot() override;
  void presentAfterLogin(ui::ViewController& from, std::function<void()> completion) override;
  void returnToLogin(const std::shared_ptr<ui::ViewController>& from) override;
  void presentUserCenter(ui::ViewController& from, std::function<void()> onLogout) override;
  void presentAttestation(ui::ViewController& from) override;
  std::shared_ptr<void> presentLiveRoom(
      ui::ViewController& from,
      std::shared_ptr<ZunoBroadcastState> state,
      std::function<void(const ZunoEndFigures& figures)> onStopped) override;
  std::shared_ptr<ui::Window> overlayWindow() const override;

  // The app's window was asked to close: the room of the broadcast this navigator presented,
  // while on the air, takes the request over (ZunoLiveRoomInterface::holdCloseRequest) and
  // runs `close` once the anchor has ended the broadcast. Answers whether it did.
  bool holdCloseRequest(std::function<void()> close);

 private:
  static std::shared_ptr<ZunoWindow> appWindow();
  static void showAsRoot(std::shared_ptr<ui::ViewController> controller);

  std::weak_ptr<ZunoLiveViewController> liveContainer_;
};
