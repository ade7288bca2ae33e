#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Button.h"
#include "platform/ui/ViewController.h"
#include "user_centre/ZunoFadeNavigationView.h"
#include "user_centre/ZunoUserCenterTableView.h"
#include "user_centre/ZunoUserCoverSettingViewController.h"
#include "user_centre/ZunoUserCoverStateModel.h"

// Told when the anchor logged out from the user centre (after the user centre has gone).
class ZunoUserCenterDelegate {
 public:
  virtual ~ZunoUserCenterDelegate() = default;
  virtual void userSelectedLogout() = 0;
};

// The root screen of the anchor's user centre. The presenter (the prepare screen) makes it with
// make(), wraps it as the root of its navigation controller and presents that; the user centre
// loads the room information (profile and title bar; the one-time fan-medal review toasts) and
// the cover state (the header's toast bar and upload button), routes the rows to the
// sub-screens and leaves by dismissing its navigation controller: with animation for the back
// button, at once for a log-out, after which the delegate hears userSelectedLogout. The
// navigation bar stays hidden while this screen is on top.
//
// The room information it receives replaces ZunoLiveConfig::roomInfo. Main thread only.
//
//   auto centre = ZunoUserCenterViewController::make([weak] { ...log out... });
//   presentViewController(ZunoBaseNavigationController::make(centre), true);
class ZunoUserCenterViewController : public ui::ViewController,
                                     public UserCenterTableDelegate,
                                     public ZunoUserCoverSettingViewDelegate {
 public:
  static constexpr const char* kMedalRejectedKey = "USER_MEDAL_REJECTED";
  static constexpr const char* kMedalPassedKey = "USER_MEDAL_PASSED_REVIEW";
  static constexpr double kToastDuration = 5;

  // A user centre whose log-out runs `onLogout` (may be null) once it has gone.
  static std::shared_ptr<ZunoUserCenterViewController> make(std::function<void()> onLogout);
  ZunoUserCenterViewController() = default;
  std::string className() const override { return "ZunoUserCenterViewController"; }

  void setDelegate(std::weak_ptr<ZunoUserCenterDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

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

  // The title bar's alpha for a table offset: 0 above the top, then rising linearly to full
  // at the header's height less the bar (values above 1 count as 1).
  static double titleAlphaForOffset(double offsetY);
  // The toast a medal status brings on a visit, once per device for each outcome ("" none).
  static std::string medalToastFor(int64_t medalStatus);
  void requestUserInfo();
  void requestUserCoverInfo();
  void backView();

  // UserCenterTableDelegate
  void userLogout() override;
  void uploadUserCover() override;
  void userCenterCellClicked(ui::IndexPath indexPath) override;
  void userTableContentOffset(double offsetY) override;
  // ZunoUserCoverSettingViewDelegate: the cover screen was left.
  void userCoverChangedUpdate() override { requestUserCoverInfo(); }

  std::shared_ptr<ZunoUserCenterTableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<ZunoFadeNavigationView> fadeNavView() const { return fadeNavView_; }
  std::shared_ptr<ui::Button> backBtn() const { return backBtn_; }
  std::shared_ptr<ZunoUserCoverStateModel> coverStateModel() const { return coverStateModel_; }

 private:
  class LogoutCallback;

  void createBackBtn();
  void createTableView();
  void createFadeNavView();
  void showToast(const std::string& text, double duration);

  bool isDismiss_ = false;
  bool isNextNavNoneVc_ = false;
  std::weak_ptr<ZunoUserCenterDelegate> delegate_;
  std::shared_ptr<ZunoUserCenterDelegate> ownedDelegate_;
  std::weak_ptr<ZunoUserCenterTableView> tableView_;
  std::shared_ptr<ui::Button> backBtn_;
  std::shared_ptr<ZunoUserCoverStateModel> coverStateModel_;
  std::shared_ptr<ZunoFadeNavigationView> fadeNavView_;
};
