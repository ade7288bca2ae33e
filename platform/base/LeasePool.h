#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/base/CheckedMutex.h"

namespace base {

// Objects that one thread fills and hands out for other threads to read, each filled again only
// once every reader has let go of it: a picture that a camera's thread keeps and the main thread
// shows, without a copy of the picture either way.
//
// The owner takes an object that nobody reads (take()), fills it and hands it out (lease()). A
// lease and its copies read the object, never change it; the last one to go brings the object
// back to the pool, under the pool's lock, and the next take() takes that lock too. So whatever
// a reader did with the object happens before the owner writes it again. (Asking a shared
// pointer whether it is the only owner, use_count() == 1, orders nothing: a reader on another
// thread may still be reading what the owner then overwrites.)
//
// Any thread may take, lease and let go. A lease may outlive its pool: the object is then
// destroyed by whoever lets go of it last. At most `kept` objects wait to be taken again; more
// coming back are destroyed.
//
// Usage (the owner's thread draws pictures; readers copy `newest_` under `mutex_`):
//   auto frame = pool_.take([&](const Frame& f) { return f.size() == size; });
//   if (!frame)
//     frame = std::make_unique<Frame>(size);
//   draw(*frame);
//   auto lease = pool_.lease(std::move(frame));
//   { std::lock_guard lock(mutex_); newest_.swap(lease); }
//   // `lease` holds the picture before, let go of here, outside the lock
template <class T>
class LeasePool {
 public:
  explicit LeasePool(size_t kept = 4) : shelf_(std::make_shared<Shelf>(kept)) {}

  // The newest object back from its readers that `fits` accepts, null when none does. Newer
  // ones that do not fit are destroyed on the way (their kind is out of use: pictures of a size
  // the owner no longer makes).
  template <class Fits>
  std::unique_ptr<T> take(const Fits& fits) {
    std::vector<std::unique_ptr<T>> unfit;  // destroyed after the lock is let go
    std::unique_ptr<T> found;
    {
      std::lock_guard lock(shelf_->mutex);
      auto& back = shelf_->back;
      while (!back.empty() && !found) {
        std::unique_ptr<T> object = std::move(back.back());
        back.pop_back();
        if (fits(std::as_const(*object)))
          found = std::move(object);
        else
          unfit.push_back(std::move(object));
      }
    }
    return found;
  }
  // The newest object back from its readers, whatever it holds.
  std::unique_ptr<T> take() {
    return take([](const T&) { return true; });
  }

  // Hands `object` out for reading: the lease and its copies share it, and the last one to go
  // brings it back.
  std::shared_ptr<const T> lease(std::unique_ptr<T> object) {
    if (!object)
      return nullptr;
    return std::shared_ptr<const T>(object.release(), BringBack{shelf_});
  }

  // Objects back and waiting to be taken.
  size_t waiting() const {
    std::lock_guard lock(shelf_->mutex);
    return shelf_->back.size();
  }

 private:
  struct Shelf {
    explicit Shelf(size_t n) : kept(n) {}
    // Takes `object` unless the shelf is full; one it does not take is destroyed by the caller,
    // after the lock is let go.
    void bringBack(std::unique_ptr<T>& object) {
      std::lock_guard lock(mutex);
      if (back.size() < kept)
        back.push_back(std::move(object));
    }
    const size_t kept;
    mutable CheckedMutex mutex;
    std::vector<std::unique_ptr<T>> back GUARDED_BY(mutex);
  };
  // A lease's deleter: the object goes back to the pool while there is one.
  struct BringBack {
    std::weak_ptr<Shelf> shelf;
    void operator()(const T* let) const {
      // Not const in truth: it was made writable and handed out read-only.
      std::unique_ptr<T> object(const_cast<T*>(let));
      if (auto kept = shelf.lock())
        kept->bringBack(object);
    }
  };
  std::shared_ptr<Shelf> shelf_;
};

}  // namespace base
