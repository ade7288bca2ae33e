#include "live_container/ZunoLiveViewController.h"

#include <cmath>
#include <mutex>
#include <utility>

#include "model/ZunoLiveConfig.h"
#include "model/ZunoLiveRoomMetaModel.h"
#include "platform/base/Clock.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Application.h"
#include "service/ZunoApi.h"
#include "service/ZunoLiveApi.h"
#include "service/ZunoReportManager.h"

namespace {

// Set by the shell and tests and read as the container shows its room, all on the main thread.
ZunoLiveViewController::RoomMaker& roomMaker() {
  static auto* maker = new ZunoLiveViewController::RoomMaker;
  return *maker;
}

}  // namespace

void ZunoLiveViewController::setRoomMaker(RoomMaker maker) {
  BASE_DCHECK_MAIN_THREAD();
  roomMaker() = std::move(maker);
}

std::shared_ptr<ZunoLiveRoomInterface> ZunoLiveViewController::makeRoom(bool vertical) {
  BASE_DCHECK_MAIN_THREAD();
  return roomMaker() ? roomMaker()(vertical) : nullptr;
}

ZunoLiveViewController::ZunoLiveViewController() {
  // The site has had the room on the air since the push address was handed out; the room
  // closes it when the app quits, but only once it has taken over (with the room meta). A quit
  // before that would leave it on the air with nobody to close it, so the start is given up
  // here. The token goes with this controller, so the block never outlives it.
  auto& center = base::NotificationCenter::defaultCenter();
  terminateObserver_ = base::ObserverToken(
      center, center.addObserver(this, ui::kApplicationWillTerminateNotification, nullptr,
                                 [this](const base::Notification&) {
                                   if (state_->phase() != ZunoBroadcastState::Phase::Presented)
                                     return;
                                   state_->moveTo(ZunoBroadcastState::Phase::Abandoned);
                                   auto& config = ZunoLiveConfig::sharedConfig();
                                   ZunoLiveApi::closeRoom(config.liveRoomId().value_or(""),
                                                          config.isLiveVertical());
                                 }));
}

ZunoLiveViewController::~ZunoLiveViewController() {
  if (viewController_)
    viewController_->removeBaseNotifications();
}

void ZunoLiveViewController::viewDidLoad() {
  BASE_DCHECK_MAIN_THREAD();
  view()->setBackgroundColor(gfx::Color::blackColor());
  showLiveItem();
}

void ZunoLiveViewController::showLiveItem() {
  BASE_DCHECK_MAIN_THREAD();
  auto& config = ZunoLiveConfig::sharedConfig();
  const bool vertical = config.isLiveVertical();
  std::shared_ptr<ZunoLiveRoomInterface> room = makeRoom(vertical);
  const std::string roomId = config.liveRoomId().value_or("");

  base::Value args = base::Value::dictionary();
  args.set("roomid", base::Value(roomId));
  args.set("starttime",
           base::Value(std::to_string(int64_t(std::floor(base::Clock::current().wallTime())))));
  ZunoReportManager::sendCustomReportWithEid(std::string("castnova_start_push"), args, true);

  std::weak_ptr<ZunoLiveViewController> weak =
      std::static_pointer_cast<ZunoLiveViewController>(shared_from_this());
  // The block hands the room on to the main thread and keeps no reference of its own: the
  // operation may be freed on its worker thread after the room has left the screen, and the
  // room's views must go on the main thread.
  auto held = std::make_shared<std::shared_ptr<ZunoLiveRoomInterface>>(std::move(room));
  ZunoApi::runBlockAtBackground([weak, held, roomId] {
    auto meta = ZunoApi::getLiveRoomMeta(roomId);
    auto item = meta ? meta->liveItem : nullptr;
    auto embed = [weak, room = std::exchange(*held, nullptr), item] {
      if (auto self = weak.lock())
        self->embed(room, item);
    };
    if (base::RunLoop::isMainThread())
      embed();
    else
      base::DispatchQueue::main()->async(std::move(embed));
  });
}

void ZunoLiveViewController::embed(std::shared_ptr<ZunoLiveRoomInterface> room,
                                   std::shared_ptr<ZunoLiveItem> item) {
  liveItem_ = std::move(item);
  // A start given up while the room meta was on its way (the app is quitting) has no room.
  if (!room || state_->phase() != ZunoBroadcastState::Phase::Presented)
    return;
  state_->moveTo(ZunoBroadcastState::Phase::Ready);
  room->setBroadcastState(state_);
  room->setLiveItem(liveItem_);
  viewController_ = room;
  addChildViewController(room);
  // Loading the room's view starts its broadcast, now that the room meta is in place.
  view()->addSubview(room->view());
  room->setDelegate(std::static_pointer_cast<ZunoLiveViewController>(shared_from_this()));
  room->didMoveToParentViewController(this);
  room->view()->setFrame(view()->bounds());
  room->view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  room->addBaseNotifications();
}

void ZunoLiveViewController::userLiveShowStopedWithData(const ZunoEndFigures& figures) {
  if (auto delegate = delegate_.lock())
    delegate->userLiveStopedWithData(figures);
}

void ZunoLiveViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  ui::Application::shared().setIdleTimerDisabled(true);
}

void ZunoLiveViewController::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  ui::Application::shared().setIdleTimerDisabled(false);
}

uint32_t ZunoLiveViewController::supportedInterfaceOrientations() const {
  return ZunoLiveConfig::sharedConfig().isLiveVertical() ? ui::InterfaceOrientationMaskPortrait
                                                         : ui::InterfaceOrientationMaskLandscape;
}

ui::InterfaceOrientation ZunoLiveViewController::preferredInterfaceOrientationForPresentation()
    const {
  return ZunoLiveConfig::sharedConfig().isLiveVertical() ? ui::InterfaceOrientation::Portrait
                                                         : ui::InterfaceOrientation::LandscapeRight;
}
