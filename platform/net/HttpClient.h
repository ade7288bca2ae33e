#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpHeaders.h"

namespace net {

// Why a request got no HTTP reply. An HTTP status of 404 or 500 is a reply, not an error.
enum class HttpErrorKind {
  Timeout,        // no complete reply within the request's time-out
  CannotConnect,  // refused or unreachable
  CannotResolve,  // the host name is unknown
  Tls,            // handshake or certificate failure
  Cancelled,      // the request's cancel check answered true
  BodyRefused,    // the reader of the body refused it (HttpRequest::bodyVerdict), in its words
  TooLarge,       // the reply's body ran past HttpRequest::maxResponseBytes
  Other,          // anything else: malformed reply, too many redirects...
};

const char* toString(HttpErrorKind kind);

struct HttpError {
  HttpErrorKind kind = HttpErrorKind::Other;
  // A readable cause. Never holds the request's URL, query or body: those may carry keys.
  std::string message;
};

struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Sent in order, after the client's own defaults. A field with an empty value removes the
  // client's default field of that name (e.g. the Content-Type a POST body would get).
  HttpHeaders headers;
  std::string body;
  // Time-out in seconds: the whole request, from connecting to the reply's last byte, may take
  // no longer, so a reply that trickles in fails like one that stalls. Zero or less means 60 s.
  double timeoutSeconds = 60.0;
  bool followRedirects = true;
  int maxRedirects = 10;
  // A reply body larger than this fails the request (TooLarge) instead of filling memory.
  size_t maxResponseBytes = size_t{64} << 20;
  // When set, a reply body larger than sinkAboveBytes goes to it piece by piece as it arrives
  // (on the sending thread), from its first byte, instead of into HttpResponse::body, which then
  // stays empty (HttpResponse::bodySunk): for a caller that reads a large body as it comes rather
  // than hold all of it. A body up to that size is held as without a sink. False from the sink
  // stops the transfer with an error of kind Other. Followed redirects and interim replies give
  // it nothing; a reply that fails after some pieces has given them, and the caller drops them.
  std::function<bool(std::string_view piece)> bodySink;
  size_t sinkAboveBytes = 0;
  // When set, asked on the sending thread, before send() returns, once a body that went to
  // bodySink has ended: whole, or stopped by the sink. Words from it refuse the body: the
  // request fails with an error of kind BodyRefused that carries them (so that what is told of
  // the request, its observer included, says why the body was refused). Not asked when the
  // transfer failed for another reason (time-out, a broken connection, a body too large).
  std::function<std::optional<std::string>()> bodyVerdict;
  // Checked while the request runs (at least every 100 ms); true aborts it as Cancelled.
  std::function<bool()> isCancelled;
};

struct HttpResponse {
  int status = 0;
  // The fields of the final reply (after redirects); look-ups ignore case.
  HttpHeaders headers;
  // Decoded when the reply came gzip or deflate encoded.
  std::string body;
  // The body went to the request's bodySink, not into `body`.
  bool bodySunk = false;
  std::string finalUrl;
};

// A reply (whatever its status) or a transport error. A transfer that failed after the
// reply's status line keeps that status and the header fields with its error (never the
// partial body); without any status line the response stays empty.
struct HttpResult {
  std::optional<HttpError> error;
  HttpResponse response;

  bool ok() const { return !error.has_value(); }
  int status() const { return response.status; }
};

// Synchronous HTTP over libcurl: send() blocks the calling thread until the reply, an error,
// the time-out or cancellation. Safe from any number of threads at once. Every request
// of the process shares one cookie jar (CookieJar::shared()). TLS peers and host names are
// always verified, and a request that began on https follows no redirect to http.
class HttpClient {
 public:
  static HttpResult send(const HttpRequest& request);
  static HttpResult get(const std::string& url, double timeoutSeconds = 60.0);

  // The CA bundle used to verify servers. Empty (the default) means the environment setting
  // CASTNOVA_CA_FILE when set, else the system's bundle.
  static void setCaFile(std::string path);
  static std::string caFile();

  // Told of every request the process sends, once it has ended, on the thread that sent it:
  // the request and what came of it. For a program that reports what its run met (which
  // request failed and how); one observer at a time, an empty one removes it. The request
  // holds whatever it was sent with, keys included: an observer keeps them to itself.
  using Observer = std::function<void(const HttpRequest&, const HttpResult&)>;
  static void setObserver(Observer observer);

  // Protocol tracing to the log ("http: ..." lines) for debugging: connection notes and header
  // fields, one a line, with the query part of request lines and cookie values masked; bodies
  // are never written. Off by default; the environment setting CASTNOVA_HTTP_DEBUG=1 also turns
  // it on.
  static void setDebugLogging(bool on);

 private:
  static HttpResult perform(const HttpRequest& request);
};

}  // namespace net
