#pragma once

// What the rooms use of the live core and the live container, in one place.
#include "danmaku/ZunoDanmakuCanvasView.h"
#include "iPhone/Live/Controller/ZunoBaseLiveViewDelegate.h"
#include "iPhone/Live/Controller/ZunoLiveRoomInterface.h"
#include "iUniversal/Live/ZunoLiveCore.h"
#include "iUniversal/Live/ZunoPlayerDelegate.h"

using ZunoRoomControllerBase = ZunoLiveRoomInterface;
