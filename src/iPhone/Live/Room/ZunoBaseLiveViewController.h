#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "iPhone/Live/Room/ZunoRoomLinks.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Geometry.h"
#include "platform/media/CallCenter.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/View.h"
#include "model/ZunoLiveItem.h"

// The common base of the portrait and the landscape broadcasting room; never shown by itself.
// It owns the broadcast facade (ZunoLiveCore) for one broadcast and starts the stream when its
// view loads, with the video size of the scene type and orientation; answers the facade about
// the comment server and the room; watches the application's life cycle, phone calls and
// audio-route changes; turns a tap on the picture into a focus point with a focus box; closes
// the room on the server and releases the stream at the teardown; and computes the end figures
// ("time", "viewer", "fans", "rcost") that both rooms deliver twice through their delegate.
//
// One end per broadcast: the first end path to claim the end (claimEnd) sets a latch, after
// which every other end path, reachability reaction, reconnect and restoreLiveState does
// nothing, and the teardown runs at most once. Main thread only; call events and route changes
// arriving on other threads are moved to it.
//
// Called by the live container in this order: setLiveItem, the view is loaded, setDelegate,
// addBaseNotifications; removeBaseNotifications when it goes (the room's own destructor too).
class ZunoBaseLiveViewController : public ZunoRoomControllerBase,
                                   public ZunoPlayerDelegate,
                                   public LIVEVCSessionDelegate,
                                   public ui::GestureRecognizerDelegate {
 public:
  static constexpr double kFocusBoxSize = 150;
  static constexpr const char* kHeadphoneTip = "插上耳机后观众听不到背景音乐哦";

  ZunoBaseLiveViewController();
  ~ZunoBaseLiveViewController() override;

  void viewDidLoad() override;

  // ---- the container's side
  void setLiveItem(std::shared_ptr<ZunoLiveItem> item);
  std::shared_ptr<ZunoLiveItem> liveItem() const { return liveItem_; }
  void setDelegate(std::weak_ptr<ZunoBaseLiveViewDelegate> delegate);
  std::shared_ptr<ZunoBaseLiveViewDelegate> delegate() const { return delegate_.lock(); }
  void addBaseNotifications();
  void removeBaseNotifications();

  // ---- the stream
  void initLiveStream();
  gfx::Size liveVideoSize() const;
  int64_t liveBitRate() const;
  static gfx::Size liveVideoSize(uint64_t clearType, bool vertical);
  static int64_t liveBitRate(uint64_t clearType);
  const std::shared_ptr<ZunoLiveCore>& liveCore() const { return liveCore_; }
  // The size the stream was started with: the one rule for mapping the room's points to the
  // pushed picture (the topic watermark), whatever the settings say later.
  gfx::Size startedVideoSize() const { return startedVideoSize_; }

  // ---- life-cycle hooks (the rooms fill the empty ones)
  virtual void didEnterBackgroundNotification() {}
  virtual void applicationWillEnterForeground() {}
  void applicationWillTerminate();
  void applicationDidRecieveCall();
  void outputDeviceChanged(const base::Value& userInfo);
  virtual void restoreLiveState() {}
  // The base teardown: close the room on the server, release the facade and the music, report
  // the end. Runs once; later calls do nothing.
  virtual void disconnnectLiveStream();
  void closeLiveRoom();
  bool hasTornDown() const { return tornDown_; }

  // ---- one end per broadcast
  // Answers true for the first end path of the broadcast and false for every later one.
  bool claimEnd();
  bool hasEnded() const { return ended_; }

  // ---- focus
  virtual void singleTapView(ui::GestureRecognizer& recognizer);
  void runBoxAnimationOnView(const std::shared_ptr<ui::View>& box, gfx::Point point);
  const std::shared_ptr<ui::View>& focusBox() const { return focusBox_; }
  const std::shared_ptr<ui::GestureRecognizer>& tapRecognizer() const { return tap_; }
  // Touches on these exact classes never reach the room's recognisers.
  static bool touchFilterAccepts(const std::string& className);
  bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& recognizer,
                                           const ui::Touch& touch) override;

  // ---- end figures (the same in both rooms)
  void requestStartScore();
  void requestEndScore();
  // Builds and delivers the first figures ("fans" and "rcost" 0), then asks for the end score.
  void showEndLivePanelDataView();
  // The peak viewer count as count text ("0" before any count).
  std::string currentLiveMaxAudience() const;
  // A viewer count: kept as the running peak.
  void recordAudience(const base::Value& count);
  const base::Value& endLiveDict() const { return endLiveDict_; }
  bool startScoreKnown() const { return startScoreKnown_; }

  // ---- ZunoPlayerDelegate
  std::string danmakuServerPath() override;
  base::Value danmakuServerPort() override;
  int64_t roomLiveID() override;

  // ---- LIVEVCSessionDelegate
  void LiveConnectionStatusChanged(uint64_t state) override { (void)state; }

  // The "%lld" text of an integer-looking value (a number, or a decimal text).
  static int64_t integerOf(const base::Value& value);

 protected:
  // The elapsed live time for "time" (empty when the room has no status bar).
  virtual std::string livePlayTimeText() const { return {}; }
  // Runs first in showEndLivePanelDataView (the rooms switch the music panel's observers off).
  virtual void willDeliverEndFigures() {}
  void deliverEndFigures();

 private:
  void callEvent(media::CallState state);
  void createFocusBox();

  std::shared_ptr<ZunoLiveItem> liveItem_;
  std::shared_ptr<ZunoLiveCore> liveCore_;
  std::weak_ptr<ZunoBaseLiveViewDelegate> delegate_;
  std::unique_ptr<media::CallCenter> callCenter_;
  std::shared_ptr<ui::View> focusBox_;
  std::shared_ptr<ui::GestureRecognizer> tap_;
  std::vector<base::ObserverToken> baseObservers_;
  base::ObserverToken becomeActiveObserver_;

  base::Value endLiveDict_ = base::Value::dictionary();
  int64_t startFans_ = 0;
  int64_t startRcost_ = 0;
  bool startScoreKnown_ = false;
  std::optional<int64_t> peakAudience_;
  std::string peakAudienceText_;
  bool ended_ = false;
  bool tornDown_ = false;
  gfx::Size startedVideoSize_;
};
