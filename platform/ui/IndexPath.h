#pragma once

#include <compare>
#include <cstdint>

namespace ui {

// A row of a table: its section and its row within the section, ordered section first.
struct IndexPath {
  int64_t section = 0;
  int64_t row = 0;
  auto operator<=>(const IndexPath&) const = default;
};

}  // namespace ui
