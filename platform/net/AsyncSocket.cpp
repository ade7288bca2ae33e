/*
 * Implements an asynchronous TCP client whose transport runs on one shared asio I/O thread, while
 * every result is posted to the socket's serial queue. connect() makes a fresh Connection and
 * bumps the generation; the resolve and connect handlers then mark it Connected and call
 * pumpLocked. pumpLocked serves queued reads from the receive buffer and starts at most one
 * transport read and one write, and each completion relocks and pumps again. All bookkeeping is
 * shared under the socket's mutex_. Handlers and timers compare the connection or generation so
 * that work left over from an ended connection does nothing. A peer close is recorded, the
 * remaining bytes are drained to reads, and then failLocked reports the disconnect and posts the
 * close to the I/O thread.
 */
#include "platform/net/AsyncSocket.h"

#include <asio.hpp>
#include <cctype>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/base/Scheduler.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"

namespace net {

namespace {

// The one I/O thread every socket's transport runs on. It is never torn down: handlers may
// still be queued when the process exits, and the thread ends with the process.
class IoThread {
 public:
  // The instance is allocated on first use and never deleted, so the io_context outlives static
  // destructors and any handlers still queued at exit. The function-local static makes the first
  // construction thread-safe.
  static asio::io_context& context() {
    static IoThread* instance = new IoThread();
    return instance->io_;
  }

 private:
  // The work guard keeps io_.run() from returning when no handler is queued; without it the thread
  // would end as soon as the queue ran dry. A normal return ends the loop. An exception thrown by
  // a handler is swallowed and run() is entered again.
  IoThread() : guard_(asio::make_work_guard(io_)) {
    std::thread([this] {
      for (;;) {
        try {
          io_.run();
          return;
        } catch (...) {
          // A handler must not take the transport down; keep serving the others.
        }
      }
    }).detach();
  }

  // io_ is declared before guard_ because members are built in declaration order, and the guard's
  // initializer needs a constructed io_context.
  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
};

// Each async_read_some fills this fixed chunk, and the received bytes are then appended to the
// connection's buffer.
constexpr size_t kChunkSize = 64 * 1024;
// With no read queued the transport keeps reading (so that a peer's close is noticed at once)
// until this much is waiting; beyond it the peer waits for the application to read.
constexpr size_t kMaxUnrequested = 1024 * 1024;

// The error number of an operating-system failure; resolver and library errors have none.
int systemCodeOf(const asio::error_code& error) {
  // A refused connect, for example, carries a system_category error whose value is the OS number.
  // asio's own errors, such as eof, belong to other categories and yield 0.
  return error.category() == asio::system_category() ? error.value() : 0;
}

}  // namespace

// One queued read. id lets a time-out tell whether this read is still at the front. timerStarted
// makes the time-out arm once, even if the read stays unserved across many pumps.
struct AsyncSocket::Read {
  uint64_t id = 0;
  bool toLength = false;
  size_t length = 0;
  double timeout = kNoTimeout;
  long tag = 0;
  base::Scheduler::Id timer = 0;
  bool timerStarted = false;
};

// One queued write. The bytes stay here until async_write completes, because the asio buffer
// points into them. A nonzero timer means the time-out is armed.
struct AsyncSocket::Write {
  uint64_t id = 0;
  std::vector<uint8_t> bytes;
  double timeout = kNoTimeout;
  long tag = 0;
  base::Scheduler::Id timer = 0;
};

// One connection's transport and bookkeeping. The transport (socket, resolver, chunk) is the
// I/O thread's; the rest is guarded by the socket's lock, which `lock` names.
struct AsyncSocket::Connection {
  // lock refers to the socket's own mutex_, so these guarded fields share the lock that protects
  // the socket's state. generation is fixed at creation and lets timers recognise a replaced
  // connection.
  Connection(asio::io_context& io, base::CheckedMutex& socketLock, uint64_t generation)
      : socket(io), resolver(io), chunk(kChunkSize), lock(socketLock), generation(generation) {}

  asio::ip::tcp::socket socket;
  asio::ip::tcp::resolver resolver;
  // Only the single outstanding transport read fills chunk. The reading flag keeps it to one read
  // at a time.
  std::vector<uint8_t> chunk;
  base::CheckedMutex& lock;
  const uint64_t generation;
  std::deque<Read> reads GUARDED_BY(lock);
  std::deque<Write> writes GUARDED_BY(lock);
  // Received bytes not yet handed to a read live in buffer[bufferStart, end).
  std::vector<uint8_t> buffer GUARDED_BY(lock);
  size_t bufferStart GUARDED_BY(lock) = 0;
  // reading and writing are true while an asio read or write is outstanding. They stop pumpLocked
  // from starting a second one, and they let enqueueRead and write skip waking the I/O thread.
  bool reading GUARDED_BY(lock) = false;
  bool writing GUARDED_BY(lock) = false;
  // The peer's close, once the transport has seen it. Bytes received before it are still
  // served to reads; the close is reported once nothing more can be read.
  std::optional<SocketError> closedByPeer GUARDED_BY(lock);
  // Each look that drainLocked posts takes the next value. A look that finds a newer value stored
  // here returns without acting.
  uint64_t drainCheck GUARDED_BY(lock) = 0;  // the latest look posted behind the deliveries
  // Reads and writes draw ids from this one counter, starting at 1.
  uint64_t nextId GUARDED_BY(lock) = 1;
  // 0 means no connect timer is armed.
  base::Scheduler::Id connectTimer GUARDED_BY(lock) = 0;

  size_t buffered() const REQUIRES(lock) { return buffer.size() - bufferStart; }
  // n must not exceed buffered(). Once everything is consumed, the buffer is cleared. Once more
  // than half of it is consumed, the dead prefix is erased. Example: 100 bytes with bufferStart
  // 40, then take(20), gives bufferStart 60 > 50, so 60 bytes are erased and 40 remain at index 0.
  std::vector<uint8_t> take(size_t n) REQUIRES(lock) {
    std::vector<uint8_t> out(buffer.begin() + static_cast<std::ptrdiff_t>(bufferStart),
                             buffer.begin() + static_cast<std::ptrdiff_t>(bufferStart + n));
    bufferStart += n;
    if (bufferStart == buffer.size()) {
      buffer.clear();
      bufferStart = 0;
    } else if (bufferStart > buffer.size() / 2) {
      buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(bufferStart));
      bufferStart = 0;
    }
    return out;
  }
  // Cancels the connect timer and every read and write timer but leaves the queues in place. A
  // timer callback that still runs finds a different connection or state and returns.
  void cancelTimers() REQUIRES(lock) {
    auto& scheduler = base::Scheduler::shared();
    if (connectTimer)
      scheduler.cancel(connectTimer);
    connectTimer = 0;
    for (auto& read : reads) {
      if (read.timer)
        scheduler.cancel(read.timer);
    }
    for (auto& write : writes) {
      if (write.timer)
        scheduler.cancel(write.timer);
    }
  }
};

// deliver drops every event when weak_from_this() cannot be locked, so the socket has to live in a
// shared_ptr, which make() provides.
std::shared_ptr<AsyncSocket> AsyncSocket::make(std::weak_ptr<AsyncSocketDelegate> delegate,
                                               std::shared_ptr<base::DispatchQueue> queue) {
  return std::make_shared<AsyncSocket>(std::move(delegate), std::move(queue));
}

AsyncSocket::AsyncSocket(std::weak_ptr<AsyncSocketDelegate> delegate,
                         std::shared_ptr<base::DispatchQueue> queue)
    : delegate_(std::move(delegate)), queue_(std::move(queue)) {
  // With no queue given, each socket gets its own serial queue, so its events still arrive one at
  // a time.
  if (!queue_)
    queue_ = base::DispatchQueue::makeSerial("net.asyncsocket");
}

// Takes the connection out and cancels its timers under the lock, then posts the close to the I/O
// thread, where the transport is used. The lambda's shared_ptr keeps the Connection alive until
// that close runs. No disconnect event is delivered.
AsyncSocket::~AsyncSocket() {
  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex_);
    connection = std::move(connection_);
    if (connection) {
      BASE_DCHECK_HELD(connection->lock);
      connection->cancelTimers();
    }
  }
  if (connection) {
    asio::post(IoThread::context(), [connection] {
      asio::error_code ignored;
      connection->resolver.cancel();
      connection->socket.close(ignored);
    });
  }
}

// Examples: "[::1]" has its brackets stripped and, since it contains ':', must parse as IPv6.
// "a..b" and "-x" fail. Any text with a colon, such as "host:80", goes to the IPv6 parse and
// fails. IPv4 addresses pass the character check below.
bool AsyncSocket::isValidHost(const std::string& host) {
  if (host.empty() || host.size() > 253)
    return false;
  std::string text = host;
  if (text.front() == '[') {
    if (text.size() < 3 || text.back() != ']')
      return false;
    text = text.substr(1, text.size() - 2);
  }
  if (text.find(':') != std::string::npos) {
    asio::error_code error;
    asio::ip::make_address_v6(text, error);
    return !error;
  }
  if (text.front() == '.' || text.front() == '-' || text.find("..") != std::string::npos) {
    return false;
  }
  for (unsigned char c : text) {
    if (!std::isalnum(c) && c != '-' && c != '_' && c != '.')
      return false;
  }
  return true;
}

// Brackets are stripped for the resolver. Under the lock the generation is bumped, a new
// Connection replaces the old, and the connect timer is armed on queue_. Resolution starts only
// after the lock is released.
bool AsyncSocket::connect(const std::string& host, uint16_t port, double timeoutSeconds) {
  if (port == 0 || !isValidHost(host))
    return false;
  std::string resolveHost = host;
  if (resolveHost.front() == '[')
    resolveHost = resolveHost.substr(1, resolveHost.size() - 2);

  std::shared_ptr<Connection> connection;
  {
    std::lock_guard lock(mutex_);
    if (state_ == State::Connecting || state_ == State::Connected)
      return false;
    // The new generation turns every timer of an earlier connection into a no-op, and deliver
    // drops all of its pending events.
    ++generation_;
    state_ = State::Connecting;
    host_ = host;
    port_ = port;
    connection = std::make_shared<Connection>(IoThread::context(), mutex_, generation_);
    connection_ = connection;
    BASE_DCHECK_HELD(connection->lock);
    // A time-out of 0 is armed too; only a negative one means none. The callback acts only while
    // this generation is still Connecting.
    if (timeoutSeconds >= 0) {
      uint64_t generation = generation_;
      std::weak_ptr<AsyncSocket> weak = weak_from_this();
      connection->connectTimer = base::Scheduler::shared().scheduleAfter(
          timeoutSeconds, queue_, base::bindWeak(weak, [generation](AsyncSocket& self) {
            std::lock_guard relock(self.mutex_);
            if (self.generation_ == generation && self.state_ == State::Connecting) {
              self.failLocked(generation,
                              SocketError{SocketError::Code::ConnectTimeout, "connect timed out"});
            }
          }));
    }
  }
  startConnect(std::move(connection), std::move(resolveHost), port);
  return true;
}

// Resolution and connect both begin on the I/O thread. Each handler relocks and checks that
// connection_ is still this one and still Connecting, since disconnect, a time-out or a new
// connect() may have ended it in the meantime.
void AsyncSocket::startConnect(std::shared_ptr<Connection> connection,
                               std::string host,
                               uint16_t port) {
  std::weak_ptr<AsyncSocket> weak = weak_from_this();
  asio::post(IoThread::context(), [weak, connection, host = std::move(host), port] {
    connection->resolver.async_resolve(
        host, std::to_string(port),
        base::bindWeak(weak, [connection](AsyncSocket& self, const asio::error_code& error,
                                          asio::ip::tcp::resolver::results_type results) {
          std::lock_guard lock(self.mutex_);
          if (self.connection_ != connection || self.state_ != State::Connecting)
            return;
          if (error) {
            self.failLocked(connection->generation,
                            SocketError{SocketError::Code::ConnectFailed, error.message()});
            return;
          }
          asio::async_connect(
              connection->socket, results,
              base::bindWeak(self.weak_from_this(), [connection](
                                                        AsyncSocket& inner,
                                                        const asio::error_code& connectError,
                                                        const asio::ip::tcp::endpoint&) {
                std::lock_guard relock(inner.mutex_);
                if (inner.connection_ != connection || inner.state_ != State::Connecting) {
                  return;
                }
                BASE_DCHECK_HELD(connection->lock);
                if (connectError) {
                  inner.failLocked(connection->generation,
                                   SocketError{SocketError::Code::ConnectFailed,
                                               connectError.message(), systemCodeOf(connectError)});
                  return;
                }
                asio::error_code ignored;
                // A failure to disable Nagle's algorithm is ignored, and the connection proceeds.
                connection->socket.set_option(asio::ip::tcp::no_delay(true), ignored);
                if (connection->connectTimer) {
                  base::Scheduler::shared().cancel(connection->connectTimer);
                  connection->connectTimer = 0;
                }
                // Connected must be set before pumpLocked, which does nothing in any other state.
                // Reads and writes queued while Connecting are started by this pump. Host and port
                // are copied because the event runs later on the queue.
                inner.state_ = State::Connected;
                std::string connectedHost = inner.host_;
                uint16_t connectedPort = inner.port_;
                uint64_t generation = connection->generation;
                inner.deliver(
                    generation, false,
                    [connectedHost, connectedPort](AsyncSocketDelegate& d, AsyncSocket& s) {
                      d.socketDidConnect(s, connectedHost, connectedPort);
                    });
                inner.pumpLocked();
              }));
        }));
  });
}

// length 0 gives toLength false, so the read is served like readAvailable.
void AsyncSocket::readToLength(size_t length, double timeoutSeconds, long tag) {
  enqueueRead(length > 0, length, timeoutSeconds, tag);
}

void AsyncSocket::readAvailable(double timeoutSeconds, long tag) {
  enqueueRead(false, 0, timeoutSeconds, tag);
}

// Reads may be queued while Connecting and wait for the connect handler's pump. After the peer's
// close, a new read goes to drainLocked, which serves it from what is left or reports the close.
void AsyncSocket::enqueueRead(bool toLength, size_t length, double timeoutSeconds, long tag) {
  std::lock_guard lock(mutex_);
  if (!connection_ || (state_ != State::Connecting && state_ != State::Connected))
    return;
  BASE_DCHECK_HELD(connection_->lock);
  Read read;
  read.id = connection_->nextId++;
  read.toLength = toLength;
  read.length = length;
  read.timeout = timeoutSeconds;
  read.tag = tag;
  connection_->reads.push_back(read);
  if (state_ == State::Connected && connection_->closedByPeer) {
    drainLocked();
    return;
  }
  // Called from the caller's thread: serving touches only the buffer and queues under the lock,
  // whereas starting transport operations needs the I/O thread.
  if (state_ == State::Connected)
    serveReadsLocked();
  // A transport read under way pumps again when it completes, and that serves this read too:
  // waking the I/O thread now would find nothing to start.
  if (!connection_->reading)
    schedulePumpLocked();
}

// Writes are sent strictly in queue order. Those queued while Connecting start once the connect
// completes.
void AsyncSocket::write(std::vector<uint8_t> bytes, double timeoutSeconds, long tag) {
  std::lock_guard lock(mutex_);
  if (!connection_ || (state_ != State::Connecting && state_ != State::Connected))
    return;
  BASE_DCHECK_HELD(connection_->lock);
  Write write;
  write.id = connection_->nextId++;
  write.bytes = std::move(bytes);
  write.timeout = timeoutSeconds;
  write.tag = tag;
  connection_->writes.push_back(std::move(write));
  // A write under way pumps again when it completes and starts the next one.
  if (!connection_->writing)
    schedulePumpLocked();
}

void AsyncSocket::disconnect() {
  std::lock_guard lock(mutex_);
  if (state_ != State::Connecting && state_ != State::Connected)
    return;
  // The missing error makes failLocked record locallyEnded_, so deliver suppresses this
  // generation's pending reads, writes and connect while still sending the disconnect.
  failLocked(generation_, std::nullopt);
}

bool AsyncSocket::isConnected() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Connected;
}

bool AsyncSocket::isDisconnected() const {
  std::lock_guard lock(mutex_);
  return state_ == State::Idle || state_ == State::Disconnected;
}

// pumpLocked must run on the I/O thread, so it is posted there. The connection_ comparison turns
// the posted pump into a no-op if the connection was replaced or ended first.
void AsyncSocket::schedulePumpLocked() {
  BASE_DCHECK_HELD(mutex_);
  if (state_ != State::Connected)
    return;  // the connect handler pumps once connected
  std::weak_ptr<AsyncSocket> weak = weak_from_this();
  std::shared_ptr<Connection> connection = connection_;
  asio::post(IoThread::context(), base::bindWeak(weak, [connection](AsyncSocket& self) {
               std::lock_guard lock(self.mutex_);
               if (self.connection_ == connection)
                 self.pumpLocked();
             }));
}

void AsyncSocket::pumpLocked() {
  BASE_DCHECK_HELD(mutex_);
#if defined(CASTNOVA_DCHECKS)
  // The transport's operations are only started from the I/O thread (asio's handlers there).
  if (!IoThread::context().get_executor().running_in_this_thread())
    base::detail::sequenceCheckFailed("I/O thread", __func__, __FILE__, __LINE__);
#endif
  if (state_ != State::Connected || !connection_)
    return;
  std::shared_ptr<Connection> connection = connection_;
  BASE_DCHECK_HELD(connection->lock);
  // After the peer's close no transport read is started; what remains is drained.
  if (connection->closedByPeer) {
    drainLocked();
    return;
  }
  serveReadsLocked();
  if (state_ != State::Connected)
    return;
  std::weak_ptr<AsyncSocket> weak = weak_from_this();

  // Example: with no reads queued, 200 KiB buffered keeps reading so that a close is noticed,
  // while 1 MiB stops it until a read is queued. A queued read always wants more.
  bool wanted = !connection->reads.empty() || connection->buffered() < kMaxUnrequested;
  if (wanted && !connection->reading) {
    connection->reading = true;
    connection->socket.async_read_some(
        asio::buffer(connection->chunk),
        base::bindWeak(weak, [connection](AsyncSocket& self, const asio::error_code& error,
                                          size_t count) {
          std::lock_guard lock(self.mutex_);
          if (self.connection_ != connection || self.state_ != State::Connected)
            return;
          BASE_DCHECK_HELD(connection->lock);
          connection->reading = false;
          if (error) {
            // A reset is reported like an orderly close, as ClosedByRemote with systemCode 0.
            // Every read error goes through drainLocked, so bytes already buffered still reach
            // reads first.
            bool eof = error == asio::error::eof || error == asio::error::connection_reset;
            connection->closedByPeer =
                SocketError{eof ? SocketError::Code::ClosedByRemote : SocketError::Code::Io,
                            eof ? "socket closed by remote peer" : error.message(),
                            eof ? 0 : systemCodeOf(error)};
            self.drainLocked();
            return;
          }
          connection->buffer.insert(connection->buffer.end(), connection->chunk.begin(),
                                    connection->chunk.begin() + static_cast<std::ptrdiff_t>(count));
          self.pumpLocked();
        }));
  }

  // Only the head write is in flight. std::deque keeps references to existing elements valid on
  // push_back, so head.bytes stays put while later writes are queued.
  if (!connection->writes.empty() && !connection->writing) {
    connection->writing = true;
    Write& head = connection->writes.front();
    // The write time-out starts when the write is issued, not when it was queued.
    startWriteTimerLocked();
    asio::async_write(
        connection->socket, asio::buffer(head.bytes),
        base::bindWeak(weak, [connection](AsyncSocket& self, const asio::error_code& error,
                                          size_t) {
          std::lock_guard lock(self.mutex_);
          if (self.connection_ != connection || self.state_ != State::Connected)
            return;
          BASE_DCHECK_HELD(connection->lock);
          connection->writing = false;
          // A write error fails the whole connection at once, dropping queued reads and writes.
          if (error) {
            self.failLocked(
                connection->generation,
                SocketError{SocketError::Code::Io, error.message(), systemCodeOf(error)});
            return;
          }
          Write done = std::move(connection->writes.front());
          connection->writes.pop_front();
          if (done.timer)
            base::Scheduler::shared().cancel(done.timer);
          long tag = done.tag;
          self.deliver(connection->generation, false,
                       [tag](AsyncSocketDelegate& d, AsyncSocket& s) { d.socketDidWrite(s, tag); });
          self.pumpLocked();
        }));
  }
}

// Serves reads in order while the buffer satisfies the front one. Example: 10 bytes buffered with
// reads for 4 and then 8: the first gets 4, the second finds 6 and waits. Only the front read that
// cannot be served gets its time-out armed.
void AsyncSocket::serveReadsLocked() {
  BASE_DCHECK_HELD(mutex_);
  Connection& connection = *connection_;
  BASE_DCHECK_HELD(connection.lock);
  while (!connection.reads.empty()) {
    Read& read = connection.reads.front();
    size_t available = connection.buffered();
    bool ready = read.toLength ? available >= read.length : available > 0;
    if (ready) {
      std::vector<uint8_t> data = connection.take(read.toLength ? read.length : available);
      if (read.timer)
        base::Scheduler::shared().cancel(read.timer);
      long tag = read.tag;
      connection.reads.pop_front();
      deliver(connection.generation, false,
              [tag, data = std::move(data)](AsyncSocketDelegate& d, AsyncSocket& s) mutable {
                d.socketDidRead(s, std::move(data), tag);
              });
      continue;
    }
    startReadTimerLocked();
    break;
  }
}

// serveReadsLocked never changes state, so the check after it is what guards the failLocked calls.
void AsyncSocket::drainLocked() {
  BASE_DCHECK_HELD(mutex_);
  std::shared_ptr<Connection> connection = connection_;
  BASE_DCHECK_HELD(connection->lock);
  serveReadsLocked();
  if (connection_ != connection || state_ != State::Connected)
    return;
  // Nothing left, or a read waiting for bytes that can no longer come: the close is next.
  if (connection->buffered() == 0 || !connection->reads.empty()) {
    failLocked(connection->generation, *connection->closedByPeer);
    return;
  }
  // Bytes are left that no read has asked for yet. The delegate asks for the next piece from
  // the callback of the last, so look again once it has handled everything delivered so far:
  // a read queued by then is served; without one the close is reported. Only the latest look
  // counts, since deliveries made after an earlier one was posted come behind it.
  const uint64_t check = ++connection->drainCheck;
  std::weak_ptr<AsyncSocket> weak = weak_from_this();
  // Posted on queue_ behind the deliveries already queued, so the look runs after the delegate has
  // handled them and had its chance to queue another read.
  queue_->async(base::bindWeak(weak, [connection, check](AsyncSocket& self) {
    std::lock_guard lock(self.mutex_);
    if (self.connection_ != connection || self.state_ != State::Connected)
      return;
    BASE_DCHECK_HELD(connection->lock);
    if (connection->drainCheck != check)
      return;
    if (connection->reads.empty()) {
      self.failLocked(connection->generation, *connection->closedByPeer);
      return;
    }
    self.drainLocked();
  }));
}

// Arms the front read's time-out once. A negative time-out means none.
void AsyncSocket::startReadTimerLocked() {
  BASE_DCHECK_HELD(mutex_);
  BASE_DCHECK_HELD(connection_->lock);
  Read& read = connection_->reads.front();
  if (read.timerStarted || read.timeout < 0)
    return;
  read.timerStarted = true;
  read.timer = armTimeoutLocked(read.timeout, read.id, /*isRead=*/true);
}

void AsyncSocket::startWriteTimerLocked() {
  BASE_DCHECK_HELD(mutex_);
  BASE_DCHECK_HELD(connection_->lock);
  Write& write = connection_->writes.front();
  if (write.timer || write.timeout < 0)
    return;
  write.timer = armTimeoutLocked(write.timeout, write.id, /*isRead=*/false);
}

// The timer runs on queue_. It fails the connection only if this generation is still Connected and
// the same operation is still at the front.
base::Scheduler::Id AsyncSocket::armTimeoutLocked(double timeout, uint64_t id, bool isRead) {
  BASE_DCHECK_HELD(mutex_);
  std::weak_ptr<AsyncSocket> weak = weak_from_this();
  uint64_t generation = connection_->generation;
  return base::Scheduler::shared().scheduleAfter(
      timeout, queue_, base::bindWeak(weak, [generation, id, isRead](AsyncSocket& self) {
        std::lock_guard lock(self.mutex_);
        const std::shared_ptr<Connection> connection = self.connection_;
        if (!connection || connection->generation != generation || self.state_ != State::Connected)
          return;
        BASE_DCHECK_HELD(connection->lock);
        // Only the operation that armed the time-out may fail the connection: once it is done, a
        // later one at the front of the queue has a time-out of its own.
        const bool stillFront =
            isRead ? !connection->reads.empty() && connection->reads.front().id == id
                   : !connection->writes.empty() && connection->writes.front().id == id;
        if (!stillFront)
          return;
        self.failLocked(generation,
                        isRead ? SocketError{SocketError::Code::ReadTimeout, "read timed out"}
                               : SocketError{SocketError::Code::WriteTimeout, "write timed out"});
      }));
}

void AsyncSocket::failLocked(uint64_t generation, std::optional<SocketError> error) {
  BASE_DCHECK_HELD(mutex_);
  // A late error or time-out after the connection has already ended, or one from an older
  // generation, reports nothing a second time.
  if (generation != generation_ || (state_ != State::Connecting && state_ != State::Connected)) {
    return;
  }
  state_ = State::Disconnected;
  if (!error)
    locallyEnded_ = generation;
  // Clearing connection_ makes every in-flight handler see a different connection and return. The
  // close is posted because the transport is used only on the I/O thread.
  std::shared_ptr<Connection> connection = std::move(connection_);
  if (connection) {
    BASE_DCHECK_HELD(connection->lock);
    connection->cancelTimers();
    asio::post(IoThread::context(), [connection] {
      asio::error_code ignored;
      connection->resolver.cancel();
      connection->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
      connection->socket.close(ignored);
    });
  }
  deliver(generation, true,
          [error](AsyncSocketDelegate& d, AsyncSocket& s) { d.socketDidDisconnect(s, error); });
}

// The strong reference captured below keeps the socket alive until the event runs. Generation and
// locallyEnded_ are checked when the event runs, not when it is posted, so a connect() or
// disconnect() made in between still suppresses it.
void AsyncSocket::deliver(uint64_t generation,
                          bool isDisconnect,
                          std::function<void(AsyncSocketDelegate&, AsyncSocket&)> event) {
  auto self = weak_from_this().lock();
  if (!self)
    return;
  queue_->async([self, generation, isDisconnect, event = std::move(event)] {
    {
      // A delegate hears nothing more of a connection once it has disconnected it itself, and
      // nothing of an old connection once it has started a new one. Reads that completed
      // before the peer closed are still delivered, ahead of the disconnect.
      std::lock_guard lock(self->mutex_);
      if (self->generation_ != generation)
        return;
      if (!isDisconnect && self->locallyEnded_ == generation)
        return;
    }
    // The lock is released before the event runs, so the delegate's calls into the socket, which
    // take mutex_, do not find it held.
    if (auto delegate = self->delegate_.lock())
      event(*delegate, *self);
  });
}

}  // namespace net
