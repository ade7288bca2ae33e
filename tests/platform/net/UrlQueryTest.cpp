#include <gtest/gtest.h>

#include "platform/net/UrlQuery.h"

namespace {

using net::UrlQuery;

TEST(UrlQueryTest, EncodesAllButUnreservedWithUpperCaseHex) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},         {"a b", "a%20b"},
      {"&=+/?#%", "%26%3D%2B%2F%3F%23%25"}, {"\xC3\xA9", "%C3%A9"},
      {std::string("\0\xFF", 2), "%00%FF"}, {"", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UrlQuery::percentEncode(c.in), c.out) << c.in;
}

TEST(UrlQueryTest, BuildsInGivenOrder) {
  EXPECT_EQ(UrlQuery::build({{"z", "1"}, {"a", "x y"}, {"k&", "="}}), "z=1&a=x%20y&k%26=%3D");
  EXPECT_EQ(UrlQuery::build({}), "");
  EXPECT_EQ(UrlQuery::build({{"empty", ""}}), "empty=");
}

TEST(UrlQueryTest, AppendsToUrls) {
  const UrlQuery::Pairs pairs = {{"a", "1"}, {"b", "2 3"}};
  EXPECT_EQ(UrlQuery::appendTo("http://h/p", pairs), "http://h/p?a=1&b=2%203");
  EXPECT_EQ(UrlQuery::appendTo("http://h/p?x=0", pairs), "http://h/p?x=0&a=1&b=2%203");
  EXPECT_EQ(UrlQuery::appendTo("http://h/p?", pairs), "http://h/p?a=1&b=2%203");
  EXPECT_EQ(UrlQuery::appendTo("http://h/p#frag", pairs), "http://h/p?a=1&b=2%203#frag");
  EXPECT_EQ(UrlQuery::appendTo("http://h/p", {}), "http://h/p");
}

}  // namespace
