#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Value.h"

namespace base {

class DispatchQueue;

struct Notification {
  std::string name;
  const void* object = nullptr;  // the sender, compared by address only
  Value userInfo;
};

// Named notifications. post() runs the matching observers synchronously on the poster's
// thread, in the order they were added (an observer added with a queue gets it there instead).
class NotificationCenter {
 public:
  using ObserverId = uint64_t;
  using Callback = std::function<void(const Notification&)>;

  static NotificationCenter& defaultCenter();

  // `owner` groups observers for removeObserver(owner); `name` empty means every name;
  // `object` null means any sender.
  ObserverId addObserver(const void* owner,
                         std::string name,
                         const void* object,
                         Callback callback,
                         std::shared_ptr<DispatchQueue> queue = nullptr);
  void removeObserver(ObserverId id);
  void removeObserver(const void* owner);
  void removeObserver(const void* owner, const std::string& name);

  void post(const Notification& notification);
  void post(std::string name, const void* object = nullptr, Value userInfo = Value());
  // Posts from the main queue (now when already on the main thread, else asynchronously).
  void postOnMainQueue(std::string name, const void* object = nullptr, Value userInfo = Value());

  NotificationCenter();
  ~NotificationCenter();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// Removes its observer when destroyed: the usual way for an object to observe for its lifetime.
class ObserverToken {
 public:
  ObserverToken() = default;
  ObserverToken(NotificationCenter& center, NotificationCenter::ObserverId id)
      : center_(&center), id_(id) {}
  ObserverToken(ObserverToken&& other) noexcept { *this = std::move(other); }
  ObserverToken& operator=(ObserverToken&& other) noexcept {
    if (this != &other) {
      reset();
      center_ = other.center_;
      id_ = other.id_;
      other.center_ = nullptr;
      other.id_ = 0;
    }
    return *this;
  }
  ~ObserverToken() { reset(); }
  void reset() {
    if (center_ && id_)
      center_->removeObserver(id_);
    center_ = nullptr;
    id_ = 0;
  }

 private:
  NotificationCenter* center_ = nullptr;
  NotificationCenter::ObserverId id_ = 0;
};

}  // namespace base
