#pragma once

#include <functional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "site-sim/HttpServer.h"

namespace testsupport {

// Every reply the site gives to `path` is handed to `alter` before it leaves: the site's own
// reply, but for what a test changes in it (a value of the wrong type, a key given twice), so
// that only that is wrong. Replies to other paths leave as they are. Until the next setAround.
inline void alterRepliesTo(
    sitesim::HttpServer& http,
    std::string path,
    std::function<sitesim::Reply(const sitesim::Request&, sitesim::Reply)> alter) {
  http.setAround([path = std::move(path), alter = std::move(alter)](
                     const sitesim::Request& request, const sitesim::HttpServer::Handler& handler) {
    sitesim::Reply reply = handler(request);
    return request.path == path ? alter(request, std::move(reply)) : reply;
  });
}

// The same for a reply's JSON body, changed in place by `alter`.
inline void alterJsonRepliesTo(sitesim::HttpServer& http,
                               std::string path,
                               std::function<void(nlohmann::json&)> alter) {
  alterRepliesTo(http, std::move(path),
                 [alter = std::move(alter)](const sitesim::Request&, sitesim::Reply reply) {
                   nlohmann::json body = nlohmann::json::parse(reply.body);
                   alter(body);
                   reply.body = body.dump();
                   return reply;
                 });
}

}  // namespace testsupport
