#pragma once

#include <memory>
#include <string>

#include "platform/ui/KeyCommand.h"
#include "platform/ui/Touch.h"

namespace ui {

// The chain that touches and typing travel along: a view, then its controller, then its
// superview, up to the window and the application.
class Responder {
 public:
  virtual ~Responder() = default;

  virtual Responder* nextResponder() const { return nullptr; }

  virtual bool canBecomeFirstResponder() const { return false; }
  virtual bool becomeFirstResponder();
  virtual bool canResignFirstResponder() const { return true; }
  virtual bool resignFirstResponder();
  bool isFirstResponder() const;
  // The responder that receives typing now, or null.
  static Responder* currentFirstResponder();

  // Typing, for the host's keys; only a responder that accepts text does something.
  virtual void insertText(const std::string& /*text*/) {}
  virtual void deleteBackward() {}
  // Return key; answers whether it was taken.
  virtual bool insertNewline() { return false; }
  // A navigation or editing key; answers whether it was taken (the window then stops offering
  // it up the chain).
  virtual bool handleKeyCommand(KeyCommand /*command*/) { return false; }

  // Unhandled touches go to the next responder.
  virtual void touchesBegan(const Touches& touches, const Event& event);
  virtual void touchesMoved(const Touches& touches, const Event& event);
  virtual void touchesEnded(const Touches& touches, const Event& event);
  virtual void touchesCancelled(const Touches& touches, const Event& event);

 protected:
  // The first responder stops being one (it was destroyed or removed from its window).
  static void forgetFirstResponder(const Responder* responder);
};

}  // namespace ui
