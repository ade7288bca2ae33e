#pragma once

#include <memory>
#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/media/AudioRouteSource.h"

namespace media {

// The process's shared audio session: which route the sound takes now, and the route-change
// notification. A change is posted on the default notification centre from the reporting
// thread (as the system does), with the session as object and the reason number under
// kRouteChangeReasonKey; listeners move to their own thread. Without a source the route stays
// the loudspeaker and nothing is ever posted. Thread-safe.
class AudioSession {
 public:
  static constexpr const char* kRouteChangeNotification = "AVAudioSessionRouteChangeNotification";
  static constexpr const char* kRouteChangeReasonKey = "AVAudioSessionRouteChangeReasonKey";

  static AudioSession& shared();

  // Replaces the source (stopping the old one); null leaves the session without one, back on
  // the loudspeaker.
  void setRouteSource(std::shared_ptr<AudioRouteSource> source);
  AudioRoute currentRoute() const;

 private:
  void routeChanged(AudioRouteChangeReason reason, AudioRoute route);

  mutable base::CheckedMutex mutex_;
  std::shared_ptr<AudioRouteSource> source_ GUARDED_BY(mutex_);
  AudioRoute route_ GUARDED_BY(mutex_) = AudioRoute::Speaker;
};

}  // namespace media
