/*
 * Keeps a stack of controllers as children and shows the top one's view under a shared navigation
 * bar. Every stack change (push, pop, popTo, setViewControllers) edits stack_ first and then goes
 * through show(). show() rebuilds the bar, places the incoming view, and stores the rest of the
 * work in pendingFinish_: detaching the outgoing view, ending appearance calls, unlinking removed
 * children and telling the delegate. That closure runs at once when nothing slides, or from the
 * slide's completion. A new show() first runs any pending finish, and generation_ makes stale
 * completions do nothing. isTransitioning() only asks whether a finish is pending; the edge swipe
 * and the key handlers check it.
 */
#include "platform/ui/NavigationController.h"

#include <algorithm>

#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Control.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ScreenEdgePanGestureRecognizer.h"

namespace ui {

// Lets the edge swipe start only when there is a controller to pop and no slide is pending. It
// reads the controller through a plain pointer; the controller keeps this delegate alive in
// popDelegate_.
class NavigationController::PopGestureDelegate : public GestureRecognizerDelegate {
 public:
  explicit PopGestureDelegate(NavigationController* nav) : nav_(nav) {}
  bool gestureRecognizerShouldBegin(GestureRecognizer&) override {
    return nav_->stack_.size() > 1 && !nav_->isTransitioning();
  }

 private:
  NavigationController* nav_;
};

NavigationController::NavigationController(std::shared_ptr<ViewController> root)
    : bar_(std::make_shared<NavigationBar>()) {
  // A null root leaves the stack empty, so topViewController answers null until something is
  // pushed or set.
  if (root) {
    stack_.push_back(root);
    // Children are linked once this object is owned (addChildViewController needs it).
  }
}

std::shared_ptr<NavigationController> NavigationController::make(
    std::shared_ptr<ViewController> root) {
  auto nav = std::make_shared<NavigationController>(root);
  // Linking here makes the root's parent this controller, so the loop in loadView skips it.
  if (root)
    nav->addChildViewController(root);
  return nav;
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  BASE_DCHECK_MAIN_THREAD();
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  BASE_DCHECK_MAIN_THREAD();
  if (auto presented = presentedViewController())
    return presented;
  return topViewController();
}

void NavigationController::loadView() {
  BASE_DCHECK_MAIN_THREAD();
  auto container = std::make_shared<View>(Screen::main().bounds());
  container->setBackgroundColor(gfx::Color::whiteColor());
  container->setClipsToBounds(true);
  setView(container);
  // Links stack entries that are not children yet, such as a root passed only to the plain
  // constructor.
  for (auto& vc : stack_) {
    if (vc->parentViewController().get() != this)
      addChildViewController(vc);
  }
  container->addSubview(bar_);
  // The bar stores the back action and is owned by this controller, so a strong capture would keep
  // the controller alive through its own bar.
  std::weak_ptr<ViewController> weak = weak_from_this();
  bar_->setBackAction([weak] {
    auto self = std::static_pointer_cast<NavigationController>(weak.lock());
    if (self)
      self->popViewController(true);
  });
  popDelegate_ = std::make_shared<PopGestureDelegate>(this);
  popGesture_ = std::make_shared<ScreenEdgePanGestureRecognizer>([weak](GestureRecognizer& g) {
    auto self = std::static_pointer_cast<NavigationController>(weak.lock());
    if (!self || g.state() != GestureState::Ended)
      return;
    auto* pan = static_cast<PanGestureRecognizer*>(&g);
    const View* v = self->view().get();
    const double dx = pan->translationInView(v).x;
    // Pops when the swipe ends past 30% of the width, or when it is flung right with an x velocity
    // above 500. On a 320-wide view, dx 100 pops (over 96); dx 60 pops only if fast enough.
    if (dx > v->bounds().width() * 0.3 || pan->velocityInView(v).x > 500) {
      self->popViewController(true);
    }
  });
  popGesture_->setDelegate(popDelegate_);
  container->addGestureRecognizer(popGesture_);
  // Only the top controller's view is put in, just below the bar; lower pages get their views back
  // when they are shown again.
  if (auto top = topViewController()) {
    auto v = top->view();
    v->setFrame(contentFrame(*top));
    container->insertSubviewBelow(v, bar_.get());
  }
  updateBar();
}

// With the bar shown and the status bar visible this is 44 + 20 = 64; with the status bar hidden
// it is 44; with the bar hidden it is 0 either way.
double NavigationController::barBottom() const {
  if (barHidden_)
    return 0;
  const bool statusBar = !Application::shared().isStatusBarHidden();
  return NavigationBar::kHeight + (statusBar ? kStatusBarHeight : 0);
}

gfx::Rect NavigationController::contentFrame(const ViewController& controller) const {
  BASE_DCHECK_MAIN_THREAD();
  const gfx::Rect b = isViewLoaded() ? const_cast<NavigationController*>(this)->view()->bounds()
                                     : Screen::main().bounds();
  // A page goes under the bar only if it asks for the top edge and the bar is translucent; then it
  // starts at y 0. Otherwise it starts at barBottom: 64 on a 480-high container gives {0, 64, w,
  // 416}.
  const bool under = (controller.edgesForExtendedLayout() & RectEdgeTop) && bar_->isTranslucent();
  const double top = under ? 0 : barBottom();
  return {0, top, b.width(), b.height() - top};
}

// Hands the bar every item, bottom first, and reinstalls each item's change handler. Editing any
// item on the stack therefore reloads the bar.
void NavigationController::updateBar() {
  std::vector<NavigationItem*> items;
  for (auto& vc : stack_) {
    items.push_back(&vc->navigationItem());
    std::weak_ptr<ViewController> weak = weak_from_this();
    vc->navigationItem().setChangeHandler([weak] {
      if (auto self = std::static_pointer_cast<NavigationController>(weak.lock())) {
        self->bar_->reload();
      }
    });
  }
  bar_->setItems(std::move(items));
  bar_->setHidden(barHidden_);
  if (isViewLoaded()) {
    const gfx::Rect b = view()->bounds();
    const double height = barBottom();
    // The height is max(barBottom, 44): 64 with the status bar showing, 44 when the status bar or
    // the bar is hidden.
    bar_->setFrame({0, 0, b.width(), std::max(height, NavigationBar::kHeight)});
  }
}

void NavigationController::viewDidLayoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  updateBar();
  // While a finish is pending, the incoming view's frame belongs to the slide; the finish closure
  // sets its resting frame.
  if (pendingFinish_)
    return;
  if (auto top = topViewController(); top && top->isViewLoaded()) {
    top->view()->setFrame(contentFrame(*top));
  }
}

std::vector<std::shared_ptr<ViewController>> NavigationController::childrenForAppearance() const {
  BASE_DCHECK_MAIN_THREAD();
  // Only the top controller takes part in appearance forwarding.
  if (auto top = topViewController())
    return {top};
  return {};
}

void NavigationController::finishPending() {
  if (!pendingFinish_)
    return;
  // The closure is moved out and the member nulled before the call. isTransitioning() is then
  // already false inside it, and a show() started from a delegate callback cannot rerun it. The
  // explicit null is needed because a moved-from std::function is in an unspecified state.
  auto finish = std::move(pendingFinish_);
  pendingFinish_ = nullptr;
  finish();
}

void NavigationController::show(std::shared_ptr<ViewController> from,
                                std::shared_ptr<ViewController> to,
                                bool forward,
                                bool animated,
                                std::vector<std::shared_ptr<ViewController>> removed) {
  // Completing the earlier transition first means at most one finish is ever pending, and its
  // views are settled before this one moves anything.
  finishPending();
  // Holds this controller alive while the delegate and appearance callbacks below run.
  auto keep = shared_from_this();
  // Without a view there is nothing to slide, so the removed controllers are only unlinked; the
  // stack already holds its new contents.
  if (!isViewLoaded()) {
    for (auto& vc : removed)
      vc->removeFromParentViewController();
    return;
  }
  auto container = view();
  updateBar();
  // With the same controller or an empty stack no view moves and no delegate call is made, but the
  // removed controllers are still unlinked.
  if (from == to || !to) {
    for (auto& vc : removed)
      vc->removeFromParentViewController();
    return;
  }
  const bool visible = isVisible();
  // Animation happens only while on screen; offscreen changes finish at once.
  animated = animated && visible;
  if (auto d = delegate())
    d->willShowViewController(*this, *to, animated);
  auto toView = to->view();
  if (visible) {
    if (from)
      from->beginAppearanceTransition(false, animated);
    to->beginAppearanceTransition(true, animated);
  }
  // Where the page sits depends on the bar, which the appearance callbacks just above may have
  // shown or hidden (a screen with a header of its own hides it while it shows).
  const gfx::Rect target = contentFrame(*to);
  View::performWithoutAnimation([&] {
    toView->setFrame(target);
    toView->setTransform({});
  });
  // On a push, or with no old view, the new view goes just under the bar, above the old page. On a
  // pop it goes below the outgoing view, so the old page slides off over it.
  if (forward || !from || !from->isViewLoaded())
    container->insertSubviewBelow(toView, bar_.get());
  else
    container->insertSubviewBelow(toView, from->view().get());
  toView->layoutIfNeeded();
  const uint64_t generation = ++generation_;
  std::weak_ptr<NavigationController> weak =
      std::static_pointer_cast<NavigationController>(shared_from_this());
  pendingFinish_ = [weak, from, to, visible, animated, removed, generation] {
    auto self = weak.lock();
    if (!self || generation != self->generation_)
      return;
    // The old view is detached only once its controller is no longer on top. Its frame is reset
    // from the slide offset (30% left, or one width right) to its resting place.
    if (from && from->isViewLoaded() && from != self->topViewController()) {
      from->view()->removeFromSuperview();
      View::performWithoutAnimation([&] { from->view()->setFrame(self->contentFrame(*from)); });
    }
    if (visible) {
      if (from)
        from->endAppearanceTransition();
      to->endAppearanceTransition();
    }
    // Layout passes during the slide left the page alone; the bar may have changed meanwhile.
    if (to == self->topViewController() && to->isViewLoaded())
      View::performWithoutAnimation([&] { to->view()->setFrame(self->contentFrame(*to)); });
    // Removed controllers are unlinked only after their views are gone and their appearance calls
    // have ended.
    for (auto& vc : removed)
      vc->removeFromParentViewController();
    if (auto d = self->delegate())
      d->didShowViewController(*self, *to, animated);
  };
  if (!animated) {
    finishPending();
    return;
  }
  const double w = container->bounds().width();
  auto fromView = from && from->isViewLoaded() ? from->view() : nullptr;
  // A push starts the new view one width to the right and a pop starts it 30% to the left; the old
  // view moves the other way. With w 320, a push goes from x 320 in while the old view goes to x
  // -96; a pop goes from x -96 in while the old view goes to 320.
  View::performWithoutAnimation(
      [&] { toView->setFrame(target.offsetBy(forward ? w : -w * 0.3, 0)); });
  View::animate(
      kTransitionDuration, 0, AnimationOptions::CurveEaseOut,
      [&] {
        toView->setFrame(target);
        if (fromView)
          fromView->setFrame(fromView->frame().offsetBy(forward ? -w * 0.3 : w, 0));
      },
      base::bindWeak(weak, [generation](NavigationController& self, bool) {
        if (generation == self.generation_)
          self.finishPending();
      }));
}

void NavigationController::pushViewController(std::shared_ptr<ViewController> controller,
                                              bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  // A null controller, or one already on the stack, is ignored, so push never puts a controller on
  // the stack twice.
  if (!controller || std::find(stack_.begin(), stack_.end(), controller) != stack_.end())
    return;
  auto from = topViewController();
  addChildViewController(controller);
  stack_.push_back(controller);
  show(from, controller, true, animated, {});
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  // The root is never popped; a single-entry or empty stack answers null.
  if (stack_.size() < 2)
    return nullptr;
  auto from = stack_.back();
  stack_.pop_back();
  // The popped controller is passed as removed, so it is unlinked when the slide ends, though it
  // is returned at once.
  show(from, stack_.back(), false, animated, {from});
  return from;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const ViewController* target,
    bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  auto it = std::find_if(stack_.begin(), stack_.end(),
                         [&](const auto& vc) { return vc.get() == target; });
  // If the target is absent or already on top, nothing is popped and the answer is empty.
  if (it == stack_.end() || it + 1 == stack_.end())
    return {};
  // For [A, B, C, D] with target B, removed is [C, D] and from is D; the stack becomes [A, B], and
  // D slides out to show B.
  std::vector<std::shared_ptr<ViewController>> removed(it + 1, stack_.end());
  auto from = stack_.back();
  stack_.erase(it + 1, stack_.end());
  show(from, stack_.back(), false, animated, removed);
  return removed;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(
    bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  if (stack_.empty())
    return {};
  return popToViewController(stack_.front().get(), animated);
}

void NavigationController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers,
    bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  auto from = topViewController();
  std::vector<std::shared_ptr<ViewController>> removed;
  // Old entries missing from the new list are unlinked when the transition finishes.
  for (auto& vc : stack_) {
    if (std::find(controllers.begin(), controllers.end(), vc) == controllers.end())
      removed.push_back(vc);
  }
  for (auto& vc : controllers) {
    if (vc->parentViewController().get() != this)
      addChildViewController(vc);
  }
  // The slide is push-style when there was no top or the old top stays in the new list, else
  // pop-style. [A, B] to [A, B, C] pushes; [A, B] to [A] pops; [A, B] to [C] also pops.
  const bool forward =
      !from || std::find(controllers.begin(), controllers.end(), from) != controllers.end();
  stack_ = std::move(controllers);
  show(from, topViewController(), forward, animated, removed);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  (void)animated;
  if (hidden == barHidden_)
    return;
  // The animated flag is not used: the bar hides or shows at once. The relayout makes
  // viewDidLayoutSubviews reframe the top page for the new barBottom.
  barHidden_ = hidden;
  updateBar();
  if (isViewLoaded())
    view()->setNeedsLayout();
}

uint32_t NavigationController::supportedInterfaceOrientations() const {
  BASE_DCHECK_MAIN_THREAD();
  // These preferences follow the top controller, with fixed defaults for an empty stack.
  auto top = topViewController();
  return top ? top->supportedInterfaceOrientations() : InterfaceOrientationMaskPortrait;
}

bool NavigationController::shouldAutorotate() const {
  BASE_DCHECK_MAIN_THREAD();
  auto top = topViewController();
  return top ? top->shouldAutorotate() : true;
}

bool NavigationController::prefersStatusBarHidden() const {
  BASE_DCHECK_MAIN_THREAD();
  auto top = topViewController();
  return top && top->prefersStatusBarHidden();
}

StatusBarStyle NavigationController::preferredStatusBarStyle() const {
  BASE_DCHECK_MAIN_THREAD();
  auto top = topViewController();
  return top ? top->preferredStatusBarStyle() : StatusBarStyle::Default;
}

bool NavigationController::handleKeyCommand(KeyCommand command) {
  BASE_DCHECK_MAIN_THREAD();
  if (command != KeyCommand::Escape || stack_.empty() || isTransitioning())
    return false;
  // Holds this controller alive, since the actions below may pop it or close the flow that owns
  // it.
  auto keep = shared_from_this();
  auto top = stack_.back();
  // Escape never throws away what the user typed or picked: on such a page it only ends the
  // typing, and the page's own back button still leaves.
  if (top->holdsInput()) {
    top->view()->endEditing(true);
    return true;
  }
  // The page's own back or close button, even on the first page (one that closes a presented
  // flow); without one, a page above the first goes back.
  const auto& left = top->navigationItem().leftBarButtonItems();
  // A left item takes Escape even when disabled, so Escape never falls through to a pop past a
  // disabled button.
  if (!left.empty() && left.front()) {
    const auto& item = left.front();
    // A custom view that is a Control is pressed as a touch up inside; otherwise the bar button
    // item's own action runs.
    if (auto control = std::dynamic_pointer_cast<Control>(item->customView())) {
      if (control->isEnabled())
        control->sendActionsForControlEvents(ControlEventTouchUpInside);
    } else if (item->isEnabled()) {
      item->trigger();
    }
    return true;
  }
  if (auto back = top->navigationItem().backControl()) {
    if (back->isEnabled())
      back->sendActionsForControlEvents(ControlEventTouchUpInside);
    return true;
  }
  // At the root with no button to press, Escape is left to others.
  if (stack_.size() < 2)
    return false;
  popViewController(true);
  return true;
}

bool NavigationController::insertNewline() {
  BASE_DCHECK_MAIN_THREAD();
  if (stack_.empty() || isTransitioning())
    return false;
  // Holds this controller alive while the top page handles the key.
  auto keep = shared_from_this();
  auto top = stack_.back();
  return top->insertNewline();
}

}  // namespace ui
