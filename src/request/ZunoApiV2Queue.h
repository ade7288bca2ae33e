#pragma once

#include <functional>
#include <memory>
#include <set>

#include "platform/base/CheckedMutex.h"
#include "platform/base/OperationQueue.h"

// The shared queue on which asynchronous signed requests run. It also keeps alive, in
// safeOpQueue, every operation that still has callbacks waiting on the main queue.
class ZunoApiV2Queue : public base::OperationQueue {
 public:
  // Created on first use with the platform's default width; lives for the whole process.
  static ZunoApiV2Queue& shared();

  // Called with classLock() held, so that a request's count and its place here change as one.
  // They mark the network-activity indicator on or off; whoever let the lock go then calls
  // tellNetworkActivity(), which runs the indicator's handler.
  void safeAddOperation(std::shared_ptr<base::Operation> operation) REQUIRES(classLock());
  void safeRemoveOperation(const base::Operation* operation) REQUIRES(classLock());
  size_t getSafeOperationCount();
  // True from the moment a request is queued until its last block has run on the main queue:
  // what a quitting app waits for, so that a request made on the way out (closing the live
  // room) still reaches the site.
  bool hasWorkInFlight();

  // The class-wide lock that guards safeOpQueue_, the indicator's handler and state, and each
  // request's wait count.
  static base::CheckedMutex& classLock();

  // The status bar's network-activity indicator: called with true when the first operation
  // starts waiting for callbacks and false when the last one is done. The app wires it to its
  // status bar; nothing by default. It is called without classLock(), so it may call back in
  // (ask the queue, start a request); the calls come one at a time, in order, and the last
  // one always says whether an operation is waiting now.
  static void setNetworkActivityIndicatorHandler(std::function<void(bool)> handler);
  static bool networkActivityIndicatorVisible();
  // Tells the indicator's handler of a change safeAddOperation() or safeRemoveOperation() made.
  // Called without classLock(), after every change of the set.
  static void tellNetworkActivity() EXCLUDES(classLock());

 private:
  ZunoApiV2Queue();

  std::set<std::shared_ptr<base::Operation>> safeOpQueue_ GUARDED_BY(classLock());
};
