#pragma once

// The live container's side of a room, declared here only while the container is not in the
// tree (see ZunoRoomLinks.h).
#if !__has_include("iPhone/Live/Controller/ZunoBaseLiveViewDelegate.h")

#include "platform/base/Value.h"
#include "platform/ui/ViewController.h"

// A room sends its end figures here (twice per broadcast: first with no new fans and points,
// then with the site's values).
class ZunoBaseLiveViewDelegate {
 public:
  virtual ~ZunoBaseLiveViewDelegate() = default;
  virtual void userLiveShowStopedWithData(const base::Value& figures) = 0;
};

#endif
