/*
 * Implements ViewController: it makes its view on first use, keeps a parent and child tree of
 * controllers, passes appearance calls to the children whose views sit inside its own, and shows
 * one controller over another in a window. presentViewController links the presenter and the
 * presented controller through presented_ and presenting_, adds the new view to the window, and
 * only once the transition ends takes away the view it covers (full-screen only).
 * dismissViewController first takes away what is shown above the target, puts the covered view
 * back below, and cuts the links in its finish step. A full-screen presentation may turn the
 * interface and record the orientation it left; one dismissal turns it back, and gNestedDismissals
 * keeps the inner dismissals from doing so.
 */
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TypeName.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
// Above zero while a dismissal takes away what its target presents: only the outermost one
// turns the interface.
int gNestedDismissals = 0;
}  // namespace

ViewController::ViewController() = default;

// The view's back-pointer is cleared only while it still names this controller, since setView on
// another controller may have taken the view over.
ViewController::~ViewController() {
  if (view_ && view_->viewController_ == this)
    view_->viewController_ = nullptr;
  forgetFirstResponder(this);
}

std::string ViewController::className() const {
  BASE_DCHECK_MAIN_THREAD();
  return unqualifiedTypeName(typeid(*this));
}

// The view is made on first request: loadView runs, a screen-sized view is set if an override left
// none, and then viewDidLoad runs. After setView(nullptr), the next call loads again and
// viewDidLoad runs again.
std::shared_ptr<View> ViewController::view() {
  BASE_DCHECK_MAIN_THREAD();
  if (!view_) {
    loadView();
    if (!view_)
      setView(std::make_shared<View>(Screen::main().bounds()));
    viewDidLoad();
  }
  return view_;
}

// Only the old view's back-pointer is cleared, and only when it names this controller; the new
// view is then pointed at this controller.
void ViewController::setView(std::shared_ptr<View> view) {
  BASE_DCHECK_MAIN_THREAD();
  if (view_ && view_->viewController_ == this)
    view_->viewController_ = nullptr;
  view_ = std::move(view);
  if (view_)
    view_->viewController_ = this;
}

// The default view covers the main screen's bounds and has no background colour.
void ViewController::loadView() {
  BASE_DCHECK_MAIN_THREAD();
  auto v = std::make_shared<View>(Screen::main().bounds());
  v->setBackgroundColor(std::nullopt);
  setView(v);
}

// The title is copied into title_ before it is moved into the navigation item, so both hold it.
void ViewController::setTitle(std::string title) {
  BASE_DCHECK_MAIN_THREAD();
  title_ = title;
  navigationItem_.setTitle(std::move(title));
}

// --- containment

void ViewController::addChildViewController(std::shared_ptr<ViewController> child) {
  BASE_DCHECK_MAIN_THREAD();
  if (!child || child.get() == this)
    return;
  // Adding a child to the parent it already has does nothing, so children_ never holds it twice.
  if (child->parent_.lock().get() == this)
    return;
  // The child leaves any other parent first, and willMoveToParentViewController runs after that.
  // The parent owns the child through children_ and the child sees it only weakly.
  child->removeFromParentViewController();
  child->willMoveToParentViewController(this);
  child->parent_ = weak_from_this();
  children_.push_back(std::move(child));
}

void ViewController::removeFromParentViewController() {
  BASE_DCHECK_MAIN_THREAD();
  auto parent = parent_.lock();
  if (!parent)
    return;
  // Erasing this controller from its parent's list may drop its last owner; keep holds it alive
  // through didMoveToParentViewController(nullptr).
  auto keep = shared_from_this();
  auto& siblings = parent->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
  parent_.reset();
  didMoveToParentViewController(nullptr);
}

NavigationController* ViewController::navigationController() const {
  BASE_DCHECK_MAIN_THREAD();
  // The walk starts at this controller but skips it, so a navigation controller answers the one
  // that encloses it, not itself.
  for (const ViewController* vc = this; vc; vc = vc->parent_.lock().get()) {
    if (auto* nav = dynamic_cast<const NavigationController*>(vc); nav && nav != this) {
      return const_cast<NavigationController*>(nav);
    }
  }
  return nullptr;
}

// --- appearance

std::vector<std::shared_ptr<ViewController>> ViewController::childrenForAppearance() const {
  BASE_DCHECK_MAIN_THREAD();
  std::vector<std::shared_ptr<ViewController>> out;
  for (const auto& child : children_) {
    // Only a child whose view is loaded and lies inside this controller's view gets appearance
    // calls; an unloaded child, or one shown elsewhere, is passed by.
    if (child->isViewLoaded() && view_ && child->view_->isDescendantOf(view_.get())) {
      out.push_back(child);
    }
  }
  return out;
}

// Repeated calls in the same direction are ignored: begin(true) twice gives a single
// viewWillAppear. keep holds this controller alive while its overridable callbacks run. The view
// is loaded before viewWillAppear, and children follow after this controller's own callback.
void ViewController::beginAppearanceTransition(bool appearing, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  auto keep = shared_from_this();
  if (appearing) {
    if (appearance_ == Appearance::Appeared || appearance_ == Appearance::Appearing)
      return;
    appearance_ = Appearance::Appearing;
    appearanceAnimated_ = animated;
    view();
    viewWillAppear(animated);
  } else {
    if (appearance_ == Appearance::Disappeared || appearance_ == Appearance::Disappearing)
      return;
    appearance_ = Appearance::Disappearing;
    appearanceAnimated_ = animated;
    viewWillDisappear(animated);
  }
  for (auto& child : childrenForAppearance())
    child->beginAppearanceTransition(appearing, animated);
}

// The state moves on only from Appearing or Disappearing, using the animated flag saved at begin.
// In any other state nothing runs and the children are not visited.
void ViewController::endAppearanceTransition() {
  BASE_DCHECK_MAIN_THREAD();
  auto keep = shared_from_this();
  if (appearance_ == Appearance::Appearing) {
    appearance_ = Appearance::Appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == Appearance::Disappearing) {
    appearance_ = Appearance::Disappeared;
    viewDidDisappear(appearanceAnimated_);
  } else {
    return;
  }
  for (auto& child : childrenForAppearance())
    child->endAppearanceTransition();
}

// --- presentation

void ViewController::presentViewController(std::shared_ptr<ViewController> controller,
                                           bool animated,
                                           std::function<void()> completion) {
  BASE_DCHECK_MAIN_THREAD();
  // A null controller, this controller itself, or one that some controller already presents is
  // ignored.
  if (!controller || controller.get() == this || controller->presenting_.lock())
    return;
  // Full-screen presentations come from the top of the container chain, and a controller
  // that already presents something hands on to what it presents.
  std::shared_ptr<ViewController> presenter = shared_from_this();
  // The presenter is the root of the container chain, then whatever sits top-most in its presented
  // chain. For example, child C of N, where N presents P: P presents.
  while (auto parent = presenter->parent_.lock())
    presenter = parent;
  while (presenter->presented_)
    presenter = presenter->presented_;

  std::shared_ptr<Window> window;
  if (presenter->isViewLoaded())
    window = presenter->view_->windowShared();
  if (!window)
    window = Window::keyWindow();
  // The links are set before any window check, so even a presentation with nowhere to show it can
  // be dismissed.
  presenter->presented_ = controller;
  controller->presenting_ = presenter;
  const bool fullScreen = controller->presentationStyle_ == ModalPresentationStyle::FullScreen;
  // A full-screen controller that cannot be shown the way the interface stands turns it before
  // its view is made, so that it is laid out in its own orientation from the start.
  if (fullScreen) {
    const InterfaceOrientation before = Screen::main().orientation();
    if (controller->turnToSupportedOrientation())
      controller->orientationToRestore_ = before;
  }
  auto v = controller->view();
  if (!window) {
    // Nowhere to show it; the relationship still stands so it can be dismissed.
    if (completion)
      base::RunLoop::main().post(completion);
    return;
  }
  const gfx::Rect full = window->bounds();
  v->setFrame(full);
  v->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
  // The covered view is only noted here; it stays in the tree until the transition ends, so it
  // shows under the incoming view.
  std::shared_ptr<View> covered = presenter->isViewLoaded() ? presenter->view_ : nullptr;
  controller->beingPresented_ = true;
  controller->beginAppearanceTransition(true, animated);
  // Only a full-screen presentation makes the presenter disappear; other styles leave it appeared.
  if (fullScreen)
    presenter->beginAppearanceTransition(false, animated);
  window->addSubview(v);
  v->layoutIfNeeded();
  // The lambda holds shared owners of the controller and the presenter, keeping both alive until
  // the animation calls it.
  auto finish = [controller, presenter, covered, fullScreen, completion](bool) {
    controller->beingPresented_ = false;
    // A dismissal that began before the slide-in ended has put the covered view back already:
    // it stays.
    const bool stillPresented = controller->presenting_.lock() && !controller->beingDismissed_;
    // The covered view and its superview are kept weakly (dismissal locks them) so the view can be
    // put back in the same superview.
    if (fullScreen && covered && covered->superview() && stillPresented) {
      controller->coveredView_ = covered;
      controller->coveredSuperview_ = covered->superview();
      covered->removeFromSuperview();
    }
    controller->endAppearanceTransition();
    if (fullScreen)
      presenter->endAppearanceTransition();
    if (completion)
      completion();
  };
  if (!animated) {
    finish(true);
    return;
  }
  // Each start state is set without animation, so only the change inside animate moves. For
  // example, CoverVertical with full = (0, 0, 320, 480) starts at y = 480 and slides up to y = 0.
  switch (controller->transitionStyle_) {
    case ModalTransitionStyle::CrossDissolve:
    case ModalTransitionStyle::PartialCurl:
      View::performWithoutAnimation([&] { v->setAlpha(0); });
      View::animate(
          kPresentationDuration, [v] { v->setAlpha(1); }, finish);
      break;
    case ModalTransitionStyle::FlipHorizontal:
      View::transition(v, kPresentationDuration, AnimationOptions::TransitionFlipFromRight, nullptr,
                       finish);
      break;
    case ModalTransitionStyle::CoverVertical:
      View::performWithoutAnimation([&] { v->setFrame(full.offsetBy(0, full.height())); });
      View::animate(
          kPresentationDuration, 0, AnimationOptions::CurveEaseOut,
          [v, full] { v->setFrame(full); }, finish);
      break;
  }
}

void ViewController::dismissViewController(bool animated, std::function<void()> completion) {
  BASE_DCHECK_MAIN_THREAD();
  // The target is what this controller presents or, failing that, this controller itself when
  // something presents it.
  std::shared_ptr<ViewController> target = presented_;
  if (!target && presenting_.lock())
    target = shared_from_this();
  if (!target) {
    // Not presented: a child asks its container chain.
    if (auto parent = parent_.lock()) {
      parent->dismissViewController(animated, std::move(completion));
    } else if (completion) {
      base::RunLoop::main().post(completion);
    }
    return;
  }
  auto presenter = target->presenting_.lock();
  // What is shown over the target goes with it; the interface turns back once, to where it
  // stood before the first of them turned it.
  std::optional<InterfaceOrientation> restore = target->orientationToRestore_;
  target->orientationToRestore_.reset();
  for (auto above = target->presented_; above; above = above->presented_) {
    if (!restore)
      restore = above->orientationToRestore_;
    above->orientationToRestore_.reset();
  }
  // What lies above is taken away at once; the raised counter keeps that inner dismissal from
  // turning the interface.
  if (target->presented_) {
    ++gNestedDismissals;
    target->dismissViewController(false);
    --gNestedDismissals;
  }
  const bool fullScreen = target->presentationStyle_ == ModalPresentationStyle::FullScreen;
  // The presenter comes back in the orientation it was left in (laid out for it before it is
  // put back), or in one it supports when that has changed meanwhile.
  if (gNestedDismissals == 0) {
    if (restore && *restore != Screen::main().orientation())
      Application::shared().setStatusBarOrientation(*restore);
    if (fullScreen && presenter)
      presenter->turnToSupportedOrientation();
  }
  auto covered = target->coveredView_.lock();
  auto coveredSuperview = target->coveredSuperview_.lock();
  auto v = target->isViewLoaded() ? target->view_ : nullptr;
  target->beingDismissed_ = true;
  target->beginAppearanceTransition(false, animated);
  if (fullScreen && presenter)
    presenter->beginAppearanceTransition(true, animated);
  // The covered view is given its superview's bounds and laid out before it goes back just below
  // the leaving view, ready as that view animates off.
  if (covered && coveredSuperview) {
    covered->setFrame(coveredSuperview->bounds());
    coveredSuperview->insertSubviewBelow(covered, v.get());
    covered->layoutIfNeeded();
  }
  // The alpha is set back to 1 so a cross-dissolve leaves no transparent view behind. The
  // presenter's link is cleared only if it still names the target.
  auto finish = [target, presenter, v, fullScreen, completion](bool) {
    if (v) {
      v->removeFromSuperview();
      View::performWithoutAnimation([&] { v->setAlpha(1); });
    }
    target->beingDismissed_ = false;
    target->coveredView_.reset();
    target->coveredSuperview_.reset();
    if (presenter && presenter->presented_ == target)
      presenter->presented_.reset();
    target->presenting_.reset();
    target->endAppearanceTransition();
    if (fullScreen && presenter)
      presenter->endAppearanceTransition();
    if (completion)
      completion();
  };
  // Without animation, without a loaded view, or with the view already out of the tree, everything
  // finishes at once.
  if (!animated || !v || !v->superview()) {
    finish(true);
    return;
  }
  switch (target->transitionStyle_) {
    case ModalTransitionStyle::CrossDissolve:
    case ModalTransitionStyle::PartialCurl:
      View::animate(
          kPresentationDuration, [v] { v->setAlpha(0); }, finish);
      break;
    case ModalTransitionStyle::FlipHorizontal:
      View::transition(v, kPresentationDuration, AnimationOptions::TransitionFlipFromLeft, nullptr,
                       finish);
      break;
    case ModalTransitionStyle::CoverVertical: {
      // CoverVertical slides the view down by its own height, off the bottom edge.
      const gfx::Rect f = v->frame();
      View::animate(
          kPresentationDuration, 0, AnimationOptions::CurveEaseIn,
          [v, f] { v->setFrame(f.offsetBy(0, f.height())); }, finish);
      break;
    }
  }
}

// --- status bar and rotation

void ViewController::setNeedsStatusBarAppearanceUpdate() {
  BASE_DCHECK_MAIN_THREAD();
  // The status bar takes this controller's preferences directly.
  Application::shared().setStatusBarHidden(prefersStatusBarHidden());
  Application::shared().setStatusBarStyle(preferredStatusBarStyle());
}

// Children are told first; then a presented view is sized to its superview's new bounds before the
// presented controller is told.
void ViewController::screenDidRotate() {
  BASE_DCHECK_MAIN_THREAD();
  for (auto& child : children_)
    child->screenDidRotate();
  if (presented_) {
    if (presented_->isViewLoaded()) {
      if (auto parent = presented_->view_->superview())
        presented_->view_->setFrame(parent->bounds());
    }
    presented_->screenDidRotate();
  }
}

// A mask of 0 or one that holds the current orientation changes nothing and answers false.
// Otherwise the preferred orientation is used, or the first supported one in a fixed order: with
// only the landscapes supported and Portrait preferred, the choice is LandscapeRight.
bool ViewController::turnToSupportedOrientation() {
  BASE_DCHECK_MAIN_THREAD();
  const uint32_t supported = supportedInterfaceOrientations();
  if (supported == 0 || (supported & maskOf(Screen::main().orientation())))
    return false;
  InterfaceOrientation wanted = preferredInterfaceOrientationForPresentation();
  if (!(supported & maskOf(wanted))) {
    for (auto o : {InterfaceOrientation::Portrait, InterfaceOrientation::LandscapeRight,
                   InterfaceOrientation::LandscapeLeft, InterfaceOrientation::PortraitUpsideDown}) {
      if (supported & maskOf(o)) {
        wanted = o;
        break;
      }
    }
  }
  Application::shared().setStatusBarOrientation(wanted);
  return true;
}

namespace {
bool holdsUserInputIn(const View& view) {
  // A hidden view, or one whose own alpha is under 0.01, counts as holding nothing, subviews
  // included. Alpha is not multiplied down the tree.
  if (view.isHidden() || view.alpha() < 0.01)
    return false;
  // Input parked out of sight (in a panel slid away) is not the page's to keep.
  if (view.holdsUserInput()) {
    // A view holding input counts only when its rectangle in window coordinates meets the window's
    // bounds, or when it has no window. Its subviews are not searched.
    auto window = view.window();
    return !window || view.convertRectTo(view.bounds(), nullptr).intersects(window->bounds());
  }
  for (const auto& sub : view.subviews()) {
    if (holdsUserInputIn(*sub))
      return true;
  }
  return false;
}
}  // namespace

bool ViewController::holdsInput() const {
  BASE_DCHECK_MAIN_THREAD();
  return view_ && holdsUserInputIn(*view_);
}

// The chain goes on to the view's superview; the presenting controller is not part of it.
Responder* ViewController::nextResponder() const {
  BASE_DCHECK_MAIN_THREAD();
  if (view_) {
    if (auto parent = view_->superview())
      return parent.get();
  }
  return nullptr;
}

}  // namespace ui
