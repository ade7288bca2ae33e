#pragma once

// The tab panel's title bar and the fan-medal ranking's row come from the room panels library;
// until it is in the tree, the small stand-ins of this library declare the same names (and
// switch themselves off once the real headers exist).
#if __has_include("iPhone/Live/Panels/ZunoLiveTabTopBar.h")
#include "iPhone/Live/Panels/ZunoLiveFansCell.h"
#include "iPhone/Live/Panels/ZunoLiveTabTopBar.h"
#else
#include "iPhone/Live/Controller/ControllerTab/ZunoTabStandIns.h"
#endif
