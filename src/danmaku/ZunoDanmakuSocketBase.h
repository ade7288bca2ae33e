#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuSocketEvent.h"
#include "danmaku/ZunoDanmakuSocketProtocol.h"
#include "danmaku/ZunoRoomEvent.h"
#include "danmaku/ZunoRoomEventBacklog.h"
#include "platform/base/DispatchQueue.h"
#include "platform/net/AsyncSocket.h"

// What both comment socket versions share: the serial "danmaku" queue on which every callback,
// timer and state change of the socket runs; the connection lifecycle with reconnects and
// back-off; the keep-alive loop (one per connection); and posting notices on the main queue.
//
// Reconnecting: once a connection has been established, every later loss is bridged by
// attempts at the version's fixed delay (10 s for the first version, 1 s for the second),
// however many fail in a row, an attempt that the socket library refuses at once among them
// (left without a next attempt, it would end the reconnects and the room would hear no more
// comments for the rest of the broadcast). Only a socket that has never got through (its first
// attempts refused at once, or ended before they were established) backs off, from 1 s doubling up
// to 64 s; an established connection resets that back-off. After close() nothing is re-opened and
// nothing more is posted.
//
// The room events are posted on the default centre as their notifications
// (ZunoRoomEventNotices) and then told to the room observer, if one was set (setRoomObserver),
// in order, on the main queue. They wait for the main thread in a bounded backlog
// (ZunoRoomEventBacklog) and reach it in batches of at most its per-turn count: a batch that
// leaves events waiting is followed by the next one kBatchGap later, so a server that sends
// faster than the room can show never holds the main thread from input, timers and the
// heartbeat. A room in ordinary flow hears each read's events in the same turn as before.
// close() (main thread) loses no gift that reached the backlog: the newest gift still waiting
// is told at once, carrying the sends of every gift that waits; the other waiting events give
// way, and what the queue hands the backlog after that is dropped.
//
// An observer set with setObserver() is told each attempt, connection, failure (refused, timed
// out, the wrong protocol version, closed by the server, any other) and scheduled retry, on the
// socket's queue; it only watches and changes nothing of the above.
class ZunoDanmakuSocketBase : public ZunoDanmakuSocketProtocol,
                              public net::AsyncSocketDelegate,
                              public std::enable_shared_from_this<ZunoDanmakuSocketBase> {
 public:
  static constexpr double kConnectTimeout = 30;
  static constexpr double kFirstReadTimeout = 10;
  static constexpr double kReadTimeout = 40;
  static constexpr double kKeepAliveInterval = 30;
  static constexpr int kMaxBackoff = 64;
  // Between two batches of one burst: about a frame, so the screen and input have their turn.
  static constexpr double kBatchGap = 1.0 / 60;

  ~ZunoDanmakuSocketBase() override;

  void connect() override;
  void close() override;
  // Call before connect(): events from the socket's queue go to `observer` from then on.
  void setObserver(ZunoDanmakuSocketObserver observer);
  void setRoomObserver(std::weak_ptr<ZunoDanmakuRoomObserver> observer) override;

  int64_t cid() const { return cid_; }
  int64_t mid() const { return mid_; }
  const std::string& host() const { return host_; }
  uint16_t port() const { return port_; }
  const std::shared_ptr<base::DispatchQueue>& queue() const { return queue_; }
  // The events read and not yet handed to the main thread.
  const ZunoRoomEventBacklog& backlog() const { return *backlog_; }
  bool isClosed() const { return closed_->load(); }
  // Snapshots taken on the socket's queue (for diagnostics and tests; not from the queue).
  bool isRunning() const;
  bool isConnectionOpen() const;
  bool isReconnectPending() const;
  // The back-off before the next failed first attempt is retried.
  int retryInterval() const;

  // net::AsyncSocketDelegate
  void socketDidConnect(net::AsyncSocket& socket, const std::string& host, uint16_t port) override;
  void socketDidRead(net::AsyncSocket& socket, std::vector<uint8_t> data, long tag) override;
  void socketDidDisconnect(net::AsyncSocket& socket,
                           std::optional<net::SocketError> error) override;

 protected:
  ZunoDanmakuSocketBase(int64_t cid, int64_t mid, std::string host, uint16_t port);

  // Hooks, all called on queue().
  // True when one transport socket is kept across reconnects, false for a new one each time.
  virtual bool keepsTransport() const = 0;
  // Delay before re-opening a connection that was established and then dropped.
  virtual double reconnectDelay() const = 0;
  // A fresh connection is about to be opened: forget what the previous one left.
  virtual void willOpen() = 0;
  // The connection is up: greet the server and issue the first read.
  virtual void didOpen() = 0;
  virtual void didReceive(std::vector<uint8_t> data, long tag) = 0;
  // The version's name for a person: "first" or "second".
  virtual const char* versionName() const = 0;

  net::AsyncSocket& transport() { return *transport_; }
  void send(std::vector<uint8_t> bytes);
  // Ends the current connection (a reconnect follows while running).
  void dropConnection();
  // Tells the observer, if there is one.
  void report(ZunoDanmakuSocketEvent::Kind kind, std::string detail);
  // Tells the observer of a packet that announced `length` bytes, beyond the `bound` the
  // version takes (the connection ends).
  void reportTooLong(int64_t length, int64_t bound);
  // "host:port" of the server, for the observer's sentences.
  std::string address() const;
  // Starts the connection's keep-alive loop, replacing any loop it had: `packet` is sent
  // after `firstDelay` seconds and then every kKeepAliveInterval while the connection lasts.
  void startKeepAlive(std::vector<uint8_t> packet, double firstDelay);
  // Hands the events, in order, to the main queue through the backlog, unless the socket is
  // closed by then.
  void post(std::vector<ZunoRoomEvent> events);
  bool hasOpenConnection() const { return openConnection_ != 0; }
  bool keepAliveRunning() const {
    return openConnection_ && keepAliveConnection_ == openConnection_;
  }

 private:
  // Main thread: tells one batch from the backlog and times the next while events wait.
  static void deliverBatch(std::shared_ptr<ZunoRoomEventBacklog> backlog,
                           std::shared_ptr<std::atomic<bool>> closed,
                           std::weak_ptr<ZunoDanmakuRoomObserver> observer);
  void open();
  void attemptFailed();
  void scheduleReconnect(double delay);
  void keepAliveTick(uint64_t connection, uint64_t loop, std::vector<uint8_t> packet);
  // Tells the observer why the current attempt or connection ended.
  void reportLoss(const std::optional<net::SocketError>& error);

  const int64_t cid_;
  const int64_t mid_;
  const std::string host_;
  const uint16_t port_;
  std::shared_ptr<base::DispatchQueue> queue_;
  // Shared with the main-queue blocks that post events, so they see close() at once.
  std::shared_ptr<std::atomic<bool>> closed_;
  // Shared with the main-queue blocks that take the events from it.
  std::shared_ptr<ZunoRoomEventBacklog> backlog_;
  // Set before connect() and read only by the main-queue blocks that post events.
  std::weak_ptr<ZunoDanmakuRoomObserver> roomObserver_;

  // State below is touched on queue_ only (each method that touches it checks so).
  std::shared_ptr<net::AsyncSocket> transport_;
  bool started_ = false;
  bool running_ = false;
  bool established_ = false;           // the current attempt reached the connected state
  bool receivedOnConnection_ = false;  // the current connection has read something
  uint64_t attempts_ = 0;
  ZunoDanmakuSocketObserver observer_;
  int backoff_ = 1;
  uint64_t connectionCount_ = 0;
  uint64_t openConnection_ = 0;  // id of the live connection, 0 when none
  uint64_t keepAliveLoop_ = 0;
  uint64_t keepAliveConnection_ = 0;  // the connection the current loop runs on
  base::WorkHandle keepAlive_;
  base::WorkHandle reconnect_;
};
