// Property-list reading takes files that may have been damaged or edited by hand: any bytes
// must give a value or an error, never a crash, and whatever reads must write and read back
// to the same text.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto value = base::PropertyList::readXml(text, &error);
  if (!value) {
    if (error.empty())
      std::abort();  // every failure explains itself
    return 0;
  }
  const std::string written = base::PropertyList::writeXml(*value);
  auto again = base::PropertyList::readXml(written, &error);
  if (!again || base::PropertyList::writeXml(*again) != written)
    std::abort();
  return 0;
}
