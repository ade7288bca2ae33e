#pragma once

#include "platform/base/Executor.h"

namespace base {

// The threads behind every background queue. It grows when all its threads are busy (a task
// may block waiting for another queue) and idle threads leave after a while.
class ThreadPool {
 public:
  static ThreadPool& shared();
  void submit(Task task);

 private:
  ThreadPool() = default;
  struct Impl;
  Impl* impl();
};

}  // namespace base
