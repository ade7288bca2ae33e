#pragma once

#include <functional>
#include <mutex>

#include "platform/base/CheckedMutex.h"

namespace media {

// Viewers hear background music only through the microphone, as on the phone. Where the kit's
// tone stands in for a microphone, this adds the music that a microphone would pick up from the
// loudspeaker: the playing song's samples at kPickupGain, while the audio session's route is
// the loudspeaker, never with headphones. Thread-safe: the player sets the feed on the main
// thread, the capture thread mixes.
class MusicPickup {
 public:
  // Fills up to `frames` interleaved frames at the given rate and channel count; answers how
  // many it wrote.
  using Feed = std::function<int(float* interleaved, int frames, int channels, int sampleRate)>;

  static constexpr float kPickupGain = 0.3f;

  static MusicPickup& shared();

  // Null: nothing plays.
  void setFeed(Feed feed);
  bool hasFeed() const;
  // Adds the picked-up music to the samples (clipped to -1...1).
  void mixInto(float* interleaved, int frames, int channels, int sampleRate);

 private:
  mutable base::CheckedMutex mutex_;
  Feed feed_ GUARDED_BY(mutex_);
};

}  // namespace media
