#include "service/ZunoLiveUserOnlineHeartApi.h"

#include "service/ZunoServiceHosts.h"

std::string ZunoLiveUserOnlineHeartApi::apiPath() const {
  return ZunoServiceHosts::url(ZunoSite::Live, "mobile/userOnlineHeart");
}
