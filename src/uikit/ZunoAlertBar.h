#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// The blue button bar of the kit's alerts. With one title a single button fills the bar and
// takes the cancel path; with two or more a divider (1 pt, 10 pt from top and bottom) parts two
// equal buttons: left = first title = option path, right = second title = cancel path. Further
// titles are ignored. Buttons fire on a touch that ends inside them.
class ZunoAlertBar {
 public:
  static constexpr int kBarRed = 12, kBarGreen = 184, kBarBlue = 245;

  // Fills `bar` (already sized) and answers the buttons, left to right. `titles` must not be
  // empty.
  static std::vector<std::shared_ptr<ui::Button>> fill(ui::View& bar,
                                                       const std::vector<std::string>& titles,
                                                       std::function<void()> option,
                                                       std::function<void()> cancel);
};
