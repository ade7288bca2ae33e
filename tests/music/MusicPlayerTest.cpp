#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>

#include "model/ZunoMusicPlayerConfig.h"
#include "music/ZunoMusicModel.h"
#include "music/ZunoMusicPlayer.h"
#include "platform/base/Log.h"
#include "platform/media/AudioSession.h"
#include "platform/media/CallCenter.h"
#include "platform/media/MusicPickup.h"
#include "tests/music/MusicTone.h"
#include "tests/support/ZunoTestEnvironment.h"

namespace {

class Listener : public ZunoMusicPlayerDelegate {
 public:
  void musicDidPlayToEnd() override { events.push_back("end"); }
  void musicDidBeginPlaying() override { events.push_back("begin"); }
  std::vector<std::string> events;
};

class MusicPlayerTest : public ::testing::Test {
 protected:
  static ZunoTestEnvironment::Options options() {
    ZunoTestEnvironment::Options options;
    options.manualClockAt = 1767225600.0;
    return options;
  }
  void SetUp() override {
    music_ = env_.path() / "Music";
    std::filesystem::create_directories(music_);
    media::MusicLibrary::setLibraryDirectory(music_);
    player().releaseMusicPlayer();
    player().setDelegate({});
  }
  void TearDown() override {
    player().releaseMusicPlayer();
    media::MusicLibrary::setLibraryDirectory({});
  }
  static ZunoMusicPlayer& player() { return ZunoMusicPlayer::sharedMusicManager(); }
  // Songs "a", "b", "c" (titles), 2, 3 and 4 seconds long.
  void threeSongs() {
    writeTone(music_ / "1.wav", 2, "a");
    writeTone(music_ / "2.wav", 3, "b");
    writeTone(music_ / "3.wav", 4, "c");
    player().initMusicPlayer();
    listener_ = std::make_shared<Listener>();
    player().setDelegate(listener_);
  }
  void setMode(uint64_t mode) { ZunoMusicPlayerConfig::sharedConfig().setPlayerMode(mode); }

  ZunoTestEnvironment env_{options()};
  std::filesystem::path music_;
  std::shared_ptr<Listener> listener_;
};

TEST_F(MusicPlayerTest, TheLibraryListsAudioFilesByTitleWithTheirDurations) {
  writeTone(music_ / "zz.wav", 1.5, "Alpha");
  writeTone(music_ / "b-side.wav", 2);
  std::filesystem::create_directories(music_ / "album");
  writeTone(music_ / "album" / "deep.wav", 1, "Gamma");
  std::ofstream(music_ / "notes.txt") << "not music";
  std::ofstream(music_ / "broken.mp3") << "not really an mp3";
  // A regular file by its type whose read fails, as on a failing disk.
  std::filesystem::create_symlink("/proc/self/mem", music_ / "unreadable.mp3");
  std::vector<std::string> lines;
  base::Log::setSink([&](const std::string& line) { lines.push_back(line); });
  auto songs = media::MusicLibrary::songsQuery();
  media::MusicLibrary::songsQuery();
  base::Log::setSink(nullptr);
  // Each song that cannot be read is said once, with its file and the reason.
  std::sort(lines.begin(), lines.end());
  ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0].find("music: " + (music_ / "broken.mp3").string() + " cannot be read: "), 0u)
      << lines[0];
  EXPECT_EQ(lines[1], "music: " + (music_ / "unreadable.mp3").string() +
                          " cannot be read: Input/output error");
  ASSERT_EQ(songs.size(), 5u);
  EXPECT_EQ(songs[4].title, "unreadable");
  songs.pop_back();
  EXPECT_EQ(songs[0].title, "Alpha");
  EXPECT_NEAR(*songs[0].playbackDuration, 1.5, 0.01);
  EXPECT_EQ(songs[1].title, "Gamma");
  EXPECT_EQ(songs[2].title, "b-side");
  EXPECT_EQ(songs[3].title, "broken");
  EXPECT_FALSE(songs[3].playbackDuration);
  EXPECT_EQ(media::MusicLibrary::scan(music_, 2).size(), 2u);
  EXPECT_TRUE(media::MusicLibrary::scan(music_ / "missing").empty());
}

TEST_F(MusicPlayerTest, InitStandsOnTheFirstSongWithoutPlaying) {
  threeSongs();
  EXPECT_EQ(player().musicArray().size(), 3u);
  EXPECT_EQ(player().current(), 0);
  ASSERT_TRUE(player().musicPlayer());
  EXPECT_FALSE(player().isPlaying());
  EXPECT_TRUE(listener_->events.empty());
}

TEST_F(MusicPlayerTest, InOrderModeWrapsBothWaysAndLoopsAtTheEnd) {
  threeSongs();
  setMode(0);
  player().changeMusicCollection(2);
  EXPECT_TRUE(player().isPlaying());
  player().playNextItem();
  EXPECT_EQ(player().current(), 0);
  player().playLastItem();
  EXPECT_EQ(player().current(), 2);
  listener_->events.clear();
  env_.advance(4.01);  // the last song ends
  EXPECT_EQ(player().current(), 0);
  EXPECT_TRUE(player().isPlaying());
  EXPECT_EQ(listener_->events, (std::vector<std::string>{"end", "begin"}));
  env_.advance(2.01);
  EXPECT_EQ(player().current(), 1);
}

TEST_F(MusicPlayerTest, RepeatOneRestartsTheSongButMovesLikeInOrder) {
  threeSongs();
  setMode(1);
  player().changeMusicCollection(1);
  env_.advance(1.5);
  listener_->events.clear();
  env_.advance(1.6);
  EXPECT_EQ(player().current(), 1);
  EXPECT_EQ(listener_->events, (std::vector<std::string>{"end", "begin"}));
  EXPECT_NEAR(player().musicPlayer()->currentTime(), 0.1, 0.02) << "from its start";
  player().playNextItem();
  EXPECT_EQ(player().current(), 2);
  player().playLastItem();
  EXPECT_EQ(player().current(), 1);
}

TEST_F(MusicPlayerTest, RandomModeNeverPicksTheCurrentSongOfSeveral) {
  threeSongs();
  setMode(2);
  player().changeMusicCollection(0);
  std::set<int64_t> seen;
  for (int i = 0; i < 60; ++i) {
    const int64_t before = player().current();
    if (i % 3 == 0)
      player().playNextItem();
    else if (i % 3 == 1)
      player().playLastItem();
    else
      env_.advance(4.01);
    EXPECT_NE(player().current(), before);
    seen.insert(player().current());
  }
  EXPECT_EQ(seen.size(), 3u);
}

TEST_F(MusicPlayerTest, RandomModeWithOneSongRestartsIt) {
  writeTone(music_ / "only.wav", 1);
  player().initMusicPlayer();
  setMode(2);
  player().changeMusicCollection(0);
  player().playNextItem();
  EXPECT_EQ(player().current(), 0);
  EXPECT_TRUE(player().isPlaying());
}

TEST_F(MusicPlayerTest, ModeCyclesAndSurvivesARestart) {
  EXPECT_EQ(ZunoMusicPlayerConfig::sharedConfig().playerMode(), 0u);
  const uint64_t expected[] = {1, 2, 0};
  for (uint64_t mode : expected) {
    player().changePlayMode();
    EXPECT_EQ(ZunoMusicPlayerConfig::sharedConfig().playerMode(), mode);
  }
  player().changePlayMode();
  env_.restart();
  EXPECT_EQ(ZunoMusicPlayerConfig::sharedConfig().playerMode(), 1u);
}

TEST_F(MusicPlayerTest, PauseStopsQuietlyAndReleaseDropsThePlayer) {
  threeSongs();
  player().play();
  EXPECT_TRUE(player().isPlaying());
  listener_->events.clear();
  player().pause();
  EXPECT_FALSE(player().isPlaying());
  EXPECT_TRUE(listener_->events.empty());
  player().play();
  player().releaseMusicPlayer();
  EXPECT_FALSE(player().isPlaying());
  EXPECT_FALSE(player().musicPlayer());
  player().play();
  player().changeMusicCollection(2);
  EXPECT_EQ(player().current(), 2);
  EXPECT_FALSE(player().isPlaying());
  env_.advance(10);  // no end of song from the dropped player
  EXPECT_EQ(player().current(), 2);
  player().initMusicPlayer();
  EXPECT_EQ(player().current(), 0);
  EXPECT_FALSE(player().isPlaying());
}

TEST_F(MusicPlayerTest, AnEmptyLibraryAndBadIndicesChangeNothing) {
  player().initMusicPlayer();
  EXPECT_TRUE(player().musicArray().empty());
  for (uint64_t mode : {0u, 1u, 2u}) {
    setMode(mode);
    player().playNextItem();
    player().playLastItem();
    player().playToNextItem();
    player().changeMusicCollection(0);
  }
  EXPECT_FALSE(player().isPlaying());
  threeSongs();
  player().changeMusicCollection(3);
  player().changeMusicCollection(-1);
  EXPECT_EQ(player().current(), 0);
  EXPECT_FALSE(player().isPlaying());
}

TEST_F(MusicPlayerTest, ASongThatCannotBeOpenedIsSkippedOnceRoundTheList) {
  writeTone(music_ / "1.wav", 1, "a");
  std::ofstream(music_ / "b.mp3") << "garbage";  // listed by its name, between "a" and "c"
  writeTone(music_ / "3.wav", 1, "c");
  player().initMusicPlayer();
  ASSERT_EQ(player().musicArray()[1].title, "b");
  player().changeMusicCollection(1);
  EXPECT_EQ(player().current(), 2);
  EXPECT_TRUE(player().isPlaying());
  // A library of nothing but broken songs stops after one round.
  for (const auto& entry : std::filesystem::directory_iterator(music_))
    std::filesystem::remove(entry.path());
  std::ofstream(music_ / "x.mp3") << "garbage";
  std::ofstream(music_ / "y.mp3") << "garbage";
  player().initMusicPlayer();
  player().changeMusicCollection(0);
  EXPECT_FALSE(player().isPlaying());
}

TEST_F(MusicPlayerTest, TheDelegateIsHeldWeakly) {
  threeSongs();
  std::weak_ptr<Listener> weak = listener_;
  listener_.reset();
  EXPECT_TRUE(weak.expired());
  player().changeMusicCollection(0);
  env_.advance(2.01);
  EXPECT_EQ(player().current(), 1);
}

TEST(MusicModelTest, LengthTexts) {
  struct Case {
    std::optional<double> seconds;
    const char* text;
  };
  const Case cases[] = {{187.6, "3:07"},        {0, "0:00"},   {59.99, "0:59"},    {600, "10:00"},
                        {std::nullopt, "0:00"}, {NAN, "0:00"}, {INFINITY, "0:00"}, {-5, "0:00"}};
  for (const auto& c : cases)
    EXPECT_EQ(ZunoMusicModel::lengthText(c.seconds), c.text);
}

class ScriptedRoute : public media::AudioRouteSource {
 public:
  bool start(Callback onChange) override {
    callback = std::move(onChange);
    return true;
  }
  void stop() override { callback = nullptr; }
  Callback callback;
};

TEST_F(MusicPlayerTest, TheMicrophoneHearsTheMusicOnlyFromTheLoudspeaker) {
  auto route = std::make_shared<ScriptedRoute>();
  media::AudioSession::shared().setRouteSource(route);
  std::vector<int64_t> reasons;
  auto& center = base::NotificationCenter::defaultCenter();
  base::ObserverToken token(
      center,
      center.addObserver(this, media::AudioSession::kRouteChangeNotification,
                         &media::AudioSession::shared(), [&](const base::Notification& n) {
                           reasons.push_back(
                               n.userInfo[media::AudioSession::kRouteChangeReasonKey].intValue());
                         }));
  threeSongs();
  auto tone = [] {
    std::vector<float> samples(2048, 0.0f);
    media::MusicPickup::shared().mixInto(samples.data(), 1024, 2, 44100);
    float peak = 0;
    for (float s : samples)
      peak = std::max(peak, std::abs(s));
    return peak;
  };
  EXPECT_EQ(tone(), 0) << "nothing plays";
  player().play();
  const float loud = tone();
  EXPECT_GT(loud, 0.01f);
  EXPECT_LE(loud, media::MusicPickup::kPickupGain);
  route->callback(media::AudioRouteChangeReason::NewDeviceAvailable, media::AudioRoute::Headphones);
  EXPECT_EQ(tone(), 0) << "headphones";
  route->callback(media::AudioRouteChangeReason::OldDeviceUnavailable, media::AudioRoute::Speaker);
  EXPECT_GT(tone(), 0.01f);
  player().pause();
  EXPECT_EQ(tone(), 0);
  EXPECT_EQ(reasons, (std::vector<int64_t>{1, 2}));
  media::AudioSession::shared().setRouteSource(nullptr);
}

class ScriptedCalls : public media::CallEventSource {
 public:
  bool start(Callback onEvent) override {
    callback = std::move(onEvent);
    return true;
  }
  void stop() override { callback = nullptr; }
  Callback callback;
};

TEST(CallCenterTest, EventsReachTheHandlerWhileTheCentreLives) {
  media::CallCenter silent;  // no source: nothing ever arrives
  auto calls = std::make_shared<ScriptedCalls>();
  media::CallCenter::setSource(calls);
  std::vector<media::CallState> seen;
  {
    media::CallCenter center;
    center.setCallEventHandler([&](media::CallState state) { seen.push_back(state); });
    calls->callback(media::CallState::Incoming);
    calls->callback(media::CallState::Disconnected);
  }
  EXPECT_FALSE(calls->callback) << "stopped with the centre";
  EXPECT_EQ(seen, (std::vector<media::CallState>{media::CallState::Incoming,
                                                 media::CallState::Disconnected}));
  media::CallCenter::setSource(nullptr);
}

}  // namespace
