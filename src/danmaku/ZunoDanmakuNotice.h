#pragma once

#include <string>

#include "platform/base/Value.h"

// One notification a comment socket is to post: decoding yields these, the socket posts them
// on the main queue in order.
struct ZunoDanmakuNotice {
  std::string name;
  base::Value userInfo;

  bool operator==(const ZunoDanmakuNotice&) const = default;
};
