#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

namespace base {

// The XML property-list form: <array>, <dict> with <key>, <string>, <integer>, <real>,
// <true/>, <false/>, <data> (base64) and <date> (ISO 8601 in UTC, "2026-01-01T00:00:00Z").
//
// Reading takes outside bytes: anything malformed (bad nesting, unknown elements, bad numbers,
// dates or base64, nesting deeper than kMaxDepth) answers nullopt with a short error text
// naming the line; it never throws or crashes.
class PropertyList {
 public:
  static constexpr int kMaxDepth = 256;
  // Property-list files larger than this are refused when read.
  static constexpr uint64_t kMaxFileSize = 64ull * 1024 * 1024;

  // The whole document, with the XML declaration and the <plist> root. A property list has
  // no null: null entries of arrays and dictionaries are left out, and a null root writes an
  // empty <dict/>. Dates keep milliseconds; years outside 1 to 9999 are clamped.
  static std::string writeXml(const Value& root);
  // Reads a document with a <plist> root (or a bare value element).
  static std::optional<Value> readXml(std::string_view text, std::string* error = nullptr);

  // A file larger than `limit` is refused unread.
  static std::optional<Value> readFile(const std::filesystem::path& path,
                                       std::string* error = nullptr,
                                       uint64_t limit = kMaxFileSize);
  // Writes atomically (temporary file, then rename) with exactly `mode`.
  static bool writeFile(const std::filesystem::path& path,
                        const Value& root,
                        mode_t mode = 0600,
                        std::string* error = nullptr);

  // Date texts of the format, shared with JSON writing.
  // "2026-01-01T00:00:00Z", with milliseconds (".25") when there is a fraction.
  static std::string formatDate(double secondsSince1970);
  // "YYYY-MM-DDTHH:MM:SS[.fraction]Z".
  static std::optional<double> parseDate(std::string_view text);
};

}  // namespace base
