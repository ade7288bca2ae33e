#pragma once

#include <optional>
#include <string>
#include <string_view>

// The services the client talks to.
enum class ZunoSite {
  Live,          // the live site's API host: every live call, the room meta "api/room_info" too
  Account,       // the account site ("/api/login/get_key", "/api/myinfo", ...)
  Passport,      // the passport site ("/api/oauth", "/api/reg/checkTel", ...)
  AppConfig,     // the app-configuration service ("/x/splash")
  Analytics,     // the analytics sink ("/vv/app")
  CdnScheduler,  // the CDN edge scheduling service (its root)
};

// Where each service lives. Every site defaults to an HTTPS origin fixed at build time (CMake
// cache variables CASTNOVA_LIVE_HOST, CASTNOVA_ACCOUNT_HOST, CASTNOVA_PASSPORT_HOST,
// CASTNOVA_APP_CONFIG_HOST, CASTNOVA_ANALYTICS_HOST, CASTNOVA_CDN_SCHEDULER_HOST). The live site
// has one API host for all its calls, so one deployment setting serves them all.
//
// The environment setting CASTNOVA_SITE_ORIGIN (e.g. "http://127.0.0.1:8080") points every
// site at that one origin, each under its own path prefix (pathPrefix(): "/live", "/account",
// "/passport", "/app-config", "/analytics", "/cdn"), which is how the site simulator serves
// them.
class ZunoServiceHosts {
 public:
  // The site's base URL without a trailing "/": "https://live.zuno.example" or
  // "<origin>/live".
  static std::string base(ZunoSite site);
  // The base joined to `path` with exactly one "/" between them ("" gives the base and "/").
  static std::string url(ZunoSite site, std::string_view path);
  // The site's path prefix under a single origin.
  static std::string pathPrefix(ZunoSite site);
  // The single origin in force: the test override, else CASTNOVA_SITE_ORIGIN, else none.
  static std::optional<std::string> siteOrigin();
  // Tests: points every site at `origin` (nullopt goes back to the environment and defaults).
  static void setSiteOriginForTesting(std::optional<std::string> origin);
  // The build's default base of a site, ignoring any single origin.
  static std::string defaultBase(ZunoSite site);
};
