#pragma once

#include <functional>
#include <memory>

#include "platform/base/OperationQueue.h"
#include "service/YrHTTPProtoBase.h"

// Runs synchronous request objects on an operation queue and reports each to a callback, either
// on the main thread (the operation waits until the callback has run) or on the operation's
// own thread.
class YrHTTPProtoQueue {
 public:
  using Callback = std::function<void(const std::shared_ptr<YrHTTPProtoBase>& request)>;

  // The shared queue: at most 3 requests at once.
  static base::OperationQueue& shared();
  static void doYrHTTPRequest(base::OperationQueue& queue,
                              std::shared_ptr<YrHTTPProtoBase> request,
                              Callback callback,
                              bool callOnMainThread);
};
