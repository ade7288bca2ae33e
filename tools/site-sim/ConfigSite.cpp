/*
 * Registers the splash route: a request lacking any of build, channel, height, plat or width gets
 * code -400; otherwise it gets code 0, version 1 and an empty data array.
 */
#include "site-sim/ConfigSite.h"

namespace sitesim {

void ConfigSite::install(HttpServer& http) {
  http.route("GET", "/app-config/x/splash", [](const Request& request) {
    for (const char* key : {"build", "channel", "height", "plat", "width"})
      if (!request.queryValue(key))
        return Reply::json({{"code", -400}, {"message", "请求有误"}});
    return Reply::json({{"code", 0}, {"version", 1}, {"data", nlohmann::ordered_json::array()}});
  });
}

}  // namespace sitesim
