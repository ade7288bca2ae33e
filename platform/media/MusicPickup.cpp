/*
 * A process-wide instance holds a feed that the player sets; mixInto() copies the feed under the
 * lock, pulls music from it and adds it to the buffer only while the route is the loudspeaker.
 */
#include "platform/media/MusicPickup.h"

#include <algorithm>
#include <vector>

#include "platform/media/AudioSession.h"

namespace media {

MusicPickup& MusicPickup::shared() {
  static MusicPickup pickup;
  return pickup;
}

void MusicPickup::setFeed(Feed feed) {
  std::lock_guard lock(mutex_);
  feed_ = std::move(feed);
}

bool MusicPickup::hasFeed() const {
  std::lock_guard lock(mutex_);
  return static_cast<bool>(feed_);
}

void MusicPickup::mixInto(float* interleaved, int frames, int channels, int sampleRate) {
  if (frames <= 0 || channels <= 0)
    return;
  Feed feed;
  {
    std::lock_guard lock(mutex_);
    // The feed is called outside the lock, so setFeed() never waits on it.
    feed = feed_;
  }
  if (!feed)
    return;
  // The song keeps playing with headphones; only the microphone no longer hears it.
  std::vector<float> music(size_t(frames) * size_t(channels), 0.0f);
  const int got = feed(music.data(), frames, channels, sampleRate);
  if (AudioSession::shared().currentRoute() != AudioRoute::Speaker)
    return;
  // The feed's count is clamped to 0...frames: 300 of 512 stereo frames mixes 600 samples and
  // leaves the rest. A sample at 0.9 plus 0.3 * 0.5 clips to 1.0.
  const size_t samples = size_t(std::clamp(got, 0, frames)) * size_t(channels);
  for (size_t i = 0; i < samples; ++i)
    interleaved[i] = std::clamp(interleaved[i] + kPickupGain * music[i], -1.0f, 1.0f);
}

}  // namespace media
