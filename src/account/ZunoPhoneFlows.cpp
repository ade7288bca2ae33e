/*
 * Builds each flow's stack around a ZunoRegisterViewController, plain for registration and
 * reset-flavoured for password reset, and presents it animated over the given screen.
 */
#include "account/ZunoPhoneFlows.h"

#include "account/ZunoBaseNavigationController.h"
#include "account/ZunoLoginViewController.h"
#include "account/ZunoRegisterViewController.h"
#include "platform/ui/NavigationBar.h"

void ZunoPhoneFlows::presentRegistration(ui::ViewController& from) {
  auto nav = ZunoBaseNavigationController::make(std::make_shared<ZunoRegisterViewController>());
  // Only the registration stack's bar is tinted.
  if (auto bar = nav->navigationBar())
    bar->setTintColor(ZunoLoginViewController::kNavigationBlue);
  from.presentViewController(nav, true);
}

void ZunoPhoneFlows::presentPasswordReset(ui::ViewController& from) {
  auto nav = ZunoBaseNavigationController::make(ZunoRegisterViewController::initWithReSetPWD());
  from.presentViewController(nav, true);
}
