#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "uikit/ZunoActionSheetModel.h"

class ZunoActionSheet;

// Told which option was chosen, once the sheet has left the screen.
class ZunoActionSheetDelegate {
 public:
  virtual ~ZunoActionSheetDelegate() = default;
  // `index`: the option's position in the list given to the sheet.
  virtual void optionSheet(ZunoActionSheet& sheet, uint64_t index) = 0;
};

// A white list of option rows and a separate cancel row that slides up from the bottom edge over
// a darkened screen. Used once: shown, then removed. Main thread only.
//
// The first choice made ends the sheet: while the panel slides away, a second one (another
// option, the cancel row, the darkened area, Escape) is ignored. Each would otherwise tell the
// delegate after a slide of its own, so that one sheet started two actions. With no options the
// sheet shows its cancel row alone.
class ZunoActionSheet : public ui::View,
                        public ui::TableViewDataSource,
                        public ui::TableViewDelegate {
 public:
  static constexpr double kRowHeight = 48;
  static constexpr double kCancelGap = 8;
  static constexpr double kAnimationDuration = 0.35;
  static constexpr const char* kCellIdentifier = "sheetIdentity";

  static std::shared_ptr<ZunoActionSheet> make(ZunoActionSheetModel cancel,
                                               std::vector<ZunoActionSheetModel> options);

  std::string className() const override { return "ZunoActionSheet"; }

  std::shared_ptr<ZunoActionSheetDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ZunoActionSheetDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  const std::vector<ZunoActionSheetModel>& titleArray() const { return titleArray_; }
  const ZunoActionSheetModel& sheetCancelTitle() const { return sheetCancelTitle_; }
  double tableHeight() const { return tableHeight_; }
  std::shared_ptr<ui::ImageView> backView() const { return backView_; }
  std::shared_ptr<ui::View> contentView() const { return contentView_; }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_; }

  // Adds the sheet to the first window and slides the panel up.
  void showInView();
  // Slides the panel down and removes the sheet; the delegate hears nothing.
  void hideView();
  // The same; then, for a row of the option section, tells the delegate.
  void hideViewWithIndex(ui::IndexPath indexPath);
  void tapGesture();

  // Table data source and delegate.
  int64_t numberOfSections(ui::TableView& table) override;
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  std::optional<double> heightForHeader(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::View> viewForHeader(ui::TableView& table, int64_t section) override;
  std::optional<double> heightForFooter(ui::TableView& table, int64_t section) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void willDisplayCell(ui::TableView& table,
                       ui::TableViewCell& cell,
                       ui::IndexPath indexPath) override;

  ZunoActionSheet(ZunoActionSheetModel cancel, std::vector<ZunoActionSheetModel> options);

 private:
  void build();
  void checkTableHeight();
  void createBackView();
  void createContentView();
  void createTableView();
  void setTableSeparateInset();
  std::shared_ptr<ui::TableViewCell> drawSheetCellInTableView(ui::TableView& table,
                                                              ui::IndexPath indexPath);
  void slideDown(std::function<void()> after);

  std::weak_ptr<ZunoActionSheetDelegate> delegate_;
  std::vector<ZunoActionSheetModel> titleArray_;
  ZunoActionSheetModel sheetCancelTitle_;
  double tableHeight_ = 0;
  std::shared_ptr<ui::ImageView> backView_;
  std::shared_ptr<ui::View> contentView_;
  std::shared_ptr<ui::TableView> tableView_;
  bool hiding_ = false;
};
