#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "site-sim/Request.h"

namespace sitesim {

// Reads HTTP/1.1 (and 1.0) requests from the bytes of one connection, as they arrive: a
// request may come split across any number of reads, and several may come in one read
// (pipelined). Bodies come with Content-Length or chunked (trailers skipped); a gzip body
// (Content-Encoding: gzip) is decoded when it really is gzip data.
//
// Bytes from outside are bounded before use: the head may be at most 64 KiB and hold at most
// 100 header fields (431 beyond), the body at most maxBodyBytes (413 beyond). A malformed
// request line, header field, length or chunk is a 400, another HTTP version a 505, a transfer
// coding other than chunked a 501; after an error the parser reads nothing more.
//
// Use: append() what was read, then call next() until it answers NeedMore. After Request the
// parser holds the request until startNext(), which the connection calls once its reply is
// written; bytes appended meanwhile wait. Not thread-safe: one connection's strand.
class HttpRequestParser {
 public:
  enum class Event {
    NeedMore,         // read more bytes, then call next() again
    ExpectsContinue,  // the head asked for "100 Continue" before it sends its body
    Request,          // request() is complete
    Error,            // errorStatus() is the status to answer with; the connection closes
  };

  explicit HttpRequestParser(uint64_t connectionId = 0, size_t maxBodyBytes = size_t{64} << 20);

  void setMaxBodyBytes(size_t bytes) { maxBodyBytes_ = bytes; }
  void append(std::string_view bytes) { buffer_.append(bytes); }
  Event next();
  // Forgets the request answered and goes on with the bytes held.
  void startNext();

  Request& request() { return request_; }
  // Whether the connection may carry another request after this one's reply.
  bool keepAlive() const { return keepAlive_; }
  int errorStatus() const { return errorStatus_; }

 private:
  enum class Stage { Head, Body, ChunkSize, ChunkData, Trailers, Done };

  Event fail(int status);
  // Parses the request line and header fields; answers 0 or the status to fail with.
  int parseHead(const std::string& head);
  Event finishRequest();

  uint64_t connectionId_;
  size_t maxBodyBytes_;
  std::string buffer_;
  Stage stage_ = Stage::Head;
  Request request_;
  size_t bodyRemaining_ = 0;
  bool keepAlive_ = true;
  bool expectsContinue_ = false;
  int errorStatus_ = 0;
};

}  // namespace sitesim
