#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>

namespace base {

// The program's own log: one line per call on standard error, each starting with the part of
// the program that speaks ("rtmp: ...", "browser: ..."). What other programs and libraries say
// reaches the terminal only through here, put in the program's words. Any thread.
//
// Behind the terminal there may be the app's log file (setFile): it keeps every line the
// terminal gets and the details the terminal is spared (detail(): the repeats of a fault the
// terminal has already been told of, a library's chatter, a failure the user was shown in the
// app), each after the time it was written (UTC).
// scripts/check-layers refuses a write to standard error anywhere else in src/, platform/ and
// tools/, but in a tool's main, which speaks for its own program.
class Log {
 public:
  // Writes `line` (a line break is added; line breaks inside it become spaces).
  static void write(const std::string& line);
  // Writes `line` the first time `key` is given in the process and never again, so that a
  // fault met on every draw or every listing (a broken picture, a song that cannot be read)
  // is said once. Answers whether it wrote.
  static bool writeOnce(const std::string& key, const std::string& line);
  // Writes `line` to standard error at once, past any sink and without taking a lock: the last
  // words of a process about to abort (a failed threading check), which a test's sink would
  // lose with the process, and which must not wait on a lock the failing thread may hold.
  static void fatal(const std::string& line);
  // Where lines go instead of standard error (tests read them here); null puts it back.
  static void setSink(std::function<void(const std::string& line)> sink);
  // A line for the app's log file only (nowhere without one).
  static void detail(const std::string& line);
  // detail() the first time `key` is given in the process (the keys are writeOnce's). Answers
  // whether it wrote.
  static bool detailOnce(const std::string& key, const std::string& line);
  // The app's log file, appended to, created 0600 (empty: none). A file that already holds
  // more than kFileRotateBytes is first moved to the same name with ".1" added; one run writes
  // at most kFileMaxBytes, then one line saying so. Answers why the file cannot be written
  // ("" when it can); the terminal is told nothing.
  static std::string setFile(const std::filesystem::path& path);
  static constexpr size_t kFileRotateBytes = 1 << 20;
  static constexpr size_t kFileMaxBytes = 8 << 20;
};

}  // namespace base
