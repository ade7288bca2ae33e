#pragma once

#include <memory>
#include <string>

#include "platform/base/Timer.h"
#include "platform/ui/Label.h"

// Counts up from its first start on the monotonic clock and writes the elapsed time into a
// label as "HH:mm:ss" (hours keep counting past 24). Starting it again keeps the first start
// time; nothing pauses or resets it. The label is refreshed by a once-a-second timer that runs
// only while `setTicking(true)`; text() always reads the clock, so it is exact whether or not the
// timer runs. Main thread only.
class ZunoStopwatch {
 public:
  explicit ZunoStopwatch(std::weak_ptr<ui::Label> label);
  ~ZunoStopwatch();
  ZunoStopwatch(const ZunoStopwatch&) = delete;
  ZunoStopwatch& operator=(const ZunoStopwatch&) = delete;

  void start();
  bool started() const { return started_; }
  // Whether the label is refreshed (the status bar turns it off when it leaves the window).
  void setTicking(bool ticking);
  bool ticking() const { return timer_ != nullptr; }
  double elapsed() const;
  std::string text() const;

  static std::string format(double seconds);

 private:
  void refresh();

  std::weak_ptr<ui::Label> label_;
  bool started_ = false;
  bool wantTicking_ = true;
  double startTime_ = 0;
  std::shared_ptr<base::Timer> timer_;
};
