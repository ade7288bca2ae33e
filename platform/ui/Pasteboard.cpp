#include "platform/ui/Pasteboard.h"

namespace ui {

Pasteboard& Pasteboard::general() {
  static Pasteboard* board = new Pasteboard();
  return *board;
}

std::optional<std::string> Pasteboard::string() const {
  if (strings_.empty())
    return std::nullopt;
  return strings_.front();
}

void Pasteboard::setString(std::string text) {
  strings_ = {std::move(text)};
  image_.reset();
  ++changeCount_;
}

void Pasteboard::setStrings(std::vector<std::string> strings) {
  strings_ = std::move(strings);
  image_.reset();
  ++changeCount_;
}

void Pasteboard::setImage(gfx::ImagePtr image) {
  image_ = std::move(image);
  strings_.clear();
  ++changeCount_;
}

void Pasteboard::clear() {
  strings_.clear();
  image_.reset();
  ++changeCount_;
}

}  // namespace ui
