/*
 * Runs one io_context on one thread that accepts loopback connections, makes a session for each
 * through the factory, and lists the sessions that are open. Each session removes itself from the
 * map through its finished callback on that thread. stop() closes the acceptor and every open
 * session on the I/O thread and then joins it. Afterwards it detaches each session still alive, so
 * that none keeps a socket past its context.
 */
#include "site-sim/TcpServer.h"

#include "site-sim/Loopback.h"

namespace sitesim {

TcpServer::TcpServer(Factory factory) : factory_(std::move(factory)) {}

TcpServer::~TcpServer() {
  stop();
}

bool TcpServer::start(uint16_t port, std::string* error) {
  if (isRunning())
    return true;
  auto io = std::make_unique<asio::io_context>();
  auto acceptor = Loopback::listen(*io, port, error);
  if (!acceptor)
    return false;
  // Read back from the acceptor so that a requested port 0 reports the port the system chose.
  port_ = acceptor->local_endpoint().port();
  io_ = std::move(io);
  acceptor_ = std::move(acceptor);
  // Queued before the thread starts: io_context::run() returns at once when it has no pending
  // work.
  accept();
  thread_ = std::thread([this] { io_->run(); });
  return true;
}

void TcpServer::accept() {
  acceptor_->async_accept([this](std::error_code ec, asio::ip::tcp::socket socket) {
    if (ec) {
      // An abort or a closed acceptor means stop() is under way; any other accept error is
      // retried.
      if (ec == asio::error::operation_aborted || !acceptor_->is_open())
        return;
      accept();
      return;
    }
    auto session = factory_ ? factory_(std::move(socket)) : nullptr;
    if (session) {
      uint64_t id = nextId_++;
      ++accepted_;
      // Begun before it is listed, so that whoever finds it listed finds it open. Its end
      // comes on this same thread, so after the listing below, unless it ended at once.
      session->begin(id, [this](uint64_t finishedId) {
        std::lock_guard<base::CheckedMutex> lock(mutex_);
        sessions_.erase(finishedId);
      });
      {
        std::lock_guard<base::CheckedMutex> lock(mutex_);
        if (session->isOpen())
          sessions_[id] = session;
        // Expired entries are pruned on each accept, so everMade_ grows only with sessions
        // something still holds.
        std::erase_if(everMade_, [](const std::weak_ptr<TcpSession>& w) { return w.expired(); });
        everMade_.push_back(session);
      }
    }
    accept();
  });
}

void TcpServer::stop() {
  if (!thread_.joinable())
    return;
  asio::post(*io_, [this] {
    std::error_code ec;
    acceptor_->close(ec);
    std::vector<std::shared_ptr<TcpSession>> open;
    {
      std::lock_guard<base::CheckedMutex> lock(mutex_);
      for (auto& [id, s] : sessions_)
        open.push_back(s);
    }
    // Copied out of the map first: finish() calls the finished callback, which locks mutex_ and
    // erases from sessions_.
    for (auto& s : open) {
      std::error_code ignored;
      s->socket_->close(ignored);
      s->finish();
    }
    io_->stop();
  });
  thread_.join();
  std::vector<std::weak_ptr<TcpSession>> made;
  {
    std::lock_guard<base::CheckedMutex> lock(mutex_);
    sessions_.clear();
    made.swap(everMade_);
  }
  for (auto& weak : made) {
    if (auto s = weak.lock())
      s->detach();
  }
  acceptor_.reset();
  io_.reset();
  port_ = 0;
}

std::vector<std::shared_ptr<TcpSession>> TcpServer::sessions() const {
  std::lock_guard<base::CheckedMutex> lock(mutex_);
  std::vector<std::shared_ptr<TcpSession>> out;
  for (const auto& [id, s] : sessions_)
    out.push_back(s);
  return out;
}

void TcpServer::post(std::function<void()> task) {
  if (io_)
    asio::post(*io_, std::move(task));
}

}  // namespace sitesim
