#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/View.h"

// The title bar of the room's slide-in tab panel: one button per page title side by side
// (5 pt margins), the selected title pink with a 2-pt pink indicator under it. Tapping a title
// calls the action with its index first, then selects it; a selected title takes no touches, so
// it cannot be tapped again. The panel selects a title with setSelectedTitleIndex() when its
// pages scroll. From the first selection of the process on, the indicator slides to a new title
// in 0.2 s. A bar without titles has no buttons and lays out nothing.
//
// Main thread only.
class ZunoLiveTabTopBar : public ui::View {
 public:
  static std::shared_ptr<ZunoLiveTabTopBar> make(const std::vector<std::string>& titles);
  explicit ZunoLiveTabTopBar(std::vector<std::string> titles);
  std::string className() const override { return "ZunoLiveTabTopBar"; }

  // A missing action is ignored (the previous one stays).
  void setBtnAction(std::function<void(int64_t)> action);
  // An index outside the titles is ignored.
  void setSelectedTitleIndex(int64_t index);
  void layoutSubviews() override;

  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<std::shared_ptr<ui::Button>>& titleButtonArray() const {
    return titleButtonArray_;
  }
  std::shared_ptr<ui::Button> selectedBtn() const { return selectedBtn_.lock(); }
  std::shared_ptr<ui::View> selectedView() const { return selectedView_; }

  // Tests: forget that the process has made a selection.
  static void resetFirstSelectionForTesting();

 private:
  void setUp();
  void pressed(ui::Button& button);

  std::vector<std::string> titles_;
  std::vector<std::shared_ptr<ui::Button>> titleButtonArray_;
  std::weak_ptr<ui::Button> selectedBtn_;
  std::shared_ptr<ui::View> selectedView_;
  std::function<void(int64_t)> action_;
};
