/*
 * Tests the music panel against the shared ZunoMusicPlayer and a library folder of generated
 * tones. SetUp and TearDown reset the shared player base config, release the player and clear its
 * delegate. They also point the library at a temporary Music folder and later back to empty, so
 * nothing from one test reaches the next. openPanel attaches a panel to a 375×667 host, shows it,
 * lets 0.3 s of manual clock pass and lays it out. Cases cover an empty library, song lengths and
 * the current mark, the mark's animation, play-mode cycling, delegate removal, and layout by
 * direction.
 */
#include <gtest/gtest.h>

#include "model/ZunoLiveConfig.h"
#include "model/ZunoMusicPlayerConfig.h"
#include "model/ZunoPlayerBaseConfig.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/media/MusicLibrary.h"
#include "platform/ui/Window.h"
#include "room_panels/ZunoMusicPlayerCell.h"
#include "room_panels/ZunoMusicPlayerView.h"
#include "tests/music/MusicTone.h"
#include "tests/room_panels/PanelTestHome.h"

namespace {

// Counts dismiss callbacks from the panel.
class Room : public ZunoMusicPlayerViewDelegate {
 public:
  void musicPlayerViewDismiss() override { ++dismissed; }
  int dismissed = 0;
};

class MusicPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZunoPlayerBaseConfig::resetSharedForTesting();
    std::filesystem::create_directories(music_);
    media::MusicLibrary::setLibraryDirectory(music_);
    // The player is a singleton, so any songs or panel delegate left by an earlier test are
    // dropped before this test makes its panel.
    player().releaseMusicPlayer();
    player().setDelegate({});
  }
  void TearDown() override {
    player().releaseMusicPlayer();
    player().setDelegate({});
    media::MusicLibrary::setLibraryDirectory({});
    ZunoPlayerBaseConfig::resetSharedForTesting();
  }
  static ZunoMusicPlayer& player() { return ZunoMusicPlayer::sharedMusicManager(); }
  std::shared_ptr<ZunoMusicPlayerView> openPanel(uint64_t direction = 0) {
    auto panel = ZunoMusicPlayerView::make(direction);
    panel->setDelegate(room_);
    panel->setFrame(host_->bounds());
    host_->addSubview(panel);
    panel->showInView();
    // The show animation gets 0.3 s of manual clock before layout, so frames are read at their
    // final positions.
    home_.clock.advance(0.3);
    panel->layoutIfNeeded();
    return panel;
  }

  PanelTestHome home_;
  testsupport::TempDir folder_;
  // folder_ is declared before music_, so the temporary folder exists before its Music path is
  // built from it.
  std::filesystem::path music_ = folder_.path() / "Music";
  std::shared_ptr<ui::View> host_ = ui::View::make({0, 0, 375, 667});
  std::shared_ptr<Room> room_ = std::make_shared<Room>();
};

TEST_F(MusicPanelTest, EmptyLibraryNamesTheMusicFolderAndDisablesTheBar) {
  // Empties the Music folder, leaving it present but with no songs.
  std::filesystem::remove_all(music_);
  std::filesystem::create_directories(music_);
  auto panel = openPanel();
  ASSERT_TRUE(panel->emptyLabel());
  // The empty message contains the music folder's path.
  EXPECT_NE(panel->emptyLabel()->text().find(music_.string()), std::string::npos);
  EXPECT_FALSE(panel->tableView());
  EXPECT_TRUE(panel->controlView()->disabled());
  EXPECT_FALSE(panel->controlView()->nextBtn()->isEnabled());
}

TEST_F(MusicPanelTest, SongsAreListedWithTheirLengthsAndTheCurrentOneIsMarked) {
  writeTone(music_ / "1.wav", 65.4, "a");
  writeTone(music_ / "2.wav", 5, "b");
  auto panel = openPanel();
  ASSERT_EQ(panel->musicArray().size(), 2u);
  // Lengths read as minutes:seconds with the fraction dropped: 65.4 s gives "1:05" and 5 s gives
  // "0:05".
  EXPECT_EQ(panel->musicArray()[0].musicLength, "1:05");
  EXPECT_EQ(panel->musicArray()[1].musicLength, "0:05");
  EXPECT_FALSE(panel->controlView()->disabled());

  // Next moves the current song from 0 to 1, and the isPlaying flags follow.
  panel->didPlayNextItem();
  EXPECT_EQ(player().current(), 1);
  EXPECT_FALSE(panel->musicArray()[0].isPlaying);
  EXPECT_TRUE(panel->musicArray()[1].isPlaying);
  panel->tableView()->layoutIfNeeded();
  auto cell =
      std::dynamic_pointer_cast<ZunoMusicPlayerCell>(panel->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(cell->isPlaying());
  EXPECT_EQ(cell->titleLabel()->textColor(), ZunoMusicPlayerCell::kPlayingColor);
  // In order, the previous of the first song is the last.
  panel->didPlayLastItem();
  panel->didPlayLastItem();
  EXPECT_EQ(player().current(), 1);
}

// The current song's mark is an animation: its pictures follow one another on the clock while
// the row is on screen, also after the panel was closed and opened again.
TEST_F(MusicPanelTest, TheCurrentSongsMarkIsAnimatedWhileItIsOnScreen) {
  writeTone(music_ / "1.wav", 3, "a");
  writeTone(music_ / "2.wav", 3, "b");
  // The window is made key and visible so the row counts as on screen, which the animation needs.
  auto window = std::make_shared<ui::Window>(host_->bounds());
  window->addSubview(host_);
  window->makeKeyAndVisible();
  auto panel = openPanel();
  panel->reloadDate();
  panel->tableView()->layoutIfNeeded();
  auto cell =
      std::dynamic_pointer_cast<ZunoMusicPlayerCell>(panel->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(cell);
  auto mark = cell->playingImage();
  ASSERT_FALSE(mark->isHidden());
  ASSERT_EQ(mark->animationImages().size(),
            static_cast<size_t>(ZunoMusicPlayerCell::kPlayingFrameCount));
  // Each advance of perPicture, a cycle divided by the frame count, moves the mark on by one
  // picture.
  const double perPicture =
      ZunoMusicPlayerCell::kPlayingCycle / ZunoMusicPlayerCell::kPlayingFrameCount;
  auto seen = [&] {
    std::vector<gfx::ImagePtr> pictures;
    for (int i = 0; i < ZunoMusicPlayerCell::kPlayingFrameCount; ++i) {
      pictures.push_back(mark->displayedImage());
      home_.clock.advance(perPicture);
    }
    return pictures;
  };
  EXPECT_EQ(seen(), mark->animationImages()) << "each picture in turn";
  // After kPlayingFrameCount advances, one full cycle, the first picture shows again.
  EXPECT_EQ(mark->displayedImage(), mark->animationImages().front()) << "and round again";

  // Dismissing and waiting 0.3 s takes the panel off screen, and the mark stops animating.
  panel->dismiss();
  home_.clock.advance(0.3);
  EXPECT_FALSE(mark->isAnimating()) << "off screen it costs nothing";
  // Adding the panel back and showing it again restarts the same mark's animation.
  host_->addSubview(panel);
  panel->showInView();
  home_.clock.advance(0.3);
  EXPECT_TRUE(mark->isAnimating());
  // The mark of a row that is no longer the current song goes.
  panel->didPlayNextItem();
  panel->tableView()->layoutIfNeeded();
  auto first =
      std::dynamic_pointer_cast<ZunoMusicPlayerCell>(panel->tableView()->cellForRow({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->playingImage()->isHidden());
  EXPECT_FALSE(first->playingImage()->isAnimating());
  window->setHidden(true);
}

TEST_F(MusicPanelTest, ModeButtonCyclesThePersistedModeAndPanelStopsHearingThePlayer) {
  writeTone(music_ / "1.wav", 1, "a");
  auto panel = openPanel();
  // After SetUp resets the config, the mode starts at 0; each tap moves it one step through three
  // modes: 1, 2, then back to 0.
  for (uint64_t expected : {1u, 2u, 0u}) {
    panel->controlView()->playModeBtn()->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    EXPECT_EQ(ZunoMusicPlayerConfig::sharedConfig().playerMode(), expected);
  }
  // An open panel is the player's delegate; removeNoticfiation leaves the player with none.
  EXPECT_EQ(player().delegate().get(), static_cast<ZunoMusicPlayerDelegate*>(panel.get()));
  panel->removeNoticfiation();
  EXPECT_FALSE(player().delegate());
}

TEST_F(MusicPanelTest, BarLayoutAndDockingFollowTheDirection) {
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(true);
  auto portrait = openPanel(0);
  // In portrait the content docks to the bottom, 260 high: 667 − 260 = 407.
  EXPECT_NEAR(portrait->contentView()->frame().y(), 667 - 260, 1e-9);
  // gap = (375 − 30 − 160) / 4 = 46.25, so lastBtn sits at 15 + 32 + 46.25 = 93.25.
  const double gap = (375 - 30 - 160) / 4.0;
  EXPECT_NEAR(portrait->controlView()->lastBtn()->frame().x(), 15 + 32 + gap, 1e-9);
  ZunoLiveConfig::sharedConfig().setIsLiveVertical(false);
  auto landscape = openPanel(1);
  // In landscape the content is 220 wide and the gap is a fixed 12.5, putting lastBtn at 59.5.
  EXPECT_NEAR(landscape->contentView()->frame().width(), 220, 1e-9);
  EXPECT_NEAR(landscape->controlView()->lastBtn()->frame().x(), 15 + 32 + 12.5, 1e-9);
}

}  // namespace
