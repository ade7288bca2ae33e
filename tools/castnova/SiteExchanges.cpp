#include "SiteExchanges.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <set>
#include <string_view>
#include <vector>

#include "platform/base/Json.h"
#include "platform/base/Text.h"
#include "platform/net/RtmpAddress.h"

namespace {

constexpr size_t kExcerptBytes = 200;

// Bytes that open as a PNG, JPEG, GIF or WebP picture does.
bool looksLikePicture(std::string_view body) {
  return body.starts_with("\x89PNG") || body.starts_with("\xFF\xD8\xFF") ||
         body.starts_with("GIF8") ||
         (body.starts_with("RIFF") && body.size() >= 12 && body.substr(8, 4) == "WEBP");
}

// The walk's own questions to the simulator and the pictures the screens load: not the site
// answering a step. A reply that only says it is a picture (a JSON reply with an image's type)
// is one the step may have met.
bool ignored(const std::string& address, const net::HttpResult& result) {
  if (address.ends_with("/peek"))
    return true;
  for (const char* picture : {".png", ".jpg", ".jpeg", ".gif", ".webp"})
    if (address.ends_with(picture))
      return true;
  const auto type = result.response.headers.get("Content-Type");
  return type && type->rfind("image/", 0) == 0 && looksLikePicture(result.response.body);
}

// A whole number written as text ("-701"), as some replies give their code.
std::optional<int64_t> wholeNumber(const std::string& text) {
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0')
    return std::nullopt;
  return value;
}

// Writes a JSON reply back as compact text with its secrets masked: session keys and tokens,
// a push address's stream key (a text "code" below the reply's top level; the envelope's own
// "code" is its status), and whatever an address quoted in any text carries (its user part,
// key and query), never leave the walk. Made from the parser's events with a stack
// of its own, so a reply nested ever so deep costs no stack; only the first `limit` bytes are
// kept, while the rest is still read to tell whether the reply is JSON at all.
class MaskedWriter final : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit MaskedWriter(size_t limit) : limit_(limit) {}

  bool null() override {
    if (open_.size() == 1 && open_.back().object) {
      ++topNulls_;
      dataNull_ = dataNull_ || key_ == "data";
    }
    return topCode(std::nullopt) && value("null");
  }
  bool boolean(bool v) override { return topCode(std::nullopt) && value(v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override {
    return topCode(v) && value(std::to_string(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    return topCode(static_cast<int64_t>(v)) && value(std::to_string(v));
  }
  bool number_float(number_float_t, const string_t& text) override {
    return topCode(std::nullopt) && value(text);
  }
  bool string(string_t& v) override {
    topCode(wholeNumber(v));
    const bool secret = !open_.empty() && open_.back().object &&
                        (kSecret.count(key_) || (open_.size() > 1 && key_ == "code"));
    // Past the excerpt's end a text is only counted, never written out again.
    if (full())
      return value({});
    return value(secret ? "\"***\"" : base::Json::dump(nlohmann::json(net::maskedAddresses(v))));
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return topCode(std::nullopt) && start('{', true); }
  bool key(string_t& k) override {
    key_ = std::move(k);
    return true;
  }
  bool end_object() override { return end('}'); }
  bool start_array(std::size_t) override { return topCode(std::nullopt) && start('[', false); }
  bool end_array() override { return end(']'); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

  const std::string& text() const { return out_; }
  // The reply's own "code" (its top level's) when it is a whole number, as a number or text.
  const std::optional<int64_t>& code() const { return code_; }
  // An object whose "data" is null, or whose every member is: a reply with nothing in it.
  bool hollow() const { return dataNull_ || (topMembers_ > 0 && topNulls_ == topMembers_); }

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
    if (open_.size() == 1 && container.object)
      ++topMembers_;
    if (container.any)
      append(",");
    container.any = true;
    if (container.object)
      append(base::Json::dump(nlohmann::json(net::maskedAddresses(key_))) + ":");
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
    if (!full())
      out_ += text;
  }
  bool full() const { return out_.size() > limit_; }
  // Each value of the top level's "code" in turn: the last one is the reply's.
  bool topCode(std::optional<int64_t> code) {
    if (open_.size() == 1 && open_.back().object && key_ == "code")
      code_ = code;
    return true;
  }

  static inline const std::set<std::string> kSecret = {"access_key", "access_token",
                                                       "refresh_token", "cookie"};
  const size_t limit_;
  std::vector<Open> open_;
  std::string key_;
  std::string out_;
  std::optional<int64_t> code_;
  size_t topMembers_ = 0;
  size_t topNulls_ = 0;
  bool dataNull_ = false;
};

// At most `bytes` of `text`, cut between characters, with "…" when cut.
std::string cut(std::string text, size_t bytes) {
  if (text.size() <= bytes)
    return text;
  size_t at = bytes;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
    --at;
  return text.substr(0, at) + "…";
}

// What a reply's body says, read once: whether it is JSON, its code, and an excerpt of it
// (the JSON with its secrets masked, other text on one line), at most kExcerptBytes.
struct BodyFacts {
  bool json = false;
  bool hollow = false;
  std::optional<int64_t> code;
  std::string excerpt;
};

BodyFacts readBody(const std::string& raw) {
  BodyFacts facts;
  // Bytes that are not UTF-8 would make a JSON reply look like other text, shown unmasked.
  // A reply that is UTF-8, as nearly all are, is read where it stands.
  const bool valid = base::Text::isValidUtf8(raw);
  const std::string repaired = valid ? std::string() : base::Text::repairUtf8(raw);
  const std::string& body = valid ? raw : repaired;
  MaskedWriter writer(kExcerptBytes);
  if (nlohmann::json::sax_parse(body, &writer, nlohmann::json::input_format_t::json, true)) {
    facts.json = true;
    facts.hollow = writer.hollow();
    facts.code = writer.code();
    facts.excerpt = cut(writer.text(), kExcerptBytes);
    return facts;
  }
  // Other text on one line: each run of blanks and line breaks becomes one blank. The word the
  // excerpt's end falls in is read to its end first, so that an address in it is masked whole
  // (cut before its "@", its user part would read as a host); an address longer than
  // kWordBytes is left out.
  constexpr size_t kWordBytes = 4096;
  std::string text;
  bool blank = false;
  size_t wordStart = 0;
  bool leftOut = false;
  for (char c : body) {
    const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
    if (text.size() > kExcerptBytes && (space || text.size() - wordStart > kWordBytes)) {
      leftOut = !space;
      break;
    }
    if (space) {
      blank = !text.empty();
      continue;
    }
    if (blank) {
      text += ' ';
      wordStart = text.size();
    }
    blank = false;
    text += c;
  }
  if (leftOut) {
    const std::string_view word = std::string_view(text).substr(wordStart);
    leftOut = word.find("://") != std::string_view::npos ||
              word.find(":\\/\\/") != std::string_view::npos;
    if (leftOut)
      text.resize(wordStart);
  }
  text = net::maskedAddresses(text);
  if (leftOut && text.size() <= kExcerptBytes)
    text += "…";
  facts.excerpt = text.empty() ? "an empty body" : cut(std::move(text), kExcerptBytes);
  return facts;
}

// A body its requester read as it arrived (HttpResponse::bodySunk) is not here to be read: it
// counts as JSON that says nothing against the reply, and the requester judges it.
BodyFacts readBody(const net::HttpResponse& response) {
  if (!response.bodySunk)
    return readBody(response.body);
  BodyFacts facts;
  facts.json = true;
  facts.excerpt = "a body read as it arrived";
  return facts;
}

bool failedBy(const net::HttpResult& result, const BodyFacts& facts, bool wantsJson) {
  if (!result.ok() || result.status() >= 400)
    return true;
  if (!facts.json) {
    // A page the web view shows says it is one; a JSON reply that broke says nothing else.
    const std::string type = result.response.headers.value("Content-Type");
    const bool page =
        !type.empty() && type.find("json") == std::string::npos && type.rfind("text/plain", 0) != 0;
    return wantsJson && !page && result.status() >= 200 && result.status() < 300;
  }
  return facts.code && *facts.code != 0;
}

std::string describedBy(const std::string& method,
                        const std::string& address,
                        const net::HttpResult& result,
                        const BodyFacts& facts) {
  const std::string request = method + " " + address;
  if (!result.ok() && result.error->kind == net::HttpErrorKind::BodyRefused)
    return request + " answered HTTP " + std::to_string(result.status()) +
           ", a reply refused as it was read: " + result.error->message;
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
    return request + " answered HTTP " + std::to_string(result.status()) + ": " + facts.excerpt;
  if (facts.code && *facts.code != 0)
    return request + " answered code " + std::to_string(*facts.code) + ": " + facts.excerpt;
  return request + " answered: " + facts.excerpt;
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
  // What the walk may say of it is made now, and the body let go: a step's replies may be
  // many megabytes each, and the walk keeps the last kKept of them.
  net::HttpResult kept;
  kept.error = result.error;
  kept.response.status = result.response.status;
  kept.response.headers = result.response.headers;
  kept.response.finalUrl = result.response.finalUrl;
  kept.response.bodySunk = result.response.bodySunk;
  Exchange exchange{0, request.method, std::move(address), std::move(kept), wantsJson};
  const BodyFacts facts = readBody(result.response);
  exchange.read = Exchange::Read{failedBy(result, facts, wantsJson),
                                 describedBy(exchange.method, exchange.address, result, facts),
                                 facts.hollow && result.ok() && result.status() < 400};
  std::lock_guard lock(mutex_);
  exchange.number = ++count_;
  if (which_ && which_(request) && watched_.size() < kKept)
    watched_.push_back(exchange);
  exchanges_.push_back(std::move(exchange));
  if (exchanges_.size() > kKept)
    exchanges_.pop_front();
}

void SiteExchanges::watch(std::function<bool(const net::HttpRequest&)> which) {
  std::lock_guard lock(mutex_);
  which_ = std::move(which);
}

std::vector<SiteExchanges::Exchange> SiteExchanges::watched() const {
  std::lock_guard lock(mutex_);
  return watched_;
}

uint64_t SiteExchanges::count() const {
  std::lock_guard lock(mutex_);
  return count_;
}

std::optional<SiteExchanges::Exchange> SiteExchanges::lastSince(uint64_t mark,
                                                                const std::string& prefix,
                                                                const char* except) const {
  std::lock_guard lock(mutex_);
  for (auto it = exchanges_.rbegin(); it != exchanges_.rend() && it->number > mark; ++it)
    if (it->address.rfind(prefix, 0) == 0 && !(except && it->address.ends_with(except)))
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

std::optional<SiteExchanges::Exchange> SiteExchanges::lastHollowSince(uint64_t mark) const {
  std::lock_guard lock(mutex_);
  for (auto it = exchanges_.rbegin(); it != exchanges_.rend() && it->number > mark; ++it)
    if (it->read && it->read->hollow)
      return *it;
  return std::nullopt;
}

bool SiteExchanges::failed(const net::HttpResult& result, bool wantsJson) {
  return failedBy(result, readBody(result.response), wantsJson);
}

bool SiteExchanges::failed(const Exchange& exchange) {
  return exchange.read ? exchange.read->failed : failed(exchange.result, exchange.wantsJson);
}

std::string SiteExchanges::describe(const Exchange& exchange) {
  if (exchange.read)
    return exchange.read->described;
  return describedBy(exchange.method, exchange.address, exchange.result,
                     readBody(exchange.result.response));
}
