#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "danmaku/ZunoLiveTabBaseViewController.h"
#include "platform/ui/TableView.h"
#include "tab_panel/ZunoEmptyTablePlaceholder.h"

// What the three ranking pages of the tab panel share: a plain table of 27-point rows that
// fills the page, loaded from one request when the page loads, with the placeholder picture and
// text while it has no rows; the page's show event is reported on load. A reply replaces the
// previous result, reloads the table and then the placeholder; a failed one changes nothing and
// shows nothing. Selecting a row only deselects it. Main thread only.
class ZunoLiveRankPage : public ZunoLiveTabBaseViewController,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "Cell";
  static constexpr double kRowHeight = 27;

  void viewDidLoad() override;

  const std::string& roomId() const { return roomId_; }
  void setRoomId(std::string roomId) { roomId_ = std::move(roomId); }
  const std::shared_ptr<ui::TableView>& tableView() const { return tableView_; }
  const std::shared_ptr<ZunoEmptyTablePlaceholder>& placeholder() const { return placeholder_; }

  // The own-place rule shared by the seven-day and fan-medal pages: a rank of 1 to 10 marks
  // the row at rank - 1.
  static bool isOwnPlace(int64_t rank, int64_t row);

  // ui::TableViewDataSource / ui::TableViewDelegate
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

 protected:
  // The page's own parts.
  virtual std::shared_ptr<ui::TableViewCell> makeCell(const std::string& identifier) = 0;
  virtual void fillCell(ui::TableViewCell& cell, int64_t row) = 0;
  virtual void sendRequest() = 0;
  virtual const char* showEventId() const = 0;
  virtual std::string placeholderText() const { return {}; }
  // After a reply: reload the table, then the placeholder.
  void resultArrived();
  void reloadPlaceholder();

 private:
  void setupUI();

  std::string roomId_;
  std::shared_ptr<ui::TableView> tableView_;
  std::shared_ptr<ZunoEmptyTablePlaceholder> placeholder_;
};
