#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/ui/ChangedPlaces.h"
#include "platform/ui/KeyCommand.h"
#include "platform/ui/View.h"
#include "platform/ui/WindowComposition.h"

namespace ui {

class GestureRecognizer;
class VideoView;
class ViewController;

// The root of a view tree on the screen. Touches enter here (the host and tests call
// sendTouch), as does typing for the first responder. snapshot() renders everything at the
// screen's scale.
class Window : public View {
 public:
  // Defaults to the screen's bounds.
  Window();
  explicit Window(const gfx::Rect& frame);
  ~Window() override;

  // Windows that were made visible and still exist, in the order they appeared.
  static std::vector<std::shared_ptr<Window>> windows();
  static std::shared_ptr<Window> keyWindow();

  std::shared_ptr<ViewController> rootViewController() const { return root_; }
  // Puts the controller's view in the window (filling it) and forwards appearance.
  void setRootViewController(std::shared_ptr<ViewController> controller);

  void makeKeyAndVisible();
  void makeKeyWindow();
  bool isKeyWindow() const;
  double windowLevel() const { return level_; }
  void setWindowLevel(double level) { level_ = level; }
  void setHidden(bool hidden) override;

  // --- input
  // One finger: Began, then Moved..., then Ended or Cancelled. Answers false when nothing took
  // the touch (no view was hit, or no touch began).
  bool sendTouch(TouchPhase phase, gfx::Point point);
  // Typing from the host goes to the first responder, unless something lies over it (see
  // sendKeyCommand): then nothing hears it.
  void sendText(const std::string& text);
  void sendBackspace();
  // The Return key: sendKeyCommand(KeyCommand::Return).
  void sendReturn();
  // A mouse-wheel turn at `point`: offered to the view under it, then to its superviews.
  // Answers whether one handled it.
  bool sendWheel(gfx::Point point, double delta);
  // A key goes first to what is on top. The page is the front screen (frontViewController's
  // view); what lies over it is found by where it lies, whatever its class (topCover): a view
  // given a cancel (View::setCancel) that shows on the screen, or above the page a view over the
  // whole screen. While something lies over the page, every key goes to it alone: Tab and
  // Shift+Tab move the focus among its text inputs; any other key goes up the first responder's
  // chain when the focus lies inside or above it, no further than it, then to it and its
  // controller, Escape running its cancel instead; untaken, the key stops there. With nothing
  // over the page the key goes up the first responder's chain, then to what shows above the page
  // from the top and to the page, each with its controller, then to the front controller (so
  // Escape reaches a pushed page). Nothing the page hides hears a key. Return is insertNewline
  // along the same path. Answers whether something took it.
  bool sendKeyCommand(KeyCommand command);
  // The topmost view that lies over the page and shows, or null: walking the tree from the top,
  // the first view given a cancel that shows on the screen, or, above the page, a view over the
  // whole screen. With `focusOnTop`, also whether the first responder lies inside or above it
  // (without a cover: anywhere but under the page).
  std::shared_ptr<View> topCover(bool* focusOnTop = nullptr) const;
  // The controller whose screen is in front: the root controller, or the last one of the
  // presentations that start from it. Null without a root controller.
  std::shared_ptr<ViewController> frontViewController() const;

  // Brings `view` (a subview of this window) to the front and keeps it above every subview added
  // later, as a heads-up display must stay visible over screens that appear after it. Of the
  // views kept so, the one kept last is on top: calling this again raises a view above the
  // others. Held weakly; forgotten once the view leaves the window.
  void keepOnTop(const std::shared_ptr<View>& view);

  // --- drawing
  // The whole window is to be drawn again.
  void setNeedsDisplay();
  // Only `rect` (window points) is to be drawn again, in every layer or in layers `first` to
  // `last`: views mark where they were and where they are in the layers they lie in
  // (View::setNeedsDisplay). Where nothing presents the screen, the window keeps no account of
  // the places and is drawn whole.
  void setNeedsDisplayInRect(const gfx::Rect& rect);
  void setNeedsDisplayInRect(const gfx::Rect& rect, size_t first, size_t last);
  // Something moved or a picture changed: something to present, nothing to redraw.
  void setNeedsComposite();
  // A video view has a new picture to show. The host paces its frames by the pictures while
  // they come, so it is told apart.
  void pictureArrived();
  bool needsDisplay() const { return needsDisplay_; }
  bool pictureWaiting() const { return pictureWaiting_; }
  // Answers needsDisplay and clears it with pictureWaiting (the host's redraw check).
  bool takeNeedsDisplay();
  // The places of layer `layer` to draw again since the last call (window points, a few
  // rectangles that do not overlap much; empty: none), and forgets them.
  std::vector<gfx::Rect> takeDirtyRects(size_t layer = 0);
  // Whether the next drawing is of the whole window anyway (no places are kept then).
  bool isWhollyDirty() const;
  // Called whenever the window needs to be drawn again.
  void setDisplayObserver(std::function<void()> observer) {
    displayObserver_ = std::move(observer);
  }
  // Lays out pending views, then draws the whole window at the screen's scale (or `scale`).
  gfx::ImagePtr snapshotImage(double scale = 0);
  // The same as PNG bytes.
  std::vector<uint8_t> snapshot(double scale = 0);

  // --- composing (the host's window shows the views' layers over the video views' pictures,
  // with floating views between them; WindowComposition)
  using VideoPlacement = ui::VideoPlacement;
  using FloatingPlacement = ui::FloatingPlacement;
  static constexpr size_t kMostLayers = ChangedPlaces::kMostLayers;
  // Walks the tree (WindowComposition::place).
  std::vector<VideoPlacement> placeVideos(std::vector<FloatingPlacement>* floating = nullptr);
  // The layers the last placeVideos found, at least one.
  size_t layerCount() const { return composition_.layerCount(); }
  // Called by a video view that came into the window: placeVideos tells it when it cannot be
  // seen without looking into the hidden views that hold it.
  void videoViewArrived(const std::shared_ptr<VideoView>& view);
  // Draws layer `layer` of the views as snapshotImage draws them, into `canvas` (the window's
  // bounds at its origin), only near the canvas's clip, except that video views leave their
  // area clear (their pictures go under the drawing) and floating views shown apart are left
  // out.
  void renderLayer(gfx::Canvas& canvas, size_t layer);

  // Called by views; runs a layout pass on the main run loop soon.
  void scheduleLayout();
  // The screen turned: take its new bounds and tell the root controller.
  void screenDidRotate();

  Responder* nextResponder() const override { return nullptr; }

 protected:
  void didAddSubview(View* subview) override;

 private:
  // The first responder while it lies inside or above the topmost cover, else null.
  Responder* typingOnTop();
  // The front screen's view when the window holds it; in a window of views without a
  // controller, the one that holds the typing; else null.
  View* pageView() const;
  struct TouchSession;
  bool arbitrate(GestureRecognizer& recognizer);
  bool moveFocus(bool forward);
  void endSession();

  std::shared_ptr<ViewController> root_;
  double level_ = 0;
  bool needsDisplay_ = true;
  bool pictureWaiting_ = false;
  ChangedPlaces places_;
  WindowComposition composition_;
  bool layoutScheduled_ = false;
  std::function<void()> displayObserver_;
  std::unique_ptr<TouchSession> session_;
  std::vector<std::weak_ptr<View>> onTop_;
  bool raising_ = false;
  double lastTapTime_ = -1;
  gfx::Point lastTapPoint_;
  int lastTapCount_ = 0;
};

}  // namespace ui
