/*
 * Filters chosen code points out of UTF-8 text and creates the app's library folder.
 */
#include "uikit/ZunoStringEmoji.h"

#include <filesystem>
#include <system_error>

#include "platform/base/AppFolders.h"
#include "platform/base/Text.h"

namespace {

bool isRemoved(char32_t c) {
  return (c >= 0xE000 && c <= 0xF8FF) || (c >= 0x1F300 && c <= 0x1F6FF);
}

}  // namespace

std::string ZunoStringEmoji::stringByRemoveEmoji(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t offset = 0; offset < text.size();) {
    const size_t start = offset;
    const char32_t c = base::Text::nextCodePoint(text, offset);
    // A kept code point is copied as its original bytes, from start to the offset nextCodePoint
    // advanced to, so the text that remains is unchanged.
    if (!isRemoved(c))
      out.append(text.substr(start, offset - start));
  }
  return out;
}

void ZunoStringEmoji::prepareLibraryFolder() {
  // The error_code overload reports a failure into ec instead of throwing, and ec is not read
  // afterwards.
  std::error_code ec;
  std::filesystem::create_directories(
      std::filesystem::path(base::AppFolders::library()) / base::AppFolders::bundleIdentifier(),
      ec);
}
