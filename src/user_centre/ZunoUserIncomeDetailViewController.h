#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"
#include "user_centre/ZunoUserIncomeDetailTableView.h"

// The income screen ("我的收益"): hides the navigation bar and draws its own clear top bar
// (back button, title, "收益记录") over the income table; the title fades out as the table
// scrolls up. "收益记录" pushes the monthly records with the bar shown again; coming back
// hides it. Main thread only.
class ZunoUserIncomeDetailViewController : public ui::ViewController,
                                           public ZunoUserIncomeDetailTableViewDelegate {
 public:
  ZunoUserIncomeDetailViewController() = default;
  std::string className() const override { return "ZunoUserIncomeDetailViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  bool shouldAutorotate() const override { return false; }
  uint32_t supportedInterfaceOrientations() const override {
    return ui::InterfaceOrientationMaskPortrait;
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::Portrait;
  }

  void rightItemClick();
  void backView();
  // ZunoUserIncomeDetailTableViewDelegate
  void tableViewDidScrollWithAlpha(double fraction) override;

  std::shared_ptr<ZunoUserIncomeDetailTableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<ui::Label> tilteView() const { return tilteView_.lock(); }
  std::shared_ptr<ui::View> topView() const { return topView_.lock(); }
  std::shared_ptr<ui::Button> backBtn() const { return backBtn_.lock(); }

 private:
  std::shared_ptr<ZunoUserIncomeDetailViewController> self();

  bool isNextVc_ = false;
  std::weak_ptr<ui::Button> backBtn_;
  std::weak_ptr<ui::View> topView_;
  std::weak_ptr<ZunoUserIncomeDetailTableView> tableView_;
  std::weak_ptr<ui::Label> tilteView_;
};
