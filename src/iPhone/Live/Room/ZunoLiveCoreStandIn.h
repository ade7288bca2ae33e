#pragma once

// A stand-in for the room broadcast facade, used only while the real one is not in the tree
// (see ZunoRoomLinks.h). It drives the shared video core and forwards the room events, with the
// real facade's names; it has no comment overlay of its own and sends no heartbeat.
#if !__has_include("iUniversal/Live/ZunoLiveCore.h")

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "iUniversal/Live/LIVEVCSessionDelegate.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

// What a live room answers to the facade and hears from it, on the main thread.
class ZunoPlayerDelegate {
 public:
  virtual ~ZunoPlayerDelegate() = default;
  virtual std::string danmakuServerPath() = 0;
  virtual base::Value danmakuServerPort() = 0;
  virtual int64_t roomLiveID() = 0;
  virtual void audienceDidChange(const base::Value& count) { (void)count; }
  virtual void didReceiveGift(const base::Value& userInfo) { (void)userInfo; }
  virtual void lordEnter(const base::Value& userInfo) { (void)userInfo; }
  virtual void recieveDanmu(const base::Value& userInfo) { (void)userInfo; }
  virtual void eventWebLiveRoomCutOff(const std::string& msg) { (void)msg; }
  virtual void eventAfterPlayingEnd(const std::string& msg) { (void)msg; }
  virtual void eventAfterCuttingOff(const std::string& msg) { (void)msg; }
  virtual void eventAfterLockingRoom(const std::string& msg) { (void)msg; }
};

class ZunoLiveCore : public LIVEVCSessionDelegate,
                     public std::enable_shared_from_this<ZunoLiveCore> {
 public:
  static std::shared_ptr<ZunoLiveCore> initCoreWithPlayerDelegate(
      std::weak_ptr<ZunoPlayerDelegate> delegate,
      std::weak_ptr<LIVEVCSessionDelegate> sessionDelegate);

  bool initLiveWith(const std::string& rtmpUrl,
                    gfx::Size videoSize,
                    uint64_t bitRate,
                    uint64_t frameRate);
  void startLive();
  void releaseLive();
  void releaseCore();
  void setLiveMute(bool mute);
  void openTorch(bool on);
  void useCamera(bool front);

  const std::shared_ptr<ui::View>& view() const { return view_; }
  const std::shared_ptr<ui::View>& danmakuView() const { return danmakuView_; }
  std::weak_ptr<ZunoPlayerDelegate> delegate() const { return delegate_; }
  std::weak_ptr<LIVEVCSessionDelegate> sessionDelegate() const { return sessionDelegate_; }

  void LiveConnectionStatusChanged(uint64_t state) override;

  ZunoLiveCore() = default;

 private:
  void observe(const char* name, void (ZunoLiveCore::*handler)(const base::Value& info));
  void onlineChanged(const base::Value& info);
  void giftArrived(const base::Value& info);
  void cutOff(const base::Value& info);
  void playingEnd(const base::Value& info);
  void cuttingOff(const base::Value& info);
  void lockingRoom(const base::Value& info);

  std::shared_ptr<ui::View> view_;
  std::shared_ptr<ui::View> danmakuView_;
  std::weak_ptr<ZunoPlayerDelegate> delegate_;
  std::weak_ptr<LIVEVCSessionDelegate> sessionDelegate_;
  std::vector<base::ObserverToken> subscriptions_;
};

#endif
