#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/net/HttpClient.h"

// The requests a headless run made of the site and what came back, so that a failed step can
// name the request behind it: its own address and the reply (or why there was none), instead
// of guessing at a service. Recording starts with start(), as the process's HTTP observer;
// the walk's own look-ups at the simulator (".../peek") and picture downloads are left out.
// Recorded from any thread; asked on the main thread.
class SiteExchanges {
 public:
  struct Exchange {
    uint64_t number = 0;  // counts from 1 in the order the requests ended
    std::string method;
    std::string address;  // the request's URL without its query (which may hold keys)
    net::HttpResult result;
    // The request waits for a JSON reply: it named no other type, and it is no upload whose
    // reply is empty by design (the analytics reports).
    bool wantsJson = true;
    // What failed() and describe() answer, made when the exchange was recorded; a recorded
    // exchange keeps no body in `result`.
    struct Read {
      bool failed = false;
      std::string described;
      // A reply that came back whole and says nothing: its "data", or every member of it, null.
      bool hollow = false;
    };
    std::optional<Read> read;
  };

  // Installs the observer; stop() (or the destructor) removes it.
  void start();
  void stop();
  ~SiteExchanges();

  // How many exchanges have ended so far: a mark for the *Since questions.
  uint64_t count() const;
  // The address ending of the request the app sends on its own timer (the online heartbeat,
  // every minute, on the air or between broadcasts): no step waits for it.
  static constexpr const char* kTimedRequest = "/mobile/userOnlineHeart";
  // The latest exchange that ended after `mark` (of those whose address starts with `prefix`,
  // leaving out those that end with `except` when given), and the latest of those that failed.
  std::optional<Exchange> lastSince(uint64_t mark,
                                    const std::string& prefix = {},
                                    const char* except = nullptr) const;
  std::optional<Exchange> lastFailedSince(uint64_t mark) const;
  // The latest exchange after `mark` whose reply came back with nothing in it (Read::hollow):
  // no failure by its status or code, yet a screen waiting on it has nothing to show.
  std::optional<Exchange> lastHollowSince(uint64_t mark) const;

  // Exchanges whose request `which` picks out (the room's close, told by its query), kept
  // apart from the window of the *Since questions, oldest first, at most kKept of them. Set
  // before start().
  void watch(std::function<bool(const net::HttpRequest&)> which);
  std::vector<Exchange> watched() const;

  void record(const net::HttpRequest& request, const net::HttpResult& result);

  // Failed: no reply, an HTTP status of 400 or more, a JSON reply whose "code" is not 0, or,
  // where JSON was wanted, a reply that is none (empty, cut short) and does not say it is
  // something else (a page of HTML that the web view loads).
  static bool failed(const net::HttpResult& result, bool wantsJson = true);
  static bool failed(const Exchange& exchange);
  // "GET http://host/path answered HTTP 500: <start of the body>", "... answered code -701:
  // {...}", "... answered: {...}", "... got no reply (timeout: ...)". Keys and tokens in a
  // JSON reply are masked, and a long body is cut.
  static std::string describe(const Exchange& exchange);

 private:
  static constexpr size_t kKept = 64;
  mutable base::CheckedMutex mutex_;
  std::deque<Exchange> exchanges_ GUARDED_BY(mutex_);
  std::function<bool(const net::HttpRequest&)> which_ GUARDED_BY(mutex_);
  std::vector<Exchange> watched_ GUARDED_BY(mutex_);
  uint64_t count_ GUARDED_BY(mutex_) = 0;
  bool observing_ GUARDED_BY(mutex_) = false;
};
