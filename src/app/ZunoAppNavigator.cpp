#include "app/ZunoAppNavigator.h"

#include "account/ZunoBaseNavigationController.h"
#include "account/ZunoLoginViewController.h"
#include "app/ZunoWindow.h"
#include "iPhone/UserInfo/ZunoUserCenterViewController.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Application.h"
#include "prepare/ZunoPrepareViewController.h"

std::shared_ptr<ZunoWindow> ZunoAppNavigator::appWindow() {
  if (auto window = std::dynamic_pointer_cast<ZunoWindow>(ui::Application::shared().keyWindow()))
    return window;
  return ZunoWindow::current();
}

void ZunoAppNavigator::showAsRoot(std::shared_ptr<ui::ViewController> controller) {
  auto window = appWindow();
  if (!window)
    return;
  window->setRootViewController(std::move(controller));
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

void ZunoAppNavigator::presentUserCentre(ui::ViewController& from,
                                         std::function<void()> onLogout) {
  BASE_DCHECK_MAIN_THREAD();
  auto nav = ZunoBaseNavigationController::make(ZunoUserCenterViewController::make(std::move(onLogout)));
  auto& app = ui::Application::shared();
  // A landscape broadcaster's status bar stays away until the portrait user centre is up.
  if (!ZunoLiveConfig::sharedConfig().isLiveVertical())
    app.setStatusBarHidden(true);
  from.presentViewController(nav, true, [] { ui::Application::shared().setStatusBarHidden(false); });
}

void ZunoAppNavigator::returnToLogin(const std::shared_ptr<ui::ViewController>& from) {
  BASE_DCHECK_MAIN_THREAD();
  auto window = appWindow();
  if (!window)
    return;
  auto login = std::dynamic_pointer_cast<ZunoLoginViewController>(window->rootViewController());
  if (login) {
    // The session began on the login screen, which presented this one.
    if (from)
      from->dismissViewController(false);
  } else {
    login = std::make_shared<ZunoLoginViewController>();
    showAsRoot(login);
  }
  login->didLogOut();
}

std::shared_ptr<ui::Window> ZunoAppNavigator::overlayWindow() const {
  BASE_DCHECK_MAIN_THREAD();
  return ZunoWindow::current();
}
