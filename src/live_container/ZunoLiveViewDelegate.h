#pragma once

#include "platform/base/Value.h"

// The prepare screen's side of the live container: it hears every delivery of a broadcast's end
// figures ("time" and "viewer" texts, "fans" and "rcost" numbers never below 0).
class ZunoLiveViewDelegate {
 public:
  virtual ~ZunoLiveViewDelegate() = default;
  virtual void userLiveStopedWithData(const base::Value& figures) = 0;
};
