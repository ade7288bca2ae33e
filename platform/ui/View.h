#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Path.h"
#include "platform/ui/AnimationOptions.h"
#include "platform/ui/Responder.h"

namespace gfx {
class Canvas;
}

namespace ui {

class Constraint;
struct LayerAnimation;
class ConstraintMaker;
class GestureRecognizer;
class ViewController;
class Window;

// How a view's content (an image, a cached drawing) fits its bounds.
enum class ContentMode {
  ScaleToFill,
  ScaleAspectFit,
  ScaleAspectFill,
  Redraw,
  Center,
  Top,
  Bottom,
  Left,
  Right,
  TopLeft,
  TopRight,
  BottomLeft,
  BottomRight,
};

// Which margins and sizes follow the superview when its size changes.
enum AutoresizingMask : uint32_t {
  AutoresizingNone = 0,
  AutoresizingFlexibleLeftMargin = 1 << 0,
  AutoresizingFlexibleWidth = 1 << 1,
  AutoresizingFlexibleRightMargin = 1 << 2,
  AutoresizingFlexibleTopMargin = 1 << 3,
  AutoresizingFlexibleHeight = 1 << 4,
  AutoresizingFlexibleBottomMargin = 1 << 5,
};

// A shape the view's drawing is clipped to, in the view's own coordinates.
struct MaskShape {
  gfx::Path path;
  gfx::FillRule rule = gfx::FillRule::Winding;
};

// How one drawing of the tree goes. A picture taken draws everything; a composed window draws
// one of its layers at a time, only where places of it are drawn again.
struct RenderPass {
  // Views that draw nowhere near the canvas's clip are passed by.
  bool withinClip = false;
  // For a composed window: video views leave their area clear (their pictures go under the
  // drawing), views shown as pictures of their own are left out, and only the drawing that lies
  // in layer `layer` (Window::placeVideos) is drawn.
  bool composing = false;
  uint16_t layer = 0;
};

// Properties that animations interpolate. Each is carried as a short list of numbers.
enum class AnimatableProperty { Center, Bounds, Transform, Alpha, BackgroundColor };
constexpr size_t kAnimatablePropertyCount = 5;
using AnimationValue = std::vector<double>;

// A rectangle on the screen, in points, and the root of a tree of subviews.
//
// Geometry: `center` is where the anchor point sits in the superview; `bounds` is the view's own
// coordinate space; `transform` applies about the anchor point; `frame` is the bounding box of
// the transformed bounds in the superview. Model values change at once, even inside an
// animation; drawing reads the presentation values (in flight while animating).
//
// Views live in shared_ptr: a superview owns its subviews, a subview sees its superview weakly.
// Main thread only: public methods check it in builds with threading checks (CASTNOVA_DCHECKS).
class View : public Responder, public std::enable_shared_from_this<View> {
 public:
  explicit View(const gfx::Rect& frame = {});
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Convenience for std::make_shared<View>(frame).
  static std::shared_ptr<View> make(const gfx::Rect& frame = {});

  // The class name shown in descriptions ("Label", "TableViewCellContentView", ...). Subclasses
  // outside this library answer their own; the default is the demangled C++ name without its
  // namespace.
  virtual std::string className() const;
  // "<Label: 0x55d0c; frame = (10 20; 100 30); tag = 3; hidden = YES; alpha = 0.5>".
  std::string description() const;

  // --- geometry (model values)
  gfx::Rect frame() const;
  virtual void setFrame(const gfx::Rect& frame);
  gfx::Rect bounds() const { return bounds_; }
  virtual void setBounds(const gfx::Rect& bounds);
  gfx::Point center() const { return center_; }
  void setCenter(gfx::Point center);
  gfx::AffineTransform transform() const { return transform_; }
  void setTransform(const gfx::AffineTransform& transform);
  // Unit point of the bounds that center and transform refer to; (0.5, 0.5) by default.
  gfx::Point anchorPoint() const { return anchorPoint_; }
  void setAnchorPoint(gfx::Point anchor);

  double alpha() const { return alpha_; }
  void setAlpha(double alpha);
  bool isHidden() const { return hidden_; }
  virtual void setHidden(bool hidden);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }
  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { tag_ = tag; }
  // This view or the first descendant (depth first) with `tag`.
  std::shared_ptr<View> viewWithTag(int64_t tag);

  std::optional<gfx::Color> backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(std::optional<gfx::Color> color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  gfx::Color borderColor() const { return borderColor_; }
  void setBorderColor(gfx::Color color);
  bool clipsToBounds() const { return clipsToBounds_; }
  void setClipsToBounds(bool clips);
  // Drawing of the view and its subviews is clipped to this shape.
  const std::optional<MaskShape>& mask() const { return mask_; }
  void setMask(std::optional<MaskShape> mask);
  // A shadow behind everything the view draws (the layer's shadow); none while the opacity
  // is 0.
  gfx::Color shadowColor() const { return shadowColor_; }
  void setShadowColor(gfx::Color color);
  double shadowOpacity() const { return shadowOpacity_; }
  void setShadowOpacity(double opacity);
  gfx::Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(gfx::Size offset);
  double shadowRadius() const { return shadowRadius_; }
  void setShadowRadius(double radius);
  ContentMode contentMode() const { return contentMode_; }
  void setContentMode(ContentMode mode);
  uint32_t autoresizingMask() const { return autoresizingMask_; }
  void setAutoresizingMask(uint32_t mask) { autoresizingMask_ = mask; }
  bool autoresizesSubviews() const { return autoresizesSubviews_; }
  void setAutoresizesSubviews(bool on) { autoresizesSubviews_ = on; }
  gfx::Color tintColor() const;
  void setTintColor(std::optional<gfx::Color> color);

  bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
  void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
  bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
  void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
  bool isExclusiveTouch() const { return exclusiveTouch_; }
  void setExclusiveTouch(bool on) { exclusiveTouch_ = on; }

  // --- lying over the page
  // What Escape does to this view while it shows over the page: what a tap outside it, or its
  // cancel button, does. Given once where the view is made: a sheet, a picker, a dialog, a
  // drop-down, a panel, the catcher under a panel. While it shows on the screen the view lies
  // over the page and takes the keys before it (Window::topCover); a view over the whole screen
  // that the window holds above the page takes them without a cancel too.
  void setCancel(std::function<void()> cancel);
  bool hasCancel() const { return hasCancel_; }
  // Runs the cancel given with setCancel; answers whether there was one.
  bool runCancel();
  // Whether this view holds something the user typed or picked here that was not set for them
  // (a text input's typing, a picker turned by hand): Escape never throws it away
  // (ViewController::holdsInput).
  virtual bool holdsUserInput() const { return false; }

  // --- the tree
  // Null while the superview is still being constructed (it has no owner yet); the tree itself
  // (window(), conversions, redraws) already sees it then.
  std::shared_ptr<View> superview() const {
    return superview_ ? superview_->weak_from_this().lock() : nullptr;
  }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subviews_; }
  // The window this view is in, or null.
  Window* window() const;
  std::shared_ptr<Window> windowShared() const;
  void addSubview(std::shared_ptr<View> view);
  void insertSubview(std::shared_ptr<View> view, size_t index);
  void insertSubviewBelow(std::shared_ptr<View> view, const View* sibling);
  void insertSubviewAbove(std::shared_ptr<View> view, const View* sibling);
  void bringSubviewToFront(const View* view);
  void sendSubviewToBack(const View* view);
  void exchangeSubviews(size_t a, size_t b);
  void removeFromSuperview();
  bool isDescendantOf(const View* view) const;

  // Hooks for subclasses around tree changes.
  virtual void willMoveToSuperview(View* /*newSuperview*/) {}
  virtual void didMoveToSuperview() {}
  virtual void willMoveToWindow(Window* /*newWindow*/) {}
  virtual void didMoveToWindow() {}
  virtual void didAddSubview(View* /*subview*/) {}
  virtual void willRemoveSubview(View* /*subview*/) {}

  // --- layout
  // Lays out subviews: the default resolves the constraints of the subviews (see Constraint)
  // and tells an owning view controller; overrides call it first.
  virtual void layoutSubviews();
  void setNeedsLayout();
  bool needsLayout() const { return needsLayout_; }
  // Lays out now when needed, then the subviews likewise.
  void layoutIfNeeded();
  virtual gfx::Size sizeThatFits(gfx::Size size) const;
  void sizeToFit();
  // Natural size, or -1 in a dimension that has none.
  virtual gfx::Size intrinsicContentSize() const { return {-1, -1}; }

  // Constraints whose first item is this view; resolved by the superview's layoutSubviews.
  const std::vector<std::shared_ptr<Constraint>>& constraints() const { return constraints_; }
  void addConstraint(std::shared_ptr<Constraint> constraint);
  void removeConstraint(const Constraint* constraint);
  void removeAllConstraints();
  // Adds the constraints made in `build`; answers them so constants can be changed later.
  std::vector<std::shared_ptr<Constraint>> makeConstraints(
      const std::function<void(ConstraintMaker&)>& build);
  // Removes every constraint of this view, then makes new ones.
  std::vector<std::shared_ptr<Constraint>> remakeConstraints(
      const std::function<void(ConstraintMaker&)>& build);

  // --- drawing
  // Draws the view's own content in its bounds' coordinates (background, border and subviews
  // are drawn around it by render()). View's own draws nothing, and an override does not call
  // it: a view whose draw() is View's is known to draw nothing of its own.
  virtual void draw(gfx::Canvas& canvas);
  // Draws this view and its subtree with presentation values, in the superview's coordinates.
  void render(gfx::Canvas& canvas, const RenderPass& pass = {});
  // Draws the subtree as if this view were the root, at its bounds' origin.
  void renderContent(gfx::Canvas& canvas, const RenderPass& pass = {});
  void setNeedsDisplay();

  // A view that moves over a video picture (a flying comment): a window on a display draws it
  // once into a picture of its own, placed where the view goes in the tree's order (over what is
  // drawn before it, under what is drawn after it), so moving or fading it redraws nothing. It
  // is drawn in place as any other view where its own shadow, mask or rounded clip, or a
  // transform other than a move on it or above it, would be left out, where the window keeps
  // no more layers to put it between, and in every snapshot.
  void setFloatsOverVideo(bool floats);
  bool floatsOverVideo() const { return floatsOverVideo_; }
  // Whether a composed window can show the view as a picture of its own now.
  bool isFloatingNow() const;
  // Whether it does: it can, the window found a place for it between its layers, and no
  // floating view holds it (one inside another is drawn with the outer one, into its picture or
  // with it in place).
  bool isShownApart() const;
  // Where this view and its subviews draw (presentation values, own coordinates).
  gfx::Rect drawnExtent() const;
  // Goes up each time what the floating view shows changes (not where it is or its alpha).
  uint64_t floatingContentSerial() const { return floatingSerial_; }
  // Where what the floating view shows changed since this was last asked (its own coordinates,
  // empty when nothing did), or nothing when all of it may have (the view itself or its size
  // changed); asking starts afresh. A composed window draws only that part of its picture again.
  std::optional<gfx::Rect> takeFloatingChange();

  // --- hit testing and conversion (model values)
  virtual bool pointInside(gfx::Point point, const Event* event = nullptr) const;
  // The deepest visible, interactive descendant containing `point` (own coordinates).
  virtual std::shared_ptr<View> hitTest(gfx::Point point, const Event* event = nullptr);
  // A mouse-wheel turn over the view (`point` in its coordinates; `delta` positive away from
  // the user, in wheel steps). Answer true when handled; otherwise the superview is asked.
  virtual bool scrollWheel(gfx::Point /*point*/, double /*delta*/) { return false; }
  // Point of this view's coordinates in `view`'s (null: the window's).
  gfx::Point convertPointTo(gfx::Point point, const View* view) const;
  gfx::Point convertPointFrom(gfx::Point point, const View* view) const;
  gfx::Rect convertRectTo(const gfx::Rect& rect, const View* view) const;
  gfx::Rect convertRectFrom(const gfx::Rect& rect, const View* view) const;
  // Maps this view's coordinates to its superview's (model values).
  gfx::AffineTransform toSuperviewTransform() const;
  // The same with presentation values (as drawn now).
  gfx::AffineTransform presentationToSuperview() const;

  // --- gestures
  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
  void removeGestureRecognizer(const GestureRecognizer* recognizer);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return gestureRecognizers_;
  }

  // --- responder chain
  Responder* nextResponder() const override;
  // The controller whose view this is, or null.
  ViewController* viewController() const { return viewController_; }
  // Ends editing of the first responder within this view; answers whether it resigned.
  bool endEditing(bool force);

  // --- animations (see Animator for the engine)
  // Model values change inside `animations` at once; each changed animatable property animates
  // from its old to its new value over `duration` after `delay`. `completion(finished)` runs
  // once all of them end, with false when one was interrupted.
  static void animate(double duration,
                      double delay,
                      AnimationOptions options,
                      const std::function<void()>& animations,
                      std::function<void(bool)> completion = nullptr);
  static void animate(double duration,
                      const std::function<void()>& animations,
                      std::function<void(bool)> completion = nullptr);
  // A damped spring: `damping` 0...1 (1 = no overshoot), `velocity` in distances per second.
  static void animateWithSpring(double duration,
                                double delay,
                                double damping,
                                double velocity,
                                AnimationOptions options,
                                const std::function<void()>& animations,
                                std::function<void(bool)> completion = nullptr);
  // Key frames: inside `animations`, addKeyframe() blocks run their changes over their part of
  // the whole duration (relative start and duration in 0...1).
  static void animateKeyframes(double duration,
                               double delay,
                               AnimationOptions options,
                               const std::function<void()>& animations,
                               std::function<void(bool)> completion = nullptr);
  static void addKeyframe(double relativeStart,
                          double relativeDuration,
                          const std::function<void()>& animations);
  // Runs `changes` with no animation even inside an animation block.
  static void performWithoutAnimation(const std::function<void()>& changes);
  // Transition of one view's content: `animations` swap content while the view fades or flips.
  static void transition(const std::shared_ptr<View>& view,
                         double duration,
                         AnimationOptions options,
                         const std::function<void()>& animations,
                         std::function<void(bool)> completion = nullptr);
  // Replaces `from` by `to` in from's superview with a fade or flip.
  static void transition(const std::shared_ptr<View>& from,
                         const std::shared_ptr<View>& to,
                         double duration,
                         AnimationOptions options,
                         std::function<void(bool)> completion = nullptr);
  // Layer-style animation: presentation only, the model value stays. Keyed so it can be
  // replaced or removed.
  void addAnimation(const std::string& key, const LayerAnimation& animation);
  void removeAnimation(const std::string& key);
  // Stops every animation of this view (completions run with finished = false).
  void removeAllAnimations();
  bool isAnimating() const;
  std::vector<std::string> animationKeys() const;

  // Presentation values: what is on screen now.
  gfx::Point presentationCenter() const;
  gfx::Rect presentationBounds() const;
  gfx::Rect presentationFrame() const;
  gfx::AffineTransform presentationTransform() const;
  double presentationAlpha() const;
  std::optional<gfx::Color> presentationBackgroundColor() const;

  // Read and write an animatable property as numbers (for the animation engine).
  AnimationValue animationValue(AnimatableProperty property) const;
  void setPresentationOverride(AnimatableProperty property, std::optional<AnimationValue> value);
  int& animationsBlockingInteraction() { return animationsBlockingInteraction_; }

 protected:
  // Subclasses that draw into something other than their bounds call this when content changes.
  void invalidateIntrinsicContentSize();
  // Called when bounds' size changes (before layout).
  virtual void boundsSizeDidChange(gfx::Size /*oldSize*/) {}
  // Whether draw() draws anything now: a composed window puts the floating views that come
  // after a view in its tree under that view's drawing only when there is some. View's answer:
  // whether the class draws at all (a class that leaves draw() as View has it is known once it
  // was drawn). A class whose drawing comes and goes answers for now; one that draws more than
  // its superclass answers for itself.
  virtual bool drawsOwnContent() const;

 private:
  friend class LayerWalk;
  friend class ViewController;
  friend class Window;
  friend class WindowComposition;

  void insertAt(std::shared_ptr<View> view, size_t index);
  void detachFromSuperview(bool notify);
  void propagateWindowChange(Window* newWindow, bool before);
  void changeProperty(AnimatableProperty property, const AnimationValue& oldValue);
  void applyAutoresizing(gfx::Size oldSize);
  void resolveConstraints();
  // How far past its bounds the view's own drawing may reach.
  double drawSpill() const;
  // drawnExtent, or without the subviews that float (pictures of their own): where the view
  // draws into a composed window's layer.
  gfx::Rect extent(bool withFloating) const;
  // Notes that what `changed` (this floating view or a view inside it) draws changed.
  void noteFloatingChange(const View& changed);
  // After a move or a fade: a floating view only asks for composing, any other redraws.
  void setNeedsDisplayForMove();
  // Draws the view's own content for a composed window's layer (a video view leaves a hole).
  virtual void drawComposed(gfx::Canvas& canvas) { draw(canvas); }
  void drawBackgroundAndBorder(gfx::Canvas& canvas,
                               const gfx::Rect& bounds,
                               double alpha,
                               bool borderOnly);

  // Raw, so that subviews added in a view's constructor (before any shared owner exists) still
  // know their place in the tree; the superview clears it when it lets go or is destroyed.
  View* superview_ = nullptr;
  std::vector<std::shared_ptr<View>> subviews_;
  gfx::Point center_;
  gfx::Rect bounds_;
  gfx::AffineTransform transform_;
  gfx::Point anchorPoint_{0.5, 0.5};
  double alpha_ = 1;
  bool hidden_ = false;
  bool floatsOverVideo_ = false;
  // Set by a composed window as it walks the tree: the layers this view's drawing lies in (its
  // own content in the first, its border in the last; kEveryLayer until it was walked), and
  // whether a floating view is drawn in place for want of layers.
  static constexpr uint16_t kEveryLayer = 0xffff;
  uint16_t firstLayer_ = 0;
  uint16_t lastLayer_ = kEveryLayer;
  bool drawnInPlace_ = false;
  // Its class leaves draw() as View has it (learnt when it is first drawn: a class of its own
  // cannot be told by its type).
  bool drawsNothingOfItsOwn_ = false;
  uint64_t floatingSerial_ = 0;
  // What takeFloatingChange answers next.
  bool floatingChangedWhole_ = true;
  gfx::Rect floatingChange_;
  bool opaque_ = true;
  int64_t tag_ = 0;
  std::optional<gfx::Color> backgroundColor_;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  gfx::Color borderColor_ = gfx::Color::blackColor();
  bool clipsToBounds_ = false;
  std::optional<MaskShape> mask_;
  gfx::Color shadowColor_ = gfx::Color::blackColor();
  double shadowOpacity_ = 0;
  gfx::Size shadowOffset_{0, -3};
  double shadowRadius_ = 3;
  ContentMode contentMode_ = ContentMode::ScaleToFill;
  uint32_t autoresizingMask_ = AutoresizingNone;
  bool autoresizesSubviews_ = true;
  std::optional<gfx::Color> tintColor_;
  bool userInteractionEnabled_ = true;
  bool hasCancel_ = false;
  bool multipleTouchEnabled_ = false;
  bool exclusiveTouch_ = false;
  bool needsLayout_ = true;
  // This view or one below it needs layout: a layout pass leaves a subtree alone without it.
  // Set along the whole chain of superviews, so it is never missing above a view that needs it.
  bool subtreeNeedsLayout_ = true;
  ViewController* viewController_ = nullptr;
  std::vector<std::shared_ptr<Constraint>> constraints_;
  std::vector<std::shared_ptr<GestureRecognizer>> gestureRecognizers_;
  std::array<std::optional<AnimationValue>, kAnimatablePropertyCount> presentation_;
  int animationsBlockingInteraction_ = 0;
};

}  // namespace ui
