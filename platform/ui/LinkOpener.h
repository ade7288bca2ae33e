#pragma once

#include <functional>
#include <string>
#include <vector>

namespace ui {

// Whether the system took a link, and if not why, in the user's words.
struct LinkOpenResult {
  bool opened = false;
  std::string reason;  // empty when opened
};

// Hands a link to another program of the desktop (the system browser): the seam between the
// application object and the machine. Called on the main thread; `done` runs on the main thread
// when it is known whether the link went anywhere: once, or a second time, not opened, when a
// link counted as opened turns out to have gone nowhere after all.
class LinkOpener {
 public:
  using Done = std::function<void(const LinkOpenResult&)>;
  virtual ~LinkOpener() = default;
  virtual void open(const std::string& url, Done done) = 0;
};

// Opens links with a command (xdg-open unless told otherwise), the URL as its last argument, no
// shell and no terminal: its input is empty and everything it prints is caught, so the
// terminal shows only the program's own log. A command that ends with a status other than 0
// (or cannot be started) did not open the link: `done` gets the reason, which the app tells
// the user, and one line of the app's log file (base::Log::detail) keeps its status and its
// last words; the terminal is not told. A command still running after
// kDecisionSeconds has handed the link to a program that stays (a browser it started) and
// counts as opened; should it still end in failure (a program that took its time to find no
// browser), `done` hears that too, and what it said goes to the log as above.
class CommandLinkOpener : public LinkOpener {
 public:
  static constexpr double kDecisionSeconds = 5;

  explicit CommandLinkOpener(std::vector<std::string> command = {"xdg-open"});
  void open(const std::string& url, Done done) override;

  // The reason shown for an exit status of xdg-open (1 bad use, 2 no such file, 3 no program
  // for the link, 4 the program failed) or for a command that could not start (-1).
  static std::string reasonForStatus(int status);
  // The URL as a log may show it: without its query and fragment (they can carry keys).
  static std::string loggable(const std::string& url);

 private:
  std::vector<std::string> command_;
};

}  // namespace ui
