#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "broadcast/LIVEVCSessionDelegate.h"
#include "broadcast/ZunoPlayerDelegate.h"
#include "danmaku/ZunoDanmakuRoomObserver.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Timer.h"
#include "platform/gfx/Geometry.h"
#include "platform/media/LiveTypes.h"
#include "platform/ui/View.h"

class ZunoDanmakuCanvasView;

// Posted by the comment display panels once they have written "hideDanmaku"; the live core
// hides or shows its overlay to match.
inline constexpr const char* ZunoLiveHideDanmuNotification = "ZunoLiveHideDanmuNotification";

// The room broadcast facade: joins, for one broadcast, the broadcast engine front
// (ZunoLiveVideoCore), the flying-comment overlay and the room events of the broadcast's own
// comment connection, which it hears as that connection's room observer. A live room makes one,
// puts view() at the back of its own view and drives it in this order:
//
//   auto core = ZunoLiveCore::initCoreWithPlayerDelegate(room, room);
//   room->view()->insertSubview(core->view(), 0);
//   core->initLiveWith(rtmpUrl, videoSize, 30);           // capture into view(), listen
//   core->startLive();                                    // push, heartbeat, comments, tick
//   ...
//   core->releaseLive();                                  // the broadcast's work ends
//   core->releaseCore();                                  // both delegates dropped
//
// Comments reach the overlay in batches: the first comment after the previous batch opens a
// window, 0.5 s later its first 12 comments go to the overlay in arrival order and the rest are
// dropped. The overlay ticks every 0.5 s with frame numbers 0, 1, 2... counted from startLive.
// Push states (1 connecting, 2 pushing, 3 stopped, 4 error) go unchanged to the session
// delegate. Room events go to the player delegate; a handler whose delegate is gone drops the
// event. releaseLive() stops the push, capture, overlay, tick and heartbeat, ends every
// subscription and drops a batch still open, so nothing of this broadcast arrives later.
// One facade serves one broadcast. Main thread only; its timers and observers hold it weakly.
class ZunoLiveCore : public LIVEVCSessionDelegate,
                     public ZunoDanmakuRoomObserver,
                     public std::enable_shared_from_this<ZunoLiveCore> {
 public:
  static constexpr double kBatchWindow = 0.5;
  static constexpr size_t kBatchLimit = 12;
  static constexpr double kFrameTick = 0.5;

  static std::shared_ptr<ZunoLiveCore> initCoreWithPlayerDelegate(
      std::weak_ptr<ZunoPlayerDelegate> delegate,
      std::weak_ptr<LIVEVCSessionDelegate> sessionDelegate);

  // Prepares the engine (capture into view()) and subscribes to the room events. Answers false
  // when the kit refused to start capture (the orientation disagrees with the status bar); the
  // subscriptions are made all the same. The push runs at the kit's fixed bit rate; the frame
  // rate is not used.
  bool initLiveWith(const std::string& rtmpUrl, gfx::Size videoSize, uint64_t frameRate);
  void startLive();
  void releaseLive();
  void releaseCore();
  // Stops the push and the overlay and tells the room the broadcast ended ("").
  void stopLive();

  void setLiveMute(bool mute);
  void openTorch(bool on);
  // Toggles between the back and the front camera; the argument is not read.
  void useCamera(bool front);
  void addCustomView(std::shared_ptr<ui::View> view);

  // The rest of what the room asks of the engine while it broadcasts.
  // Pushes again to the address initLiveWith was given (nothing while a push is under way).
  void connectPush();
  // Stops the push; capture goes on.
  void disconnectPush();
  // Why the push last failed, as the kit tells it (ZunoLiveVideoCore::lastPushFailure).
  media::PushFailureReport lastPushFailure() const;
  void focusAtPoint(gfx::Point point);
  bool beautyFace() const;
  // Switches the beauty filter on for a level above 0 (off at 0), then sets the level.
  void applyBeauty(double level);
  // The view burnt into the pushed picture (the topic watermark); null for none.
  std::shared_ptr<ui::View> waterMarkView() const;
  void setWaterMarkView(std::shared_ptr<ui::View> view);
  // Renders the watermark again at once (after it moved).
  void refreshWaterMark();

  const std::shared_ptr<ui::View>& view() const { return view_; }
  const std::shared_ptr<ZunoDanmakuCanvasView>& danmakuView();
  std::weak_ptr<ZunoPlayerDelegate> delegate() const { return delegate_; }
  std::weak_ptr<LIVEVCSessionDelegate> sessionDelegate() const { return sessionDelegate_; }
  bool isTicking() const { return tick_ != nullptr; }
  size_t openBatchSize() const { return batch_.size(); }
  // Comments dropped because their batch was full, over the core's life.
  uint64_t droppedComments() const { return droppedComments_; }

  // LIVEVCSessionDelegate
  void LiveConnectionStatusChanged(uint64_t state) override;
  void liveDetectedThroughput(int64_t throughput, int64_t videoRate) override;

  // ZunoDanmakuRoomObserver: the events of this broadcast's comment connection, between
  // initLiveWith and releaseLive. Overlay comments go to the overlay's batch; every other event
  // goes to the player delegate as it came.
  void onRoomEvent(const ZunoRoomEvent& event) override;

  ZunoLiveCore() = default;
  ~ZunoLiveCore() override;

 private:
  void subscribe();
  // The delegate while the core listens (between initLiveWith and releaseLive), else null.
  std::shared_ptr<ZunoPlayerDelegate> roomDelegate() const;
  void addComment(const std::string& comment);
  void flushBatch();
  void frameTick();
  void applyHiddenSetting();

  std::shared_ptr<ui::View> view_;
  std::shared_ptr<ZunoDanmakuCanvasView> danmakuView_;
  std::weak_ptr<ZunoPlayerDelegate> delegate_;
  std::weak_ptr<LIVEVCSessionDelegate> sessionDelegate_;
  std::vector<base::ObserverToken> subscriptions_;
  bool listening_ = false;
  std::vector<std::string> batch_;
  uint64_t droppedComments_ = 0;
  base::DelayedCall batchClose_;
  std::shared_ptr<base::Timer> tick_;
  int64_t frameNumber_ = 0;
};
