// What a hand finds at the keyboard, in a real desktop window on a virtual display (Xvfb), by
// mouse and keys only (xdotool): one table of cases, each a thing that lies over a page (a
// picker the page shows, the captcha card, a first-run guide, a drop-down, an action sheet, an
// alert) or a page with a form half filled, and the key pressed there. Escape does what a tap
// outside the cover (or its cancel) does and never reaches the page under it: the page stays
// with everything typed and picked, a wheel's row turned to by hand included. On a page whose
// form holds input Escape only ends the typing; on one with nothing typed it goes back as the
// page's back button does, the user centre's first page included. In the room of the first
// broadcast: the option fan, the setting panels after a wheel notch over a slider (the value
// moved stays), the shield keyword field (the typing ends with the keyword kept, and the next
// Escape closes the panel), the stop alert (still on the air), and the end figures ("返回");
// and the window as the X server shows it has the topic tip and the fan over the room's
// comments. The cases run one after the other on one road from the login screen. Skipped where
// no Xvfb, xdotool or nginx with its RTMP module is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/ZunoCaptchaView.h"
#include "account/ZunoLoginViewController.h"
#include "account/ZunoRegisterViewController.h"
#include "app/ZunoWindow.h"
#include "broadcast/ZunoLiveCore.h"
#include "broadcast/ZunoLiveVideoCore.h"
#include "danmaku/ZunoDanmaku.h"
#include "danmaku/ZunoDanmakuCanvasView.h"
#include "danmaku/ZunoDanmakuLabel.h"
#include "danmaku/ZunoViewDanmaku.h"
#include "live_container/ZunoLiveViewController.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableView.h"
#include "prepare/ZunoGuideMaskView.h"
#include "prepare/ZunoPrepareBottomView.h"
#include "prepare/ZunoPrepareTopView.h"
#include "prepare/ZunoPrepareViewController.h"
#include "room/ZunoVLiveViewController.h"
#include "room/ZunoVertDanmuSettingView.h"
#include "room_panels/ZunoLiveKeywordView.h"
#include "room_panels/ZunoLiveMoreOptionView.h"
#include "room_panels/ZunoLiveSearchBarView.h"
#include "room_panels/ZunoLiveToolBarView.h"
#include "room_panels/ZunoVertBeautySettingView.h"
#include "tests/app/WindowDriving.h"
#include "tests/app/WindowIngest.h"
#include "tests/app/WindowScreens.h"
#include "tests/app/ZunoShellTestSite.h"
#include "uikit/ZunoActionSheet.h"
#include "uikit/ZunoAlertView.h"
#include "uikit/ZunoImageAlertView.h"
#include "uikit/ZunoPickerView.h"
#include "user_centre/ZunoAboutUsViewController.h"
#include "user_centre/ZunoFeedBackViewController.h"
#include "user_centre/ZunoUserCenterDefaults.h"
#include "user_centre/ZunoUserCenterTableView.h"
#include "user_centre/ZunoUserCenterViewController.h"
#include "user_centre/ZunoUserCoverItemView.h"
#include "user_centre/ZunoUserCoverSettingViewController.h"
#include "user_centre/ZunoUserCoverTableView.h"
#include "user_centre/attestation/ZunoUserAttestationBaseCell.h"
#include "user_centre/attestation/ZunoUserAttestationViewController.h"

namespace {

using windowtest::backArrowOf;
using windowtest::loginScreen;
using windowtest::onScreen;
using windowtest::rowReading;
using windowtest::Step;
using windowtest::viewNamed;
using windowtest::ViewPtr;

constexpr const char* kNumber = "13912345678";
constexpr const char* kName = "Li Lei";
// Where the attestation form keeps its name, and the row that opens its ID-type wheel.
constexpr ui::IndexPath kNameRow{0, 0};
constexpr ui::IndexPath kIdTypeRow{2, 0};
constexpr const char* kKeyword = "spoiler";

// The whole of `view` inside the screen.
bool wholeOnScreen(const ViewPtr& view) {
  if (!onScreen(view))
    return false;
  const gfx::Rect r = view->convertRectTo(view->bounds(), nullptr);
  const gfx::Rect screen = ui::Screen::main().bounds();
  return r.y() >= -0.5 && r.maxY() <= screen.height() + 0.5;
}
// None of `view` on the screen.
bool outOfSight(const ViewPtr& view) {
  return !view || !view->window() || view->isHidden() ||
         !view->convertRectTo(view->bounds(), nullptr).intersects(ui::Screen::main().bounds());
}

// A simulator-only route's plain-text answer, through the app's own cookie jar (so the captcha
// peek tells the picture this app was shown).
std::string peek(const std::string& url) {
  auto result = net::HttpClient::get(url, 5);
  return result.ok() && result.status() == 200 ? result.response.body : std::string();
}

// One row of the table: how the road reaches the case, the key (or keys) pressed there, with
// what the page must still be and hold afterwards, and how the road goes on.
struct Case {
  std::string name;
  std::vector<Step> reach;
  std::string keys;
  std::function<ViewPtr()> over;  // what the keys are pressed over, once it stands there
  std::function<bool()> kept;     // the cover gone, the page and its input kept
  std::vector<Step> leave;
};

class Driver : windowtest::Screens {
 public:
  Driver() : Screens([this](const std::string& why) { note(why); }) {}

  void start() {
    std::vector<Step> road;
    for (Case& c : cases()) {
      for (Step& step : c.reach)
        road.push_back(std::move(step));
      Step key{c.name, c.over, c.kept};
      key.pressed = c.keys;
      road.push_back(std::move(key));
      for (Step& step : c.leave)
        road.push_back(std::move(step));
    }
    road_ = std::make_unique<windowtest::RoadDriver>(
        std::move(road), [this](windowtest::RoadDriver& driver) {
          // The scene-type guide is a step of its own (its hole opens the drop-down).
          // So is the user-centre guide (Escape takes it away).
          return !sceneTypeGuide() && !userCentreGuide() &&
                 windowtest::clearFirstRunGuide(driver, guides_, 6);
        });
    road_->start();
  }
  const windowtest::RoadDriver& walked() const { return *road_; }

 private:
  void note(const std::string& why) const {
    if (road_)
      road_->note(why);
  }

  // --- the phone form over the login screen
  std::shared_ptr<ui::TextField> number() const {
    auto form = phoneForm();
    return form ? form->numberField() : nullptr;
  }
  bool numberKept() const {
    auto field = number();
    note("the number reads \"" + (field ? field->text() : std::string("(no form)")) + "\"");
    return field && field->text() == kNumber;
  }
  std::vector<Case> phoneFormCases() {
    std::vector<Case> out;
    Case picker{"Escape over the registration's country picker"};
    picker.reach.push_back({"注册",
                            [this]() -> ViewPtr {
                              auto l = loginScreen();
                              return l && l->isVisible() ? l->registerButton() : nullptr;
                            },
                            [this] {
                              auto field = number();
                              return field && field->isFirstResponder();
                            }});
    picker.reach.push_back({"the number", [this]() -> ViewPtr { return number(); },
                            [this] { return numberKept(); }, 0, [] { return kNumber; }});
    picker.reach.push_back({"the country row",
                            [this]() -> ViewPtr {
                              auto form = phoneForm();
                              return form ? form->countryButton() : nullptr;
                            },
                            [this] {
                              auto form = phoneForm();
                              return form && wholeOnScreen(form->pickerView());
                            }});
    // The wheel turns the picker a row a notch: the page then holds a country picked by hand.
    picker.reach.push_back({"the wheel over the country picker",
                            [this]() -> ViewPtr {
                              auto form = phoneForm();
                              return form && wholeOnScreen(form->pickerView())
                                         ? form->selectPickerView()
                                         : nullptr;
                            },
                            [this] {
                              auto form = phoneForm();
                              return form && form->countryNumLab()->text() != "+86";
                            },
                            2});
    picker.keys = "Escape";
    picker.over = [this]() -> ViewPtr {
      auto form = phoneForm();
      return form && wholeOnScreen(form->pickerView()) ? form->pickerView() : nullptr;
    };
    picker.kept = [this] {
      auto form = phoneForm();
      return form && outOfSight(form->pickerView()) && numberKept();
    };
    out.push_back(std::move(picker));

    Case form{"Escape on the registration with a number typed and a country picked"};
    form.reach.push_back({"the number field again", [this]() -> ViewPtr { return number(); },
                          [this] {
                            auto field = number();
                            return field && field->isFirstResponder();
                          }});
    form.keys = "Escape";
    form.over = [this]() -> ViewPtr {
      auto field = number();
      return field && field->isFirstResponder() ? field : nullptr;
    };
    // The typing ends and the page stays, the number and the country with it.
    form.kept = [this] {
      auto field = number();
      return field && !field->isFirstResponder() && numberKept() &&
             phoneForm()->countryNumLab()->text() != "+86";
    };
    form.leave.push_back({"the registration's close button",
                          [this]() -> ViewPtr {
                            auto f = phoneForm();
                            auto nav = f ? f->navigationController() : nullptr;
                            return nav ? backArrowOf(*nav) : nullptr;
                          },
                          [] {
                            auto l = loginScreen();
                            return l && l->isVisible();
                          }});
    out.push_back(std::move(form));
    return out;
  }

  // --- the captcha card over the login screen
  static std::shared_ptr<ZunoCaptchaView> captchaUp() {
    auto login = loginScreen();
    auto captcha = login ? login->captchaView() : nullptr;
    return captcha && captcha->isShow() && !captcha->isLoading() ? captcha : nullptr;
  }
  Case captchaCase() {
    Case c{"Escape over the captcha card"};
    windowtest::fillLoginField(c.reach, "user name", &ZunoLoginViewController::userNameTextfield,
                               sitesim::SiteState::kDemoUser);
    windowtest::fillLoginField(c.reach, "password", &ZunoLoginViewController::passwordTextfield,
                               sitesim::SiteState::kDemoPassword);
    c.reach.push_back({"登录",
                       []() -> ViewPtr {
                         auto login = loginScreen();
                         return login ? login->loginButton() : nullptr;
                       },
                       [] { return captchaUp() != nullptr; }});
    c.reach.push_back({"two letters into the captcha",
                       []() -> ViewPtr {
                         auto captcha = captchaUp();
                         auto field = captcha ? captcha->captchaField() : nullptr;
                         return field && field->isFirstResponder() ? field : nullptr;
                       },
                       [] {
                         auto captcha = captchaUp();
                         return captcha && captcha->captchaField()->text() == "ab";
                       },
                       0, [] { return std::string("ab"); }});
    c.keys = "Escape";
    c.over = [] {
      auto captcha = captchaUp();
      return captcha ? captcha->cardView() : nullptr;
    };
    // The card goes as "取消" takes it; the typing goes back to the password, kept.
    c.kept = [] {
      auto login = loginScreen();
      auto password = login ? login->passwordTextfield() : nullptr;
      return login && !login->captchaView()->isShow() && password->isFirstResponder() &&
             password->text() == sitesim::SiteState::kDemoPassword;
    };
    c.leave.push_back({"登录 again",
                       []() -> ViewPtr {
                         auto login = loginScreen();
                         return login ? login->loginButton() : nullptr;
                       },
                       [] { return captchaUp() != nullptr; }});
    // The text the simulator tells, then Return at the field: the card's 确定, and the login.
    auto typed = std::make_shared<std::string>();
    const auto field = []() -> ViewPtr {
      auto captcha = captchaUp();
      auto f = captcha ? captcha->captchaField() : nullptr;
      return f && f->isFirstResponder() ? f : nullptr;
    };
    c.leave.push_back(
        {"the captcha's text", field,
         [typed] {
           auto captcha = captchaUp();
           return captcha && !typed->empty() && captcha->captchaField()->text() == *typed;
         },
         0,
         [typed] {
           return *typed = peek(ZunoServiceHosts::url(ZunoSite::Account, "/captcha/peek"));
         }});
    Step enter{"Return at the captcha", field, [this] {
                 auto p = prepare();
                 return p && p->isVisible();
               }};
    enter.pressed = "Return";
    c.leave.push_back(std::move(enter));
    return c;
  }

  // --- the prepare screen's scene-type drop-down
  static std::shared_ptr<ZunoGuideMaskView> sceneTypeGuide() {
    auto mask = std::dynamic_pointer_cast<ZunoGuideMaskView>(
        viewNamed(ZunoWindow::current(), "ZunoGuideMaskView"));
    return onScreen(mask) && mask->holeButton() ? mask : nullptr;
  }
  static ViewPtr userCentreGuide() {
    auto guide = viewNamed(ZunoWindow::current(), "ZunoPrepareGuideView");
    return onScreen(guide) ? guide : nullptr;
  }
  // The first prepare screen's first guide goes with Escape as with a click, and the scene-type
  // guide follows it.
  Case guideCase() {
    Case c{"Escape over the prepare screen's user-centre guide"};
    c.keys = "Escape";
    c.over = [] { return userCentreGuide(); };
    c.kept = [] { return !userCentreGuide() && sceneTypeGuide(); };
    return c;
  }
  // The first prepare screen's scene-type guide opens the drop-down when its hole is clicked.
  Case dropDownCase() {
    Case c{"Escape over the prepare screen's scene-type drop-down"};
    c.reach.push_back({"the scene-type guide's hole",
                       []() -> ViewPtr {
                         auto mask = sceneTypeGuide();
                         return mask ? mask->holeButton() : nullptr;
                       },
                       [this] {
                         auto p = prepare();
                         return p && onScreen(p->clearView()) && !sceneTypeGuide();
                       }});
    c.keys = "Escape";
    c.over = [this]() -> ViewPtr {
      auto p = prepare();
      return p && onScreen(p->clearView()) ? p->clearView() : nullptr;
    };
    c.kept = [this] {
      auto p = prepare();
      return p && p->isVisible() && !onScreen(p->clearView());
    };
    return c;
  }

  // --- the user centre
  Step openCentre(const std::string& name) {
    return {name,
            [this]() -> ViewPtr {
              auto p = prepare();
              return p && p->isVisible() && p->topView() ? p->topView()->circleView() : nullptr;
            },
            [this] { return top<ZunoUserCenterViewController>() && pageInPlace(); }};
  }
  Step back(const std::string& name) {
    return {name,
            [this]() -> ViewPtr {
              auto nav = centreNav();
              return nav && pageInPlace() ? backArrowOf(*nav) : nullptr;
            },
            [this] { return top<ZunoUserCenterViewController>() && pageInPlace(); }};
  }
  Case centreCase() {
    Case c{"Escape on the user centre's first page"};
    c.reach.push_back(openCentre("the avatar"));
    c.keys = "Escape";
    c.over = [this]() -> ViewPtr {
      auto centre = top<ZunoUserCenterViewController>();
      return centre && pageInPlace() ? centre->view() : nullptr;
    };
    // Back as its own back button goes: to the prepare screen.
    c.kept = [this] {
      auto p = prepare();
      return p && !p->presentedViewController() && p->isVisible();
    };
    c.leave.push_back(openCentre("the avatar again"));
    return c;
  }
  Case sheetCase() {
    Case c{"Escape over an action sheet over the room covers"};
    c.reach.push_back(
        {"the cover upload button",
         [this]() -> ViewPtr {
           auto centre = top<ZunoUserCenterViewController>();
           auto table = centre ? centre->tableView() : nullptr;
           auto upload = table ? table->upLoadBtn() : nullptr;
           return upload && upload->isEnabled() && pageInPlace() ? upload : nullptr;
         },
         [this] { return top<ZunoUserCoverSettingViewController>() && pageInPlace(); }});
    c.reach.push_back({"the first cover's slot",
                       [this]() -> ViewPtr {
                         auto covers = top<ZunoUserCoverSettingViewController>();
                         auto table = covers && pageInPlace() ? covers->tableView() : nullptr;
                         auto item = table ? table->itemView(0) : nullptr;
                         return item && onScreen(item->coverAddView()) ? item->coverAddView()
                                                                       : nullptr;
                       },
                       [this] {
                         auto covers = top<ZunoUserCoverSettingViewController>();
                         return covers && wholeOnScreen(covers->actionSheet());
                       }});
    c.keys = "Escape";
    c.over = [this]() -> ViewPtr {
      auto covers = top<ZunoUserCoverSettingViewController>();
      auto sheet = covers ? covers->actionSheet() : nullptr;
      return wholeOnScreen(sheet) ? sheet : nullptr;
    };
    c.kept = [this] {
      auto covers = top<ZunoUserCoverSettingViewController>();
      return covers && pageInPlace() && !onScreen(covers->actionSheet());
    };
    c.leave.push_back(back("the covers' back arrow"));
    return c;
  }
  Case alertCase() {
    Case c{"Escape over an alert over the feedback page"};
    c.reach.push_back({"关于我们", [this] { return centreRow("关于我们"); },
                       [this] { return top<ZunoAboutUsViewController>() && pageInPlace(); }});
    c.reach.push_back({"the feedback row",
                       [this]() -> ViewPtr {
                         auto about = top<ZunoAboutUsViewController>();
                         const auto titles = ZunoUserCenterDefaults::aboutUsSectonTwoType();
                         return about && pageInPlace() && titles.size() > 1
                                    ? rowReading(about->view(), titles[1])
                                    : nullptr;
                       },
                       [this] { return top<ZunoFeedBackViewController>() && pageInPlace(); }});
    c.reach.push_back({"the group number",
                       [this]() -> ViewPtr {
                         auto feedback = top<ZunoFeedBackViewController>();
                         return feedback && pageInPlace() ? feedback->groupLabel() : nullptr;
                       },
                       [] { return onScreen(viewNamed(ZunoWindow::current(), "ZunoAlertView")); }});
    c.keys = "Escape";
    c.over = []() -> ViewPtr {
      auto alert = viewNamed(ZunoWindow::current(), "ZunoAlertView");
      return onScreen(alert) ? alert : nullptr;
    };
    c.kept = [this] {
      return top<ZunoFeedBackViewController>() && pageInPlace() &&
             !onScreen(viewNamed(ZunoWindow::current(), "ZunoAlertView"));
    };
    c.leave.push_back({"the feedback's back arrow",
                       [this]() -> ViewPtr {
                         auto nav = centreNav();
                         return nav && top<ZunoFeedBackViewController>() && pageInPlace()
                                    ? backArrowOf(*nav)
                                    : nullptr;
                       },
                       [this] { return top<ZunoAboutUsViewController>() && pageInPlace(); }});
    c.leave.push_back(back("the about page's back arrow"));
    return c;
  }
  std::shared_ptr<ui::TextField> attestationName() const {
    auto form = top<ZunoUserAttestationViewController>();
    auto table = form && pageInPlace() && !form->dataArray().empty() ? form->tableView() : nullptr;
    auto cell =
        table ? std::dynamic_pointer_cast<ZunoUserAttestationBaseCell>(table->cellForRow(kNameRow))
              : nullptr;
    return cell && onScreen(cell->contentTextField()) ? cell->contentTextField() : nullptr;
  }
  Case attestationCase() {
    Case c{"Escape on the attestation form with a name typed"};
    c.reach.push_back(
        {"申请认证", [this] { return centreRow("申请认证"); },
         [this] { return top<ZunoUserAttestationViewController>() && pageInPlace(); }});
    c.reach.push_back({"the name field", [this]() -> ViewPtr { return attestationName(); },
                       [this] {
                         auto field = attestationName();
                         return field && field->isFirstResponder();
                       }});
    c.reach.push_back({"the name",
                       [this]() -> ViewPtr {
                         auto field = attestationName();
                         return field && field->isFirstResponder() ? field : nullptr;
                       },
                       [this] {
                         auto field = attestationName();
                         return field && field->text() == kName;
                       },
                       0, [] { return std::string(kName); }});
    c.keys = "Escape";
    c.over = [this]() -> ViewPtr {
      auto field = attestationName();
      return field && field->isFirstResponder() ? field : nullptr;
    };
    // The typing ends, the form stays with the name.
    c.kept = [this] {
      auto field = attestationName();
      return field && !field->isFirstResponder() && field->text() == kName &&
             top<ZunoUserAttestationViewController>()->attestation().realname == kName;
    };
    return c;
  }
  // The ID-type wheel, whole on the screen, of the attestation form on top.
  std::shared_ptr<ZunoPickerView> idTypeWheel() const {
    auto form = top<ZunoUserAttestationViewController>();
    auto picker = form && pageInPlace() ? form->pickerView() : nullptr;
    return picker && !picker->isHidden() && wholeOnScreen(picker->pickerView()) ? picker : nullptr;
  }
  Case idTypeCase() {
    Case c{"Escape over the attestation's ID-type wheel after a wheel notch"};
    c.reach.push_back({"the ID-type row",
                       [this]() -> ViewPtr {
                         auto form = top<ZunoUserAttestationViewController>();
                         auto table = form && pageInPlace() ? form->tableView() : nullptr;
                         auto cell = table ? table->cellForRow(kIdTypeRow) : nullptr;
                         return onScreen(cell) ? cell : nullptr;
                       },
                       [this] { return idTypeWheel() != nullptr; }});
    // A notch towards the user turns the wheel to the second type.
    c.reach.push_back(
        {"a wheel notch over the ID-type wheel",
         [this]() -> ViewPtr {
           auto picker = idTypeWheel();
           return picker && picker->isUserInteractionEnabled() ? picker->pickerView() : nullptr;
         },
         [this] {
           auto picker = idTypeWheel();
           note(picker ? "the wheel stands at row " + std::to_string(picker->selectRow())
                       : "no wheel");
           return picker && picker->selectRow() == 1;
         },
         1});
    c.keys = "Escape";
    c.over = [this]() -> ViewPtr { return idTypeWheel(); };
    // The row turned to is chosen, as a click beside the wheel chooses it; the name stays.
    c.kept = [this] {
      auto form = top<ZunoUserAttestationViewController>();
      auto picker = form ? form->pickerView() : nullptr;
      return form && pageInPlace() && picker && picker->isHidden() &&
             form->attestation().cardType == 1 && form->attestation().realname == kName;
    };
    // A second Escape does not leave the form with what it holds.
    Step again{"Escape again on the attestation form",
               [this]() -> ViewPtr {
                 auto form = top<ZunoUserAttestationViewController>();
                 return form && pageInPlace() ? form->view() : nullptr;
               },
               [this] {
                 auto form = top<ZunoUserAttestationViewController>();
                 ++escapesChecked_;
                 // A few looks after the key, the page still stands.
                 return form && pageInPlace() && escapesChecked_ > 8 &&
                        form->attestation().realname == kName && form->attestation().cardType == 1;
               }};
    again.pressed = "Escape";
    c.leave.push_back(std::move(again));
    // Its own back arrow still leaves.
    c.leave.push_back(back("the attestation's back arrow"));
    c.leave.push_back({"the user centre's back arrow",
                       [this]() -> ViewPtr {
                         // Drawn in the page itself, not on a bar.
                         auto first = top<ZunoUserCenterViewController>();
                         return first && pageInPlace() && onScreen(first->backBtn())
                                    ? first->backBtn()
                                    : nullptr;
                       },
                       [this] {
                         auto p = prepare();
                         return p && !p->presentedViewController() && p->isVisible();
                       }});
    return c;
  }

  // --- the portrait room of the first broadcast
  std::shared_ptr<ZunoVLiveViewController> room() const {
    auto c = container();
    auto r = c ? std::dynamic_pointer_cast<ZunoVLiveViewController>(c->viewController()) : nullptr;
    return r && r->isViewLoaded() ? r : nullptr;
  }
  static bool live() {
    auto core = ZunoLiveVideoCore::sharedinstance();
    auto session = core ? core->session() : nullptr;
    return session && session->state() == media::LiveState::Start;
  }
  ViewPtr tool(int64_t tag) const {
    auto bar = toolBar();
    return bar && onScreen(bar) ? bar->button(tag) : nullptr;
  }
  static ViewPtr stopAlert() {
    auto alert = viewNamed(ZunoWindow::current(), "ZunoImageAlertView");
    return onScreen(alert) ? alert : nullptr;
  }

  // The room's comments stand across `place` (what lies over them in the room), and the window
  // as the X server shows it is the room's own picture there: whatever the tree has over the
  // comments covers them on the screen too. Only the comments move no more: the broadcast's
  // picture is hidden behind a still colour, so a capture and a snapshot taken a moment apart
  // agree where nothing is wrong.
  bool commentsLieUnder(const std::string& what, const std::function<ViewPtr()>& place) {
    auto r = room();
    auto over = place ? place() : nullptr;
    if (!r || !onScreen(over))
      return false;
    const gfx::Rect area = over->convertRectTo(over->bounds(), nullptr);
    if (placedFor_ != what) {
      placedFor_ = what;
      looks_ = 0;
      auto core = r->liveCore();
      auto overlay = core->danmakuView();
      for (const auto& layer : core->view()->subviews())
        if (layer != overlay)
          layer->setHidden(true);
      r->view()->setBackgroundColor(gfx::Color::rgb(40, 60, 80));
      overlay->setHidden(false);
      ZunoDanmaku::loadConfig();
      // White comments of the room's own kind, standing: across the top, the middle and the
      // bottom of the place, from left of it.
      for (const double y : {area.minY() + 4, area.midY() - 12, area.maxY() - 28}) {
        auto label = ZunoViewDanmaku::labelWithDanmaku(
            ZunoDanmaku::initWithParamString("0,1,25,16777215,0,t,0", "主播晚上好主播晚上好"));
        label->moveTo({std::max(0.0, area.minX() - 60), y});
        overlay->addSubview(label);
      }
      return false;
    }
    if (++looks_ < 3)
      return false;  // presented first
    auto capture = windowtest::settledCapture();
    if (!capture) {
      note("no settled picture of the window");
      return false;
    }
    std::string stem =
        std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/window-hand-comments-under-" + what;
    std::replace(stem.begin(), stem.end(), ' ', '-');
    capture->writePNG(stem + ".png");
    // The picture is scaled into the window as the snapshot is; edges may land apart a little.
    const double off = windowtest::shareOffTheSnapshot(*capture, area, kChannelTolerance, stem);
    note(std::to_string(off * 100) + " % of " + what + " is not as the room has it");
    return off <= kOffShare;
  }
  Step grab(const std::string& what, std::function<ViewPtr()> place) {
    return {"the comments under " + what, nullptr,
            [this, what, place = std::move(place)] { return commentsLieUnder(what, place); }};
  }

  Case fanCase() {
    Case c{"Escape over the room's option fan"};
    c.reach.push_back(
        {"开始直播",
         [this]() -> ViewPtr {
           auto p = prepare();
           auto bottom = p && p->isVisible() ? p->bottomView() : nullptr;
           return bottom && !p->presentedViewController() ? bottom->playBtn() : nullptr;
         },
         [this] {
           auto r = room();
           return r && r->optionGuideView() && tool(ZunoLiveToolBarView::kMoreTag) && live();
         }});
    c.reach.push_back(grab("the topic tip", [this]() -> ViewPtr {
      auto r = room();
      return r ? r->optionGuideView() : nullptr;
    }));
    c.reach.push_back({"···", [this] { return tool(ZunoLiveToolBarView::kMoreTag); },
                       [this] {
                         auto r = room();
                         return r && wholeOnScreen(r->moreView());
                       }});
    c.reach.push_back(grab("the option fan", [this]() -> ViewPtr {
      auto r = room();
      return r ? r->moreView() : nullptr;
    }));
    c.keys = "Escape";
    c.over = [this]() -> ViewPtr {
      auto r = room();
      return r && wholeOnScreen(r->moreView()) ? r->moreView() : nullptr;
    };
    c.kept = [this] {
      auto r = room();
      return r && !onScreen(r->moreView()) && live();
    };
    return c;
  }
  // A setting panel opened from the tool bar, a wheel notch over one of its sliders (away from
  // the user: up a step), then Escape: the panel goes, the value moved stays, still on the air.
  Case sliderCase(const std::string& name,
                  int64_t tag,
                  std::function<ViewPtr()> panel,
                  std::function<std::shared_ptr<ui::Slider>()> slider,
                  std::function<bool(float before, float now)> moved) {
    Case c{"Escape over the " + name + " panel after a wheel notch"};
    auto before = std::make_shared<float>(0);
    c.reach.push_back({name + "'s tool", [this, tag] { return tool(tag); },
                       [panel, slider, before] {
                         auto s = slider();
                         if (!wholeOnScreen(panel()) || !s)
                           return false;
                         *before = s->value();
                         return true;
                       }});
    c.reach.push_back(
        {"a wheel notch over the " + name + " slider",
         [panel, slider]() -> ViewPtr { return wholeOnScreen(panel()) ? slider() : nullptr; },
         [this, slider, before, moved] {
           auto s = slider();
           note(s ? "the slider stands at " + std::to_string(s->value()) : "");
           return s && moved(*before, s->value());
         },
         -1});
    c.keys = "Escape";
    c.over = [panel]() -> ViewPtr { return wholeOnScreen(panel()) ? panel() : nullptr; };
    c.kept = [panel, slider, before, moved] {
      auto s = slider();
      return !onScreen(panel()) && s && moved(*before, s->value()) && live();
    };
    return c;
  }
  std::shared_ptr<ui::TextField> keywordField() const {
    auto r = room();
    auto bar = r && r->keywordView() ? r->searchBar() : nullptr;
    return bar ? bar->searchField() : nullptr;
  }
  std::shared_ptr<ui::TextField> typedKeywordField() const {
    auto field = keywordField();
    return field && field->isFirstResponder() && onScreen(field) ? field : nullptr;
  }
  // The shield keyword panel opens ready for typing; Escape ends the typing and keeps the
  // keyword in sight, and the next Escape closes the panel as a click beside it does.
  Case keywordCase() {
    Case c{"Escape while a shield keyword is typed"};
    c.reach.push_back({"the shield keywords' tool",
                       [this] { return tool(ZunoLiveToolBarView::kKeywordTag); },
                       [this] { return typedKeywordField() != nullptr; }});
    c.reach.push_back({"a keyword", [this]() -> ViewPtr { return typedKeywordField(); },
                       [this] {
                         auto field = keywordField();
                         return field && field->text() == kKeyword;
                       },
                       0, [] { return std::string(kKeyword); }});
    c.keys = "Escape";
    c.over = [this]() -> ViewPtr { return typedKeywordField(); };
    c.kept = [this] {
      auto r = room();
      auto field = keywordField();
      return r && wholeOnScreen(r->keywordView()) && field && !field->isFirstResponder() &&
             onScreen(field) && field->text() == kKeyword && live();
    };
    Step again{"Escape again over the shield keyword panel",
               [this]() -> ViewPtr {
                 auto r = room();
                 auto field = keywordField();
                 return r && field && !field->isFirstResponder() && wholeOnScreen(r->keywordView())
                            ? r->keywordView()
                            : nullptr;
               },
               [this] {
                 auto r = room();
                 return r && !r->keywordView() && live();
               }};
    again.pressed = "Escape";
    c.leave.push_back(std::move(again));
    return c;
  }
  Case stopAlertCase() {
    Case c{"Escape over the stop alert"};
    c.reach.push_back({"the room's close button",
                       [this]() -> ViewPtr { return windowtest::closeButtonOf(roomView()); },
                       [] { return stopAlert() != nullptr; }});
    c.keys = "Escape";
    c.over = [] { return stopAlert(); };
    c.kept = [this] { return !stopAlert() && room() && live(); };
    auto ending = windowtest::endTheBroadcast([this] { return roomView(); }, [] { return true; });
    ending.pop_back();  // the end figures' "返回": Escape presses it (endFiguresCase)
    for (Step& step : ending)
      c.leave.push_back(std::move(step));
    return c;
  }
  Case endFiguresCase() {
    Case c{"Escape over the end figures"};
    c.keys = "Escape";
    c.over = [this]() -> ViewPtr {
      auto p = prepare();
      auto end = p ? p->endView() : nullptr;
      return onScreen(end) ? end : nullptr;
    };
    // Gone as "返回" takes them, the prepare screen's bars back.
    c.kept = [this] {
      auto p = prepare();
      return p && !onScreen(p->endView()) && onScreen(p->bottomView());
    };
    return c;
  }
  std::vector<Case> roomCases() {
    std::vector<Case> out;
    out.push_back(fanCase());
    out.push_back(sliderCase(
        "beauty", ZunoLiveToolBarView::kBeautyTag,
        [this]() -> ViewPtr {
          auto r = room();
          return r ? r->beautySettingView() : nullptr;
        },
        [this]() -> std::shared_ptr<ui::Slider> {
          auto r = room();
          auto panel = r ? r->beautySettingView() : nullptr;
          return panel ? panel->beautySlider() : nullptr;
        },
        // One beauty step a notch, shown on the panel.
        [this](float before, float now) {
          auto r = room();
          auto panel = r ? r->beautySettingView() : nullptr;
          return now == before + 1 && panel &&
                 panel->beautyLevelLabel()->text() == std::to_string(int(now));
        }));
    out.push_back(sliderCase(
        "comment", ZunoLiveToolBarView::kDanmuTag,
        [this]() -> ViewPtr {
          auto r = room();
          return r ? r->danmuSettingView() : nullptr;
        },
        [this]() -> std::shared_ptr<ui::Slider> {
          auto r = room();
          auto panel = r ? r->danmuSettingView() : nullptr;
          return panel ? panel->danmuSizeSlider() : nullptr;
        },
        [](float before, float now) { return now > before; }));
    out.push_back(keywordCase());
    out.push_back(stopAlertCase());
    out.push_back(endFiguresCase());
    return out;
  }

  std::vector<Case> cases() {
    std::vector<Case> out = phoneFormCases();
    out.push_back(captchaCase());
    out.push_back(guideCase());
    out.push_back(dropDownCase());
    out.push_back(centreCase());
    out.push_back(sheetCase());
    out.push_back(alertCase());
    out.push_back(attestationCase());
    out.push_back(idTypeCase());
    for (Case& c : roomCases())
      out.push_back(std::move(c));
    return out;
  }

  // A capture is off a snapshot by at most this much in a channel where both show the same, and
  // at most this share of a place's pixels differs (edges scaled into the window land apart).
  static constexpr int kChannelTolerance = 8;
  static constexpr double kOffShare = 0.002;

  std::unique_ptr<windowtest::RoadDriver> road_;
  std::string placedFor_;
  int looks_ = 0;
  int escapesChecked_ = 0;
  int guides_ = 0;
};

using WindowHand = BroadcastWindowTest;

TEST_F(WindowHand, KeysGoToWhatLiesOverThePageAndEscapeKeepsWhatWasTypedOrPicked) {
  // A fresh home but for the poster and the room's first-run guide: the first broadcast shows
  // its topic tip, upright, with the beauty off.
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setIgnorePoster(true);
  config.setIsLiveVertical(true);
  config.setFirstVerticalLive(false);
  config.setBeautyNum(0);
  Driver driver;
  windowtest::runApp(std::string(CASTNOVA_WINDOW_PICTURE_DIR) + "/window-hand-front-door.png", 240,
                     [&driver] { driver.start(); });
  for (const auto& failure : driver.walked().failures())
    ADD_FAILURE() << failure;
  EXPECT_TRUE(driver.walked().finished()) << "steps taken: " << driver.walked().steps();
}

}  // namespace
