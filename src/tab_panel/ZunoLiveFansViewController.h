/*
 * Declares the fan-medal ranking page, a room-bound ZunoLiveRankPage. Its sendRequest hook runs
 * requestFans, and its rows are ZunoLiveFansCell cells filled from the stored rank.
 */
#pragma once

#include <memory>
#include <string>

#include "model/ZunoLiveFansRank.h"
#include "tab_panel/ZunoLiveRankPage.h"

// The fan-medal ranking ("粉丝榜"), loaded once.
class ZunoLiveFansViewController : public ZunoLiveRankPage {
 public:
  // Used as the placeholder text when the reply's status is 0.
  static constexpr const char* kNoMedalText = "主播还未开通粉丝勋章，请继续投喂帮ta加油";

  static std::shared_ptr<ZunoLiveFansViewController> liveFansViewControllerWithRoom(
      std::string roomId);
  std::string className() const override { return "ZunoLiveFansViewController"; }

  void requestFans();
  const std::shared_ptr<ZunoLiveFansRank>& rank() const { return rank_; }

  int64_t numberOfRows(ui::TableView& table, int64_t section) override;

 protected:
  std::shared_ptr<ui::TableViewCell> makeCell(const std::string& identifier) override;
  void fillCell(ui::TableViewCell& cell, int64_t row) override;
  void sendRequest() override { requestFans(); }
  const char* showEventId() const override { return "live_fans_tab_show"; }
  std::string placeholderText() const override;

 private:
  // Null until the first good reply, then replaced whole by each later one.
  std::shared_ptr<ZunoLiveFansRank> rank_;
};
