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

  // No picture has been drawn in this process yet.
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

}  // namespace
