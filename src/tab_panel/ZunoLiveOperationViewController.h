/*
 * Declares a ranking page bound to a room and an operation type. Its sendRequest hook runs
 * requestOperation, and type() and operation() expose the request key and the last good reply.
 */
#pragma once

#include <memory>
#include <string>

#include "model/ZunoLiveOperation.h"
#include "tab_panel/ZunoLiveRankPage.h"

// One operation ranking of the room's top list, titled by its entry, loaded once.
class ZunoLiveOperationViewController : public ZunoLiveRankPage {
 public:
  static std::shared_ptr<ZunoLiveOperationViewController> liveOperationViewControllerWithRoom(
      std::string roomId,
      std::string type);
  std::string className() const override { return "ZunoLiveOperationViewController"; }

  void requestOperation();
  const std::string& type() const { return type_; }
  const std::shared_ptr<ZunoLiveOperation>& operation() const { return operation_; }

  int64_t numberOfRows(ui::TableView& table, int64_t section) override;

 protected:
  std::shared_ptr<ui::TableViewCell> makeCell(const std::string& identifier) override;
  void fillCell(ui::TableViewCell& cell, int64_t row) override;
  void sendRequest() override { requestOperation(); }
  const char* showEventId() const override { return "live_temporary_tab_show"; }

 private:
  // Set once by the factory and sent with every request.
  std::string type_;
  // Null until the first good reply.
  std::shared_ptr<ZunoLiveOperation> operation_;
};
