/*
 * Drives the background-music player. initMusicPlayer loads the library and opens the first song.
 * Every later move (previous, next, end of song) works out an index from the persisted play mode
 * and hands it to changeMusicCollection, which builds a platform item, swaps it into the player
 * and plays. Each new item takes over the single end-of-song observation, whose handler tells the
 * delegate and moves on with playToNextItem. Until initMusicPlayer has found songs, the player is
 * null and play() does nothing.
 */
#include "music/ZunoMusicPlayer.h"

#include "model/ZunoMusicPlayerConfig.h"
#include "platform/base/SequenceChecker.h"

ZunoMusicPlayer& ZunoMusicPlayer::sharedMusicManager() {
  static ZunoMusicPlayer player;
  return player;
}

void ZunoMusicPlayer::initMusicPlayer() {
  BASE_DCHECK_MAIN_THREAD();
  musicArray_ = media::MusicLibrary::songsQuery();
  if (musicArray_.empty())
    return;
  musicPlayer_ = media::AudioPlayer::make(getAvPlayerItemWithMPMediaItem(musicArray_.front()));
  current_ = 0;
}

bool ZunoMusicPlayer::isPlaying() const {
  // Playing means a player exists and its rate is non-zero; a paused or missing player gives
  // false.
  return musicPlayer_ && musicPlayer_->rate() != 0;
}

std::shared_ptr<media::AudioPlayerItem> ZunoMusicPlayer::getAvPlayerItemWithMPMediaItem(
    const media::MediaItem& song) {
  auto item = media::AudioPlayerItem::make(song.assetURL);
  auto& center = base::NotificationCenter::defaultCenter();
  // Assigning a new token replaces the previous one, so only the newest item's end reaches
  // musicPlayDidEnd.
  endObserver_ = base::ObserverToken(
      center, center.addObserver(this, media::AudioPlayer::kDidPlayToEndNotification, item.get(),
                                 [this](const base::Notification&) { musicPlayDidEnd(); }));
  return item;
}

void ZunoMusicPlayer::changeMusicCollection(int64_t index) {
  BASE_DCHECK_MAIN_THREAD();
  const auto count = static_cast<int64_t>(musicArray_.size());
  if (count == 0 || index < 0 || index >= count)
    return;
  // A song that cannot be opened gives way to the next one, once round the list at most.
  std::shared_ptr<media::AudioPlayerItem> item;
  for (int64_t tried = 0; tried < count; ++tried) {
    // Wraps round the list: index 2 of three songs tries 2, 0, 1. If none is ready, the last one
    // tried stays current and is still put into the player.
    const int64_t candidate = (index + tried) % count;
    item = getAvPlayerItemWithMPMediaItem(musicArray_[static_cast<size_t>(candidate)]);
    current_ = candidate;
    if (item->status() == media::AudioPlayerItemStatus::ReadyToPlay)
      break;
  }
  if (musicPlayer_)
    musicPlayer_->replaceCurrentItem(item);
  // play() checks that the player is ready, so an item that failed leaves it silent.
  play();
}

void ZunoMusicPlayer::changePlayMode() {
  auto& config = ZunoMusicPlayerConfig::sharedConfig();
  // Cycles 0, 1, 2, 0: in order, repeat one, random.
  config.setPlayerMode((config.playerMode() + 1) % 3);
}

void ZunoMusicPlayer::play() {
  BASE_DCHECK_MAIN_THREAD();
  if (!musicPlayer_ || musicPlayer_->status() != media::AudioPlayerStatus::ReadyToPlay)
    return;
  if (auto listener = delegate())
    listener->musicDidBeginPlaying();
  musicPlayer_->play();
}

void ZunoMusicPlayer::pause() {
  BASE_DCHECK_MAIN_THREAD();
  if (musicPlayer_)
    musicPlayer_->pause();
}

int64_t ZunoMusicPlayer::randomIndex() {
  const auto count = static_cast<uint32_t>(musicArray_.size());
  // Callers return early on an empty list, so count is never zero here. With one song the loop is
  // skipped, and 0 comes back.
  int64_t index = random_() % count;
  while (count >= 2 && index == current_)
    index = random_() % count;
  return index;
}

int64_t ZunoMusicPlayer::nextIndex(bool fromEndOfSong) {
  const auto count = static_cast<int64_t>(musicArray_.size());
  if (count == 0)
    return 0;
  const uint64_t mode = ZunoMusicPlayerConfig::sharedConfig().playerMode();
  if (mode == 2)
    return randomIndex();
  // Repeat-one holds the song only at its natural end; a manual next still moves on. Otherwise the
  // index wraps, so song 4 of 5 gives 0.
  if (mode == 1 && fromEndOfSong)
    return current_;
  return (current_ + 1) % count;
}

int64_t ZunoMusicPlayer::lastIndex() {
  const auto count = static_cast<int64_t>(musicArray_.size());
  if (count == 0)
    return 0;
  if (ZunoMusicPlayerConfig::sharedConfig().playerMode() == 2)
    return randomIndex();
  // Adding count keeps the value non-negative: song 0 of 5 gives 4.
  return (current_ - 1 + count) % count;
}

void ZunoMusicPlayer::playLastItem() {
  if (!musicArray_.empty())
    changeMusicCollection(lastIndex());
}

void ZunoMusicPlayer::playNextItem() {
  if (!musicArray_.empty())
    changeMusicCollection(nextIndex(false));
}

void ZunoMusicPlayer::playToNextItem() {
  if (!musicArray_.empty())
    changeMusicCollection(nextIndex(true));
}

void ZunoMusicPlayer::musicPlayDidEnd() {
  BASE_DCHECK_MAIN_THREAD();
  if (auto listener = delegate())
    listener->musicDidPlayToEnd();
  playToNextItem();
}

void ZunoMusicPlayer::releaseMusicPlayer() {
  BASE_DCHECK_MAIN_THREAD();
  // The observation is dropped first, so no end-of-song notification reaches musicPlayDidEnd once
  // the player is gone.
  endObserver_.reset();
  musicPlayer_.reset();
}
