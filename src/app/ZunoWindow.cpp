/*
 * Holds back the app's first screen until the launch splash has shown long enough and, optionally,
 * until work started at launch signals done. executeDataBgBlock runs the data block in the
 * background and hops to the main queue into armWait, which either goes straight to finishWait or
 * races the condition's signal against a timeout. finishWait then sleeps out the rest of the
 * splash time before installView runs the install block once. The same window swaps root screens,
 * picking login or the post-login screen from the stored access key.
 */
#include "app/ZunoWindow.h"

#include <algorithm>
#include <atomic>

#include "account/ZunoLoginViewController.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Application.h"
#include "prepare/ZunoPrepareViewController.h"
#include "service/ZunoApi.h"

// The callback is taken out under the lock and run outside it; a later signal returns early, so it
// runs at most once.
void ZunoWindowCondition::signal() {
  std::function<void()> then;
  {
    std::lock_guard lock(mutex_);
    if (signalled_)
      return;
    signalled_ = true;
    then = std::move(then_);
  }
  if (then)
    then();
}

bool ZunoWindowCondition::isSignalled() const {
  std::lock_guard lock(mutex_);
  return signalled_;
}

// A callback given before the signal replaces any stored earlier; after the signal it runs at once
// on the caller's thread.
void ZunoWindowCondition::onSignal(std::function<void()> then) {
  {
    std::lock_guard lock(mutex_);
    if (!signalled_) {
      then_ = std::move(then);
      return;
    }
  }
  then();
}

ZunoWindow::ZunoWindow(const gfx::Rect& frame) : ui::Window(frame) {}

ZunoWindowOperation ZunoWindow::operation() const {
  BASE_DCHECK_MAIN_THREAD();
  return operation_;
}

void ZunoWindow::executeDataBgBlock(DataBlock dataBlock, InstallBlock installBlock, double limit) {
  // Both limits are truncated to whole seconds: limit 2.7 gives splash 2 and longest max(3.7, 10)
  // = 10; limit 12.5 gives 12 and 13.
  splashTime_ = static_cast<int64_t>(limit);
  maxmunTime_ = static_cast<int64_t>(std::max(limit + 1, 10.0));
  viewInstallBlock_ = std::move(installBlock);
  condition_ = std::make_shared<ZunoWindowCondition>();

  std::weak_ptr<ZunoWindow> weak = std::static_pointer_cast<ZunoWindow>(shared_from_this());
  // Copies are captured so the background block reads no members of the window.
  auto condition = condition_;
  int64_t splash = splashTime_;
  int64_t longest = maxmunTime_;
  base::DispatchQueue::global(base::QueuePriority::Background)
      ->async([weak, dataBlock = std::move(dataBlock), condition, splash, longest] {
        // Without a data block there is no operation, and armWait goes straight to finishWait.
        ZunoWindowOperation operation = dataBlock ? dataBlock(condition) : nullptr;
        const double returned = base::Clock::current().monotonic();
        // Arming and scheduling are one main-queue step: whoever sees the wait armed finds its
        // timers in place, whatever the clock does meanwhile.
        base::DispatchQueue::main()->async([weak, operation, condition, returned, splash, longest] {
          if (auto self = weak.lock())
            self->armWait(operation, condition, returned + static_cast<double>(splash),
                          returned + static_cast<double>(longest));
        });
      });
}

void ZunoWindow::armWait(ZunoWindowOperation operation,
                         std::shared_ptr<ZunoWindowCondition> condition,
                         double deadline,
                         double waitEnd) {
  BASE_DCHECK_MAIN_THREAD();
  operation_ = operation;
  std::weak_ptr<ZunoWindow> weak = std::static_pointer_cast<ZunoWindow>(shared_from_this());
  if (!operation) {
    finishWait(deadline);
  } else {
    // Wait for the signal or the longest wait, whichever comes first; either goes on once, on
    // the main queue: a background thread never holds the window, which would otherwise be
    // released there when the app lets go of it meanwhile.
    auto once = std::make_shared<std::atomic<bool>>(false);
    // Whichever of the timeout and the signal comes first flips the flag; the second finds it set
    // and returns.
    auto proceed = [weak, deadline, once] {
      if (once->exchange(true))
        return;
      base::DispatchQueue::main()->async(
          base::bindWeak(weak, [deadline](ZunoWindow& self) { self.finishWait(deadline); }));
    };
    // Measured from the data block's return, like the splash deadline.
    const double left = std::max(0.0, waitEnd - base::Clock::current().monotonic());
    auto timeout =
        base::DispatchQueue::global(base::QueuePriority::Background)->after(left, proceed);
    // When the condition was signalled while the data block ran, this runs at once: the timeout is
    // cancelled and the install proceeds.
    condition->onSignal([proceed, timeout]() mutable {
      timeout.cancel();
      proceed();
    });
  }
  // Set only after the install is scheduled on either branch.
  armed_ = true;
}

void ZunoWindow::finishWait(double deadline) {
  BASE_DCHECK_MAIN_THREAD();
  // Sleep out the rest of the splash time, then install on the main queue.
  double left = std::max(0.0, deadline - base::Clock::current().monotonic());
  std::weak_ptr<ZunoWindow> weak = std::static_pointer_cast<ZunoWindow>(shared_from_this());
  auto install = [weak] {
    base::DispatchQueue::main()->async(base::bindWeak(weak, &ZunoWindow::installView));
  };
  // Example: with the deadline at the return time plus 2 s and the signal 5 s after the return,
  // left is 0 and the install is posted at once; otherwise it waits the remaining seconds.
  if (left <= 0)
    install();
  else
    base::DispatchQueue::global(base::QueuePriority::Background)->after(left, install);
}

void ZunoWindow::installView() {
  // Both the timed path and a tap on the splash arrive here; the flag keeps the install block to
  // one run.
  if (viewInstalled_)
    return;
  viewInstalled_ = true;
  if (viewInstallBlock_)
    viewInstallBlock_();
}

void ZunoWindow::setRootViewController(std::shared_ptr<ui::ViewController> controller) {
  if (!rootViewController()) {
    ui::Window::setRootViewController(std::move(controller));
    return;
  }
  ui::Application::shared().setStatusBarHidden(false);
  auto self = std::static_pointer_cast<ui::View>(shared_from_this());
  // The swap runs inside the cross-dissolve with other animations off, so only the dissolve is
  // seen.
  ui::View::transition(
      self, kRootTransitionDuration, ui::AnimationOptions::TransitionCrossDissolve,
      [this, controller] {
        ui::View::performWithoutAnimation([&] { ui::Window::setRootViewController(controller); });
      });
}

void ZunoWindow::setRootViewControllerDirectly(std::shared_ptr<ui::ViewController> controller) {
  ui::Window::setRootViewController(std::move(controller));
}

void ZunoWindow::switchRootViewController() {
  auto& config = ZunoLiveConfig::sharedConfig();
  if (!config.accessKey()) {
    config.setIsAutoLogin(false);
    setRootViewControllerDirectly(std::make_shared<ZunoLoginViewController>());
    return;
  }
  // Any stored value, the empty text included, is renewed and checked again.
  ZunoApi::runBlockAtBackground([] { ZunoApi::renewToken(); });
  checkLoginState();
}

void ZunoWindow::checkLoginState() {
  std::weak_ptr<ZunoWindow> weak = std::static_pointer_cast<ZunoWindow>(shared_from_this());
  ZunoApi::runBlockAtBackground([weak] {
    ZunoStatus status = ZunoApi::oauth();
    auto& config = ZunoLiveConfig::sharedConfig();
    // Error types 0 and 2 keep the session; any other ends it.
    bool keep = status.errorType == 0 || status.errorType == 2;
    if (keep) {
      config.setIsAutoLogin(true);
    } else {
      // Kept as the empty text: the next launch renews and checks again.
      config.setAccessKey(std::string());
      config.setIsAutoLogin(false);
    }
    // The screen is set on the main queue, and only while the window still exists.
    base::postWeak(*base::DispatchQueue::main(), weak, [keep](ZunoWindow& self) {
      if (keep)
        self.setRootViewControllerDirectly(std::make_shared<ZunoPrepareViewController>());
      else
        self.setRootViewControllerDirectly(std::make_shared<ZunoLoginViewController>());
    });
  });
}

std::shared_ptr<ZunoWindow> ZunoWindow::current() {
  auto windows = ui::Window::windows();
  // Searched from the end of the list, so the last ZunoWindow in it wins.
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (auto window = std::dynamic_pointer_cast<ZunoWindow>(*it))
      return window;
  }
  return nullptr;
}
