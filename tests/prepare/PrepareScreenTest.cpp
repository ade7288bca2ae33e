// The prepare screen against the site simulator: the room information states, the title rules
// and update, the scene type, the start gates in order, the push address with each refusal and
// the CDN node switch, and the end figures.
#include <gtest/gtest.h>

#include "app/ZunoAppDelegate.h"
#include "app/ZunoWindow.h"
#include "app/ZunoAppNavigator.h"
#include "navigation/ZunoNavigator.h"
#include "platform/media/CapturePermission.h"
#include "prepare/ZunoPrepareViewController.h"
#include "model/ZunoLiveRoomInfo.h"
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
      std::function<void(const base::Value&)> onStopped) override {
    ++liveRooms;
    stop = std::move(onStopped);
    return std::make_shared<int>(0);
  }
  int userCentres = 0;
  int attestations = 0;
  int liveRooms = 0;
  std::function<void(const base::Value&)> stop;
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
  void TearDown() override {
    ZunoLiveConfig::setCameraAuthorizationSource(nullptr);
  }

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

  ZunoShellTestSite site_;
  std::shared_ptr<ZunoWindow> window_;
  std::shared_ptr<RecordingNavigator> navigator_ = std::make_shared<RecordingNavigator>();
  const int& attestations_ = navigator_->attestations;
  const int& liveRooms_ = navigator_->liveRooms;
  std::function<void(const base::Value&)>& stop_ = navigator_->stop;
};

TEST(PrepareTitleRulesTest, TitlesAreCheckedOnWholeCharacters) {
  struct Case {
    std::string text;
    bool emoji;
  };
  const std::vector<Case> cases = {
      {"我的直播间", false},
      {"1\u20E3", true},            // keycap
      {"\u00A9", true},             // alone
      {"\u00A9\uFE0F", false},      // two units, the second not a keycap
      {"\U0001F600", true},         // grinning face
      {"\U0001F914", false},        // above the pictograph range
      {"\u2600", true},             // sun
      {"abc\U0001F600def", true},
      {"\U0001F468\u200D\U0001F469", true},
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

TEST_F(PrepareScreenTest, ATitleUpdateIsStoredAndARefusalEmptiesTheField) {
  auto prepare = open();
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
  script("/live/assistant/live_status_mng",
         sitesim::JsonEnvelope::ok({{"addr", "rtmp://127.0.0.1/live"}, {"provider", "x"}}).reply());
  ZunoLiveConfig::sharedConfig().setRtmpUrl(std::nullopt);
  prepare->prepareToPlayLive();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return hudText() == "直播地址获取失败，请稍后再试"; }))
      << hudText();
  EXPECT_EQ(liveRooms_, 0);
  EXPECT_FALSE(ZunoLiveConfig::sharedConfig().rtmpUrl());
}

TEST_F(PrepareScreenTest, TheCdnSwitchTakesAGoodNodeAndKeepsTheAddressOtherwise) {
  struct Case {
    const char* name;
    std::optional<sitesim::Reply> cdn;
    bool switched;
  };
  const std::string node = "rtmp://10.0.0.9/live/abc";
  std::vector<Case> cases;
  cases.push_back({"good", sitesim::Reply::text(node + "\r\n"), true});
  cases.push_back({"blanks inside", sitesim::Reply::text("rtmp://10.0.0.9/ live/\tabc \r\n"), true});
  cases.push_back({"bad", sitesim::Reply::text("http://evil.example/x"), false});
  cases.push_back({"no stream", sitesim::Reply::text("rtmp://127.0.0.1:1/"), false});
  cases.push_back({"failed", sitesim::Reply::withStatus(500), false});
  auto prepare = open();
  for (auto& c : cases) {
    site_.http().clearScripts();
    script("/live/assistant/live_status_mng",
           sitesim::JsonEnvelope::ok(
               {{"addr", "rtmp://127.0.0.1/live"}, {"code", "key1"}, {"provider", "live"}})
               .reply());
    script("/cdn", *c.cdn);
    script("/cdn/", *c.cdn);
    const int before = liveRooms_;
    prepare->prepareToPlayLive();
    ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return liveRooms_ == before + 1; })) << c.name;
    EXPECT_EQ(ZunoLiveConfig::sharedConfig().rtmpUrl(),
              c.switched ? node : std::string("rtmp://127.0.0.1/live/key1"))
        << c.name;
  }
}

TEST_F(PrepareScreenTest, OtherProvidersStartAtOnceAndTheGiftTableIsStored) {
  auto prepare = open();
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

TEST_F(PrepareScreenTest, EndFiguresUpdateOneViewAndLateOnesAfterCloseChangeNothing) {
  auto prepare = open();
  script("/live/assistant/live_status_mng",
         sitesim::JsonEnvelope::ok({{"addr", "rtmp://127.0.0.1/live"}, {"code", "k"}}).reply());
  prepare->prepareToPlayLive();
  ASSERT_TRUE(ZunoShellTestSite::waitFor([&] { return liveRooms_ == 1; }));
  base::Value first = base::Value::dictionary(
      {{"time", "00:01:02"}, {"viewer", "5"}, {"fans", 0}, {"rcost", 0}});
  stop_(first);
  auto end = prepare->endView();
  ASSERT_TRUE(end);
  EXPECT_TRUE(prepare->topView()->isHidden());
  base::Value second = base::Value::dictionary(
      {{"time", "00:01:02"}, {"viewer", "5"}, {"fans", 3}, {"rcost", -4}});
  stop_(second);
  EXPECT_EQ(prepare->endView(), end);
  EXPECT_EQ(end->valueLabel(2)->text(), "3");
  EXPECT_EQ(end->valueLabel(3)->text(), "0");
  end->backClick();
  EXPECT_FALSE(end->superview());
  end.reset();
  EXPECT_FALSE(prepare->endView());
  EXPECT_FALSE(prepare->topView()->isHidden());
  stop_(second);
  EXPECT_FALSE(prepare->endView());
}

}  // namespace
