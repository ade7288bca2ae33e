#include "platform/ui/Responder.h"

#include <string>

namespace ui {
namespace {
Responder* gFirstResponder = nullptr;
}

bool Responder::becomeFirstResponder() {
  if (gFirstResponder == this)
    return true;
  if (!canBecomeFirstResponder())
    return false;
  if (gFirstResponder && !gFirstResponder->resignFirstResponder())
    return false;
  gFirstResponder = this;
  return true;
}

bool Responder::resignFirstResponder() {
  if (gFirstResponder != this)
    return true;
  if (!canResignFirstResponder())
    return false;
  gFirstResponder = nullptr;
  return true;
}

bool Responder::isFirstResponder() const {
  return gFirstResponder == this;
}

Responder* Responder::currentFirstResponder() {
  return gFirstResponder;
}

void Responder::forgetFirstResponder(const Responder* responder) {
  if (gFirstResponder == responder)
    gFirstResponder = nullptr;
}

void Responder::touchesBegan(const Touches& touches, const Event& event) {
  if (Responder* next = nextResponder())
    next->touchesBegan(touches, event);
}
void Responder::touchesMoved(const Touches& touches, const Event& event) {
  if (Responder* next = nextResponder())
    next->touchesMoved(touches, event);
}
void Responder::touchesEnded(const Touches& touches, const Event& event) {
  if (Responder* next = nextResponder())
    next->touchesEnded(touches, event);
}
void Responder::touchesCancelled(const Touches& touches, const Event& event) {
  if (Responder* next = nextResponder())
    next->touchesCancelled(touches, event);
}

}  // namespace ui
