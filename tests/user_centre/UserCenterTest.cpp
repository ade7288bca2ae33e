/*
 * Tests the user centre's parts and screens. Fixed texts, medal-name byte counts, medal taps, the
 * level bar, the parallax header, the title fade and the once-per-device medal toasts are tested
 * as plain functions. The UserCenterTest fixture opens the user centre over a presenter, against a
 * UserInfoTestSite that answers its requests. Each fixture test relies on SetUp having checked the
 * site, calls open() to present the centre inside a navigation controller, and then polls with
 * ZunoShellTestSite::waitFor for replies that arrive later. Tests that change the main screen or
 * the status bar orientation set it back before they end.
 */
#include <gtest/gtest.h>

#include "account/ZunoLoginViewController.h"
#include "model/ZunoBundleInfo.h"
#include "model/ZunoLiveRoomInfo.h"
#include "platform/base/UserDefaults.h"
#include "site-sim/JsonEnvelope.h"
#include "tests/user_centre/UserInfoTestSite.h"
#include "uikit/ZunoTextToast.h"
#include "user_centre/ParallaxHeaderView.h"
#include "user_centre/ZunoToastFieldView.h"
#include "user_centre/ZunoUserCenterDefaults.h"
#include "user_centre/ZunoUserCenterViewController.h"
#include "user_centre/ZunoUserCoverSettingViewController.h"
#include "user_centre/ZunoUserIncomeDetailViewController.h"
#include "user_centre/ZunoUserIncomeListViewController.h"
#include "user_centre/ZunoUserMessageViewCell.h"
#include "user_centre/attestation/ZunoUserAttestationViewController.h"

namespace {

// The first copy is changed so the second call shows that each call builds a new vector: it must
// still hold the original three entries.
TEST(UserCenterPiecesTest, FixedTextsAreFreshObjectsEachTime) {
  auto a = ZunoUserCenterDefaults::userCenterMessageType();
  a[0] = "changed";
  EXPECT_EQ(ZunoUserCenterDefaults::userCenterMessageType(),
            (std::vector<std::string>{"房间号", "粉丝", "粉丝勋章"}));
  EXPECT_EQ(ZunoUserCenterDefaults::aboutUsSectonTwoType(),
            (std::vector<std::string>{"给我们评分", "反馈问题或建议"}));
  auto tips = ZunoUserCenterDefaults::userIncomeTips();
  // The income tips are checked only by their shape: exactly four line breaks.
  EXPECT_EQ(std::count(tips.begin(), tips.end(), '\n'), 4);
}

TEST(UserCenterPiecesTest, MedalNamesAreCountedInNonZeroUtf16Bytes) {
  struct Case {
    std::string name;
    int64_t bytes;
    bool accepted;
  };
  // Each row gives the count of non-zero bytes in the name's UTF-16 form and whether the dialog
  // accepts it. "abcd" and "勋章" (two code units, four non-zero bytes) are accepted at 4, "abcde"
  // and "勋章a" are rejected at 5, and the empty name is rejected at 0. The emoji's pair D83D DE00
  // has one zero byte, so it counts 3.
  const std::vector<Case> cases = {
      {"abcd", 4, true},   {"abcde", 5, false},   {"勋章", 4, true},
      {"勋章a", 5, false}, {"一一一一", 4, true},                  // U+4E00 has a zero low byte
      {"  ", 2, true},     {"", 0, false},        {"😀", 3, true},  // U+1F600: D83D DE00
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZunoToastFieldView::stringConvertToInt(c.name), c.bytes) << c.name;
    EXPECT_EQ(ZunoToastFieldView::checkInputText(c.name), c.accepted) << c.name;
  }
}

TEST(UserCenterPiecesTest, MedalColumnTapsByMedalStateAndLevel) {
  using Tap = ZunoUserMessageViewCell::MedalTap;
  struct Case {
    bool isMedal;
    std::string status;
    int64_t level;
    Tap tap;
  };
  // Without a medal the master level decides: 12 gives the level tip and 13 opens the dialog. With
  // a medal, only status "-1" opens the dialog, while "0", "1" and "5" do nothing.
  const std::vector<Case> cases = {
      {false, "", 12, Tap::LevelTip}, {false, "", 13, Tap::Dialog},  {true, "0", 20, Tap::Nothing},
      {true, "1", 20, Tap::Nothing},  {true, "-1", 20, Tap::Dialog}, {true, "5", 20, Tap::Nothing},
  };
  for (const auto& c : cases) {
    ZunoLiveRoomInfo info;
    info.is_medal = c.isMedal;
    info.medal_status = c.status;
    info.master_level = c.level;
    EXPECT_EQ(ZunoUserMessageViewCell::medalTapFor(&info), c.tap) << c.status << "/" << c.level;
  }
  // A missing room info is handled like a low level and gives the level tip.
  EXPECT_EQ(ZunoUserMessageViewCell::medalTapFor(nullptr), Tap::LevelTip);
}

TEST(UserCenterPiecesTest, LevelProgressIsClampedToTheBar) {
  // The ratio is score over the level's target, held in [0, 1]. 750/1000 gives 0.75 and 1500/1000
  // stops at 1. A zero target gives 0 for a zero score and 1 for a positive one.
  EXPECT_DOUBLE_EQ(ZunoUserMessageViewCell::levelRatio(750, 1000), 0.75);
  EXPECT_DOUBLE_EQ(ZunoUserMessageViewCell::levelRatio(0, 0), 0);
  EXPECT_DOUBLE_EQ(ZunoUserMessageViewCell::levelRatio(5, 0), 1);
  EXPECT_DOUBLE_EQ(ZunoUserMessageViewCell::levelRatio(1500, 1000), 1);
}

// The fill follows the bar at every layout: figures given before the cell's first layout (its
// bar still 0 wide) show their fill once it is laid out, and a wider cell widens it.
TEST(UserCenterPiecesTest, TheLevelFillShowsFromTheFirstLayout) {
  // With the manual clock, advance(0.3) runs the timed work that updateUserMessage starts without
  // waiting on real time.
  base::ScopedManualClock clock;
  auto cell = ZunoUserMessageViewCell::make("REUSE_USER_MESSAGE_IDENTITY");
  auto info = std::make_shared<ZunoLiveRoomInfo>();
  info->master_score = 750;
  info->master_level_current = 1000;
  cell->updateUserMessage(info);
  clock.advance(0.3);
  // The fill must be worked out again from the bar at each layout, so at both 375 and 414 it stays
  // 0.75 of the bar. Requiring the bar to be over 100 wide keeps a zero-width bar from passing.
  for (const double width : {375.0, 414.0}) {
    cell->setFrame({0, 0, width, 160});
    cell->layoutIfNeeded();
    const double bar = cell->progressView()->frame().width();
    ASSERT_GT(bar, 100) << width;
    EXPECT_NEAR(cell->progressTrackView()->frame().width(), 0.75 * bar, 0.01) << width;
  }
}

TEST(UserCenterPiecesTest, TheHeaderStretchesWhenPulledAndSlidesAtHalfSpeed) {
  // The header is 375 by 234.375, which is 375/1.6.
  auto header = ParallaxHeaderView::parallaxHeaderViewWithImage(nullptr, {375, 234.375});
  // Pulled down by 50, the image view moves up to y -50 and grows by 50, to 284.375 tall, to fill
  // the gap. Clipping is off, so the stretched part can draw outside the header.
  header->layoutHeaderViewForScrollViewOffset({0, -50});
  EXPECT_EQ(header->imageScrollView()->frame(), (gfx::Rect{0, -50, 375, 284.375}));
  EXPECT_FALSE(header->clipsToBounds());
  // Scrolled up by 100, the image moves down by only half of that, to y 50, and clipping comes
  // back on.
  header->layoutHeaderViewForScrollViewOffset({0, 100});
  EXPECT_DOUBLE_EQ(header->imageScrollView()->frame().origin.y, 50);
  EXPECT_TRUE(header->clipsToBounds());
}

class UserCenterTest : public ::testing::Test {
 protected:
  // If the site failed to start, its error is printed and the test stops before any screen opens.
  void SetUp() override { ASSERT_TRUE(site_.started()) << site_.error(); }

  // Presented over a plain portrait screen, or over `presenter`.
  std::shared_ptr<ZunoUserCenterViewController> open(
      std::shared_ptr<ui::ViewController> presenter = nullptr) {
    // The log-out callback only counts calls in logouts_, so tests can check that it fires once
    // and when it fires.
    auto centre = ZunoUserCenterViewController::make([this] { ++logouts_; });
    // The presenter is kept in presenter_ so tests can later ask what it still presents.
    presenter_ = presenter ? presenter : std::make_shared<ui::ViewController>();
    site_.window->setRootViewController(presenter_);
    site_.nav = ZunoBaseNavigationController::make(centre);
    // Presented without animation, so the centre's view is in place as soon as open returns.
    presenter_->presentViewController(site_.nav, false);
    return centre;
  }

  // Returns the first ZunoTextToast among the centre's direct subviews, or null when none is
  // showing.
  std::shared_ptr<ZunoTextToast> toast(ZunoUserCenterViewController& centre) {
    for (const auto& view : centre.view()->subviews())
      if (auto t = std::dynamic_pointer_cast<ZunoTextToast>(view))
        return t;
    return nullptr;
  }

  void loadsAndMatchesItsPicture(const std::shared_ptr<ZunoUserCenterViewController>& centre);

  UserInfoTestSite site_;
  std::shared_ptr<ui::ViewController> presenter_;
  int logouts_ = 0;
};

TEST_F(UserCenterTest, TheLoginScreenAndTheUserCentreShowOneVersion) {
  // Both screens must join the bundle's short version and the config's app version with a dot.
  // They differ only in the prefix: "V" here and "v " on the login screen.
  const std::string version =
      ZunoBundleInfo::shortVersionString() + "." + ZunoLiveConfig::appVersion();
  EXPECT_EQ(ZunoUserCenterTableView::versionText(), "V" + version);
  auto login = std::make_shared<ZunoLoginViewController>();
  login->loadViewIfNeeded();
  EXPECT_EQ(login->versionLabel()->text(), "v " + version);
}

TEST_F(UserCenterTest, TitleFadesInWithTheScroll) {
  EXPECT_EQ(ZunoUserCenterViewController::titleAlphaForOffset(-10), 0);
  // On a 375-wide screen the fade distance is 375/1.6*0.7 - 64 = 100.0625 points. Half of it gives
  // alpha 0.5, three times it is held at 1, and a negative offset gives 0.
  double divisor = 375 / 1.6 * 0.7 - 64;
  EXPECT_NEAR(ZunoUserCenterViewController::titleAlphaForOffset(divisor / 2), 0.5, 1e-9);
  EXPECT_EQ(ZunoUserCenterViewController::titleAlphaForOffset(divisor * 3), 1);
  // At 120 wide the same formula gives 75*0.7 - 64 = -11.5, and the expected alpha is still 0 at
  // offset 0 and 1 at offset 3.
  ui::Screen::main().configure({120, 160}, 2, ui::UserInterfaceIdiom::Phone);  // a tiny window
  EXPECT_EQ(ZunoUserCenterViewController::titleAlphaForOffset(0), 0);
  EXPECT_EQ(ZunoUserCenterViewController::titleAlphaForOffset(3), 1);
  // Restores the main screen so that later tests are laid out at the default size.
  ui::Screen::main().reset();
}

TEST_F(UserCenterTest, EachMedalReviewIsToastedOncePerDevice) {
  auto& defaults = base::UserDefaults::standardUserDefaults();
  // The first rejection toast is recorded in user defaults, so the same call right after it
  // returns an empty string.
  EXPECT_EQ(ZunoUserCenterViewController::medalToastFor(-1), "您的粉丝勋章 审核不通过\n请重新设置");
  EXPECT_EQ(ZunoUserCenterViewController::medalToastFor(-1), "");
  // Only the stored flag gates this toast: once it is false again, the rejection is toasted again.
  defaults.setBool(ZunoUserCenterViewController::kMedalRejectedKey, false);  // a new name
  EXPECT_EQ(ZunoUserCenterViewController::medalToastFor(-1), "您的粉丝勋章 审核不通过\n请重新设置");
  // A pass has its own flag, so it toasts once, apart from the rejection flag. Status 0 never
  // toasts.
  EXPECT_EQ(ZunoUserCenterViewController::medalToastFor(1), "恭喜你的粉丝勋章通过审核");
  EXPECT_EQ(ZunoUserCenterViewController::medalToastFor(1), "");
  EXPECT_EQ(ZunoUserCenterViewController::medalToastFor(0), "");
}

// A screen that stands in landscape only, as the prepare screen does for a landscape broadcast.
class LandscapeScreen : public ui::ViewController {
 public:
  // Only LandscapeRight is allowed, so the device stays turned until the user centre asks for
  // portrait.
  uint32_t supportedInterfaceOrientations() const override {
    return ui::maskOf(ui::InterfaceOrientation::LandscapeRight);
  }
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override {
    return ui::InterfaceOrientation::LandscapeRight;
  }
};

TEST_F(UserCenterTest, LoadsTheProfileAndCoverStateAndMatchesItsPictureOverEitherOrientation) {
  // Each pass opens a new centre. The status bar is put back to portrait at the end of the pass,
  // so the next pass and later tests start upright.
  for (const bool overLandscape : {false, true}) {
    SCOPED_TRACE(overLandscape ? "over a landscape screen" : "over a portrait screen");
    // The medal's toast comes once per device: once per opening here.
    base::UserDefaults::standardUserDefaults().setBool(
        ZunoUserCenterViewController::kMedalPassedKey, false);
    // A null presenter keeps open()'s default plain presenter.
    std::shared_ptr<ui::ViewController> presenter;
    if (overLandscape) {
      presenter = std::make_shared<LandscapeScreen>();
      // The status bar is turned to match, as it would be under a real landscape screen.
      ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::LandscapeRight);
    }
    auto centre = open(presenter);
    // Portrait only: upright, whatever it was opened over.
    EXPECT_EQ(ui::Screen::main().orientation(), ui::InterfaceOrientation::Portrait);
    loadsAndMatchesItsPicture(centre);
    // Leaves the centre as its back arrow does.
    centre->backView();
    const auto underneath = overLandscape ? ui::InterfaceOrientation::LandscapeRight
                                          : ui::InterfaceOrientation::Portrait;
    // The dismissal animates on the real clock: the screen turns back once it is done.
    EXPECT_TRUE(
        ZunoShellTestSite::waitFor([&] { return ui::Screen::main().orientation() == underneath; }));
    // Once the screen has turned back, the presenter's view must fill the screen in its own
    // orientation.
    EXPECT_EQ(presenter_->view()->frame(), ui::Screen::main().bounds());
    ui::Application::shared().setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  }
}

void UserCenterTest::loadsAndMatchesItsPicture(
    const std::shared_ptr<ZunoUserCenterViewController>& centre) {
  // The upload button is enabled only after the cover-state reply, and the title shows the demo
  // user only after the profile reply, so together they show that both requests are done.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    auto table = centre->tableView();
    return table && table->upLoadBtn()->isEnabled() &&
           centre->fadeNavView()->titleLbl()->text() == sitesim::SiteState::kDemoUser;
  }));
  auto table = centre->tableView();
  EXPECT_EQ(table->toastLbl()->text(), "只有上传封面才有机会进入推荐通道哦");
  EXPECT_FALSE(table->upLoadBtn()->isHidden());
  // The toast is expected because the caller cleared kMedalPassedKey before opening. Without that,
  // only the first opening would show it.
  ASSERT_TRUE(toast(*centre));
  EXPECT_EQ(toast(*centre)->label()->text(), "恭喜你的粉丝勋章通过审核");
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().roomInfo());
  toast(*centre)->removeFromSuperview();  // it fades on the real clock: keep it out of the picture
  // The level comes with the anchor's figures, which may arrive after the name.
  std::shared_ptr<ZunoUserMessageViewCell> cell;
  EXPECT_TRUE(ZunoShellTestSite::waitFor([&] {
    // Laying out the table on each poll makes cellForRow return the current row-0 cell with the
    // latest figures.
    table->layoutIfNeeded();
    cell = std::dynamic_pointer_cast<ZunoUserMessageViewCell>(
        table->ui::TableView::cellForRow(ui::IndexPath{0, 0}));
    return cell && cell->levelUpLbl()->text() == "750/1000";
  })) << (cell ? cell->levelUpLbl()->text() : "no cell");
  ASSERT_TRUE(cell);
  // The fill is 0.75 of the bar, from the 750/1000 figures.
  EXPECT_NEAR(cell->progressTrackView()->frame().size.width,
              0.75 * cell->progressView()->frame().size.width, 0.01);
  const gfx::FontPtr badge = cell->currentLevelLbl()->font();
  EXPECT_TRUE(badge->isBold() && badge->isItalic() && badge->pointSize() == 12)
      << "the level badge is bold italic 12: " << badge->fullName();
  // The window is compared only after the toast is removed and the figures are in, so nothing in
  // the picture is still moving.
  EXPECT_TRUE(settlesToReference(*site_.window, "tests/user_centre/reference/user_centre.png"));
}

// Each picture sits inside its button where the insets the screens give place it: in the
// button less those insets, centred there unless the button aligns its content to an edge.
TEST_F(UserCenterTest, EveryButtonPictureSitsWhereItsInsetsPlaceIt) {
  // All four screens load their views, so their buttons exist without being pushed. Only the
  // centre is presented.
  auto centre = open();
  auto detail = std::make_shared<ZunoUserIncomeDetailViewController>();
  auto list = std::make_shared<ZunoUserIncomeListViewController>();
  auto covers = std::make_shared<ZunoUserCoverSettingViewController>();
  for (const auto& screen :
       std::vector<std::shared_ptr<ui::ViewController>>{centre, detail, list, covers})
    screen->loadViewIfNeeded();
  // Returns a bar item's custom view as a Button, or null when the item is missing or its view is
  // not a Button.
  auto customView = [](const std::shared_ptr<ui::BarButtonItem>& item) {
    return std::dynamic_pointer_cast<ui::Button>(item ? item->customView() : nullptr);
  };
  auto pictureWidth = [](const std::shared_ptr<ui::Button>& button) {
    // A missing button or image gives width 0 here, and the ASSERTs in the loop then report it.
    return button && button->image() ? button->image()->size().width : 0.0;
  };
  auto info = customView(list->navigationItem().rightBarButtonItem());
  struct Case {
    const char* button;
    std::shared_ptr<ui::Button> view;
    double x;
  };
  // x is where each image view must start inside its button, so the insets the screens set are
  // checked by their outcome. The covers' back has x -5: its picture starts 5 points left of the
  // button's edge.
  const std::vector<Case> cases = {
      {"user centre's back", centre->backBtn(), 10},
      {"title bar's back", centre->fadeNavView()->backBtn(), 17},
      {"income's back", detail->backBtn(), 10},
      {"records' back", customView(list->navigationItem().leftBarButtonItems().at(0)), 0},
      // 40 wide with the right inset -20: centred in 60.
      {"records' info", info, (60 - pictureWidth(info)) / 2},
      {"covers' back", customView(covers->navigationItem().leftBarButtonItem()), -5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    ASSERT_TRUE(c.view);
    ASSERT_TRUE(c.view->image());
    // Layout runs first so the image view's frame reflects the insets.
    c.view->layoutIfNeeded();
    const gfx::Size picture = c.view->image()->size();
    const gfx::Rect frame = c.view->imageView()->frame();
    EXPECT_DOUBLE_EQ(frame.x(), c.x);
    // Each picture is centred vertically and keeps its own size.
    EXPECT_DOUBLE_EQ(frame.y(), (c.view->bounds().height() - picture.height) / 2);
    EXPECT_EQ(frame.size, picture);
  }

  // The month button's arrow follows its title, low in the bar.
  list->setLeftItemInsetsWithTitle("12月");
  auto month = list->leftBtn();
  ASSERT_TRUE(month && month->image());
  month->layoutIfNeeded();
  const gfx::Rect arrow = month->imageView()->frame();
  // The arrow starts at the title's right edge, to within one point.
  EXPECT_NEAR(arrow.x(), month->titleLabel()->frame().maxX(), 1);
  // The arrow's bottom sits 15 points above the bottom of a 44-point bar.
  EXPECT_DOUBLE_EQ(arrow.y(), 44 - month->image()->size().height - 15);
}

TEST_F(UserCenterTest, ACoverStateReplyWithAnErrorCodeStillEnablesTheUploadButton) {
  // The cover-state request gets an error envelope with code -400 in place of data.
  site_.http().script("POST", "/live/mhand/assistant/getCover",
                      sitesim::JsonEnvelope::error(-400, "封面信息暂不可用").reply());
  auto centre = open();
  // The error's message is shown in the HUD.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return UserInfoTestSite::hudText() == "封面信息暂不可用";
  })) << UserInfoTestSite::hudText();
  ASSERT_TRUE(centre->tableView());
  // The button is enabled even though the reply was an error, so the user can still upload.
  EXPECT_TRUE(centre->tableView()->upLoadBtn()->isEnabled());
}

TEST_F(UserCenterTest, AnAcceptedMedalNameIsAppliedForWithoutFreezingTheScreen) {
  {
    // The site's state is shared with the thread that serves requests, so it is changed under its
    // mutex. The lock is released at the end of the block, before the app asks for it.
    std::lock_guard lock(site_.state().mutex());
    auto& room = *site_.state().roomById(sitesim::SiteState::kDemoRoomId);
    // Level 13 without a medal is the case that medalTapFor maps to the dialog.
    room.masterLevel = 13;
    room.isMedal = false;
  }
  auto centre = open();
  // Waits until the app holds the changed level, so the cell is built from it.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    auto info = ZunoLiveConfig::sharedConfig().roomInfo();
    return info && info->master_level == 13;
  }));
  // The rejected flag is set so the test can show that a successful application clears it.
  base::UserDefaults::standardUserDefaults().setBool(
      ZunoUserCenterViewController::kMedalRejectedKey, true);
  centre->tableView()->layoutIfNeeded();
  auto cell = std::dynamic_pointer_cast<ZunoUserMessageViewCell>(
      centre->tableView()->ui::TableView::cellForRow(ui::IndexPath{0, 0}));
  ASSERT_TRUE(cell);
  // Calls the request directly, as the dialog would with an accepted name.
  cell->requestAddFansMedal("主播");
  EXPECT_FALSE(ProgressHUD::shared()->interaction());  // touches held off while it runs
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [] { return UserInfoTestSite::hudText() == "设置成功，等待审核"; }));
  auto info = ZunoLiveConfig::sharedConfig().roomInfo();
  // After the reply, the stored room info holds the new name with status "0".
  EXPECT_EQ(info->medal_status, "0");
  EXPECT_EQ(info->medal_name, "主播");
  EXPECT_FALSE(base::UserDefaults::standardUserDefaults().boolForKey(
      ZunoUserCenterViewController::kMedalRejectedKey));
}

// The medal-name dialog at a desktop: Return hands the typed name on once, however often it
// comes and wherever the typing is, and closes the dialog; Escape closes it as a tap outside
// does, without a name.
TEST_F(UserCenterTest, TheMedalNameDialogTakesReturnOnceAndEscapeClosesIt) {
  // Records every name it is handed, so a duplicate shows as an extra entry.
  struct Names : ZunoToastFieldViewDelegate {
    void toastFieldEndEditing(const std::string& text) override { heard.push_back(text); }
    std::vector<std::string> heard;
  };
  struct Case {
    const char* name;
    bool focused;
    bool escape;
    std::vector<std::string> heard;
  };
  const Case cases[] = {
      {"Return in the field", true, false, {"主播"}},
      {"Return with the typing elsewhere", false, false, {"主播"}},
      {"Escape", true, true, {}},
  };
  // With the manual clock, the dialog's show and hide animations finish on advance(1) and not on
  // real time.
  base::ScopedManualClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new delegate and dialog, so what one case hears cannot carry over to the
    // next.
    auto names = std::make_shared<Names>();
    auto dialog = ZunoToastFieldView::make("粉丝勋章", "设置后不可更改", "最多输入4个字节", "");
    dialog->setDelegate(names);
    dialog->showInView();
    clock.advance(1);
    auto field = dialog->textField();
    // The field takes focus so the name can be typed. In the unfocused case it then resigns, so
    // Return comes with no field active.
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setText("主播");
    if (!c.focused)
      field->resignFirstResponder();
    // Each key is sent twice: a second Return must not hand the name on again, and a second Escape
    // must do no harm.
    for (int i = 0; i < 2; ++i) {
      if (c.escape)
        site_.window->sendKeyCommand(ui::KeyCommand::Escape);
      else
        site_.window->sendReturn();
    }
    clock.advance(1);
    // Runs the work that the key handling queued on the main loop before the delegate is checked.
    base::RunLoop::main().runPending();
    EXPECT_EQ(names->heard, c.heard);
    EXPECT_FALSE(dialog->superview());
  }
}

// The user centre's first page draws its back arrow in the page itself, with no bar: Escape
// there closes the user centre as that arrow does, back to the screen it was opened over.
TEST_F(UserCenterTest, EscapeOnTheFirstPageClosesTheUserCentreAsItsBackArrowDoes) {
  open();
  // Escape must be reported as handled, and the presenter must then have nothing presented once
  // the dismissal finishes.
  EXPECT_TRUE(site_.window->sendKeyCommand(ui::KeyCommand::Escape));
  EXPECT_TRUE(ZunoShellTestSite::waitFor([&] { return !presenter_->presentedViewController(); }));
}

TEST_F(UserCenterTest, TheAttestationRowOpensTheFormAndLogOutTellsThePresenterAfterLeaving) {
  auto centre = open();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return centre->tableView() != nullptr; }));
  // Section 1, row 1 pushes the attestation form onto site_.nav.
  centre->userCenterCellClicked({1, 1});
  auto pushed =
      std::dynamic_pointer_cast<ZunoUserAttestationViewController>(site_.nav->topViewController());
  ASSERT_TRUE(pushed);
  // The form's rows come from the site's reply, so the test waits for them before comparing the
  // picture.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !pushed->dataArray().empty(); }));
  EXPECT_TRUE(
      settlesToReference(*site_.window, "tests/user_centre/reference/attestation_form.png"));
  // Popped without animation so the centre is on top at once.
  site_.nav->popViewController(false);
  centre->userCenterCellClicked({0, 0});  // the profile row goes nowhere
  EXPECT_EQ(site_.nav->topViewController(), centre);
  centre->userLogout();
  // The callback fires once, and by then the presenter no longer presents the centre.
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return logouts_ == 1; }));
  EXPECT_FALSE(presenter_->presentedViewController());
}

}  // namespace
