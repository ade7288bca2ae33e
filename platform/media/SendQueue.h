#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "platform/base/CheckedMutex.h"
#include "platform/media/FlvTag.h"

namespace media {

// Tags waiting for the network. When the queue holds more than `maxDelayMs` of media (the
// network fell behind), queued video that is not a key frame is dropped and so is every new
// video frame up to the next key frame, which the decoder can start from again. Audio, key
// frames and sequence headers are never dropped. Each drop is reported through `onDrop`.
class SendQueue {
 public:
  explicit SendQueue(uint32_t maxDelayMs = 1000) : maxDelayMs_(maxDelayMs) {}

  // Called on the pushing thread, outside the queue's lock, with the number of video frames
  // just dropped.
  void setDropHandler(std::function<void(int)> handler);

  void push(FlvTag tag);
  // Waits up to `timeoutSeconds` (real time) for a tag; empty when none came or the queue was
  // closed.
  std::optional<FlvTag> pop(double timeoutSeconds);

  // Empties the queue; the drop state starts afresh.
  void clear();
  // Wakes every waiter; pops answer empty until reopen().
  void close();
  void reopen();

  size_t size() const;
  uint64_t droppedVideoFrames() const;
  // Milliseconds of media between the oldest queued tag and the newest.
  uint32_t queuedSpanMs() const;

 private:
  // Called with mutex_ held (checked).
  uint32_t spanLocked() const;

  const uint32_t maxDelayMs_;
  mutable base::CheckedMutex mutex_;
  std::condition_variable_any cv_;  // waits on mutex_
  std::deque<FlvTag> tags_ GUARDED_BY(mutex_);
  std::function<void(int)> onDrop_ GUARDED_BY(mutex_);
  bool dropping_ GUARDED_BY(mutex_) = false;
  bool closed_ GUARDED_BY(mutex_) = false;
  uint32_t newestMs_ GUARDED_BY(mutex_) = 0;
  uint64_t dropped_ GUARDED_BY(mutex_) = 0;
};

}  // namespace media
