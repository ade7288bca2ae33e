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
#include "platform/net/HttpClient.h"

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
// or, for a request whose reply is read whole by the time it is told (most of them):
//
//   ZunoReplyReader reader(options);
//   reader.attach(request, ZunoApiV2Base::kHeldReplyBytes);
//   net::HttpResult result = net::HttpClient::send(request);
//   std::string refusal;
//   std::optional<base::Value> reply = reader.read(result, &refusal);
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
  // The same for a reply whose lists keep the bound of every request
  // (ZunoApiV2Base::kDefaultMaxListEntries), their first entries kept.
  static base::Json::ParseOptions replyOptions();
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

  // Sets `request` up to hand its reply's body to this reader once it runs past `heldBytes`
  // (add), and to fail with the reader's refusal, in the words of refusalText naming the
  // reply by its path, as an error of kind BodyRefused. The reader outlives the send.
  void attach(net::HttpRequest& request, size_t heldBytes);
  // After the send of a request attached above, what came of its reply: read as it arrived, or
  // held in `result` and parsed now with the same options. None for a reply refused, with the
  // words of refusalText in `*refusalWords` (whatever the reply's status), and none with no words
  // when no reply came to be read (an error of another kind: a time-out, a broken transfer).
  std::optional<base::Value> read(const net::HttpResult& result, std::string* refusalWords);

 private:
  // The parse takes what has come in batches of at least this size (or the rest at the end):
  // the two threads then hand over a few hundred times for tens of megabytes, not once a piece.
  static constexpr size_t kBatchBytes = size_t{256} << 10;
  static constexpr size_t kBufferBytes = 4 * kBatchBytes;

  // The parse thread's next batch; false at the end of the body.
  bool next(std::string& batch);
  void parse();

  const base::Json::ParseOptions options_;
  // The reply's name in the words of a refusal: the path of the request attached.
  std::string name_;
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
