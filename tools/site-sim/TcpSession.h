#pragma once

#include <asio.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/CheckedMutex.h"

namespace sitesim {

// One accepted connection of a TcpServer. A protocol server derives from it and overrides the
// hooks, which run on the server's thread. The send calls may be made from any thread; what
// they queue goes out in order, each piece after the previous one is written.
class TcpSession : public std::enable_shared_from_this<TcpSession> {
 public:
  explicit TcpSession(asio::ip::tcp::socket socket);
  virtual ~TcpSession();
  TcpSession(const TcpSession&) = delete;
  TcpSession& operator=(const TcpSession&) = delete;

  uint64_t id() const { return id_; }
  bool isOpen() const { return open_.load(); }

  // Writes the bytes as one write.
  void send(std::string bytes);
  // Writes the bytes in pieces cut at the given offsets (ascending, inside the data), with
  // `gapSeconds` of real time between pieces so that each arrives on its own.
  void sendSplit(std::string bytes, std::vector<size_t> offsets, double gapSeconds = 0.02);
  // Writes several packets joined into one write, so that they arrive together.
  void sendTogether(const std::vector<std::string>& packets);
  // Writes the bytes after `delaySeconds` of real time; later sends wait behind them.
  void sendAfter(double delaySeconds, std::string bytes);
  // Closes once everything queued before is written.
  void close();
  // Drops the connection at once with a reset; queued writes are thrown away.
  void drop();

 protected:
  // The connection is up.
  virtual void onOpen() {}
  // Bytes arrived, in whatever pieces the network delivered them.
  virtual void onData(std::string_view /*bytes*/) {}
  // The connection ended (peer closed, error, close() or drop()); called once.
  virtual void onClosed() {}

 private:
  friend class TcpServer;
  struct Piece {
    std::string bytes;
    double delayBefore = 0;
    bool closeMarker = false;
  };

  void begin(uint64_t id, std::function<void(uint64_t)> finished);
  void enqueue(std::vector<Piece> pieces);
  void writeNext();
  void readMore();
  void finish();

  // Held by pointer so that a session kept by a test can outlive its server: stop() lets go
  // of the socket and the timer while their I/O context still exists.
  void detach();
  void postToSocket(std::function<void()> task);

  base::CheckedMutex detachMutex_;
  // Both guarded by detachMutex_ where another thread can meet them: postToSocket() reads
  // socket_ under it and detach() lets both go under it. The I/O thread uses them without it,
  // as detach() comes only once that thread has stopped.
  std::unique_ptr<asio::ip::tcp::socket> socket_;
  std::unique_ptr<asio::steady_timer> timer_;
  uint64_t id_ = 0;
  std::atomic<bool> open_{false};
  bool writing_ = false;
  std::atomic<bool> finished_{false};  // also set by detach() from the stopping thread
  std::deque<Piece> queue_;
  std::array<char, 8192> readBuffer_{};
  std::function<void(uint64_t)> finishedCallback_;
};

}  // namespace sitesim
