#include <gtest/gtest.h>

#include "platform/net/RtmpAddress.h"

namespace {

using net::StreamKey;

TEST(RtmpAddressTest, AShownAddressHidesEverySecretItCarries) {
  struct Case {
    std::string url;
    std::string hidden;  // StreamKey::Hidden
    std::string shown;   // StreamKey::Shown
  };
  const Case cases[] = {
      {"rtmp://127.0.0.1:1935/live/KEY", "rtmp://127.0.0.1:1935/live/****",
       "rtmp://127.0.0.1:1935/live/KEY"},
      {"rtmp://u:p@127.0.0.1:1935/live/KEY", "rtmp://****@127.0.0.1:1935/live/****",
       "rtmp://****@127.0.0.1:1935/live/KEY"},
      // Only the last "@" ends the user part: a password may hold one.
      {"rtmps://u:p@ss@host/app/KEY", "rtmps://****@host/app/****", "rtmps://****@host/app/KEY"},
      {"rtmp://host/live/KEY?token=a/b&sig=c", "rtmp://host/live/****",
       "rtmp://host/live/KEY?****"},
      {"rtmp://host/live/KEY#frag", "rtmp://host/live/****", "rtmp://host/live/KEY#****"},
      {"RTMP://host/live/KEY", "RTMP://host/live/****", "RTMP://host/live/KEY"},
      {"rtmp://host?token=t", "rtmp://host?****", "rtmp://host?****"},
      {"rtmp://host/live/", "rtmp://host/live/", "rtmp://host/live/"},
      {"rtmp://host", "rtmp://host", "rtmp://host"},
      // Whatever the scheme, or none: the site may hand out any address, and each is shown.
      {"srt://127.0.0.1:1/live/KEY", "srt://127.0.0.1:1/live/****", "srt://127.0.0.1:1/live/KEY"},
      {"xrtmp://127.0.0.1:1/live/KEY", "xrtmp://127.0.0.1:1/live/****",
       "xrtmp://127.0.0.1:1/live/KEY"},
      {"http://u:p@site/api/x?access_key=abc", "http://****@site/api/****",
       "http://****@site/api/x?****"},
      {"srt://u:p@host:9000?streamid=KEY", "srt://****@host:9000?****",
       "srt://****@host:9000?****"},
      {"u:p@host/live/KEY", "****@host/live/****", "****@host/live/KEY"},
      {"127.0.0.1:1935/live/KEY", "127.0.0.1:1935/live/****", "127.0.0.1:1935/live/KEY"},
      {"/live/KEY", "/live/****", "/live/KEY"},
      // Not a scheme: read as host and path, with a second address in it.
      {"a b://u:p@host/live/KEY", "a b:/****", "a b:/****"},
      // A second address run on: its key may stand anywhere in the path.
      {"srt://a/live/KEY1 rtmp://b/live/KEY2", "srt://a/****", "srt://a/****"},
      {"rtmp://host/live/KEY?next=http://x", "rtmp://host/live/****", "rtmp://host/live/KEY?****"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(net::maskedAddress(c.url), c.hidden);
    EXPECT_EQ(net::maskedAddress(c.url, StreamKey::Shown), c.shown);
  }
}

// A reply's message or body quoting push addresses: each is masked where it stands, the words
// around it kept.
TEST(RtmpAddressTest, EveryAddressInsideATextIsMaskedWhereItStands) {
  struct Case {
    std::string text;
    std::string masked;
  };
  const Case cases[] = {
      {"push refused: rtmp://u:hunter3pw@127.0.0.1:1/live/SECRETKEY123?tok=abc#frag (retry)",
       "push refused: rtmp://****@127.0.0.1:1/live/**** (retry)"},
      {R"({"addr":"rtmp://u:p@h/live/KEY?tok=t","msg":"srt://h:9/x?streamid=K2"})",
       R"({"addr":"rtmp://****@h/live/****","msg":"srt://h:9/****"})"},
      // As JSON may escape slashes, in a body that did not parse.
      {R"({"addr":"rtmp:\/\/u:p@h\/live\/KEY)", R"({"addr":"rtmp://****@h/live/****)"},
      // Words in another language end an address without a blank before them.
      {"地址rtmp://h/live/KEY，请重试", "地址rtmp://h/live/****，请重试"},
      {"<a href='http://u:p@site/x?access_key=k'>x</a>", "<a href='http://****@site/****'>x</a>"},
      {"two: rtmp://a/live/K1 rtmps://b/app/K2", "two: rtmp://a/live/**** rtmps://b/app/****"},
      {"ends with rtmp://h/live/KEY", "ends with rtmp://h/live/****"},
      {"rtmp://u:p@h", "rtmp://****@h"},
      // No scheme before the mark, or no mark at all: nothing to mask.
      {"a ratio of 3:// or :// alone", "a ratio of 3:// or :// alone"},
      {"no address here: u:p@h/live/KEY", "no address here: u:p@h/live/KEY"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(net::maskedAddresses(c.text), c.masked);
  }
}

// An address the publisher refuses is told why, in words that never quote it.
TEST(RtmpAddressTest, ARefusedAddressIsToldWhyWithoutQuotingIt) {
  const std::string origin = "rtmp://127.0.0.1:1935";
  struct Case {
    std::string url;
    const char* why;  // null: publishable
  };
  const Case cases[] = {
      {origin + "/live/KEY", nullptr},
      {"rtmp://u:p@127.0.0.1:1935/live/KEY", "carries a user part, which the kit does not send"},
      {origin + "/live/" + std::string(2000, 'K'), "is longer than 1024 bytes"},
      {origin + "/live/" + std::string(961, 'K'), "has a stream longer than 960 bytes"},
      {"http://127.0.0.1/live/KEY", "is not an rtmp:// or rtmps:// address"},
      {"rtmp://127.0.0.1:99999/live/KEY", "has a port outside 1 to 65535"},
      {origin + "/live/KEY rtmp://other/live/KEY",
       "holds blanks, control bytes or text beyond ASCII"},
      {origin + "/live/KEYrtmp://other/live/KEY", "holds more than one address"},
      {origin + "/live", "names no application and stream"},
      {"rtmp://:1935/live/KEY", "names no host"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 80));
    const char* why = net::rtmpAddressProblem(c.url);
    EXPECT_EQ(why == nullptr, c.why == nullptr);
    EXPECT_EQ(net::isPublishableRtmpAddress(c.url), c.why == nullptr);
    if (why && c.why) {
      EXPECT_STREQ(why, c.why);
      EXPECT_EQ(std::string(why).find("KEY"), std::string::npos);
    }
  }
}

}  // namespace
