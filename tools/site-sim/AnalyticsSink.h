#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "site-sim/HttpServer.h"

namespace sitesim {

// The analytics service: takes report batches by POST, each body (gzip encoded, as its
// Content-Encoding says) a header record ending in the byte 0x01 followed by records each
// ending in 0x02. A well-formed batch is recorded and answered 200; anything else gets 400 and
// is not recorded. Tests can script failures: a status other than 200, or a closed connection.
class AnalyticsSink {
 public:
  struct Batch {
    std::string header;                // without its closing 0x01
    std::vector<std::string> records;  // each without its closing 0x02
    bool gzipEncoded = false;          // the body came gzip encoded and decoded
  };

  // Installs the route on `server` at `path` (where the client's analytics base points, e.g.
  // "/analytics/vv/app" under the simulator's single origin).
  explicit AnalyticsSink(HttpServer& server, std::string path = "/analytics/vv/app");
  ~AnalyticsSink();
  AnalyticsSink(const AnalyticsSink&) = delete;
  AnalyticsSink& operator=(const AnalyticsSink&) = delete;

  const std::string& path() const { return path_; }
  // Batches accepted so far, in arrival order.
  std::vector<Batch> batches() const;
  // Requests that reached the route, accepted or not.
  size_t requestCount() const;
  // The next `times` requests answer `status` (and are not recorded).
  void failNext(int status, int times = 1);
  // The next `times` requests get the connection closed without a reply.
  void dropNext(int times = 1);
  void clear();

  // Splits a decoded body; false when it is not header + records as described above.
  static bool parseBody(const std::string& body, Batch* batch);

  struct State;

 private:
  std::string path_;
  std::shared_ptr<State> state_;
};

}  // namespace sitesim
