#pragma once

#include <memory>

#include "platform/base/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

// A table's data source and delegate that also tells the data object of a row.
class ZNTableViewDelegate : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  virtual base::Value dataAtIndexPath(ui::IndexPath indexPath) = 0;
};

// Shows each section's header as the section's first row: row 0 is the section delegate's header
// (which must be a cell), row r >= 1 its row r - 1. The section delegate is held weakly; while
// it is gone every section is empty.
class ZNTableViewSectionHeaderDecorater : public ZNTableViewDelegate {
 public:
  ZNTableViewSectionHeaderDecorater() = default;
  explicit ZNTableViewSectionHeaderDecorater(std::weak_ptr<ZNTableViewDelegate> sectionDelegate)
      : sectionDelegate_(std::move(sectionDelegate)) {}

  std::shared_ptr<ZNTableViewDelegate> sectionDelegate() const { return sectionDelegate_.lock(); }
  void setSectionDelegate(std::weak_ptr<ZNTableViewDelegate> delegate) {
    sectionDelegate_ = std::move(delegate);
  }

  int64_t numberOfSections(ui::TableView& table) override;
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  base::Value dataAtIndexPath(ui::IndexPath indexPath) override;

 private:
  std::weak_ptr<ZNTableViewDelegate> sectionDelegate_;
};
