/*
 * Holds the single first responder in a process-wide pointer, which becomeFirstResponder and
 * resignFirstResponder hand from one responder to another. By default, each touch method passes
 * its event to nextResponder.
 */
#include "platform/ui/Responder.h"

#include <string>

#include "platform/base/SequenceChecker.h"

namespace ui {
namespace {
Responder* gFirstResponder = nullptr;
}

bool Responder::becomeFirstResponder() {
  BASE_DCHECK_MAIN_THREAD();
  // A responder that is already first succeeds without being asked canBecomeFirstResponder.
  if (gFirstResponder == this)
    return true;
  if (!canBecomeFirstResponder())
    return false;
  // The current first responder must agree to resign. If it refuses, it stays first and this call
  // fails.
  if (gFirstResponder && !gFirstResponder->resignFirstResponder())
    return false;
  gFirstResponder = this;
  return true;
}

bool Responder::resignFirstResponder() {
  BASE_DCHECK_MAIN_THREAD();
  // Resigning when not first does nothing and succeeds.
  if (gFirstResponder != this)
    return true;
  if (!canResignFirstResponder())
    return false;
  gFirstResponder = nullptr;
  return true;
}

bool Responder::isFirstResponder() const {
  BASE_DCHECK_MAIN_THREAD();
  return gFirstResponder == this;
}

Responder* Responder::currentFirstResponder() {
  BASE_DCHECK_MAIN_THREAD();
  return gFirstResponder;
}

void Responder::forgetFirstResponder(const Responder* responder) {
  // Only compares pointers and never dereferences one, so it can be called for a responder that is
  // being destroyed.
  if (gFirstResponder == responder)
    gFirstResponder = nullptr;
}

void Responder::touchesBegan(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  if (Responder* next = nextResponder())
    next->touchesBegan(touches, event);
}
void Responder::touchesMoved(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  if (Responder* next = nextResponder())
    next->touchesMoved(touches, event);
}
void Responder::touchesEnded(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  if (Responder* next = nextResponder())
    next->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  if (Responder* next = nextResponder())
    next->touchesCancelled(touches, event);
}

}  // namespace ui
