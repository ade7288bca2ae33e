#pragma once

#include <vector>

#include "danmaku/ZunoDanmakuNotice.h"
#include "danmaku/ZunoRoomEvent.h"

// The notifications (ZunoDanmakuNotifications.h) that the pages observing the default centre
// (the interaction page, the gift feed, the danmaku probe) receive for one room event, in the
// order they are posted, with their user-info dictionaries. The one place that turns typed
// events into names and dictionaries: a comment connection posts exactly these.
std::vector<ZunoDanmakuNotice> ZunoRoomEventNotices(const ZunoRoomEvent& event);
