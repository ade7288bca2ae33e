#include "platform/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>

#include "platform/base/CheckedMutex.h"
#include "platform/base/Log.h"
#include "platform/net/CookieJar.h"
#include "platform/net/CurlGlobal.h"

namespace net {

namespace {

base::CheckedMutex gSettingsMutex;
std::string gCaFile GUARDED_BY(gSettingsMutex);
std::shared_ptr<const HttpClient::Observer> gObserver GUARDED_BY(gSettingsMutex);
std::atomic<bool> gDebug{false};

bool debugEnabled() {
  if (gDebug.load())
    return true;
  static const bool fromEnv = [] {
    const char* v = std::getenv("CASTNOVA_HTTP_DEBUG");
    return v && *v && std::string(v) != "0";
  }();
  return fromEnv;
}

bool hasLineBreak(const std::string& s) {
  return s.find_first_of("\r\n") != std::string::npos;
}

bool validToken(const std::string& s) {
  if (s.empty())
    return false;
  for (unsigned char c : s) {
    if (c <= 32 || c >= 127 || c == ':')
      return false;
  }
  return true;
}

struct Transfer {
  const HttpRequest* request = nullptr;
  HttpResponse* response = nullptr;
  bool tooLarge = false;
  bool sinkRefused = false;
  size_t received = 0;  // body bytes so far, wherever they went
};

// Room for the whole body the reply announces, within the bound: a body of megabytes grown by
// doubling would hold up to twice its size, and three times while it moves. Only for a body
// sent as it is read (a compressed one announces the compressed size).
void reserveAnnounced(Transfer& t) {
  const HttpHeaders& headers = t.response->headers;
  if (headers.has("Content-Encoding"))
    return;
  const std::string length = headers.value("Content-Length");
  size_t bytes = 0;
  const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bytes);
  // A body a sink will take is held only up to where the sink takes over.
  const size_t bound = t.request->bodySink
                           ? std::min(t.request->maxResponseBytes, t.request->sinkAboveBytes)
                           : t.request->maxResponseBytes;
  if (error == std::errc() && end == length.data() + length.size() && bytes <= bound)
    t.response->body.reserve(bytes);
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  const HttpRequest& request = *t->request;
  HttpResponse& response = *t->response;
  if (t->received + n > request.maxResponseBytes) {
    t->tooLarge = true;
    return 0;  // makes libcurl stop with a write error
  }
  t->received += n;
  if (request.bodySink && !response.bodySunk && t->received > request.sinkAboveBytes) {
    // From here the sink takes the body, what was held of it first.
    response.bodySunk = true;
    const std::string held = std::exchange(response.body, std::string());
    if (!held.empty() && !request.bodySink(held)) {
      t->sinkRefused = true;
      return 0;
    }
  }
  if (response.bodySunk) {
    if (!request.bodySink(std::string_view(data, n))) {
      t->sinkRefused = true;
      return 0;
    }
    return n;
  }
  if (response.body.empty())
    reserveAnnounced(*t);
  response.body.append(data, n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line(data, n);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
    line.remove_suffix(1);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new status line: an interim (100) or redirect reply came before; keep only the last.
    t->response->headers.clear();
    return n;
  }
  size_t colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0)
    return n;
  std::string_view name = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
    value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t'))
    value.remove_suffix(1);
  t->response->headers.add(std::string(name), std::string(value));
  return n;
}

bool containsIgnoringCase(const std::string& text, std::string_view word) {
  auto it = std::search(text.begin(), text.end(), word.begin(), word.end(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) ==
           std::tolower(static_cast<unsigned char>(b));
  });
  return it != text.end();
}

// Every "?..." up to the next space or quote becomes "?<query>".
std::string maskQueries(const std::string& line) {
  std::string out;
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i++];
    out += c;
    if (c != '?')
      continue;
    out += "<query>";
    while (i < line.size() && line[i] != ' ' && line[i] != '\'' && line[i] != '"')
      ++i;
  }
  return out;
}

// Writes header lines and connection notes only; the query part of request lines and the
// values of cookie and authorisation fields are masked.
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void*) {
  if (type != CURLINFO_TEXT && type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
    return 0;
  std::string text(data, size);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    start = end == std::string::npos ? text.size() : end + 1;
    while (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty())
      continue;
    if (type == CURLINFO_TEXT) {
      // Notes name cookies with their values and may quote URLs (redirects).
      if (containsIgnoringCase(line, "cookie"))
        line = "<cookie note masked>";
      line = maskQueries(line);
    } else if (type == CURLINFO_HEADER_OUT && line.find(':') == std::string::npos) {
      line = maskQueries(line);  // the request line
    } else {
      size_t colon = line.find(':');
      std::string name = colon == std::string::npos ? std::string() : line.substr(0, colon);
      if (HttpHeaders::sameName(name, "Cookie") || HttpHeaders::sameName(name, "Set-Cookie") ||
          HttpHeaders::sameName(name, "Authorization") ||
          HttpHeaders::sameName(name, "Proxy-Authorization") ||
          HttpHeaders::sameName(name, "Location") || HttpHeaders::sameName(name, "Referer") ||
          // The CDN scheduler is asked about the push URL, whose path is the stream key.
          HttpHeaders::sameName(name, "WS_URL")) {
        line = name + ": <masked>";
      }
    }
    const char* prefix = type == CURLINFO_TEXT ? "* " : (type == CURLINFO_HEADER_IN ? "< " : "> ");
    base::Log::write(std::string("http: ") + prefix + line);
  }
  return 0;
}

bool startsHttps(std::string_view url) {
  constexpr std::string_view kScheme = "https:";
  if (url.size() < kScheme.size())
    return false;
  for (size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i])
      return false;
  return true;
}

HttpErrorKind kindOf(CURLcode code) {
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return HttpErrorKind::Timeout;
    case CURLE_COULDNT_CONNECT:
      return HttpErrorKind::CannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpErrorKind::CannotResolve;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return HttpErrorKind::Tls;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpErrorKind::Cancelled;
    default:
      return HttpErrorKind::Other;
  }
}

HttpResult failure(HttpErrorKind kind, std::string message) {
  HttpResult r;
  r.error = HttpError{kind, std::move(message)};
  return r;
}

struct CurlHandles {
  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headers = nullptr;
  ~CurlHandles() {
    if (multi && easy)
      curl_multi_remove_handle(multi, easy);
    if (multi)
      curl_multi_cleanup(multi);
    if (easy)
      curl_easy_cleanup(easy);
    if (headers)
      curl_slist_free_all(headers);
  }
};

}  // namespace

const char* toString(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::Timeout:
      return "timeout";
    case HttpErrorKind::CannotConnect:
      return "cannot connect";
    case HttpErrorKind::CannotResolve:
      return "cannot resolve";
    case HttpErrorKind::Tls:
      return "tls";
    case HttpErrorKind::Cancelled:
      return "cancelled";
    case HttpErrorKind::BodyRefused:
      return "body refused";
    case HttpErrorKind::TooLarge:
      return "too large";
    case HttpErrorKind::Other:
      return "other";
  }
  return "other";
}

void HttpClient::setCaFile(std::string path) {
  std::lock_guard<base::CheckedMutex> lock(gSettingsMutex);
  gCaFile = std::move(path);
}

std::string HttpClient::caFile() {
  {
    std::lock_guard<base::CheckedMutex> lock(gSettingsMutex);
    if (!gCaFile.empty())
      return gCaFile;
  }
  const char* env = std::getenv("CASTNOVA_CA_FILE");
  return env ? std::string(env) : std::string();
}

void HttpClient::setDebugLogging(bool on) {
  gDebug = on;
}

HttpResult HttpClient::get(const std::string& url, double timeoutSeconds) {
  HttpRequest request;
  request.url = url;
  request.timeoutSeconds = timeoutSeconds;
  return send(request);
}

void HttpClient::setObserver(Observer observer) {
  std::lock_guard<base::CheckedMutex> lock(gSettingsMutex);
  gObserver = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
}

HttpResult HttpClient::send(const HttpRequest& request) {
  HttpResult result = perform(request);
  std::shared_ptr<const Observer> observer;
  {
    std::lock_guard<base::CheckedMutex> lock(gSettingsMutex);
    observer = gObserver;
  }
  if (observer)
    (*observer)(request, result);
  return result;
}

HttpResult HttpClient::perform(const HttpRequest& request) {
  CurlGlobal::ensureInitialised();
  if (request.url.empty() || hasLineBreak(request.url))
    return failure(HttpErrorKind::Other, "invalid URL");
  if (!validToken(request.method))
    return failure(HttpErrorKind::Other, "invalid method");
  for (const auto& [name, value] : request.headers) {
    if (!validToken(name) || hasLineBreak(value))
      return failure(HttpErrorKind::Other, "invalid header field");
  }

  // Zero, negative or not a number means 60 s; an absurdly long wait is capped at a day.
  const double timeout =
      request.timeoutSeconds > 0 ? std::min(request.timeoutSeconds, 86400.0) : 60.0;
  CurlHandles h;
  h.easy = curl_easy_init();
  h.multi = curl_multi_init();
  if (!h.easy || !h.multi)
    return failure(HttpErrorKind::Other, "cannot create a transfer");

  HttpResult result;
  Transfer transfer{&request, &result.response};
  char errorText[CURL_ERROR_SIZE] = {0};
  CURL* e = h.easy;

  curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never leaves TLS: the body and the headers (an access key among them) would
  // follow it in the clear.
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR,
                   startsHttps(request.url) ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_SHARE, CookieJar::shared().shareHandle());
  curl_easy_setopt(e, CURLOPT_COOKIEFILE, "");  // cookie engine on, no file
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, request.followRedirects ? 1L : 0L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(std::max(0, request.maxRedirects)));
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(e, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  std::string ca = caFile();
  if (!ca.empty())
    curl_easy_setopt(e, CURLOPT_CAINFO, ca.c_str());
  const long timeoutMs = static_cast<long>(std::ceil(timeout * 1000.0));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
  // libcurl's own stall check works in whole seconds; the loop below enforces the exact time
  // and the bound on the whole request.
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(std::ceil(timeout))));
  if (debugEnabled()) {
    curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, onDebug);
    curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  }

  const std::string& method = request.method;
  if (method == "GET") {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else if (method == "HEAD") {
    curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
  } else {
    if (method != "POST")
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST" || !request.body.empty()) {
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(request.body.size()));
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, request.body.data());
    }
  }

  // No "Expect: 100-continue" round trip for large bodies unless the caller asks for one.
  if (!request.headers.has("Expect"))
    h.headers = curl_slist_append(h.headers, "Expect:");
  for (const auto& [name, value] : request.headers) {
    // libcurl writes the true length of the body; a caller's own count could disagree with it
    // and desynchronise the connection.
    if (HttpHeaders::sameName(name, "Content-Length"))
      continue;
    // "Name;" sends an empty field; "Name:" removes libcurl's own field of that name.
    std::string line = value.empty() ? name + ":" : name + ": " + value;
    h.headers = curl_slist_append(h.headers, line.c_str());
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, h.headers);

  if (curl_multi_add_handle(h.multi, e) != CURLM_OK)
    return failure(HttpErrorKind::Other, "cannot start the transfer");

  // The time-out bounds the whole request, not only a silence: a reply that drips a byte
  // now and then never looks idle.
  using Clock = std::chrono::steady_clock;
  const auto started = Clock::now();
  std::optional<HttpError> stopped;
  while (true) {
    int running = 0;
    CURLMcode mc = curl_multi_perform(h.multi, &running);
    if (mc != CURLM_OK) {
      stopped = HttpError{HttpErrorKind::Other, curl_multi_strerror(mc)};
      break;
    }
    if (running == 0)
      break;
    if (request.isCancelled && request.isCancelled()) {
      stopped = HttpError{HttpErrorKind::Cancelled, "the request was cancelled"};
      break;
    }
    double elapsed = std::chrono::duration<double>(Clock::now() - started).count();
    if (elapsed >= timeout) {
      stopped =
          HttpError{HttpErrorKind::Timeout, "no complete reply within the request's time-out"};
      break;
    }
    int waitMs = static_cast<int>(std::ceil((timeout - elapsed) * 1000.0));
    waitMs = std::clamp(waitMs, 1, 100);
    curl_multi_poll(h.multi, nullptr, 0, waitMs, nullptr);
  }

  // A transfer that failed after the status line keeps that status (and the header fields),
  // so a caller can tell a reply cut off mid-body from no reply at all; the partial body is
  // never handed on.
  auto failWith = [&](HttpError error) {
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    result.error = std::move(error);
    result.response.status = static_cast<int>(status);
    result.response.body.clear();
    result.response.finalUrl.clear();
    if (status == 0)
      result.response = HttpResponse{};
    return result;
  };
  if (stopped)
    return failWith(std::move(*stopped));

  CURLcode code = CURLE_OK;
  int queued = 0;
  while (CURLMsg* msg = curl_multi_info_read(h.multi, &queued)) {
    if (msg->msg == CURLMSG_DONE && msg->easy_handle == e)
      code = msg->data.result;
  }
  if (transfer.tooLarge)
    return failWith(HttpError{HttpErrorKind::TooLarge, "the reply is larger than allowed"});
  // What the body's reader made of it, once it has ended whole or been stopped by the sink.
  auto verdict = [&]() -> std::optional<HttpError> {
    if (!request.bodyVerdict)
      return std::nullopt;
    std::optional<std::string> words = request.bodyVerdict();
    if (!words)
      return std::nullopt;
    return HttpError{HttpErrorKind::BodyRefused, std::move(*words)};
  };
  if (transfer.sinkRefused) {
    if (auto refused = verdict())
      return failWith(std::move(*refused));
    return failWith(HttpError{HttpErrorKind::Other, "the reply could not be kept"});
  }
  // The first address was https, which is allowed: only a redirect can have left it.
  if (code == CURLE_UNSUPPORTED_PROTOCOL && startsHttps(request.url))
    return failWith(HttpError{HttpErrorKind::Other, "refused a redirect from https to http"});
  if (code != CURLE_OK) {
    std::string message =
        maskQueries(errorText[0] ? std::string(errorText) : curl_easy_strerror(code));
    return failWith(HttpError{kindOf(code), std::move(message)});
  }
  if (result.response.bodySunk) {
    if (auto refused = verdict())
      return failWith(std::move(*refused));
  }
  long status = 0;
  curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
  result.response.status = static_cast<int>(status);
  char* effective = nullptr;
  if (curl_easy_getinfo(e, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    result.response.finalUrl = effective;
  return result;
}

}  // namespace net
