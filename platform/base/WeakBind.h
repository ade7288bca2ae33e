#pragma once

// Callbacks that must not keep their object alive, and must not run once it is gone.
//
// A screen, socket or session hands callbacks to timers, queues, requests and notification
// observers that can outlive it. Bind them to a weak pointer with bindWeak(): the call locks
// the pointer, runs only while the object exists, and holds it for the length of the call.
//
//   timer_ = base::Timer::scheduled(0.5, true, base::bindWeak(shared_from_this(),
//       [](ZunoLiveCore& self) { self.frameTick(); }));
//   request->start(base::bindWeak(weak_from_this(), &ZunoPrepareViewController::roomInfoArrived));
//   base::postWeak(*base::DispatchQueue::main(), self, [](Foo& foo) { foo.refresh(); });
//
// The callable receives the object by reference first, then the callback's own arguments; a
// pointer to a member function works too. The wrapper returns nothing: a callback whose caller
// reads a result needs an explicit fallback and is written out by hand.

#include <functional>
#include <memory>
#include <utility>

#include "platform/base/Executor.h"

namespace base {

template <class T, class F>
auto bindWeak(std::weak_ptr<T> weak, F&& fn) {
  return [weak = std::move(weak), fn = std::forward<F>(fn)](auto&&... args) mutable {
    if (auto self = weak.lock())
      std::invoke(fn, *self, std::forward<decltype(args)>(args)...);
  };
}

template <class T, class F>
auto bindWeak(const std::shared_ptr<T>& object, F&& fn) {
  return bindWeak(std::weak_ptr<T>(object), std::forward<F>(fn));
}

// Posts `fn` to `executor`; it runs there only if the object still exists then.
template <class P, class F>
void postWeak(Executor& executor, const P& object, F&& fn) {
  executor.post(bindWeak(object, std::forward<F>(fn)));
}

}  // namespace base
