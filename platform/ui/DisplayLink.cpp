#include "platform/ui/DisplayLink.h"

#include "platform/base/Clock.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Screen.h"

namespace ui {

std::shared_ptr<DisplayLink> DisplayLink::make(Callback callback) {
  return std::make_shared<DisplayLink>(std::move(callback));
}

DisplayLink::DisplayLink(Callback callback) : callback_(std::move(callback)) {
  timestamp_ = previous_ = base::Clock::current().monotonic();
  interval_ = Screen::main().frameInterval();
}

DisplayLink::~DisplayLink() {
  if (timer_)
    timer_->invalidate();
}

void DisplayLink::start() {
  BASE_DCHECK_MAIN_THREAD();
  if (!valid_ || timer_)
    return;
  timestamp_ = previous_ = base::Clock::current().monotonic();
  schedule();
}

void DisplayLink::schedule() {
  if (timer_)
    timer_->invalidate();
  interval_ = Screen::main().frameInterval();
  timer_ = base::Timer::scheduled(
      interval_, true,
      base::bindWeak(weak_from_this(), [](DisplayLink& self, base::Timer&) { self.tick(); }),
      base::RunLoopMode::Common);
}

void DisplayLink::setPaused(bool paused) {
  BASE_DCHECK_MAIN_THREAD();
  if (paused) {
    if (timer_)
      timer_->invalidate();
    timer_.reset();
  } else {
    start();
  }
}

void DisplayLink::invalidate() {
  BASE_DCHECK_MAIN_THREAD();
  setPaused(true);
  valid_ = false;
}

void DisplayLink::tick() {
  previous_ = timestamp_;
  timestamp_ = base::Clock::current().monotonic();
  // Keep ourselves alive through a callback that drops the last outside reference.
  auto keep = shared_from_this();
  if (timer_ && interval_ != Screen::main().frameInterval())
    schedule();
  if (callback_)
    callback_(*this);
}

}  // namespace ui
