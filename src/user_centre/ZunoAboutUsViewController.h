#pragma once

#include <memory>
#include <string>

#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

// "关于我们": three rows, the open-source notices, rating this app on its store page (a build
// setting) and the feedback page. A store page the system cannot open gets the HUD error
// "无法打开链接". Main thread only.
class ZunoAboutUsViewController : public ui::ViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
 public:
  static constexpr const char* kCellIdentifier = "REUSE_IDENTITY";

  ZunoAboutUsViewController() = default;
  std::string className() const override { return "ZunoAboutUsViewController"; }

  // The store page of this app.
  static std::string storeURL();

  void viewDidLoad() override;
  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }

  void openHTML(const std::string& url);
  std::shared_ptr<ui::TableView> tableView() const { return tableView_; }

  int64_t numberOfSections(ui::TableView& table) override;
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForRow(ui::TableView& table, ui::IndexPath indexPath) override;
  std::optional<double> heightForHeader(ui::TableView& table, int64_t section) override;
  std::optional<double> heightForFooter(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::View> viewForHeader(ui::TableView& table, int64_t section) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

 private:
  void gotoNextVc(std::shared_ptr<ui::ViewController> next);

  std::shared_ptr<ui::TableView> tableView_;
};
