/*
 * Drives one TCP connection through read, parse, answer and write on asio callbacks. Flags keep at
 * most one read and one write outstanding. Bytes read go into the HttpRequestParser, and process()
 * steps it until it needs more input, has a request, or fails. A request may first wait on
 * holdTimer_ before it reaches Server::handle, and its reply may wait on timer_. serialise() then
 * turns the reply into bytes queued in out_. Once the queue drains after a reply, the parser is
 * reset and bytes already buffered are parsed, so pipelined requests are answered in order.
 */
#include "site-sim/HttpConnection.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string_view>
#include <utility>

#include "site-sim/Ascii.h"
#include "site-sim/Gzip.h"

namespace sitesim {

namespace {

// Unlisted codes get the generic phrase "Status", so any status still produces a well-formed
// status line.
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

// Dropping CR and LF from header names and values keeps one header from splitting into extra lines
// of the reply.
std::string stripLineBreaks(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '\r' && c != '\n')
      out += c;
  }
  return out;
}

// Builds the whole reply as one string. Framing headers set by the handler are dropped and written
// here instead, so Content-Length always matches the body actually sent, which is the compressed
// one when gzip is on.
std::string serialise(const Reply& reply, bool headRequest, bool keepAlive) {
  // 1xx, 204 and 304 replies carry neither a body nor a Content-Length.
  bool noBody = reply.status == 204 || reply.status == 304 || reply.status < 200;
  std::string body = reply.gzip ? Gzip::compress(reply.body) : reply.body;
  std::string out =
      "HTTP/1.1 " + std::to_string(reply.status) + " " + reasonPhrase(reply.status) + "\r\n";
  for (const auto& [name, value] : reply.headers) {
    if (Ascii::equalsIgnoringCase(name, "Content-Length") ||
        Ascii::equalsIgnoringCase(name, "Connection") ||
        Ascii::equalsIgnoringCase(name, "Transfer-Encoding") ||
        (reply.gzip && Ascii::equalsIgnoringCase(name, "Content-Encoding")))
      continue;
    out += stripLineBreaks(name) + ": " + stripLineBreaks(value) + "\r\n";
  }
  if (reply.gzip)
    out += "Content-Encoding: gzip\r\n";
  if (!noBody)
    out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += keepAlive ? "Connection: keep-alive\r\n" : "Connection: close\r\n";
  out += "\r\n";
  // A HEAD reply keeps the Content-Length of the body it would have carried but sends no body.
  if (!noBody && !headRequest)
    out += body;
  return out;
}

}  // namespace

HttpConnection::HttpConnection(asio::ip::tcp::socket socket, Server server, uint64_t id)
    : socket_(std::move(socket)),
      timer_(socket_.get_executor()),
      holdTimer_(socket_.get_executor()),
      server_(std::move(server)),
      parser_(id) {}

void HttpConnection::start() {
  readMore();
}

void HttpConnection::closeNow() {
  // A second call does nothing, so every error path can call it without checking first.
  if (closed_)
    return;
  closed_ = true;
  std::error_code ec;
  timer_.cancel();
  socket_.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
  socket_.close(ec);
}

void HttpConnection::releaseHold(const std::function<bool(const Request&)>& which) {
  // Cancelling the hold timer runs its wait handler with an error code, which still hands the
  // request on to the site.
  if (holding_ && (!which || which(parser_.request())))
    holdTimer_.cancel();
}

void HttpConnection::readMore() {
  // Only one read may be outstanding; a call while one is pending is ignored.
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
    parser_.append(std::string_view(chunk_.data(), n));
    // While a reply is being prepared or written, new bytes only accumulate in the parser; they
    // are parsed once writeNext() resets it for the next request.
    if (!replying_)
      process();
  });
}

void HttpConnection::process() {
  while (!closed_) {
    // The limit is read again before each step, so a changed server setting applies from the next
    // request on.
    parser_.setMaxBodyBytes(server_.maxBodyBytes());
    switch (parser_.next()) {
      case HttpRequestParser::Event::NeedMore:
        return readMore();
      case HttpRequestParser::Event::ExpectsContinue:
        // After the interim reply the loop keeps parsing, normally reaching NeedMore while the
        // client sends its body.
        send("HTTP/1.1 100 Continue\r\n\r\n", false);
        break;
      case HttpRequestParser::Event::Request:
        return answer();
      case HttpRequestParser::Event::Error:
        return fail(parser_.errorStatus());
    }
  }
}

void HttpConnection::answer() {
  replying_ = true;
  // With no holdSeconds callback set, no request is held.
  const double hold = server_.holdSeconds ? server_.holdSeconds(parser_.request()) : 0;
  if (hold <= 0)
    return handle();
  holding_ = true;
  auto self = shared_from_this();
  holdTimer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(hold)));
  // Ended by its time or by releaseHold(): either way the request goes on to the site.
  holdTimer_.async_wait([this, self](std::error_code) {
    holding_ = false;
    handle(/*endsHold=*/true);
  });
  // Keep reading so that a client giving up is noticed.
  readMore();
}

void HttpConnection::handle(bool endsHold) {
  Reply reply;
  try {
    // An exception from the handler becomes a 500 whose text carries the exception message, so the
    // client still gets an answer.
    reply = server_.handle(parser_.request());
  } catch (const std::exception& e) {
    reply = Reply::text(std::string("handler failed: ") + e.what(), 500);
  }
  // A held request counts as held until the site has taken it (one that no longer counts is
  // recorded) and no longer once its reply may be on its way.
  if (endsHold && server_.holdEnded)
    server_.holdEnded();
  if (reply.delaySeconds > 0) {
    auto self = shared_from_this();
    timer_.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(reply.delaySeconds)));
    // The reply moves into the timer handler; a cancelled wait, as from closeNow(), drops it
    // unsent.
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

void HttpConnection::deliver(const Reply& reply) {
  if (closed_)
    return;
  if (reply.closeWithoutReply)
    return closeNow();
  // Marks this write as the end of a request, so writeNext() moves on to the next request once the
  // queue empties.
  replyPending_ = true;
  const bool keepAlive = parser_.keepAlive();
  std::string data = serialise(reply, parser_.request().method == "HEAD", keepAlive);
  // A cut reply keeps the head plus at most that many body bytes, e.g. 10 keeps ten body bytes. It
  // then always closes, whatever keep-alive says.
  if (reply.cutAfterBodyBytes) {
    const size_t head = data.find("\r\n\r\n");
    if (head != std::string::npos)
      data.resize(std::min(data.size(), head + 4 + *reply.cutAfterBodyBytes));
    return send(std::move(data), true);
  }
  send(std::move(data), !keepAlive);
}

// A parse error always closes after its reply, since the parser has stopped and the rest of the
// stream cannot be framed.
void HttpConnection::fail(int status) {
  replying_ = true;
  replyPending_ = true;
  send(serialise(Reply::text(reasonPhrase(status), status), false, false), true);
}

void HttpConnection::send(std::string data, bool closeAfter) {
  out_.push_back(std::move(data));
  if (closeAfter)
    closeAfterWrites_ = true;
  if (!writing_)
    writeNext();
}

void HttpConnection::writeNext() {
  if (closed_)
    return;
  // On an empty queue, the close request is checked before the pending reply, so no further
  // request is parsed after a closing reply.
  if (out_.empty()) {
    writing_ = false;
    if (closeAfterWrites_)
      return closeNow();
    if (replyPending_) {
      replyPending_ = false;
      replying_ = false;
      parser_.startNext();
      process();
    }
    return;
  }
  writing_ = true;
  auto self = shared_from_this();
  // Writes go one buffer at a time from the front, so replies leave in the order they were queued;
  // each string stays in the deque until its write completes.
  asio::async_write(socket_, asio::buffer(out_.front()), [this, self](std::error_code ec, size_t) {
    if (ec)
      return closeNow();
    out_.pop_front();
    writeNext();
  });
}

}  // namespace sitesim
