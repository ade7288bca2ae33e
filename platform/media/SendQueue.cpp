/*
 * Holds FLV tags between the pushing thread and a sender thread under one mutex: push() appends
 * and wakes one waiter, pop() waits for a tag with a time-out, and close() and reopen() switch
 * pops off and on. Congestion is judged by media time, from the oldest queued tag's timestamp to
 * the newest timestamp pushed since the last clear(). Once that exceeds the limit, queued and
 * incoming video that is not a key frame or sequence header is discarded until a key frame
 * arrives.
 */
#include "platform/media/SendQueue.h"

#include <algorithm>
#include <chrono>

namespace media {

namespace {
bool droppable(const FlvTag& t) {
  return t.isVideo() && !t.keyframe && !t.sequenceHeader;
}
}  // namespace

void SendQueue::setDropHandler(std::function<void(int)> handler) {
  std::lock_guard lock(mutex_);
  onDrop_ = std::move(handler);
}

// newestMs_ is the largest timestamp pushed since clear(), not the back tag's, so a backward
// timestamp never shrinks it; a newest not above the oldest gives 0.
uint32_t SendQueue::spanLocked() const {
  BASE_DCHECK_HELD(mutex_);
  if (tags_.empty())
    return 0;
  const uint32_t oldest = tags_.front().timestampMs;
  return newestMs_ > oldest ? newestMs_ - oldest : 0;
}

void SendQueue::push(FlvTag tag) {
  int droppedNow = 0;
  std::function<void(int)> handler;
  {
    std::lock_guard lock(mutex_);
    newestMs_ = std::max(newestMs_, tag.timestampMs);
    if (tag.isVideo() && !tag.sequenceHeader) {
      // Example with the default 1000 ms: a queued tag from 0 ms and a new inter frame at 1500 ms
      // give a span of 1500, so the queued inter frames are erased and this frame is dropped as
      // well; the next key frame ends it.
      if (tag.keyframe) {
        dropping_ = false;
      } else if (!dropping_ && spanLocked() > maxDelayMs_) {
        // Congested: drop the queued inter frames; later ones depend on them, so drop on
        // until the next key frame.
        const auto before = tags_.size();
        tags_.erase(std::remove_if(tags_.begin(), tags_.end(), droppable), tags_.end());
        droppedNow += int(before - tags_.size());
        dropping_ = true;
      }
      if (dropping_ && !tag.keyframe) {
        ++droppedNow;
        dropped_ += uint64_t(droppedNow);
        handler = onDrop_;
      }
    }
    if (handler) {
      // The new frame itself is dropped.
    } else {
      if (droppedNow > 0) {
        dropped_ += uint64_t(droppedNow);
        handler = onDrop_;
      }
      tags_.push_back(std::move(tag));
    }
  }
  cv_.notify_one();
  if (handler && droppedNow > 0)
    handler(droppedNow);
}

std::optional<FlvTag> SendQueue::pop(double timeoutSeconds) {
  std::unique_lock lock(mutex_);
  // A zero or negative time-out checks just once; close() wins even when tags are still queued.
  cv_.wait_for(lock, std::chrono::duration<double>(std::max(0.0, timeoutSeconds)), [&] {
    BASE_DCHECK_HELD(mutex_);
    return closed_ || !tags_.empty();
  });
  if (closed_ || tags_.empty())
    return std::nullopt;
  FlvTag t = std::move(tags_.front());
  tags_.pop_front();
  return t;
}

void SendQueue::clear() {
  std::lock_guard lock(mutex_);
  tags_.clear();
  dropping_ = false;
  newestMs_ = 0;
}

void SendQueue::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  cv_.notify_all();
}

void SendQueue::reopen() {
  std::lock_guard lock(mutex_);
  closed_ = false;
}

size_t SendQueue::size() const {
  std::lock_guard lock(mutex_);
  return tags_.size();
}

uint64_t SendQueue::droppedVideoFrames() const {
  std::lock_guard lock(mutex_);
  return dropped_;
}

uint32_t SendQueue::queuedSpanMs() const {
  std::lock_guard lock(mutex_);
  return spanLocked();
}

}  // namespace media
