/*
 * Runs the anchor's user centre screen. It builds the table, the back button and a title bar that
 * fades in, loads the room info and the cover state, and answers the table's delegate calls by
 * pushing sub-screens, opening the cover settings or leaving. viewDidLoad fixes the order: the
 * user info request starts first, then the views are created, and the upload button stays disabled
 * until the cover request answers. Two flags, isDismiss_ and isNextNavNoneVc_, carry what the next
 * appear or disappear should do with the navigation bar. make() pairs the screen with a
 * LogoutCallback that it owns and that delegate_ points to weakly.
 */
#include "user_centre/ZunoUserCenterViewController.h"

#include <algorithm>

#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomInfo.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/UserDefaults.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Application.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "service/ZunoLiveApi.h"
#include "service/ZunoNetAccessHelper.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoTextToast.h"
#include "user_centre/ZunoAboutUsViewController.h"
#include "user_centre/ZunoUserAccountSecurityViewController.h"
#include "user_centre/ZunoUserIncomeDetailViewController.h"
#include "user_centre/ZunoUserInfoKit.h"
#include "user_centre/attestation/ZunoUserAttestationViewController.h"

// A log-out callback standing in for a presenter that is not a delegate itself.
class ZunoUserCenterViewController::LogoutCallback : public ZunoUserCenterDelegate {
 public:
  explicit LogoutCallback(std::function<void()> callback) : callback_(std::move(callback)) {}
  void userSelectedLogout() override {
    // A null callback turns the log-out into a plain dismissal.
    if (callback_)
      callback_();
  }

 private:
  std::function<void()> callback_;
};

std::shared_ptr<ZunoUserCenterViewController> ZunoUserCenterViewController::make(
    std::function<void()> onLogout) {
  auto centre = std::make_shared<ZunoUserCenterViewController>();
  // ownedDelegate_ is the only strong reference to the callback, so it lives as long as the
  // screen; a later setDelegate replaces only the weak delegate_.
  centre->ownedDelegate_ = std::make_shared<LogoutCallback>(std::move(onLogout));
  centre->delegate_ = centre->ownedDelegate_;
  return centre;
}

void ZunoUserCenterViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  setEdgesForExtendedLayout(0);
  view()->setBackgroundColor(gfx::Color::whiteColor());
  requestUserInfo();
  createBackBtn();
  createTableView();
  createFadeNavView();
  // The back button was added before the table and would sit beneath it; the fade bar is raised
  // last, so it also lies above the back button.
  view()->bringSubviewToFront(backBtn_.get());
  view()->bringSubviewToFront(fadeNavView_.get());
  // Stays disabled until requestUserCoverInfo gets a reply or an API error.
  if (auto table = tableView())
    table->isUpLoadBtnEnabled(false);
  requestUserCoverInfo();
}

void ZunoUserCenterViewController::createBackBtn() {
  backBtn_ = ZunoUserInfoKit::topBarBackButton(
      54, 10,
      base::bindWeak(std::static_pointer_cast<ZunoUserCenterViewController>(shared_from_this()),
                     [](ZunoUserCenterViewController& self) { self.backView(); }),
      "share_userCenter_back");
  view()->addSubview(backBtn_);
  // The page's bar is hidden: Escape presses this one, as it presses a bar's back button.
  navigationItem().setBackControl(backBtn_);
}

void ZunoUserCenterViewController::createTableView() {
  auto table = ZunoUserCenterTableView::make();
  table->setUserCenterDelegate(
      std::static_pointer_cast<ZunoUserCenterViewController>(shared_from_this()));
  table->setFrame(view()->bounds());
  table->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  view()->addSubview(table);
  tableView_ = table;
}

void ZunoUserCenterViewController::createFadeNavView() {
  fadeNavView_ = ZunoFadeNavigationView::make();
  fadeNavView_->setAlpha(0);
  fadeNavView_->setFrame({0, 0, view()->bounds().size.width, 64});
  fadeNavView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
  fadeNavView_->setFadeNavBackBlock(
      base::bindWeak(std::static_pointer_cast<ZunoUserCenterViewController>(shared_from_this()),
                     [](ZunoUserCenterViewController& self) { self.backView(); }));
  view()->addSubview(fadeNavView_);
}

void ZunoUserCenterViewController::viewWillAppear(bool animated) {
  if (auto nav = navigationController()) {
    // Coming back from the income screen, which keeps the bar hidden, the bar is hidden again
    // without animation and the flag is cleared; any other return hides it with the given
    // animation.
    if (isNextNavNoneVc_) {
      isNextNavNoneVc_ = false;
      nav->setNavigationBarHidden(true, false);
    } else {
      nav->setNavigationBarHidden(true, animated);
    }
  }
}

void ZunoUserCenterViewController::viewWillDisappear(bool animated) {
  auto nav = navigationController();
  if (!nav)
    return;
  // Leaving by backView keeps the bar hidden while the navigation controller is dismissed, pushing
  // the income screen hides it at once, and pushing any other sub-screen shows it again.
  if (isDismiss_)
    nav->setNavigationBarHidden(true, animated);
  else if (isNextNavNoneVc_)
    nav->setNavigationBarHidden(true, false);
  else
    nav->setNavigationBarHidden(false, animated);
}

std::string ZunoUserCenterViewController::medalToastFor(int64_t medalStatus) {
  auto& defaults = base::UserDefaults::standardUserDefaults();
  const char* key = nullptr;
  std::string text;
  // Status -1 maps to the rejection key and 1 to the pass key; any other status has no key and
  // gives an empty string.
  if (medalStatus == -1) {
    key = kMedalRejectedKey;
    text = "您的粉丝勋章 审核不通过\n请重新设置";
  } else if (medalStatus == 1) {
    key = kMedalPassedKey;
    text = "恭喜你的粉丝勋章通过审核";
  }
  // Each key is set the first time its text is returned, so each outcome's toast shows once per
  // defaults store: status 1 gives the pass text on the first visit and an empty string on every
  // later one.
  if (!key || defaults.boolForKey(key))
    return {};
  defaults.setBool(key, true);
  return text;
}

void ZunoUserCenterViewController::requestUserInfo() {
  std::weak_ptr<ZunoUserCenterViewController> weak =
      std::static_pointer_cast<ZunoUserCenterViewController>(shared_from_this());
  // Without a stored mid the request is sent with an empty one.
  ZunoLiveApi::getRoomInfo(
      ZunoLiveConfig::sharedConfig().mid().value_or(""),
      [weak](const ZunoResultPtr& result) {
        auto info = result ? result->modelAs<ZunoLiveRoomInfo>() : nullptr;
        // An absent code counts as success; a reply without a room model or with a non-zero code
        // is dropped without a message.
        if (!info || result->mCode().value_or(0) != 0)
          return;
        // Stored in the shared config before the screen is checked, so the new room info is kept
        // even when the screen is already gone.
        ZunoLiveConfig::sharedConfig().setRoomInfo(info);
        auto self = weak.lock();
        if (!self)
          return;
        self->fadeNavView_->updateNavTitle(info->uname);
        // medal_status is a string; text that is not a number parses as 0 and brings no toast.
        auto toast = medalToastFor(std::atoll(info->medal_status.c_str()));
        if (!toast.empty())
          self->showToast(toast, kToastDuration);
        // Reloads so the profile cell reads the room info just stored.
        if (auto table = self->tableView())
          table->reloadData();
      },
      [](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        ProgressHUD::showError(ZunoUserInfoKit::errorMessage(error));
      });
}

void ZunoUserCenterViewController::requestUserCoverInfo() {
  auto room = ZunoLiveConfig::sharedConfig().liveRoomId();
  // Without a room id no request is sent, and the upload button stays disabled.
  if (!room || room->empty())
    return;
  std::weak_ptr<ZunoUserCenterViewController> weak =
      std::static_pointer_cast<ZunoUserCenterViewController>(shared_from_this());
  ZunoNetRequestOptions options;
  options.method = ZunoRequestMethod::PostQuery;
  options.url = ZunoServiceHosts::url(ZunoSite::Live, "mhand/assistant/getCover");
  options.params = {{"roomId", base::Value(*room)}};
  options.resultKey = "data";
  options.resultClass = ZunoMappedClass::model<ZunoUserCoverStateModel>();
  ZunoNetAccessHelper::request(
      options,
      [weak](const ZunoResultPtr& result) {
        auto self = weak.lock();
        auto table = self ? self->tableView() : nullptr;
        if (!table)
          return;
        // Any reply enables the upload button, before the result is checked.
        table->isUpLoadBtnEnabled(true);
        auto model = result ? result->modelAs<ZunoUserCoverStateModel>() : nullptr;
        if (!model || result->mCode().value_or(0) != 0) {
          ProgressHUD::showError(result ? result->mMsg().value_or("") : std::string());
          return;
        }
        self->coverStateModel_ = model;
        table->updateCoverImageWithLink(model->cover);
        // Status "1" means the room's own cover is in use, so the toast says so and the upload
        // button is hidden; any other status shows the prompt to upload and shows the button.
        bool ownCover = model->status == "1";
        table->updateToastStateMessasge(ownCover ? "当前使用封面"
                                                 : "只有上传封面才有机会进入推荐通道哦");
        table->hiddenUpLoadBtn(ownCover);
      },
      [weak](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        // A reply with an error code still answers the cover state: the button is usable
        // whatever the code. Only a request that got no reply leaves it disabled.
        if (error && error->domain() == ZunoApiErrorDomain) {
          auto self = weak.lock();
          if (auto table = self ? self->tableView() : nullptr)
            table->isUpLoadBtnEnabled(true);
        }
        ProgressHUD::showError(ZunoUserInfoKit::errorMessage(error));
      });
}

double ZunoUserCenterViewController::titleAlphaForOffset(double offsetY) {
  if (offsetY < 0)
    return 0;
  // The header's height (side / 1.6) times 0.7, less the 64-point bar: for a side of 375 that is
  // 100.06, so an offset of 50 gives about 0.5 and 200 gives 1.
  double divisor = ZunoUserInfoKit::shorterScreenSide() / 1.6 * 0.7 - 64;
  // A window too small for a header taller than the bar: opaque as soon as it scrolls.
  if (divisor <= 0)
    return offsetY > 0 ? 1 : 0;
  return std::min(1.0, offsetY / divisor);
}

void ZunoUserCenterViewController::userTableContentOffset(double offsetY) {
  // Called on every scroll of the table, so the bar's alpha follows the offset continuously.
  if (fadeNavView_)
    fadeNavView_->setAlpha(titleAlphaForOffset(offsetY));
}

void ZunoUserCenterViewController::userCenterCellClicked(ui::IndexPath indexPath) {
  BASE_DCHECK_MAIN_THREAD();
  auto nav = navigationController();
  if (!nav)
    return;
  std::shared_ptr<ui::ViewController> next;
  if (indexPath.section == 1 && indexPath.row == 0) {
    // Set before the push so that viewWillDisappear keeps the bar hidden for the income screen and
    // viewWillAppear knows the return comes from it.
    isNextNavNoneVc_ = true;
    next = std::make_shared<ZunoUserIncomeDetailViewController>();
  } else if (indexPath.section == 1 && indexPath.row == 1) {
    next = std::make_shared<ZunoUserAttestationViewController>();
  } else if (indexPath.section == 1 && indexPath.row == 2) {
    next = std::make_shared<ZunoUserAccountSecurityViewController>();
  } else if (indexPath.section == 2 && indexPath.row == 0) {
    next = std::make_shared<ZunoAboutUsViewController>();
  }
  // Taps on rows without a sub-screen push nothing.
  if (next)
    nav->pushViewController(std::move(next), true);
}

void ZunoUserCenterViewController::uploadUserCover() {
  BASE_DCHECK_MAIN_THREAD();
  auto nav = navigationController();
  if (!nav)
    return;
  auto covers = std::make_shared<ZunoUserCoverSettingViewController>();
  // The cover screen calls userCoverChangedUpdate when it is left, which asks for the cover state
  // again.
  covers->setDelegate(std::static_pointer_cast<ZunoUserCenterViewController>(shared_from_this()));
  nav->pushViewController(covers, true);
}

void ZunoUserCenterViewController::backView() {
  // Read by viewWillDisappear so the bar stays hidden during the dismissal.
  isDismiss_ = true;
  auto& app = ui::Application::shared();
  // Outside vertical live mode the status bar is hidden while the screen animates away; the
  // completion shows it again in either mode.
  if (!ZunoLiveConfig::sharedConfig().isLiveVertical())
    app.setStatusBarHidden(true);
  // The navigation controller holding this screen is dismissed; without one the screen dismisses
  // itself.
  ui::ViewController* host = navigationController();
  if (!host)
    host = this;
  host->dismissViewController(true, [] { ui::Application::shared().setStatusBarHidden(false); });
}

void ZunoUserCenterViewController::userLogout() {
  ui::ViewController* host = navigationController();
  if (!host)
    host = this;
  // The delegate is captured when the log-out starts, so a later setDelegate does not change who
  // hears it; the dismissal runs without animation before userSelectedLogout is called.
  std::weak_ptr<ZunoUserCenterDelegate> delegate = delegate_;
  // Keep the stand-in delegate alive until the dismissal has run.
  auto owned = ownedDelegate_;
  host->dismissViewController(false, [delegate, owned] {
    if (auto d = delegate.lock())
      d->userSelectedLogout();
  });
}

void ZunoUserCenterViewController::showToast(const std::string& text, double duration) {
  ZunoTextToast::show(*view(), text, duration);
}
