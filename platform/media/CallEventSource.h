#pragma once

#include <functional>

namespace media {

// The state of a phone call as the telephony service reports it.
enum class CallState { Dialing, Incoming, Connected, Disconnected };

// Where call events come from: a desktop has no telephony and reports nothing; tests drive a
// scripted source. start() may report from any thread.
class CallEventSource {
 public:
  using Callback = std::function<void(CallState)>;

  virtual ~CallEventSource() = default;
  virtual bool start(Callback onEvent) = 0;
  // No report is made after stop() returns.
  virtual void stop() = 0;
};

}  // namespace media
