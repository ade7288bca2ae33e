#include <gtest/gtest.h>

#include "platform/net/HttpHeaders.h"

namespace {

TEST(HttpHeadersTest, LooksUpIgnoringCaseAndKeepsOrder) {
  net::HttpHeaders h;
  h.add("Set-Cookie", "a=1");
  h.add("Content-Type", "text/plain");
  h.add("set-cookie", "b=2");
  EXPECT_EQ(h.get("content-type").value_or(""), "text/plain");
  EXPECT_EQ(h.get("SET-COOKIE").value_or(""), "a=1");
  EXPECT_EQ(h.values("Set-Cookie"), (std::vector<std::string>{"a=1", "b=2"}));
  EXPECT_FALSE(h.get("Missing").has_value());
  EXPECT_EQ(h.value("Missing", "fallback"), "fallback");

  h.set("SET-COOKIE", "c=3");
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h.fields()[0].first, "SET-COOKIE");
  EXPECT_EQ(h.fields()[0].second, "c=3");
  EXPECT_EQ(h.fields()[1].first, "Content-Type");

  EXPECT_EQ(h.remove("content-TYPE"), 1u);
  EXPECT_FALSE(h.has("Content-Type"));
}

}  // namespace
