/*
 * Parses HTTP/1.x requests incrementally from a growing buffer, as a state machine over Head,
 * Body, ChunkSize, ChunkData, Trailers and Done. next() consumes as much of the buffer as it can.
 * It reports NeedMore, ExpectsContinue, a complete Request, or an Error with an HTTP status. After
 * a Request, the caller must call startNext() before parsing further. After an Error, the parser
 * stays in Done and keeps reporting it. Bodies are limited by a maximum the caller may change per
 * request, and gzip-labelled bodies that start with the gzip magic are inflated under that same
 * limit.
 */
#include "site-sim/HttpRequestParser.h"

#include <charconv>
#include <optional>

#include "site-sim/Ascii.h"
#include "site-sim/Gzip.h"

namespace sitesim {

namespace {

// Limits on the header block, the number of header fields and one chunk-size line, beyond which a
// request is refused rather than buffered further.
constexpr size_t kMaxHeadBytes = 64 * 1024;
constexpr size_t kMaxHeaderFields = 100;
constexpr size_t kMaxChunkSizeLine = 4096;

// Whether a comma-separated header value lists `token` (case ignored).
bool containsToken(std::string_view list, std::string_view token) {
  // Walks the comma-separated items, including the one after the last comma; e.g. "keep-alive,
  // Close" finds "close".
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t comma = list.find(',', pos);
    std::string_view item = list.substr(pos, comma == std::string_view::npos ? comma : comma - pos);
    if (Ascii::equalsIgnoringCase(Ascii::trim(item), token))
      return true;
    if (comma == std::string_view::npos)
      break;
    pos = comma + 1;
  }
  return false;
}

// Methods and header names must consist of visible ASCII characters other than the separators
// listed here.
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

}  // namespace

HttpRequestParser::HttpRequestParser(uint64_t connectionId, size_t maxBodyBytes)
    : connectionId_(connectionId), maxBodyBytes_(maxBodyBytes) {}

HttpRequestParser::Event HttpRequestParser::fail(int status) {
  // The error sticks: the stage becomes Done with the status kept, and keep-alive is turned off so
  // the connection closes after the error reply.
  stage_ = Stage::Done;
  keepAlive_ = false;
  errorStatus_ = status;
  return Event::Error;
}

void HttpRequestParser::startNext() {
  // After an error nothing is reset, so next() keeps returning Error.
  if (errorStatus_ != 0)
    return;
  // The buffer is kept, so bytes of a pipelined request that were already read are parsed next.
  request_ = Request{};
  stage_ = Stage::Head;
}

HttpRequestParser::Event HttpRequestParser::next() {
  while (true) {
    switch (stage_) {
      case Stage::Head: {
        size_t end = buffer_.find("\r\n\r\n");
        if (end == std::string::npos) {
          // A head that grows past 64 KiB without its blank line is refused with 431 instead of
          // being buffered without bound.
          if (buffer_.size() > kMaxHeadBytes)
            return fail(431);
          // Bytes that cannot start a request (a TLS hello, say) are refused at once rather
          // than waited on.
          std::string_view method(buffer_);
          method = method.substr(0, method.find_first_of(" \r\n"));
          // Only the first 32 bytes of a partial method are checked here; the full method is
          // checked again once the head is complete.
          if (!method.empty() && !isToken(method.substr(0, 32)))
            return fail(400);
          return Event::NeedMore;
        }
        if (end > kMaxHeadBytes)
          return fail(431);
        std::string head = buffer_.substr(0, end);
        // The blank line goes with the head; anything after it stays for the body or for the next
        // request.
        buffer_.erase(0, end + 4);
        if (int status = parseHead(head); status != 0)
          return fail(status);
        if (expectsContinue_) {
          expectsContinue_ = false;
          return Event::ExpectsContinue;
        }
        break;
      }
      case Stage::Body: {
        // The whole Content-Length body must be buffered before it is taken; a zero length passes
        // at once.
        if (buffer_.size() < bodyRemaining_)
          return Event::NeedMore;
        request_.rawBody.append(buffer_, 0, bodyRemaining_);
        buffer_.erase(0, bodyRemaining_);
        return finishRequest();
      }
      case Stage::ChunkSize: {
        size_t eol = buffer_.find("\r\n");
        if (eol == std::string::npos) {
          if (buffer_.size() > kMaxChunkSizeLine)
            return fail(400);
          return Event::NeedMore;
        }
        std::string_view line(buffer_.data(), eol);
        line = line.substr(0, line.find(';'));
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t'))
          line.remove_suffix(1);
        size_t size = 0;
        // Chunk sizes are hex, read after any ';' extension and trailing blanks are cut, e.g.
        // "1a;x=y" gives 26. A size too large for size_t makes from_chars fail, which gives 400.
        auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), size, 16);
        if (line.empty() || ec != std::errc() || ptr != line.data() + line.size())
          return fail(400);
        buffer_.erase(0, eol + 2);
        if (size == 0) {
          stage_ = Stage::Trailers;
        } else {
          // Compared by subtraction against what is already collected, so the total across all
          // chunks stays within the limit and the check itself cannot overflow.
          if (size > maxBodyBytes_ - request_.rawBody.size())
            return fail(413);
          bodyRemaining_ = size;
          stage_ = Stage::ChunkData;
        }
        break;
      }
      case Stage::ChunkData: {
        if (buffer_.size() < bodyRemaining_ + 2)
          return Event::NeedMore;
        // Each chunk's data must be followed directly by CRLF; anything else means the framing is
        // broken.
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
          return Event::NeedMore;
        }
        buffer_.erase(0, eol + 2);
        // Trailer fields are skipped without being recorded; the empty line ends the request.
        if (eol == 0)
          return finishRequest();
        break;
      }
      case Stage::Done:
        return errorStatus_ != 0 ? Event::Error : Event::Request;
    }
  }
}

int HttpRequestParser::parseHead(const std::string& head) {
  request_ = Request{};
  request_.connectionId = connectionId_;
  size_t lineEnd = head.find("\r\n");
  std::string_view requestLine(head.data(), lineEnd == std::string::npos ? head.size() : lineEnd);
  size_t sp1 = requestLine.find(' ');
  // The request line must have exactly two spaces, separating method, target and version; a third
  // space is refused.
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
    std::string_view line(head.data() + pos, (end == std::string::npos ? head.size() : end) - pos);
    pos = end == std::string::npos ? head.size() : end + 2;
    if (line.empty() || line.front() == ' ' || line.front() == '\t')
      return 400;  // folded fields are not accepted
    size_t colon = line.find(':');
    if (colon == std::string_view::npos || !isToken(line.substr(0, colon)))
      return 400;
    std::string_view value = Ascii::trim(line.substr(colon + 1));
    // The check runs before adding, so the 101st field is the one refused with 431.
    if (request_.headers.size() >= kMaxHeaderFields)
      return 431;
    request_.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
  }

  auto connection = request_.header("Connection");
  // HTTP/1.1 stays open unless Connection lists close; HTTP/1.0 closes unless it lists keep-alive.
  if (request_.version == "HTTP/1.1")
    keepAlive_ = !(connection && containsToken(*connection, "close"));
  else
    keepAlive_ = connection && containsToken(*connection, "keep-alive");

  std::optional<size_t> length;
  bool chunked = false;
  for (const auto& [name, value] : request_.headers) {
    if (Ascii::equalsIgnoringCase(name, "Transfer-Encoding")) {
      std::string_view v = value;
      // Only the last coding decides the framing, and it must be chunked or the request gets 501;
      // e.g. "gzip, chunked" is read as chunked.
      size_t comma = v.rfind(',');
      std::string_view last = comma == std::string_view::npos ? v : v.substr(comma + 1);
      while (!last.empty() && last.front() == ' ')
        last.remove_prefix(1);
      if (!Ascii::equalsIgnoringCase(last, "chunked"))
        return 501;
      chunked = true;
    } else if (Ascii::equalsIgnoringCase(name, "Content-Length")) {
      size_t n = 0;
      auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
      if (value.empty() || ec != std::errc() || ptr != value.data() + value.size())
        return 400;
      // Repeated Content-Length headers must agree, otherwise the request is refused with 400.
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
    // A body over the limit is refused from its declared length, before any of it is read.
    if (*length > maxBodyBytes_)
      return 413;
    bodyRemaining_ = *length;
    stage_ = Stage::Body;
  } else {
    // With neither a length nor chunking there is no body; Stage::Body with nothing remaining
    // finishes at once.
    stage_ = Stage::Body;
    bodyRemaining_ = 0;
  }
  auto expect = request_.header("Expect");
  // Only a request that still has a body to send is told to go on with 100 Continue.
  expectsContinue_ = expect && Ascii::equalsIgnoringCase(*expect, "100-continue") &&
                     (chunked || bodyRemaining_ > 0);
  return 0;
}

HttpRequestParser::Event HttpRequestParser::finishRequest() {
  stage_ = Stage::Done;
  Request& r = request_;
  auto encoding = r.header("Content-Encoding");
  // Inflating needs both the gzip label and the gzip magic. The inflated size is capped by the
  // same body limit, so a small compressed body cannot expand past it.
  if (encoding && containsToken(*encoding, "gzip") && Gzip::looksCompressed(r.rawBody)) {
    auto decoded = Gzip::decompress(r.rawBody, maxBodyBytes_);
    if (!decoded)
      return fail(400);
    // rawBody keeps the bytes as received, while body holds the decoded ones.
    r.body = std::move(*decoded);
    r.gzipDecoded = true;
  } else {
    // Some clients label plain bodies as gzip; those are taken as they are.
    r.body = r.rawBody;
  }
  return Event::Request;
}

}  // namespace sitesim
