#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One hot topic of the topic picker: a selection mark ("live_topic_select") in a 35-pt column,
// then the topic in white, wrapping; the selected topic shows the mark and a blue text.
class ZunoLiveTopicViewCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "REUSE_TOPIC_CELL";

  explicit ZunoLiveTopicViewCell(const std::string& reuseIdentifier);
  std::string className() const override { return "ZunoLiveTopicViewCell"; }

  void updateCellContent(const std::string& topic);
  void showHotTopic(bool selected);

  std::shared_ptr<ui::Label> contentLbl() const { return contentLbl_; }
  std::shared_ptr<ui::Button> selectBtn() const { return selectBtn_; }

 private:
  std::shared_ptr<ui::Label> contentLbl_;
  std::shared_ptr<ui::Button> selectBtn_;
};
