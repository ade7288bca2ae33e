#include "site-sim/Loopback.h"

namespace sitesim {

std::unique_ptr<asio::ip::tcp::acceptor> Loopback::listen(asio::io_context& io,
                                                          uint16_t port,
                                                          std::string* error) {
  auto acceptor = std::make_unique<asio::ip::tcp::acceptor>(io);
  std::error_code ec;
  asio::ip::tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
  acceptor->open(endpoint.protocol(), ec);
  if (!ec)
    acceptor->set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec)
    acceptor->bind(endpoint, ec);
  if (!ec)
    acceptor->listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (error)
      *error = ec.message();
    return nullptr;
  }
  return acceptor;
}

}  // namespace sitesim
