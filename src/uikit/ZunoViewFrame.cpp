/*
 * A second set of frame helpers that adds the min, max and mid edges. The size getters read the
 * bounds, while every other getter and every setter works on the frame. Each setter rewrites the
 * whole frame with one field changed, and the edge setters move the origin while keeping the size.
 */
#include "uikit/ZunoViewFrame.h"

gfx::Point ZunoViewFrame::viewOrigin(const ui::View& view) {
  return view.frame().origin;
}

gfx::Size ZunoViewFrame::viewSize(const ui::View& view) {
  // Read from the bounds, not the frame, unlike the origin getter above.
  return view.bounds().size;
}

double ZunoViewFrame::viewWidth(const ui::View& view) {
  return view.bounds().size.width;
}

double ZunoViewFrame::viewHeight(const ui::View& view) {
  return view.bounds().size.height;
}

double ZunoViewFrame::viewMinX(const ui::View& view) {
  return view.frame().minX();
}

double ZunoViewFrame::viewMinY(const ui::View& view) {
  return view.frame().minY();
}

double ZunoViewFrame::viewMaxX(const ui::View& view) {
  return view.frame().maxX();
}

double ZunoViewFrame::viewMaxY(const ui::View& view) {
  return view.frame().maxY();
}

double ZunoViewFrame::viewMidX(const ui::View& view) {
  return view.frame().midX();
}

double ZunoViewFrame::viewMidY(const ui::View& view) {
  return view.frame().midY();
}

void ZunoViewFrame::setViewOrigin(ui::View& view, gfx::Point origin) {
  gfx::Rect f = view.frame();
  f.origin = origin;
  view.setFrame(f);
}

void ZunoViewFrame::setViewSize(ui::View& view, gfx::Size size) {
  gfx::Rect f = view.frame();
  f.size = size;
  view.setFrame(f);
}

void ZunoViewFrame::setViewWidth(ui::View& view, double width) {
  gfx::Rect f = view.frame();
  f.size.width = width;
  view.setFrame(f);
}

void ZunoViewFrame::setViewHeight(ui::View& view, double height) {
  gfx::Rect f = view.frame();
  f.size.height = height;
  view.setFrame(f);
}

// The same as setting the origin's x; the width is kept.
void ZunoViewFrame::setViewMinX(ui::View& view, double v) {
  gfx::Rect f = view.frame();
  f.origin.x = v;
  view.setFrame(f);
}

void ZunoViewFrame::setViewMinY(ui::View& view, double v) {
  gfx::Rect f = view.frame();
  f.origin.y = v;
  view.setFrame(f);
}

void ZunoViewFrame::setViewMaxX(ui::View& view, double v) {
  gfx::Rect f = view.frame();
  // Moves the view so that its right edge sits at v: a 100-wide frame with v of 300 gets x 200.
  f.origin.x = v - f.size.width;
  view.setFrame(f);
}

void ZunoViewFrame::setViewMaxY(ui::View& view, double v) {
  gfx::Rect f = view.frame();
  f.origin.y = v - f.size.height;
  view.setFrame(f);
}

void ZunoViewFrame::setViewMidX(ui::View& view, double v) {
  gfx::Rect f = view.frame();
  // Centres the view on v: a 100-wide frame with v of 300 gets x 250.
  f.origin.x = v - f.size.width / 2;
  view.setFrame(f);
}

void ZunoViewFrame::setViewMidY(ui::View& view, double v) {
  gfx::Rect f = view.frame();
  // The same for height: a frame 40 tall with v of 100 gets y 80.
  f.origin.y = v - f.size.height / 2;
  view.setFrame(f);
}
