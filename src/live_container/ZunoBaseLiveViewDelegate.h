#pragma once

#include "model/ZunoEndFigures.h"

// The live container's side of a room: a room sends its end figures here (twice per broadcast:
// first with no new fans and points, then with the site's values).
class ZunoBaseLiveViewDelegate {
 public:
  virtual ~ZunoBaseLiveViewDelegate() = default;
  virtual void userLiveShowStopedWithData(const ZunoEndFigures& figures) = 0;
};
