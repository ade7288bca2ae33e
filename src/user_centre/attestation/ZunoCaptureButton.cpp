/*
 * Counts down on a repeating timer. startRun saves the resting title and colours, disables the
 * button, schedules the tick and runs the first tick at once. Each onTimer step raises timeNumber_
 * and writes the remaining whole seconds into the title; when nothing remains it calls stopRun,
 * which drops the timer and restores the saved look. A non-null timer_ is what marks a running
 * countdown.
 */
#include "user_centre/attestation/ZunoCaptureButton.h"

#include <cmath>

#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"

std::shared_ptr<ZunoCaptureButton> ZunoCaptureButton::make(const gfx::Rect& frame,
                                                           double duration,
                                                           double timeInterval) {
  return std::make_shared<ZunoCaptureButton>(frame, duration, timeInterval);
}

ZunoCaptureButton::ZunoCaptureButton(const gfx::Rect& frame, double duration, double timeInterval)
    : ui::Button(frame) {
  setBackgroundColor(gfx::Color::grayColor());
  setAdjustsImageWhenHighlighted(false);
  duration_ = duration;
  // A non-positive interval falls back to one second, so each tick takes time off the count.
  timeInterval_ = timeInterval > 0 ? timeInterval : 1.0;
}

ZunoCaptureButton::~ZunoCaptureButton() {
  if (timer_)
    timer_->invalidate();
}

void ZunoCaptureButton::setRuningTitleColor(std::optional<gfx::Color> titleColor,
                                            std::optional<gfx::Color> backgroundColor) {
  runningTitleColor_ = titleColor;
  runningBackgroundColor_ = backgroundColor;
}

void ZunoCaptureButton::startRun() {
  BASE_DCHECK_MAIN_THREAD();
  // Stopping first restores the resting look, so the look saved next is the resting one, not the
  // running colours and countdown title.
  if (timer_)
    stopRun();
  normalTitle_ = title().value_or("");
  normalTitleColor_ = titleColor();
  normalBackgroundColor_ = backgroundColor();
  setEnabled(false);
  timer_ = base::Timer::scheduled(
      timeInterval_, true,
      base::bindWeak(std::static_pointer_cast<ZunoCaptureButton>(shared_from_this()),
                     [](ZunoCaptureButton& self, base::Timer&) { self.onTimer(); }),
      base::RunLoopMode::Common);
  // Runs the first tick at once, so a count shows without waiting one interval; this tick can also
  // end the run and clear timer_.
  onTimer();
  // A countdown no longer than one tick ended in that first tick: the button rests, and keeps
  // its resting colours.
  if (!timer_)
    return;
  if (runningTitleColor_)
    setTitleColor(runningTitleColor_);
  if (runningBackgroundColor_)
    setBackgroundColor(runningBackgroundColor_);
}

void ZunoCaptureButton::stopRun() {
  BASE_DCHECK_MAIN_THREAD();
  setEnabled(true);
  if (timer_) {
    timer_->invalidate();
    timer_ = nullptr;
  }
  // Resetting the count lets the next startRun begin from the full duration.
  timeNumber_ = 0;
  setTitleColor(normalTitleColor_);
  setBackgroundColor(normalBackgroundColor_);
  setTitle(normalTitle_);
}

void ZunoCaptureButton::onTimer() {
  ++timeNumber_;
  // Example: duration 2.5, interval 1: the first tick leaves 1.5 and shows "1 s", the second
  // leaves 0.5 and shows "0 s", the third goes below 0 and stops.
  double remaining = duration_ - timeInterval_ * static_cast<double>(timeNumber_);
  if (remaining <= 0) {
    stopRun();
    return;
  }
  setTitle(std::to_string(static_cast<int>(std::trunc(remaining))) + " s");
}
