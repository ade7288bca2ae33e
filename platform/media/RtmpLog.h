#pragma once

#include <cstddef>
#include <string>

namespace media {

// librtmp's own logging, tamed: push addresses carry the stream key, so nothing librtmp prints
// may reach a log with an address or a registered secret in it. install() sets librtmp to
// errors only and routes its lines through redact() and explain() into the program's log
// (base::Log).
//
// An outage is one line in the terminal: an ingest that stops fails every write queued for it,
// then the reads and the reconnects fail, and each failure is a line of librtmp's. The first
// line since the last publish began goes to the terminal, the rest to the app's log only
// (base::Log::detail). Its end is a line too, once a publish begins again ("rtmp: the push is
// back after 3.2 s", counted from the outage's first line on base::Clock).
class RtmpLog {
 public:
  // Idempotent; called by every publisher before it touches librtmp.
  static void install();
  // Text registered here (a push address, its stream key) is masked in every line (texts
  // under four characters are not: they would mask common letters everywhere).
  static void addSecret(const std::string& secret);
  static void removeSecret(const std::string& secret);
  // Masks registered secrets and anything that looks like an RTMP address.
  static std::string redact(const std::string& line);
  // librtmp's socket failures in words ("WriteN, RTMP send error 32 (42 bytes)" says that the
  // ingest closed the connection while 42 bytes were on their way); other lines as they are.
  static std::string explain(const std::string& line);
  // Masks, explains, cuts to kMaxLineBytes and logs one librtmp line (what librtmp's callback
  // calls with the whole formatted line).
  static void emit(int level, const std::string& line);
  // A published stream lost its connection (`why` in words, without the address): a line of
  // the outage, the terminal's unless librtmp told the outage first.
  static void pushLost(const std::string& why);
  // A publish began: the outage told since the last one, if any, is over, and the next fault is
  // a new outage, told in the terminal again.
  static void publishing();
  static constexpr size_t kMaxLineBytes = 1024;
};

}  // namespace media
