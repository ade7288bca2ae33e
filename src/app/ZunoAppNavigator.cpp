/*
 * Builds the shell's routes from the app's own screens. The root routes pick a window with
 * appWindow and replace its root. The presenting routes show a screen modally from the caller's
 * screen, wrapped in its own navigation controller where needed. presentLiveRoom keeps a weak
 * reference to the live container, so holdCloseRequest can pass the window's close request to the
 * room while that container still exists. The constructor sets makeRoom as the container's room
 * maker.
 */
#include "app/ZunoAppNavigator.h"

#include "account/ZunoBaseNavigationController.h"
#include "account/ZunoLoginViewController.h"
#include "app/ZunoWindow.h"
#include "live_container/ZunoLiveViewController.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Application.h"
#include "prepare/ZunoPrepareViewController.h"
#include "room/ZunoHLiveViewController.h"
#include "room/ZunoVLiveViewController.h"
#include "user_centre/ZunoUserCenterViewController.h"
#include "user_centre/attestation/ZunoUserAttestationViewController.h"

namespace {

// Hands the live container's end figures to the screen that presented it, which keeps this
// link alive while the broadcast runs.
class LiveRoomLink : public ZunoLiveViewDelegate {
 public:
  explicit LiveRoomLink(std::function<void(const ZunoEndFigures&)> onStopped)
      : onStopped_(std::move(onStopped)) {}
  void userLiveStopedWithData(const ZunoEndFigures& figures) override {
    if (onStopped_)
      onStopped_(figures);
  }

 private:
  std::function<void(const ZunoEndFigures&)> onStopped_;
};

}  // namespace

// The key window is used only when it is a ZunoWindow; otherwise the process's ZunoWindow is used,
// and that may be null.
std::shared_ptr<ZunoWindow> ZunoAppNavigator::appWindow() {
  if (auto window = std::dynamic_pointer_cast<ZunoWindow>(ui::Application::shared().keyWindow()))
    return window;
  return ZunoWindow::current();
}

void ZunoAppNavigator::showAsRoot(std::shared_ptr<ui::ViewController> controller) {
  auto window = appWindow();
  // With no window there is nothing to show the screen in, so the root is left as it is.
  if (!window)
    return;
  window->setRootViewController(std::move(controller));
  // This runs after the root is set, so the window that becomes key shows the new screen.
  window->makeKeyAndVisible();
}

void ZunoAppNavigator::showLoginAsRoot() {
  BASE_DCHECK_MAIN_THREAD();
  showAsRoot(std::make_shared<ZunoLoginViewController>());
}

void ZunoAppNavigator::showAfterLoginAsRoot() {
  BASE_DCHECK_MAIN_THREAD();
  showAsRoot(std::make_shared<ZunoPrepareViewController>());
}

void ZunoAppNavigator::presentAfterLogin(ui::ViewController& from,
                                         std::function<void()> completion) {
  BASE_DCHECK_MAIN_THREAD();
  from.presentViewController(std::make_shared<ZunoPrepareViewController>(), true,
                             std::move(completion));
}

void ZunoAppNavigator::returnToLogin(const std::shared_ptr<ui::ViewController>& from) {
  BASE_DCHECK_MAIN_THREAD();
  auto window = appWindow();
  if (!window)
    return;
  auto login = std::dynamic_pointer_cast<ZunoLoginViewController>(window->rootViewController());
  // If login is already the root, the session screens were presented from it, so dismissing them
  // returns to it. Otherwise a fresh login screen replaces the root.
  if (login) {
    // The session began on the login screen, which presented this one.
    if (from)
      from->dismissViewController(false);
  } else {
    login = std::make_shared<ZunoLoginViewController>();
    showAsRoot(login);
  }
  // Both branches reach this line, so the existing or the new login screen is told. With no window
  // the method returns early and no login screen is told.
  login->didLogOut();
}

void ZunoAppNavigator::presentUserCenter(ui::ViewController& from, std::function<void()> onLogout) {
  BASE_DCHECK_MAIN_THREAD();
  auto centre = ZunoUserCenterViewController::make(std::move(onLogout));
  from.presentViewController(ZunoBaseNavigationController::make(centre), true);
}

void ZunoAppNavigator::presentAttestation(ui::ViewController& from) {
  BASE_DCHECK_MAIN_THREAD();
  auto attestation = std::make_shared<ZunoUserAttestationViewController>();
  // The attestation screen is marked as presented and then wrapped in a navigation controller of
  // its own.
  attestation->setIsPresent(true);
  from.presentViewController(ZunoBaseNavigationController::make(attestation), true);
}

ZunoAppNavigator::ZunoAppNavigator() {
  ZunoLiveViewController::setRoomMaker(&ZunoAppNavigator::makeRoom);
}

std::shared_ptr<ZunoLiveRoomInterface> ZunoAppNavigator::makeRoom(bool vertical) {
  if (vertical)
    return ZunoVLiveViewController::make();
  return ZunoHLiveViewController::make();
}

std::shared_ptr<void> ZunoAppNavigator::presentLiveRoom(
    ui::ViewController& from,
    std::shared_ptr<ZunoBroadcastState> state,
    std::function<void(const ZunoEndFigures& figures)> onStopped) {
  BASE_DCHECK_MAIN_THREAD();
  // The link owns onStopped, and the container gets it as its delegate. The caller keeps the
  // returned link alive for the length of the broadcast.
  auto link = std::make_shared<LiveRoomLink>(std::move(onStopped));
  auto container = std::make_shared<ZunoLiveViewController>();
  container->setBroadcastState(std::move(state));
  container->setDelegate(link);
  container->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
  from.presentViewController(container, true);
  // This is a weak reference, so the navigator never keeps a dismissed container alive. Once the
  // container is released, holdCloseRequest finds nothing.
  liveContainer_ = container;
  return link;
}

bool ZunoAppNavigator::holdCloseRequest(std::function<void()> close) {
  BASE_DCHECK_MAIN_THREAD();
  auto container = liveContainer_.lock();
  auto room = container ? container->viewController() : nullptr;
  // This answers false when there is no container, no room, or the room declines. In that case
  // `close` is not run here.
  return room && room->holdCloseRequest(std::move(close));
}

std::shared_ptr<ui::Window> ZunoAppNavigator::overlayWindow() const {
  BASE_DCHECK_MAIN_THREAD();
  // The overlay always uses the process's ZunoWindow, even when another window is key.
  return ZunoWindow::current();
}
