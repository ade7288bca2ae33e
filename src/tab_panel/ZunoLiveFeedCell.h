#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "model/ZunoLiveFeedUser.h"
#include "platform/gfx/Color.h"
#include "tab_panel/ZunoLiveRankCell.h"

// A row of the seven-day gift ranking: rank badge for the first ten places, the giver's name in
// the place's colour (the first three are coloured), coin picture and coins; the signed-in
// account's own place on grey. Set user, imageIndex and wear, then call updateData().
class ZunoLiveFeedCell : public ZunoLiveRankCell {
 public:
  explicit ZunoLiveFeedCell(const std::string& reuseIdentifier = "Cell");
  std::string className() const override { return "ZunoLiveFeedCell"; }

  void updateData();
  // "live_one_ico" ... "live_ten_ico" for rows 0 to 9, else empty (no badge).
  static std::string imageForLevel(int64_t index);
  static gfx::Color userNameTop(int64_t index);

  std::shared_ptr<ZunoLiveFeedUser> user;
  int64_t imageIndex = 0;
  bool wear = false;
};
