#pragma once

// What the rooms use of the live core and the live container. Until those land in the tree the
// room builds on the small stand-ins of this library (ZunoLiveCoreStandIn.h and
// ZunoRoomContainerStandIn.h), which declare the same names; once the real headers exist the
// stand-ins switch themselves off and the rooms build on the real classes, unchanged.
#if __has_include("iUniversal/Live/ZunoLiveCore.h")
#include "danmaku/ZunoDanmakuCanvasView.h"
#include "iUniversal/Live/ZunoLiveCore.h"
#include "iUniversal/Live/ZunoPlayerDelegate.h"
#else
#include "iPhone/Live/Room/ZunoLiveCoreStandIn.h"
#endif

#if __has_include("iPhone/Live/Controller/ZunoLiveRoomInterface.h")
#include "iPhone/Live/Controller/ZunoBaseLiveViewDelegate.h"
#include "iPhone/Live/Controller/ZunoLiveRoomInterface.h"
using ZunoRoomControllerBase = ZunoLiveRoomInterface;
#else
#include "iPhone/Live/Room/ZunoRoomContainerStandIn.h"
using ZunoRoomControllerBase = ui::ViewController;
#endif
