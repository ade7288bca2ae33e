/*
 * Each call centre copies the process-wide source when it is built, starts that source with a
 * callback bound weakly to its shared state, and stops it on destruction. The handler lives in
 * that state under its own lock.
 */
#include "platform/media/CallCenter.h"

#include <mutex>

#include "platform/base/CheckedMutex.h"
#include "platform/base/WeakBind.h"

namespace media {

namespace {

base::CheckedMutex& sourceMutex() {
  static base::CheckedMutex mutex;
  return mutex;
}

// Only with sourceMutex() held: the analysis then finds every caller without it.
std::shared_ptr<CallEventSource>& currentSource() REQUIRES(sourceMutex()) {
  static std::shared_ptr<CallEventSource> source GUARDED_BY(sourceMutex());
  return source;
}

}  // namespace

struct CallCenter::State {
  base::CheckedMutex mutex;
  Handler handler GUARDED_BY(mutex);
};

void CallCenter::setSource(std::shared_ptr<CallEventSource> source) {
  std::lock_guard lock(sourceMutex());
  currentSource() = std::move(source);
}

CallCenter::CallCenter() : state_(std::make_shared<State>()) {
  {
    std::lock_guard lock(sourceMutex());
    source_ = currentSource();
  }
  if (source_) {
    source_->start(base::bindWeak(std::weak_ptr<State>(state_), [](State& state, CallState call) {
      // The handler is copied under the lock and called outside it, so a handler that calls
      // setCallEventHandler does not block on the lock. A replacement made while it runs leaves
      // the running copy alive.
      Handler handler;
      {
        std::lock_guard lock(state.mutex);
        handler = state.handler;
      }
      if (handler)
        handler(call);
    }));
  }
}

CallCenter::~CallCenter() {
  if (source_)
    source_->stop();
}

void CallCenter::setCallEventHandler(Handler handler) {
  std::lock_guard lock(state_->mutex);
  state_->handler = std::move(handler);
}

}  // namespace media
