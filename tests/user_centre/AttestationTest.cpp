#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <vector>

#include "app/ZunoAppNavigator.h"
#include "platform/gfx/ImageContext.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImagePickerController.h"
#include "site-sim/Reply.h"
#include "tests/support/AlteredReplies.h"
#include "tests/support/PressButton.h"
#include "tests/user_centre/SyntheticPickerCamera.h"
#include "tests/user_centre/UserInfoPictures.h"
#include "tests/user_centre/UserInfoTestSite.h"
#include "uikit/ProgressHUD.h"
#include "uikit/ZunoAlertView.h"
#include "user_centre/attestation/ZunoUserAttestationBaseCell.h"
#include "user_centre/attestation/ZunoUserAttestationCardCell.h"
#include "user_centre/attestation/ZunoUserAttestationViewController.h"

namespace {

class AttestationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    ui::ImagePickerController::setLibraryDirectory(pictures_.path());
  }
  void TearDown() override { ui::ImagePickerController::setLibraryDirectory({}); }

  std::shared_ptr<ZunoUserAttestationViewController> open() {
    auto screen = std::make_shared<ZunoUserAttestationViewController>();
    site_.show(screen);
    return screen;
  }

  // The demo anchor's account, whose attestation the screen shows (callers hold the lock).
  sitesim::SiteState::Account& demo() {
    return *site_.state().accountByName(sitesim::SiteState::kDemoUser);
  }

  // The form is there and the checks' HUD, which keeps every key from it, has gone, as a hand
  // sees it go (on the test's manual clock, when it has one, once its fade has run).
  bool formShown(const std::shared_ptr<ZunoUserAttestationViewController>& screen,
                 base::ScopedManualClock* clock = nullptr) {
    if (!ZunoShellTestSite::waitFor([&] { return !screen->dataArray().empty(); }))
      return false;
    if (clock)
      clock->advance(1);
    return ZunoShellTestSite::waitFor([] { return ProgressHUD::shared()->alpha() == 0; });
  }

  std::shared_ptr<ZunoAlertView> alert() const {
    for (const auto& view : site_.window->subviews())
      if (auto a = std::dynamic_pointer_cast<ZunoAlertView>(view))
        return a;
    return nullptr;
  }

  template <class Cell>
  std::shared_ptr<Cell> cell(ZunoUserAttestationViewController& screen,
                             int64_t section,
                             int64_t row) {
    screen.tableView()->layoutIfNeeded();
    return std::dynamic_pointer_cast<Cell>(screen.tableView()->cellForRow({section, row}));
  }

  // Types into a form field as the anchor does: focus, text, end of editing.
  void type(ZunoUserAttestationViewController& screen,
            int64_t section,
            int64_t row,
            const std::string& text) {
    auto c = cell<ZunoUserAttestationBaseCell>(screen, section, row);
    ASSERT_TRUE(c);
    c->contentTextField()->becomeFirstResponder();
    c->contentTextField()->setText(text);
    c->contentTextField()->resignFirstResponder();
  }

  std::filesystem::path writePicture(const std::string& name) {
    auto image = gfx::ImageContext::draw({320, 200}, 1, [](gfx::Canvas& c) {
      c.setFillColor(gfx::Color::rgb(200, 120, 40));
      c.fillRect({0, 0, 320, 200});
    });
    auto path = pictures_.path() / name;
    EXPECT_TRUE(image->writePNG(path));
    return path;
  }

  // Taps a photo slot and picks `source` ("相册" or "相机") in the sheet; answers the picker that
  // opened once it is up, or null when none did.
  std::shared_ptr<ui::ImagePickerController> openPicker(ZunoUserAttestationViewController& screen,
                                                        bool front,
                                                        const std::string& source) {
    auto card = cell<ZunoUserAttestationCardCell>(screen, 3, 0);
    EXPECT_TRUE(card);
    if (!card)
      return nullptr;
    auto button = front ? card->cardView()->frontButton() : card->cardView()->backButton();
    button->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    auto sheet = std::dynamic_pointer_cast<ui::AlertController>(presented());
    EXPECT_TRUE(sheet);
    if (!sheet)
      return nullptr;
    sheet->loadViewIfNeeded();
    EXPECT_TRUE(testsupport::pressButtonTitled(sheet->view(), source));
    std::shared_ptr<ui::ImagePickerController> picker;
    ZunoShellTestSite::waitFor([&] {
      picker = std::dynamic_pointer_cast<ui::ImagePickerController>(presented());
      return (picker && !picker->isBeingPresented()) || !presented();
    });
    return picker;
  }

  // Picks a picture for the photo slot through the sheet and the album.
  void uploadPhoto(ZunoUserAttestationViewController& screen,
                   bool front,
                   const std::filesystem::path& file) {
    auto picker = openPicker(screen, front, "相册");
    ASSERT_TRUE(picker);
    ASSERT_TRUE(picker->pickFile(file));
  }

  // A form whole but for its ID number, which the site refuses as bound to another account, so
  // that the screen stays after a submit.
  std::shared_ptr<ZunoUserAttestationViewController> openWholeButARefusedNumber(
      const std::string& number) {
    {
      std::lock_guard lock(site_.state().mutex());
      site_.state().boundCardNumbers.insert(number);
    }
    auto screen = open();
    EXPECT_TRUE(formShown(screen));
    type(*screen, 0, 0, "张三");
    type(*screen, 1, 1, "135790");
    auto file = writePicture("card.png");
    uploadPhoto(*screen, true, file);
    EXPECT_TRUE(ZunoShellTestSite::waitFor([&] { return screen->attestation().idenImg1ID != 0; }));
    uploadPhoto(*screen, false, file);
    EXPECT_TRUE(ZunoShellTestSite::waitFor([&] { return screen->attestation().idenImg2ID != 0; }));
    // The upload's HUD keeps every key from the form until it has gone, as a hand sees it go.
    EXPECT_TRUE(ZunoShellTestSite::waitFor([] { return ProgressHUD::shared()->alpha() == 0; }));
    return screen;
  }

  // What the screen presented (the navigation controller presents for its screens).
  std::shared_ptr<ui::ViewController> presented() const {
    return site_.nav ? site_.nav->presentedViewController() : nullptr;
  }

  UserInfoTestSite site_;
  testsupport::TempDir pictures_;
};

TEST_F(AttestationTest, IdTypesAreTheContiguousRunOfPositions) {
  EXPECT_EQ(ZunoUserAttestationViewController::cardNames(
                SKVObject::ofJSON(R"({"0":"身份证","1":"护照","3":"其他"})")),
            (std::vector<std::string>{"身份证", "护照"}));
  EXPECT_TRUE(ZunoUserAttestationViewController::cardNames(SKVObject::ofJSON(R"(["a"])")).empty());
  EXPECT_TRUE(
      ZunoUserAttestationViewController::cardNames(SKVObject::ofJSON(R"({"1":"a"})")).empty());
}

TEST_F(AttestationTest, APhotoGoesOutAtFullQualityWhenItFits) {
  auto image = gfx::ImageContext::draw({64, 40}, 1, [](gfx::Canvas& c) {
    c.setFillColor(gfx::Color::rgb(10, 20, 30));
    c.fillRect({0, 0, 64, 40});
  });
  auto bytes = ZunoUserAttestationViewController::photoJpeg(*image);
  auto full = image->encodeJPEG(1.0);
  EXPECT_EQ(bytes, std::string(full.begin(), full.end()));
}

// A photo goes out whole, at full quality, whatever its size; the site refuses one beyond its
// 5 MB and the anchor reads why, with the slot left as it was.
TEST_F(AttestationTest, APhotoTooLargeForTheSiteGoesOutWholeAndIsRefusedInItsWords) {
  auto screen = open();
  ASSERT_TRUE(formShown(screen));
  // Noise, kept whole in a PNG: JPEG cannot squeeze it.
  const auto file = pictures_.path() / "large.png";
  ASSERT_TRUE(user_centre_test::noise(2500, 2500)->writePNG(file));
  auto picture = gfx::Image::fromFile(file);
  ASSERT_TRUE(picture);
  const std::string whole = ZunoUserAttestationViewController::photoJpeg(*picture);
  ASSERT_GT(whole.size(), size_t{5} << 20) << "the fixture must be beyond the site's bound";
  uploadPhoto(*screen, true, file);
  // Encoding and sending a 6 MB photo takes seconds on a loaded machine: a generous bound, over
  // as soon as the words show.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.hudText() == "图片不能大于5M"; }, 60))
      << site_.hudText();
  auto sent = site_.http().requestsTo("/account/api/identify/upload");
  ASSERT_EQ(sent.size(), 1u);
  const auto parts = sent[0].multipartParts();
  auto photo = std::find_if(parts.begin(), parts.end(),
                            [](const sitesim::FormPart& part) { return part.name == "img_file"; });
  ASSERT_NE(photo, parts.end());
  EXPECT_TRUE(photo->bytes == whole) << photo->bytes.size() << " bytes sent";
  EXPECT_EQ(screen->attestation().idenImg1ID, 0);
  EXPECT_FALSE(screen->attestation().idenImg1);
}

TEST_F(AttestationTest, StatusDecidesWhatTheScreenShows) {
  struct Case {
    int64_t status;
    std::string statusText;  // status page text, or "" for none
    std::string hud;         // the HUD's last text when the screen settles
  };
  const std::vector<Case> cases = {
      {0, "认证审核中", ""},
      {1, "审核成功", ""},
      {7, "", "数据出错啦"},
  };
  for (const auto& c : cases) {
    // A fresh HUD: a timed hide left over from the case before hides whatever message shows
    // when it fires, and on a loaded machine it can fire on this case's message.
    ProgressHUD::resetSharedForTesting();
    {
      std::lock_guard lock(site_.state().mutex());
      demo().attestationStatus = c.status;
    }
    auto screen = open();
    if (!c.statusText.empty()) {
      ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return screen->statusView() != nullptr; }))
          << c.status;
      EXPECT_EQ(screen->statusView()->statusLabel()->text(), c.statusText);
      EXPECT_EQ(screen->statusView()->tipLabel()->isHidden(), c.status != 0);
    } else {
      ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.hudText() == c.hud; }))
          << c.status << ": " << site_.hudText();
      EXPECT_TRUE(screen->dataArray().empty());
    }
  }
}

// A status in words the site never uses, or a list or an object in its place, is no status: the
// screen says the data is wrong and shows neither a status page nor the form. Read by the text
// rules, "x3" and the others would read as 0 ("under review") or as the figure they open with.
TEST_F(AttestationTest, AStatusThatIsNoWholeNumberIsADataError) {
  struct Case {
    const char* name;
    std::string status;  // the JSON text of "status"
  };
  const Case cases[] = {
      {"letters before the figure", R"("x3")"},
      {"control characters", R"("\u0001\u00021")"},
      {"bytes that are not UTF-8",
       "\"\xff\xfe"
       "1\""},
      {"300,000 characters", "\"1" + std::string(299999, 'x') + "\""},
      {"a list", "[3]"},
      {"an object", R"({"status":3})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressHUD::resetSharedForTesting();
    site_.http().script(
        "GET", "/account/api/identify/checkStatus",
        sitesim::Reply::bytes(R"({"code":0,"data":{"status":)" + c.status + R"(,"remark":""}})",
                              "application/json"));
    auto screen = open();
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.hudText() == "数据出错啦"; }))
        << site_.hudText();
    EXPECT_FALSE(screen->statusView());
    EXPECT_TRUE(screen->dataArray().empty());
  }
}

// A check whose reply came and cannot be read (past what a reply may hold, or no JSON) says the
// data is wrong, as the other pages of the user centre do, not that the network failed.
TEST_F(AttestationTest, ACheckWhoseReplyCannotBeReadSaysTheDataIsWrong) {
  const char* const paths[] = {"/account/api/myinfo", "/account/api/identify/checkStatus",
                               "/account/api/identify/idenList"};
  struct Broken {
    const char* name;
    std::function<sitesim::Reply()> reply;
  };
  const Broken replies[] = {
      {"a number of two megabytes",
       [] {
         return sitesim::Reply::bytes(
             R"({"code":0,"data":{"status":)" + std::string(size_t{2} << 20, '7') + "}}",
             "application/json");
       }},
      {"a page of HTML",
       [] {
         return sitesim::Reply::text("<html><body><h1>Internal Server Error</h1></body></html>",
                                     200, "text/html; charset=utf-8");
       }},
  };
  {
    std::lock_guard lock(site_.state().mutex());
    demo().attestationStatus = 3;  // not applied: the ID types are asked for too
  }
  for (const char* path : paths) {
    for (const Broken& broken : replies) {
      SCOPED_TRACE(testing::Message() << path << ", " << broken.name);
      ProgressHUD::resetSharedForTesting();
      site_.http().script("GET", path, broken.reply());
      auto screen = open();
      ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.hudText() == "亲，数据出错啦！"; }))
          << site_.hudText();
      EXPECT_TRUE(screen->dataArray().empty());
      site_.http().clearScripts();
    }
  }
}

// A value of the account or of the check that is a list or an object, where a text or a number
// goes, or a check whose "data" is a list or a text, where an object goes, is wrong data the site
// sent: the screen says "亲，数据出错啦！", as for a reply that cannot be read, not that the
// network failed, and shows no form.
TEST_F(AttestationTest, AValueOfTheAccountOrTheCheckThatIsAListOrAnObjectIsADataError) {
  struct Case {
    const char* path;
    const char* key;  // in "data" for the check, at the top for the account; "" for "data" itself
  };
  std::vector<Case> cases;
  for (const char* key : {"mid", "uname", "face", "s_face", "rank", "telephone", "scores", "coins",
                          "sex", "maxstow", "sign", "jointime", "spacesta", "identification",
                          "security_level", "birthday", "mobile_verified"})
    cases.push_back({"/account/api/myinfo", key});
  cases.push_back({"/account/api/identify/checkStatus", "remark"});
  cases.push_back({"/account/api/identify/checkStatus", ""});
  const std::vector<nlohmann::json> valueShapes = {nlohmann::json::array({"1"}), {{"k", 1}}};
  const std::vector<nlohmann::json> dataShapes = {nlohmann::json::array({{{"status", 3}}}), "3"};
  {
    std::lock_guard lock(site_.state().mutex());
    demo().attestationStatus = 3;  // not applied: the form would follow
  }
  for (const Case& c : cases) {
    const std::string key = c.key;
    for (const nlohmann::json& shape : key.empty() ? dataShapes : valueShapes) {
      SCOPED_TRACE(testing::Message() << c.path << " " << c.key << ": " << shape.dump());
      const std::string path = c.path;
      testsupport::alterJsonRepliesTo(site_.http(), path, [key, shape](nlohmann::json& body) {
        if (key.empty())
          body["data"] = shape;
        else
          (body.contains("data") ? body["data"] : body)[key] = shape;
      });
      ProgressHUD::resetSharedForTesting();
      auto screen = open();
      ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
        return site_.hudText() == ZunoError::kDataErrorText;
      })) << site_.hudText();
      EXPECT_FALSE(screen->statusView());
      EXPECT_TRUE(screen->dataArray().empty());
      site_.http().setAround(nullptr);
    }
  }
}

TEST_F(AttestationTest, ARejectionShowsTheRemarkThenTheForm) {
  {
    std::lock_guard lock(site_.state().mutex());
    demo().attestationStatus = 2;
    demo().attestationRemark = "照片不清晰";
  }
  auto screen = open();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return alert() != nullptr; }));
  EXPECT_EQ(alert()->message(), "照片不清晰\n审核失败，请重新认证审核");
  EXPECT_EQ(alert()->titleArray(), (std::vector<std::string>{"确定"}));
  ASSERT_TRUE(testsupport::pressButtonTitled(alert(), "确定"));
  ASSERT_TRUE(formShown(screen));
}

TEST_F(AttestationTest, AnAccountWithoutAPhoneIsSentToBindOneAndCheckedAgainOnReturn) {
  site_.useAccount(sitesim::SiteState::kNoPhoneUser);
  std::vector<std::string> opened;
  ui::Application::shared().setURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  auto screen = open();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return alert() != nullptr; }));
  EXPECT_EQ(alert()->message(), "实名认证\n\n需要先绑定手机哦！");
  ASSERT_TRUE(testsupport::pressButtonTitled(alert(), "绑定手机"));
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !opened.empty(); }));
  EXPECT_TRUE(opened[0].ends_with("/passport/mobile/security/index")) << opened[0];
  EXPECT_TRUE(screen->isGotoSecurity());
  EXPECT_TRUE(screen->dataArray().empty());
  // The anchor binds a phone in the browser and comes back.
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().accountByName(sitesim::SiteState::kNoPhoneUser)->telephone = "13900000000";
  }
  ui::Application::shared().enterBackground();
  ui::Application::shared().enterForeground();
  ASSERT_TRUE(formShown(screen));
  ui::Application::shared().setURLOpener(nullptr);
}

TEST_F(AttestationTest, CancelOnThePhoneAlertLeavesWithoutOpeningTheBindingPage) {
  site_.useAccount(sitesim::SiteState::kNoPhoneUser);
  std::vector<std::string> opened;
  ui::Application::shared().setURLOpener([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  auto opener = std::make_shared<ui::ViewController>();
  site_.show(opener);
  auto screen = std::make_shared<ZunoUserAttestationViewController>();
  site_.nav->pushViewController(screen, false);
  site_.window->layoutIfNeeded();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return alert() != nullptr; }));
  ASSERT_TRUE(testsupport::pressButtonTitled(alert(), "取消"));
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.nav->topViewController() == opener; }))
      << "the screen did not leave";
  EXPECT_TRUE(opened.empty()) << opened[0];
  EXPECT_FALSE(screen->isGotoSecurity());
  ui::Application::shared().setURLOpener(nullptr);
}

TEST_F(AttestationTest, AnEmptyIdTypeListIsAFailedLoad) {
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().idenTypes.clear();
  }
  auto screen = open();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.hudText() == "数据出错啦"; }))
      << site_.hudText();
  EXPECT_TRUE(screen->dataArray().empty());
}

TEST_F(AttestationTest, TheCodeCountdownStartsOnlyForACodeSent) {
  auto screen = open();
  ASSERT_TRUE(formShown(screen));
  std::vector<bool> answers;
  screen->sendCapture([&](bool sent) { answers.push_back(sent); });
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return answers.size() == 1; }));
  EXPECT_TRUE(answers[0]);
  EXPECT_EQ(site_.hudText(), "发送成功");
  screen->sendCapture([&](bool sent) { answers.push_back(sent); });  // the site refuses: -902
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return answers.size() == 2; }));
  EXPECT_FALSE(answers[1]);
  EXPECT_EQ(site_.hudText(), "发送过于频繁");
}

TEST_F(AttestationTest, TheFilledFormIsSubmittedAndTheScreenLeaves) {
  // Pushed over the screen that opened it, as the user centre does.
  auto opener = std::make_shared<ui::ViewController>();
  site_.show(opener);
  auto screen = std::make_shared<ZunoUserAttestationViewController>();
  site_.nav->pushViewController(screen, false);
  site_.window->layoutIfNeeded();
  ASSERT_TRUE(formShown(screen));
  EXPECT_EQ(screen->attestation().cardList().size(), 6u);
  EXPECT_EQ(screen->attestation().cardTypeString, "身份证");
  EXPECT_FALSE(screen->footerButton()->isEnabled());

  type(*screen, 0, 0, "张三");
  type(*screen, 1, 1, "135790");
  type(*screen, 2, 1, "110101199001011234");
  EXPECT_EQ(screen->attestation().realname, "张三");
  EXPECT_FALSE(screen->footerButton()->isEnabled());  // no photos yet

  auto file = writePicture("card.png");
  uploadPhoto(*screen, true, file);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return screen->attestation().idenImg1ID != 0; }));
  EXPECT_FALSE(screen->footerButton()->isEnabled());
  uploadPhoto(*screen, false, file);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return screen->attestation().idenImg2ID != 0; }));
  EXPECT_NE(screen->attestation().idenImg1ID, screen->attestation().idenImg2ID);
  EXPECT_TRUE(screen->footerButton()->isEnabled());

  base::ScopedManualClock clock;
  screen->pressedFinish();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    std::lock_guard lock(site_.state().mutex());
    return demo().attestationStatus == 0;
  }));
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.hudText() == "提交成功"; }));
  auto sent = site_.http().requestsTo("/account/api/identify/applyIden");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].queryValue("card_type"), "0");
  EXPECT_EQ(sent[0].queryValue("realname"), "张三");
  // The screen stays for a moment with the success shown, then goes back to its opener.
  clock.advance(ZunoUserAttestationViewController::kLeaveDelay - 0.05);
  EXPECT_EQ(site_.nav->topViewController(), screen);
  clock.advance(1);
  EXPECT_EQ(site_.nav->topViewController(), opener) << "the screen did not leave";
  EXPECT_EQ(site_.nav->viewControllers().size(), 1u);

  // The application is the demo anchor's own: another account, which has not applied, gets
  // the form and not the page of an application under review.
  {
    std::lock_guard lock(site_.state().mutex());
    sitesim::SiteState::Account other;
    other.username = "newcomer";
    other.telephone = "13900000009";
    site_.state().roomOf(site_.state().addAccount(other));
  }
  site_.useAccount("newcomer");
  ProgressHUD::resetSharedForTesting();
  auto second = open();
  ASSERT_TRUE(formShown(second, &clock));
  EXPECT_FALSE(second->statusView());
}

TEST_F(AttestationTest, APresentedScreenIsClosedByItsOwnBarButton) {
  base::ScopedManualClock clock;
  auto opener = std::make_shared<ui::ViewController>();
  site_.show(opener);
  ZunoAppNavigator().presentAttestation(*opener);
  clock.advance(1);
  auto presented =
      std::dynamic_pointer_cast<ui::NavigationController>(site_.nav->presentedViewController());
  ASSERT_TRUE(presented);
  auto screen =
      std::dynamic_pointer_cast<ZunoUserAttestationViewController>(presented->topViewController());
  ASSERT_TRUE(screen);
  EXPECT_TRUE(screen->isPresent());
  ASSERT_TRUE(formShown(screen, &clock));
  auto item = screen->navigationItem().leftBarButtonItem();
  ASSERT_TRUE(item);
  auto close = std::dynamic_pointer_cast<ui::Button>(item->customView());
  ASSERT_TRUE(close);
  close->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
  clock.advance(1);
  EXPECT_FALSE(site_.nav->presentedViewController()) << "the presented screen did not close";
  EXPECT_FALSE(presented->view()->window());
}

// The screen's checks wait under "加载中": Escape does not leave the page while the HUD shows
// (it would hang over the page under it, which no answer takes it from), and once the form has
// come Escape goes back a page.
TEST_F(AttestationTest, NothingLeavesThePageWhileItsChecksLoad) {
  site_.show(std::make_shared<ui::ViewController>());
  auto screen = std::make_shared<ZunoUserAttestationViewController>();
  site_.nav->pushViewController(screen, false);
  site_.window->layoutIfNeeded();
  // The site's answers wait on the main queue, which nothing runs until the form is awaited.
  ASSERT_EQ(site_.hudText(), "加载中");
  EXPECT_FALSE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
  EXPECT_EQ(site_.nav->topViewController(), screen) << "the page left under the HUD";
  ASSERT_TRUE(formShown(screen));
  EXPECT_EQ(site_.nav->topViewController(), screen);
  EXPECT_TRUE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
  EXPECT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.nav->topViewController() != screen; }));
}

// The form's three fields, where they stand and what the form keeps of each.
struct FormField {
  const char* name;
  ui::IndexPath row;
  std::optional<std::string> ZunoUserAttestation::*value;
};
const FormField kFields[] = {
    {"legal name", {0, 0}, &ZunoUserAttestation::realname},
    {"SMS code", {1, 1}, &ZunoUserAttestation::capture},
    {"ID number", {2, 1}, &ZunoUserAttestation::cardNumber},
};

TEST_F(AttestationTest, EveryFieldKeepsItsTextWhateverFieldTheFocusMovesTo) {
  auto screen = open();
  ASSERT_TRUE(formShown(screen));
  auto field = [&](const FormField& f) {
    auto c = cell<ZunoUserAttestationBaseCell>(*screen, f.row.section, f.row.row);
    return c ? c->contentTextField() : nullptr;
  };
  // A walk that moves the focus straight from each field to each other one (a click, so the
  // field left ends its editing and the form reloads while the next one takes the focus).
  const size_t walk[] = {0, 1, 2, 0, 2, 1, 0};
  std::map<size_t, std::string> typed;
  for (size_t step = 0; step + 1 < std::size(walk); ++step) {
    const FormField& from = kFields[walk[step]];
    const FormField& to = kFields[walk[step + 1]];
    SCOPED_TRACE(std::string(from.name) + " -> " + to.name);
    auto left = field(from);
    ASSERT_TRUE(left);
    ASSERT_TRUE(left->becomeFirstResponder());
    typed[walk[step]] = std::to_string(1000 + step);
    left->setText(typed[walk[step]]);
    auto next = field(to);
    ASSERT_TRUE(next);
    ASSERT_TRUE(next->becomeFirstResponder());
    site_.window->layoutIfNeeded();
    EXPECT_TRUE(next->isFirstResponder());
    EXPECT_EQ(field(to), next) << "the focused field moved to another row";
    for (const auto& [index, text] : typed) {
      EXPECT_EQ(screen->attestation().*kFields[index].value, text) << kFields[index].name;
      EXPECT_EQ(field(kFields[index])->text(), text) << kFields[index].name;
    }
  }
  // Tab moves on in reading order: from the SMS code into the ID number.
  auto code = field(kFields[1]);
  ASSERT_TRUE(code->becomeFirstResponder());
  code->setText("246810");
  ASSERT_TRUE(site_.window->sendKeyCommand(ui::KeyCommand::Tab));
  site_.window->layoutIfNeeded();
  auto number = field(kFields[2]);
  ASSERT_TRUE(number->isFirstResponder());
  number->setText("110101199001011234");
  number->resignFirstResponder();
  EXPECT_EQ(screen->attestation().capture, "246810");
  EXPECT_EQ(screen->attestation().cardNumber, "110101199001011234");
  EXPECT_EQ(screen->attestation().realname, typed[0]);
}

// The wheel takes each field's row off the table and back, while the field is being edited
// and after its editing has ended: what was typed is still there, and in the form.
TEST_F(AttestationTest, EveryFieldKeepsItsTextThroughAScrollThatTakesItOffScreen) {
  for (const FormField& f : kFields) {
    for (const bool stillEditing : {true, false}) {
      SCOPED_TRACE(std::string(f.name) + (stillEditing ? ", still being edited" : ", edited"));
      auto screen = open();
      ASSERT_TRUE(formShown(screen));
      auto typedIn = cell<ZunoUserAttestationBaseCell>(*screen, f.row.section, f.row.row);
      ASSERT_TRUE(typedIn);
      ASSERT_TRUE(typedIn->contentTextField()->becomeFirstResponder());
      typedIn->contentTextField()->setText("4401");
      if (!stillEditing)
        typedIn->contentTextField()->resignFirstResponder();
      auto table = screen->tableView();
      const gfx::Point middle = table->bounds().center();
      ASSERT_TRUE(table->scrollWheel(middle, -20));
      table->layoutIfNeeded();
      ASSERT_FALSE(table->cellForRow(f.row)) << "the row did not leave the table";
      ASSERT_TRUE(table->scrollWheel(middle, 20));
      table->layoutIfNeeded();
      auto back = cell<ZunoUserAttestationBaseCell>(*screen, f.row.section, f.row.row);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->contentTextField()->text(), "4401");
      EXPECT_EQ(screen->attestation().*f.value, "4401");
      // The other fields are as they were: empty.
      for (const FormField& other : kFields) {
        if (&other == &f)
          continue;
        auto row = cell<ZunoUserAttestationBaseCell>(*screen, other.row.section, other.row.row);
        ASSERT_TRUE(row) << other.name;
        EXPECT_EQ(row->contentTextField()->text(), "") << other.name;
        EXPECT_EQ((screen->attestation().*other.value).value_or(""), "") << other.name;
      }
    }
  }
}

TEST_F(AttestationTest, SubmitSendsTheTextOfTheFieldStillBeingEdited) {
  auto screen = openWholeButARefusedNumber("110101199001011234");
  ASSERT_NE(screen->attestation().idenImg2ID, 0);
  // The ID number is typed but its field still has the focus.
  auto number = cell<ZunoUserAttestationBaseCell>(*screen, 2, 1);
  ASSERT_TRUE(number->contentTextField()->becomeFirstResponder());
  number->contentTextField()->setText("110101199001011234");
  ASSERT_TRUE(number->isDescendantOf(screen->tableView().get()));
  ASSERT_TRUE(screen->tableView()->isDescendantOf(screen->view().get()));
  ASSERT_TRUE(number->contentTextField()->isDescendantOf(screen->view().get()));
  screen->pressedFinish();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.hudText() == "证件号已经绑定"; }))
      << site_.hudText() << " enabled " << screen->footerButton()->isEnabled() << " number "
      << screen->attestation().cardNumber.value_or("-");
  auto sent = site_.http().requestsTo("/account/api/identify/applyIden");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].queryValue("card_number"), "110101199001011234");
}

// Return in any field of the form does what "提交" does once the form is whole with that
// field's text, and sends one form however often it comes while that one is on its way; with
// the form not whole it sends nothing and the typing stays. (The site refuses the number, so
// the screen stays for the next try.)
TEST_F(AttestationTest, ReturnInAnyFieldSubmitsTheWholeFormOnce) {
  const std::string number = "110101199001011234";
  auto screen = openWholeButARefusedNumber(number);
  ASSERT_NE(screen->attestation().idenImg2ID, 0);
  auto field = [&](const FormField& f) {
    auto c = cell<ZunoUserAttestationBaseCell>(*screen, f.row.section, f.row.row);
    return c ? c->contentTextField() : nullptr;
  };
  auto sent = [&] { return site_.http().requestsTo("/account/api/identify/applyIden").size(); };

  auto numberField = field(kFields[2]);
  ASSERT_TRUE(numberField && numberField->becomeFirstResponder());
  site_.window->sendReturn();
  EXPECT_TRUE(numberField->isFirstResponder()) << "the form is not whole: the typing stays";
  EXPECT_EQ(sent(), 0u);
  numberField->setText(number);

  size_t expected = 0;
  for (const FormField& f : kFields) {
    SCOPED_TRACE(f.name);
    auto typedIn = field(f);
    ASSERT_TRUE(typedIn);
    if (!typedIn->isFirstResponder()) {
      ASSERT_TRUE(typedIn->becomeFirstResponder());
    }
    site_.window->sendReturn();
    site_.window->sendReturn();
    ++expected;
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.hudText() == "证件号已经绑定"; }))
        << site_.hudText();
    EXPECT_EQ(sent(), expected);
    EXPECT_EQ(
        site_.http().requestsTo("/account/api/identify/applyIden").back().queryValue("card_number"),
        number);
    ProgressHUD::dismissWithoutAnimation();
  }
}

TEST_F(AttestationTest, AChosenPhotoShowsWholeInItsSlotWhateverItsSize) {
  struct Case {
    const char* name;
    int width, height;
  };
  const Case cases[] = {{"camera", 4000, 3000}, {"small", 60, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = open();
    ASSERT_TRUE(formShown(screen));
    auto file = user_centre_test::writeJpeg(pictures_.path(), std::string(c.name) + ".jpg",
                                            *user_centre_test::flat(c.width, c.height));
    uploadPhoto(*screen, true, file);
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return screen->attestation().idenImg1ID != 0; }));
    site_.window->layoutIfNeeded();
    auto card = cell<ZunoUserAttestationCardCell>(*screen, 3, 0);
    ASSERT_TRUE(card);
    auto slot = card->cardView()->frontButton();
    ASSERT_EQ(slot->currentImage(), screen->attestation().idenImg1);
    EXPECT_EQ(slot->currentImage()->size(), (gfx::Size{double(c.width), double(c.height)}));
    // The photo takes the slot, no more and no less, and keeps its shape inside it.
    auto photo = slot->imageView();
    EXPECT_EQ(photo->frame(), slot->bounds());
    EXPECT_EQ(photo->contentMode(), ui::ContentMode::ScaleAspectFit);
    EXPECT_GT(slot->bounds().width(), 100);
  }
}

TEST_F(AttestationTest, TheAlbumAndThePhotoInItsSlotMatchTheirPictures) {
  // A camera's photo of a sunset, and a small picture beside it in the album.
  auto sunset = gfx::ImageContext::draw({4000, 3000}, 1, [](gfx::Canvas& c) {
    const gfx::GradientStop sky[] = {{0, gfx::Color::rgb(255, 170, 90)},
                                     {1, gfx::Color::rgb(240, 90, 110)}};
    c.drawLinearGradient(sky, {0, 0}, {0, 1950});
    c.setFillColor(gfx::Color::rgb(255, 230, 150));
    c.fillEllipse({1700, 1300, 600, 600});
    c.setFillColor(gfx::Color::rgb(40, 90, 150));
    c.fillRect({0, 1950, 4000, 1050});
  });
  auto small =
      user_centre_test::writeJpeg(pictures_.path(), "small.jpg", *user_centre_test::flat(60, 40));
  auto photo = user_centre_test::writeJpeg(pictures_.path(), "sunset.jpg", *sunset);
  // The album lists the newest first: the photo, then the small picture.
  std::filesystem::last_write_time(small,
                                   std::filesystem::last_write_time(photo) - std::chrono::hours(1));
  auto screen = open();
  ASSERT_TRUE(formShown(screen));
  auto picker = openPicker(*screen, true, "相册");
  ASSERT_TRUE(picker);
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return picker->thumbnail(photo) && picker->thumbnail(small); }));
  EXPECT_TRUE(settlesToReference(*site_.window, "tests/user_centre/reference/album.png"));
  ASSERT_TRUE(picker->pickFile(photo));
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return screen->attestation().idenImg1ID != 0 && !presented() && site_.hudText().empty();
  }));
  // The photo row whole: both slots with their examples, and the requirements under them.
  screen->tableView()->scrollToRow({3, 0}, ui::TableViewScrollPosition::Top, false);
  EXPECT_TRUE(
      settlesToReference(*site_.window, "tests/user_centre/reference/attestation_photo.png"));
}

TEST_F(AttestationTest, EveryIdTypesRequirementsAreLaidOutWholeInsideThePhotoRow) {
  auto card = ZunoUserAttestationCardCell::make("ZunoUserAttestationCardCell");
  card->setFrame(
      {0, 0, ui::Screen::main().bounds().width(), ZunoUserAttestationCardCell::cellHeight()});
  for (int64_t index = 0; index < int64_t(ZunoUserAttestationRequireView::kTypeCount); ++index) {
    SCOPED_TRACE(index);
    card->renderWithCardTypeIndex(index);
    card->layoutIfNeeded();
    auto text = card->requireView()->contentLabel();
    EXPECT_EQ(text->text(), ZunoUserAttestationRequireView::requirementText(index));
    gfx::TextLayout layout(text->text(), text->font());
    layout.setMaxSize(text->bounds().size);
    layout.setLineBreakMode(text->lineBreakMode());
    EXPECT_FALSE(layout.isTruncated());
    const gfx::Rect shown = text->convertRectTo(text->bounds(), card.get());
    EXPECT_LE(shown.maxY(), card->bounds().height()) << "runs out of the row";
  }
}

TEST_F(AttestationTest, TheCameraPutsAStillOfTheSyntheticPictureInTheSlotAndTheAlbum) {
  SyntheticPickerCamera camera;
  auto screen = open();
  ASSERT_TRUE(formShown(screen));
  auto picker = openPicker(*screen, true, "相机");
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->sourceType(), ui::ImagePickerSourceType::Camera);
  ASSERT_TRUE(picker->camera());
  ASSERT_TRUE(testsupport::pressButtonTitled(picker->view(), "拍照"));
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return screen->attestation().idenImg1ID != 0; }));
  ASSERT_TRUE(screen->attestation().idenImg1);
  EXPECT_GE(screen->attestation().idenImg1->size().width, 480);
  // As on the phone, the picture taken is kept in the album too.
  std::vector<std::filesystem::path> kept;
  for (const auto& entry : std::filesystem::directory_iterator(pictures_.path()))
    kept.push_back(entry.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].extension(), ".jpg");
}

TEST_F(AttestationTest, WithoutACameraTheCameraChoiceSaysSo) {
  ui::ImagePickerController::setCameraSource(nullptr);
  auto screen = open();
  ASSERT_TRUE(formShown(screen));
  EXPECT_FALSE(openPicker(*screen, true, "相机")) << "a picker opened";
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return site_.hudText() == "没有可用的相机"; }))
      << site_.hudText();
}

// The photo sheet and the ID-type wheel cover the form, each from the moment it starts to slide
// in: Escape closes it and only it. The page stays, with what was typed and the field that had
// the typing; the wheel chose nothing.
TEST_F(AttestationTest, EscapeClosesThePhotoSheetOrTheIdTypeWheelAndKeepsTheForm) {
  base::ScopedManualClock clock;
  site_.show(std::make_shared<ui::ViewController>());
  auto screen = std::make_shared<ZunoUserAttestationViewController>();
  site_.nav->pushViewController(screen, false);
  ASSERT_TRUE(formShown(screen, &clock));
  type(*screen, 0, 0, "张三");
  struct Case {
    const char* name;
    std::function<void()> open;
    std::function<bool()> shown;
  };
  const Case cases[] = {
      {"photo sheet",
       [&] {
         auto card = cell<ZunoUserAttestationCardCell>(*screen, 3, 0);
         ASSERT_TRUE(card);
         card->cardView()->frontButton()->sendActionsForControlEvents(
             ui::ControlEventTouchUpInside);
       },
       [&] { return presented() != nullptr; }},
      {"ID-type wheel",
       [&] {
         screen->didSelectRow(*screen->tableView(), {2, 0});
       },
       [&] { return screen->pickerView() && !screen->pickerView()->isHidden(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto code = cell<ZunoUserAttestationBaseCell>(*screen, 1, 1);
    ASSERT_TRUE(code);
    auto field = code->contentTextField();
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setText("135790");
    const int64_t cardType = screen->attestation().cardType;
    c.open();
    clock.advance(0.1);
    ASSERT_TRUE(c.shown());
    EXPECT_TRUE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
    clock.advance(1);
    EXPECT_FALSE(c.shown()) << "Escape did not close it";
    EXPECT_EQ(site_.nav->topViewController(), screen) << "the form under it went";
    EXPECT_EQ(screen->attestation().realname, "张三");
    EXPECT_EQ(screen->attestation().cardType, cardType);
    site_.window->layoutIfNeeded();
    auto again = cell<ZunoUserAttestationBaseCell>(*screen, 1, 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->contentTextField()->text(), "135790");
    again->contentTextField()->resignFirstResponder();
  }
}

// A form that holds only a picked ID type, or only a photo, holds the anchor's input all the
// same: Escape does not leave it, and the pick stays.
TEST_F(AttestationTest, APickedIdTypeOrPhotoAloneKeepsEscapeFromLeavingTheForm) {
  const auto photo = writePicture("card.png");
  struct Case {
    const char* name;
    std::function<void(ZunoUserAttestationViewController&)> pick;
    std::function<bool(const ZunoUserAttestation&)> kept;
  };
  const Case cases[] = {
      {"an ID type",
       [](ZunoUserAttestationViewController& screen) {
         screen.didSelectRow(*screen.tableView(), {2, 0});
         screen.pickerView()->setSelectRow(1);
         screen.pickerView()->didSelect();
       },
       [](const ZunoUserAttestation& form) { return form.cardType == 1; }},
      {"a photo",
       [&](ZunoUserAttestationViewController& screen) { uploadPhoto(screen, true, photo); },
       [](const ZunoUserAttestation& form) { return form.idenImg1 != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    site_.show(std::make_shared<ui::ViewController>());
    auto screen = std::make_shared<ZunoUserAttestationViewController>();
    site_.nav->pushViewController(screen, false);
    ASSERT_TRUE(formShown(screen));
    c.pick(*screen);
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
      // Nothing lies over the form any more: the wheel has gone, so has the photo's HUD.
      auto wheel = screen->pickerView();
      return c.kept(screen->attestation()) && !presented() && (!wheel || wheel->isHidden()) &&
             ProgressHUD::shared()->alpha() == 0;
    }));
    site_.window->sendKeyCommand(ui::KeyCommand::Escape);
    settle();
    EXPECT_EQ(site_.nav->topViewController(), screen) << "Escape left the form";
    EXPECT_TRUE(c.kept(screen->attestation()));
  }
}

TEST_F(AttestationTest, OpeningTheIdTypePickerEmptiesTheNumber) {
  auto screen = open();
  ASSERT_TRUE(formShown(screen));
  type(*screen, 2, 1, "12345678");
  screen->didSelectRow(*screen->tableView(), {2, 0});
  EXPECT_EQ(screen->attestation().cardNumber, "");
  ASSERT_TRUE(screen->pickerView());
  EXPECT_EQ(screen->pickerView()->data().size(), 6u);
}

}  // namespace
