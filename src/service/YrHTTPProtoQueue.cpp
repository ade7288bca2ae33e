/*
 * Schedules each request's send as an operation and hands the finished request to the callback,
 * either on the main thread or on the operation's own thread.
 */
#include "service/YrHTTPProtoQueue.h"

#include "platform/base/DispatchQueue.h"

base::OperationQueue& YrHTTPProtoQueue::shared() {
  static base::OperationQueue queue("YrHTTPProto", 3);
  return queue;
}

void YrHTTPProtoQueue::doYrHTTPRequest(base::OperationQueue& queue,
                                       std::shared_ptr<YrHTTPProtoBase> request,
                                       Callback callback,
                                       bool callOnMainThread) {
  queue.addOperation(
      [request = std::move(request), callback = std::move(callback), callOnMainThread] {
        // The captured shared_ptr keeps the request alive until the operation ends. The callback
        // runs only after the send has cleared working_, so it may read the results. With
        // callOnMainThread, sync holds this operation, and one of the shared queue's three slots,
        // until the callback returns.
        request->sendSynchronousRequest();
        if (!callback)
          return;
        if (callOnMainThread)
          base::DispatchQueue::main()->sync([&] { callback(request); });
        else
          callback(request);
      });
}
