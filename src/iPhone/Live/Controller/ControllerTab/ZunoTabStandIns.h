#pragma once

// Stand-ins of the tab panel's title bar and the fan-medal ranking row, used only while the room
// panels library is not in the tree (see ZunoTabLinks.h). Same names and the calls the panel and
// the pages make.
#if !__has_include("iPhone/Live/Panels/ZunoLiveTabTopBar.h")

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/ZunoLiveFans.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"

// One title button per page side by side; the selected one is marked. A tap calls the action
// with its index, then selects it; an index outside the titles is ignored.
class ZunoLiveTabTopBar : public ui::View {
 public:
  static std::shared_ptr<ZunoLiveTabTopBar> make(const std::vector<std::string>& titles);
  explicit ZunoLiveTabTopBar(std::vector<std::string> titles);
  std::string className() const override { return "ZunoLiveTabTopBar"; }

  void setBtnAction(std::function<void(int64_t)> action);
  void setSelectedTitleIndex(int64_t index);
  void layoutSubviews() override;

  const std::vector<std::string>& titles() const { return titles_; }
  const std::vector<std::shared_ptr<ui::Button>>& titleButtonArray() const {
    return titleButtonArray_;
  }
  std::shared_ptr<ui::Button> selectedBtn() const { return selectedBtn_.lock(); }

 private:
  std::vector<std::string> titles_;
  std::vector<std::shared_ptr<ui::Button>> titleButtonArray_;
  std::weak_ptr<ui::Button> selectedBtn_;
  std::shared_ptr<ui::View> selectedView_;
  std::function<void(int64_t)> action_;
};

// A fan-medal ranking row: medal name and level, then the fan's name; grey for the own place.
class ZunoLiveFansCell : public ui::TableViewCell {
 public:
  explicit ZunoLiveFansCell(const std::string& reuseIdentifier = {});
  std::string className() const override { return "ZunoLiveFansCell"; }
  void updateData();

  std::shared_ptr<ZunoLiveFans> fans;
  int64_t imageIndex = 0;
  bool wear = false;

  std::shared_ptr<ui::Label> nameLabel() const { return nameLabel_; }
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::Label> nameLabel_;
};

#endif
