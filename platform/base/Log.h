#pragma once

#include <functional>
#include <string>

namespace base {

// The program's own log: one line per call on standard error, each starting with the part of
// the program that speaks ("rtmp: ...", "browser: ..."). What other programs and libraries say
// reaches the terminal only through here, put in the program's words. Any thread.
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
};

}  // namespace base
