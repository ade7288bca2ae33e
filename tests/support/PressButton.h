#pragma once

// Presses a button by the words on it, as a user picks one: a test that names the title instead
// of a position or a code path sees it when two buttons' actions are swapped.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

namespace testsupport {

namespace detail {
inline void collectButtonsTitled(const std::shared_ptr<ui::View>& view,
                                 const std::string& title,
                                 std::vector<std::shared_ptr<ui::Button>>& found) {
  if (!view || view->isHidden())
    return;
  if (auto button = std::dynamic_pointer_cast<ui::Button>(view);
      button && button->currentTitle() == title) {
    found.push_back(button);
    return;
  }
  for (const auto& sub : view->subviews())
    collectButtonsTitled(sub, title, found);
}
}  // namespace detail

// Sends a touch-up-inside to the one shown, enabled button under `root` titled `title`; fails
// when there is none or more than one.
inline ::testing::AssertionResult pressButtonTitled(const std::shared_ptr<ui::View>& root,
                                                    const std::string& title) {
  std::vector<std::shared_ptr<ui::Button>> found;
  detail::collectButtonsTitled(root, title, found);
  if (found.empty())
    return ::testing::AssertionFailure() << "no button titled \"" << title << "\"";
  if (found.size() > 1)
    return ::testing::AssertionFailure() << found.size() << " buttons titled \"" << title << "\"";
  if (!found[0]->isEnabled())
    return ::testing::AssertionFailure() << "the button \"" << title << "\" is disabled";
  found[0]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
