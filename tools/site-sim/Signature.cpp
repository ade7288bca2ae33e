#include "site-sim/Signature.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "site-sim/JsonEnvelope.h"

namespace sitesim {

namespace {

struct Client {
  std::mutex mutex;
  std::string key = Signature::kDefaultClientKey;
  std::string secret = Signature::kDefaultClientSecret;
};

Client& client() {
  static Client* c = new Client();
  return *c;
}

char lowerAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool lessIgnoringCase(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const auto ca = static_cast<unsigned char>(lowerAscii(a[i]));
    const auto cb = static_cast<unsigned char>(lowerAscii(b[i]));
    if (ca != cb)
      return ca < cb;
  }
  if (a.size() != b.size())
    return a.size() < b.size();
  return a < b;
}

// MD5 (RFC 1321), kept here so the simulator needs no crypto library.
class Md5 {
 public:
  Md5() = default;
  void update(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
      buffer_[bufferSize_++] = data[i];
      if (bufferSize_ == 64) {
        block(buffer_.data());
        bufferSize_ = 0;
      }
    }
    length_ += size;
  }
  std::array<uint8_t, 16> finish() {
    const uint64_t bits = length_ * 8;
    const uint8_t pad = 0x80;
    update(&pad, 1);
    const uint8_t zero = 0;
    while (bufferSize_ != 56)
      update(&zero, 1);
    uint8_t lengthBytes[8];
    for (int i = 0; i < 8; ++i)
      lengthBytes[i] = static_cast<uint8_t>(bits >> (8 * i));
    update(lengthBytes, 8);
    std::array<uint8_t, 16> out{};
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        out[static_cast<size_t>(i * 4 + j)] = static_cast<uint8_t>(state_[i] >> (8 * j));
    return out;
  }

 private:
  static uint32_t rotl(uint32_t x, int c) { return (x << c) | (x >> (32 - c)); }
  void block(const uint8_t* p) {
    static const uint32_t k[64] = {
        0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
        0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193,
        0xa679438e, 0x49b40821, 0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d,
        0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed,
        0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681, 0x6d9d6122,
        0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa,
        0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244,
        0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
        0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb,
        0xeb86d391};
    static const int r[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                              5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                              4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                              6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
    uint32_t w[16];
    for (int i = 0; i < 16; ++i)
      w[i] = static_cast<uint32_t>(p[i * 4]) | (static_cast<uint32_t>(p[i * 4 + 1]) << 8) |
             (static_cast<uint32_t>(p[i * 4 + 2]) << 16) |
             (static_cast<uint32_t>(p[i * 4 + 3]) << 24);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      if (i < 16) {
        f = (b & c) | (~b & d);
        g = i;
      } else if (i < 32) {
        f = (d & b) | (~d & c);
        g = (5 * i + 1) % 16;
      } else if (i < 48) {
        f = b ^ c ^ d;
        g = (3 * i + 5) % 16;
      } else {
        f = c ^ (b | ~d);
        g = (7 * i) % 16;
      }
      const uint32_t next = d;
      d = c;
      c = b;
      b = b + rotl(a + f + k[i] + w[g], r[i]);
      a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
  }

  uint32_t state_[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  std::array<uint8_t, 64> buffer_{};
  size_t bufferSize_ = 0;
  uint64_t length_ = 0;
};

}  // namespace

void Signature::setClient(std::string clientKey, std::string clientSecret) {
  std::lock_guard lock(client().mutex);
  client().key = std::move(clientKey);
  client().secret = std::move(clientSecret);
}

std::string Signature::clientKey() {
  std::lock_guard lock(client().mutex);
  return client().key;
}

std::optional<std::string> Signature::secretFor(std::string_view key) {
  std::lock_guard lock(client().mutex);
  if (key != client().key)
    return std::nullopt;
  return client().secret;
}

std::string Signature::md5Hex(std::string_view data) {
  Md5 md5;
  md5.update(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  const auto digest = md5.finish();
  static const char* kHex = "0123456789abcdef";
  std::string out;
  for (uint8_t b : digest) {
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::string Signature::percentEncode(std::string_view text) {
  static const char* kHex = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

std::string Signature::sign(const Request::Pairs& params, std::string_view secret) {
  std::vector<std::pair<std::string, std::string>> signedPairs;
  for (const auto& [name, value] : params) {
    if (name == "sign" || (name.size() >= 2 && name.compare(name.size() - 2, 2, "[]") == 0))
      continue;
    signedPairs.emplace_back(name, value);
  }
  std::stable_sort(signedPairs.begin(), signedPairs.end(),
                   [](const auto& a, const auto& b) { return lessIgnoringCase(a.first, b.first); });
  std::string text;
  for (const auto& [name, value] : signedPairs) {
    if (!text.empty())
      text += '&';
    text += name + "=" + percentEncode(value);
  }
  text += secret;
  return md5Hex(text);
}

Request::Pairs Signature::signedParams(const Request& request) {
  if (request.queryValue("sign"))
    return request.query;
  return request.formFields();
}

bool Signature::isValid(const Request& request, std::string* why) {
  const Request::Pairs params = signedParams(request);
  std::optional<std::string> given;
  std::optional<std::string> appkey;
  for (const auto& [name, value] : params) {
    if (name == "sign" && !given)
      given = value;
    if (name == "appkey" && !appkey)
      appkey = value;
  }
  if (!given) {
    if (why)
      *why = "no sign";
    return false;
  }
  std::optional<std::string> secret = appkey ? secretFor(*appkey) : std::nullopt;
  if (!secret) {
    if (why)
      *why = "unknown appkey";
    return false;
  }
  if (sign(params, *secret) != *given) {
    if (why)
      *why = "wrong sign";
    return false;
  }
  return true;
}

std::optional<Reply> Signature::check(const Request& request) {
  if (isValid(request))
    return std::nullopt;
  return JsonEnvelope::error(-3, "API校验密匙错误").reply();
}

}  // namespace sitesim
