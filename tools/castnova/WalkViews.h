#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

// Finding views and touching them the way a finger does, for the headless walk's steps.
// Main thread only.
namespace walkviews {

// Calls `visit` with every view of the tree under `root` (itself included), in tree order. It
// copies nothing on the way, so `visit` must not add or remove views.
template <class Visit>
void forEachView(ui::View& root, const Visit& visit) {
  visit(root);
  for (const auto& subview : root.subviews())
    if (subview)
      forEachView(*subview, visit);
}

// The first view of the tree under `root` (itself included), in tree order, that `match`
// accepts; the walk stops there.
template <class Match>
ui::View* firstView(ui::View& root, const Match& match) {
  if (match(root))
    return &root;
  for (const auto& subview : root.subviews())
    if (subview)
      if (auto* found = firstView(*subview, match))
        return found;
  return nullptr;
}

// Every view of the tree under `root` (itself included) that is a T, in tree order.
template <class T>
std::vector<std::shared_ptr<T>> viewsOf(const std::shared_ptr<ui::View>& root) {
  std::vector<std::shared_ptr<T>> found;
  if (!root)
    return found;
  forEachView(*root, [&found](ui::View& view) {
    if (auto* match = dynamic_cast<T*>(&view))
      found.push_back(std::shared_ptr<T>(view.shared_from_this(), match));
  });
  return found;
}

// The first view of the tree under `root` whose class is named `name`.
inline std::shared_ptr<ui::View> viewNamed(const std::shared_ptr<ui::View>& root,
                                           const std::string& name) {
  if (!root)
    return nullptr;
  auto* found =
      firstView(*root, [&name](const ui::View& view) { return view.className() == name; });
  return found ? found->shared_from_this() : nullptr;
}

// Seen by the anchor: in a window, and neither it nor a superview hidden or transparent.
inline bool onScreen(const std::shared_ptr<ui::View>& view) {
  if (!view || !view->window())
    return false;
  for (auto v = view; v; v = v->superview())
    if (v->isHidden() || v->alpha() <= 0.01)
      return false;
  return true;
}

// A finger down and up at `point` of the window.
inline void touch(ui::Window& window, gfx::Point point) {
  window.sendTouch(ui::TouchPhase::Began, point);
  window.sendTouch(ui::TouchPhase::Ended, point);
}

// A finger down and up at the centre of `view`.
inline void touchCentre(ui::Window& window, const ui::View& view) {
  touch(window, view.convertPointTo(view.bounds().center(), &window));
}

}  // namespace walkviews
