#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "site-sim/Reply.h"
#include "site-sim/Request.h"

namespace sitesim {

// An HTTP/1.1 server on 127.0.0.1 for tests and the run script. It serves on a thread of its
// own; handlers run on that thread one at a time and must not block (a reply that should come
// late says so with Reply::delaySeconds, a request that should reach the site late is held with
// holdNext). Connections are kept alive; request bodies may come
// with Content-Length or chunked, and gzip bodies are decoded. Every request is recorded.
class HttpServer {
 public:
  using Handler = std::function<Reply(const Request&)>;

  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free port the system picks). False, with the reason in
  // `*error` when given, when it cannot listen.
  bool start(uint16_t port = 0, std::string* error = nullptr);
  // Closes the listener and every connection and joins the thread. Safe to call twice.
  void stop();
  bool isRunning() const;
  uint16_t port() const;
  // "http://127.0.0.1:PORT"
  std::string origin() const;

  // Routes. `method` "*" takes any method; a GET route also answers HEAD. An exact route wins
  // over a prefix route; among prefixes the longest wins. Routes may change while running.
  void route(std::string method, std::string path, Handler handler);
  void routePrefix(std::string method, std::string prefix, Handler handler);
  // A canned reply for the next `times` requests to exactly `path`; scripts go before routes
  // and are used in the order given.
  void script(std::string method, std::string path, Reply reply, int times = 1);
  // The route's own reply to the next `times` requests to exactly `path`, held back `seconds`
  // real seconds after its handler has run: a site that is slow to answer, not a wrong one.
  void delayNext(std::string method, std::string path, double seconds, int times = 1);
  // The next `times` requests to exactly `path` (of those `matches` takes, when given) are held
  // `seconds` real seconds before they reach the site: a slow network, where the site knows
  // nothing of a request until it arrives. Its handler runs once the hold ends, and it is
  // recorded then, even when the client gave up and closed the connection meanwhile (the
  // request was on its way; only the reply is lost). The server's thread goes on serving
  // meanwhile: the hold runs on its timer.
  using Match = std::function<bool(const Request&)>;
  void holdNext(std::string method,
                std::string path,
                double seconds,
                int times = 1,
                Match matches = nullptr);
  // The requests held now, not at the site yet.
  size_t heldCount() const;
  // Lets every request held now (of those `which` takes, when given) go on to the site at once,
  // as if its hold had ended.
  void releaseHeld(Match which = nullptr);
  // Forgets the scripts, the delays and the holds not used yet (requests held now stay held).
  void clearScripts();
  // Every route's handler runs inside `around` from now on: given the request and the route's
  // handler, it answers the reply (the site-sim program keeps what a request changed there before
  // its answer goes out). Scripted replies do not go through it.
  using Around = std::function<Reply(const Request&, const Handler&)>;
  void setAround(Around around);

  std::vector<Request> requests() const;
  std::vector<Request> requestsTo(std::string_view path) const;
  size_t requestCount() const;
  void clearRequests();
  // Connections accepted since start (to see keep-alive at work).
  size_t connectionCount() const;

  // Larger request bodies are refused with 413. Default 64 MiB.
  void setMaxBodyBytes(size_t bytes);

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace sitesim
