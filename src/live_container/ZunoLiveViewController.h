#pragma once

#include <functional>
#include <memory>
#include <string>

#include "live_container/ZunoBaseLiveViewDelegate.h"
#include "live_container/ZunoLiveRoomInterface.h"
#include "live_container/ZunoLiveViewDelegate.h"
#include "model/ZunoLiveItem.h"
#include "platform/base/NotificationCenter.h"
#include "platform/ui/ViewController.h"

// The screen the prepare screen presents for the whole of a broadcast. It reports the start of
// the push ("castnova_start_push", sent at once), loads the room meta on the background request
// queue and only then embeds the room for the broadcast's orientation (so the stream and the
// comment connection start with the room meta in place; without it the room runs all the same
// with none). It hands each delivery of the room's end figures on to its delegate (the room
// keeps the container alive until its end request has finished, so the second delivery is not
// lost when the presentation has already ended), holds the
// screen in the broadcast's orientation and keeps the device awake while shown. The room, not
// the container, ends the presentation. Main thread only.
class ZunoLiveViewController : public ui::ViewController, public ZunoBaseLiveViewDelegate {
 public:
  // Makes the room for a portrait (true) or landscape broadcast. The rooms live in a library
  // above this one, so the app shell installs the maker at start-up.
  using RoomMaker = std::function<std::shared_ptr<ZunoLiveRoomInterface>(bool vertical)>;
  static void setRoomMaker(RoomMaker maker);
  // The room the installed maker makes (null without one: the container then stays black).
  static std::shared_ptr<ZunoLiveRoomInterface> makeRoom(bool vertical);

  ZunoLiveViewController();
  ~ZunoLiveViewController() override;
  std::string className() const override { return "ZunoLiveViewController"; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  bool shouldAutorotate() const override { return true; }
  uint32_t supportedInterfaceOrientations() const override;
  ui::InterfaceOrientation preferredInterfaceOrientationForPresentation() const override;
  bool prefersStatusBarHidden() const override { return true; }

  void showLiveItem();
  // ZunoBaseLiveViewDelegate
  void userLiveShowStopedWithData(const ZunoEndFigures& figures) override;

  // The state of the broadcast the prepare screen started, in `Presented`; before the view
  // loads. A container shown on its own makes one of its own.
  void setBroadcastState(std::shared_ptr<ZunoBroadcastState> state) {
    if (state && state->phase() == ZunoBroadcastState::Phase::Presented)
      state_ = std::move(state);
  }
  const std::shared_ptr<ZunoBroadcastState>& broadcastState() const { return state_; }
  void setDelegate(std::weak_ptr<ZunoLiveViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  std::shared_ptr<ZunoLiveRoomInterface> viewController() const { return viewController_; }
  std::shared_ptr<ZunoLiveItem> liveItem() const { return liveItem_; }

 private:
  void embed(std::shared_ptr<ZunoLiveRoomInterface> room, std::shared_ptr<ZunoLiveItem> item);

  std::shared_ptr<ZunoLiveRoomInterface> viewController_;
  std::shared_ptr<ZunoLiveItem> liveItem_;
  std::weak_ptr<ZunoLiveViewDelegate> delegate_;
  std::shared_ptr<ZunoBroadcastState> state_ =
      std::make_shared<ZunoBroadcastState>(ZunoBroadcastState::Phase::Presented);
  base::ObserverToken terminateObserver_;
};
