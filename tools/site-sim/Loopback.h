#pragma once

#include <asio.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace sitesim {

// The simulator's listeners: always on 127.0.0.1, never on an outside address.
class Loopback {
 public:
  // A listening acceptor on 127.0.0.1:`port` (0: a free port), or null with the reason in
  // `*error`.
  static std::unique_ptr<asio::ip::tcp::acceptor> listen(asio::io_context& io,
                                                         uint16_t port,
                                                         std::string* error);
};

}  // namespace sitesim
