// A splash configuration from the app-configuration service (or a stored record): every
// element maps to an item or is refused, and a mapped item survives its archive unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/base/Json.h"
#include "splash_component/ZunoCoreComponentSplashItem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto json = base::Json::parseFragment(text);
  if (!json || !json->isDictionary())
    return 0;
  const base::Value* list = json->find("data");
  if (!list || !list->isArray())
    return 0;
  for (const base::Value& element : list->arrayItems()) {
    auto item = ZunoCoreComponentSplashItem::fromJson(element);
    if (!item)
      continue;
    auto again = ZunoCoreComponentSplashItem::unarchive(item->archive());
    if (!again || again->image != item->image || again->times != item->times ||
        again->type != item->type || again->key != item->key)
      std::abort();
  }
  return 0;
}
