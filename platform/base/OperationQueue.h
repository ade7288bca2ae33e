#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace base {

// A unit of work for an OperationQueue. Subclasses override main(); a cancelled operation that
// has not started is skipped, one already running should check isCancelled().
class Operation : public std::enable_shared_from_this<Operation> {
 public:
  virtual ~Operation() = default;

  virtual void main() = 0;
  virtual void cancel() { cancelled_ = true; }
  bool isCancelled() const { return cancelled_.load(); }
  bool isExecuting() const { return executing_.load(); }
  bool isFinished() const { return finished_.load(); }
  // Runs on the queue's thread once the operation has finished (or was skipped).
  void setCompletionBlock(std::function<void()> block) { completion_ = std::move(block); }

  // Runs the operation on the calling thread.
  void start();

 private:
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
  std::function<void()> completion_;
};

class BlockOperation final : public Operation {
 public:
  explicit BlockOperation(std::function<void()> block) : block_(std::move(block)) {}
  static std::shared_ptr<BlockOperation> make(std::function<void()> block) {
    return std::make_shared<BlockOperation>(std::move(block));
  }
  void main() override {
    if (block_)
      block_();
  }

 private:
  std::function<void()> block_;
};

// Runs operations on background threads, at most maxConcurrentOperationCount at once, in the
// order added.
class OperationQueue {
 public:
  explicit OperationQueue(std::string name = {}, int maxConcurrentOperationCount = -1);
  ~OperationQueue();  // waits for running operations
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;

  const std::string& name() const { return name_; }
  // -1 means as many as the machine likes.
  void setMaxConcurrentOperationCount(int count);
  int maxConcurrentOperationCount() const;

  void addOperation(std::shared_ptr<Operation> operation);
  void addOperation(std::function<void()> block);
  // Cancels every waiting operation and tells the running ones (they check isCancelled()).
  void cancelAllOperations();
  // Waits for the waiting and running operations; of a suspended queue, only the running ones.
  void waitUntilAllOperationsAreFinished();
  // A suspended queue starts no operation (running ones go on) until it is resumed: a test
  // holds work back with it to look at the state before that work.
  void setSuspended(bool suspended);
  bool isSuspended() const;
  // Operations waiting or running.
  size_t operationCount() const;

 private:
  struct Impl;
  std::string name_;
  std::shared_ptr<Impl> impl_;
};

}  // namespace base
