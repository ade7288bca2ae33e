#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"

// The common frame of the rooms' keyword and topic panels: a clear view that the room pins over
// its whole view, holding a dark content block docked at the bottom (direction 0, portrait,
// 260 pt high) or at the right (direction 1, landscape, 250 pt wide by default). The content
// slides in from its edge in 0.3 s, slides out the same way and the panel then leaves the view
// tree; it fades out (and back in) in 0.25 s while the anchor types in the room's input bar.
//
// A tap or a swipe (down in portrait, right in landscape) on the clear part reaches
// outsideTouched(); touches on lists, rows, labels, pictures, buttons and the input bar are left
// to those views. Subclasses build their content in their own make() after setUp().
//
// Main thread only.
class ZunoLiveDockedPanel : public ui::View, public ui::GestureRecognizerDelegate {
 public:
  static constexpr double kPortraitHeight = 260;
  static constexpr double kLandscapeWidth = 250;
  static constexpr double kSlideTime = 0.3;
  static constexpr double kFadeTime = 0.25;

  ZunoLiveDockedPanel(uint64_t direction, double landscapeWidth = kLandscapeWidth);

  void showInView();
  void dismiss();
  // Fades the content out (true) or back in (false); the fade-in ends the typing state.
  void hiddenContentView(bool hidden);

  uint64_t viewDirection() const { return viewDirection_; }
  bool isKeyboardShow() const { return isKeyboardShow_; }
  std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }
  // The row of the content that the room's input bar types for (null for a panel without one).
  // At a desktop the bar stands over it while the anchor types, so that it hides nothing else.
  virtual std::shared_ptr<ui::View> typingRow() const { return nullptr; }
  // The translation that puts the content out of sight.
  gfx::AffineTransform outOfSight() const;

  // ui::GestureRecognizerDelegate
  bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                           const ui::Touch& touch) override;

 protected:
  // The header and footer height of a grouped list in a panel: the least the table takes, so
  // that sections lie flush.
  static constexpr double kGroupedGap = 0.00001;

  // Builds the content block and the recognizers; call once from make().
  void setUp();
  void setKeyboardShow(bool show) { isKeyboardShow_ = show; }
  // A tap or swipe on the clear part.
  virtual void outsideTouched() = 0;
  // Whether a tap or swipe on the clear part while the anchor types only ends the typing. With
  // a keyboard on the screen the content is faded out for the typing and the touch brings it
  // back; at a desktop the panel stayed in sight, so the one click ends the typing and closes
  // the panel.
  static bool outsideTouchOnlyEndsTyping();
  // The content has slid out; the panel leaves the view tree right after.
  virtual void didSlideOut() {}

 private:
  uint64_t viewDirection_;
  double landscapeWidth_;
  bool isKeyboardShow_ = false;
  // From dismiss() until the panel shows again.
  bool leaving_ = false;
  std::weak_ptr<ui::View> contentView_;
};
