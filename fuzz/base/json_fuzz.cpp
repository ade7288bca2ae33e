// JSON from the network: any bytes must parse or fail with an error text, never crash, and a
// parsed value must write and parse back to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/Json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto value = base::Json::parseFragment(text, &error);
  if (!value) {
    if (error.empty())
      std::abort();
    return 0;
  }
  const std::string written = base::Json::write(*value);
  auto again = base::Json::parseFragment(written, &error);
  if (!again || base::Json::write(*again) != written)
    std::abort();
  return 0;
}
