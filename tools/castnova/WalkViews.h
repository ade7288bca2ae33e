#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

// Finding views and touching them the way a finger does, for the headless walk's steps.
// Main thread only.
namespace walkviews {

// Every view of the tree under `root` (itself included) that is a T, in tree order.
template <class T>
std::vector<std::shared_ptr<T>> viewsOf(const std::shared_ptr<ui::View>& root) {
  std::vector<std::shared_ptr<T>> found;
  std::vector<std::shared_ptr<ui::View>> stack{root};
  while (!stack.empty()) {
    auto view = stack.back();
    stack.pop_back();
    if (!view)
      continue;
    if (auto match = std::dynamic_pointer_cast<T>(view))
      found.push_back(match);
    const auto& subviews = view->subviews();
    stack.insert(stack.end(), subviews.rbegin(), subviews.rend());
  }
  return found;
}

// The first view of the tree under `root` whose class is named `name`.
inline std::shared_ptr<ui::View> viewNamed(const std::shared_ptr<ui::View>& root,
                                           const std::string& name) {
  for (const auto& view : viewsOf<ui::View>(root))
    if (view->className() == name)
      return view;
  return nullptr;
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
