// The captcha's peek route as a person at a shell uses it (no cookie: the picture drawn last)
// and as a scripted client uses it (its own cookie: its own picture).
#include <gtest/gtest.h>

#include <string>

#include "RawClient.h"
#include "site-sim/CaptchaSite.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteSim.h"

namespace {

using sitesimtest::RawClient;

struct Answer {
  std::string head;
  std::string body;
};

Answer get(uint16_t port, const std::string& path, const std::string& cookie = {}) {
  RawClient client(port);
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!cookie.empty())
    request += "Cookie: " + std::string(sitesim::CaptchaSite::kCookieName) + "=" + cookie + "\r\n";
  client.write(request + "Connection: close\r\n\r\n");
  const std::string reply = client.readReply();
  const size_t end = reply.find("\r\n\r\n");
  if (end == std::string::npos)
    return {reply, {}};
  return {reply.substr(0, end), reply.substr(end + 4)};
}

// The captcha cookie a picture's reply sets.
std::string cookieOf(const Answer& answer) {
  const std::string prefix = "Set-Cookie: " + std::string(sitesim::CaptchaSite::kCookieName) + "=";
  const size_t at = answer.head.find(prefix);
  if (at == std::string::npos)
    return {};
  const size_t start = at + prefix.size();
  return answer.head.substr(start, answer.head.find_first_of(";\r", start) - start);
}

TEST(CaptchaSiteTest, PeekTellsTheCookiesOwnPictureAndWithoutOneThePictureDrawnLast) {
  sitesim::SiteSim sim;
  std::string error;
  ASSERT_TRUE(sim.start(0, &error)) << error;
  sitesim::CaptchaSite::install(sim.http(), sitesim::ServiceSites::install(sim.http()), true);
  const uint16_t port = sim.httpPort();

  // This site has drawn no picture yet (others in the process may have).
  const auto none = get(port, "/account/captcha/peek");
  EXPECT_NE(none.head.find(" 404 "), std::string::npos) << none.head;
  EXPECT_EQ(none.body, "no captcha drawn yet");

  const std::string first = cookieOf(get(port, "/account/captcha"));
  const std::string second = cookieOf(get(port, "/account/captcha"));
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  ASSERT_NE(first, second);

  const auto own = get(port, "/account/captcha/peek", first);
  EXPECT_NE(own.head.find(" 200 "), std::string::npos) << own.head;
  EXPECT_EQ(own.body, sitesim::CaptchaSite::textForCookie(first).value_or("?"));
  const auto latest = get(port, "/account/captcha/peek");
  EXPECT_NE(latest.head.find(" 200 "), std::string::npos) << latest.head;
  EXPECT_EQ(latest.body, sitesim::CaptchaSite::textForCookie(second).value_or("?"));
  EXPECT_EQ(latest.body.size(), 4u);

  const auto unknown = get(port, "/account/captcha/peek", "no-such-cookie");
  EXPECT_NE(unknown.head.find(" 404 "), std::string::npos) << unknown.head;
  EXPECT_EQ(unknown.body, "no captcha for this cookie");
}

// Anyone may ask for pictures without a cookie as often as they like: the site keeps the texts
// of the cookies asked last, and a cookie in use keeps its picture's text however many others
// come and go.
TEST(CaptchaSiteTest, TheTextsKeptAreBoundedAndACookieInUseKeepsItsText) {
  sitesim::SiteSim sim;
  std::string error;
  ASSERT_TRUE(sim.start(0, &error)) << error;
  sitesim::CaptchaSite::install(sim.http(), sitesim::ServiceSites::install(sim.http()), true);
  const uint16_t port = sim.httpPort();

  const std::string inUse = cookieOf(get(port, "/account/captcha"));
  const std::string forgotten = cookieOf(get(port, "/account/captcha"));
  ASSERT_FALSE(inUse.empty());
  constexpr size_t kStrangers = sitesim::CaptchaSite::kMaxKeptCookies + 10;
  std::string last;
  for (size_t i = 0; i < kStrangers; ++i) {
    // The client in use asks for a new picture now and then, as a person does.
    if (i % 500 == 0)
      get(port, "/account/captcha", inUse);
    last = cookieOf(get(port, "/account/captcha"));
  }
  EXPECT_LE(sitesim::CaptchaSite::keptCookies(), sitesim::CaptchaSite::kMaxKeptCookies);

  const auto own = get(port, "/account/captcha/peek", inUse);
  EXPECT_NE(own.head.find(" 200 "), std::string::npos) << own.head;
  EXPECT_EQ(own.body.size(), 4u);
  EXPECT_NE(get(port, "/account/captcha/peek", last).head.find(" 200 "), std::string::npos);
  const auto gone = get(port, "/account/captcha/peek", forgotten);
  EXPECT_NE(gone.head.find(" 404 "), std::string::npos) << gone.head;

  // A cookie longer than the site gives is answered as none: a fresh cookie, nothing kept
  // under the long one.
  const std::string huge(4000, 'c');
  const auto answer = get(port, "/account/captcha", huge);
  EXPECT_FALSE(cookieOf(answer).empty()) << answer.head;
  EXPECT_FALSE(sitesim::CaptchaSite::textForCookie(huge));
}

}  // namespace
