/*
 * Lets a test push reachability changes by hand. The test keeps a shared Line. start stores the
 * source's callback on that Line and stop clears it, so Line::report reaches whichever callback is
 * current and goes nowhere after stop.
 */
#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "platform/net/ReachabilitySource.h"

// A reachability source that reports what the test tells it to.
class ScriptedReachabilitySource final : public net::ReachabilitySource {
 public:
  struct Line {
    std::mutex mutex;
    Callback callback;
    void report(net::ReachabilityStatus status) {
      // The callback is copied under the lock and called outside it, so a callback that calls
      // start or stop on the same Line does not block on the non-recursive mutex.
      Callback cb;
      {
        std::lock_guard lock(mutex);
        cb = callback;
      }
      if (cb)
        cb(status);
    }
  };

  explicit ScriptedReachabilitySource(std::shared_ptr<Line> line) : line_(std::move(line)) {}
  bool start(Callback onChange) override {
    std::lock_guard lock(line_->mutex);
    line_->callback = std::move(onChange);
    return true;
  }
  void stop() override {
    std::lock_guard lock(line_->mutex);
    line_->callback = nullptr;
  }

 private:
  std::shared_ptr<Line> line_;
};
