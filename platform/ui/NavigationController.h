#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/ViewController.h"

namespace ui {

class NavigationController;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShowViewController(NavigationController& /*nav*/,
                                      ViewController& /*vc*/,
                                      bool /*animated*/) {}
  virtual void didShowViewController(NavigationController& /*nav*/,
                                     ViewController& /*vc*/,
                                     bool /*animated*/) {}
};

// A stack of controllers under a navigation bar. Pushing slides the new view in from the right,
// popping slides it back out; the stack changes at once, the views when the slide ends. A swipe
// from the left edge pops (interactivePopGestureRecognizer, which can be switched off).
class NavigationController : public ViewController {
 public:
  static constexpr double kTransitionDuration = 0.35;
  static constexpr double kStatusBarHeight = 20;

  // Prefer make(): the constructor cannot link the root as a child yet (that needs the
  // object owned), so root->navigationController() answers null until the view loads.
  explicit NavigationController(std::shared_ptr<ViewController> root = nullptr);
  static std::shared_ptr<NavigationController> make(std::shared_ptr<ViewController> root);

  // Virtual so that a container of the application's own (its back button, its gestures) is
  // reached through a plain NavigationController pointer too, as every pushing screen holds it.
  virtual void pushViewController(std::shared_ptr<ViewController> controller, bool animated);
  // Answers the controller taken off, or null at the root.
  std::shared_ptr<ViewController> popViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(const ViewController* target,
                                                                   bool animated);
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers, bool animated);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  std::shared_ptr<ViewController> topViewController() const;
  // The top controller, or what it presents.
  std::shared_ptr<ViewController> visibleViewController() const;

  std::shared_ptr<NavigationBar> navigationBar() const { return bar_; }
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated);
  std::shared_ptr<GestureRecognizer> interactivePopGestureRecognizer() const { return popGesture_; }
  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  bool isTransitioning() const { return pendingFinish_ != nullptr; }

  // Escape does what the top page's back button does: the first left bar button item's (its
  // custom control's), on any page, as a first page's left button closes a presented flow;
  // else, above the root, the bar's back button's (a pop). At the root without a left item, and
  // while a push or pop slides, it is not taken.
  bool handleKeyCommand(KeyCommand command) override;
  // Return that nothing focused took goes to the top page, whose form may still be sent once
  // its typing has ended; while a push or pop slides, it is not taken.
  bool insertNewline() override;

  void loadView() override;
  void viewDidLayoutSubviews() override;
  std::vector<std::shared_ptr<ViewController>> childrenForAppearance() const override;
  uint32_t supportedInterfaceOrientations() const override;
  bool shouldAutorotate() const override;
  bool prefersStatusBarHidden() const override;
  StatusBarStyle preferredStatusBarStyle() const override;

  // The frame a controller's view gets in the container.
  gfx::Rect contentFrame(const ViewController& controller) const;

 private:
  class PopGestureDelegate;
  void show(std::shared_ptr<ViewController> from,
            std::shared_ptr<ViewController> to,
            bool forward,
            bool animated,
            std::vector<std::shared_ptr<ViewController>> removed);
  void finishPending();
  void updateBar();
  double barBottom() const;

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  bool barHidden_ = false;
  std::shared_ptr<GestureRecognizer> popGesture_;
  std::shared_ptr<PopGestureDelegate> popDelegate_;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
  std::function<void()> pendingFinish_;
  uint64_t generation_ = 0;
};

}  // namespace ui
