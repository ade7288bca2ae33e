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
      // Other schemes have no stream key; their user part and query are hidden all the same.
      {"http://u:p@site/api/x?access_key=abc", "http://****@site/api/x?****",
       "http://****@site/api/x?****"},
      {"u:p@host/live/KEY", "****@host/live/KEY", "****@host/live/KEY"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(net::maskedAddress(c.url), c.hidden);
    EXPECT_EQ(net::maskedAddress(c.url, StreamKey::Shown), c.shown);
  }
}

}  // namespace
