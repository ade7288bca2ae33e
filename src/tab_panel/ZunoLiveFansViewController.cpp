/*
 * Loads the room's fan-medal ranking once and feeds it to the shared ranking table. requestFans
 * stores a good reply in rank_ and calls resultArrived, and the table callbacks read rows and
 * cells from rank_->list.
 */
#include "tab_panel/ZunoLiveFansViewController.h"

#include "platform/base/WeakBind.h"
#include "room_panels/ZunoLiveFansCell.h"
#include "room_panels/ZunoLiveTabTopBar.h"
#include "service/ZunoLiveTabApi.h"

std::shared_ptr<ZunoLiveFansViewController>
ZunoLiveFansViewController::liveFansViewControllerWithRoom(std::string roomId) {
  auto page = std::make_shared<ZunoLiveFansViewController>();
  page->setRoomId(std::move(roomId));
  return page;
}

void ZunoLiveFansViewController::requestFans() {
  std::weak_ptr<ZunoLiveFansViewController> weak =
      std::dynamic_pointer_cast<ZunoLiveFansViewController>(shared_from_this());
  ZunoLiveTabApi::getLiveFanRankWithRoomId(
      roomId(), base::bindWeak(weak, [](ZunoLiveFansViewController& page,
                                        const std::shared_ptr<ZunoLiveFansRank>& rank,
                                        const ZunoErrorPtr& error) {
        // The page is held weakly, so a reply that arrives after the page is gone is dropped. A
        // failed or empty reply keeps the previous rank_.
        if (error || !rank)
          return;
        page.rank_ = rank;
        page.resultArrived();
      }));
}

int64_t ZunoLiveFansViewController::numberOfRows(ui::TableView&, int64_t) {
  return rank_ ? static_cast<int64_t>(rank_->list.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ZunoLiveFansViewController::makeCell(
    const std::string& identifier) {
  return std::make_shared<ZunoLiveFansCell>(identifier);
}

void ZunoLiveFansViewController::fillCell(ui::TableViewCell& cell, int64_t row) {
  auto& fansCell = static_cast<ZunoLiveFansCell&>(cell);
  // row indexes rank_->list directly; numberOfRows reports 0 rows while rank_ is null.
  fansCell.fans = rank_->list[static_cast<size_t>(row)];
  fansCell.imageIndex = row;
  fansCell.wear = isOwnPlace(rank_->rank, row);
  fansCell.updateData();
}

std::string ZunoLiveFansViewController::placeholderText() const {
  // The no-medal text appears only when status is 0; any other status gives an empty placeholder
  // text.
  return rank_ && rank_->status == 0 ? kNoMedalText : "";
}
