#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

// What a data block hands back when it started work the splash should wait for: the window
// waits until signal() or the longest wait, whichever comes first.
class ZunoWindowCondition {
 public:
  void signal();
  bool isSignalled() const;
  // Runs `then` once, at the first signal (at once when already signalled).
  void onSignal(std::function<void()> then);

 private:
  mutable base::CheckedMutex mutex_;
  bool signalled_ GUARDED_BY(mutex_) = false;
  std::function<void()> then_ GUARDED_BY(mutex_);
};

// An operation the data block started (any object; only its presence matters).
using ZunoWindowOperation = std::shared_ptr<void>;

// The application's only window. It holds the first screen back until the launch splash has
// been up long enough, cross-dissolves between root screens, and at launch chooses between the
// login screen and the screen after login by checking the stored access key.
class ZunoWindow : public ui::Window {
 public:
  using DataBlock = std::function<ZunoWindowOperation(std::shared_ptr<ZunoWindowCondition>)>;
  using InstallBlock = std::function<void()>;

  static constexpr double kRootTransitionDuration = 0.5;

  explicit ZunoWindow(const gfx::Rect& frame);
  std::string className() const override { return "ZunoWindow"; }

  // Starts the splash wait and returns at once: the data block runs on the background-priority
  // global queue; the first screen is installed on the main queue after the whole seconds of
  // `limit` (from the data block's return) and, when the data block handed back an operation,
  // after its condition was signalled or max(limit + 1, 10) seconds passed.
  void executeDataBgBlock(DataBlock dataBlock, InstallBlock installBlock, double limit);
  // Runs the install block now unless it has run already (a tap on the splash).
  void installView();

  // The root setter: with a root already there, the status bar fades in and the new root
  // cross-dissolves in over 0.5 s; the first root is set at once.
  void setRootViewController(std::shared_ptr<ui::ViewController> controller);
  // The platform's own setter: no transition, no status-bar change.
  void setRootViewControllerDirectly(std::shared_ptr<ui::ViewController> controller);

  // The login screen without a stored access key; otherwise renewal and the access-key check
  // in the background, then the screen after login or the login screen.
  void switchRootViewController();
  void checkLoginState();

  // The window of the running app (the first ZunoWindow among the application's windows, from
  // the last made), or null.
  static std::shared_ptr<ZunoWindow> current();

  bool viewInstalled() const { return viewInstalled_; }
  int64_t splashTime() const { return splashTime_; }
  int64_t maxmunTime() const { return maxmunTime_; }
  ZunoWindowOperation operation() const;  // main thread
  std::shared_ptr<ZunoWindowCondition> condition() const { return condition_; }
  const InstallBlock& viewInstallBlock() const { return viewInstallBlock_; }
  // Whether the wait is armed: the data block has returned and the install is scheduled.
  bool isWaitArmed() const { return armed_; }

 private:
  // On the main queue: keeps the operation, schedules the install and marks the wait armed.
  void armWait(ZunoWindowOperation operation,
               std::shared_ptr<ZunoWindowCondition> condition,
               double deadline,
               double waitEnd);
  void finishWait(double deadline);

  InstallBlock viewInstallBlock_;
  bool viewInstalled_ = false;
  ZunoWindowOperation operation_;
  int64_t splashTime_ = 0;
  int64_t maxmunTime_ = 0;
  std::shared_ptr<ZunoWindowCondition> condition_;
  std::atomic<bool> armed_{false};
};
