// The account site's login as many apps use it at once: each fetches a login hash, then sends
// its password with that hash.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "RawClient.h"
#include "platform/base/Crypto.h"
#include "site-sim/ServiceSites.h"
#include "site-sim/SiteSim.h"
#include "site-sim/SiteState.h"

namespace {

using sitesim::SiteState;
using sitesimtest::signedRequest;

nlohmann::json bodyOf(const std::string& reply) {
  const size_t end = reply.find("\r\n\r\n");
  if (end == std::string::npos)
    return nullptr;
  return nlohmann::json::parse(reply.substr(end + 4), nullptr, false);
}

struct LoginKey {
  std::string hash;
  std::string publicKey;
};

LoginKey fetchKey(uint16_t port) {
  const auto body = bodyOf(signedRequest(port, "GET", "/account/api/login/get_key", "", {}));
  if (!body.is_object() || !body.contains("hash"))
    return {};
  return {body["hash"].get<std::string>(), body["key"].get<std::string>()};
}

// The login's code.
int64_t logIn(uint16_t port, const LoginKey& key, const std::string& password) {
  const auto pwd = base::Crypto::rsaEncryptToBase64(key.hash + password, key.publicKey);
  if (!pwd)
    return 1;
  const auto body = bodyOf(signedRequest(port, "GET", "/account/api/login/v2", "",
                                         {{"userid", SiteState::kDemoUser}, {"pwd", *pwd}}));
  return body.is_object() ? body.value("code", int64_t{1}) : 1;
}

TEST(AccountSiteTest, ARightPasswordIsAnsweredEvenWhenManyLoginsFetchedTheirHashFirst) {
  sitesim::SiteSim sim;
  std::string error;
  ASSERT_TRUE(sim.start(0, &error)) << error;
  sitesim::ServiceSites::install(sim.http());
  const uint16_t port = sim.httpPort();

  // Every login has its hash before the first of them sends its password.
  constexpr int kLogins = 40;
  std::vector<LoginKey> keys(kLogins);
  std::vector<int64_t> codes(kLogins, 1);
  std::latch allHaveHashes(kLogins);
  std::vector<std::thread> apps;
  for (int i = 0; i < kLogins; ++i) {
    apps.emplace_back([&, i] {
      keys[static_cast<size_t>(i)] = fetchKey(port);
      allHaveHashes.arrive_and_wait();
      codes[static_cast<size_t>(i)] =
          logIn(port, keys[static_cast<size_t>(i)], SiteState::kDemoPassword);
    });
  }
  for (auto& app : apps)
    app.join();
  for (int i = 0; i < kLogins; ++i) {
    EXPECT_FALSE(keys[static_cast<size_t>(i)].hash.empty()) << i;
    EXPECT_EQ(codes[static_cast<size_t>(i)], 0) << "login " << i;
  }

  // A hash is good for one login only.
  EXPECT_EQ(logIn(port, keys[0], SiteState::kDemoPassword), -629);
}

}  // namespace
