#include "platform/ui/Pasteboard.h"

namespace ui {

Pasteboard& Pasteboard::general() {
  static Pasteboard* board = new Pasteboard();
  return *board;
}

void Pasteboard::takeDesktopText() const {
  if (!desktop_)
    return;
  std::string now = desktop_->text().value_or(std::string());
  if (now == desktopSeen_)
    return;
  desktopSeen_ = now;
  // Another program emptied it: what the app holds stays until something new is copied.
  if (now.empty())
    return;
  strings_ = {std::move(now)};
  image_.reset();
  ++changeCount_;
}

void Pasteboard::tellDesktop() {
  if (!desktop_)
    return;
  desktop_->setText(strings_.empty() ? std::string() : strings_.front());
  desktopSeen_ = desktop_->text().value_or(std::string());
}

std::optional<std::string> Pasteboard::string() const {
  takeDesktopText();
  if (strings_.empty())
    return std::nullopt;
  return strings_.front();
}

const std::vector<std::string>& Pasteboard::strings() const {
  takeDesktopText();
  return strings_;
}

gfx::ImagePtr Pasteboard::image() const {
  takeDesktopText();
  return image_;
}

int64_t Pasteboard::changeCount() const {
  takeDesktopText();
  return changeCount_;
}

void Pasteboard::setString(std::string text) {
  strings_ = {std::move(text)};
  image_.reset();
  ++changeCount_;
  tellDesktop();
}

void Pasteboard::setStrings(std::vector<std::string> strings) {
  strings_ = std::move(strings);
  image_.reset();
  ++changeCount_;
  tellDesktop();
}

void Pasteboard::setImage(gfx::ImagePtr image) {
  image_ = std::move(image);
  strings_.clear();
  ++changeCount_;
  tellDesktop();
}

void Pasteboard::clear() {
  strings_.clear();
  image_.reset();
  ++changeCount_;
  tellDesktop();
}

void Pasteboard::setDesktopClipboard(std::shared_ptr<DesktopClipboard> clipboard) {
  // What the desktop holds at the start is what a paste inserts: the first read takes it.
  desktop_ = std::move(clipboard);
  desktopSeen_.clear();
}

}  // namespace ui
