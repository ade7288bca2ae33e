#pragma once

#include <memory>
#include <string>

#include "iPhone/Live/Controller/ZunoLiveRoomInterface.h"
#include "iUniversal/Live/LIVEVCSessionDelegate.h"
#include "iUniversal/Live/ZunoLiveCore.h"
#include "iUniversal/Live/ZunoPlayerDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

// The plainest room that runs a broadcast: the live core's picture with the flying comments,
// the push state and viewer count along the top and a "关闭直播" button. Closing closes the
// room at the site, releases the live core, sends the end figures (first with no new fans and
// points, then once the room information has come back with the differences) and ends the
// presentation. The container embeds it until the live-room screens install their rooms.
// Main thread only.
class ZunoLiveSimpleRoom : public ZunoLiveRoomInterface,
                           public ZunoPlayerDelegate,
                           public LIVEVCSessionDelegate {
 public:
  ZunoLiveSimpleRoom() = default;
  std::string className() const override { return "ZunoLiveSimpleRoom"; }
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

  // ZunoLiveRoomInterface
  void setLiveItem(std::shared_ptr<ZunoLiveItem> item) override { liveItem_ = std::move(item); }
  void setDelegate(std::weak_ptr<ZunoBaseLiveViewDelegate> delegate) override {
    delegate_ = std::move(delegate);
  }

  // The video size of the broadcast: 720 x 1280 for scene type 201, else 480 x 860, turned for
  // landscape.
  static gfx::Size liveVideoSize();
  // "HH:MM:SS" of a number of seconds.
  static std::string elapsedText(double seconds);
  void closeLive();

  // ZunoPlayerDelegate
  std::string danmakuServerPath() override;
  base::Value danmakuServerPort() override;
  int64_t roomLiveID() override;
  void audienceDidChange(const base::Value& count) override;
  // LIVEVCSessionDelegate
  void LiveConnectionStatusChanged(uint64_t state) override;

  const std::shared_ptr<ZunoLiveCore>& liveCore() const { return liveCore_; }
  std::shared_ptr<ui::Button> closeButton() const { return closeBtn_; }
  std::shared_ptr<ui::Label> stateLabel() const { return stateLbl_; }
  uint64_t pushState() const { return pushState_; }

 private:
  std::shared_ptr<ZunoLiveItem> liveItem_;
  std::weak_ptr<ZunoBaseLiveViewDelegate> delegate_;
  std::shared_ptr<ZunoLiveCore> liveCore_;
  std::shared_ptr<ui::Label> stateLbl_;
  std::shared_ptr<ui::Button> closeBtn_;
  uint64_t pushState_ = 0;
  int64_t viewers_ = 0;
  int64_t peakViewers_ = 0;
  double startTime_ = 0;
  int64_t startFans_ = 0;
  int64_t startRcost_ = 0;
  bool closed_ = false;
};
