#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "site-sim/HttpServer.h"
#include "site-sim/SiteState.h"

namespace sitesim {

// The account site's picture captcha: "/account/captcha" draws a new text into a small PNG for
// the caller's captcha cookie (set when the request has none) and makes it the answer the login
// expects, so only the picture shown last is right. "/account/captcha/peek" tells the current
// text of the caller's cookie (without a cookie: of the picture this site drew last): a
// simulator-only aid for people, scripted walks and tests.
//
// Installed after ServiceSites::install, whose plain picture route it replaces. With
// `demandEveryLogin` the login asks for a captcha on every attempt until the right text comes
// (one demand per login), instead of only after repeated wrong passwords.
class CaptchaSite {
 public:
  static constexpr const char* kCookieName = "captcha_sid";
  static constexpr int kWidth = 113;
  static constexpr int kHeight = 32;
  // The cookies whose latest text is kept: the ones asked for a picture last. A cookie the site
  // did not give may be as long as a request's head, so one longer than the site's own is
  // answered as none (a fresh cookie).
  static constexpr size_t kMaxKeptCookies = 1024;
  static constexpr size_t kMaxCookieBytes = 64;

  static void install(HttpServer& http, std::shared_ptr<SiteState> state, bool demandEveryLogin);

  // A PNG of `text` (letters and digits) in dark blue on a light grey ground, kWidth x kHeight.
  static std::string drawPng(const std::string& text);
  // The text last drawn for a cookie value, if any.
  static std::optional<std::string> textForCookie(const std::string& cookie);
  // How many cookies have a text kept.
  static size_t keptCookies();
  // The n-th text the simulator draws: the state's answer first, then others.
  static std::string textNumber(const std::string& first, uint64_t n);
};

}  // namespace sitesim
