#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace media {

// librtmp's own logging, tamed: push addresses carry the stream key, so nothing librtmp prints
// may reach a log with an address or a registered secret in it. install() sets librtmp to
// errors only and routes its lines through redact().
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
  // Where redacted lines go (standard error unless set); tests capture them here.
  static void setSink(std::function<void(const std::string&)> sink);
  // Masks, cuts to kMaxLineBytes and forwards one librtmp line (what librtmp's callback
  // calls with the whole formatted line).
  static void emit(int level, const std::string& line);
  static constexpr size_t kMaxLineBytes = 1024;
};

}  // namespace media
