/*
 * Styles the bar in viewDidLoad, and on each push over an existing screen installs a custom back
 * button and turns the swipe-back gesture off. The controller is its own navigation delegate, so
 * didShowViewController turns the gesture back on once the pushed screen is shown. The rotation
 * and status bar calls pass through to the top screen, with fixed answers when the stack is empty.
 */
#include "account/ZunoBaseNavigationController.h"

#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Screen.h"

std::shared_ptr<ZunoBaseNavigationController> ZunoBaseNavigationController::make(
    std::shared_ptr<ui::ViewController> root) {
  auto nav = std::make_shared<ZunoBaseNavigationController>(std::move(root));
  // The delegate needs a shared pointer to the controller, which shared_from_this cannot give
  // inside the constructor. So make sets it right after construction, and viewDidLoad sets it
  // again.
  nav->setDelegate(std::static_pointer_cast<ZunoBaseNavigationController>(nav->shared_from_this()));
  return nav;
}

ZunoBaseNavigationController::ZunoBaseNavigationController(std::shared_ptr<ui::ViewController> root)
    : ui::NavigationController(std::move(root)) {}

void ZunoBaseNavigationController::viewDidLoad() {
  ui::NavigationController::viewDidLoad();
  if (auto bar = navigationBar()) {
    bar->setBarTintColor(kBarTint);
    bar->setTitleColor(gfx::Color::whiteColor());
    bar->setTitleFont(gfx::Font::systemFont(17));
  }
  setDelegate(std::static_pointer_cast<ZunoBaseNavigationController>(shared_from_this()));
}

void ZunoBaseNavigationController::pushViewController(
    std::shared_ptr<ui::ViewController> controller,
    bool animated) {
  // The first screen pushed onto an empty stack gets no back button; a null controller is passed
  // on untouched.
  if (!viewControllers().empty() && controller)
    controller->navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withCustomView(createBackView()));
  if (auto gesture = interactivePopGestureRecognizer())
    gesture->setEnabled(false);
  ui::NavigationController::pushViewController(std::move(controller), animated);
}

void ZunoBaseNavigationController::didShowViewController(ui::NavigationController& nav,
                                                         ui::ViewController& vc,
                                                         bool animated) {
  (void)nav;
  (void)vc;
  (void)animated;
  if (auto gesture = interactivePopGestureRecognizer())
    gesture->setEnabled(true);
}

std::shared_ptr<ui::Button> ZunoBaseNavigationController::createBackView() {
  auto button = std::make_shared<ui::Button>(gfx::Rect{0, 0, 44, 30});
  button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
  auto image = gfx::Image::named("share_back", ui::Screen::main().scale());
  button->setImage(image);
  button->setImage(image, ui::ControlStateHighlighted);
  // The negative left inset moves the image 5 points further left than the left alignment puts it.
  button->setImageEdgeInsets({0, -5, 0, 0});
  std::weak_ptr<ZunoBaseNavigationController> weak =
      std::static_pointer_cast<ZunoBaseNavigationController>(shared_from_this());
  // The action holds the controller only weakly, so a button in a screen's bar does not keep the
  // controller alive.
  button->addAction(base::bindWeak(weak, [](ZunoBaseNavigationController& self, ui::Control&,
                                            uint32_t) { self.backView(); }),
                    ui::ControlEventTouchUpInside);
  return button;
}

void ZunoBaseNavigationController::backView() {
  popViewController(true);
}

ui::StatusBarStyle ZunoBaseNavigationController::preferredStatusBarStyle() const {
  // The top screen's own wish decides.
  auto top = topViewController();
  // With no top screen the answers are fixed: light status bar content here, and in the methods
  // below, rotation allowed, portrait only and portrait preferred.
  return top ? top->preferredStatusBarStyle() : ui::StatusBarStyle::LightContent;
}

bool ZunoBaseNavigationController::shouldAutorotate() const {
  auto top = topViewController();
  return top ? top->shouldAutorotate() : true;
}

uint32_t ZunoBaseNavigationController::supportedInterfaceOrientations() const {
  auto top = topViewController();
  return top ? top->supportedInterfaceOrientations() : ui::InterfaceOrientationMaskPortrait;
}

ui::InterfaceOrientation
ZunoBaseNavigationController::preferredInterfaceOrientationForPresentation() const {
  auto top = topViewController();
  return top ? top->preferredInterfaceOrientationForPresentation()
             : ui::InterfaceOrientation::Portrait;
}
