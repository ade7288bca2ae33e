#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "platform/base/Executor.h"
#include "platform/base/Scheduler.h"

namespace base {

enum class QueuePriority { High, Default, Low, Background };

// A handle to work scheduled for later; cancel() keeps it from running if it has not begun.
class WorkHandle {
 public:
  WorkHandle() = default;
  explicit WorkHandle(Scheduler::Id id) : id_(id) {}
  void cancel();
  bool isPending() const;

 private:
  Scheduler::Id id_ = 0;
};

// Dispatch queues in the phone platform's model: the main queue (the main run loop), global
// concurrent queues by priority, and labelled serial and concurrent queues. Work runs on a
// shared elastic thread pool; a serial queue runs one task at a time, in order.
class DispatchQueue : public Executor, public std::enable_shared_from_this<DispatchQueue> {
 public:
  static std::shared_ptr<DispatchQueue> main();
  static std::shared_ptr<DispatchQueue> global(QueuePriority priority = QueuePriority::Default);
  static std::shared_ptr<DispatchQueue> makeSerial(std::string label);
  static std::shared_ptr<DispatchQueue> makeConcurrent(std::string label);
  // The queue whose task is running on this thread, or null.
  static DispatchQueue* current();

  ~DispatchQueue() override;

  const std::string& label() const { return label_; }
  bool isSerial() const { return serial_; }
  bool isMainQueue() const { return main_; }

  void async(Task task);
  // Runs `task` on the queue and waits for it. Called from the queue itself it runs inline
  // (where the phone platform would deadlock).
  void sync(const Task& task);
  WorkHandle after(double seconds, Task task);
  // On a concurrent queue a barrier waits for the tasks before it and runs alone; on a serial
  // queue it is an ordinary task.
  void barrierAsync(Task task);
  void barrierSync(const Task& task);

  // Executor
  void post(Task task) override { async(std::move(task)); }
  bool runsOnCurrentThread() const override;
  bool isMain() const override { return main_; }

 protected:
  DispatchQueue(std::string label, bool serial, bool main);

 private:
  struct State;
  void submit(Task task, bool barrier);
  void runAndWait(const Task& task, bool barrier);
  void pump();

  std::string label_;
  bool serial_;
  bool main_;
  std::shared_ptr<State> state_;
};

// A repeating timer source on a queue (heartbeats, frame ticks). The first tick comes one
// interval after resume(); cancel() is final and safe from the queue's own tasks.
class DispatchTimer : public std::enable_shared_from_this<DispatchTimer> {
 public:
  static std::shared_ptr<DispatchTimer> make(std::shared_ptr<DispatchQueue> queue,
                                             double interval,
                                             Task handler);
  ~DispatchTimer();

  void resume();
  void cancel();
  bool isCancelled() const { return cancelled_.load(); }
  double interval() const { return interval_; }

  DispatchTimer(std::shared_ptr<DispatchQueue> queue, double interval, Task handler);

 private:
  void arm(double deadline);

  std::shared_ptr<DispatchQueue> queue_;
  double interval_;
  Task handler_;
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> resumed_{false};
  std::atomic<Scheduler::Id> pending_{0};
};

// A counting semaphore. wait() blocks for real time (it is for handing results between
// threads, not for timing).
class Semaphore {
 public:
  explicit Semaphore(long value = 0);
  ~Semaphore();
  void signal();
  // Answers false when `timeoutSeconds` pass first; a negative time-out waits forever.
  bool wait(double timeoutSeconds = -1);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace base
