#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/Geometry.h"
#include "platform/ui/Touch.h"

namespace ui {

class GestureRecognizer;
class View;

enum class GestureState { Possible, Began, Changed, Ended, Cancelled, Failed };
// A discrete gesture (a tap, a swipe) goes straight from Possible to Recognized.
constexpr GestureState kGestureRecognized = GestureState::Ended;

// Optional answers about one recognizer; the defaults let everything through.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer& /*recognizer*/) { return true; }
  virtual bool gestureRecognizerShouldReceiveTouch(GestureRecognizer& /*recognizer*/,
                                                   const Touch& /*touch*/) {
    return true;
  }
  virtual bool gestureRecognizerShouldRecognizeSimultaneously(GestureRecognizer& /*recognizer*/,
                                                              GestureRecognizer& /*other*/) {
    return false;
  }
};

// Watches the touches on its view (and the view's subviews) and turns them into a gesture. The
// window gives every recognizer on the touched view and its ancestors the touches first; once
// one recognizes, the others fail unless a delegate lets them recognize together, and the view
// gets touchesCancelled when cancelsTouchesInView is on.
class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  explicit GestureRecognizer(Action action = nullptr);
  virtual ~GestureRecognizer();
  virtual std::string className() const { return "GestureRecognizer"; }

  // Answers an id for removeTarget.
  uint64_t addTarget(Action action);
  void removeTarget(uint64_t id);
  void removeAllTargets();

  GestureState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  // Disabling cancels a gesture in progress.
  void setEnabled(bool enabled);
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<View> view() const { return view_.lock(); }
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool on) { cancelsTouchesInView_ = on; }
  // This recognizer fails when `other` has already recognized this gesture. (It does not wait
  // for `other` to fail: a double tap is recognized on its second tap, so the single tap of a
  // pair still fires on the first.)
  void requireToFail(std::shared_ptr<GestureRecognizer> other) { requiredToFail_ = other; }

  // Centroid of the touches in `view`'s coordinates (null: the window's).
  gfx::Point locationInView(const View* view) const;
  size_t numberOfTouches() const { return touches_.size(); }

  // --- called by the window
  void handleTouches(TouchPhase phase, const Touches& touches, const Event& event);
  // Back to Possible for the next gesture.
  virtual void reset();
  // Another recognizer took the gesture.
  void fail();
  void cancel();
  // Called by View::addGestureRecognizer.
  void attach(std::weak_ptr<View> view) { view_ = std::move(view); }
  // The window arbitrating the current touches (answers whether this one may recognize).
  void setArbiter(std::function<bool(GestureRecognizer&)> arbiter) {
    arbiter_ = std::move(arbiter);
  }
  // Whether `other` should not fail when this one recognizes.
  bool canRecognizeWith(GestureRecognizer& other);
  bool isActive() const { return state_ == GestureState::Began || state_ == GestureState::Changed; }
  bool isDiscrete() const { return discrete_; }

 protected:
  virtual void touchesBegan(const Touches& touches, const Event& event);
  virtual void touchesMoved(const Touches& touches, const Event& event);
  virtual void touchesEnded(const Touches& touches, const Event& event);
  virtual void touchesCancelled(const Touches& touches, const Event& event);
  // Subclasses move the state; Began and Recognized ask the window first.
  void setState(GestureState state);
  void setDiscrete(bool discrete) { discrete_ = discrete; }
  const Touches& touches() const { return touches_; }

 private:
  void sendActions();

  GestureState state_ = GestureState::Possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  bool discrete_ = false;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::weak_ptr<View> view_;
  std::weak_ptr<GestureRecognizer> requiredToFail_;
  std::vector<std::pair<uint64_t, Action>> targets_;
  uint64_t nextTarget_ = 1;
  Touches touches_;
  std::function<bool(GestureRecognizer&)> arbiter_;
};

}  // namespace ui
