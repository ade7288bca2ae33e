// The prepare screen against the site simulator: the room information states, the title rules
// and update, the scene type, the start gates in order, the push address with each refusal and
// the CDN node switch, and the end figures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/ZunoAppDelegate.h"
#include "app/ZunoAppNavigator.h"
#include "app/ZunoWindow.h"
#include "model/ZunoLiveRoomInfo.h"
#include "model/ZunoPrepareDefaults.h"
#include "model/ZunoServiceHosts.h"
#include "navigation/ZunoNavigator.h"
#include "platform/media/CapturePermission.h"
#include "platform/sdk/ShareSdk.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Pasteboard.h"
#include "prepare/ZunoGuideMaskView.h"
#include "prepare/ZunoPrepareGuideView.h"
#include "prepare/ZunoPrepareViewController.h"
#include "request/ZunoApiV2Queue.h"
#include "service/ZunoLiveApi.h"
#include "share/ZunoQQApiManager.h"
#include "share/ZunoShareManager.h"
#include "share/ZunoWXApiManager.h"
#include "share/ZunoWeiboApiManager.h"
#include "tests/app/ZunoShellTestSite.h"
#include "tools/site-sim/JsonEnvelope.h"
#include "uikit/ZunoImageAlertView.h"

namespace {

// The shell's navigator, with the screens above the prepare screen only counted.
class RecordingNavigator : public ZunoAppNavigator {
 public:
  void presentUserCenter(ui::ViewController&, std::function<void()>) override { ++userCentres; }
  void presentAttestation(ui::ViewController&) override { ++attestations; }
  std::shared_ptr<void> presentLiveRoom(
      ui::ViewController&,
      std::shared_ptr<ZunoBroadcastState>,
      std::function<void(const ZunoEndFigures&)> onStopped) override {
    ++liveRooms;
    stop = std::move(onStopped);
    return std::make_shared<int>(0);
  }
  int userCentres = 0;
  int attestations = 0;
  int liveRooms = 0;
  std::function<void(const ZunoEndFigures&)> stop;
};

class PrepareScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setAccessKey(site_.openDemoSession());
    config.setMid(std::to_string(sitesim::SiteState::kDemoMid));
    config.setUsername(std::string(sitesim::SiteState::kDemoUser));
    // The guides have been seen: they would cover the screen.
    config.setIsUserCenterGuide(true);
    config.setIsClearGuide(true);
    ZunoNavigator::setShared(navigator_);
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
  }
  void TearDown() override { ZunoLiveConfig::setCameraAuthorizationSource(nullptr); }

  // A prepare screen as the window's root with its room information loaded (or refused).
  std::shared_ptr<ZunoPrepareViewController> open(bool waitForRoom = true) {
    auto prepare = std::make_shared<ZunoPrepareViewController>();
    window_->setRootViewController(prepare);
    window_->makeKeyAndVisible();
    if (waitForRoom) {
      EXPECT_TRUE(ZunoShellTestSite::waitFor(
          [&] { return ZunoLiveConfig::sharedConfig().roomInfo() != nullptr; }));
    }
    return prepare;
  }
  // A prepare screen whose broadcast has started (the room presented), for the end figures to
  // come to; null when the room did not come.
  std::shared_ptr<ZunoPrepareViewController> openOnTheAir() {
    auto prepare = open();
    script("/live/assistant/live_status_mng",
           sitesim::JsonEnvelope::ok({{"addr", "rtmp://127.0.0.1/live"}, {"code", "k"}}).reply());
    prepare->prepareToPlayLive();
    return ZunoShellTestSite::waitFor([&] { return liveRooms_ == 1; }) ? prepare : nullptr;
  }
  // The first prepare screen after installation, which shows its first-run guides.
  std::shared_ptr<ZunoPrepareViewController> openFirstRun() {
    auto& config = ZunoLiveConfig::sharedConfig();
    config.setIsUserCenterGuide(false);
    config.setIsClearGuide(false);
    return open();
  }
  // The image alert on screen, or null.
  std::shared_ptr<ZunoImageAlertView> tip() {
    for (const auto& view : window_->subviews()) {
      if (auto alert = std::dynamic_pointer_cast<ZunoImageAlertView>(view))
        return alert;
    }
    return nullptr;
  }
  std::string hudText() {
    auto hud = ProgressHUD::shared();
    return hud && hud->label() ? hud->label()->text() : std::string();
  }
  void script(const std::string& path, sitesim::Reply reply) {
    site_.http().script("GET", path, std::move(reply));
  }
  void drain(double seconds = 0.5) {
    base::RunLoop::main().runUntil([] { return false; }, seconds);
  }
  // A finger on the middle of `view`, as the anchor taps it.
  void tapOn(const ui::View& view) {
    window_->layoutIfNeeded();
    const gfx::Rect b = view.bounds();
    tapAt(view.convertPointTo({b.midX(), b.midY()}, nullptr));
  }
  void tapAt(gfx::Point p) {
    window_->sendTouch(ui::TouchPhase::Began, p);
    window_->sendTouch(ui::TouchPhase::Ended, p);
  }
  template <class V>
  std::shared_ptr<V> shown(const ui::View& root) {
    for (const auto& view : root.subviews())
      if (auto found = std::dynamic_pointer_cast<V>(view))
        return found;
    return nullptr;
  }

  ZunoShellTestSite site_;
  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<RecordingNavigator> navigator_ = std::make_shared<RecordingNavigator>();
  const int& attestations_ = navigator_->attestations;
  const int& liveRooms_ = navigator_->liveRooms;
  std::function<void(const ZunoEndFigures&)>& stop_ = navigator_->stop;
};

TEST(PrepareTitleRulesTest, TitlesAreCheckedOnWholeCharacters) {
  struct Case {
    std::string text;
    bool emoji;
  };
  const std::vector<Case> cases = {
      {"我的直播间", false},      {"1\u20E3", true},  // keycap
      {"\u00A9", true},                               // alone
      {"\u00A9\uFE0F", false},                        // two units, the second not a keycap
      {"\U0001F600", true},                           // grinning face
      {"\U0001F914", false},                          // above the pictograph range
      {"\u2600", true},                               // sun
      {"abc\U0001F600def", true}, {"\U0001F468\u200D\U0001F469", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ZunoPrepareTopView::stringContainsEmoji(c.text), c.emoji) << c.text;
}

TEST_F(PrepareScreenTest, TitleLengthCountsUtf16UnitsAndAnUnchangedTitleSendsNothing) {
  auto prepare = open();
  auto top = prepare->topView();
  EXPECT_TRUE(top->checkInputRoomTitle(std::string(20, 'a')));
  EXPECT_FALSE(top->checkInputRoomTitle(std::string(21, 'a')));
  EXPECT_EQ(hudText(), "房间名不能超过20个字哦~>_<~ ");
  // A character outside the basic plane counts two units.
  EXPECT_FALSE(top->checkInputRoomTitle(std::string(19, 'a') + "\U00020000"));
  EXPECT_FALSE(top->checkInputRoomTitle(ZunoLiveConfig::sharedConfig().roomInfo()->title));
}

// A title wider than its 150 points scrolls through instead of being cut off.
TEST_F(PrepareScreenTest, ALongRoomTitleScrollsAndAShortOneStandsStill) {
  auto prepare = open();
  base::ScopedManualClock clock;
  auto top = prepare->topView();
  auto title = top->titleLbl();
  window_->layoutIfNeeded();
  EXPECT_EQ(title->frame().size.width, 150);
  top->updateRoomTitle("我的直播间");
  window_->layoutIfNeeded();
  EXPECT_FALSE(title->isScrolling());
  top->updateRoomTitle("一二三四五六七八九十一二三四五六七八九十");
  window_->layoutIfNeeded();
  ASSERT_TRUE(title->isScrolling());
  EXPECT_EQ(title->text(), "一二三四五六七八九十一二三四五六七八九十");
  EXPECT_EQ(title->scrollDuration(), 10);
  EXPECT_EQ(title->fadeLength(), 10);
  EXPECT_EQ(title->trailingBuffer(), 30);
  clock.advance(5);
  EXPECT_NEAR(title->scrollOffset(), (title->textWidth() + 30) / 2, 1e-6);
}

// While typing only the emoji keyboard is held back (a desktop keyboard has no such mode), and
// no length applies; an emoji or a long title is refused with words at return, and the field
// keeps editing so the anchor can mend it.
TEST_F(PrepareScreenTest, TitleChangesAreHeldBackOnlyByTheEmojiKeyboardAndCheckedAtReturn) {
  auto prepare = open();
  auto field = prepare->topView()->liveTitleField();
  ASSERT_TRUE(field->becomeFirstResponder());
  field->setText("");
  auto& keyboard = ui::Keyboard::shared();
  struct Mode {
    std::string language;
    bool accepts;
  };
  for (const auto& mode : std::vector<Mode>{{"emoji", false}, {"", false}, {"zh-Hans", true}}) {
    keyboard.setCurrentInputModePrimaryLanguage(mode.language);
    field->setText("直播");
    field->insertText("\U0001F600");
    EXPECT_EQ(field->text(), mode.accepts ? "直播\U0001F600" : "直播") << "mode " << mode.language;
  }
  keyboard.setCurrentInputModePrimaryLanguage("en-US");

  // The desktop's own keyboard: a pasted emoji and more than twenty characters go in as typed.
  field->setText("直播");
  ui::Pasteboard::general().setString("今晚\U0001F600见");
  field->handleKeyCommand(ui::KeyCommand::Paste);
  EXPECT_EQ(field->text(), "直播今晚\U0001F600见");
  field->insertNewline();
  EXPECT_EQ(hudText(), "房间名不能有表情符号哦~>_<~ ");
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(field->text(), "直播今晚\U0001F600见");

  field->setText("");
  field->insertText(std::string(25, 'a'));
  EXPECT_EQ(field->text(), std::string(25, 'a'));
  field->insertNewline();
  EXPECT_EQ(hudText(), "房间名不能超过20个字哦~>_<~ ");
  EXPECT_TRUE(field->isFirstResponder());
  field->resignFirstResponder();
}

// A paste that would take the title past its twenty units is refused whole, however large,
// with the words of a long title: nothing of it goes into the field. One that fits goes in.
TEST_F(PrepareScreenTest, APasteBeyondTheTitlesBoundIsRefusedWhole) {
  auto prepare = open();
  auto field = prepare->topView()->liveTitleField();
  ASSERT_TRUE(field->becomeFirstResponder());
  ui::Keyboard::shared().setCurrentInputModePrimaryLanguage("en-US");
  auto& board = ui::Pasteboard::general();
  struct Case {
    const char* name;
    std::string before;
    std::string pasted;
    bool fits;
  };
  const Case cases[] = {
      {"sixteen megabytes", "", std::string(16u << 20, 'x'), false},
      {"one unit past the bound", "直播", std::string(19, 'a'), false},
      {"up to the bound", "直播", std::string(18, 'a'), true},
      {"a character of two units past it", std::string(19, 'a'), "\U0001F600", false},
      {"into a title already past it", std::string(25, 'a'), "a", false},
      {"a short title", "", "今晚见", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProgressHUD::dismissWithoutAnimation();
    field->setText(c.before);
    board.setString(c.pasted);
    window_->sendKeyCommand(ui::KeyCommand::Paste);
    const std::string expected = c.fits ? c.before + c.pasted : c.before;
    EXPECT_TRUE(field->text() == expected)
        << field->text().size() << " bytes, not " << expected.size();
    EXPECT_EQ(hudText(), c.fits ? "" : ZunoPrepareTopView::kTitleTooLongText);
  }
  board.setString("");
  field->resignFirstResponder();
}

// Escape ends a title edit whatever state it is in, a refused title included: the last
// accepted title comes back, shown by the label, and nothing is sent.
TEST_F(PrepareScreenTest, EscapeEndsATitleEditAndKeepsTheLastAcceptedTitle) {
  auto prepare = open();
  const std::string stored = ZunoLiveConfig::sharedConfig().roomInfo()->title;
  auto top = prepare->topView();
  auto field = top->liveTitleField();
  struct Case {
    const char* name;
    std::string typed;
    bool returned;  // Return was pressed and refused the title first
  };
  const Case cases[] = {
      {"too long, refused", std::string(21, 'a'), true},
      {"an emoji, refused", "直播😀", true},
      {"empty, refused", "", true},
      {"still being typed", "新的", false},
  };
  ui::Keyboard::shared().setCurrentInputModePrimaryLanguage("en-US");
  site_.http().clearRequests();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(field->becomeFirstResponder());
    field->setText("");
    ui::Pasteboard::general().setString(c.typed);
    window_->sendKeyCommand(ui::KeyCommand::Paste);
    if (c.returned) {
      window_->sendReturn();
      ASSERT_TRUE(field->isFirstResponder()) << hudText();
    }
    EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), stored);
    EXPECT_EQ(top->titleLbl()->text(), stored);
    EXPECT_FALSE(top->titleLbl()->isHidden());
  }
  EXPECT_TRUE(site_.http().requestsTo("/live/mhand/Assistant/updateRoomInfo").empty());
  // Without an edit, Escape is not the title's.
  EXPECT_FALSE(top->handleKeyCommand(ui::KeyCommand::Escape));
}

// A new account's room has no title of its own: the bar shows the owner's "…的直播间", and
// every way out of an edit that keeps no new title brings that back, not the empty title.
TEST_F(PrepareScreenTest, AnUntitledRoomShowsItsOwnersTitleAgainAfterAnEditIsLeft) {
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().roomById(sitesim::SiteState::kDemoRoomId)->title.clear();
  }
  auto prepare = open();
  base::ScopedManualClock clock;
  const std::string shown = std::string(sitesim::SiteState::kDemoUser) + "的直播间";
  auto top = prepare->topView();
  auto field = top->liveTitleField();
  ASSERT_EQ(ZunoLiveConfig::sharedConfig().roomInfo()->title, "");
  ASSERT_EQ(top->titleLbl()->text(), shown);
  struct Case {
    const char* name;
    std::function<void()> leave;
  };
  const Case cases[] = {
      {"Escape", [&] { EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape)); }},
      {"a click outside",
       [&] {
         tapAt({ui::Screen::main().bounds().size.width / 2, 300});
       }},
      {"a change the site fails",
       [&] {
         site_.http().script("POST", "/live/mhand/Assistant/updateRoomInfo",
                             sitesim::JsonEnvelope::error(-400, "请求有误").reply());
         window_->sendReturn();
         ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return hudText() == "修改失败"; }))
             << hudText();
       }},
  };
  ui::Keyboard::shared().setCurrentInputModePrimaryLanguage("en-US");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tapOn(*top->penBtn());
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->text(), shown) << "the edit starts from what the label showed";
    field->setText("");
    window_->sendText("新的标题");
    c.leave();
    clock.advance(1);
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_EQ(field->text(), shown);
    EXPECT_EQ(top->titleLbl()->text(), shown);
    EXPECT_FALSE(top->titleLbl()->isHidden());
    EXPECT_EQ(ZunoLiveConfig::sharedConfig().roomInfo()->title, "");
  }
}

// The title being edited starts where the label showed it: a title the label shows whole is
// not scrolled by the caret's width, cutting its first character at the left edge.
TEST_F(PrepareScreenTest, AnEditedTitleStartsWhereTheLabelShowedIt) {
  auto prepare = open();
  base::ScopedManualClock clock;
  // The preview's picture moves with every frame the camera delivers, whenever it comes: out of
  // sight, both pictures have the same still background under the title.
  prepare->cameraView()->setHidden(true);
  auto top = prepare->topView();
  auto field = top->liveTitleField();
  // Short, and exactly as wide as the field (ten 15-point characters in 150 points).
  for (const std::string title : {"我的直播间", "一二三四五六七八九十"}) {
    SCOPED_TRACE(title);
    top->updateRoomTitle(title);
    clock.advance(1);
    const gfx::Rect r = field->convertRectTo(field->bounds(), nullptr);
    auto shown = window_->snapshotImage(2);
    ASSERT_TRUE(field->becomeFirstResponder());
    clock.advance(1);
    auto edited = window_->snapshotImage(2);
    field->resignFirstResponder();
    clock.advance(1);
    ASSERT_TRUE(shown && edited);
    // The first 40 points of the title, where no caret is: the same white text in both.
    auto white = [](gfx::Color c) { return c.red() > 0.85 && c.green() > 0.85 && c.blue() > 0.85; };
    int differing = 0;
    for (double x = r.x(); x < r.x() + 40; x += 0.5) {
      for (double y = r.y(); y < r.maxY(); y += 0.5) {
        if (white(shown->colorAtPoint({x, y})) != white(edited->colorAtPoint({x, y})))
          ++differing;
      }
    }
    EXPECT_LT(differing, 20);
  }
}

TEST_F(PrepareScreenTest, ATitleUpdateIsStoredAndARefusalEmptiesTheField) {
  auto prepare = open();
  // Each message's timed hide would run on the real clock: a loaded machine could hide it before
  // the wait looks, or an earlier message's hide could take the next one away.
  base::ScopedManualClock clock;
  prepare->shouldUpdateLiveRoomTitle("新的标题");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return hudText() == "修改成功"; })) << hudText();
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().roomInfo()->title, "新的标题");

  site_.http().script("POST", "/live/mhand/Assistant/updateRoomInfo",
                      sitesim::JsonEnvelope::error(-702, "违规").reply());
  prepare->shouldUpdateLiveRoomTitle("违规的标题");
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return hudText() == "标题可能不符合相关法律法规和政策，请修改"; }));
  EXPECT_EQ(prepare->topView()->liveTitleField()->text(), "");
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().roomInfo()->title, "新的标题");
}

// A title longer than the site keeps (the app's own rule stops one typed; this one comes past
// it) is refused by the site: the app says the change failed and shows the stored title again.
TEST_F(PrepareScreenTest, ATitleTheSiteWillNotKeepFailsAndTheStoredTitleStays) {
  auto prepare = open();
  base::ScopedManualClock clock;  // the message stays until the test moves time
  const std::string stored = ZunoLiveConfig::sharedConfig().roomInfo()->title;
  const std::string tooLong(sitesim::SiteState::kMaxTitleUnits + 1, 't');
  prepare->topView()->updateRoomTitle(tooLong);
  prepare->shouldUpdateLiveRoomTitle(tooLong);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return hudText() == "修改失败"; })) << hudText();
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().roomInfo()->title, stored);
  EXPECT_EQ(prepare->topView()->titleLbl()->text(), stored);
  std::lock_guard lock(site_.state().mutex());
  EXPECT_EQ(site_.state().roomById(sitesim::SiteState::kDemoRoomId)->title, stored);
}

// A title every viewer would see as nothing, or with boxes for its control characters, is
// refused by the site as such a nickname is; a proper one with inner blanks is kept.
TEST_F(PrepareScreenTest, ATitleOfBlanksOrControlCharactersIsRefusedAndAProperOneKept) {
  auto prepare = open();
  base::ScopedManualClock clock;  // the message stays until the test moves time
  const std::string stored = ZunoLiveConfig::sharedConfig().roomInfo()->title;
  auto siteTitle = [&] {
    std::lock_guard lock(site_.state().mutex());
    return site_.state().roomById(sitesim::SiteState::kDemoRoomId)->title;
  };
  struct Case {
    const char* name;
    std::string title;
    bool kept;
  };
  const Case cases[] = {
      {"five blanks", "     ", false},
      {"ideographic blanks", "\u3000\u3000", false},
      {"a start-of-heading character", "我的\x01直播间", false},
      {"a delete character", "我的直播间\x7f", false},
      {"a line break", "我的\n直播间", false},
      {"inner blanks", "我的 直播间 2", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = ZunoLiveConfig::sharedConfig().roomInfo()->title;
    prepare->shouldUpdateLiveRoomTitle(c.title);
    ASSERT_EQ(hudText(), "正在修改");
    const std::string said = c.kept ? "修改成功" : "修改失败";
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return hudText() == said; })) << hudText();
    EXPECT_EQ(siteTitle(), c.kept ? c.title : before);
    EXPECT_EQ(ZunoLiveConfig::sharedConfig().roomInfo()->title, c.kept ? c.title : before);
  }
  EXPECT_NE(stored, siteTitle());
}

// A title change that cannot be sent says why, and the anchor's edit stays on screen while
// the stored title stays as it was.
TEST_F(PrepareScreenTest, ATitleChangeWithoutANetworkSaysSoAndKeepsTheEditedTitle) {
  auto prepare = open();
  const std::string stored = ZunoLiveConfig::sharedConfig().roomInfo()->title;
  auto top = prepare->topView();
  top->updateRoomTitle("没有网络的标题");
  site_.http().clearRequests();
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(false);
  prepare->shouldUpdateLiveRoomTitle("没有网络的标题");
  base::RunLoop::main().runPending();
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(true);
  EXPECT_EQ(hudText(), "无网络连接");
  EXPECT_EQ(top->liveTitleField()->text(), "没有网络的标题");
  EXPECT_EQ(top->titleLbl()->text(), "没有网络的标题");
  EXPECT_EQ(ZunoLiveConfig::sharedConfig().roomInfo()->title, stored);
  EXPECT_TRUE(site_.http().requestsTo("/live/mhand/Assistant/updateRoomInfo").empty());
}

TEST_F(PrepareScreenTest, RoomInformationRefusalsSetTheGates) {
  script("/live/assistant/getRoomInfo", sitesim::JsonEnvelope::error(-700, "房间不存在").reply());
  auto prepare = open(false);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return attestations_ == 1; }));
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().didNotOpenLiveRoom());
  EXPECT_TRUE(prepare->topView()->probationView()->isHidden());
  // The first gate: no opened room leads to the attestation screen.
  prepare->prepareToPlayLive();
  EXPECT_EQ(attestations_, 2);
  EXPECT_EQ(liveRooms_, 0);
}

TEST_F(PrepareScreenTest, AnAccountWithoutAPhoneSeesTipEightAtLoadAndAtStart) {
  script("/live/assistant/getRoomInfo", sitesim::JsonEnvelope::error(-800, "请绑定手机").reply());
  auto prepare = open(false);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return tip() != nullptr; }));
  EXPECT_EQ(tip()->type(), 8);
  EXPECT_TRUE(ZunoLiveConfig::sharedConfig().needBindPhone());
  tip()->removeFromSuperview();
  prepare->prepareToPlayLive();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return tip() != nullptr; }));
  EXPECT_EQ(tip()->type(), 8);
}

TEST_F(PrepareScreenTest, ProbationShowsTheDaysLeftOrTheFrozenTip) {
  auto info = std::make_shared<ZunoLiveRoomInfo>();
  info->istry = true;
  info->end_day = 0;
  auto prepare = open();
  ZunoLiveConfig::sharedConfig().setRoomInfo(info);
  prepare->showTryEndTimeAlert(true);
  EXPECT_FALSE(prepare->topView()->probationView()->isHidden());
  ASSERT_TRUE(prepare->topView()->probationView()->attributedText());
  EXPECT_EQ(prepare->topView()->probationView()->attributedText()->string(), "试用剩0天");
  info->end_day = -1;
  prepare->showTryEndTimeAlert(true);
  EXPECT_EQ(prepare->topView()->probationView()->text(), "冻结中");
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return tip() != nullptr; }));
  EXPECT_EQ(tip()->type(), 9);
}

TEST_F(PrepareScreenTest, WithoutCameraAccessTheStartStopsBeforeThePushAddress) {
  ZunoLiveConfig::setCameraAuthorizationSource([] { return false; });
  auto prepare = open();
  const size_t before = site_.http().requestsTo("/live/assistant/live_status_mng").size();
  prepare->prepareToPlayLive();
  EXPECT_EQ(hudText(), "请先开启摄像机");
  drain();
  EXPECT_EQ(site_.http().requestsTo("/live/assistant/live_status_mng").size(), before);
}

// The permission source the app installs at start-up, with the camera refused by the setting.
TEST_F(PrepareScreenTest, TheInstalledPermissionSourceRefusesTheCameraTheSettingDenies) {
  ::setenv(media::CapturePermission::kDenyEnv, "camera", 1);
  ZunoAppDelegate::installCapturePermission();
  auto& config = ZunoLiveConfig::sharedConfig();
  EXPECT_FALSE(config.hasCameraPersion());
  auto prepare = open();
  prepare->prepareToPlayLive();
  EXPECT_EQ(hudText(), "请先开启摄像机");
  ::setenv(media::CapturePermission::kDenyEnv, "microphone", 1);
  EXPECT_TRUE(config.hasCameraPersion() ||
              !media::CapturePermission::authorized(media::CapturePermission::Device::Camera));
  EXPECT_FALSE(config.hasMicPersion());
  ::unsetenv(media::CapturePermission::kDenyEnv);
  ZunoLiveConfig::setMicrophonePermissionSource(nullptr);
}

TEST_F(PrepareScreenTest, PushAddressRefusalsShowTheirTips) {
  struct Case {
    int64_t code;
    int64_t tipType;
  };
  auto prepare = open();
  for (const Case& c : std::vector<Case>{{-801, 9}, {-800, 8}, {-701, 5}}) {
    script("/live/assistant/live_status_mng",
           sitesim::JsonEnvelope::error(c.code, "近期违规").reply());
    prepare->prepareToPlayLive();
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return tip() != nullptr; })) << c.code;
    EXPECT_EQ(tip()->type(), c.tipType);
    if (c.code == -701) {
      EXPECT_NE(tip()->message().find("您的直播间因近期违规，已被管理员切断"), std::string::npos);
    }
    tip()->removeFromSuperview();
  }
  // A refusal at the push address does not close the gate: the next start asks again.
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().needBindPhone());
  EXPECT_EQ(liveRooms_, 0);
}

// A refusal whose words quote the push address, user part, key and query and all: the tip or
// the HUD error shows it masked as a shown address is.
TEST_F(PrepareScreenTest, APushAddressRefusalQuotingTheAddressShowsItMasked) {
  const std::string said = "拒绝 rtmp://u:hunter3pw@127.0.0.1:1/live/SECRETKEY123?tok=t#f";
  const std::string shown = "拒绝 rtmp://****@127.0.0.1:1/live/****";
  auto prepare = open();
  for (const int64_t code : {-701, -400}) {
    SCOPED_TRACE(code);
    script("/live/assistant/live_status_mng", sitesim::JsonEnvelope::error(code, said).reply());
    prepare->prepareToPlayLive();
    if (code == -701) {
      ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return tip() != nullptr; }));
      EXPECT_NE(tip()->message().find(shown), std::string::npos) << tip()->message();
      EXPECT_EQ(tip()->message().find("hunter3pw"), std::string::npos);
      tip()->removeFromSuperview();
    } else {
      ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return hudText().starts_with("拒绝"); }));
      EXPECT_EQ(hudText(), shown);
    }
    ProgressHUD::dismissWithoutAnimation();
  }
}

// The same refusals as the site gives them when the account carries them, not as scripted
// replies: the room information's refusals and the push address's, each with its tip or screen.
TEST_F(PrepareScreenTest, TheSitesPerAccountRefusalsReachTheirTips) {
  struct Case {
    int64_t roomInfoRefusal;
    int64_t pushRefusal;
    int64_t tipType;  // 0: the attestation screen instead
  };
  const std::vector<Case> cases = {
      {-700, 0, 0}, {-800, 0, 8}, {0, -701, 5}, {0, -800, 8}, {0, -801, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.roomInfoRefusal << "/" << c.pushRefusal);
    {
      std::lock_guard lock(site_.state().mutex());
      auto* me = site_.state().accountByMid(sitesim::SiteState::kDemoMid);
      me->roomInfoRefusal = c.roomInfoRefusal;
      me->pushRefusal = c.pushRefusal;
      me->refusalMessage = c.pushRefusal == -701 ? "多次违规" : "";
    }
    ZunoLiveConfig::sharedConfig().setRoomInfo(nullptr);
    const int attestationsBefore = attestations_;
    auto prepare = open(c.roomInfoRefusal == 0);
    if (c.roomInfoRefusal == 0)
      prepare->prepareToPlayLive();
    if (c.tipType == 0) {
      ASSERT_TRUE(
          ZunoShellTestSite::waitFor([&] { return attestations_ == attestationsBefore + 1; }));
    } else {
      ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return tip() != nullptr; }));
      EXPECT_EQ(tip()->type(), c.tipType);
      if (c.pushRefusal == -701) {
        EXPECT_NE(tip()->message().find("您的直播间因多次违规"), std::string::npos);
      }
      tip()->removeFromSuperview();
    }
    EXPECT_EQ(liveRooms_, 0);
    ProgressHUD::dismissWithoutAnimation();
  }
}

TEST_F(PrepareScreenTest, AReplyWithoutTheStreamKeyOpensNoBroadcast) {
  auto prepare = open();
  base::ScopedManualClock clock;  // the message stays until the test moves time
  script("/live/assistant/live_status_mng",
         sitesim::JsonEnvelope::ok({{"addr", "rtmp://127.0.0.1/live"}, {"provider", "x"}}).reply());
  ZunoLiveConfig::sharedConfig().setRtmpUrl(std::nullopt);
  prepare->prepareToPlayLive();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return hudText() == "直播地址获取失败，请稍后再试";
  })) << hudText();
  EXPECT_EQ(liveRooms_, 0);
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().rtmpUrl());
}

// A start that fails once the site may have opened the room closes it again, as the room does
// at its end: a room the site shows live while nobody broadcasts is a failure told as a
// success. The site's own refusal opened nothing, and nothing is closed.
TEST_F(PrepareScreenTest, AStartThatFailsAfterTheSiteOpenedTheRoomClosesItAgain) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool closes;
  };
  const std::vector<Case> cases = {
      {"a room whose address names no stream (kept by an older site without a key)",
       [&] {
         std::lock_guard lock(site_.state().mutex());
         site_.state().roomById(sitesim::SiteState::kDemoRoomId)->streamKey.clear();
       },
       true},
      {"an answer that cannot be read",
       [&] {
         script("/live/assistant/live_status_mng",
                sitesim::Reply::json({{"code", 0}, {"msg", "ok"}, {"data", "live"}}));
       },
       true},
      {"the site's refusal",
       [&] {
         script("/live/assistant/live_status_mng",
                sitesim::JsonEnvelope::error(-1, "稍后再试").reply());
       },
       false},
  };
  auto prepare = open();
  for (const auto& c : cases) {
    c.arrange();
    site_.http().clearRequests();
    prepare->prepareToPlayLive();
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !prepare->isStartingBroadcast(); }))
        << c.name;
    if (c.closes) {
      ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
        return site_.http().requestsTo("/live/assistant/live_status_mng").size() == 2;
      })) << c.name;
      EXPECT_EQ(site_.http().requestsTo("/live/assistant/live_status_mng")[1].queryValue("status"),
                "0")
          << c.name;
    } else {
      drain();
      EXPECT_EQ(site_.http().requestsTo("/live/assistant/live_status_mng").size(), 1u) << c.name;
    }
    std::lock_guard lock(site_.state().mutex());
    EXPECT_FALSE(site_.state().roomById(sitesim::SiteState::kDemoRoomId)->live) << c.name;
  }
  EXPECT_EQ(liveRooms_, 0);
  ProgressHUD::dismissWithoutAnimation();
}

// Every node the scheduler names is taken and said ("已切换到最优节点"), also the site's own
// address; a reply that names none keeps the site's address without a word.
TEST_F(PrepareScreenTest, TheCdnSwitchTakesAGoodNodeAndKeepsTheAddressOtherwise) {
  struct Case {
    const char* name;
    sitesim::Reply cdn;
    std::string pushUrl;
    bool switched;
  };
  const std::string site = "rtmp://127.0.0.1/live/key1";
  const std::string node = "rtmp://10.0.0.9/live/abc";
  const Case cases[] = {
      {"good", sitesim::Reply::text(node + "\r\n"), node, true},
      {"broken over lines", sitesim::Reply::text(" rtmp://10.0.0.9/live/\r\nabc \r\n"), node, true},
      {"blanks inside", sitesim::Reply::text("rtmp://10.0.0.9/ live/a\tbc"), node, true},
      {"words", sitesim::Reply::text(node + " OK"), node + "OK", true},
      {"the site's own address", sitesim::Reply::text(site + "\n"), site, true},
      {"two nodes", sitesim::Reply::text(node + " rtmp://10.0.0.8/live/abc"), site, false},
      {"port beyond 65535", sitesim::Reply::text("rtmp://10.0.0.9:99999/live/abc"), site, false},
      {"stream too long", sitesim::Reply::text(node + std::string(2020, 'c')), site, false},
      {"bad", sitesim::Reply::text("http://evil.example/x"), site, false},
      {"no stream", sitesim::Reply::text("rtmp://127.0.0.1:1/"), site, false},
      {"failed", sitesim::Reply::withStatus(500), site, false},
  };
  auto prepare = open();
  base::ScopedManualClock clock;  // the message stays until the test moves time
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    site_.http().clearScripts();
    script("/live/assistant/live_status_mng",
           sitesim::JsonEnvelope::ok(
               {{"addr", "rtmp://127.0.0.1/live"}, {"code", "key1"}, {"provider", "live"}})
               .reply());
    script("/cdn", c.cdn);
    script("/cdn/", c.cdn);
    const int before = liveRooms_;
    prepare->prepareToPlayLive();
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return liveRooms_ == before + 1; }));
    EXPECT_EQ(ZunoLiveConfig::sharedConfig().rtmpUrl(), c.pushUrl);
    EXPECT_EQ(hudText() == "已切换到最优节点", c.switched) << hudText();
    ProgressHUD::dismissWithoutAnimation();
  }
}

TEST_F(PrepareScreenTest, OtherProvidersStartAtOnceAndTheGiftTableIsStored) {
  auto prepare = open();
  base::ScopedManualClock clock;  // the message stays until the test moves time
  script("/live/assistant/live_status_mng",
         sitesim::JsonEnvelope::ok(
             {{"addr", "rtmp://127.0.0.1/live"}, {"code", "key1"}, {"provider", "Live"}})
             .reply());
  prepare->prepareToPlayLive();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return liveRooms_ == 1; }));
  EXPECT_EQ(hudText(), "开始直播");
  EXPECT_TRUE(site_.http().requestsTo("/cdn").empty());
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return ZunoLiveConfig::sharedConfig().giftImageDic().isDictionary(); }));
}

// The start button takes touches again 0.32 s after a tap, and the HUD lets touches through,
// while the push address may take much longer: a second tap meanwhile starts nothing.
TEST_F(PrepareScreenTest, TwoTapsOnStartWhileThePushAddressIsFetchedOpenOneRoom) {
  auto prepare = open();
  site_.http().script("GET", "/live/assistant/live_status_mng",
                      sitesim::JsonEnvelope::ok({{"addr", "rtmp://127.0.0.1/live"}, {"code", "k"}})
                          .reply()
                          .delayed(1.5));
  site_.http().clearRequests();
  window_->layoutIfNeeded();
  base::ScopedManualClock clock;
  auto play = prepare->bottomView()->playBtn();
  const gfx::Rect frame = play->convertRectTo(play->bounds(), window_.get());
  const gfx::Point centre{frame.origin.x + frame.size.width / 2,
                          frame.origin.y + frame.size.height / 2};
  auto tap = [&] {
    window_->sendTouch(ui::TouchPhase::Began, centre);
    window_->sendTouch(ui::TouchPhase::Ended, centre);
  };
  tap();
  clock.advance(0.6);
  EXPECT_TRUE(prepare->isStartingBroadcast());
  tap();
  clock.advance(0.6);
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return liveRooms_ > 0; }));
  drain(2);
  clock.advance(1);
  EXPECT_EQ(liveRooms_, 1);
  EXPECT_EQ(site_.http().requestsTo("/live/assistant/live_status_mng").size(), 1u);
  EXPECT_FALSE(prepare->isStartingBroadcast());
}

// The start ripple grows from where the finger lifted, wherever on the button that is. The taps
// find no network, so no start reaches the site and none is left to meet a later test.
TEST_F(PrepareScreenTest, TheStartRippleGrowsFromTheTouch) {
  auto prepare = open();
  window_->layoutIfNeeded();
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(false);
  site_.http().clearRequests();
  {
    base::ScopedManualClock clock;
    auto play = prepare->bottomView()->playBtn();
    const gfx::Size size = play->bounds().size;
    const gfx::Point points[] = {{20, 10}, {size.width - 30, size.height - 5}};
    for (const gfx::Point point : points) {
      const gfx::Point inWindow = play->convertPointTo(point, window_.get());
      const size_t before = play->subviews().size();
      window_->sendTouch(ui::TouchPhase::Began, inWindow);
      window_->sendTouch(ui::TouchPhase::Ended, inWindow);
      ASSERT_EQ(play->subviews().size(), before + 1) << "the ripple";
      const auto ripple = play->subviews().back();
      EXPECT_NEAR(ripple->center().x, point.x, 1e-6);
      EXPECT_NEAR(ripple->center().y, point.y, 1e-6);
      clock.advance(ZunoPrepareBottomView::kRippleDuration);
      EXPECT_TRUE(play->isUserInteractionEnabled());
    }
  }
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !prepare->isStartingBroadcast(); }));
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(true);
  EXPECT_TRUE(site_.http().requestsTo("/live/assistant/live_status_mng").empty());
}

// The app begins to quit while the push address is on its way: the site has the room on the
// air once it took the start, and no room will come to close it, so the prepare screen does, at
// once: the answer may come later than a quitting app waits (a slow site), or never. An answer
// that does come closes it again, as the first close may have reached the site before the start.
TEST_F(PrepareScreenTest, AQuitWhileThePushAddressIsOnItsWayClosesTheRoomItOpened) {
  struct Case {
    const char* name;
    double answerAfter;
    size_t closes;
  };
  for (const Case c : {Case{"the answer comes", 1, 2}, Case{"the answer is late", 600, 1}}) {
    SCOPED_TRACE(c.name);
    auto prepare = open();
    const std::string path = "/live/assistant/live_status_mng";
    site_.http().script(
        "GET", path,
        sitesim::JsonEnvelope::ok({{"addr", "rtmp://127.0.0.1/live"}, {"code", "k"}})
            .reply()
            .delayed(c.answerAfter));
    site_.http().clearRequests();
    prepare->prepareToPlayLive();
    ASSERT_TRUE(prepare->isStartingBroadcast());
    ASSERT_TRUE(
        ZunoShellTestSite::waitFor([&] { return site_.http().requestsTo(path).size() == 1; }));
    ui::Application::shared().terminate();
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
      return site_.http().requestsTo(path).size() == 1 + c.closes;
    })) << "closes: "
        << site_.http().requestsTo(path).size() - 1;
    const auto requests = site_.http().requestsTo(path);
    EXPECT_EQ(requests[0].queryValue("status"), "1");
    for (size_t i = 1; i < requests.size(); ++i)
      EXPECT_EQ(requests[i].queryValue("status"), "0");
    EXPECT_EQ(liveRooms_, 0) << "no room to show in an app that is quitting";
    if (c.closes == 1) {
      // The late answer never comes: the site goes away (the last case), which ends the start
      // before anything of it can reach the next test's site.
      site_.stopSite();
      ASSERT_TRUE(
          ZunoShellTestSite::waitFor([&] { return !ZunoApiV2Queue::shared().hasWorkInFlight(); }));
    }
    EXPECT_FALSE(prepare->isStartingBroadcast()) << "the start did not end";
  }
}

// The site takes a start and its answer comes later than the request waits (15 s): the room may
// be on the air, so the screen closes it, and tries again while no close is confirmed. With
// all three closes lost the screen says the room may still be on the air, and the settings keep
// it: the next launch closes it once logged in, and forgets it when the site confirms.
TEST_F(PrepareScreenTest, AStartLeftUnansweredWhoseClosesAreLostIsSaidAndClosedAtTheNextLaunch) {
  const std::string path = "/live/assistant/live_status_mng";
  auto roomLive = [&] {
    std::lock_guard lock(site_.state().mutex());
    return site_.state().roomById(sitesim::SiteState::kDemoRoomId)->live;
  };
  auto closes = [&] {
    size_t count = 0;
    for (const auto& request : site_.http().requestsTo(path))
      count += request.queryValue("status") == "0";
    return count;
  };
  auto prepare = open();
  site_.http().clearRequests();
  site_.http().delayNext("GET", path, 20);
  prepare->prepareToPlayLive();
  ASSERT_TRUE(
      ZunoShellTestSite::waitFor([&] { return site_.http().requestsTo(path).size() == 1; }));
  site_.http().script("GET", path, sitesim::Reply::closeConnection(), 3);
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return hudText() == "直播间可能仍在直播：关闭未获确认，下次启动将再次关闭"; }, 40))
      << hudText();
  EXPECT_EQ(closes(), 3u);
  EXPECT_TRUE(roomLive());
  const auto kept =
      ZunoLiveConfig::sharedConfig().roomMaybeLive(std::to_string(sitesim::SiteState::kDemoMid));
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->roomId, std::to_string(sitesim::SiteState::kDemoRoomId));
  EXPECT_TRUE(kept->vertical);
  ProgressHUD::dismissWithoutAnimation();

  prepare.reset();
  site_.relaunch();
  window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
  prepare = open();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    return !ZunoLiveConfig::sharedConfig().roomMaybeLive(
        std::to_string(sitesim::SiteState::kDemoMid));
  })) << "the next launch did not close the room it left on the air";
  EXPECT_EQ(closes(), 4u);
  EXPECT_FALSE(roomLive());
  EXPECT_NE(hudText(), "直播间可能仍在直播：关闭未获确认，下次启动将再次关闭");
}

// The site goes live and answers with its code given twice, done first and refused last: the
// reply cannot be believed either way, so the screen takes it as one it cannot read. It closes
// the room the site may have opened, instead of taking the refusal and showing the "ok" of the
// success beside it over a room left on the air.
TEST_F(PrepareScreenTest, AGoLiveReplyGivingItsCodeTwiceIsNeverHalfBelieved) {
  const std::string path = "/live/assistant/live_status_mng";
  site_.http().setAround([path](const sitesim::Request& request,
                                const sitesim::HttpServer::Handler& handler) {
    sitesim::Reply reply = handler(request);
    if (request.path == path && request.queryValue("status") == "1" && reply.body.ends_with('}'))
      reply.body.insert(reply.body.size() - 1, R"(,"code":-101)");
    return reply;
  });
  auto prepare = open();
  site_.http().clearRequests();
  std::vector<std::string> shown;
  prepare->prepareToPlayLive();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
    if (!hudText().empty() && (shown.empty() || shown.back() != hudText()))
      shown.push_back(hudText());
    return site_.http().requestsTo(path).size() == 2 && !ZunoLiveApi::isClosingRoom();
  })) << "no close of the room the site opened";
  EXPECT_EQ(site_.http().requestsTo(path)[1].queryValue("status"), "0");
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "ok"), 0);
  EXPECT_EQ(liveRooms_, 0);
  site_.http().setAround(nullptr);
  std::lock_guard lock(site_.state().mutex());
  EXPECT_FALSE(site_.state().roomById(sitesim::SiteState::kDemoRoomId)->live);
}

// The last broadcast's close is slow to come back: a go-live sent meanwhile would be taken off
// the air by it as soon as the site took the close. The start waits under its own HUD until the
// close has its answer, and then goes live; an app that quits meanwhile sends no go-live at all.
TEST_F(PrepareScreenTest, AStartWaitsUnderItsHudForTheLastCloseOfItsRoom) {
  const std::string path = "/live/assistant/live_status_mng";
  for (const bool quit : {false, true}) {
    SCOPED_TRACE(quit ? "the app quits while the start waits" : "the close is answered");
    auto prepare = open();
    const int roomsBefore = liveRooms_;
    site_.http().clearRequests();
    site_.http().delayNext("GET", path, 3);
    ZunoLiveApi::closeRoom(std::to_string(sitesim::SiteState::kDemoRoomId), true);
    ASSERT_TRUE(ZunoLiveApi::isClosingRoom());
    prepare->prepareToPlayLive();
    EXPECT_EQ(hudText(), "正在开启直播间...");
    EXPECT_TRUE(prepare->isStartingBroadcast());
    if (quit)
      ui::Application::shared().terminate();
    auto goLives = [&] {
      size_t count = 0;
      for (const auto& request : site_.http().requestsTo(path))
        count += request.queryValue("status") == "1";
      return count;
    };
    bool wentLiveWhileClosing = false;
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
      wentLiveWhileClosing = wentLiveWhileClosing || (ZunoLiveApi::isClosingRoom() && goLives());
      return !ZunoLiveApi::isClosingRoom();
    }));
    EXPECT_FALSE(wentLiveWhileClosing) << "the go-live left before the close was answered";
    if (quit) {
      drain();
      EXPECT_EQ(goLives(), 0u);
      EXPECT_EQ(site_.http().requestsTo(path).size(), 1u) << "only the close";
      EXPECT_FALSE(prepare->isStartingBroadcast());
      EXPECT_EQ(liveRooms_, roomsBefore);
    } else {
      ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return liveRooms_ == roomsBefore + 1; }));
      EXPECT_EQ(goLives(), 1u);
      std::lock_guard lock(site_.state().mutex());
      EXPECT_TRUE(site_.state().roomById(sitesim::SiteState::kDemoRoomId)->live);
    }
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
  }
}

// The room an account may have left on the air is that account's: another account logging in
// on the same home leaves it for the account's return, which closes it. Its close, like any
// other, ends at once when the site refuses it in its own words (asked again, it says the same):
// the mark goes, and the refusal is said once in the site's words. A close that only fails on
// the way is tried again and kept.
TEST_F(PrepareScreenTest, ARoomLeftLiveIsClosedByItsOwnAccountAndARefusalEndsIt) {
  const std::string path = "/live/assistant/live_status_mng";
  const std::string demoMid = std::to_string(sitesim::SiteState::kDemoMid);
  const std::string demoRoom = std::to_string(sitesim::SiteState::kDemoRoomId);
  auto& config = ZunoLiveConfig::sharedConfig();
  auto setLive = [&](int64_t roomId, bool live) {
    std::lock_guard lock(site_.state().mutex());
    site_.state().roomById(roomId)->live = live;
  };
  auto isLive = [&](int64_t roomId) {
    std::lock_guard lock(site_.state().mutex());
    return site_.state().roomById(roomId)->live;
  };
  // Opens the prepare screen of a new launch as the account `mid`, and lets its requests end.
  auto launchAs = [&](int64_t mid) {
    site_.relaunch();
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
    {
      std::lock_guard lock(site_.state().mutex());
      config.setAccessKey(site_.state().openSession(mid, static_cast<int64_t>(::time(nullptr))));
    }
    config.setMid(std::to_string(mid));
    site_.http().clearRequests();
    auto prepare = open(false);
    EXPECT_TRUE(ZunoShellTestSite::waitFor([&] {
      return !site_.http().requestsTo("/live/assistant/getRoomInfo").empty() &&
             !ZunoApiV2Queue::shared().hasWorkInFlight() && !ZunoLiveApi::isClosingRoom();
    }));
    return prepare;
  };

  setLive(sitesim::SiteState::kDemoRoomId, true);
  config.markRoomMaybeLive(demoMid, {demoRoom, true});
  launchAs(sitesim::SiteState::kNoPhoneMid);
  EXPECT_TRUE(site_.http().requestsTo(path).empty()) << "another account closed the room";
  EXPECT_TRUE(config.roomMaybeLive(demoMid));
  EXPECT_TRUE(isLive(sitesim::SiteState::kDemoRoomId));
  ProgressHUD::dismissWithoutAnimation();

  launchAs(sitesim::SiteState::kDemoMid);
  ASSERT_EQ(site_.http().requestsTo(path).size(), 1u);
  EXPECT_EQ(site_.http().requestsTo(path)[0].queryValue("roomId"), demoRoom);
  EXPECT_FALSE(config.roomMaybeLive(demoMid));
  EXPECT_FALSE(isLive(sitesim::SiteState::kDemoRoomId));

  struct Case {
    const char* name;
    std::function<void()> arrange;
    size_t closes;
    bool kept;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"a room of another account, refused by the site", [] {}, 1, false,
       "关闭直播间被拒绝：权限不足"},
      {"a site that fails on the way",
       [&] { site_.http().script("GET", path, sitesim::Reply::withStatus(500), 3); }, 3, true,
       ZunoPrepareDefaults::kRoomMayStayLiveText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings name a room this account cannot close (as one of an older app, of no account).
    base::UserDefaults::standardUserDefaults().setObject(
        "ROOM_MAYBE_LIVE",
        base::Value::dictionary({{"roomId", std::to_string(sitesim::SiteState::kNoPhoneRoomId)}}));
    setLive(sitesim::SiteState::kNoPhoneRoomId, true);
    site_.relaunch();
    c.arrange();
    std::vector<std::string> shown;
    auto record = [&] {
      if (!hudText().empty() && (shown.empty() || shown.back() != hudText()))
        shown.push_back(hudText());
    };
    window_ = std::make_shared<ZunoWindow>(ui::Screen::main().bounds());
    config.setAccessKey(site_.openDemoSession());
    config.setMid(demoMid);
    site_.http().clearRequests();
    auto prepare = open(false);
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] {
      record();
      return !ZunoLiveApi::isClosingRoom() && std::count(shown.begin(), shown.end(), c.said);
    })) << hudText();
    drain();
    EXPECT_EQ(site_.http().requestsTo(path).size(), c.closes);
    EXPECT_EQ(config.roomMaybeLive(demoMid).has_value(), c.kept);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), c.said), 1);
    ProgressHUD::dismissWithoutAnimation();
  }
}

// A start that failed lets the next tap try again.
TEST_F(PrepareScreenTest, AFailedStartLetsTheNextStartAskAgain) {
  auto prepare = open();
  script("/live/assistant/live_status_mng", sitesim::JsonEnvelope::error(-1, "稍后再试").reply());
  prepare->prepareToPlayLive();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !prepare->isStartingBroadcast(); }));
  EXPECT_EQ(liveRooms_, 0);
  EXPECT_FALSE(prepare->isStartingBroadcast());
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(false);
  prepare->prepareToPlayLive();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !prepare->isStartingBroadcast(); }))
      << "a start refused for want of a network blocks every later start";
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(true);
  prepare->prepareToPlayLive();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return liveRooms_ == 1; }));
}

TEST_F(PrepareScreenTest, ATapOnTheUntitledPopupButtonChangesNothing) {
  auto prepare = open();
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setClearType(200);
  auto button = prepare->bottomView()->optionButton(ZunoPrepareBottomView::kClearTag);
  prepare->createClearView(*button);
  auto clear = prepare->clearView();
  ASSERT_TRUE(clear);
  EXPECT_EQ(clear->button(ZunoPrepareClearView::kUpperTag)->title(), "户外");
  prepare->clearTypeSelectFinished(*clear->button(ZunoPrepareClearView::kLowerTag));
  EXPECT_EQ(config.clearType(), 200u);
  EXPECT_EQ(button->currentTitle(), "人物");
  prepare->clearTypeSelectFinished(*clear->button(ZunoPrepareClearView::kUpperTag));
  EXPECT_EQ(config.clearType(), 201u);
  EXPECT_EQ(button->currentTitle(), "户外");
}

// The popup grows upward out of the bar: its background fills it from the first frame to the
// last, its bottom edge fixed where the popup ends, and it fills the popup again when laid out
// anew once open.
TEST_F(PrepareScreenTest, TheSceneTypePopupGrowsUpFromItsBottomEdgeAndFillsItsPlace) {
  auto prepare = open();
  base::ScopedManualClock clock;
  prepare->createClearView(*prepare->bottomView()->optionButton(ZunoPrepareBottomView::kClearTag));
  auto clear = prepare->clearView();
  ASSERT_TRUE(clear);
  ASSERT_EQ(clear->bounds().size, (gfx::Size{45, 95}));
  auto back = clear->backgroundView();
  EXPECT_EQ(back->frame(), (gfx::Rect{0, 0, 45, 95}));
  double height = 0;
  for (int step = 0; step <= 4; ++step) {
    SCOPED_TRACE(step);
    ui::Animator::shared().tick();  // as a frame drawn now would
    const gfx::Rect drawn = back->presentationFrame();
    EXPECT_NEAR(drawn.maxY(), 95, 1e-6);
    EXPECT_NEAR(drawn.x(), 0, 1e-6);
    EXPECT_NEAR(drawn.width(), 45, 1e-6);
    EXPECT_GE(drawn.height(), height);
    height = drawn.height();
    clock.advance(ZunoPrepareClearView::kAnimation / 4);
  }
  EXPECT_GT(height, 80);
  clock.advance(0.01);
  EXPECT_EQ(back->presentationFrame(), (gfx::Rect{0, 0, 45, 95}));
  clear->setNeedsLayout();
  clear->layoutIfNeeded();
  EXPECT_EQ(back->frame(), (gfx::Rect{0, 0, 45, 95}));
  // On the screen: the popup's foot lies behind the bar, its upper button stands above it.
  auto upper = clear->button(ZunoPrepareClearView::kUpperTag);
  const gfx::Rect button = upper->convertRectTo(upper->bounds(), prepare->view().get());
  const gfx::Rect bar = prepare->bottomView()->frame();
  EXPECT_LE(button.maxY(), bar.y());
  EXPECT_GT(clear->frame().maxY(), bar.y());
}

// The figures come twice: at the close, and with the gains fetched from the site. The panel
// is the end-of-live panel with its own captions, left with its "返回" (Return at a desktop); a
// delivery after the anchor closed it opens a new one, so an anchor who leaves early still sees
// the fans and points gained.
TEST_F(PrepareScreenTest, EndFiguresShowInTheEndPanelAndALateDeliveryOpensANewOne) {
  auto prepare = openOnTheAir();
  ASSERT_TRUE(prepare);
  base::ScopedManualClock clock;
  const ZunoEndFigures first{"01:02:03", "1.5万", 0, 0};
  stop_(first);
  auto end = prepare->endView();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->className(), "ZunoLiveEndView");
  EXPECT_EQ(end->superview(), prepare->view());
  EXPECT_EQ(end->frame(), prepare->view()->bounds());
  EXPECT_TRUE(prepare->topView()->isHidden());
  EXPECT_TRUE(prepare->bottomView()->isHidden());
  EXPECT_EQ(end->timeTextLbl()->text(), "本次直播时长");
  EXPECT_EQ(end->timeLbl()->text(), "01:02:03");
  EXPECT_EQ(end->figureText(610), "1.5万");
  EXPECT_EQ(end->figureText(611), "0");
  const ZunoEndFigures second{"01:02:03", "1.5万", 12, 300};
  stop_(second);
  EXPECT_EQ(prepare->endView(), end) << "one panel, updated";
  EXPECT_EQ(end->figureText(611), "12");
  EXPECT_EQ(end->figureText(612), "300");
  EXPECT_EQ(end->timeLbl()->text(), "01:02:03");

  // Return at a desktop presses the panel's single "返回", as a tap does.
  window_->sendReturn();
  clock.advance(1);
  EXPECT_FALSE(end->superview());
  end.reset();
  EXPECT_FALSE(prepare->endView());
  EXPECT_FALSE(prepare->topView()->isHidden());
  EXPECT_FALSE(prepare->bottomView()->isHidden());
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().accessKey() == std::nullopt) << "still logged in";

  stop_(second);
  auto late = prepare->endView();
  ASSERT_TRUE(late) << "figures after the close open a new panel";
  EXPECT_EQ(late->figureText(611), "12");
  EXPECT_EQ(late->figureText(612), "300");
  EXPECT_EQ(prepare->figureDeliveries(), 3u);
}

// The end panel lies over the prepare screen and takes its keys: Return and Escape each press
// its "返回", once however often they come, and the screen's bars come back.
TEST_F(PrepareScreenTest, ReturnAndEscapeEachPressTheEndPanelsBackButton) {
  auto prepare = openOnTheAir();
  ASSERT_TRUE(prepare);
  base::ScopedManualClock clock;
  for (const auto key : {ui::KeyCommand::Return, ui::KeyCommand::Escape}) {
    SCOPED_TRACE(key == ui::KeyCommand::Return ? "Return" : "Escape");
    stop_({"00:10:00", "3", 0, 0});
    auto end = prepare->endView();
    ASSERT_TRUE(end);
    EXPECT_TRUE(window_->sendKeyCommand(key));
    EXPECT_TRUE(window_->sendKeyCommand(key)) << "the panel let the key through";
    clock.advance(1);
    EXPECT_FALSE(end->superview());
    EXPECT_FALSE(prepare->topView()->isHidden());
    EXPECT_FALSE(prepare->bottomView()->isHidden());
  }
}

// ---- the share panel's targets

class PrepareShareTest : public PrepareScreenTest {
 protected:
  void SetUp() override {
    PrepareScreenTest::SetUp();
    for (auto* sdk :
         {&ZunoWXApiManager::sdk(), &ZunoWeiboApiManager::sdk(), &ZunoQQApiManager::sdk()}) {
      sdk->registerApp(sdk->name() + "-test");
      apps_.push_back(std::make_shared<sdk::RecordingShareApp>(sdk->name()));
      sdk->setBackend(apps_.back());
    }
  }
  void TearDown() override {
    for (auto* sdk :
         {&ZunoWXApiManager::sdk(), &ZunoWeiboApiManager::sdk(), &ZunoQQApiManager::sdk()})
      sdk->setBackend(nullptr);
    ZunoShareManager::resetManager();
    PrepareScreenTest::TearDown();
  }
  sdk::RecordingShareApp& wechat() { return *apps_[0]; }
  sdk::RecordingShareApp& weibo() { return *apps_[1]; }
  sdk::RecordingShareApp& qq() { return *apps_[2]; }
  size_t sentAll() { return wechat().sent().size() + weibo().sent().size() + qq().sent().size(); }

  std::vector<std::shared_ptr<sdk::RecordingShareApp>> apps_;
};

TEST_F(PrepareShareTest, EachTargetSendsTheRoomToItsApp) {
  auto prepare = open();
  auto info = ZunoLiveConfig::sharedConfig().roomInfo();
  info->title = "晚间聊天";
  info->uname = "小白";
  info->face = site_.http().origin() + "/none.png";
  const std::string page = ZunoServiceHosts::base(ZunoSite::Live) + "/" +
                           std::to_string(sitesim::SiteState::kDemoRoomId);
  // QQ answers at once: chat (533) and QZone (536) differ by their flag.
  prepare->prepareShareWithType(533);
  prepare->prepareShareWithType(536);
  const auto toQQ = qq().sent();
  ASSERT_EQ(toQQ.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    const base::Value& news = toQQ[i]["message"];
    EXPECT_EQ(news["title"].string(), "#祖诺祖诺直播# 晚间聊天");
    EXPECT_EQ(news["description"].string(), "播主：小白");
    EXPECT_EQ(news["url"].string(), page);
    EXPECT_EQ(news["previewImageURL"].string(), info->face);
    EXPECT_EQ(news["cflag"].intValue(), i == 0 ? 4 : 1);
  }
  // WeChat: chat (534) and moments (537); Weibo (535).
  prepare->prepareShareWithType(534);
  prepare->prepareShareWithType(537);
  prepare->prepareShareWithType(535);
  ASSERT_TRUE(ZunoShellTestSite::waitFor(
      [&] { return wechat().sent().size() == 2 && weibo().sent().size() == 1; }));
  std::vector<int64_t> scenes;
  for (const auto& message : wechat().sent()) {
    scenes.push_back(message["scene"].intValue());
    EXPECT_EQ(message["message"]["title"].string(), "#祖诺祖诺直播# 晚间聊天");
    EXPECT_EQ(message["message"]["mediaObject"]["videoUrl"].string(), page);
  }
  std::sort(scenes.begin(), scenes.end());
  EXPECT_EQ(scenes, (std::vector<int64_t>{0, 1}));
  const auto toWeibo = weibo().sent();
  EXPECT_NE(toWeibo[0]["message"]["text"].string().find("晚间聊天"), std::string::npos);
  // A tag outside the panel's five sends nothing.
  prepare->prepareShareWithType(538);
  prepare->prepareShareWithType(532);
  drain(0.3);
  EXPECT_EQ(sentAll(), 5u);
}

TEST_F(PrepareShareTest, AnUntitledRoomOfNoNameSharesAsMine) {
  auto prepare = open();
  auto info = ZunoLiveConfig::sharedConfig().roomInfo();
  info->title.clear();
  info->uname.clear();
  prepare->prepareShareWithType(533);
  const auto sent = qq().sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["message"]["title"].string(), "#祖诺祖诺直播# 我的直播间");
  EXPECT_EQ(sent[0]["message"]["description"].string(), "播主：我");
}

TEST_F(PrepareShareTest, WithoutARoomNothingIsSharedAndTheShareButtonIsResetAnyway) {
  auto prepare = open();
  auto button = prepare->bottomView()->optionButton(ZunoPrepareBottomView::kShareTag);
  button->setSelected(true);
  button->setTransform(gfx::AffineTransform::rotation(-M_PI / 2));
  ZunoLiveConfig::sharedConfig().setLiveRoomId(std::nullopt);
  prepare->prepareShareWithType(533);
  EXPECT_EQ(hudText(), "您还没有开通直播间");
  EXPECT_FALSE(button->isSelected());
  EXPECT_EQ(button->transform(), gfx::AffineTransform::identity());
  drain(0.3);
  EXPECT_EQ(sentAll(), 0u);
}

// A tap on a target in the panel: the button shows selected, 0.3 s later the room goes to the
// app and the panel is gone at once, without a fade.
TEST_F(PrepareShareTest, ATapOnATargetSharesAfterItsPauseAndRemovesThePanel) {
  auto prepare = open();
  base::ScopedManualClock clock;
  auto shareButton = prepare->bottomView()->optionButton(ZunoPrepareBottomView::kShareTag);
  tapOn(*shareButton);
  clock.advance(ZunoPrepareViewController::kPanelDelay + 0.01);
  auto panel = prepare->shareView();
  ASSERT_TRUE(panel);
  clock.advance(0.4);
  auto target = panel->button(533);
  tapOn(*target);
  EXPECT_TRUE(target->isSelected());
  clock.advance(0.29);
  EXPECT_EQ(qq().sent().size(), 0u);
  EXPECT_TRUE(panel->superview());
  clock.advance(0.02);
  EXPECT_EQ(qq().sent().size(), 1u);
  EXPECT_FALSE(panel->superview());
  panel.reset();
  EXPECT_FALSE(prepare->shareView());
  EXPECT_FALSE(shareButton->isSelected());
}

// The share panel and the scene-type popup cover the screen while open: Escape closes the
// open one, resets its button, and is no more the screen's once it has closed.
TEST_F(PrepareShareTest, EscapeClosesTheOpenPanelAndOnlyIt) {
  auto prepare = open();
  base::ScopedManualClock clock;
  struct Case {
    const char* name;
    int64_t tag;
    std::function<bool()> open;
  };
  const Case cases[] = {
      {"share panel", ZunoPrepareBottomView::kShareTag,
       [&] { return prepare->shareView() != nullptr; }},
      {"scene-type popup", ZunoPrepareBottomView::kClearTag,
       [&] { return prepare->clearView() != nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto button = prepare->bottomView()->optionButton(c.tag);
    tapOn(*button);
    clock.advance(ZunoPrepareViewController::kPanelDelay + 0.4);
    ASSERT_TRUE(c.open());
    EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
    clock.advance(0.4);
    EXPECT_FALSE(c.open());
    EXPECT_FALSE(button->isSelected());
    EXPECT_EQ(window_->rootViewController(), prepare);
    EXPECT_FALSE(prepare->presentedViewController());
    EXPECT_FALSE(window_->sendKeyCommand(ui::KeyCommand::Escape));
  }
  EXPECT_EQ(sentAll(), 0u);
}

// ---- option buttons, guides, camera

TEST_F(PrepareScreenTest, OptionButtonsOpenTheirPanelsAfterAPauseAndCloseEachOther) {
  auto prepare = open();
  base::ScopedManualClock clock;
  auto bottom = prepare->bottomView();
  auto scene = bottom->optionButton(ZunoPrepareBottomView::kClearTag);
  auto share = bottom->optionButton(ZunoPrepareBottomView::kShareTag);
  // Scene type: the popup comes 0.31 s after the tap.
  tapOn(*scene);
  EXPECT_TRUE(scene->isSelected());
  clock.advance(0.3);
  EXPECT_FALSE(prepare->clearView());
  clock.advance(0.02);
  auto popup = prepare->clearView();
  ASSERT_TRUE(popup);
  EXPECT_EQ(popup->superview(), prepare->view());
  // Share while the popup shows: the popup goes at once, the share panel 0.31 s later.
  tapOn(*share);
  EXPECT_FALSE(prepare->clearView());
  EXPECT_FALSE(popup->superview());
  EXPECT_FALSE(scene->isSelected());
  clock.advance(0.32);
  auto panel = prepare->shareView();
  ASSERT_TRUE(panel);
  // The bar stays in front of the panel.
  const auto& subs = prepare->view()->subviews();
  EXPECT_GT(std::find(subs.begin(), subs.end(), bottom) - subs.begin(),
            std::find(subs.begin(), subs.end(), panel) - subs.begin());
  // Share again: the panel fades out.
  clock.advance(0.4);
  tapOn(*share);
  clock.advance(0.32);
  EXPECT_FALSE(prepare->shareView());
  clock.advance(0.4);
  EXPECT_FALSE(panel->superview());
  // Scene type twice: open, then closed.
  tapOn(*scene);
  clock.advance(0.4);
  ASSERT_TRUE(prepare->clearView());
  tapOn(*scene);
  clock.advance(0.4);
  EXPECT_FALSE(prepare->clearView());
  // A tap on the picture closes what is open.
  tapOn(*share);
  clock.advance(0.4);
  ASSERT_TRUE(prepare->shareView());
  tapAt({ui::Screen::main().bounds().size.width / 2, 300});
  EXPECT_FALSE(prepare->shareView());
  EXPECT_FALSE(share->isSelected());
  clock.advance(1);
}

TEST_F(PrepareScreenTest, TheOrientationOptionClosesThePanelsAndTurnsTheNextBroadcast) {
  auto prepare = open();
  base::ScopedManualClock clock;
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setIsLiveVertical(true);
  auto bottom = prepare->bottomView();
  prepare->createClearView(*bottom->optionButton(ZunoPrepareBottomView::kClearTag));
  ASSERT_TRUE(prepare->clearView());
  tapOn(*bottom->optionButton(ZunoPrepareBottomView::kOrientationTag));
  EXPECT_FALSE(prepare->clearView());
  EXPECT_FALSE(config.isLiveVertical());
  EXPECT_TRUE(prepare->allowAutorotate());
  clock.advance(ZunoPrepareViewController::kRotateDelay + 0.01);
  EXPECT_FALSE(prepare->allowAutorotate());
  EXPECT_EQ(prepare->supportedInterfaceOrientations(),
            ui::maskOf(ui::InterfaceOrientation::LandscapeRight));
  clock.advance(1);
  tapOn(*bottom->optionButton(ZunoPrepareBottomView::kOrientationTag));
  clock.advance(1);
  EXPECT_TRUE(config.isLiveVertical());
  EXPECT_EQ(prepare->supportedInterfaceOrientations(), ui::InterfaceOrientationMaskPortrait);
}

TEST_F(PrepareScreenTest, FlippingTheCameraTwiceLeavesTheStoredOptionsAndTheCameraAsTheyWere) {
  ZunoPreviewCamera::setDeviceProvider([] { return media::CaptureDevice::videoDevices(false); });
  auto& config = ZunoLiveConfig::sharedConfig();
  config.setBarStateArray(base::Value::array({114}));
  auto prepare = open();
  ASSERT_TRUE(prepare->camera());
  const auto first = prepare->camera()->activeCamera();
  auto flip = prepare->topView()->flipBtn();
  prepare->cameraFlipClick(*flip);
  EXPECT_DOUBLE_EQ(flip->alpha(), 1.0);
  auto storedTags = [&] {
    std::vector<int64_t> tags;
    const base::Value stored = config.barStateArray();
    for (const auto& t : stored.arrayItems())
      tags.push_back(t.intValue());
    return tags;
  };
  EXPECT_EQ(storedTags(), (std::vector<int64_t>{114, 152}));
  EXPECT_NE(prepare->camera()->activeCamera(), first);
  prepare->cameraFlipClick(*flip);
  EXPECT_EQ(storedTags(), (std::vector<int64_t>{114}));
  EXPECT_EQ(prepare->camera()->activeCamera(), first);
  // The room's own flip reaches the preview behind it, under the notification's given name.
  base::NotificationCenter::defaultCenter().post("ZunoLivePreviewCameraFilpNotification", nullptr,
                                                 base::Value::dictionary());
  drain(0.1);
  EXPECT_NE(prepare->camera()->activeCamera(), first);
  ZunoPreviewCamera::setDeviceProvider(nullptr);
}

// The first prepare screen after installation: the user-centre guide, then the scene-type
// overlay whose hole opens the popup; neither comes again.
TEST_F(PrepareScreenTest, TheFirstRunGuidesLeadToTheScenePopupOnce) {
  auto prepare = openFirstRun();
  auto& config = ZunoLiveConfig::sharedConfig();
  base::ScopedManualClock clock;
  auto guide = shown<ZunoPrepareGuideView>(*prepare->view());
  ASSERT_TRUE(guide);
  EXPECT_TRUE(config.isUserCenterGuide());
  EXPECT_FALSE(shown<ZunoGuideMaskView>(*prepare->view()));
  tapOn(*guide);
  clock.advance(0.1);
  EXPECT_FALSE(guide->superview());
  auto mask = shown<ZunoGuideMaskView>(*prepare->view());
  ASSERT_TRUE(mask);
  EXPECT_TRUE(config.isClearGuide());
  // The hole sits over the scene-type button; a tap beside it does nothing.
  auto scene = prepare->bottomView()->optionButton(ZunoPrepareBottomView::kClearTag);
  const gfx::Rect hole = mask->maskRect();
  const gfx::Rect cell = scene->superview()->convertRectTo(scene->superview()->bounds(), nullptr);
  EXPECT_NEAR(hole.midX(), cell.midX(), 1);
  tapAt({hole.midX(), hole.y() - 100});
  clock.advance(0.5);
  EXPECT_TRUE(mask->superview());
  EXPECT_FALSE(prepare->clearView());
  tapAt({hole.midX(), hole.midY()});
  clock.advance(0.5);
  EXPECT_FALSE(mask->superview());
  EXPECT_TRUE(scene->isSelected());
  EXPECT_TRUE(prepare->clearView());
  // A later screen shows neither guide.
  auto again = std::make_shared<ZunoPrepareViewController>();
  window_->setRootViewController(again);
  EXPECT_FALSE(shown<ZunoPrepareGuideView>(*again->view()));
  EXPECT_FALSE(shown<ZunoGuideMaskView>(*again->view()));
  clock.advance(1);
}

// At a desktop Escape ends each first-run guide as the anchor's tap does: the user-centre guide
// goes and the scene-type guide follows; that one goes too, without opening the popup its hole
// opens.
TEST_F(PrepareScreenTest, EscapeTakesEachFirstRunGuideAway) {
  auto prepare = openFirstRun();
  base::ScopedManualClock clock;
  auto guide = shown<ZunoPrepareGuideView>(*prepare->view());
  ASSERT_TRUE(guide);
  EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
  clock.advance(0.1);
  EXPECT_FALSE(guide->superview());
  auto mask = shown<ZunoGuideMaskView>(*prepare->view());
  ASSERT_TRUE(mask);
  EXPECT_TRUE(window_->sendKeyCommand(ui::KeyCommand::Escape));
  clock.advance(0.5);
  EXPECT_FALSE(mask->superview());
  EXPECT_FALSE(prepare->clearView());
  EXPECT_FALSE(prepare->bottomView()->optionButton(ZunoPrepareBottomView::kClearTag)->isSelected());
}

// ---- the network tip

TEST_F(PrepareScreenTest, AStartWithoutANetworkSaysSoAndSendsNothing) {
  auto prepare = open();
  site_.http().clearRequests();
  ProgressHUD::dismissWithoutAnimation();
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(false);
  prepare->prepareToPlayLive();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return !prepare->isStartingBroadcast(); }));
  EXPECT_EQ(hudText(), "无网络连接");
  EXPECT_TRUE(site_.http().requestsTo("/live/assistant/live_status_mng").empty());
  EXPECT_EQ(liveRooms_, 0);
  ZunoLiveConfig::sharedConfig().setHasReachableNetwork(true);
}

}  // namespace
