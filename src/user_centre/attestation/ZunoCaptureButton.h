#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/base/Timer.h"
#include "platform/ui/Button.h"

// The button of an SMS-code row. startRun() disables it and counts down in its title ("%d s")
// until the duration has passed, then stopRun() gives back the title and colours it had when
// the countdown began. Main thread only.
//
// The tick timer runs in the common modes, so it keeps ticking while a table scrolls. It holds
// the button weakly: a button that goes away stops counting (its destructor cancels the
// timer). An interval of 0 or less ticks every second; a duration of 0 or less ends the
// countdown at the first tick, at once.
class ZunoCaptureButton : public ui::Button {
 public:
  static std::shared_ptr<ZunoCaptureButton> make(const gfx::Rect& frame,
                                                 double duration,
                                                 double timeInterval);
  ZunoCaptureButton(const gfx::Rect& frame, double duration, double timeInterval);
  ~ZunoCaptureButton() override;
  std::string className() const override { return "ZunoCaptureButton"; }

  void setRuningTitleColor(std::optional<gfx::Color> titleColor,
                           std::optional<gfx::Color> backgroundColor);
  // Starts the countdown; while counting, starts it again from the full duration.
  void startRun();
  // Ends the countdown and restores the resting look.
  void stopRun();

  bool isRunning() const { return timer_ != nullptr; }
  // The countdown's tick timer while it runs (the run loop keeps a valid timer alive).
  std::weak_ptr<base::Timer> tickTimer() const { return timer_; }
  double duration() const { return duration_; }
  double timeInterval() const { return timeInterval_; }
  int64_t timeNumber() const { return timeNumber_; }

 private:
  void onTimer();

  std::shared_ptr<base::Timer> timer_;
  double timeInterval_ = 1.0;
  double duration_ = 60.0;
  int64_t timeNumber_ = 0;
  std::string normalTitle_;
  std::optional<gfx::Color> normalTitleColor_;
  std::optional<gfx::Color> normalBackgroundColor_;
  std::optional<gfx::Color> runningTitleColor_;
  std::optional<gfx::Color> runningBackgroundColor_;
};
