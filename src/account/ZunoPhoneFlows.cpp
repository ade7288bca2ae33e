#include "account/ZunoPhoneFlows.h"

#include "account/ZunoBaseNavigationController.h"
#include "account/ZunoRegisterViewController.h"

void ZunoPhoneFlows::presentRegistration(ui::ViewController& from) {
  auto nav = ZunoBaseNavigationController::make(std::make_shared<ZunoRegisterViewController>());
  from.presentViewController(nav, true);
}

void ZunoPhoneFlows::presentPasswordReset(ui::ViewController& from) {
  auto nav = ZunoBaseNavigationController::make(ZunoRegisterViewController::initWithReSetPWD());
  from.presentViewController(nav, true);
}
