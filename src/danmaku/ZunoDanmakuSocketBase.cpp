#include "danmaku/ZunoDanmakuSocketBase.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "danmaku/ZunoDanmakuRoomObserver.h"
#include "danmaku/ZunoRoomEventNotices.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/QueueCheck.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"

namespace {

// Whole seconds without a fraction, others with one digit ("10", "0.5").
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace

ZunoDanmakuSocketBase::ZunoDanmakuSocketBase(int64_t cid,
                                             int64_t mid,
                                             std::string host,
                                             uint16_t port)
    : cid_(cid),
      mid_(mid),
      host_(std::move(host)),
      port_(port),
      queue_(base::DispatchQueue::makeSerial("danmaku")),
      closed_(std::make_shared<std::atomic<bool>>(false)),
      backlog_(std::make_shared<ZunoRoomEventBacklog>()) {}

ZunoDanmakuSocketBase::~ZunoDanmakuSocketBase() {
  closed_->store(true);
  keepAlive_.cancel();
  reconnect_.cancel();
  if (transport_)
    transport_->disconnect();
}

bool ZunoDanmakuSocketBase::isRunning() const {
  bool value = false;
  queue_->sync([&] { value = running_; });
  return value;
}

bool ZunoDanmakuSocketBase::isConnectionOpen() const {
  bool value = false;
  queue_->sync([&] { value = openConnection_ != 0; });
  return value;
}

bool ZunoDanmakuSocketBase::isReconnectPending() const {
  bool value = false;
  queue_->sync([&] { value = reconnect_.isPending(); });
  return value;
}

int ZunoDanmakuSocketBase::retryInterval() const {
  int value = 0;
  queue_->sync([&] { value = backoff_; });
  return value;
}

void ZunoDanmakuSocketBase::setObserver(ZunoDanmakuSocketObserver observer) {
  std::weak_ptr<ZunoDanmakuSocketBase> weak = weak_from_this();
  queue_->async(base::bindWeak(weak, [observer = std::move(observer)](ZunoDanmakuSocketBase& self) {
    self.observer_ = observer;
  }));
}

void ZunoDanmakuSocketBase::setRoomObserver(std::weak_ptr<ZunoDanmakuRoomObserver> observer) {
  BASE_DCHECK_MAIN_THREAD();
  roomObserver_ = std::move(observer);
}

void ZunoDanmakuSocketBase::report(ZunoDanmakuSocketEvent::Kind kind, std::string detail) {
  BASE_DCHECK_ON_QUEUE(queue_);
  if (observer_)
    observer_(ZunoDanmakuSocketEvent{kind, std::move(detail)});
}

std::string ZunoDanmakuSocketBase::address() const {
  // An IPv6 address is bracketed so the port stays readable.
  if (host_.find(':') != std::string::npos)
    return "[" + host_ + "]:" + std::to_string(port_);
  return host_ + ":" + std::to_string(port_);
}

void ZunoDanmakuSocketBase::connect() {
  std::weak_ptr<ZunoDanmakuSocketBase> weak = weak_from_this();
  queue_->async([weak] {
    auto self = weak.lock();
    // One connect per socket: a closed socket stays closed, a started one keeps itself up.
    if (!self || self->closed_->load() || self->started_)
      return;
    self->started_ = true;
    self->open();
  });
}

void ZunoDanmakuSocketBase::close() {
  BASE_DCHECK_MAIN_THREAD();
  closed_->store(true);
  // The gifts read and not yet told still count: the newest of them carries every send that
  // waits, the last event the room hears.
  if (auto gift = backlog_->takeGiftsAtClose()) {
    const ZunoRoomEvent event = std::move(*gift);
    auto& center = base::NotificationCenter::defaultCenter();
    for (const auto& notice : ZunoRoomEventNotices(event))
      center.post(notice.name, nullptr, notice.userInfo.get());
    if (auto room = roomObserver_.lock())
      room->onRoomEvent(event);
  }
  std::weak_ptr<ZunoDanmakuSocketBase> weak = weak_from_this();
  queue_->async([weak] {
    auto self = weak.lock();
    if (!self)
      return;
    self->running_ = false;
    self->reconnect_.cancel();
    self->keepAlive_.cancel();
    self->openConnection_ = 0;
    if (self->transport_)
      self->transport_->disconnect();
  });
}

void ZunoDanmakuSocketBase::open() {
  BASE_DCHECK_ON_QUEUE(queue_);
  if (closed_->load())
    return;
  established_ = false;
  receivedOnConnection_ = false;
  willOpen();
  if (!keepsTransport() || !transport_) {
    if (transport_)
      transport_->disconnect();
    transport_ = net::AsyncSocket::make(weak_from_this(), queue_);
  }
  ++attempts_;
  if (attempts_ == 1) {
    report(ZunoDanmakuSocketEvent::Kind::Connecting,
           "connecting to " + address() + " (" + versionName() + " protocol version)");
  } else {
    report(ZunoDanmakuSocketEvent::Kind::Reconnecting,
           "reconnecting to " + address() + " (attempt " + std::to_string(attempts_) + ")");
  }
  if (!transport_->connect(host_, port_, kConnectTimeout)) {
    report(ZunoDanmakuSocketEvent::Kind::Failed,
           "cannot connect to " + address() + ": not a usable host and port");
    attemptFailed();
  }
}

void ZunoDanmakuSocketBase::attemptFailed() {
  BASE_DCHECK_ON_QUEUE(queue_);
  // Once the room has been joined, an outage is bridged at the version's fixed interval, so
  // comments come back within that interval of the server's return; only a socket that never
  // got through backs off.
  if (running_) {
    scheduleReconnect(reconnectDelay());
    return;
  }
  const double delay = static_cast<double>(backoff_);
  backoff_ = std::min(backoff_ * 2, kMaxBackoff);
  scheduleReconnect(delay);
}

void ZunoDanmakuSocketBase::scheduleReconnect(double delay) {
  BASE_DCHECK_ON_QUEUE(queue_);
  if (closed_->load())
    return;
  reconnect_.cancel();
  std::weak_ptr<ZunoDanmakuSocketBase> weak = weak_from_this();
  reconnect_ = queue_->after(delay, [weak] {
    auto self = weak.lock();
    if (!self || self->closed_->load())
      return;
    self->open();
  });
  // Told once it is so: an observer that moves the clock as soon as it hears of the retry finds
  // the retry there to run.
  report(ZunoDanmakuSocketEvent::Kind::RetryScheduled, "next attempt in " + seconds(delay) + " s");
}

void ZunoDanmakuSocketBase::socketDidConnect(net::AsyncSocket& socket,
                                             const std::string&,
                                             uint16_t) {
  BASE_DCHECK_ON_QUEUE(queue_);
  if (&socket != transport_.get())
    return;
  if (closed_->load()) {
    socket.disconnect();
    return;
  }
  established_ = true;
  running_ = true;
  backoff_ = 1;
  openConnection_ = ++connectionCount_;
  report(ZunoDanmakuSocketEvent::Kind::Connected, "connected to " + address());
  didOpen();
}

void ZunoDanmakuSocketBase::socketDidRead(net::AsyncSocket& socket,
                                          std::vector<uint8_t> data,
                                          long tag) {
  BASE_DCHECK_ON_QUEUE(queue_);
  if (&socket != transport_.get() || closed_->load() || !openConnection_)
    return;
  receivedOnConnection_ = true;
  didReceive(std::move(data), tag);
}

void ZunoDanmakuSocketBase::socketDidDisconnect(net::AsyncSocket& socket,
                                                std::optional<net::SocketError> error) {
  BASE_DCHECK_ON_QUEUE(queue_);
  if (&socket != transport_.get())
    return;
  openConnection_ = 0;
  keepAlive_.cancel();
  if (closed_->load())
    return;
  reportLoss(error);
  if (established_) {
    scheduleReconnect(reconnectDelay());
  } else {
    attemptFailed();
  }
}

void ZunoDanmakuSocketBase::reportLoss(const std::optional<net::SocketError>& error) {
  BASE_DCHECK_ON_QUEUE(queue_);
  using Kind = ZunoDanmakuSocketEvent::Kind;
  // A connection this socket ended itself (a packet it could not read) was reported then.
  if (!observer_ || !error)
    return;
  switch (error->code) {
    case net::SocketError::Code::ConnectTimeout:
      report(Kind::TimedOut,
             "no connection to " + address() + " within " + seconds(kConnectTimeout) + " s");
      return;
    case net::SocketError::Code::ReadTimeout:
      if (!receivedOnConnection_) {
        report(Kind::TimedOut,
               "nothing received from " + address() + " within " + seconds(kFirstReadTimeout) +
                   " s of connecting (does it speak the " + versionName() + " protocol version?)");
      } else {
        report(Kind::TimedOut,
               "nothing received from " + address() + " for " + seconds(kReadTimeout) + " s");
      }
      return;
    case net::SocketError::Code::WriteTimeout:
      report(Kind::TimedOut, "a write to " + address() + " did not finish in time");
      return;
    case net::SocketError::Code::ClosedByRemote:
      // A server hangs up at once on a greeting it cannot read.
      if (established_ && !receivedOnConnection_) {
        report(Kind::Closed, address() + " closed the connection before answering (does it " +
                                 "speak the " + versionName() + " protocol version?)");
      } else {
        report(Kind::Closed, address() + " closed the connection");
      }
      return;
    case net::SocketError::Code::ConnectFailed:
      if (error->systemCode == ECONNREFUSED) {
        report(Kind::Refused, address() + " refused the connection");
      } else {
        report(Kind::Failed, "cannot connect to " + address() + ": " + error->message);
      }
      return;
    case net::SocketError::Code::Io:
      report(Kind::Failed, "the connection to " + address() + " failed: " + error->message);
      return;
  }
}

void ZunoDanmakuSocketBase::reportTooLong(int64_t length, int64_t bound) {
  report(ZunoDanmakuSocketEvent::Kind::Failed,
         "a packet of " + std::to_string(length) + " bytes from " + address() +
             ", longer than the " + std::to_string(bound) + " accepted");
}

void ZunoDanmakuSocketBase::send(std::vector<uint8_t> bytes) {
  BASE_DCHECK_ON_QUEUE(queue_);
  if (transport_ && openConnection_) {
    transport_->write(std::move(bytes), net::AsyncSocket::kNoTimeout, 0);
  }
}

void ZunoDanmakuSocketBase::dropConnection() {
  BASE_DCHECK_ON_QUEUE(queue_);
  if (transport_)
    transport_->disconnect();
}

void ZunoDanmakuSocketBase::startKeepAlive(std::vector<uint8_t> packet, double firstDelay) {
  BASE_DCHECK_ON_QUEUE(queue_);
  if (!openConnection_ || closed_->load())
    return;
  keepAlive_.cancel();
  uint64_t loop = ++keepAliveLoop_;
  uint64_t connection = openConnection_;
  keepAliveConnection_ = connection;
  if (firstDelay <= 0) {
    keepAliveTick(connection, loop, std::move(packet));
    return;
  }
  std::weak_ptr<ZunoDanmakuSocketBase> weak = weak_from_this();
  keepAlive_ = queue_->after(firstDelay, [weak, connection, loop, packet = std::move(packet)] {
    if (auto self = weak.lock())
      self->keepAliveTick(connection, loop, packet);
  });
}

void ZunoDanmakuSocketBase::keepAliveTick(uint64_t connection,
                                          uint64_t loop,
                                          std::vector<uint8_t> packet) {
  BASE_DCHECK_ON_QUEUE(queue_);
  // A round of a loop that was replaced, or of a connection that has ended, ends its loop.
  if (closed_->load() || !running_ || connection != openConnection_ || loop != keepAliveLoop_) {
    return;
  }
  // The next round is timed before this one goes out, so it counts from this round's time
  // even when the clock moves while the packet is being written.
  std::weak_ptr<ZunoDanmakuSocketBase> weak = weak_from_this();
  keepAlive_ = queue_->after(kKeepAliveInterval, [weak, connection, loop, packet] {
    if (auto self = weak.lock())
      self->keepAliveTick(connection, loop, packet);
  });
  send(std::move(packet));
}

void ZunoDanmakuSocketBase::post(std::vector<ZunoRoomEvent> events) {
  BASE_DCHECK_ON_QUEUE(queue_);
  if (events.empty() || closed_->load())
    return;
  // A batch already on its way takes these too.
  if (!backlog_->push(std::move(events)))
    return;
  base::DispatchQueue::main()->async(
      [backlog = backlog_, closed = closed_, observer = roomObserver_] {
        deliverBatch(backlog, closed, observer);
      });
}

void ZunoDanmakuSocketBase::deliverBatch(std::shared_ptr<ZunoRoomEventBacklog> backlog,
                                         std::shared_ptr<std::atomic<bool>> closed,
                                         std::weak_ptr<ZunoDanmakuRoomObserver> observer) {
  BASE_DCHECK_MAIN_THREAD();
  if (closed->load())
    return;
  auto batch = backlog->take();
  auto& center = base::NotificationCenter::defaultCenter();
  for (const auto& event : batch.events) {
    for (const auto& notice : ZunoRoomEventNotices(event)) {
      if (closed->load())
        return;
      center.post(notice.name, nullptr, notice.userInfo.get());
    }
    // A room that ends on this event closes the socket: what follows is not told.
    if (closed->load())
      return;
    if (auto room = observer.lock())
      room->onRoomEvent(event);
  }
  if (!batch.more || closed->load())
    return;
  // Timed rather than queued: the run loop lets input, drawing and due timers in before it.
  base::DispatchQueue::main()->after(
      kBatchGap, [backlog = std::move(backlog), closed = std::move(closed),
                  observer = std::move(observer)] { deliverBatch(backlog, closed, observer); });
}
