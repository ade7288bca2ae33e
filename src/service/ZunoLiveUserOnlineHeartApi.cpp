/*
 * Supplies the heartbeat request's full live-site URL for its base class.
 */
#include "service/ZunoLiveUserOnlineHeartApi.h"

#include "model/ZunoServiceHosts.h"

std::string ZunoLiveUserOnlineHeartApi::apiPath() const {
  return ZunoServiceHosts::url(ZunoSite::Live, "mobile/userOnlineHeart");
}
