#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "user_centre/ParallaxHeaderView.h"
#include "user_centre/ZunoCoverToastBar.h"
#include "user_centre/ZunoUserCoverItemView.h"
#include "user_centre/ZunoUserCoverStateModel.h"

// Hears a tap on a slot that may lead to an action, by slot index.
class ZunoUserCoverTableViewDelegate {
 public:
  virtual ~ZunoUserCoverTableViewDelegate() = default;
  virtual void tableItemCoverOptionSelected(int64_t index) = 0;
};

// The room-cover screen's table: a stretchy header with the room's cover, a message strip and
// the logo, then the four cover slots in two rows of two, each slot 16:10. Slots are built anew
// whenever a row is shown; a slot past the end of the list keeps its first look (locked,
// without a text). The table holds no request logic: the screen fills it. Main thread only.
class ZunoUserCoverTableView : public ui::TableView,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ParallaxHeaderViewDelegate,
                               public ZunoUserCoverItemViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "USER_COVER_IDENTITY";
  static constexpr size_t kSlotCount = 4;

  static std::shared_ptr<ZunoUserCoverTableView> make();
  ZunoUserCoverTableView();
  std::string className() const override { return "ZunoUserCoverTableView"; }

  // A slot's width: two slots and three 10-point gaps across the screen.
  static double slotWidth();

  void setCoverTableDelegate(std::weak_ptr<ZunoUserCoverTableViewDelegate> delegate) {
    coverTableDelegate_ = std::move(delegate);
  }
  // Shows these slots (entries beyond four are ignored) and reloads.
  void updateCoverTable(const std::vector<std::shared_ptr<ZunoUserCoverStateModel>>& list);
  void updateToastStateMessasge(const std::string& text);
  void hiddenToastState(bool hidden);
  void updateCoverImageWithLink(const std::string& link);
  void showLogoView(bool show);

  const std::vector<std::shared_ptr<ZunoUserCoverStateModel>>& coverListArray() const {
    return coverListArray_;
  }
  std::shared_ptr<ParallaxHeaderView> headerView() const { return headerView_.lock(); }
  std::shared_ptr<ZunoCoverToastBar> toastView() const { return toastView_.lock(); }
  std::shared_ptr<ui::ImageView> logoView() const { return logoView_.lock(); }
  // The slot view of an index while its row is shown, else null.
  std::shared_ptr<ZunoUserCoverItemView> itemView(int64_t index);

  // ZunoUserCoverItemViewDelegate
  void itemViewCoverOptionSelected(int64_t index) override;
  // Data source and delegate.
  int64_t numberOfSections(ui::TableView& table) override;
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  std::optional<double> heightForHeader(ui::TableView& table, int64_t section) override;
  std::optional<double> heightForFooter(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::View> viewForHeader(ui::TableView& table, int64_t section) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

 private:
  void build();

  std::weak_ptr<ZunoUserCoverTableViewDelegate> coverTableDelegate_;
  std::weak_ptr<ParallaxHeaderView> headerView_;
  std::weak_ptr<ZunoCoverToastBar> toastView_;
  std::weak_ptr<ui::ImageView> logoView_;
  std::vector<std::shared_ptr<ZunoUserCoverStateModel>> coverListArray_;
};
