/*
 * Outgoing pieces queue on the session and are written one at a time on the socket's executor,
 * which any thread reaches through postToSocket(). writeNext() takes the front piece and either
 * waits out its delay, handles a close marker, or writes it, popping it only once the write
 * completes. finish() is the single end path for errors, close and drop: it closes the socket,
 * calls onClosed and the server's callback once. Each handler captures shared_from_this(), so the
 * session lives until its pending handlers have run.
 */
#include "site-sim/TcpSession.h"

#include <chrono>

namespace sitesim {

// The timer shares the socket's executor, so delays and writes complete on the same thread.
TcpSession::TcpSession(asio::ip::tcp::socket socket)
    : socket_(std::make_unique<asio::ip::tcp::socket>(std::move(socket))),
      timer_(std::make_unique<asio::steady_timer>(socket_->get_executor())) {}

TcpSession::~TcpSession() = default;

void TcpSession::begin(uint64_t id, std::function<void(uint64_t)> finished) {
  id_ = id;
  finishedCallback_ = std::move(finished);
  open_ = true;
  std::error_code ignored;
  // Disables Nagle's algorithm, so small pieces are sent without waiting to be coalesced.
  socket_->set_option(asio::ip::tcp::no_delay(true), ignored);
  // onOpen runs before the first read starts, so it always precedes any onData.
  onOpen();
  readMore();
}

void TcpSession::readMore() {
  if (finished_)
    return;
  auto self = shared_from_this();
  // readBuffer_ is reused for each read, so the view passed to onData is valid only during that
  // call.
  socket_->async_read_some(asio::buffer(readBuffer_), [this, self](std::error_code ec, size_t n) {
    if (ec) {
      finish();
      return;
    }
    onData(std::string_view(readBuffer_.data(), n));
    readMore();
  });
}

void TcpSession::send(std::string bytes) {
  enqueue({Piece{std::move(bytes), 0, false}});
}

void TcpSession::sendSplit(std::string bytes, std::vector<size_t> offsets, double gapSeconds) {
  std::vector<Piece> pieces;
  size_t start = 0;
  // Offsets at or before the previous cut, or at or past the end, are skipped. With 10 bytes and
  // offsets {0,4,12,7}, the pieces are [0,4) with no delay, then [4,7) and [7,10) each after the
  // gap.
  for (size_t offset : offsets) {
    if (offset <= start || offset >= bytes.size())
      continue;
    pieces.push_back(Piece{bytes.substr(start, offset - start), pieces.empty() ? 0 : gapSeconds});
    start = offset;
  }
  // The tail is always queued, so with no usable offsets the whole string goes as one undelayed
  // piece.
  pieces.push_back(Piece{bytes.substr(start), pieces.empty() ? 0 : gapSeconds});
  enqueue(std::move(pieces));
}

void TcpSession::sendTogether(const std::vector<std::string>& packets) {
  std::string joined;
  for (const auto& p : packets)
    joined += p;
  send(std::move(joined));
}

void TcpSession::sendAfter(double delaySeconds, std::string bytes) {
  enqueue({Piece{std::move(bytes), delaySeconds, false}});
}

void TcpSession::close() {
  enqueue({Piece{{}, 0, true}});
}

void TcpSession::postToSocket(std::function<void()> task) {
  // Held so that detach() cannot reset socket_ between the check and the post; after detach, posts
  // are dropped.
  std::lock_guard<base::CheckedMutex> lock(detachMutex_);
  if (socket_)
    asio::post(socket_->get_executor(), std::move(task));
}

void TcpSession::detach() {
  std::lock_guard<base::CheckedMutex> lock(detachMutex_);
  open_ = false;
  finished_ = true;
  timer_.reset();
  socket_.reset();
}

void TcpSession::drop() {
  auto self = shared_from_this();
  postToSocket([this, self] {
    if (finished_)
      return;
    // The queue is left alone: a write in flight still points into its front piece, and
    // finish() stops the writer.
    std::error_code ec;
    // A zero linger makes close() send a reset instead of an orderly shutdown.
    socket_->set_option(asio::socket_base::linger(true, 0), ec);
    socket_->close(ec);
    finish();
  });
}

void TcpSession::enqueue(std::vector<Piece> pieces) {
  auto self = shared_from_this();
  // Moved into a shared_ptr because std::function needs a copyable callable.
  auto shared = std::make_shared<std::vector<Piece>>(std::move(pieces));
  postToSocket([this, self, shared] {
    if (finished_)
      return;
    for (auto& p : *shared)
      queue_.push_back(std::move(p));
    // An idle writer is started; a running one reaches the appended pieces by itself.
    if (!writing_)
      writeNext();
  });
}

void TcpSession::writeNext() {
  if (finished_ || queue_.empty()) {
    writing_ = false;
    return;
  }
  writing_ = true;
  auto self = shared_from_this();
  Piece& front = queue_.front();
  if (front.delayBefore > 0) {
    timer_->expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(front.delayBefore)));
    // Cleared before waiting, so the writeNext() after the timer writes this piece instead of
    // waiting again.
    front.delayBefore = 0;
    timer_->async_wait([this, self](std::error_code ec) {
      if (ec) {
        // The timer fails when finish() cancels it; the writer then stops.
        writing_ = false;
        return;
      }
      writeNext();
    });
    return;
  }
  if (front.closeMarker) {
    // Pieces queued behind a close marker are discarded.
    queue_.clear();
    std::error_code ec;
    socket_->shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_->close(ec);
    finish();
    return;
  }
  asio::async_write(*socket_, asio::buffer(front.bytes), [this, self](std::error_code ec, size_t) {
    // A write can complete successfully after drop() or close() already ended the session.
    if (ec || finished_) {
      finish();
      return;
    }
    // Popped only now, because the write's buffer pointed into front.bytes.
    queue_.pop_front();
    writeNext();
  });
}

void TcpSession::finish() {
  // Reachable from read errors, write errors, drop() and close(); the flag keeps onClosed and the
  // callback to one call.
  if (finished_)
    return;
  finished_ = true;
  open_ = false;
  writing_ = false;
  std::error_code ec;
  timer_->cancel();
  socket_->close(ec);
  onClosed();
  if (finishedCallback_)
    finishedCallback_(id_);
}

}  // namespace sitesim
