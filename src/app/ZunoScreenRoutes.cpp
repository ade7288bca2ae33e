/*
 * Fills the prepare screen's shared ZunoPrepareNavigation with four routes, as lambdas that
 * capture nothing. Three of them present modally from the screen passed in. showLogin instead
 * returns to the login screen, either by dismissing or by replacing the window's root.
 */
#include "app/ZunoScreenRoutes.h"

#include "account/ZunoBaseNavigationController.h"
#include "account/ZunoLoginViewController.h"
#include "app/ZunoWindow.h"
#include "iPhone/Live/Controller/ZunoLiveViewController.h"
#include "iPhone/UserInfo/Attestation/AttestationView/ZunoUserAttestationViewController.h"
#include "iPhone/UserInfo/ZunoUserCenterViewController.h"
#include "platform/ui/Application.h"
#include "prepare/ZunoPrepareNavigation.h"

namespace {

// Hands the container's end figures to the prepare screen, which keeps this link alive.
class LiveRoomLink : public ZunoLiveViewDelegate {
 public:
  explicit LiveRoomLink(std::function<void(const base::Value&)> onStopped)
      : onStopped_(std::move(onStopped)) {}
  void userLiveStopedWithData(const base::Value& figures) override {
    if (onStopped_)
      onStopped_(figures);
  }

 private:
  std::function<void(const base::Value&)> onStopped_;
};

}  // namespace

void ZunoScreenRoutes::install() {
  auto& prepare = ZunoPrepareNavigation::shared();
  prepare.openUserCenter = [](ui::ViewController& from, std::function<void()> onLogout) {
    auto centre = ZunoUserCenterViewController::make(std::move(onLogout));
    from.presentViewController(ZunoBaseNavigationController::make(centre), true);
  };
  prepare.openAttestation = [](ui::ViewController& from) {
    auto attestation = std::make_shared<ZunoUserAttestationViewController>();
    attestation->setIsPresent(true);
    from.presentViewController(ZunoBaseNavigationController::make(attestation), true);
  };
  prepare.openLiveRoom = [](ui::ViewController& from,
                            std::function<void(const base::Value&)> onStopped)
      -> std::shared_ptr<void> {
    // The link owns onStopped, and the container takes it as its delegate. The prepare screen
    // keeps the returned link alive.
    auto link = std::make_shared<LiveRoomLink>(std::move(onStopped));
    auto container = std::make_shared<ZunoLiveViewController>();
    container->setDelegate(link);
    container->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
    from.presentViewController(container, true);
    return link;
  };
  prepare.showLogin = [](ui::ViewController& from) {
    // The key window is used when it is a ZunoWindow, else the process's window. With neither,
    // nothing happens.
    auto window = std::dynamic_pointer_cast<ZunoWindow>(ui::Application::shared().keyWindow());
    if (!window)
      window = ZunoWindow::current();
    if (!window)
      return;
    // If login is already the root, it presented the prepare screen, so an unanimated dismiss
    // returns to it. Otherwise a fresh login screen becomes the root.
    if (std::dynamic_pointer_cast<ZunoLoginViewController>(window->rootViewController())) {
      // The session began on the login screen, which presented the prepare screen.
      from.dismissViewController(false);
    } else {
      window->setRootViewController(std::make_shared<ZunoLoginViewController>());
      window->makeKeyAndVisible();
    }
  };
}
