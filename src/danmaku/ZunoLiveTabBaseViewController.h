#pragma once

#include "platform/ui/ViewController.h"

// The base of every page of the room's slide-in tab panel (the interaction page and the ranking
// pages). It adds no state; the two hooks are there for pages that want to know when the panel
// shows or hides them, and nothing calls them yet.
class ZunoLiveTabBaseViewController : public ui::ViewController {
 public:
  virtual void childViewDidAppear() {}
  virtual void childViewDidDisAppear() {}
};
