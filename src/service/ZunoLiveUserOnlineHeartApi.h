#pragma once

#include <optional>
#include <string>

#include "request/ZunoApiV2Base.h"

// The online heartbeat the broadcast sends while live: a signed GET of "mobile/userOnlineHeart"
// with no parameters of its own. The reply's "data" must be an array; the result is the array of
// wrapped elements. It skips the network check: make one with std::make_shared, set its blocks
// and call addToQueueAsync().
class ZunoLiveUserOnlineHeartApi : public ZunoApiV2Base {
 public:
  std::string apiPath() const override;
  ZunoMappingType mappingType() const override { return ZunoMappingType::Array; }
  ZunoMappedClass mappedClass() const override { return ZunoMappedClass::object(); }
  std::optional<std::string> defaultResultKey() const override { return std::string("data"); }
  bool responseAbleToCache() const override { return false; }
};
