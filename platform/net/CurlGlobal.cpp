/*
 * Runs libcurl's global start-up once per process, however many threads call at once.
 */
#include "platform/net/CurlGlobal.h"

#include <curl/curl.h>

#include <mutex>

namespace net {

void CurlGlobal::ensureInitialised() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace net
