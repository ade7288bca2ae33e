#pragma once

#include <string>

#include "platform/base/SharedValue.h"

// One notification a comment socket is to post: decoding yields these, the socket posts them
// on the main queue in order. The user info of a whole server message is the event's own copy.
struct ZunoDanmakuNotice {
  std::string name;
  base::SharedValue userInfo;

  bool operator==(const ZunoDanmakuNotice&) const = default;
};
