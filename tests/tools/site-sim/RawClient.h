#pragma once

#include <asio.hpp>

#include <cstdint>
#include <string>

#include "site-sim/Request.h"

namespace sitesimtest {

// A blocking loopback client that writes exact bytes, for driving the simulator's servers
// with input no well-behaved client would send.
class RawClient {
 public:
  explicit RawClient(uint16_t port);

  void write(const std::string& bytes);
  // One HTTP reply: the head and as many body bytes as Content-Length says.
  std::string readReply();
  // The head of a reply only (e.g. an interim 100 Continue).
  std::string readHead();
  // Whatever arrives in one read; empty with `error` set at end of stream or on an error.
  std::string readSome(std::error_code& error);
  // Everything until the server closes.
  std::string readToEnd();

 private:
  asio::io_context io_;
  asio::ip::tcp::socket socket_;
  std::string pending_;
};

// A request to the simulator signed as the app signs it, with the session's access key and the
// parameters in the address: the whole reply.
std::string signedRequest(uint16_t httpPort,
                          const std::string& method,
                          const std::string& path,
                          const std::string& accessKey,
                          sitesim::Request::Pairs query);

}  // namespace sitesimtest
