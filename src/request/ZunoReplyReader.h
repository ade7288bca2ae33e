#pragma once

#include <condition_variable>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Json.h"
#include "platform/base/Value.h"

// Parses a JSON reply body while it arrives, piece by piece (what HttpRequest::bodySink is
// given), on a thread of its own, through a buffer of about a megabyte: a body of tens of
// megabytes whose lists are bounded then costs no more than what the parse keeps of it, where
// holding it whole would cost all of it, once for each such reply in flight.
//
//   ZunoReplyReader reader(options);
//   request.bodySink = [&reader](std::string_view piece) { return reader.add(piece); };
//   request.sinkAboveBytes = ...;
//   net::HttpResult result = net::HttpClient::send(request);
//   reader.end();
//   if (result.response.bodySunk) ... reader.takeParsed(&error) ...
//
// add() and end() are called on one thread (the transfer's); the parse thread starts with the
// first piece and never outlives end() or the reader.
class ZunoReplyReader {
 public:
  explicit ZunoReplyReader(base::Json::ParseOptions options);
  ~ZunoReplyReader();
  ZunoReplyReader(const ZunoReplyReader&) = delete;
  ZunoReplyReader& operator=(const ZunoReplyReader&) = delete;

  // Takes the next piece of the body; waits while the buffer is full, until the parse has read
  // enough of it. Always true: a parse that failed early reads the rest and drops it, so that a
  // transfer that fails later still fails as a transfer, as it would with the body held whole.
  bool add(std::string_view piece);
  // The body has ended, whole or not: waits for the parse to end.
  void end();
  // The parse, after end(): the reply, or none with the reason in `*error`. None without a
  // reason when no piece came.
  std::optional<base::Value> takeParsed(std::string* error);

 private:
  // The parse takes what has come in batches of at least this size (or the rest at the end):
  // the two threads then hand over a few hundred times for tens of megabytes, not once a piece.
  static constexpr size_t kBatchBytes = size_t{256} << 10;
  static constexpr size_t kBufferBytes = 4 * kBatchBytes;

  // The parse thread's next batch; false at the end of the body.
  bool next(std::string& batch);
  void parse();

  const base::Json::ParseOptions options_;
  std::thread parser_;
  // Written by the parse thread, read after it has been joined.
  std::optional<base::Value> parsed_;
  std::string error_;

  base::CheckedMutex mutex_;
  std::condition_variable_any roomMade_;    // waits on mutex_
  std::condition_variable_any batchReady_;  // waits on mutex_
  std::string buffer_ GUARDED_BY(mutex_);
  bool ended_ GUARDED_BY(mutex_) = false;
};
