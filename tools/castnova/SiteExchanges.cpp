#include "SiteExchanges.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Text.h"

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
  return nlohmann::json::parse(base::Text::repairUtf8(result.response.body), nullptr, false);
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

// Writes a JSON reply back as compact text with its secrets masked: session keys and tokens,
// and a push address's stream key (a text "code" below the reply's top level; the envelope's
// own "code" is its status), never leave the walk. Made from the parser's events with a stack
// of its own, so a reply nested ever so deep costs no stack; only the first `limit` bytes are
// kept, while the rest is still read to tell whether the reply is JSON at all.
class MaskedWriter final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit MaskedWriter(size_t limit) : limit_(limit) {}

  bool null() override { return value("null"); }
  bool boolean(bool v) override { return value(v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override { return value(std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return value(std::to_string(v)); }
  bool number_float(number_float_t, const string_t& text) override { return value(text); }
  bool string(string_t& v) override {
    const bool secret = !open_.empty() && open_.back().object &&
                        (kSecret.count(key_) || (open_.size() > 1 && key_ == "code"));
    return value(secret ? "\"***\"" : base::Json::dump(nlohmann::json(std::move(v))));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return start('{', true); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return end('}'); }
  bool start_array(std::size_t) override { return start('[', false); }
  bool end_array() override { return end(']'); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  const std::string& text() const { return out_; }

 private:
  struct Open {
    bool object = false;
    bool any = false;  // a member or item has been written
  };

  // The separator and, in an object, the key before a value.
  void lead() {
    if (open_.empty())
      return;
    Open& container = open_.back();
    if (container.any)
      append(",");
    container.any = true;
    if (container.object)
      append(base::Json::dump(nlohmann::json(key_)) + ":");
  }
  bool value(const std::string& text) {
    lead();
    append(text);
    return true;
  }
  bool start(char bracket, bool object) {
    lead();
    append(std::string(1, bracket));
    open_.push_back({object, false});
    return true;
  }
  bool end(char bracket) {
    open_.pop_back();
    append(std::string(1, bracket));
    return true;
  }
  void append(const std::string& text) {
    if (out_.size() <= limit_)
      out_ += text;
  }

  static inline const std::set<std::string> kSecret = {"access_key", "access_token",
                                                       "refresh_token", "cookie"};
  const size_t limit_;
  std::vector<Open> open_;
  std::string key_;
  std::string out_;
};

// The reply written back with its secrets masked, at most about `limit` bytes of it; nullopt
// when the reply is not JSON.
std::optional<std::string> maskedJson(std::string_view body, size_t limit) {
  MaskedWriter writer(limit);
  if (!nlohmann::json::sax_parse(body, &writer, nlohmann::json::input_format_t::json, true))
    return std::nullopt;
  return writer.text();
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
  // Bytes that are not UTF-8 would make a JSON reply look like other text, shown unmasked.
  const std::string body = base::Text::repairUtf8(result.response.body);
  if (auto masked = maskedJson(body, kExcerptBytes))
    return cut(std::move(*masked), kExcerptBytes);
  // Other text on one line: each run of blanks and line breaks becomes one blank.
  std::string text;
  bool blank = false;
  for (char c : body) {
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
  const std::string accept = request.headers.value("Accept");
  const bool wantsJson = (accept.empty() || accept.find("json") != std::string::npos) &&
                         !request.headers.has("Content-Encoding");
  std::lock_guard lock(mutex_);
  exchanges_.push_back({++count_, request.method, std::move(address), result, wantsJson});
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
    if (failed(*it))
      return *it;
  return std::nullopt;
}

bool SiteExchanges::failed(const net::HttpResult& result, bool wantsJson) {
  if (!result.ok() || result.status() >= 400)
    return true;
  const nlohmann::json body = parsedBody(result);
  if (body.is_discarded()) {
    // A page the web view shows says it is one; a JSON reply that broke says nothing else.
    const std::string type = result.response.headers.value("Content-Type");
    const bool page =
        !type.empty() && type.find("json") == std::string::npos && type.rfind("text/plain", 0) != 0;
    return wantsJson && !page && result.status() >= 200 && result.status() < 300;
  }
  const auto code = replyCode(body);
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
