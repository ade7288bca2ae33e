#pragma once

#include <memory>
#include <optional>

#include "platform/base/Timer.h"
#include "platform/media/AudioPlayerItem.h"

namespace media {

enum class AudioPlayerStatus { Unknown, ReadyToPlay, Failed };

// Where a player's sound goes: the sound card through SDL2, or nowhere (tests and headless
// runs). Either way the song's time runs on base::Clock, so a manual clock plays songs to their
// end, and while the audio session's route is the loudspeaker the song also reaches the kit's
// stand-in microphone (MusicPickup).
enum class AudioOutputKind { Device, Silent };

// Plays one song at a time, like the phone's player: play() sets the rate to 1 when the current
// item is ready, pause() to 0; replaceCurrentItem() starts the new item from its beginning at
// the current rate. When the item plays to its end the rate drops to 0 and
// kDidPlayToEndNotification is posted on the main queue with the item as object. Main thread
// only.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
 public:
  static constexpr const char* kDidPlayToEndNotification =
      "AVPlayerItemDidPlayToEndTimeNotification";

  // Device unless $CASTNOVA_AUDIO is "null", the clock is a manual one, or the sound card does
  // not open.
  static void setOutputKind(std::optional<AudioOutputKind> kind);
  static AudioOutputKind outputKind();

  static std::shared_ptr<AudioPlayer> make(std::shared_ptr<AudioPlayerItem> item);
  explicit AudioPlayer(std::shared_ptr<AudioPlayerItem> item);
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // ReadyToPlay while the current item is; Failed for a failed item; Unknown without one.
  AudioPlayerStatus status() const;
  double rate() const { return rate_; }
  std::shared_ptr<AudioPlayerItem> currentItem() const { return item_; }
  void replaceCurrentItem(std::shared_ptr<AudioPlayerItem> item);
  void play();
  void pause();
  // Seconds into the current item.
  double currentTime() const;

 private:
  struct Output;
  void startOutput();
  void stopOutput();
  void reachedEnd();

  std::shared_ptr<AudioPlayerItem> item_;
  double rate_ = 0;
  double position_ = 0;   // seconds at the last start or stop
  double startedAt_ = 0;  // monotonic time of the last start
  std::shared_ptr<base::Timer> endTimer_;
  std::shared_ptr<Output> output_;
};

}  // namespace media
