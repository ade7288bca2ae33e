#pragma once

#include <memory>
#include <string>

namespace windowtest {

// Another program of the desktop that copied something: it owns the X display's CLIPBOARD
// through a connection and a window of its own and offers `data` as the one type `type` (an
// X atom name: "image/png" for a picture, "UTF8_STRING" for text), answering requests for it
// on a thread of its own until it is ended. Opened on the current DISPLAY.
class DesktopClipboardOwner {
 public:
  DesktopClipboardOwner(std::string type, std::string data);
  ~DesktopClipboardOwner();
  DesktopClipboardOwner(const DesktopClipboardOwner&) = delete;
  DesktopClipboardOwner& operator=(const DesktopClipboardOwner&) = delete;

  // It holds the clipboard (false when the display could not be opened, or once another
  // program, the app say, has taken the clipboard over).
  bool owns() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace windowtest
