#pragma once

#include "platform/media/LiveTypes.h"

namespace media {

class LiveSession;

// Receives a session's reports, always on the main queue.
class LiveSessionDelegate {
 public:
  virtual ~LiveSessionDelegate() = default;
  virtual void liveSessionStateDidChange(LiveSession& session, LiveState state) = 0;
  // The network fell behind and `frames` video frames were dropped (never audio or key frames).
  virtual void liveSessionDidDropVideo(LiveSession& /*session*/, int /*frames*/) {}
  // Why the last connection failed or ended (never containing the push address).
  virtual void liveSessionDidFail(LiveSession& /*session*/, const std::string& /*reason*/) {}
};

}  // namespace media
