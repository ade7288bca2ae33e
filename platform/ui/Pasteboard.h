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
// desktop). It reads the desktop when it is put behind it, when the desktop says its clipboard
// changed and when a paste begins (takeDesktopChange()); the getters only answer what it holds,
// so asking twice answers the same and counts no change. They answer values, never a reference
// a later change may alter.
class Pasteboard {
 public:
  static Pasteboard& general();

  std::optional<std::string> string() const;
  void setString(std::string text);
  std::vector<std::string> strings() const;
  void setStrings(std::vector<std::string> strings);
  gfx::ImagePtr image() const;
  void setImage(gfx::ImagePtr image);
  bool hasStrings() const;
  // Goes up by one on every change, the desktop clipboard's taken in included.
  int64_t changeCount() const;
  void clear();

  // Null: the pasteboard is the process's own. What the desktop holds now is taken in at once.
  void setDesktopClipboard(std::shared_ptr<DesktopClipboard> clipboard);
  // Takes in what another program put on the desktop clipboard since the app last wrote there
  // or last looked: called by the host when the desktop says its clipboard changed, and as a
  // paste begins, so that a paste inserts what the desktop holds now.
  void takeDesktopChange();

 private:
  void tellDesktop();

  std::vector<std::string> strings_;
  gfx::ImagePtr image_;
  int64_t changeCount_ = 0;
  std::shared_ptr<DesktopClipboard> desktop_;
  // What the desktop clipboard held when the two last agreed (empty: no text).
  std::string desktopSeen_;
};

}  // namespace ui
