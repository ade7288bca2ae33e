#pragma once

#include <cstdint>
#include <string>

namespace media {

// Push states as the kit reports them; the numbers travel unchanged up to the rooms.
enum class LiveState : int {
  Ready = 0,
  Pending = 1,  // a connection attempt to the RTMP server has begun
  Start = 2,    // connected and publishing
  Stop = 3,     // publishing stopped on request
  Error = 4,    // the connection failed or the reconnection attempts are used up
};

// Capture-device positions, numbered as the phone platform numbers them.
enum class CaptureDevicePosition : int { Unspecified = 0, Back = 1, Front = 2 };

// The interface orientation (of the status bar), numbered as the phone platform numbers them.
enum class InterfaceOrientation : int {
  Unknown = 0,
  Portrait = 1,
  PortraitUpsideDown = 2,
  LandscapeLeft = 4,
  LandscapeRight = 3,
};

inline bool isLandscape(InterfaceOrientation o) {
  return o == InterfaceOrientation::LandscapeLeft || o == InterfaceOrientation::LandscapeRight;
}
inline bool isPortrait(InterfaceOrientation o) {
  return o == InterfaceOrientation::Portrait || o == InterfaceOrientation::PortraitUpsideDown;
}

// What to publish: the RTMP address (it carries the stream key, so it is never logged).
struct LiveStreamInfo {
  std::string url;
};

}  // namespace media
