#pragma once

#include <span>
#include <string_view>

namespace ui {
class Touch;
}

// The rooms' panels let their tap and swipe recognizers act only on their clear parts: a touch
// that lands on a list, a row, a label, a picture, a button, a slider or the input bar (its field
// included) belongs to that view. The answer goes by the class name of the view the touch began
// on, as the platform and our own views report it.
class ZunoPanelTouchFilter {
 public:
  // Class names of the views a panel's recognizers leave alone (the keyword and topic panels).
  static constexpr std::string_view kPanelControls[] = {"TableViewCellContentView",
                                                        "TableView",
                                                        "Label",
                                                        "ZunoLiveSearchBarView",
                                                        "TextField",
                                                        "SearchBar",
                                                        "ImageView",
                                                        "Button"};
  // The same and sliders (the music panel).
  static constexpr std::string_view kPanelControlsAndSliders[] = {"TableViewCellContentView",
                                                                  "TableView",
                                                                  "Label",
                                                                  "ZunoLiveSearchBarView",
                                                                  "TextField",
                                                                  "SearchBar",
                                                                  "ImageView",
                                                                  "Button",
                                                                  "Slider"};

  // True when the touch's view is of none of `classNames` (or it has no view).
  static bool shouldReceive(const ui::Touch& touch, std::span<const std::string_view> classNames);
};
