#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

// The base view of the room's slide-in setting panels. A subclass says where its panel sits
// (fractions of the host view's bounds) and from which edge it enters (type 3 the right edge,
// 4 the bottom edge, anything else in place); the base computes the hidden and shown frames from
// the host's bounds at the moment of the call, attaches the panel, slides it in at full opacity
// and out while fading to 0.6, and detaches it at the end of a removal.
//
// isShow turns YES at the first show and stays so; progress is 1 after a show and 0 after a
// removal. Main thread only.
class ZunoPlayerComponent : public ui::View {
 public:
  // The answers of `type()` that choose the entering edge.
  static constexpr uint64_t kDirectionRight = 3;
  static constexpr uint64_t kDirectionBottom = 4;
  // A removal fades to nothing with this answer.
  static constexpr uint64_t kDirectionFade = 5;

  ZunoPlayerComponent();
  std::string className() const override { return "ZunoPlayerComponent"; }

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

  // With isAuto the progress argument is not used (a full show or removal, animated).
  void showFromView(const std::shared_ptr<ui::View>& host, double progress, bool isAuto);
  void removeFromViewWithProgress(double progress, bool isAuto);

  double progress() const { return progress_; }
  bool isShow() const { return isShow_; }
  bool inAnimate() const { return inAnimate_; }

  // The frames in a host of `hostSize`.
  gfx::Rect hiddenFrame(gfx::Size hostSize) const;
  gfx::Rect shownFrame(gfx::Size hostSize) const;

 private:
  double progress_ = 0;
  bool isShow_ = false;
  bool inAnimate_ = false;
};
