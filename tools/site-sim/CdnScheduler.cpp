/*
 * Answers a signed scheduling request by echoing the rtmp or rtmps address from its WS_URL header
 * with a node parameter added; any other address gets 400.
 */
#include "site-sim/CdnScheduler.h"

#include "site-sim/SiteCommon.h"

namespace sitesim {

void CdnScheduler::install(HttpServer& http) {
  auto handler = SiteCommon::signedOnly([](const Request& request) {
    auto url = request.header("WS_URL");
    if (!url || !(url->starts_with("rtmp://") || url->starts_with("rtmps://")))
      return Reply::text("bad WS_URL", 400);
    std::string node = *url + (url->find('?') == std::string::npos ? "?" : "&") + "wsnode=edge1";
    return Reply::text(node);
  });
  http.route("GET", "/cdn/", handler);
  http.route("GET", "/cdn", handler);
}

}  // namespace sitesim
