/*
 * Tells the window's loop whether display links wait for a frame, and ticks them at a shown frame.
 */
#include "platform/host/WindowFrames.h"

#include "platform/base/SequenceChecker.h"

namespace host {

WindowFrames::WindowFrames(double interval) : interval_(interval) {}

bool WindowFrames::wanted() const {
  BASE_DCHECK_MAIN_THREAD();
  return linksWaiting();
}

void WindowFrames::frame() {
  BASE_DCHECK_MAIN_THREAD();
  tickLinks();
}

}  // namespace host
