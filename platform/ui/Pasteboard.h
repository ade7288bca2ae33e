#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"

namespace ui {

// The desktop's clipboard, shared with the other programs of the desktop. The host puts one
// behind the pasteboard while it shows a window.
class DesktopClipboard {
 public:
  virtual ~DesktopClipboard() = default;
  // Its text now, or nothing when it holds none (it is empty, or holds only something that is
  // not text, a picture say).
  virtual std::optional<std::string> text() const = 0;
  // Puts text there (empty: takes the app's text away).
  virtual void setText(const std::string& text) = 0;
};

// The process's copy-and-paste store. Main thread only, like the rest of ui/ (checked in debug
// builds).
//
// With a desktop clipboard behind it, it is that clipboard both ways: what the app copies goes
// there, and once another program has put something there since, the pasteboard holds that:
// its text, or nothing when it is not text (the app's earlier copy is gone, as it is from the
// desktop). So the getters read the desktop and may take in its change (the change count goes
// up): they are not const, and they answer values, never a reference a later read may change.
class Pasteboard {
 public:
  static Pasteboard& general();

  std::optional<std::string> string();
  void setString(std::string text);
  std::vector<std::string> strings();
  void setStrings(std::vector<std::string> strings);
  gfx::ImagePtr image();
  void setImage(gfx::ImagePtr image);
  bool hasStrings();
  // Goes up by one on every change, the desktop clipboard's taken in included.
  int64_t changeCount();
  void clear();

  // Null: the pasteboard is the process's own.
  void setDesktopClipboard(std::shared_ptr<DesktopClipboard> clipboard);

 private:
  // Takes in what another program put on the desktop clipboard since the app last wrote there.
  void takeDesktopContent();
  void tellDesktop();

  std::vector<std::string> strings_;
  gfx::ImagePtr image_;
  int64_t changeCount_ = 0;
  std::shared_ptr<DesktopClipboard> desktop_;
  // What the desktop clipboard held when the two last agreed (empty: no text).
  std::string desktopSeen_;
};

}  // namespace ui
