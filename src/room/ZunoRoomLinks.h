#pragma once

// What the rooms use of the live core and the live container, in one place.
#include "broadcast/ZunoLiveCore.h"
#include "broadcast/ZunoPlayerDelegate.h"
#include "danmaku/ZunoDanmakuCanvasView.h"
#include "live_container/ZunoBaseLiveViewDelegate.h"
#include "live_container/ZunoLiveRoomInterface.h"

using ZunoRoomControllerBase = ZunoLiveRoomInterface;
