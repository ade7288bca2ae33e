#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "user_centre/ParallaxHeaderView.h"
#include "user_centre/ZunoCoverToastBar.h"

// What the anchor does on the user centre's table.
class UserCenterTableDelegate {
 public:
  virtual ~UserCenterTableDelegate() = default;
  virtual void userLogout() {}
  virtual void uploadUserCover() {}
  virtual void userCenterCellClicked(ui::IndexPath /*indexPath*/) {}
  virtual void userTableContentOffset(double /*offsetY*/) {}
};

// The user centre's grouped table: the stretchy cover header with its toast bar and upload
// button, the profile row, the rows "我的收益", "申请认证", "账户安全中心", the row "关于我们"
// and the footer with the log-out button and the version. The table is its own data source
// and delegate and reports to its userCenterDelegate. Main thread only.
class ZunoUserCenterTableView : public ui::TableView,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ParallaxHeaderViewDelegate {
 public:
  static constexpr const char* kMessageIdentifier = "REUSE_USER_MESSAGE_IDENTITY";
  static constexpr const char* kHelpIdentifier = "REUSE_USER_HELP_IDENTITY";
  static constexpr double kTiny = 0.00001;

  static std::shared_ptr<ZunoUserCenterTableView> make();
  ZunoUserCenterTableView();
  std::string className() const override { return "ZunoUserCenterTableView"; }

  void setUserCenterDelegate(std::weak_ptr<UserCenterTableDelegate> delegate) {
    userCenterDelegate_ = std::move(delegate);
  }
  void updateToastStateMessasge(const std::string& text);
  void hiddenUpLoadBtn(bool hidden);
  void isUpLoadBtnEnabled(bool enabled);
  void updateCoverImageWithLink(const std::string& link);
  // "V<short version>.<build>".
  static std::string versionText();

  std::shared_ptr<ParallaxHeaderView> headerView() const { return headerView_.lock(); }
  std::shared_ptr<ui::View> toastView() const { return toastView_.lock(); }
  std::shared_ptr<ui::Label> toastLbl() const { return toastLbl_.lock(); }
  std::shared_ptr<ui::Button> upLoadBtn() const { return upLoadBtn_.lock(); }

  // ParallaxHeaderViewDelegate
  void parallaxHeaderViewTaped() override;
  // Data source and delegate.
  int64_t numberOfSections(ui::TableView& table) override;
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  std::optional<double> heightForHeader(ui::TableView& table, int64_t section) override;
  std::optional<double> heightForFooter(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::View> viewForFooter(ui::TableView& table, int64_t section) override;
  void willDisplayCell(ui::TableView& table,
                       ui::TableViewCell& cell,
                       ui::IndexPath indexPath) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;
  void scrollViewDidScroll(ui::ScrollView& scrollView) override;

 private:
  void build();

  std::weak_ptr<UserCenterTableDelegate> userCenterDelegate_;
  std::weak_ptr<ParallaxHeaderView> headerView_;
  std::weak_ptr<ui::Label> toastLbl_;
  std::weak_ptr<ZunoCoverToastBar> toastView_;
  std::weak_ptr<ui::Button> upLoadBtn_;
};
