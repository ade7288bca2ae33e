#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Scheduler.h"

namespace net {

class AsyncSocket;

// Why a connection ended. A local disconnect() reports no error at all.
struct SocketError {
  enum class Code {
    ConnectTimeout,
    ReadTimeout,
    WriteTimeout,
    ClosedByRemote,  // the peer closed its end (end of stream)
    ConnectFailed,   // refused, unreachable, or the host did not resolve
    Io,              // any other transport error
  };
  Code code = Code::Io;
  std::string message;
  // The operating system's error number behind the failure (ECONNREFUSED, ENETUNREACH, ...),
  // 0 when there is none (time-outs, end of stream, a name that did not resolve).
  int systemCode = 0;
};

// Receives a socket's events, one at a time, on the socket's own serial queue.
class AsyncSocketDelegate {
 public:
  virtual ~AsyncSocketDelegate() = default;
  virtual void socketDidConnect(AsyncSocket& /*socket*/,
                                const std::string& /*host*/,
                                uint16_t /*port*/) {}
  virtual void socketDidRead(AsyncSocket& /*socket*/, std::vector<uint8_t> /*data*/, long /*tag*/) {
  }
  virtual void socketDidWrite(AsyncSocket& /*socket*/, long /*tag*/) {}
  // Also sent after a local disconnect() of a connecting or connected socket (with no error).
  virtual void socketDidDisconnect(AsyncSocket& /*socket*/, std::optional<SocketError> /*error*/) {}
};

// An asynchronous TCP client socket with callbacks on a dispatch queue. The transport runs on
// one internal I/O thread shared by every socket; every result is hopped onto the socket's
// serial queue, so a delegate sees one event at a time, in the order they happened. Reads and
// writes are queued and served in the order requested. Time-outs run on the process clock, so
// a manual clock in tests drives them. All methods may be called from any thread.
//
// A socket may connect again after it has disconnected; events of an earlier connection are
// never delivered after a later connect(), and none but the disconnect after disconnect().
//
// When the peer closes (or resets) the connection, everything received before the close is
// still served to reads, those queued then and those the delegate queues from its read
// callbacks; the close is reported once the received bytes are used up, once the first
// queued read asks for more than is left, or once the delegate has handled every event
// delivered so far without queuing another read.
class AsyncSocket : public std::enable_shared_from_this<AsyncSocket> {
 public:
  // A negative time-out means none.
  static constexpr double kNoTimeout = -1;

  static std::shared_ptr<AsyncSocket> make(std::weak_ptr<AsyncSocketDelegate> delegate,
                                           std::shared_ptr<base::DispatchQueue> queue);
  AsyncSocket(std::weak_ptr<AsyncSocketDelegate> delegate,
              std::shared_ptr<base::DispatchQueue> queue);
  ~AsyncSocket();
  AsyncSocket(const AsyncSocket&) = delete;
  AsyncSocket& operator=(const AsyncSocket&) = delete;

  // Starts connecting. Answers false at once (and reports nothing) when the request cannot be
  // made: empty or malformed host text, port 0, or a socket that is already connecting or
  // connected. Failures found later (refused, unresolvable, time-out) arrive as
  // socketDidDisconnect with an error.
  bool connect(const std::string& host, uint16_t port, double timeoutSeconds = kNoTimeout);

  // Reads exactly `length` bytes (length 0 is treated as readAvailable).
  void readToLength(size_t length, double timeoutSeconds, long tag);
  // Reads whatever is available, at least one byte.
  void readAvailable(double timeoutSeconds, long tag);
  void write(std::vector<uint8_t> bytes, double timeoutSeconds, long tag);
  // Ends the connection at once; queued reads and writes are dropped.
  void disconnect();

  bool isConnected() const;
  bool isDisconnected() const;
  const std::shared_ptr<base::DispatchQueue>& queue() const { return queue_; }

  // A host text the socket accepts: a name of letters, digits, '-', '_' and '.', or an IPv4 or
  // IPv6 address (optionally in brackets).
  static bool isValidHost(const std::string& host);

 private:
  struct Connection;
  struct Read;
  struct Write;
  enum class State { Idle, Connecting, Connected, Disconnected };

  void enqueueRead(bool toLength, size_t length, double timeoutSeconds, long tag);
  void startConnect(std::shared_ptr<Connection> connection, std::string host, uint16_t port);
  // The *Locked functions are called with mutex_ held (the compiler checks it). pumpLocked()
  // runs on the I/O thread only (checked too): it serves queued reads from the buffer and issues
  // transport reads and writes as needed.
  void schedulePumpLocked() REQUIRES(mutex_);
  void pumpLocked() REQUIRES(mutex_);
  void serveReadsLocked() REQUIRES(mutex_);
  // After the peer's close: serves what was received before it, then reports the close.
  void drainLocked() REQUIRES(mutex_);
  void startReadTimerLocked() REQUIRES(mutex_);
  void startWriteTimerLocked() REQUIRES(mutex_);
  base::Scheduler::Id armTimeoutLocked(double timeout, uint64_t id, bool isRead) REQUIRES(mutex_);
  void failLocked(uint64_t generation, std::optional<SocketError> error) REQUIRES(mutex_);
  void deliver(uint64_t generation,
               bool isDisconnect,
               std::function<void(AsyncSocketDelegate&, AsyncSocket&)> event);

  std::weak_ptr<AsyncSocketDelegate> delegate_;
  std::shared_ptr<base::DispatchQueue> queue_;

  mutable base::CheckedMutex mutex_;
  State state_ GUARDED_BY(mutex_) = State::Idle;
  uint64_t generation_ GUARDED_BY(mutex_) = 0;
  uint64_t locallyEnded_ GUARDED_BY(mutex_) = 0;  // the generation that disconnect() ended
  std::shared_ptr<Connection> connection_ GUARDED_BY(mutex_);
  std::string host_ GUARDED_BY(mutex_);
  uint16_t port_ GUARDED_BY(mutex_) = 0;
};

}  // namespace net
