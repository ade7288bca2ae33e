#include "platform/net/CookieJar.h"

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <sstream>

#include "platform/base/CheckedMutex.h"
#include "platform/net/CurlGlobal.h"

namespace net {

namespace {

// One per kind of data the share holds (cookies, names, connections...): libcurl takes and
// releases them through the callbacks below around its own use of that data.
std::array<base::CheckedMutex, CURL_LOCK_DATA_LAST>& shareLocks() {
  static std::array<base::CheckedMutex, CURL_LOCK_DATA_LAST> locks;
  return locks;
}

// Taken in one call and released in another: the analysis cannot pair them, libcurl does.
void lockShare(CURL*, curl_lock_data data, curl_lock_access, void*) NO_THREAD_SAFETY_ANALYSIS {
  shareLocks()[static_cast<size_t>(data) % CURL_LOCK_DATA_LAST].lock();
}

void unlockShare(CURL*, curl_lock_data data, void*) NO_THREAD_SAFETY_ANALYSIS {
  shareLocks()[static_cast<size_t>(data) % CURL_LOCK_DATA_LAST].unlock();
}

// A handle bound to the share, with the cookie engine on, for reading or editing the jar.
struct JarHandle {
  explicit JarHandle(void* share) : easy(curl_easy_init()) {
    if (easy) {
      curl_easy_setopt(easy, CURLOPT_SHARE, share);
      curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    }
  }
  ~JarHandle() {
    if (easy)
      curl_easy_cleanup(easy);
  }
  JarHandle(const JarHandle&) = delete;
  JarHandle& operator=(const JarHandle&) = delete;
  CURL* easy;
};

std::string clean(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c != '\t' && c != '\r' && c != '\n' && c != ';')
      out += c;
  }
  return out;
}

}  // namespace

CookieJar& CookieJar::shared() {
  static CookieJar* jar = new CookieJar();  // lives as long as the process
  return *jar;
}

CookieJar::CookieJar() {
  CurlGlobal::ensureInitialised();
  CURLSH* share = curl_share_init();
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lockShare);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlockShare);
  curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  share_ = share;
}

std::vector<HttpCookie> CookieJar::cookies() const {
  std::vector<HttpCookie> out;
  JarHandle h(share_);
  if (!h.easy)
    return out;
  curl_slist* list = nullptr;
  if (curl_easy_getinfo(h.easy, CURLINFO_COOKIELIST, &list) != CURLE_OK)
    return out;
  for (curl_slist* item = list; item; item = item->next) {
    // Netscape format: domain, tail-match, path, secure, expires, name, value.
    std::vector<std::string> parts;
    std::string line = item->data;
    size_t start = 0;
    while (true) {
      size_t tab = line.find('\t', start);
      parts.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
      if (tab == std::string::npos)
        break;
      start = tab + 1;
    }
    if (parts.size() < 7)
      continue;
    HttpCookie c;
    std::string domain = parts[0];
    const std::string httpOnlyPrefix = "#HttpOnly_";
    if (domain.rfind(httpOnlyPrefix, 0) == 0) {
      c.httpOnly = true;
      domain = domain.substr(httpOnlyPrefix.size());
    }
    if (!domain.empty() && domain[0] == '.')
      domain = domain.substr(1);
    c.domain = domain;
    c.includeSubdomains = parts[1] == "TRUE";
    c.path = parts[2];
    c.secure = parts[3] == "TRUE";
    c.expires = std::strtoll(parts[4].c_str(), nullptr, 10);
    c.name = parts[5];
    c.value = parts[6];
    out.push_back(std::move(c));
  }
  curl_slist_free_all(list);
  return out;
}

std::optional<std::string> CookieJar::value(std::string_view name) const {
  for (const auto& c : cookies()) {
    if (c.name == name)
      return c.value;
  }
  return std::nullopt;
}

void CookieJar::set(const std::string& domain,
                    const std::string& name,
                    const std::string& value,
                    const std::string& path) {
  JarHandle h(share_);
  if (!h.easy)
    return;
  std::ostringstream line;
  line << clean(domain) << "\tFALSE\t" << clean(path.empty() ? "/" : path) << "\tFALSE\t0\t"
       << clean(name) << '\t' << clean(value);
  curl_easy_setopt(h.easy, CURLOPT_COOKIELIST, line.str().c_str());
}

void CookieJar::clear() {
  JarHandle h(share_);
  if (h.easy)
    curl_easy_setopt(h.easy, CURLOPT_COOKIELIST, "ALL");
}

}  // namespace net
