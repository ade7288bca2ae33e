/*
 * Loads one operation ranking of a room, chosen by the type given to the factory, once through
 * getLiveOperationWithRoomId. A good reply replaces operation_ and calls resultArrived. The table
 * callbacks build ZunoLiveOperationCell rows from operation_->list.
 */
#include "tab_panel/ZunoLiveOperationViewController.h"

#include "platform/base/WeakBind.h"
#include "service/ZunoLiveTabApi.h"
#include "tab_panel/ZunoLiveOperationCell.h"

std::shared_ptr<ZunoLiveOperationViewController>
ZunoLiveOperationViewController::liveOperationViewControllerWithRoom(std::string roomId,
                                                                     std::string type) {
  auto page = std::make_shared<ZunoLiveOperationViewController>();
  page->setRoomId(std::move(roomId));
  page->type_ = std::move(type);
  return page;
}

void ZunoLiveOperationViewController::requestOperation() {
  std::weak_ptr<ZunoLiveOperationViewController> weak =
      std::dynamic_pointer_cast<ZunoLiveOperationViewController>(shared_from_this());
  ZunoLiveTabApi::getLiveOperationWithRoomId(
      roomId(), type_,
      base::bindWeak(
          weak, [](ZunoLiveOperationViewController& page,
                   const std::shared_ptr<ZunoLiveOperation>& operation, const ZunoErrorPtr& error) {
            // The page is bound weakly, so a late reply after it is gone is dropped. An error or
            // null reply keeps the previous operation_.
            if (error || !operation)
              return;
            page.operation_ = operation;
            page.resultArrived();
          }));
}

int64_t ZunoLiveOperationViewController::numberOfRows(ui::TableView&, int64_t) {
  return operation_ ? static_cast<int64_t>(operation_->list.size()) : 0;
}

std::shared_ptr<ui::TableViewCell> ZunoLiveOperationViewController::makeCell(
    const std::string& identifier) {
  return std::make_shared<ZunoLiveOperationCell>(identifier);
}

void ZunoLiveOperationViewController::fillCell(ui::TableViewCell& cell, int64_t row) {
  auto& operationCell = static_cast<ZunoLiveOperationCell&>(cell);
  // Only the entry is set, since these cells have no place index or own-place highlight.
  operationCell.user = operation_->list[static_cast<size_t>(row)];
  operationCell.updateData();
}
