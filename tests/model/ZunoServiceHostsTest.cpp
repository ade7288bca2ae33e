#include <gtest/gtest.h>

#include <cstdlib>

#include "model/ZunoServiceHosts.h"

namespace {

TEST(ZunoServiceHostsTest, DefaultsAreHttps) {
  ZunoServiceHosts::setSiteOriginForTesting(std::nullopt);
  if (std::getenv("CASTNOVA_SITE_ORIGIN"))
    GTEST_SKIP() << "CASTNOVA_SITE_ORIGIN is set";
  for (ZunoSite site : {ZunoSite::Live, ZunoSite::Account, ZunoSite::Passport, ZunoSite::AppConfig,
                        ZunoSite::Analytics, ZunoSite::CdnScheduler}) {
    EXPECT_EQ(ZunoServiceHosts::base(site).rfind("https://", 0), 0u);
    EXPECT_NE(ZunoServiceHosts::base(site).back(), '/');
  }
}

TEST(ZunoServiceHostsTest, OneOriginServesEverySiteUnderItsPrefix) {
  ZunoServiceHosts::setSiteOriginForTesting(std::string("http://127.0.0.1:8080/"));
  EXPECT_EQ(ZunoServiceHosts::url(ZunoSite::Live, "assistant/getRoomInfo"),
            "http://127.0.0.1:8080/live/assistant/getRoomInfo");
  EXPECT_EQ(ZunoServiceHosts::url(ZunoSite::Account, "/api/login/get_key"),
            "http://127.0.0.1:8080/account/api/login/get_key");
  EXPECT_EQ(ZunoServiceHosts::url(ZunoSite::CdnScheduler, ""), "http://127.0.0.1:8080/cdn/");
  EXPECT_EQ(ZunoServiceHosts::url(ZunoSite::Analytics, "/vv/app"),
            "http://127.0.0.1:8080/analytics/vv/app");
  EXPECT_EQ(ZunoServiceHosts::base(ZunoSite::Passport), "http://127.0.0.1:8080/passport");
  ZunoServiceHosts::setSiteOriginForTesting(std::nullopt);
}

TEST(ZunoServiceHostsTest, TheEnvironmentSettingPointsEverySiteAtOneOrigin) {
  ZunoServiceHosts::setSiteOriginForTesting(std::nullopt);
  const char* previous = std::getenv("CASTNOVA_SITE_ORIGIN");
  const std::string saved = previous ? previous : "";
  setenv("CASTNOVA_SITE_ORIGIN", "http://127.0.0.1:9", 1);
  EXPECT_EQ(ZunoServiceHosts::url(ZunoSite::AppConfig, "/x/splash"),
            "http://127.0.0.1:9/app-config/x/splash");
  if (previous)
    setenv("CASTNOVA_SITE_ORIGIN", saved.c_str(), 1);
  else
    unsetenv("CASTNOVA_SITE_ORIGIN");
}

}  // namespace
