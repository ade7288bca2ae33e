// The rest of the anchor's road in a real desktop window on a virtual display (Xvfb), by mouse
// clicks only (xdotool), from a session kept since the last run: the prepare screen's
// orientation option turns the interface and with it the window; "开始直播" starts a landscape
// broadcast to a local nginx ingest; the room's tool bar opens and closes the option fan and
// flips a switch in it; the close button and the stop alert end the broadcast; the end figures
// close. Then the avatar opens the user centre, which turns the window upright, and every page
// of it is opened and left: the income and its records, the attestation (whose ID number,
// typed, keeps its text through a wheel that scrolls it off the screen and back), the account
// security, the about page and its licence page, the room covers; leaving the user centre turns
// the window back. A second landscape broadcast ends with the stop alert's log-out box ticked:
// the login screen that follows stands upright with every control inside the window, and so do
// the registration and reset forms opened from it. Every click must reach the control drawn
// under the pixel clicked, and every page must sit below the bar drawn over it. Skipped where no
// Xvfb, xdotool or nginx is installed.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/ZunoLoginViewController.h"
#include "account/ZunoRegisterViewController.h"
#include "app/ZunoWindow.h"
#include "broadcast/ZunoLiveVideoCore.h"
#include "live_container/ZunoLiveViewController.h"
#include "model/ZunoLiveConfig.h"
#include "platform/host/Host.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "prepare/ZunoGuideMaskView.h"
#include "prepare/ZunoPrepareBottomView.h"
#include "prepare/ZunoPrepareTopView.h"
#include "prepare/ZunoPrepareViewController.h"
#include "room_panels/ZunoLiveMoreOptionView.h"
#include "room_panels/ZunoLiveToolBarView.h"
#include "tests/app/WindowDriving.h"
#include "tests/app/WindowIngest.h"
#include "tests/app/WindowScreens.h"
#include "tests/app/ZunoShellTestSite.h"
#include "uikit/ZunoImageAlertView.h"
#include "user_centre/ZunoAboutUsViewController.h"
#include "user_centre/ZunoLicenceViewController.h"
#include "user_centre/ZunoUserAccountSecurityViewController.h"
#include "user_centre/ZunoUserCenterTableView.h"
#include "user_centre/ZunoUserCenterViewController.h"
#include "user_centre/ZunoUserCoverSettingViewController.h"
#include "user_centre/ZunoUserIncomeDetailViewController.h"
#include "user_centre/ZunoUserIncomeListViewController.h"
#include "user_centre/attestation/ZunoUserAttestationBaseCell.h"
#include "user_centre/attestation/ZunoUserAttestationViewController.h"

namespace {

using ViewPtr = std::shared_ptr<ui::View>;
// Where the attestation form keeps its ID number.
constexpr ui::IndexPath kIdNumberRow{2, 1};
using windowtest::backArrowOf;
using windowtest::buttonTitled;
using windowtest::landscapeWindow;
using windowtest::onScreen;
using windowtest::portraitWindow;
using windowtest::rowReading;
using windowtest::Step;
using windowtest::viewNamed;
using windowtest::viewsOf;

class Driver : windowtest::Screens {
 public:
  Driver() : Screens([this](const std::string& why) { note(why); }) {}
  void start() {
    road_ = std::make_unique<windowtest::RoadDriver>(road(), [this](windowtest::RoadDriver& road) {
      return windowtest::clearFirstRunGuide(road, guides_, 6);
    });
    road_->start();
  }
  const windowtest::RoadDriver& walked() const { return *road_; }

 private:
  windowtest::WindowHand& hand() { return road_->hand(); }
  void note(const std::string& why) const { road_->note(why); }

  double centreOffset() const {
    auto c = centre();
    auto table = c ? c->tableView() : nullptr;
    return table ? table->contentOffset().y : -1;
  }

  // The attestation form's ID number field, while its row is on screen.
  std::shared_ptr<ui::TextField> idNumberField() const {
    auto form = top<ZunoUserAttestationViewController>();
    auto table = form && pageInPlace() && !form->dataArray().empty() ? form->tableView() : nullptr;
    auto cell = table ? std::dynamic_pointer_cast<ZunoUserAttestationBaseCell>(
                            table->cellForRow(kIdNumberRow))
                      : nullptr;
    return cell && onScreen(cell->contentTextField()) ? cell->contentTextField() : nullptr;
  }
  // The ID number typed (without Return) keeps its text through a wheel that takes its row off
  // the screen and brings it back.
  std::vector<Step> typeAndScrollTheIdNumber() {
    static const std::string kTyped = "110101199001011234";
    std::vector<Step> s;
    s.push_back({"the ID number field", [this]() -> ViewPtr { return idNumberField(); },
                 [this] {
                   auto field = idNumberField();
                   return field && field->isFirstResponder();
                 }});
    s.push_back({"the ID number",
                 [this]() -> ViewPtr {
                   auto field = idNumberField();
                   return field && field->isFirstResponder() ? field : nullptr;
                 },
                 [this] {
                   auto field = idNumberField();
                   return field && field->text() == kTyped;
                 },
                 0, [] { return kTyped; }});
    for (int notches : {8, -8}) {
      s.push_back(
          {notches > 0 ? "the wheel down over the attestation form" : "the wheel back up",
           [this]() -> ViewPtr {
             auto form = top<ZunoUserAttestationViewController>();
             return form && pageInPlace() ? form->tableView() : nullptr;
           },
           [this, notches] {
             auto form = top<ZunoUserAttestationViewController>();
             if (!form)
               return false;
             if (notches > 0)
               return form->tableView()->cellForRow(kIdNumberRow) == nullptr;
             auto field = idNumberField();
             note("the ID number reads \"" + (field ? field->text() : "(no row)") +
                  "\", the form has \"" + form->attestation().cardNumber.value_or("") + "\"");
             return field && field->text() == kTyped && form->attestation().cardNumber == kTyped;
           },
           notches});
    }
    return s;
  }

  Step goLive(const std::string& name) {
    return {name,
            [this]() -> ViewPtr {
              auto p = prepare();
              auto bottom = p ? p->bottomView() : nullptr;
              return bottom && !p->presentedViewController() ? bottom->playBtn() : nullptr;
            },
            [this] {
              auto core = ZunoLiveVideoCore::sharedinstance();
              auto session = core ? core->session() : nullptr;
              return toolBar() && onScreen(toolBar()) && session &&
                     session->state() == media::LiveState::Start && landscapeWindow(hand());
            }};
  }

  // Every view of `views` lies inside the screen; the first that does not is noted.
  bool inside(const std::vector<ViewPtr>& views) const {
    const gfx::Rect screen = ui::Screen::main().bounds();
    for (const auto& v : views) {
      const gfx::Rect r = v->convertRectTo(v->bounds(), nullptr);
      if (r.x() < 0 || r.maxX() > screen.width() || r.y() < 0 || r.maxY() > screen.height()) {
        note(v->className() + " reaches from x " + std::to_string(r.x()) + " to " +
             std::to_string(r.maxX()) + " on a screen " + std::to_string(screen.width()) + " wide");
        return false;
      }
    }
    return true;
  }
  bool loginInPlace() {
    auto l = login();
    return l && portraitWindow(hand()) &&
           inside({l->userNameTextfield(), l->passwordTextfield(), l->loginButton(),
                   l->registerButton(), l->resetPasswordButton(), l->avatar()});
  }
  // Opens a phone flow from the login screen with `button`, finds its form upright, and
  // closes it with the bar's close button.
  void openAndCloseFlow(std::vector<Step>& s,
                        const std::string& name,
                        std::function<ViewPtr(ZunoLoginViewController&)> button) {
    s.push_back({name,
                 [this, button]() -> ViewPtr {
                   auto l = login();
                   return l && !l->presentedViewController() && loginInPlace() ? button(*l)
                                                                               : nullptr;
                 },
                 [this] {
                   auto form = phoneForm();
                   return form && portraitWindow(hand()) &&
                          inside({form->numberField(), form->getValidateCodeBtn(),
                                  form->countryItemView()});
                 }});
    s.push_back({name + "'s close button",
                 [this]() -> ViewPtr {
                   auto form = phoneForm();
                   auto nav = form ? form->navigationController() : nullptr;
                   return nav ? backArrowOf(*nav) : nullptr;
                 },
                 [this] {
                   auto l = login();
                   return l && !l->presentedViewController() && loginInPlace();
                 }});
  }

  std::vector<Step> road() {
    std::vector<Step> s;
    // --- the landscape broadcast
    s.push_back({"the orientation option",
                 [this]() -> ViewPtr {
                   auto p = prepare();
                   auto bottom = p ? p->bottomView() : nullptr;
                   return bottom && portraitWindow(hand())
                              ? bottom->optionButton(ZunoPrepareBottomView::kOrientationTag)
                              : nullptr;
                 },
                 [this] {
                   return !ZunoLiveConfig::sharedConfig().isLiveVertical() &&
                          ui::isLandscape(ui::Screen::main().orientation()) &&
                          landscapeWindow(hand());
                 }});
    s.push_back(goLive("开始直播"));
    s.push_back({"the tool bar's option fan",
                 [this]() -> ViewPtr {
                   auto bar = toolBar();
                   return bar ? bar->button(ZunoLiveToolBarView::kMoreTag) : nullptr;
                 },
                 [this] { return onScreen(viewNamed(roomView(), "ZunoLiveMoreOptionView")); }});
    for (bool muted : {true, false}) {
      s.push_back({muted ? "the fan's mute switch" : "the fan's mute switch again",
                   [this]() -> ViewPtr {
                     auto fan = std::dynamic_pointer_cast<ZunoLiveMoreOptionView>(
                         viewNamed(roomView(), "ZunoLiveMoreOptionView"));
                     return fan ? fan->button(ZunoLiveMoreOptionView::kMuteTag) : nullptr;
                   },
                   [muted] {
                     return ZunoLiveMoreOptionView::barStateHas(ZunoLiveMoreOptionView::kMuteTag) ==
                            muted;
                   }});
    }
    s.push_back({"the tool bar's option fan again",
                 [this]() -> ViewPtr {
                   auto bar = toolBar();
                   return bar ? bar->button(ZunoLiveToolBarView::kMoreTag) : nullptr;
                 },
                 [this] { return !onScreen(viewNamed(roomView(), "ZunoLiveMoreOptionView")); }});
    for (Step& step : windowtest::endTheBroadcast(
             [this] { return roomView(); },
             [this] { return prepare()->figureDeliveries() >= 1 && landscapeWindow(hand()); }))
      s.push_back(std::move(step));
    // --- the user centre, upright over the landscape prepare screen
    s.push_back({"the avatar",
                 [this]() -> ViewPtr {
                   auto p = prepare();
                   return p && p->topView() ? p->topView()->circleView() : nullptr;
                 },
                 [this] {
                   auto c = centre();
                   return c && c->isVisible() && portraitWindow(hand()) &&
                          !ui::isLandscape(ui::Screen::main().orientation()) && pageInPlace();
                 }});
    // The wheel scrolls the table under the pointer, down and back up.
    for (int notches : {2, -2}) {
      s.push_back({notches > 0 ? "the wheel down over the user centre" : "the wheel back up",
                   [this]() -> ViewPtr {
                     auto c = centre();
                     if (!c || !top<ZunoUserCenterViewController>() || !pageInPlace())
                       return nullptr;
                     wheelFrom_ = centreOffset();
                     return c->tableView();
                   },
                   [this, notches] {
                     return notches > 0 ? centreOffset() > wheelFrom_ + 20
                                        : centreOffset() < wheelFrom_ - 20;
                   },
                   notches});
    }
    auto centreBack = [this](const std::string& name) {
      return Step{name,
                  [this]() -> ViewPtr {
                    auto nav = centreNav();
                    return nav && pageInPlace() ? backArrowOf(*nav) : nullptr;
                  },
                  [this] { return top<ZunoUserCenterViewController>() && pageInPlace(); }};
    };
    s.push_back({"我的收益", [this] { return centreRow("我的收益"); },
                 [this] { return top<ZunoUserIncomeDetailViewController>() && pageInPlace(); }});
    s.push_back({"收益记录",
                 [this]() -> ViewPtr {
                   auto detail = top<ZunoUserIncomeDetailViewController>();
                   return detail && pageInPlace() ? buttonTitled(detail->topView(), "收益记录")
                                                  : nullptr;
                 },
                 [this] { return top<ZunoUserIncomeListViewController>() && pageInPlace(); }});
    s.push_back({"the records' back arrow",
                 [this]() -> ViewPtr {
                   auto nav = centreNav();
                   return nav && top<ZunoUserIncomeListViewController>() && pageInPlace()
                              ? backArrowOf(*nav)
                              : nullptr;
                 },
                 [this] { return top<ZunoUserIncomeDetailViewController>() && pageInPlace(); }});
    s.push_back({"the income's back arrow",
                 [this]() -> ViewPtr {
                   auto detail = top<ZunoUserIncomeDetailViewController>();
                   return detail && pageInPlace() ? detail->backBtn() : nullptr;
                 },
                 [this] { return top<ZunoUserCenterViewController>() && pageInPlace(); }});
    s.push_back({"申请认证", [this] { return centreRow("申请认证"); },
                 [this] { return top<ZunoUserAttestationViewController>() && pageInPlace(); }});
    for (Step& step : typeAndScrollTheIdNumber())
      s.push_back(std::move(step));
    s.push_back(centreBack("the attestation's back arrow"));
    s.push_back({"账户安全中心", [this] { return centreRow("账户安全中心"); },
                 [this] { return top<ZunoUserAccountSecurityViewController>() && pageInPlace(); }});
    s.push_back(centreBack("the account security's back arrow"));
    s.push_back({"关于我们", [this] { return centreRow("关于我们"); },
                 [this] { return top<ZunoAboutUsViewController>() && pageInPlace(); }});
    s.push_back({"开源代码许可",
                 [this]() -> ViewPtr {
                   auto about = top<ZunoAboutUsViewController>();
                   return about && pageInPlace() ? rowReading(about->view(), "开源代码许可")
                                                 : nullptr;
                 },
                 [this] { return top<ZunoLicenceViewController>() && pageInPlace(); }});
    s.push_back({"the licence's back arrow",
                 [this]() -> ViewPtr {
                   auto nav = centreNav();
                   return nav && top<ZunoLicenceViewController>() && pageInPlace()
                              ? backArrowOf(*nav)
                              : nullptr;
                 },
                 [this] { return top<ZunoAboutUsViewController>() && pageInPlace(); }});
    s.push_back(centreBack("the about page's back arrow"));
    s.push_back({"the cover upload button",
                 [this]() -> ViewPtr {
                   auto c = centre();
                   auto table = c ? c->tableView() : nullptr;
                   auto upload = table ? table->upLoadBtn() : nullptr;
                   return upload && upload->isEnabled() && top<ZunoUserCenterViewController>() &&
                                  pageInPlace()
                              ? upload
                              : nullptr;
                 },
                 [this] { return top<ZunoUserCoverSettingViewController>() && pageInPlace(); }});
    s.push_back(centreBack("the covers' back arrow"));
    // --- back to the landscape prepare screen
    s.push_back({"the user centre's back arrow",
                 [this]() -> ViewPtr {
                   auto c = centre();
                   return c && top<ZunoUserCenterViewController>() && pageInPlace() ? c->backBtn()
                                                                                    : nullptr;
                 },
                 [this] {
                   auto p = prepare();
                   return p && !p->presentedViewController() && p->isVisible() &&
                          ui::isLandscape(ui::Screen::main().orientation()) &&
                          landscapeWindow(hand()) &&
                          p->view()->frame() == ui::Screen::main().bounds();
                 }});
    // --- a second landscape broadcast, ended with the log-out box ticked: the login screen
    // made anew after it stands upright, and so do the flows opened from it
    s.push_back(goLive("开始直播 again"));
    auto ending = windowtest::endTheBroadcast(
        [this] { return roomView(); },
        [this] { return prepare()->figureDeliveries() >= 2 && landscapeWindow(hand()); });
    s.push_back(std::move(ending[0]));
    s.push_back({"the stop alert's log-out box",
                 []() -> ViewPtr {
                   auto alert = std::dynamic_pointer_cast<ZunoImageAlertView>(
                       viewNamed(ZunoWindow::current(), "ZunoImageAlertView"));
                   return alert && onScreen(alert) ? alert->logoutBtn() : nullptr;
                 },
                 [] { return ZunoLiveConfig::sharedConfig().isLogoutSelected(); }});
    s.push_back(std::move(ending[1]));
    s.push_back({"the end figures' 返回, logging out",
                 [this]() -> ViewPtr {
                   auto p = prepare();
                   return p && p->endView() ? p->endView()->backBtn() : nullptr;
                 },
                 [this] { return loginInPlace(); }});
    openAndCloseFlow(s, "忘记密码",
                     [](ZunoLoginViewController& l) { return l.resetPasswordButton(); });
    openAndCloseFlow(s, "注册", [](ZunoLoginViewController& l) { return l.registerButton(); });
    return s;
  }

  std::unique_ptr<windowtest::RoadDriver> road_;
  double wheelFrom_ = 0;
  int guides_ = 0;
};

using WindowLandscapeRoad = BroadcastWindowTest;

TEST_F(WindowLandscapeRoad, BroadcastsInLandscapeAndWalksTheUserCentreByMouse) {
  auto& site = this->site();
  // A session kept from the last run, in portrait, the guide poster switched off.
  auto& config = ZunoLiveConfig::sharedConfig();
  const std::string key = site.openDemoSession();
  {
    std::lock_guard lock(site.state().mutex());
    auto* account = site.state().accountByName(sitesim::SiteState::kDemoUser);
    config.setMid(std::to_string(account->mid));
    config.setLiveRoomId(std::to_string(account->roomId));
  }
  config.setAccessKey(key);
  config.setUsername(std::string(sitesim::SiteState::kDemoUser));
  config.setIgnorePoster(true);
  config.setIsLiveVertical(true);
  config.setClearType(200);

  const std::string picture =
      std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/window-landscape-road.png";
  Driver driver;
  // A safety net; the road takes well under half of it.
  windowtest::runApp(picture, 240, [&driver] { driver.start(); });

  for (const auto& failure : driver.walked().failures())
    ADD_FAILURE() << failure;
  EXPECT_TRUE(driver.walked().finished()) << "steps taken: " << driver.walked().steps();
  EXPECT_TRUE(ingest().server().recordings().size() >= 1) << "nothing reached the ingest";
}

}  // namespace
