/*
 * Works out the base URL of each service. A test override or a non-empty CASTNOVA_SITE_ORIGIN puts
 * every site under one origin, each with its own path prefix; otherwise each site takes its
 * build-time default host. The override lives in a function-local static guarded by a
 * function-local mutex, so siteOrigin and setSiteOriginForTesting may run on different threads.
 * Every origin goes through withoutTrailingSlash, which is what lets url() put exactly one slash
 * between base and path.
 */
#include "model/ZunoServiceHosts.h"

#include <cstdlib>
#include <mutex>

#include "platform/base/CheckedMutex.h"

#ifndef CASTNOVA_LIVE_HOST
#define CASTNOVA_LIVE_HOST "https://live.zuno.example"
#endif
#ifndef CASTNOVA_ACCOUNT_HOST
#define CASTNOVA_ACCOUNT_HOST "https://account.zuno.example"
#endif
#ifndef CASTNOVA_PASSPORT_HOST
#define CASTNOVA_PASSPORT_HOST "https://passport.zuno.example"
#endif
#ifndef CASTNOVA_APP_CONFIG_HOST
#define CASTNOVA_APP_CONFIG_HOST "https://app.zuno.example"
#endif
#ifndef CASTNOVA_ANALYTICS_HOST
#define CASTNOVA_ANALYTICS_HOST "https://data.zuno.example"
#endif
#ifndef CASTNOVA_CDN_SCHEDULER_HOST
#define CASTNOVA_CDN_SCHEDULER_HOST "https://sdk-edge.zuno.example"
#endif

namespace {

// Guards overrideOrigin().
base::CheckedMutex& overrideMutex() {
  static base::CheckedMutex m;
  return m;
}

std::optional<std::string>& overrideOrigin() {
  static std::optional<std::string> origin;
  return origin;
}

std::string withoutTrailingSlash(std::string text) {
  while (!text.empty() && text.back() == '/')
    text.pop_back();
  return text;
}

}  // namespace

std::string ZunoServiceHosts::defaultBase(ZunoSite site) {
  switch (site) {
    case ZunoSite::Live:
      return withoutTrailingSlash(CASTNOVA_LIVE_HOST);
    case ZunoSite::Account:
      return withoutTrailingSlash(CASTNOVA_ACCOUNT_HOST);
    case ZunoSite::Passport:
      return withoutTrailingSlash(CASTNOVA_PASSPORT_HOST);
    case ZunoSite::AppConfig:
      return withoutTrailingSlash(CASTNOVA_APP_CONFIG_HOST);
    case ZunoSite::Analytics:
      return withoutTrailingSlash(CASTNOVA_ANALYTICS_HOST);
    case ZunoSite::CdnScheduler:
      return withoutTrailingSlash(CASTNOVA_CDN_SCHEDULER_HOST);
  }
  // Reached only for a value outside the enumerators; the base is then empty.
  return std::string();
}

std::string ZunoServiceHosts::pathPrefix(ZunoSite site) {
  switch (site) {
    case ZunoSite::Live:
      return "/live";
    case ZunoSite::Account:
      return "/account";
    case ZunoSite::Passport:
      return "/passport";
    case ZunoSite::AppConfig:
      return "/app-config";
    case ZunoSite::Analytics:
      return "/analytics";
    case ZunoSite::CdnScheduler:
      return "/cdn";
  }
  return std::string();
}

std::optional<std::string> ZunoServiceHosts::siteOrigin() {
  {
    std::lock_guard lock(overrideMutex());
    if (overrideOrigin())
      return overrideOrigin();
  }
  // The environment is read on every call, so a change to it applies to the next URL built; an
  // empty value counts as unset.
  const char* env = std::getenv("CASTNOVA_SITE_ORIGIN");
  if (env && *env)
    return withoutTrailingSlash(env);
  return std::nullopt;
}

void ZunoServiceHosts::setSiteOriginForTesting(std::optional<std::string> origin) {
  std::lock_guard lock(overrideMutex());
  overrideOrigin() = origin ? std::optional<std::string>(withoutTrailingSlash(*origin)) : origin;
}

std::string ZunoServiceHosts::base(ZunoSite site) {
  if (auto origin = siteOrigin())
    return *origin + pathPrefix(site);
  return defaultBase(site);
}

std::string ZunoServiceHosts::url(ZunoSite site, std::string_view path) {
  // Leading slashes are stripped so "/api/myinfo", "//api/myinfo" and "api/myinfo" all give base +
  // "/api/myinfo".
  while (!path.empty() && path.front() == '/')
    path.remove_prefix(1);
  return base(site) + "/" + std::string(path);
}
