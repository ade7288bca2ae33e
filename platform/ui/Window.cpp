#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Control.h"
#include "platform/ui/FrameSource.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/VideoView.h"
#include "platform/ui/ViewController.h"

namespace ui {

namespace {
std::vector<std::weak_ptr<Window>>& registry() {
  static auto* windows = new std::vector<std::weak_ptr<Window>>();
  return *windows;
}
std::weak_ptr<Window>& keyWindowSlot() {
  static auto* key = new std::weak_ptr<Window>();
  return *key;
}
constexpr double kMultiTapInterval = 0.35;
constexpr double kMultiTapDistance = 20;
}  // namespace

struct Window::TouchSession {
  std::shared_ptr<Touch> touch;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers;
  bool viewCancelled = false;
};

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const gfx::Rect& frame) : View(frame) {
  View::setHidden(true);
}

Window::~Window() {
  if (session_) {
    for (auto& r : session_->recognizers)
      r->setArbiter(nullptr);
  }
}

std::vector<std::shared_ptr<Window>> Window::windows() {
  BASE_DCHECK_MAIN_THREAD();
  std::vector<std::shared_ptr<Window>> out;
  auto& list = registry();
  list.erase(std::remove_if(list.begin(), list.end(), [](const auto& w) { return w.expired(); }),
             list.end());
  for (auto& w : list)
    out.push_back(w.lock());
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
    return a->windowLevel() < b->windowLevel();
  });
  return out;
}

std::shared_ptr<Window> Window::keyWindow() {
  BASE_DCHECK_MAIN_THREAD();
  return keyWindowSlot().lock();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  BASE_DCHECK_MAIN_THREAD();
  if (controller == root_)
    return;
  const bool visible = !isHidden();
  auto old = root_;
  if (old) {
    if (visible)
      old->beginAppearanceTransition(false, false);
    if (old->isViewLoaded())
      old->view()->removeFromSuperview();
    if (visible)
      old->endAppearanceTransition();
  }
  root_ = controller;
  if (controller) {
    auto view = controller->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(AutoresizingFlexibleWidth | AutoresizingFlexibleHeight);
    if (visible)
      controller->beginAppearanceTransition(true, false);
    addSubview(view);
    layoutIfNeeded();
    if (visible)
      controller->endAppearanceTransition();
  }
  setNeedsDisplay();
}

void Window::makeKeyAndVisible() {
  BASE_DCHECK_MAIN_THREAD();
  makeKeyWindow();
  setHidden(false);
}

void Window::makeKeyWindow() {
  BASE_DCHECK_MAIN_THREAD();
  keyWindowSlot() = std::static_pointer_cast<Window>(shared_from_this());
}

bool Window::isKeyWindow() const {
  BASE_DCHECK_MAIN_THREAD();
  return keyWindowSlot().lock().get() == this;
}

void Window::setHidden(bool hidden) {
  BASE_DCHECK_MAIN_THREAD();
  if (hidden == isHidden())
    return;
  auto& list = registry();
  auto self = std::static_pointer_cast<Window>(shared_from_this());
  if (!hidden &&
      std::none_of(list.begin(), list.end(), [&](const auto& w) { return w.lock() == self; })) {
    list.push_back(self);
  }
  if (root_)
    root_->beginAppearanceTransition(!hidden, false);
  View::setHidden(hidden);
  if (!hidden)
    layoutIfNeeded();
  if (root_)
    root_->endAppearanceTransition();
  if (hidden) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const auto& w) { return w.lock() == self || w.expired(); }),
               list.end());
    if (isKeyWindow())
      keyWindowSlot().reset();
  }
  setNeedsDisplay();
}

// --- touches

bool Window::arbitrate(GestureRecognizer& recognizer) {
  if (!session_)
    return true;
  auto touchView = session_->touch->view();
  // A single tap on a control belongs to the control, not to a recognizer further up.
  if (auto* tap = dynamic_cast<TapGestureRecognizer*>(&recognizer)) {
    auto* control = dynamic_cast<Control*>(touchView.get());
    if (control && control->isEnabled() && tap->numberOfTapsRequired() == 1 &&
        recognizer.view().get() != control) {
      return false;
    }
  }
  for (auto& other : session_->recognizers) {
    if (other.get() == &recognizer)
      continue;
    if ((other->isActive() || other->state() == GestureState::Ended) &&
        !recognizer.canRecognizeWith(*other)) {
      return false;
    }
  }
  for (auto& other : session_->recognizers) {
    if (other.get() == &recognizer)
      continue;
    if (other->state() == GestureState::Possible && !recognizer.canRecognizeWith(*other)) {
      other->fail();
    }
  }
  if (recognizer.cancelsTouchesInView() && !session_->viewCancelled) {
    session_->viewCancelled = true;
    if (touchView) {
      session_->touch->phase_ = TouchPhase::Cancelled;
      Event event{session_->touch->timestamp_, {session_->touch}};
      touchView->touchesCancelled({session_->touch}, event);
    }
  }
  return true;
}

void Window::endSession() {
  if (!session_)
    return;
  for (auto& r : session_->recognizers) {
    r->setArbiter(nullptr);
    r->reset();
  }
  session_.reset();
}

bool Window::sendTouch(TouchPhase phase, gfx::Point point) {
  BASE_DCHECK_MAIN_THREAD();
  auto keep = shared_from_this();
  layoutIfNeeded();
  const double now = base::Clock::current().monotonic();
  if (phase == TouchPhase::Began) {
    if (session_)
      sendTouch(TouchPhase::Cancelled, session_->touch->location_);
    auto hit = hitTest(point);
    if (!hit)
      return false;
    auto touch = std::make_shared<Touch>();
    touch->phase_ = TouchPhase::Began;
    touch->timestamp_ = now;
    touch->location_ = touch->previous_ = point;
    touch->view_ = hit;
    touch->window_ = std::static_pointer_cast<Window>(shared_from_this());
    const bool quick =
        lastTapTime_ >= 0 && now - lastTapTime_ <= kMultiTapInterval &&
        std::hypot(point.x - lastTapPoint_.x, point.y - lastTapPoint_.y) <= kMultiTapDistance;
    touch->tapCount_ = quick ? lastTapCount_ + 1 : 1;
    session_ = std::make_unique<TouchSession>();
    session_->touch = touch;
    std::weak_ptr<Window> weak = std::static_pointer_cast<Window>(shared_from_this());
    for (View* v = hit.get(); v; v = v->superview().get()) {
      for (auto& r : v->gestureRecognizers()) {
        if (!r->isEnabled())
          continue;
        auto d = r->delegate();
        if (d && !d->gestureRecognizerShouldReceiveTouch(*r, *touch))
          continue;
        r->reset();
        r->setArbiter([weak](GestureRecognizer& g) {
          auto self = weak.lock();
          return !self || self->arbitrate(g);
        });
        session_->recognizers.push_back(r);
        touch->recognizers_.push_back(r);
      }
    }
  } else {
    if (!session_)
      return false;
    auto& touch = *session_->touch;
    touch.previous_ = touch.location_;
    touch.location_ = point;
    touch.timestamp_ = now;
    touch.phase_ = phase;
  }
  auto touch = session_->touch;
  const Touches touches{touch};
  const Event event{now, touches};
  auto recognizers = session_->recognizers;
  for (auto& r : recognizers)
    r->handleTouches(phase, touches, event);
  if (!session_ || session_->touch != touch)
    return true;
  if (!session_->viewCancelled) {
    if (auto view = touch->view()) {
      switch (phase) {
        case TouchPhase::Began:
          view->touchesBegan(touches, event);
          break;
        case TouchPhase::Moved:
        case TouchPhase::Stationary:
          view->touchesMoved(touches, event);
          break;
        case TouchPhase::Ended:
          view->touchesEnded(touches, event);
          break;
        case TouchPhase::Cancelled:
          view->touchesCancelled(touches, event);
          break;
      }
    }
  }
  if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
    if (phase == TouchPhase::Ended) {
      lastTapTime_ = now;
      lastTapPoint_ = point;
      lastTapCount_ = touch->tapCount_;
    }
    if (session_ && session_->touch == touch)
      endSession();
  }
  return true;
}

void Window::sendText(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  if (Responder* r = typingOnTop())
    r->insertText(text);
}

bool Window::sendWheel(gfx::Point point, double delta) {
  auto keep = shared_from_this();
  layoutIfNeeded();
  for (auto view = hitTest(point); view; view = view->superview()) {
    if (view->scrollWheel(view->convertPointFrom(point, nullptr), delta))
      return true;
  }
  return false;
}

void Window::sendBackspace() {
  BASE_DCHECK_MAIN_THREAD();
  if (Responder* r = typingOnTop())
    r->deleteBackward();
}

namespace {
bool showsOnScreen(const View* view) {
  for (const View* v = view; v; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() < 0.01 || !v->isUserInteractionEnabled())
      return false;
  }
  return true;
}

void collectTypingViews(const std::shared_ptr<View>& view,
                        std::vector<std::shared_ptr<View>>& out) {
  if (view->isHidden() || view->alpha() < 0.01 || !view->isUserInteractionEnabled())
    return;
  if (view->canBecomeFirstResponder())
    out.push_back(view);
  for (const auto& sub : view->subviews())
    collectTypingViews(sub, out);
}

bool shows(const View& view) {
  return !view.isHidden() && view.alpha() >= 0.01;
}

// Whether the view lies over all of `screen` (window points), within half a point.
bool overWholeScreen(const View& view, const gfx::Rect& screen) {
  const gfx::Rect over = view.convertRectTo(view.bounds(), nullptr).intersection(screen);
  return over.width() >= screen.width() - 0.5 && over.height() >= screen.height() - 0.5;
}

// The topmost view with a cancel that shows in `view`'s tree within `screen` (window points),
// drawn last first: a view's subviews lie above it, later siblings above earlier ones.
// `passedFocus` tells whether `focused` was met before it, that is, lies inside or above it.
// A view that takes no touches for a while (a sheet sliding in) still lies over what is under it.
View* cancellableIn(const View& view,
                    const gfx::Rect& screen,
                    const View* focused,
                    bool& passedFocus) {
  if (!shows(view))
    return nullptr;
  const auto& subs = view.subviews();
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    if (View* cover = cancellableIn(**it, screen, focused, passedFocus))
      return cover;
  }
  if (&view == focused)
    passedFocus = true;
  // One slid out of sight (a panel parked beside the screen) lies over nothing.
  if (!view.hasCancel() || !view.convertRectTo(view.bounds(), nullptr).intersects(screen))
    return nullptr;
  return const_cast<View*>(&view);
}

// The window's direct subview that holds `view`.
std::shared_ptr<View> topLevelOf(View* view, const Window* window) {
  std::shared_ptr<View> v = view ? view->weak_from_this().lock() : nullptr;
  while (v) {
    auto parent = v->superview();
    if (parent.get() == window)
      return v;
    v = parent;
  }
  return nullptr;
}

// The Return key is the responders' insertNewline; every other key their handleKeyCommand.
bool offer(Responder& responder, KeyCommand command) {
  return command == KeyCommand::Return ? responder.insertNewline()
                                       : responder.handleKeyCommand(command);
}
}  // namespace

View* Window::pageView() const {
  auto front = frontViewController();
  if (front && front->isViewLoaded() && front->view()->superview().get() == this)
    return front->view().get();
  // A window of views without a controller: the one that holds the typing.
  auto* focused = dynamic_cast<View*>(currentFirstResponder());
  return focused && focused->window() == this ? topLevelOf(focused, this).get() : nullptr;
}

std::shared_ptr<View> Window::topCover(bool* focusOnTop) const {
  auto* focused = dynamic_cast<View*>(currentFirstResponder());
  bool passed = false;
  const gfx::Rect screen(0, 0, bounds().width(), bounds().height());
  const View* page = pageView();
  View* cover = nullptr;
  // From the top down to the page: what the page hides is never reached, and typing there is
  // never met, so it counts as under the page.
  for (auto it = subviews().rbegin(); it != subviews().rend() && !cover; ++it) {
    View& sub = **it;
    cover = cancellableIn(sub, screen, focused, passed);
    if (&sub == page)
      break;
    // Above the page, a view over the whole screen lies over it, whatever it is and whether or
    // not it was given a cancel: the hand cannot reach the page there either.
    if (!cover && page && shows(sub) && overWholeScreen(sub, screen))
      cover = &sub;
  }
  if (focusOnTop) {
    // Without a cover, typing the window holds goes on unless the page hides it; typing outside
    // the window is no business of its.
    const bool inWindow = focused && focused->window() == this;
    *focusOnTop = cover ? passed : (!inWindow || passed);
  }
  return cover ? cover->shared_from_this() : nullptr;
}

Responder* Window::typingOnTop() {
  layoutIfNeeded();
  bool focusOnTop = false;
  topCover(&focusOnTop);
  // Typing, as every key, goes first to what is on top: a field under a cover hears none of it.
  return focusOnTop ? currentFirstResponder() : nullptr;
}

void Window::sendReturn() {
  sendKeyCommand(KeyCommand::Return);
}

std::shared_ptr<ViewController> Window::frontViewController() const {
  BASE_DCHECK_MAIN_THREAD();
  auto front = rootViewController();
  while (front && front->presentedViewController())
    front = front->presentedViewController();
  return front;
}

bool Window::moveFocus(bool forward) {
  auto* focused = dynamic_cast<View*>(currentFirstResponder());
  bool focusOnTop = false;
  std::shared_ptr<View> cover = topCover(&focusOnTop);
  std::shared_ptr<View> scope =
      focused && focused->window() == this && focusOnTop ? topLevelOf(focused, this) : nullptr;
  std::vector<std::shared_ptr<View>> candidates;
  if (cover && (!focusOnTop || (focused && focused->isDescendantOf(cover.get())))) {
    // The focus moves within what lies over the page, never to a field under it.
    collectTypingViews(cover, candidates);
    if (!focusOnTop)
      focused = nullptr;
  } else if (scope) {
    collectTypingViews(scope, candidates);
  } else {
    // Nothing focused here: the topmost view over the page, or the page, that has something to
    // type into.
    const View* page = pageView();
    for (auto it = subviews().rbegin(); it != subviews().rend() && candidates.empty(); ++it) {
      collectTypingViews(*it, candidates);
      if (it->get() == page)
        break;
    }
    focused = nullptr;
  }
  if (candidates.empty())
    return false;
  // Reading order: top to bottom, then left to right, in window coordinates.
  auto origin = [this](const std::shared_ptr<View>& v) {
    return v->convertPointTo(v->bounds().origin, this);
  };
  std::stable_sort(candidates.begin(), candidates.end(), [&](const auto& a, const auto& b) {
    const gfx::Point pa = origin(a), pb = origin(b);
    if (std::abs(pa.y - pb.y) > 0.5)
      return pa.y < pb.y;
    return pa.x < pb.x;
  });
  auto at = std::find_if(candidates.begin(), candidates.end(),
                         [&](const auto& v) { return v.get() == focused; });
  const auto n = static_cast<std::ptrdiff_t>(candidates.size());
  std::ptrdiff_t index;
  if (at == candidates.end())
    index = forward ? 0 : n - 1;
  else
    index = ((at - candidates.begin()) + (forward ? 1 : -1) + n) % n;
  return candidates[static_cast<size_t>(index)]->becomeFirstResponder();
}

bool Window::sendKeyCommand(KeyCommand command) {
  BASE_DCHECK_MAIN_THREAD();
  auto keep = shared_from_this();
  layoutIfNeeded();
  if (command == KeyCommand::Tab || command == KeyCommand::BackTab)
    return moveFocus(command == KeyCommand::Tab);
  bool focusOnTop = false;
  const std::shared_ptr<View> cover = topCover(&focusOnTop);
  if (focusOnTop) {
    // The typing inside or above what is on top has the key first. Up its chain the key goes no
    // further than the cover: past it lies what the cover hides.
    for (Responder* r = currentFirstResponder(); r; r = r->nextResponder()) {
      if (cover && r == cover.get())
        break;
      if (offer(*r, command))
        return true;
    }
  }
  if (cover) {
    // Escape is the cover's cancel, run once; the cover answers the other keys itself.
    if (command == KeyCommand::Escape)
      return cover->runCancel();
    if (offer(*cover, command))
      return true;
    if (ViewController* owner = cover->viewController(); owner && offer(*owner, command))
      return true;
    // Untaken, the key stops here all the same: what lies under a cover never hears of it.
    return false;
  }
  // Then what shows above the page, from the top, and the page with its controller; what lies
  // under the page never hears of it.
  const View* page = pageView();
  const auto subs = subviews();
  for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
    if (showsOnScreen(it->get())) {
      ViewController* owner = (*it)->viewController();
      if (offer(**it, command) || (owner && offer(*owner, command)))
        return true;
    }
    if (it->get() == page)
      break;
  }
  auto front = frontViewController();
  return front && offer(*front, command);
}

// --- staying on top

void Window::keepOnTop(const std::shared_ptr<View>& view) {
  if (!view || view->superview().get() != this)
    return;
  onTop_.erase(std::remove_if(onTop_.begin(), onTop_.end(),
                              [&](const auto& w) { return w.expired() || w.lock() == view; }),
               onTop_.end());
  onTop_.push_back(view);
  bringSubviewToFront(view.get());
}

void Window::didAddSubview(View* subview) {
  View::didAddSubview(subview);
  if (raising_)
    return;
  raising_ = true;
  onTop_.erase(std::remove_if(onTop_.begin(), onTop_.end(),
                              [&](const auto& w) {
                                auto v = w.lock();
                                return !v || (v->superview().get() != this && v.get() != subview);
                              }),
               onTop_.end());
  for (const auto& w : onTop_) {
    auto v = w.lock();
    if (v && v.get() != subview)
      bringSubviewToFront(v.get());
  }
  raising_ = false;
}

// --- drawing

void Window::setNeedsDisplay() {
  BASE_DCHECK_MAIN_THREAD();
  places_.markAll();
  setNeedsComposite();
}

bool Window::isWhollyDirty() const {
  return places_.isAll() || !FrameSource::isInstalled();
}

void Window::setNeedsDisplayInRect(const gfx::Rect& rect) {
  setNeedsDisplayInRect(rect, 0, kMostLayers - 1);
}

void Window::setNeedsDisplayInRect(const gfx::Rect& rect, size_t first, size_t last) {
  BASE_DCHECK_MAIN_THREAD();
  if (!FrameSource::isInstalled()) {
    setNeedsDisplay();
    return;
  }
  const gfx::Rect whole(0, 0, bounds().width(), bounds().height());
  const gfx::Rect r = rect.standardized().intersection(whole);
  if (r.isEmpty())
    return;  // nothing of it can be seen
  places_.mark(r, first, last);
  setNeedsComposite();
}

void Window::setNeedsComposite() {
  BASE_DCHECK_MAIN_THREAD();
  needsDisplay_ = true;
  if (displayObserver_)
    displayObserver_();
}

void Window::pictureArrived() {
  BASE_DCHECK_MAIN_THREAD();
  pictureWaiting_ = true;
  setNeedsComposite();
}

bool Window::takeNeedsDisplay() {
  BASE_DCHECK_MAIN_THREAD();
  const bool needed = needsDisplay_;
  needsDisplay_ = false;
  pictureWaiting_ = false;
  return needed;
}

std::vector<gfx::Rect> Window::takeDirtyRects(size_t layer) {
  BASE_DCHECK_MAIN_THREAD();
  return places_.take(layer, gfx::Rect(0, 0, bounds().width(), bounds().height())).rects();
}

void Window::videoViewArrived(const std::shared_ptr<VideoView>& view) {
  composition_.videoViewArrived(*this, view);
}

std::vector<Window::VideoPlacement> Window::placeVideos(
    std::vector<FloatingPlacement>* floatingViews) {
  return composition_.place(*this, places_, floatingViews);
}

void Window::renderLayer(gfx::Canvas& canvas, size_t layer) {
  BASE_DCHECK_MAIN_THREAD();
  RenderPass pass;
  pass.withinClip = true;
  pass.composing = true;
  pass.layer = uint16_t(layer);
  renderContent(canvas, pass);
}

void Window::scheduleLayout() {
  BASE_DCHECK_MAIN_THREAD();
  if (layoutScheduled_)
    return;
  layoutScheduled_ = true;
  std::weak_ptr<View> weak = weak_from_this();
  if (weak.expired())
    return;
  base::postWeak(base::RunLoop::main(), std::static_pointer_cast<Window>(weak.lock()),
                 [](Window& self) {
                   self.layoutScheduled_ = false;
                   self.layoutIfNeeded();
                 });
  // Only a wake-up: what the layout moves marks its own places.
  setNeedsComposite();
}

gfx::ImagePtr Window::snapshotImage(double scale) {
  BASE_DCHECK_MAIN_THREAD();
  if (scale <= 0)
    scale = Screen::main().scale();
  layoutIfNeeded();
  // An opaque context starts black: the screen behind a window without a colour of its own.
  gfx::ImageContext context(bounds().size, scale, true);
  if (!context.isValid())
    return nullptr;
  renderContent(context.canvas());
  return context.takeImage();
}

std::vector<uint8_t> Window::snapshot(double scale) {
  BASE_DCHECK_MAIN_THREAD();
  auto image = snapshotImage(scale);
  return image ? image->encodePNG() : std::vector<uint8_t>{};
}

void Window::screenDidRotate() {
  BASE_DCHECK_MAIN_THREAD();
  setFrame(Screen::main().bounds());
  if (root_)
    root_->screenDidRotate();
  setNeedsLayout();
}

}  // namespace ui
