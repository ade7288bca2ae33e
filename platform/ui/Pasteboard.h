#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Image.h"

namespace ui {

// The process's copy-and-paste store (the host may mirror it to the desktop's clipboard).
class Pasteboard {
 public:
  static Pasteboard& general();

  std::optional<std::string> string() const;
  void setString(std::string text);
  const std::vector<std::string>& strings() const { return strings_; }
  void setStrings(std::vector<std::string> strings);
  gfx::ImagePtr image() const { return image_; }
  void setImage(gfx::ImagePtr image);
  bool hasStrings() const { return !strings_.empty(); }
  // Goes up by one on every change.
  int64_t changeCount() const { return changeCount_; }
  void clear();

 private:
  std::vector<std::string> strings_;
  gfx::ImagePtr image_;
  int64_t changeCount_ = 0;
};

}  // namespace ui
