/*
 * Observers live in one list under the lock of a shared Impl; post copies out those whose name and
 * object match and calls them only after letting go of the lock, either directly or through the
 * observer's queue. An empty name or a null object in an observer matches any post. Each observer
 * carries a flag that removal clears and that is checked before each call, and again when a queued
 * call runs, so an observer removed after a post has copied it is skipped. postOnMainQueue posts
 * at once on the main thread, and otherwise sends the post to the main run loop holding Impl only
 * weakly.
 */
#include "platform/base/NotificationCenter.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/RunLoop.h"

namespace base {

struct NotificationCenter::Impl {
  struct Observer {
    ObserverId id;
    const void* owner;
    std::string name;
    const void* object;
    // Shared, so copies taken by post and by queued calls all use one callable instead of copies
    // of it.
    std::shared_ptr<Callback> callback;
    std::shared_ptr<DispatchQueue> queue;
    // Cleared on removal, so an observer removed while a post is under way is not called.
    std::shared_ptr<std::atomic<bool>> active;
  };
  CheckedMutex mutex;
  std::vector<Observer> observers GUARDED_BY(mutex);
  // Ids start at 1 and only grow, under the lock, so two observers never share one.
  ObserverId nextId GUARDED_BY(mutex) = 1;

  template <typename Pred>
  void removeIf(Pred pred) {
    std::lock_guard<CheckedMutex> lock(mutex);
    for (auto it = observers.begin(); it != observers.end();) {
      if (pred(*it)) {
        // Copies already taken by post share this flag and see it cleared.
        it->active->store(false);
        it = observers.erase(it);
      } else {
        ++it;
      }
    }
  }

  void post(const Notification& notification) {
    // Because the lock is released before any callback runs, a callback may add or remove
    // observers, or post again, without waiting on this lock.
    std::vector<Impl::Observer> matching;
    {
      std::lock_guard<CheckedMutex> lock(mutex);
      for (const auto& o : observers) {
        // An observer with name "" and a null object gets every post; one with name "x" and object
        // p gets only "x" posted with p.
        if ((o.name.empty() || o.name == notification.name) &&
            (!o.object || o.object == notification.object)) {
          matching.push_back(o);
        }
      }
    }
    for (const auto& o : matching) {
      if (!o.active->load())
        continue;
      if (o.queue) {
        // `o` is captured by value, keeping the callback and flag alive while queued; the flag is
        // read again because removal may come before the call runs.
        o.queue->async([o, notification] {
          if (o.active->load())
            (*o.callback)(notification);
        });
      } else {
        (*o.callback)(notification);
      }
    }
  }
};

NotificationCenter& NotificationCenter::defaultCenter() {
  // Never deleted, so posts made at exit still find it.
  static auto* center = new NotificationCenter();
  return *center;
}

NotificationCenter::NotificationCenter() : impl_(std::make_shared<Impl>()) {}
NotificationCenter::~NotificationCenter() = default;

NotificationCenter::ObserverId NotificationCenter::addObserver(
    const void* owner,
    std::string name,
    const void* object,
    Callback callback,
    std::shared_ptr<DispatchQueue> queue) {
  std::lock_guard<CheckedMutex> lock(impl_->mutex);
  const ObserverId id = impl_->nextId++;
  impl_->observers.push_back({id, owner, std::move(name), object,
                              std::make_shared<Callback>(std::move(callback)), std::move(queue),
                              std::make_shared<std::atomic<bool>>(true)});
  return id;
}

void NotificationCenter::removeObserver(ObserverId id) {
  impl_->removeIf([id](const Impl::Observer& o) { return o.id == id; });
}

void NotificationCenter::removeObserver(const void* owner) {
  // Observers added without an owner have a null owner, so a null here would remove all of them;
  // it removes nothing instead.
  if (!owner)
    return;
  impl_->removeIf([owner](const Impl::Observer& o) { return o.owner == owner; });
}

void NotificationCenter::removeObserver(const void* owner, const std::string& name) {
  if (!owner)
    return;
  // The name must match exactly: an observer added with an empty name goes only when `name` is
  // empty too.
  impl_->removeIf(
      [owner, &name](const Impl::Observer& o) { return o.owner == owner && o.name == name; });
}

void NotificationCenter::post(const Notification& notification) {
  impl_->post(notification);
}

void NotificationCenter::post(std::string name, const void* object, Value userInfo) {
  post(Notification{std::move(name), object, std::move(userInfo)});
}

void NotificationCenter::postOnMainQueue(std::string name, const void* object, Value userInfo) {
  Notification note{std::move(name), object, std::move(userInfo)};
  // On the main thread observers without a queue run before this returns.
  if (RunLoop::isMainThread()) {
    post(note);
    return;
  }
  // The post reaches the observers through the registry it holds, not through the center: a
  // center gone by then has nothing to tell, and one going meanwhile lasts until it is done.
  std::weak_ptr<Impl> alive = impl_;
  RunLoop::main().post([alive, note = std::move(note)] {
    if (auto impl = alive.lock())
      impl->post(note);
  });
}

}  // namespace base
