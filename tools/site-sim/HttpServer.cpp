/*
 * Runs the server behind HttpServer. One io thread accepts loopback connections and gives each an
 * HttpConnection. That connection's Server callbacks come back into Impl for dispatch, hold
 * decisions, the body limit and the end of a hold. Routes, scripts, delays, holds, the around hook
 * and the record of requests live in Impl behind one mutex, so any thread may change them while
 * the io thread reads them. The list of open connections and the connection ids belong to the io
 * thread alone, so stop() and releaseHeld() reach them by posting work to that thread.
 */
#include "site-sim/HttpServer.h"

#include <asio.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/base/CheckedMutex.h"
#include "site-sim/HttpConnection.h"
#include "site-sim/Loopback.h"

namespace sitesim {

namespace {

// Once this many requests are recorded, each new one drops the oldest, so the record never grows
// past 10000.
constexpr size_t kMaxRecorded = 10000;

struct Route {
  std::string method;
  std::string path;
  HttpServer::Handler handler;
};

struct Script {
  std::string method;
  std::string path;
  Reply reply;
  // Script, Delay and Hold count their uses left in remaining; an entry is erased when a use
  // brings it to 0.
  int remaining = 1;
};

struct Delay {
  std::string method;
  std::string path;
  double seconds = 0;
  int remaining = 1;
};

// The id tells a hold apart after it has been copied out of the deque, since two holds may share
// method and path.
struct Hold {
  uint64_t id = 0;
  std::string method;
  std::string path;
  double seconds = 0;
  int remaining = 1;
  HttpServer::Match matches;
};

// Example: a "GET" route takes GET and HEAD, a "HEAD" route only HEAD, and "*" any method.
bool methodMatches(const std::string& routeMethod, const std::string& method) {
  return routeMethod == "*" || routeMethod == method || (routeMethod == "GET" && method == "HEAD");
}

}  // namespace

struct HttpServer::Impl {
  mutable base::CheckedMutex mutex;
  std::vector<Route> exact GUARDED_BY(mutex);
  std::vector<Route> prefixes GUARDED_BY(mutex);
  std::deque<Script> scripts GUARDED_BY(mutex);
  std::deque<Delay> delays GUARDED_BY(mutex);
  std::deque<Hold> holds GUARDED_BY(mutex);
  uint64_t nextHoldId GUARDED_BY(mutex) = 1;
  // Raised in takeHold and lowered through the connection's last Server callback; being atomic,
  // heldCount() reads it without the lock.
  std::atomic<size_t> held{0};
  HttpServer::Around around GUARDED_BY(mutex);
  std::vector<Request> recorded GUARDED_BY(mutex);
  std::atomic<size_t> maxBodyBytes{size_t{64} << 20};
  std::atomic<size_t> connections{0};
  std::atomic<uint16_t> port{0};

  std::unique_ptr<asio::io_context> io;
  std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
  std::thread thread;
  // Weak, so a closed connection can be freed; expired entries are pruned on each accept.
  std::vector<std::weak_ptr<HttpConnection>> open;  // io thread only
  uint64_t nextConnectionId = 1;                    // io thread only

  void accept();
  void record(const Request& request);
  Reply dispatch(const Request& request);
  // The seconds `request` is to be held (0: none), counting the hold as taken.
  double takeHold(const Request& request);
};

void HttpServer::Impl::accept() {
  acceptor->async_accept([this](std::error_code ec, asio::ip::tcp::socket socket) {
    if (ec) {
      // operation_aborted or a closed acceptor means stop() closed the listener, which ends the
      // accept loop; any other error only re-arms it.
      if (ec == asio::error::operation_aborted || !acceptor->is_open())
        return;
      accept();
      return;
    }
    std::error_code ignored;
    // Turns off Nagle's delay so small replies go out at once; a failure to set it is ignored.
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    // A request is recorded once its handler has run (or thrown), so whoever sees it among the
    // requests also sees what it did to the site's state.
    HttpConnection::Server server{[this](const Request& request) {
                                    // Recording from a destructor runs it both when dispatch
                                    // returns and when it throws, during unwinding.
                                    struct RecordOnExit {
                                      Impl* impl;
                                      const Request& request;
                                      ~RecordOnExit() { impl->record(request); }
                                    } recordOnExit{this, request};
                                    return dispatch(request);
                                  },
                                  [this] { return maxBodyBytes.load(); },
                                  [this](const Request& request) { return takeHold(request); },
                                  [this] { --held; }};
    auto connection =
        std::make_shared<HttpConnection>(std::move(socket), std::move(server), nextConnectionId++);
    ++connections;
    std::erase_if(open, [](const std::weak_ptr<HttpConnection>& w) { return w.expired(); });
    open.push_back(connection);
    connection->start();
    // Re-arms for the next connection; the chain ends only through the error path above.
    accept();
  });
}

void HttpServer::Impl::record(const Request& request) {
  std::lock_guard<base::CheckedMutex> lock(mutex);
  if (recorded.size() >= kMaxRecorded)
    recorded.erase(recorded.begin());
  recorded.push_back(request);
}

double HttpServer::Impl::takeHold(const Request& request) {
  // The holds of the request's path, copied out: their predicates are asked outside the lock.
  std::vector<Hold> candidates;
  {
    std::lock_guard<base::CheckedMutex> lock(mutex);
    for (const auto& hold : holds)
      if (hold.path == request.path && methodMatches(hold.method, request.method))
        candidates.push_back(hold);
  }
  // Candidates are tried in the order their holds were added. The first whose predicate takes the
  // request, and which still exists, is used.
  for (const auto& candidate : candidates) {
    if (candidate.matches && !candidate.matches(request))
      continue;
    std::lock_guard<base::CheckedMutex> lock(mutex);
    // Found again by id under the lock, since the deque may have changed while the predicate ran
    // unlocked.
    const auto it = std::find_if(holds.begin(), holds.end(),
                                 [&](const Hold& hold) { return hold.id == candidate.id; });
    // Used up meanwhile by another request.
    if (it == holds.end())
      continue;
    if (--it->remaining <= 0)
      holds.erase(it);
    ++held;
    return candidate.seconds;
  }
  return 0;
}

Reply HttpServer::Impl::dispatch(const Request& request) {
  Handler handler;
  Around throughAround;
  double delay = 0;
  {
    std::lock_guard<base::CheckedMutex> lock(mutex);
    // A copy, so a setAround() during the handler does not change the hook this request runs
    // through.
    throughAround = around;
    // A matching script wins outright: its reply goes back at once, without around, without a
    // delay and without any route handler.
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
      if (it->path == request.path && methodMatches(it->method, request.method)) {
        Reply reply = it->reply;
        if (--it->remaining <= 0)
          scripts.erase(it);
        return reply;
      }
    }
    // Only the first matching delay is used per request; its seconds are added to the handler's
    // reply below.
    for (auto it = delays.begin(); it != delays.end(); ++it) {
      if (it->path == request.path && methodMatches(it->method, request.method)) {
        delay = it->seconds;
        if (--it->remaining <= 0)
          delays.erase(it);
        break;
      }
    }
    // route() keeps one entry per method and path, yet a "*" route and a named one for the same
    // path can both match; the one registered first wins.
    for (const auto& r : exact) {
      if (r.path == request.path && methodMatches(r.method, request.method)) {
        handler = r.handler;
        break;
      }
    }
    if (!handler) {
      size_t best = 0;
      // rfind(prefix, 0) == 0 is a starts-with test; the strict > keeps the earlier of two equally
      // long prefixes. Example: for "/live/cover/1.jpg", "/live/cover/" (12 chars) beats "/live/"
      // (6).
      for (const auto& r : prefixes) {
        if (request.path.rfind(r.path, 0) == 0 && methodMatches(r.method, request.method) &&
            (!handler || r.path.size() > best)) {
          handler = r.handler;
          best = r.path.size();
        }
      }
    }
  }
  if (!handler)
    return Reply::text("not found", 404);
  // The handler and around run after the lock is released, so they may call the server's own
  // setters and getters.
  Reply reply = throughAround ? throughAround(request, handler) : handler(request);
  reply.delaySeconds += delay;
  return reply;
}

HttpServer::HttpServer() : impl_(std::make_shared<Impl>()) {}

HttpServer::~HttpServer() {
  stop();
}

bool HttpServer::start(uint16_t port, std::string* error) {
  if (isRunning())
    return true;
  auto io = std::make_unique<asio::io_context>();
  auto acceptor = Loopback::listen(*io, port, error);
  if (!acceptor)
    return false;
  // Read back from the acceptor, so with port 0 this is the port the system chose.
  impl_->port = acceptor->local_endpoint().port();
  impl_->io = std::move(io);
  impl_->acceptor = std::move(acceptor);
  impl_->connections = 0;
  // The first accept is queued before the thread starts, so run() has work and does not return at
  // once.
  impl_->accept();
  Impl* impl = impl_.get();
  impl_->thread = std::thread([impl] { impl->io->run(); });
  return true;
}

void HttpServer::stop() {
  if (!impl_->thread.joinable())
    return;
  Impl* impl = impl_.get();
  // The acceptor and connections belong to the io thread, so closing them is posted there.
  // io->stop() then makes run() return, which lets join() finish.
  asio::post(*impl->io, [impl] {
    std::error_code ec;
    impl->acceptor->close(ec);
    for (auto& weak : impl->open) {
      if (auto c = weak.lock())
        c->closeNow();
    }
    impl->open.clear();
    impl->io->stop();
  });
  impl_->thread.join();
  // Reset only after the join, when no io work can still use them; port() then reads 0.
  impl_->acceptor.reset();
  impl_->io.reset();
  impl_->port = 0;
}

bool HttpServer::isRunning() const {
  return impl_->thread.joinable();
}

uint16_t HttpServer::port() const {
  return impl_->port.load();
}

std::string HttpServer::origin() const {
  return "http://127.0.0.1:" + std::to_string(port());
}

void HttpServer::route(std::string method, std::string path, Handler handler) {
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  std::erase_if(impl_->exact, [&](const Route& r) { return r.method == method && r.path == path; });
  impl_->exact.push_back(Route{std::move(method), std::move(path), std::move(handler)});
}

void HttpServer::routePrefix(std::string method, std::string prefix, Handler handler) {
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  std::erase_if(impl_->prefixes,
                [&](const Route& r) { return r.method == method && r.path == prefix; });
  impl_->prefixes.push_back(Route{std::move(method), std::move(prefix), std::move(handler)});
}

void HttpServer::script(std::string method, std::string path, Reply reply, int times) {
  if (times <= 0)
    return;
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  impl_->scripts.push_back(Script{std::move(method), std::move(path), std::move(reply), times});
}

void HttpServer::delayNext(std::string method, std::string path, double seconds, int times) {
  if (times <= 0)
    return;
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  impl_->delays.push_back(Delay{std::move(method), std::move(path), seconds, times});
}

void HttpServer::holdNext(std::string method,
                          std::string path,
                          double seconds,
                          int times,
                          Match matches) {
  if (times <= 0 || seconds <= 0)
    return;
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  impl_->holds.push_back(Hold{impl_->nextHoldId++, std::move(method), std::move(path), seconds,
                              times, std::move(matches)});
}

size_t HttpServer::heldCount() const {
  return impl_->held.load();
}

void HttpServer::releaseHeld(Match which) {
  // Without a running io thread there is nothing to post to, so nothing is released.
  if (!impl_->thread.joinable())
    return;
  Impl* impl = impl_.get();
  // The open list is io-thread only, so the release is posted and happens after this call returns.
  asio::post(*impl->io, [impl, which = std::move(which)] {
    for (auto& weak : impl->open) {
      if (auto connection = weak.lock())
        connection->releaseHold(which);
    }
  });
}

void HttpServer::clearScripts() {
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  impl_->scripts.clear();
  impl_->delays.clear();
  // Requests already held live in their connections; only entries not yet used are dropped.
  impl_->holds.clear();
}

std::vector<Request> HttpServer::requests() const {
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  return impl_->recorded;
}

std::vector<Request> HttpServer::requestsTo(std::string_view path) const {
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  std::vector<Request> out;
  for (const auto& r : impl_->recorded) {
    if (r.path == path)
      out.push_back(r);
  }
  return out;
}

size_t HttpServer::requestCount() const {
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  return impl_->recorded.size();
}

void HttpServer::clearRequests() {
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  impl_->recorded.clear();
}

void HttpServer::setAround(Around around) {
  std::lock_guard<base::CheckedMutex> lock(impl_->mutex);
  impl_->around = std::move(around);
}

size_t HttpServer::connectionCount() const {
  return impl_->connections.load();
}

void HttpServer::setMaxBodyBytes(size_t bytes) {
  impl_->maxBodyBytes = bytes;
}

}  // namespace sitesim
