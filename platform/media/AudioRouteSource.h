#pragma once

#include <functional>

namespace media {

// Where the sound goes out.
enum class AudioRoute { Speaker, Headphones };

// Why the route changed; the numbers are the ones the system reports.
enum class AudioRouteChangeReason : int {
  Unknown = 0,
  NewDeviceAvailable = 1,    // headphones plugged in
  OldDeviceUnavailable = 2,  // headphones pulled out
};

// Where audio-route changes come from: a desktop has none to report (the session then stays on
// the loudspeaker); tests drive a scripted source. start() may report from any thread.
class AudioRouteSource {
 public:
  using Callback = std::function<void(AudioRouteChangeReason reason, AudioRoute route)>;

  virtual ~AudioRouteSource() = default;
  virtual bool start(Callback onChange) = 0;
  // No report is made after stop() returns.
  virtual void stop() = 0;
};

}  // namespace media
