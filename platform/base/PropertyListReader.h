#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/base/Value.h"

namespace base {

// Reads an XML property list: exactly its vocabulary (plist, dict with key, array, string,
// integer, real, true, false, date, data), the XML declaration, a DOCTYPE, comments, CDATA
// sections and the five predefined entities plus numeric character references. Text from outside: a
// fault stops the reading with "line N: what was wrong" in `error` and no value; nesting deeper
// than PropertyList::kMaxDepth is refused rather than followed. Stateless; any thread.
class PropertyListReader {
 public:
  static std::optional<Value> read(std::string_view text, std::string* error = nullptr);
};

}  // namespace base
