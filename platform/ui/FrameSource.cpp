/*
 * Holds the one installed frame source and tells display links and the animator when it changes.
 * Main-thread callers read the source itself. Other threads can only ask whether one is installed,
 * through an atomic flag kept beside it.
 */
#include "platform/ui/FrameSource.h"

#include <atomic>
#include <utility>

#include "platform/base/SequenceChecker.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ClockFrames.h"
#include "platform/ui/DisplayLink.h"

namespace ui {

namespace {

struct InstalledSource {
  // Starts with a clock-driven source, so the flag starts true.
  std::shared_ptr<FrameSource> source = std::make_shared<ClockFrames>();
  // Mirrors whether `source` is set, for threads other than the main one.
  std::atomic<bool> any{true};
};

// Kept to the end: display links held by other statics ask for it as they go.
InstalledSource& installedSource() {
  // Allocated once and never deleted, so it outlives static destruction.
  static InstalledSource* installed = new InstalledSource;
  return *installed;
}

}  // namespace

void FrameSource::install(std::shared_ptr<FrameSource> source) {
  BASE_DCHECK_MAIN_THREAD();
  InstalledSource& in = installedSource();
  const bool any = source != nullptr;
  in.source = std::move(source);
  // Relaxed order is enough because the flag is read on its own. Display links hear of every
  // install, but the animator only hears when presence flips, as between a source and null.
  const bool before = in.any.exchange(any, std::memory_order_relaxed);
  DisplayLink::frameSourceChanged();
  if (before != any)
    Animator::shared().frameSourceChanged();
}

void FrameSource::reset() {
  install(std::make_shared<ClockFrames>());
}

std::shared_ptr<FrameSource> FrameSource::installed() {
  BASE_DCHECK_MAIN_THREAD();
  return installedSource().source;
}

bool FrameSource::isInstalled() {
  return installedSource().any.load(std::memory_order_relaxed);
}

double FrameSource::currentInterval() {
  BASE_DCHECK_MAIN_THREAD();
  const auto& source = installedSource().source;
  // When null is installed, the default interval is used.
  return source ? source->frameInterval() : kDefaultFrameInterval;
}

bool FrameSource::linksWaiting() {
  return DisplayLink::anyRunning();
}

void FrameSource::tickLinks() {
  DisplayLink::tickRunning();
}

// Saves whatever was installed, null included, and restores it on destruction. Nested scopes
// restore correctly only when they end in reverse order.
FrameSource::Scope::Scope(std::shared_ptr<FrameSource> source) : before_(installed()) {
  install(std::move(source));
}

FrameSource::Scope::~Scope() {
  install(std::move(before_));
}

}  // namespace ui
