#pragma once

#include "model/ZunoEndFigures.h"

// The prepare screen's side of the live container: it hears every delivery of a broadcast's end
// figures (`fans` and `rcost` never below 0).
class ZunoLiveViewDelegate {
 public:
  virtual ~ZunoLiveViewDelegate() = default;
  virtual void userLiveStopedWithData(const ZunoEndFigures& figures) = 0;
};
