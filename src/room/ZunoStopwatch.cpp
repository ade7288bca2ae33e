/*
 * Implements the count-up stopwatch. start records the monotonic start time only once. setTicking
 * creates or tears down a repeating one-second timer that rewrites the label. format turns elapsed
 * seconds into zero-padded hours, minutes and seconds.
 */
#include "room/ZunoStopwatch.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "platform/base/Clock.h"
#include "platform/base/SequenceChecker.h"

ZunoStopwatch::ZunoStopwatch(std::weak_ptr<ui::Label> label) : label_(std::move(label)) {}

ZunoStopwatch::~ZunoStopwatch() {
  if (timer_)
    timer_->invalidate();
}

void ZunoStopwatch::start() {
  BASE_DCHECK_MAIN_THREAD();
  if (!started_) {
    started_ = true;
    startTime_ = base::Clock::current().monotonic();
  }
  // The last setTicking request is applied here, so a setTicking(false) made before start keeps
  // the timer off.
  setTicking(wantTicking_);
  refresh();
}

void ZunoStopwatch::setTicking(bool ticking) {
  BASE_DCHECK_MAIN_THREAD();
  wantTicking_ = ticking;
  if (!ticking || !started_) {
    if (timer_)
      timer_->invalidate();
    timer_.reset();
    return;
  }
  if (timer_)
    return;
  timer_ = base::Timer::scheduled(
      1.0, true, [this](base::Timer&) { refresh(); }, base::RunLoopMode::Common);
  refresh();
}

double ZunoStopwatch::elapsed() const {
  if (!started_)
    return 0;
  return std::max(0.0, base::Clock::current().monotonic() - startTime_);
}

std::string ZunoStopwatch::text() const {
  return format(elapsed());
}

std::string ZunoStopwatch::format(double seconds) {
  if (!std::isfinite(seconds) || seconds < 0)
    seconds = 0;
  const auto whole = static_cast<int64_t>(seconds);
  char buffer[48];
  // For example, 3725.9 is truncated to 3725, giving 3725/3600 = 1, 3725/60%60 = 2 and 3725%60 =
  // 5, which prints "01:02:05".
  std::snprintf(buffer, sizeof buffer, "%02" PRId64 ":%02" PRId64 ":%02" PRId64, whole / 3600,
                whole / 60 % 60, whole % 60);
  return buffer;
}

void ZunoStopwatch::refresh() {
  if (auto label = label_.lock())
    label->setText(text());
}
