#include "platform/ui/Window.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Clock.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Canvas.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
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
  return keyWindowSlot().lock();
}

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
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
  makeKeyWindow();
  setHidden(false);
}

void Window::makeKeyWindow() {
  keyWindowSlot() = std::static_pointer_cast<Window>(shared_from_this());
}

bool Window::isKeyWindow() const {
  return keyWindowSlot().lock().get() == this;
}

void Window::setHidden(bool hidden) {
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
  if (Responder* r = currentFirstResponder())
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
  if (Responder* r = currentFirstResponder())
    r->deleteBackward();
}

void Window::sendReturn() {
  if (Responder* r = currentFirstResponder())
    r->insertNewline();
}

// --- drawing

void Window::setNeedsDisplay() {
  needsDisplay_ = true;
  if (displayObserver_)
    displayObserver_();
}

bool Window::takeNeedsDisplay() {
  const bool needed = needsDisplay_;
  needsDisplay_ = false;
  return needed;
}

void Window::scheduleLayout() {
  if (layoutScheduled_)
    return;
  layoutScheduled_ = true;
  std::weak_ptr<View> weak = weak_from_this();
  if (weak.expired())
    return;
  base::RunLoop::main().post([weak] {
    auto self = std::static_pointer_cast<Window>(weak.lock());
    if (!self)
      return;
    self->layoutScheduled_ = false;
    self->layoutIfNeeded();
  });
  setNeedsDisplay();
}

gfx::ImagePtr Window::snapshotImage(double scale) {
  if (scale <= 0)
    scale = Screen::main().scale();
  layoutIfNeeded();
  // An opaque context starts black: the screen behind a window without a colour of its own.
  gfx::ImageContext context(bounds().size, scale, true);
  if (!context.isValid())
    return nullptr;
  renderContent(context.canvas());
  return context.makeImage();
}

std::vector<uint8_t> Window::snapshot(double scale) {
  auto image = snapshotImage(scale);
  return image ? image->encodePNG() : std::vector<uint8_t>{};
}

void Window::screenDidRotate() {
  setFrame(Screen::main().bounds());
  if (root_)
    root_->screenDidRotate();
  setNeedsLayout();
}

}  // namespace ui
