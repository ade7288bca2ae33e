#pragma once

#include <asio.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "site-sim/HttpRequestParser.h"
#include "site-sim/Reply.h"
#include "site-sim/Request.h"

namespace sitesim {

// One accepted HTTP connection of the simulator's server: reads requests (HttpRequestParser),
// hands each to the server, and writes the replies in order, one request at a time (a
// pipelined request waits for the reply before it). Keeps the connection alive unless the
// request or a failure says otherwise; a reply with a delay is sent after it on the
// connection's timer while reading goes on, so a client that gives up is noticed. A request
// the server holds is handed to it once the hold ends, on a timer of its own, even when its
// client has gone meanwhile (its reply then goes nowhere).
//
// Lives on the server's io thread: every call, and every call of `Server`, happens there. The
// connection keeps itself alive while it has a read, write or timer outstanding; closeNow()
// ends it.
class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  // What the connection asks of its server.
  struct Server {
    // Records the request and answers it (the routes, scripts and handlers).
    std::function<Reply(const Request&)> handle;
    // The largest request body accepted, read afresh for every request.
    std::function<size_t()> maxBodyBytes;
    // The seconds a request is held before `handle` sees it (0: none), and the end of that hold.
    std::function<double(const Request&)> holdSeconds;
    std::function<void()> holdEnded;
  };

  HttpConnection(asio::ip::tcp::socket socket, Server server, uint64_t id);

  void start();
  void closeNow();
  // Ends the hold of the request held now, if any and `which` takes it (unset: any): it goes on
  // to `handle` at once.
  void releaseHold(const std::function<bool(const Request&)>& which);

 private:
  void readMore();
  void process();
  void answer();
  // Hands the request to the site and answers; `endsHold` for a request held until now.
  void handle(bool endsHold = false);
  void deliver(const Reply& reply);
  void fail(int status);
  void send(std::string data, bool closeAfter);
  void writeNext();

  asio::ip::tcp::socket socket_;
  asio::steady_timer timer_;
  // Not cancelled by closeNow(): a held request reaches the site whatever its client does.
  asio::steady_timer holdTimer_;
  bool holding_ = false;
  Server server_;
  std::array<char, 16384> chunk_{};
  HttpRequestParser parser_;
  bool replying_ = false;
  bool reading_ = false;
  bool writing_ = false;
  bool replyPending_ = false;
  bool closeAfterWrites_ = false;
  bool closed_ = false;
  std::deque<std::string> out_;
};

}  // namespace sitesim
