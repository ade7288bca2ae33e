#include "platform/ui/DisplayLink.h"

#include <algorithm>
#include <vector>

#include "platform/base/Clock.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Timer.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/FrameSource.h"

namespace ui {

namespace {

struct Frames {
  // Whether the installed source ticks the links, as the running ones last heard.
  bool sourceTicks = false;
  // Links that are running, each once; a link leaves as it pauses or goes.
  std::vector<DisplayLink*> running;
};

// Kept to the end: links held by other statics leave it as they go.
Frames& frames() {
  static Frames* f = new Frames;
  return *f;
}

void leave(DisplayLink* link) {
  auto& running = frames().running;
  running.erase(std::remove(running.begin(), running.end(), link), running.end());
}

}  // namespace

void DisplayLink::frameSourceChanged() {
  BASE_DCHECK_MAIN_THREAD();
  const auto source = FrameSource::installed();
  const bool sourceTicks = source && source->ticksLinks();
  Frames& f = frames();
  // Another interval alone waits for each link's next tick: its rhythm so far is kept.
  if (f.sourceTicks == sourceTicks)
    return;
  f.sourceTicks = sourceTicks;
  for (DisplayLink* link : f.running) {
    if (sourceTicks)
      link->unschedule();
    else
      link->schedule();
  }
}

bool DisplayLink::anyRunning() {
  return !frames().running.empty();
}

void DisplayLink::tickRunning() {
  BASE_DCHECK_MAIN_THREAD();
  // A tick may start, pause or release links: those running now tick once, in the order they
  // started, each only while it still runs.
  std::vector<std::shared_ptr<DisplayLink>> now;
  now.reserve(frames().running.size());
  for (DisplayLink* link : frames().running) {
    if (auto held = link->weak_from_this().lock())
      now.push_back(std::move(held));
  }
  for (const auto& link : now) {
    if (link->running_)
      link->tick();
  }
}

std::shared_ptr<DisplayLink> DisplayLink::make(Callback callback) {
  return std::make_shared<DisplayLink>(std::move(callback));
}

DisplayLink::DisplayLink(Callback callback) : callback_(std::move(callback)) {
  timestamp_ = previous_ = base::Clock::current().monotonic();
  interval_ = FrameSource::currentInterval();
}

DisplayLink::~DisplayLink() {
  if (running_)
    leave(this);
  if (timer_)
    timer_->invalidate();
}

void DisplayLink::start() {
  BASE_DCHECK_MAIN_THREAD();
  if (!valid_ || running_)
    return;
  running_ = true;
  frames().running.push_back(this);
  timestamp_ = previous_ = base::Clock::current().monotonic();
  interval_ = FrameSource::currentInterval();
  if (!frames().sourceTicks)
    schedule();
}

void DisplayLink::unschedule() {
  if (timer_)
    timer_->invalidate();
  timer_.reset();
}

void DisplayLink::schedule() {
  unschedule();
  interval_ = FrameSource::currentInterval();
  timer_ = base::Timer::scheduled(
      interval_, true,
      base::bindWeak(weak_from_this(), [](DisplayLink& self, base::Timer&) { self.tick(); }),
      base::RunLoopMode::Common);
}

void DisplayLink::setPaused(bool paused) {
  BASE_DCHECK_MAIN_THREAD();
  if (paused) {
    if (running_)
      leave(this);
    running_ = false;
    unschedule();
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
  if (interval_ != FrameSource::currentInterval()) {
    if (timer_)
      schedule();
    else
      interval_ = FrameSource::currentInterval();
  }
  if (callback_)
    callback_(*this);
}

}  // namespace ui
