/*
 * Reads and writes single parts of a view's frame or centre. Each setter copies the current frame
 * or centre, replaces one field and writes the whole value back, so the other fields keep their
 * values. The centre setters move the view without resizing it, while the size setters keep the
 * origin fixed, so the view grows to the right and downward.
 */
#include "uikit/ZunoViewExtension.h"

double ZunoViewExtension::x(const ui::View& view) {
  return view.frame().origin.x;
}

void ZunoViewExtension::setX(ui::View& view, double x) {
  gfx::Rect f = view.frame();
  f.origin.x = x;
  view.setFrame(f);
}

double ZunoViewExtension::y(const ui::View& view) {
  return view.frame().origin.y;
}

void ZunoViewExtension::setY(ui::View& view, double y) {
  gfx::Rect f = view.frame();
  f.origin.y = y;
  view.setFrame(f);
}

double ZunoViewExtension::centerX(const ui::View& view) {
  return view.center().x;
}

void ZunoViewExtension::setCenterX(ui::View& view, double centerX) {
  gfx::Point c = view.center();
  c.x = centerX;
  view.setCenter(c);
}

double ZunoViewExtension::centerY(const ui::View& view) {
  return view.center().y;
}

void ZunoViewExtension::setCenterY(ui::View& view, double centerY) {
  gfx::Point c = view.center();
  c.y = centerY;
  view.setCenter(c);
}

double ZunoViewExtension::width(const ui::View& view) {
  return view.frame().size.width;
}

// Changing the width keeps origin.x, so the centre shifts by half the change: a 100-wide frame at
// x 0 set to 200 moves its centre from 50 to 100.
void ZunoViewExtension::setWidth(ui::View& view, double width) {
  gfx::Rect f = view.frame();
  f.size.width = width;
  view.setFrame(f);
}

double ZunoViewExtension::height(const ui::View& view) {
  return view.frame().size.height;
}

void ZunoViewExtension::setHeight(ui::View& view, double height) {
  gfx::Rect f = view.frame();
  f.size.height = height;
  view.setFrame(f);
}

gfx::Size ZunoViewExtension::size(const ui::View& view) {
  return view.frame().size;
}

void ZunoViewExtension::setSize(ui::View& view, gfx::Size size) {
  gfx::Rect f = view.frame();
  f.size = size;
  view.setFrame(f);
}

gfx::Point ZunoViewExtension::origin(const ui::View& view) {
  return view.frame().origin;
}

void ZunoViewExtension::setOrigin(ui::View& view, gfx::Point origin) {
  gfx::Rect f = view.frame();
  f.origin = origin;
  view.setFrame(f);
}
