#include "platform/media/RtmpLog.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Clock.h"
#include "platform/base/Log.h"

extern "C" {
#include <librtmp/log.h>
}

namespace media {

namespace {

struct LogState {
  base::CheckedMutex mutex;
  std::multiset<std::string> secrets GUARDED_BY(mutex);
  // The terminal has been told of the outage since the last publish began, at this time.
  bool told GUARDED_BY(mutex) = false;
  double toldAt GUARDED_BY(mutex) = 0;
};

LogState& state() {
  static LogState* s = new LogState;  // lives for the process: librtmp may log at exit
  return *s;
}

void callback(int level, const char* fmt, va_list args) {
  if (level > RTMP_LOGWARNING)
    return;
  // Format whole, mask, and only then cut to length: cutting first could split a key at the
  // cut and let its first part through unmasked.
  va_list sizing;
  va_copy(sizing, args);
  const int needed = vsnprintf(nullptr, 0, fmt, sizing);
  va_end(sizing);
  if (needed < 0)
    return;
  std::string line(size_t(needed) + 1, '\0');
  vsnprintf(line.data(), line.size(), fmt, args);
  line.resize(size_t(needed));
  RtmpLog::emit(level, line);
}

}  // namespace

void RtmpLog::install() {
  static std::once_flag once;
  std::call_once(once, [] {
    RTMP_LogSetLevel(RTMP_LOGERROR);
    RTMP_LogSetCallback(callback);
  });
}

void RtmpLog::addSecret(const std::string& secret) {
  // Masking a one- or two-letter key would mask those letters in every word; addresses are
  // masked whole anyway.
  if (secret.size() < 4)
    return;
  std::lock_guard lock(state().mutex);
  state().secrets.insert(secret);
}

void RtmpLog::removeSecret(const std::string& secret) {
  std::lock_guard lock(state().mutex);
  auto it = state().secrets.find(secret);
  if (it != state().secrets.end())
    state().secrets.erase(it);
}

std::string RtmpLog::redact(const std::string& line) {
  std::string out = line;
  {
    std::lock_guard lock(state().mutex);
    for (const auto& s : state().secrets) {
      for (size_t pos = out.find(s); pos != std::string::npos; pos = out.find(s, pos + 3))
        out.replace(pos, s.size(), "***");
    }
  }
  // Any address that slipped through: keep the scheme, hide the rest up to white space.
  for (const char* scheme : {"rtmp://", "rtmps://", "rtmpt://", "rtmpe://"}) {
    for (size_t pos = out.find(scheme); pos != std::string::npos; pos = out.find(scheme, pos + 1)) {
      const size_t start = pos + std::char_traits<char>::length(scheme);
      size_t end = out.find_first_of(" \t\r\n\"'", start);
      if (end == std::string::npos)
        end = out.size();
      out.replace(start, end - start, "***");
    }
  }
  return out;
}

namespace {

// What a socket error number means for a connection to the ingest.
std::string socketErrorMeaning(int error) {
  switch (error) {
    case EPIPE:
      return "the ingest closed the connection";
    case ECONNRESET:
      return "the ingest reset the connection";
    case ECONNABORTED:
      return "the connection to the ingest was aborted";
    case EAGAIN:
    case ETIMEDOUT:
      return "the ingest did not answer in time";
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENETDOWN:
      return "the network to the ingest is gone";
    default:
      return std::strerror(error);
  }
}

}  // namespace

std::string RtmpLog::explain(const std::string& line) {
  int error = 0, bytes = 0;
  char tail = 0;
  // librtmp's own formats: "%s, RTMP send error %d (%d bytes)" and "%s, RTMP recv error %d".
  const int read =
      std::sscanf(line.c_str(), "WriteN, RTMP send error %d (%d bytes%c", &error, &bytes, &tail);
  if (read == 3 && tail == ')') {
    return "could not send " + std::to_string(bytes) +
           " bytes to the ingest: " + socketErrorMeaning(error) + " (socket error " +
           std::to_string(error) + ")";
  }
  if (std::sscanf(line.c_str(), "ReadN, RTMP recv error %d", &error) == 1) {
    return "could not read from the ingest: " + socketErrorMeaning(error) + " (socket error " +
           std::to_string(error) + ")";
  }
  return line;
}

namespace {

// A line of the outage: the terminal's when it is the outage's first.
void tellOutage(const std::string& line) {
  bool first = false;
  {
    std::lock_guard lock(state().mutex);
    first = !std::exchange(state().told, true);
    if (first)
      state().toldAt = base::Clock::current().monotonic();
  }
  if (first)
    base::Log::write(line);
  else
    base::Log::detail(line);
}

}  // namespace

void RtmpLog::emit(int level, const std::string& line) {
  const std::string masked = redact(line);
  std::string safe =
      "rtmp" + std::string(level <= RTMP_LOGERROR ? " error: " : ": ") + explain(masked);
  if (safe.size() > kMaxLineBytes)
    safe.resize(kMaxLineBytes);
  tellOutage(safe);
}

void RtmpLog::pushLost(const std::string& why) {
  std::string line = "rtmp error: the push lost its connection: " + redact(why);
  if (line.size() > kMaxLineBytes)
    line.resize(kMaxLineBytes);
  tellOutage(line);
}

void RtmpLog::publishing() {
  bool wasTold = false;
  double toldAt = 0;
  {
    std::lock_guard lock(state().mutex);
    wasTold = std::exchange(state().told, false);
    toldAt = state().toldAt;
  }
  if (!wasTold)
    return;
  char line[64];
  std::snprintf(line, sizeof line, "rtmp: the push is back after %.1f s",
                base::Clock::current().monotonic() - toldAt);
  base::Log::write(line);
}

}  // namespace media
