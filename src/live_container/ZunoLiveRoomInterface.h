#pragma once

#include <functional>
#include <memory>

#include "live_container/ZunoBaseLiveViewDelegate.h"
#include "model/ZunoBroadcastState.h"
#include "model/ZunoLiveItem.h"
#include "platform/ui/ViewController.h"

// What the live container needs of the room it embeds: the room meta, the container as the
// room's delegate, and the room's application, call and audio-route observers. The room starts
// its broadcast when its view loads and ends the presentation itself.
class ZunoLiveRoomInterface : public ui::ViewController {
 public:
  virtual void setLiveItem(std::shared_ptr<ZunoLiveItem> item) = 0;
  // The broadcast's state, moved to `Ready`: the room takes it over and moves it on to the end.
  virtual void setBroadcastState(std::shared_ptr<ZunoBroadcastState> state) = 0;
  virtual void setDelegate(std::weak_ptr<ZunoBaseLiveViewDelegate> delegate) = 0;
  virtual void addBaseNotifications() {}
  virtual void removeBaseNotifications() {}
  // The app's window was asked to close. A room on the air takes the request over and answers
  // true: it asks the anchor as its own close button does; once the anchor confirms, it ends
  // the broadcast and then runs `close` (which ends the app as a close outside a broadcast
  // does); if the anchor stays on the air, nothing more happens. Any other room answers false.
  virtual bool holdCloseRequest(std::function<void()> close) {
    (void)close;
    return false;
  }
};
