/*
 * Renders room panels over a gradient backdrop in the simulated site's window and compares the
 * whole window with reference PNGs through matchesReference. SetUp checks that the site started
 * and lays the backdrop first, under every later view. Each test seeds the site or shared config
 * and adds its views. It then shows them under a manual clock, and settle runs the animations to
 * their end and lays out before the comparison. The music test resets the shared player and
 * library before its expectation.
 */
#include <gtest/gtest.h>

#include "model/ZunoLiveConfig.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/Clock.h"
#include "platform/gfx/ImageContext.h"
#include "platform/media/MusicLibrary.h"
#include "platform/ui/ImageView.h"
#include "room_panels/ZunoHoriDanmuSettingView.h"
#include "room_panels/ZunoLiveFansCell.h"
#include "room_panels/ZunoLiveKeywordView.h"
#include "room_panels/ZunoLiveMoreOptionView.h"
#include "room_panels/ZunoLiveTabTopBar.h"
#include "room_panels/ZunoLiveToolBarView.h"
#include "room_panels/ZunoLiveTopicView.h"
#include "room_panels/ZunoMusicPlayerView.h"
#include "room_panels/ZunoTopicView.h"
#include "room_panels/ZunoVertBeautySettingView.h"
#include "tests/music/MusicTone.h"
#include "tests/user_centre/UserInfoTestSite.h"

namespace {

// A stand-in for the camera picture the panels slide over.
gfx::ImagePtr backdrop(gfx::Size size) {
  // The backdrop is drawn at scale 2 as a vertical gradient over the given height.
  return gfx::ImageContext::draw(size, 2, [size](gfx::Canvas& c) {
    const gfx::GradientStop stops[] = {{0, gfx::Color::rgb(58, 92, 120)},
                                       {1, gfx::Color::rgb(170, 140, 110)}};
    c.drawLinearGradient(stops, {0, 0}, {0, size.height});
  });
}

class PanelPicturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(site_.started()) << site_.error();
    auto picture = std::make_shared<ui::ImageView>(backdrop(site_.window->bounds().size));
    picture->setFrame(site_.window->bounds());
    site_.window->addSubview(picture);
  }
  void settle(base::ScopedManualClock& clock) {
    // 20 steps of 0.05 s make 1 s, taken in small steps so animations pass through their frames to
    // their end.
    for (int i = 0; i < 20; ++i)
      clock.advance(0.05);
    site_.window->layoutIfNeeded();
  }
  UserInfoTestSite site_;
};

TEST_F(PanelPicturesTest, KeywordPanelMatchesItsPicture) {
  {
    std::lock_guard lock(site_.state().mutex());
    site_.state().shieldKeywords[sitesim::SiteState::kDemoRoomId] = {"广告", "刷屏", "剧透"};
  }
  auto panel = ZunoLiveKeywordView::make(0);
  panel->setFrame(site_.window->bounds());
  site_.window->addSubview(panel);
  // The panel must list the three keywords before the picture is taken.
  ASSERT_TRUE(site_.waitFor([&] { return panel->keywordArray().size() == 3; }));
  base::ScopedManualClock clock;
  panel->showInView();
  settle(clock);
  EXPECT_TRUE(matchesReference(*site_.window, "tests/room_panels/reference/keywords.png"));
}

TEST_F(PanelPicturesTest, TopicPickerAndWatermarkMatchTheirPicture) {
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  ZunoLiveConfig::sharedConfig().setCurrentLiveTopic(std::string("聊天"));
  auto picker = ZunoLiveTopicView::make(0);
  picker->setFrame(site_.window->bounds());
  site_.window->addSubview(picker);
  ASSERT_TRUE(site_.waitFor([&] { return !picker->topicArray().empty(); }));
  base::ScopedManualClock clock;
  picker->showInView();
  // The watermark as the room shows it, brought back from video pixels to points.
  auto mark = ZunoTopicView::watermarkForTopic("聊天", 187.5);
  const auto scale = ZunoTopicView::videoScale();
  mark->setTransform(gfx::AffineTransform::scale(1 / scale.sx, 1 / scale.sy));
  mark->setCenter({mark->center().x / scale.sx, mark->center().y / scale.sy});
  site_.window->addSubview(mark);
  settle(clock);
  EXPECT_TRUE(matchesReference(*site_.window, "tests/room_panels/reference/topics.png"));
}

TEST_F(PanelPicturesTest, SettingPanelsMatchTheirPicture) {
  ZunoLiveConfig::sharedConfig().setBeautyNum(0.5);
  base::ScopedManualClock clock;
  auto beauty = ZunoVertBeautySettingView::make();
  beauty->showFromView(site_.window, 1.0, true);
  auto comments = ZunoHoriDanmuSettingView::make();
  comments->showFromView(site_.window, 1.0, true);
  settle(clock);
  EXPECT_TRUE(matchesReference(*site_.window, "tests/room_panels/reference/settings.png"));
}

TEST_F(PanelPicturesTest, TitleBarAndRankingRowsMatchTheirPicture) {
  // Resets the bar's first-selection state before making it, then selects index 2, the third
  // title.
  ZunoLiveTabTopBar::resetFirstSelectionForTesting();
  auto bar = ZunoLiveTabTopBar::make({"互动", "七日榜", "粉丝榜"});
  bar->setFrame({0, 300, 375, 40});
  bar->setSelectedTitleIndex(2);
  site_.window->addSubview(bar);
  const char* names[] = {"铁粉", "夜猫子", "老观众", "路过的", "十一名"};
  const int64_t rows[] = {0, 1, 2, 3, 10};
  for (int i = 0; i < 5; ++i) {
    auto cell = std::make_shared<ZunoLiveFansCell>();
    // Cells are stacked 27 points apart from y = 340: 340, 367, 394, 421, 448.
    cell->setFrame({0, 340.0 + 27 * i, 375, 27});
    cell->setBackgroundColor(gfx::Color::whiteColor());
    cell->layoutIfNeeded();
    cell->fans = std::make_shared<ZunoLiveFans>();
    cell->fans->medal_name = "演示";
    // Levels run 12, 10, 8, 6, 4; colors alternate between two values, and only the third cell has
    // wear set.
    cell->fans->level = 12 - 2 * i;
    cell->fans->uname = names[i];
    cell->fans->color = i % 2 ? 0x5896de : 0xff86b2;
    cell->imageIndex = rows[i];
    cell->wear = i == 2;
    cell->updateData();
    site_.window->addSubview(cell);
  }
  base::ScopedManualClock clock;
  settle(clock);
  EXPECT_TRUE(matchesReference(*site_.window, "tests/room_panels/reference/ranking.png"));
}

TEST_F(PanelPicturesTest, ToolBarWithTheOpenFanMatchesItsPicture) {
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  ZunoLiveConfig::sharedConfig().setBeautyNum(1.0);
  auto bar = ZunoLiveToolBarView::make();
  bar->setFrame({0, 667 - 56, 375, 56});
  site_.window->addSubview(bar);
  base::Value list = base::Value::array();
  // A one-entry bar state list, 150, is set in the shared config before the fan is shown.
  list.push(base::Value(150));
  ZunoLiveConfig::sharedConfig().setBarStateArray(list);
  auto fan = ZunoLiveMoreOptionView::make();
  fan->setClipsToBounds(true);
  fan->setCornerRadius(20);
  // 375 × 5.5 / 6 = 343.75, the center of the last of six 62.5-wide slots. The 40-wide fan starts
  // at 323.75, and its top is 412, so its bottom is 5 points above the screen's bottom.
  const double moreCentre = 375.0 * 5.5 / 6;
  fan->setFrame({moreCentre - 20, 667 - 5 - 250, 40, 250});
  // Inserted below the bar, so the bar draws over the part of the fan they share.
  site_.window->insertSubviewBelow(fan, bar.get());
  base::ScopedManualClock clock;
  fan->showInView();
  settle(clock);
  EXPECT_TRUE(matchesReference(*site_.window, "tests/room_panels/reference/toolbar.png"));
}

TEST_F(PanelPicturesTest, MusicPanelMatchesItsPicture) {
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  testsupport::TempDir folder;
  writeTone(folder.path() / "1.wav", 65, "晚风");
  writeTone(folder.path() / "2.wav", 5, "Morning Tea");
  writeTone(folder.path() / "3.wav", 187, "小城故事");
  media::MusicLibrary::setLibraryDirectory(folder.path());
  auto panel = ZunoMusicPlayerView::make(0);
  panel->setFrame(site_.window->bounds());
  site_.window->addSubview(panel);
  base::ScopedManualClock clock;
  panel->showInView();
  // The first song is current (marked) but not playing.
  panel->reloadDate();
  settle(clock);
  // The result is kept so that the shared player, its delegate and the library are reset before
  // the expectation, whatever the comparison gave.
  const bool matches = matchesReference(*site_.window, "tests/room_panels/reference/music.png");
  ZunoMusicPlayer::sharedMusicManager().releaseMusicPlayer();
  ZunoMusicPlayer::sharedMusicManager().setDelegate({});
  media::MusicLibrary::setLibraryDirectory({});
  EXPECT_TRUE(matches);
}

}  // namespace
