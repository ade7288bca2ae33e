#include "site-sim/HttpServer.h"

#include <asio.hpp>

#include <atomic>
#include <charconv>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "site-sim/Ascii.h"
#include "site-sim/Gzip.h"
#include "site-sim/Loopback.h"

namespace sitesim {

namespace {

constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxHeaderFields = 100;
constexpr size_t kMaxRecorded = 10000;

bool sameName(std::string_view a, std::string_view b) {
  return Ascii::equalsIgnoringCase(a, b);
}

bool containsToken(std::string_view list, std::string_view token) {
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    std::string_view item = list.substr(pos, comma == std::string_view::npos ? comma : comma - pos);
    if (sameName(Ascii::trim(item), token))
      return true;
    if (comma == std::string_view::npos)
      break;
    pos = comma + 1;
  }
  return false;
}

bool isToken(std::string_view s) {
  if (s.empty())
    return false;
  for (unsigned char c : s) {
    if (c <= 32 || c >= 127 || c == ':' || c == '(' || c == ')' || c == ',' || c == ';' ||
        c == '"' || c == '/' || c == '[' || c == ']' || c == '?' || c == '=' || c == '{' ||
        c == '}' || c == '\\' || c == '@' || c == '<' || c == '>')
      return false;
  }
  return true;
}

const char* reasonPhrase(int status) {
  switch (status) {
    case 100:
      return "Continue";
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      return "Status";
  }
}

std::string stripLineBreaks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '\r' && c != '\n')
      out += c;
  }
  return out;
}

std::string serialise(const Reply& reply, bool headRequest, bool keepAlive) {
  bool noBody = reply.status == 204 || reply.status == 304 || reply.status < 200;
  std::string body = reply.gzip ? Gzip::compress(reply.body) : reply.body;
  std::string out =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  for (const auto& [name, value] : reply.headers) {
    if (sameName(name, "Content-Length") || sameName(name, "Connection") ||
        sameName(name, "Transfer-Encoding") || (reply.gzip && sameName(name, "Content-Encoding")))
      continue;
    out += stripLineBreaks(name) + ": " + stripLineBreaks(value) + "\r\n";
  }
  if (reply.gzip)
    out += "Content-Encoding: gzip\r\n";
  if (!noBody)
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  out += "\r\n";
  if (!noBody && !headRequest)
    out += body;
  return out;
}

struct Route {
  std::string method;
  std::string path;
  HttpServer::Handler handler;
};

struct Script {
  std::string method;
  std::string path;
  Reply reply;
  int remaining = 1;
};

bool methodMatches(const std::string& routeMethod, const std::string& method) {
  return routeMethod == "*" || routeMethod == method || (routeMethod == "GET" && method == "HEAD");
}

class Connection;

}  // namespace

struct HttpServer::Impl {
  mutable std::mutex mutex;
  std::vector<Route> exact;
  std::vector<Route> prefixes;
  std::deque<Script> scripts;
  std::vector<Request> recorded;
  std::atomic<size_t> maxBodyBytes{size_t{64} << 20};
  std::atomic<size_t> connections{0};
  std::atomic<uint16_t> port{0};

  std::unique_ptr<asio::io_context> io;
  std::unique_ptr<asio::ip::tcp::acceptor> acceptor;
  std::thread thread;
  std::vector<std::weak_ptr<Connection>> open;  // io thread only
  uint64_t nextConnectionId = 1;                // io thread only

  void accept();
  void record(const Request& request);
  Reply dispatch(const Request& request);
};

namespace {

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket, HttpServer::Impl& server, uint64_t id)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), server_(server), id_(id) {}

  void start() { readMore(); }

  void closeNow() {
    if (closed_)
      return;
    closed_ = true;
    std::error_code ec;
    timer_.cancel();
    socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    socket_.close(ec);
  }

 private:
  enum class Stage { Head, Body, ChunkSize, ChunkData, Trailers, Replying };

  void readMore() {
    if (closed_ || reading_)
      return;
    reading_ = true;
    auto self = shared_from_this();
    socket_.async_read_some(asio::buffer(chunk_), [this, self](std::error_code ec, size_t n) {
      reading_ = false;
      if (ec) {
        // The peer is gone; a reply still being prepared has nobody to go to.
        closeNow();
        return;
      }
      buffer_.append(chunk_.data(), n);
      if (stage_ != Stage::Replying)
        process();
    });
  }

  void process() {
    while (!closed_) {
      switch (stage_) {
        case Stage::Head: {
          size_t end = buffer_.find("\r\n\r\n");
          if (end == std::string::npos) {
            if (buffer_.size() > kMaxHeadBytes)
              return fail(431);
            // Bytes that cannot start a request (a TLS hello, say) are refused at once rather
            // than waited on.
            std::string_view method(buffer_);
            method = method.substr(0, method.find_first_of(" \r\n"));
            if (!method.empty() && !isToken(method.substr(0, 32)))
              return fail(400);
            return readMore();
          }
          if (end > kMaxHeadBytes)
            return fail(431);
          std::string head = buffer_.substr(0, end);
          buffer_.erase(0, end + 4);
          if (int status = parseHead(head); status != 0)
            return fail(status);
          break;
        }
        case Stage::Body: {
          if (buffer_.size() < bodyRemaining_)
            return readMore();
          request_.rawBody.append(buffer_, 0, bodyRemaining_);
          buffer_.erase(0, bodyRemaining_);
          return finishRequest();
        }
        case Stage::ChunkSize: {
          size_t eol = buffer_.find("\r\n");
          if (eol == std::string::npos) {
            if (buffer_.size() > 4096)
              return fail(400);
            return readMore();
          }
          std::string_view line(buffer_.data(), eol);
          line = line.substr(0, line.find(';'));
          while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
          size_t size = 0;
          auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
          if (line.empty() || ec != std::errc() || ptr != line.data() + line.size())
            return fail(400);
          buffer_.erase(0, eol + 2);
          if (size == 0) {
            stage_ = Stage::Trailers;
          } else {
            if (size > server_.maxBodyBytes.load() - request_.rawBody.size())
              return fail(413);
            bodyRemaining_ = size;
            stage_ = Stage::ChunkData;
          }
          break;
        }
        case Stage::ChunkData: {
          if (buffer_.size() < bodyRemaining_ + 2)
            return readMore();
          if (buffer_.compare(bodyRemaining_, 2, "\r\n") != 0)
            return fail(400);
          request_.rawBody.append(buffer_, 0, bodyRemaining_);
          buffer_.erase(0, bodyRemaining_ + 2);
          stage_ = Stage::ChunkSize;
          break;
        }
        case Stage::Trailers: {
          size_t eol = buffer_.find("\r\n");
          if (eol == std::string::npos) {
            if (buffer_.size() > kMaxHeadBytes)
              return fail(431);
            return readMore();
          }
          buffer_.erase(0, eol + 2);
          if (eol == 0)
            return finishRequest();
          break;
        }
        case Stage::Replying:
          return;
      }
    }
  }

  // Parses the request line and header fields; answers 0 or the status to fail with.
  int parseHead(const std::string& head) {
    request_ = Request{};
    request_.connectionId = id_;
    size_t lineEnd = head.find("\r\n");
    std::string_view requestLine(head.data(), lineEnd == std::string::npos ? head.size() : lineEnd);
    size_t sp1 = requestLine.find(' ');
    size_t sp2 = sp1 == std::string_view::npos ? sp1 : requestLine.find(' ', sp1 + 1);
    if (sp1 == std::string_view::npos || sp2 == std::string_view::npos ||
        requestLine.find(' ', sp2 + 1) != std::string_view::npos)
      return 400;
    request_.method = std::string(requestLine.substr(0, sp1));
    request_.target = std::string(requestLine.substr(sp1 + 1, sp2 - sp1 - 1));
    request_.version = std::string(requestLine.substr(sp2 + 1));
    if (!isToken(request_.method) || request_.target.empty() || request_.target[0] != '/')
      return 400;
    for (unsigned char c : request_.target) {
      if (c <= 32 || c >= 127)
        return 400;
    }
    if (request_.version != "HTTP/1.1" && request_.version != "HTTP/1.0")
      return request_.version.rfind("HTTP/", 0) == 0 ? 505 : 400;
    size_t q = request_.target.find('?');
    request_.path = request_.target.substr(0, q);
    if (q != std::string::npos) {
      request_.rawQuery = request_.target.substr(q + 1);
      request_.query = Request::parseQuery(request_.rawQuery);
    }

    size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
    while (pos < head.size()) {
      size_t end = head.find("\r\n", pos);
      std::string_view line(head.data() + pos,
                            (end == std::string::npos ? head.size() : end) - pos);
      pos = end == std::string::npos ? head.size() : end + 2;
      if (line.empty() || line.front() == ' ' || line.front() == '\t')
        return 400;  // folded fields are not accepted
      size_t colon = line.find(':');
      if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
        return 400;
      std::string_view value = Ascii::trim(line.substr(colon + 1));
      if (request_.headers.size() >= kMaxHeaderFields)
        return 431;
      request_.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }

    auto connection = request_.header("Connection");
    if (request_.version == "HTTP/1.1")
      keepAlive_ = !(connection && containsToken(*connection, "close"));
    else
      keepAlive_ = connection && containsToken(*connection, "keep-alive");

    std::optional<size_t> length;
    bool chunked = false;
    for (const auto& [name, value] : request_.headers) {
      if (sameName(name, "Transfer-Encoding")) {
        std::string_view v = value;
        size_t comma = v.rfind(',');
        std::string_view last = comma == std::string_view::npos ? v : v.substr(comma + 1);
        while (!last.empty() && last.front() == ' ')
          last.remove_prefix(1);
        if (!sameName(last, "chunked"))
          return 501;
        chunked = true;
      } else if (sameName(name, "Content-Length")) {
        size_t n = 0;
        auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
        if (value.empty() || ec != std::errc() || ptr != value.data() + value.size())
          return 400;
        if (length && *length != n)
          return 400;
        length = n;
      }
    }
    if (chunked) {
      // A length beside chunked framing is ignored, and the connection is not reused after.
      request_.chunked = true;
      if (length)
        keepAlive_ = false;
      stage_ = Stage::ChunkSize;
    } else if (length && *length > 0) {
      if (*length > server_.maxBodyBytes.load())
        return 413;
      bodyRemaining_ = *length;
      stage_ = Stage::Body;
    } else {
      stage_ = Stage::Body;
      bodyRemaining_ = 0;
    }
    auto expect = request_.header("Expect");
    if (expect && sameName(*expect, "100-continue") && (chunked || bodyRemaining_ > 0))
      send("HTTP/1.1 100 Continue\r\n\r\n", false);
    return 0;
  }

  void finishRequest() {
    stage_ = Stage::Replying;
    Request& r = request_;
    auto encoding = r.header("Content-Encoding");
    if (encoding && containsToken(*encoding, "gzip") && Gzip::looksCompressed(r.rawBody)) {
      auto decoded = Gzip::decompress(r.rawBody, server_.maxBodyBytes.load());
      if (!decoded)
        return fail(400);
      r.body = std::move(*decoded);
      r.gzipDecoded = true;
    } else {
      // Some clients label plain bodies as gzip; those are taken as they are.
      r.body = r.rawBody;
    }
    server_.record(r);
    Reply reply;
    try {
      reply = server_.dispatch(r);
    } catch (const std::exception& e) {
      reply = Reply::text(std::string("handler failed: ") + e.what(), 500);
    }
    if (reply.delaySeconds > 0) {
      auto self = shared_from_this();
      timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
          std::chrono::duration<double>(reply.delaySeconds)));
      timer_.async_wait([this, self, reply = std::move(reply)](std::error_code ec) {
        if (!ec)
          deliver(reply);
      });
      // Keep reading so that a client giving up is noticed.
      readMore();
      return;
    }
    deliver(reply);
  }

  void deliver(const Reply& reply) {
    if (closed_)
      return;
    if (reply.closeWithoutReply)
      return closeNow();
    replyPending_ = true;
    send(serialise(reply, request_.method == "HEAD", keepAlive_), !keepAlive_);
  }

  void fail(int status) {
    stage_ = Stage::Replying;
    keepAlive_ = false;
    replyPending_ = true;
    send(serialise(Reply::text(reasonPhrase(status), status), false, false), true);
  }

  void send(std::string data, bool closeAfter) {
    out_.push_back(std::move(data));
    if (closeAfter)
      closeAfterWrites_ = true;
    if (!writing_)
      writeNext();
  }

  void writeNext() {
    if (closed_)
      return;
    if (out_.empty()) {
      writing_ = false;
      if (closeAfterWrites_)
        return closeNow();
      if (replyPending_) {
        replyPending_ = false;
        request_ = Request{};
        stage_ = Stage::Head;
        process();
      }
      return;
    }
    writing_ = true;
    auto self = shared_from_this();
    asio::async_write(socket_, asio::buffer(out_.front()),
                      [this, self](std::error_code ec, size_t) {
                        if (ec)
                          return closeNow();
                        out_.pop_front();
                        writeNext();
                      });
  }

  asio::ip::tcp::socket socket_;
  asio::steady_timer timer_;
  HttpServer::Impl& server_;
  uint64_t id_;
  std::array<char, 16384> chunk_{};
  std::string buffer_;
  Stage stage_ = Stage::Head;
  Request request_;
  size_t bodyRemaining_ = 0;
  bool keepAlive_ = true;
  bool reading_ = false;
  bool writing_ = false;
  bool replyPending_ = false;
  bool closeAfterWrites_ = false;
  bool closed_ = false;
  std::deque<std::string> out_;
};

}  // namespace

void HttpServer::Impl::accept() {
  acceptor->async_accept([this](std::error_code ec, asio::ip::tcp::socket socket) {
    if (ec) {
      if (ec == asio::error::operation_aborted || !acceptor->is_open())
        return;
      accept();
      return;
    }
    std::error_code ignored;
    socket.set_option(asio::ip::tcp::no_delay(true), ignored);
    auto connection = std::make_shared<Connection>(std::move(socket), *this, nextConnectionId++);
    ++connections;
    std::erase_if(open, [](const std::weak_ptr<Connection>& w) { return w.expired(); });
    open.push_back(connection);
    connection->start();
    accept();
  });
}

void HttpServer::Impl::record(const Request& request) {
  std::lock_guard<std::mutex> lock(mutex);
  if (recorded.size() >= kMaxRecorded)
    recorded.erase(recorded.begin());
  recorded.push_back(request);
}

Reply HttpServer::Impl::dispatch(const Request& request) {
  Handler handler;
  {
    std::lock_guard<std::mutex> lock(mutex);
    for (auto it = scripts.begin(); it != scripts.end(); ++it) {
      if (it->path == request.path && methodMatches(it->method, request.method)) {
        Reply reply = it->reply;
        if (--it->remaining <= 0)
          scripts.erase(it);
        return reply;
      }
    }
    for (const auto& r : exact) {
      if (r.path == request.path && methodMatches(r.method, request.method)) {
        handler = r.handler;
        break;
      }
    }
    if (!handler) {
      size_t best = 0;
      for (const auto& r : prefixes) {
        if (request.path.rfind(r.path, 0) == 0 && methodMatches(r.method, request.method) &&
            (!handler || r.path.size() > best)) {
          handler = r.handler;
          best = r.path.size();
        }
      }
    }
  }
  if (!handler)
    return Reply::text("not found", 404);
  return handler(request);
}

HttpServer::HttpServer() : impl_(std::make_shared<Impl>()) {}

HttpServer::~HttpServer() {
  stop();
}

bool HttpServer::start(uint16_t port, std::string* error) {
  if (isRunning())
    return true;
  auto io = std::make_unique<asio::io_context>();
  auto acceptor = Loopback::listen(*io, port, error);
  if (!acceptor)
    return false;
  impl_->port = acceptor->local_endpoint().port();
  impl_->io = std::move(io);
  impl_->acceptor = std::move(acceptor);
  impl_->connections = 0;
  impl_->accept();
  Impl* impl = impl_.get();
  impl_->thread = std::thread([impl] { impl->io->run(); });
  return true;
}

void HttpServer::stop() {
  if (!impl_->thread.joinable())
    return;
  Impl* impl = impl_.get();
  asio::post(*impl->io, [impl] {
    std::error_code ec;
    impl->acceptor->close(ec);
    for (auto& weak : impl->open) {
      if (auto c = weak.lock())
        c->closeNow();
    }
    impl->open.clear();
    impl->io->stop();
  });
  impl_->thread.join();
  impl_->acceptor.reset();
  impl_->io.reset();
  impl_->port = 0;
}

bool HttpServer::isRunning() const {
  return impl_->thread.joinable();
}

uint16_t HttpServer::port() const {
  return impl_->port.load();
}

std::string HttpServer::origin() const {
  return "http://127.0.0.1:" + std::to_string(port());
}

void HttpServer::route(std::string method, std::string path, Handler handler) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::erase_if(impl_->exact, [&](const Route& r) { return r.method == method && r.path == path; });
  impl_->exact.push_back(Route{std::move(method), std::move(path), std::move(handler)});
}

void HttpServer::routePrefix(std::string method, std::string prefix, Handler handler) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::erase_if(impl_->prefixes,
                [&](const Route& r) { return r.method == method && r.path == prefix; });
  impl_->prefixes.push_back(Route{std::move(method), std::move(prefix), std::move(handler)});
}

void HttpServer::script(std::string method, std::string path, Reply reply, int times) {
  if (times <= 0)
    return;
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->scripts.push_back(Script{std::move(method), std::move(path), std::move(reply), times});
}

void HttpServer::clearScripts() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->scripts.clear();
}

std::vector<Request> HttpServer::requests() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->recorded;
}

std::vector<Request> HttpServer::requestsTo(std::string_view path) const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  std::vector<Request> out;
  for (const auto& r : impl_->recorded) {
    if (r.path == path)
      out.push_back(r);
  }
  return out;
}

size_t HttpServer::requestCount() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->recorded.size();
}

void HttpServer::clearRequests() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  impl_->recorded.clear();
}

size_t HttpServer::connectionCount() const {
  return impl_->connections.load();
}

void HttpServer::setMaxBodyBytes(size_t bytes) {
  impl_->maxBodyBytes = bytes;
}

}  // namespace sitesim
