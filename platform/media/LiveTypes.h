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

// Why a push failed, as far as the kit can tell; the reason's words come with it
// (LiveSession::lastPushFailure).
enum class PushFailure : int {
  None = 0,
  Other,              // none of the below (out of memory, a send that failed at once)
  AddressRefused,     // the kit itself refuses the address (not one it can publish to)
  CannotConnect,      // the ingest refused the connection or could not be reached
  Tls,                // the secure connection could not be set up (certificate, handshake)
  Handshake,          // the ingest did not complete the RTMP handshake
  StreamRefused,      // the ingest refused the stream (its status code says why)
  UnusableChunkSize,  // the ingest set a chunk size the kit cannot take
  UnreadableAnswer,   // the ingest answered the connect or publish in a form the kit cannot read
  NoAnswer,           // the ingest did not answer the publish in time
  ClosedEarly,        // the ingest closed the connection before the stream was published
  StreamEnded,        // the ingest ended a published stream (its status code says why)
  ConnectionLost,     // a published stream's connection broke and could not be resumed
};

// A failed push as the kit reports it: the kind, the ingest's status code where it gave one,
// and the reason in words (never containing the push address).
struct PushFailureReport {
  PushFailure kind = PushFailure::None;
  std::string serverCode;
  std::string reason;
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
