#include "SiteExchanges.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <set>

#include "platform/base/Json.h"

namespace {

constexpr size_t kExcerptBytes = 200;

// The walk's own questions to the simulator and the pictures the screens load: not the site
// answering a step.
bool ignored(const std::string& address, const net::HttpResult& result) {
  if (address.ends_with("/peek"))
    return true;
  for (const char* picture : {".png", ".jpg", ".jpeg", ".gif", ".webp"})
    if (address.ends_with(picture))
      return true;
  const auto type = result.response.headers.get("Content-Type");
  return type && type->rfind("image/", 0) == 0;
}

nlohmann::json parsedBody(const net::HttpResult& result) {
  return nlohmann::json::parse(result.response.body, nullptr, false);
}

// The reply's "code" when it is a JSON object with a whole-number code (as a number or text).
std::optional<int64_t> replyCode(const nlohmann::json& body) {
  if (!body.is_object())
    return std::nullopt;
  const auto code = body.find("code");
  if (code == body.end())
    return std::nullopt;
  if (code->is_number_integer())
    return code->get<int64_t>();
  if (code->is_string()) {
    const std::string text = code->get<std::string>();
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0')
      return value;
  }
  return std::nullopt;
}

// Session keys and tokens, and a push address's stream key (a text "code" inside the reply's
// data; the envelope's own "code" is its status), never leave the walk.
void maskSecrets(nlohmann::json& value, bool top = true) {
  static const std::set<std::string> kSecret = {"access_key", "access_token", "refresh_token",
                                                "cookie"};
  if (value.is_array()) {
    for (auto& item : value)
      maskSecrets(item, false);
  } else if (value.is_object()) {
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (it->is_string() && (kSecret.count(it.key()) || (!top && it.key() == "code")))
        *it = "***";
      else
        maskSecrets(*it, false);
    }
  }
}

// At most `bytes` of `text`, cut between characters, with "…" when cut.
std::string cut(std::string text, size_t bytes) {
  if (text.size() <= bytes)
    return text;
  size_t at = bytes;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
    --at;
  return text.substr(0, at) + "…";
}

std::string excerpt(const net::HttpResult& result) {
  nlohmann::json body = parsedBody(result);
  if (!body.is_discarded()) {
    maskSecrets(body);
    return cut(base::Json::dump(body), kExcerptBytes);
  }
  // Other text on one line: each run of blanks and line breaks becomes one blank.
  std::string text;
  bool blank = false;
  for (char c : result.response.body) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
      blank = !text.empty();
      continue;
    }
    if (blank)
      text += ' ';
    blank = false;
    text += c;
  }
  return text.empty() ? "an empty body" : cut(std::move(text), kExcerptBytes);
}

}  // namespace

SiteExchanges::~SiteExchanges() {
  stop();
}

void SiteExchanges::start() {
  {
    std::lock_guard lock(mutex_);
    observing_ = true;
  }
  net::HttpClient::setObserver([this](const net::HttpRequest& request,
                                      const net::HttpResult& result) { record(request, result); });
}

void SiteExchanges::stop() {
  std::lock_guard lock(mutex_);
  if (!observing_)
    return;
  observing_ = false;
  net::HttpClient::setObserver(nullptr);
}

void SiteExchanges::record(const net::HttpRequest& request, const net::HttpResult& result) {
  std::string address = request.url.substr(0, request.url.find_first_of("?#"));
  if (ignored(address, result))
    return;
  std::lock_guard lock(mutex_);
  exchanges_.push_back({++count_, request.method, std::move(address), result});
  if (exchanges_.size() > kKept)
    exchanges_.pop_front();
}

uint64_t SiteExchanges::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::optional<SiteExchanges::Exchange> SiteExchanges::lastSince(uint64_t mark,
                                                                const std::string& prefix) const {
  std::lock_guard lock(mutex_);
  for (auto it = exchanges_.rbegin(); it != exchanges_.rend() && it->number > mark; ++it)
    if (it->address.rfind(prefix, 0) == 0)
      return *it;
  return std::nullopt;
}

std::optional<SiteExchanges::Exchange> SiteExchanges::lastFailedSince(uint64_t mark) const {
  std::lock_guard lock(mutex_);
  for (auto it = exchanges_.rbegin(); it != exchanges_.rend() && it->number > mark; ++it)
    if (failed(it->result))
      return *it;
  return std::nullopt;
}

bool SiteExchanges::failed(const net::HttpResult& result) {
  if (!result.ok() || result.status() >= 400)
    return true;
  const auto code = replyCode(parsedBody(result));
  return code && *code != 0;
}

std::string SiteExchanges::describe(const Exchange& exchange) {
  const std::string request = exchange.method + " " + exchange.address;
  const net::HttpResult& result = exchange.result;
  if (!result.ok()) {
    std::string why = net::toString(result.error->kind);
    if (!result.error->message.empty())
      why += ": " + result.error->message;
    if (result.status() > 0)
      return request + " answered HTTP " + std::to_string(result.status()) +
             ", then the reply broke off (" + why + ")";
    return request + " got no reply (" + why + ")";
  }
  if (result.status() < 200 || result.status() >= 300)
    return request + " answered HTTP " + std::to_string(result.status()) + ": " + excerpt(result);
  if (const auto code = replyCode(parsedBody(result)); code && *code != 0)
    return request + " answered code " + std::to_string(*code) + ": " + excerpt(result);
  return request + " answered: " + excerpt(result);
}
