#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "music/ZunoMusicPlayerDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/media/AudioPlayer.h"
#include "platform/media/MusicLibrary.h"

// The one background-music player of the process: the library's songs, the index of the
// current song and the platform player that plays it. The play mode (0 in order, 1 repeat one,
// 2 random) is ZunoMusicPlayerConfig's persisted playerMode.
//
// Nothing plays until a song is chosen or play() is called. With an empty library every move
// does nothing. A song that cannot be opened is skipped for the next one in list order, at most
// once round the list. The delegate (the music panel built last) is held weakly and hears only
// what it implements. Main thread only.
class ZunoMusicPlayer {
 public:
  static ZunoMusicPlayer& sharedMusicManager();

  // Loads the songs and puts a new player on the first song (not playing, current 0); with no
  // songs the player and current stay as they were.
  void initMusicPlayer();
  bool isPlaying() const;
  // The platform item of a song; the end-of-song observation moves to it.
  std::shared_ptr<media::AudioPlayerItem> getAvPlayerItemWithMPMediaItem(
      const media::MediaItem& song);
  // Makes the song at `index` current and plays it; an index outside the list is ignored.
  void changeMusicCollection(int64_t index);
  void changePlayMode();
  void play();
  void pause();
  void playLastItem();
  void playNextItem();
  void playToNextItem();
  void musicPlayDidEnd();
  // Drops the platform player; the list and current stay.
  void releaseMusicPlayer();

  const std::vector<media::MediaItem>& musicArray() const { return musicArray_; }
  int64_t current() const { return current_; }
  std::shared_ptr<media::AudioPlayer> musicPlayer() const { return musicPlayer_; }
  std::shared_ptr<ZunoMusicPlayerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ZunoMusicPlayerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // The index the next move would take, by mode (random draws never the current song when
  // there are two or more).
  int64_t nextIndex(bool fromEndOfSong);
  int64_t lastIndex();

  ZunoMusicPlayer() = default;

 private:
  int64_t randomIndex();

  std::vector<media::MediaItem> musicArray_;
  int64_t current_ = 0;
  std::shared_ptr<media::AudioPlayer> musicPlayer_;
  std::weak_ptr<ZunoMusicPlayerDelegate> delegate_;
  base::ObserverToken endObserver_;
  std::mt19937 random_{std::random_device{}()};
};
