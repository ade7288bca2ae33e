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
  // Its text now, or nothing when it holds none.
  virtual std::optional<std::string> text() const = 0;
  // Puts text there (empty: takes the app's text away).
  virtual void setText(const std::string& text) = 0;
};

// The process's copy-and-paste store. With a desktop clipboard behind it, it is that clipboard
// both ways: what the app copies goes there, and text another program copied there since is
// what the pasteboard holds.
class Pasteboard {
 public:
  static Pasteboard& general();

  std::optional<std::string> string() const;
  void setString(std::string text);
  const std::vector<std::string>& strings() const;
  void setStrings(std::vector<std::string> strings);
  gfx::ImagePtr image() const;
  void setImage(gfx::ImagePtr image);
  bool hasStrings() const { return !strings().empty(); }
  // Goes up by one on every change, the desktop clipboard's taken in included.
  int64_t changeCount() const;
  void clear();

  // Null: the pasteboard is the process's own.
  void setDesktopClipboard(std::shared_ptr<DesktopClipboard> clipboard);

 private:
  // Takes in text another program put on the desktop clipboard since the app last wrote there.
  void takeDesktopText() const;
  void tellDesktop();

  mutable std::vector<std::string> strings_;
  mutable gfx::ImagePtr image_;
  mutable int64_t changeCount_ = 0;
  std::shared_ptr<DesktopClipboard> desktop_;
  // What the desktop clipboard held when the two last agreed (empty: nothing).
  mutable std::string desktopSeen_;
};

}  // namespace ui
