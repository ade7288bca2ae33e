#pragma once

#include <cstdint>
#include <memory>

#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

// The base of the rooms' slide-in setting panels. A subclass says where it sits and from which
// edge it enters by overriding the geometry answers (fractions of the host view's bounds, a
// direction and a slide time); the base computes the hidden and shown frames from the host's
// bounds at the moment of the call, attaches the panel to the host, slides it in at full
// opacity, and on removal slides it back while fading to 0.6 and detaches it at the end.
//
// The rooms make each panel once, add it to their view (it stays invisible with a zero frame)
// and call showFromView(host, 1.0, true) / removeFromViewWithProgress(1.0, true).
//
// `isShow` turns true at the first show and stays true for the life of the panel, so callers
// that test it before removing may call the removal on a detached panel: that only resets
// `progress`. A show that starts while a removal still animates keeps the panel attached: each
// show or removal bumps a generation count, and a removal's completion detaches the panel only
// when nothing has started since.
//
// Main thread only.
class ZunoPlayerComponent : public ui::View {
 public:
  // The direction answers of `type()`.
  static constexpr uint64_t kDirectionRight = 3;
  static constexpr uint64_t kDirectionBottom = 4;
  // A removal fades to nothing with this direction; no panel uses it.
  static constexpr uint64_t kDirectionFade = 5;

  ZunoPlayerComponent();
  std::string className() const override { return "ZunoPlayerComponent"; }

  // Shows the panel in `host`; with isAuto the progress argument is not used (1.0).
  void showFromView(const std::shared_ptr<ui::View>& host, double progress, bool isAuto);
  // Slides the panel back towards its hidden frame; with isAuto all the way, detaching it.
  void removeFromViewWithProgress(double progress, bool isAuto);

  double progress() const { return progress_; }
  void setProgress(double progress) { progress_ = progress; }
  bool isShow() const { return isShow_; }
  void setIsShow(bool show) { isShow_ = show; }
  bool inAnimate() const { return inAnimate_; }
  void setInAnimate(bool on) { inAnimate_ = on; }

  // Geometry answers; the panels override them. The base answers 0, 0, 0, 1, 0.5 s and 0.
  virtual double startXOffsetPercentage() const { return 0.0; }
  virtual double startYOfssetPercentage() const { return 0.0; }
  virtual double widthPercentage() const { return 0.0; }
  virtual double heightPercentage() const { return 1.0; }
  virtual double animationSpeed() const { return 0.5; }
  virtual uint64_t type() const { return 0; }
  virtual void willShow() {}
  virtual void didDisappear() {}
  virtual uint64_t uiLevel() const { return 0; }
  virtual bool shouldAutoDismiss() const { return true; }

  struct Frames {
    gfx::Rect hidden;
    gfx::Rect shown;
  };
  // The two frames in a host of `hostBounds`, from this panel's answers.
  Frames framesIn(const gfx::Rect& hostBounds) const;

 private:
  static gfx::Rect interpolate(const gfx::Rect& from, const gfx::Rect& to, double t);

  double progress_ = 0.0;
  bool isShow_ = false;
  bool inAnimate_ = false;
  uint64_t generation_ = 0;
};
