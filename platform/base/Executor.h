#pragma once

#include <functional>

namespace base {

using Task = std::function<void()>;

// Anything that runs posted tasks: the main run loop, a dispatch queue, an operation queue.
class Executor {
 public:
  virtual ~Executor() = default;
  virtual void post(Task task) = 0;
  // True when the calling thread runs this executor's tasks right now.
  virtual bool runsOnCurrentThread() const = 0;
  // True for the main run loop: the manual clock runs due work for it inline.
  virtual bool isMain() const { return false; }
};

}  // namespace base
