#include "platform/ui/Pasteboard.h"

#include "platform/base/SequenceChecker.h"

namespace ui {

Pasteboard& Pasteboard::general() {
  static Pasteboard* board = new Pasteboard();
  return *board;
}

void Pasteboard::takeDesktopChange() {
  BASE_DCHECK_MAIN_THREAD();
  if (!desktop_)
    return;
  std::string now = desktop_->text().value_or(std::string());
  if (now == desktopSeen_)
    return;
  desktopSeen_ = now;
  // Another program copied something: a text, or something else (a picture), which the app
  // cannot paste. Either way the app's earlier copy is no longer what a paste inserts.
  strings_.clear();
  if (!now.empty())
    strings_.push_back(std::move(now));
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
  BASE_DCHECK_MAIN_THREAD();
  if (strings_.empty())
    return std::nullopt;
  return strings_.front();
}

std::vector<std::string> Pasteboard::strings() const {
  BASE_DCHECK_MAIN_THREAD();
  return strings_;
}

bool Pasteboard::hasStrings() const {
  BASE_DCHECK_MAIN_THREAD();
  return !strings_.empty();
}

gfx::ImagePtr Pasteboard::image() const {
  BASE_DCHECK_MAIN_THREAD();
  return image_;
}

int64_t Pasteboard::changeCount() const {
  BASE_DCHECK_MAIN_THREAD();
  return changeCount_;
}

void Pasteboard::setString(std::string text) {
  BASE_DCHECK_MAIN_THREAD();
  strings_ = {std::move(text)};
  image_.reset();
  ++changeCount_;
  tellDesktop();
}

void Pasteboard::setStrings(std::vector<std::string> strings) {
  BASE_DCHECK_MAIN_THREAD();
  strings_ = std::move(strings);
  image_.reset();
  ++changeCount_;
  tellDesktop();
}

void Pasteboard::setImage(gfx::ImagePtr image) {
  BASE_DCHECK_MAIN_THREAD();
  image_ = std::move(image);
  strings_.clear();
  ++changeCount_;
  tellDesktop();
}

void Pasteboard::clear() {
  BASE_DCHECK_MAIN_THREAD();
  strings_.clear();
  image_.reset();
  ++changeCount_;
  tellDesktop();
}

void Pasteboard::setDesktopClipboard(std::shared_ptr<DesktopClipboard> clipboard) {
  BASE_DCHECK_MAIN_THREAD();
  // What the desktop holds at the start is what a paste inserts.
  desktop_ = std::move(clipboard);
  desktopSeen_.clear();
  takeDesktopChange();
}

}  // namespace ui
