/*
 * Decides whether a panel's recognizer should take a touch. It compares the class name of the view
 * the touch began on with a list of refused names.
 */
#include "room_panels/ZunoPanelTouchFilter.h"

#include <algorithm>
#include <string>

#include "platform/ui/Touch.h"
#include "platform/ui/View.h"

bool ZunoPanelTouchFilter::shouldReceive(const ui::Touch& touch,
                                         std::span<const std::string_view> classNames) {
  auto view = touch.view();
  // A touch with no view belongs to no control, so the panel takes it.
  if (!view)
    return true;
  const std::string name = view->className();
  // Names must match exactly. A view whose className is not in the list, including a subclass that
  // reports its own name, is left to the recognizer.
  return std::none_of(classNames.begin(), classNames.end(),
                      [&name](std::string_view refused) { return name == refused; });
}
