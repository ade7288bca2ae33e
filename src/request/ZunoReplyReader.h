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
//   request.bodyVerdict = [&reader] { return reader.refusal(); };  // words of a refusal
//   request.sinkAboveBytes = ...;
//   net::HttpResult result = net::HttpClient::send(request);
//   reader.end();
//   if (result.response.bodySunk) ... reader.takeParsed(&error) ...
//
// add() and end() are called on one thread (the transfer's); the parse thread starts with the
// first piece and never outlives end() or the reader.
class ZunoReplyReader {
 public:
  // What a reply of the site may hold once read, in bytes as the JSON reader counts them
  // (base::Json::ParseOptions::maxValueBytes): some times what the largest reply holds with
  // its lists at the default bound (a ranking of a thousand entries holds under two megabytes).
  // A reply whose lists may be longer (the room's, with its gift catalogue of up to ten
  // thousand) may hold kValueBytesPerListEntry for each entry its lists may keep, when that is
  // more.
  static constexpr size_t kMaxValueBytes = size_t{8} << 20;
  static constexpr size_t kValueBytesPerListEntry = 2048;
  // The most of a reply held at once while it is read (a string, a number, a run of blanks).
  static constexpr size_t kMaxHeldBytes = size_t{1} << 20;

  // How every reply of the site is read, on every route: an object or an array at the top
  // level, bounded depth, no key given twice in an object; its texts no longer than a model
  // keeps them, its lists no longer than `maxListEntries` (0: no bound) keeping those `kept`,
  // and no more held at once, nor once read, than the bounds above allow for them.
  static base::Json::ParseOptions replyOptions(size_t maxListEntries, base::Json::KeptItems kept);
  // The words of a reply that was refused as it was read, naming it (by its address's path,
  // "/live/assistant/getRoomInfo") and saying why: "the reply of NAME holds more than allowed:
  // ..." for one past a bound, "the reply of NAME is no JSON: ..." for one that is none.
  static std::string refusalText(std::string_view name, const std::string& parseError);
  // The path of `url` ("/live/api/room_info" of "http://host/live/api/room_info?a=1"): the
  // name a reply is told by.
  static std::string replyName(std::string_view url);

  explicit ZunoReplyReader(base::Json::ParseOptions options);
  ~ZunoReplyReader();
  ZunoReplyReader(const ZunoReplyReader&) = delete;
  ZunoReplyReader& operator=(const ZunoReplyReader&) = delete;

  // Takes the next piece of the body; waits while the buffer is full, until the parse has read
  // enough of it. False once the parse has refused the body: the rest is not worth reading.
  bool add(std::string_view piece);
  // The body has ended, whole or not: waits for the parse to end.
  void end();
  // After end() (which it calls): the parse's words when it refused the body, else none.
  std::optional<std::string> refusal();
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
  // Set by the transfer's thread with the first piece.
  bool started_ = false;
  std::thread parser_;
  // Written by the parse thread, read after it has been joined.
  std::optional<base::Value> parsed_;
  std::string error_;

  base::CheckedMutex mutex_;
  std::condition_variable_any roomMade_;    // waits on mutex_
  std::condition_variable_any batchReady_;  // waits on mutex_
  std::string buffer_ GUARDED_BY(mutex_);
  bool ended_ GUARDED_BY(mutex_) = false;
  // The parse has refused the body.
  bool refused_ GUARDED_BY(mutex_) = false;
};
