#pragma once

#include <asio.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "site-sim/TcpSession.h"

namespace sitesim {

// A TCP listener on 127.0.0.1 that makes one session object per connection (through the
// factory) and runs every session on a thread of its own. Protocol servers (the comment
// servers) are built from it with a TcpSession subclass.
class TcpServer {
 public:
  using Factory = std::function<std::shared_ptr<TcpSession>(asio::ip::tcp::socket)>;

  explicit TcpServer(Factory factory);
  virtual ~TcpServer();
  TcpServer(const TcpServer&) = delete;
  TcpServer& operator=(const TcpServer&) = delete;

  // Listens on 127.0.0.1:`port` (0: a free port). False, with the reason in `*error`, when it
  // cannot.
  bool start(uint16_t port = 0, std::string* error = nullptr);
  // Closes the listener and every session and joins the thread.
  void stop();
  bool isRunning() const { return thread_.joinable(); }
  uint16_t port() const { return port_.load(); }

  // The sessions still open, oldest first.
  std::vector<std::shared_ptr<TcpSession>> sessions() const;
  size_t acceptedCount() const { return accepted_.load(); }

  // Runs `task` on the server's thread.
  void post(std::function<void()> task);

 private:
  void accept();

  Factory factory_;
  std::unique_ptr<asio::io_context> io_;
  std::unique_ptr<asio::ip::tcp::acceptor> acceptor_;
  std::thread thread_;
  std::atomic<uint16_t> port_{0};
  std::atomic<size_t> accepted_{0};
  uint64_t nextId_ = 1;
  mutable base::CheckedMutex mutex_;
  std::map<uint64_t, std::shared_ptr<TcpSession>> sessions_ GUARDED_BY(mutex_);
  std::vector<std::weak_ptr<TcpSession>> everMade_ GUARDED_BY(mutex_);
};

}  // namespace sitesim
