#pragma once

#include <memory>
#include <string>

#include "model/ZunoLiveUserOperation.h"
#include "tab_panel/ZunoLiveRankCell.h"

// A row of an operation ranking: the badge and the small picture loaded from the entry's links,
// the name in grey and the score. No own-place highlight.
class ZunoLiveOperationCell : public ZunoLiveRankCell {
 public:
  explicit ZunoLiveOperationCell(const std::string& reuseIdentifier = "Cell");
  std::string className() const override { return "ZunoLiveOperationCell"; }

  void updateData();

  std::shared_ptr<ZunoLiveUserOperation> user;
};
