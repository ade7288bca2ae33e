/*
 * Shows the poster that follows the splash. viewDidLoad builds a tappable full-screen image, an
 * ignore button and a skip button. It also starts a repeating one-second timer that counts time_
 * down from kSeconds. The countdown reaching zero, ignore and skip each stop the timer and ask the
 * app's window to switch its root. A tap opens the store page and leaves the poster up. Every
 * action and the timer hold the controller weakly, and the status bar is hidden while the poster
 * shows.
 */
#include "app/ZunoPosterViewController.h"

#include <algorithm>

#include "app/ZunoWindow.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "uikit/ZunoFont.h"

ZunoPosterViewController::~ZunoPosterViewController() {
  // The timer holds the controller only weakly but stays scheduled, so it is invalidated when the
  // poster goes before the count ends.
  if (jumpTimer_)
    jumpTimer_->invalidate();
}

std::string ZunoPosterViewController::posterImageName() {
  auto& screen = ui::Screen::main();
  if (screen.idiom() != ui::UserInterfaceIdiom::Phone)
    return "poster_ip6";
  gfx::Size size = screen.bounds().size;
  // For example, 320×568 points gives 568 and so "poster_ip5", while 375×667 gives "poster_ip6". A
  // screen that is not a phone always gets "poster_ip6".
  return std::max(size.width, size.height) == 568 ? "poster_ip5" : "poster_ip6";
}

void ZunoPosterViewController::viewDidLoad() {
  createPosterView();
}

void ZunoPosterViewController::createPosterView() {
  auto root = view();
  // Binding weakly keeps the gesture, the buttons and the timer from keeping the controller alive.
  std::weak_ptr<ZunoPosterViewController> weak =
      std::static_pointer_cast<ZunoPosterViewController>(shared_from_this());

  auto poster = std::make_shared<ui::ImageView>(
      gfx::Image::named(posterImageName(), ui::Screen::main().scale()));
  poster->setFrame(root->bounds());
  poster->setContentMode(ui::ContentMode::ScaleAspectFill);
  poster->setClipsToBounds(true);
  poster->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  poster->setUserInteractionEnabled(true);
  poster->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>(base::bindWeak(
      weak, [](ZunoPosterViewController& self, ui::GestureRecognizer&) { self.jumpToPoster(); })));
  root->addSubview(poster);
  posterView_ = poster;

  auto style = [](ui::Button& button, const std::string& title) {
    button.setTitle(title);
    button.setTitleColor(gfx::Color::whiteColor());
    button.titleLabel()->setFont(ZunoFont::fontWithSize(11));
    button.setBackgroundColor(gfx::Color::rgb(0, 0, 0, 0.7));
    button.setCornerRadius(15);
  };

  auto ignore = ui::Button::make();
  style(*ignore, "不再提示");
  ignore->setFrame({10, 10, 67, 30});
  ignore->addAction(base::bindWeak(weak, [](ZunoPosterViewController& self, ui::Control&,
                                            uint32_t) { self.ignorePoster(); }),
                    ui::ControlEventTouchUpInside);
  root->addSubview(ignore);
  ignoreBtn_ = ignore;

  // The count is reset here, so a view that loads again starts from the full count.
  time_ = kSeconds;

  auto skip = ui::Button::make();
  style(*skip, "跳过3s");
  // The button sits 10 points from the right edge, so a width of 375 gives x = 298. The flexible
  // left margin keeps it at the right on resize.
  skip->setFrame({root->bounds().size.width - 10 - 67, 10, 67, 30});
  skip->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
  skip->addAction(base::bindWeak(weak, [](ZunoPosterViewController& self, ui::Control&,
                                          uint32_t) { self.jumpToLogin(); }),
                  ui::ControlEventTouchUpInside);
  root->addSubview(skip);
  jumpBtn_ = skip;

  // Common modes: the countdown goes on while a touch is tracked.
  jumpTimer_ = base::Timer::scheduled(
      1.0, true,
      base::bindWeak(
          weak, [](ZunoPosterViewController& self, base::Timer&) { self.reloadJumpBtnTitle(); }),
      base::RunLoopMode::Common);
}

void ZunoPosterViewController::reloadJumpBtnTitle() {
  // Trace with kSeconds = 3: the ticks give 2, 1, then 0, and at 0 the title reads "跳过0s" and the
  // root switches.
  time_ -= 1;
  if (auto button = jumpBtn())
    button->setTitle("跳过" + std::to_string(time_) + "s");
  if (time_ < 1) {
    // The root switches before the timer stops, and stopTimer clears jumpTimer_, so no later tick
    // follows.
    exchangeRootViewController();
    stopTimer();
  }
}

void ZunoPosterViewController::stopTimer() {
  if (jumpTimer_) {
    jumpTimer_->invalidate();
    jumpTimer_.reset();
  }
}

void ZunoPosterViewController::ignorePoster() {
  // The setting is written before leaving, so the poster is marked as ignored even if the switch
  // finds no window.
  ZunoLiveConfig::sharedConfig().setIgnorePoster(true);
  stopTimer();
  exchangeRootViewController();
}

void ZunoPosterViewController::jumpToLogin() {
  stopTimer();
  exchangeRootViewController();
}

void ZunoPosterViewController::jumpToPoster() {
  ui::Application::shared().openURL(kStoreLink);
}

void ZunoPosterViewController::exchangeRootViewController() {
  // This uses the same window choice as the navigator. With neither window the poster stays up,
  // but the timer is already stopped.
  if (auto window = std::dynamic_pointer_cast<ZunoWindow>(ui::Application::shared().keyWindow()))
    window->switchRootViewController();
  else if (auto any = ZunoWindow::current())
    any->switchRootViewController();
}

void ZunoPosterViewController::viewWillAppear(bool animated) {
  (void)animated;
  // The status bar is hidden here and shown again in viewWillDisappear.
  ui::Application::shared().setStatusBarHidden(true);
}

void ZunoPosterViewController::viewWillDisappear(bool animated) {
  (void)animated;
  ui::Application::shared().setStatusBarHidden(false);
}
