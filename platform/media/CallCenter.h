#pragma once

#include <functional>
#include <memory>

#include "platform/media/CallEventSource.h"

namespace media {

// Observes phone calls for as long as it lives: each event of the process's call-event source
// reaches the handler on the source's own thread (the handler moves its work elsewhere).
// Without a source (a desktop) the handler is never called. One call centre listens at a time:
// a new one takes the source over.
class CallCenter {
 public:
  using Handler = std::function<void(CallState)>;

  // The source every new call centre listens to (tests inject one; null: none).
  static void setSource(std::shared_ptr<CallEventSource> source);

  CallCenter();
  ~CallCenter();
  CallCenter(const CallCenter&) = delete;
  CallCenter& operator=(const CallCenter&) = delete;

  void setCallEventHandler(Handler handler);

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::shared_ptr<CallEventSource> source_;
};

}  // namespace media
