#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

struct HttpCookie {
  std::string domain;  // without a leading dot
  bool includeSubdomains = false;
  std::string path;
  bool secure = false;
  bool httpOnly = false;
  int64_t expires = 0;  // seconds since 1970; 0 for a session cookie
  std::string name;
  std::string value;
};

// The one cookie store of the process. Every HttpClient request reads and writes it, from
// whatever thread, so a cookie that one reply sets goes with the next matching request.
class CookieJar {
 public:
  static CookieJar& shared();

  std::vector<HttpCookie> cookies() const;
  // The value of the first cookie of that name, any domain.
  std::optional<std::string> value(std::string_view name) const;
  // Stores a session cookie for exactly `domain` (a host name or address) and `path`.
  void set(const std::string& domain,
           const std::string& name,
           const std::string& value,
           const std::string& path = "/");
  void clear();

  // The libcurl share handle (CURLSH*), for the client.
  void* shareHandle() const { return share_; }

  CookieJar(const CookieJar&) = delete;
  CookieJar& operator=(const CookieJar&) = delete;

 private:
  CookieJar();
  void* share_ = nullptr;
};

}  // namespace net
