#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "broadcast/LIVEVCSessionDelegate.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Value.h"
#include "platform/gfx/Geometry.h"
#include "platform/media/LiveSession.h"
#include "platform/ui/View.h"

class ZunoLivePreviewView;

// The one object of the system that talks to the live-streaming kit: configures a kit session
// for a broadcast with fixed audio and video values, attaches the preview, starts and stops the
// push, passes the anchor's switches on, and relays the kit's push states to its delegate.
// Called on the main thread.
class ZunoLiveVideoCore : public media::LiveSessionDelegate,
                          public std::enable_shared_from_this<ZunoLiveVideoCore> {
 public:
  // What the broadcast reads of the settings store (`isLiveVertical`, `barStateArray` of
  // ZunoLiveConfig). A provider set here answers instead of the store (tests, tools); null
  // puts the store back.
  struct SettingsInputs {
    bool isLiveVertical = false;
    std::vector<int64_t> barStateArray;
  };
  static void setSettingsProvider(std::function<SettingsInputs()> provider);
  // What the provider (or else the store) answers now.
  static SettingsInputs currentSettings();
  // The status bar's orientation when capture starts; by default the application's status bar.
  // Null puts the default back.
  static void setStatusBarOrientationProvider(std::function<media::InterfaceOrientation()> p);
  // What `disconnect` queues on the main queue: removing the shared HUD at once
  // (ProgressHUD's dismissWithoutAnimation unless replaced here; null puts it back).
  static void setHudDismisser(std::function<void()> dismiss);
  // Kit tuning for the next sessions (tools and tests ask for synthetic sources).
  static void setSessionOptions(media::LiveSessionOptions options);

  // The option tag of the front camera in `barStateArray`.
  static constexpr int64_t kFrontCameraTag = 152;

  static std::shared_ptr<ZunoLiveVideoCore> sharedinstance();

  // Makes and configures a new kit session that captures into `preview` (the picture is drawn
  // by a view put at the back of it). The push runs at the kit's fixed configuration (bit rate
  // and 25 frames a second) whatever the room's scene; the frame-rate argument is accepted and
  // not used. Answers false (no session; lastError() says why) when the kit refuses to start
  // capture because the orientation disagrees with the status bar.
  bool LiveInit(const std::string& rtmpUrl,
                std::shared_ptr<ui::View> preview,
                gfx::Size videoSize,
                int frameRate);
  // The same with any picture target (tools, tests).
  bool LiveInit(const std::string& rtmpUrl,
                std::shared_ptr<media::PreviewTarget> preview,
                gfx::Size videoSize,
                int frameRate);
  void LiveRelease();
  void connect();
  void disconnect();

  bool beautyFace() const;
  void setBeautyFace(bool on);
  double beautyLevel() const;
  void setBeautyLevel(double level);
  bool torch() const;
  void setTorch(bool on);
  bool mute() const;
  void setMute(bool mute);
  // The watermark is a view whose frame is in video pixels; it is burnt into the picture as it
  // looks, and follows it when it moves or changes. Null removes it.
  std::shared_ptr<ui::View> waterMarkView() const;
  void setWaterMarkView(std::shared_ptr<ui::View> view);
  // Renders the watermark view again now (it is also checked ten times a second).
  void refreshWaterMark();
  // A ready-made picture as the watermark (tools, tests).
  void setWaterMarkImage(std::shared_ptr<const media::WatermarkImage> image);

  // A tap at `point` in the preview's coordinates: focus and exposure there.
  void focuxAtPoint(gfx::Point point);
  // Toggles the camera between back and front; the argument is not read.
  void setCameraFront(bool front);

  const std::string& rtmpUrl() const { return rtmpUrl_; }
  std::shared_ptr<media::LiveSession> session() const { return session_; }
  std::weak_ptr<LIVEVCSessionDelegate> delegate() const { return delegate_; }
  void setDelegate(std::weak_ptr<LIVEVCSessionDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // A slot for the kit's debug information; nothing fills it.
  base::Value debugInfo;
  const std::string& lastError() const { return lastError_; }
  // Why the push last failed (state 4), as the kit tells it; empty without a session.
  media::PushFailureReport lastPushFailure() const;

  // The audio sample rate for a device model identifier ("iPhone9,1", "iPad6,3", "x86_64").
  static int audioSampleRateForModel(const std::string& model);
  // The fixed configuration of a broadcast.
  static media::LiveAudioConfiguration audioConfiguration();
  static media::LiveVideoConfiguration videoConfiguration(gfx::Size videoSize, bool landscape);

  // media::LiveSessionDelegate
  void liveSessionStateDidChange(media::LiveSession& session, media::LiveState state) override;

  ZunoLiveVideoCore() = default;

 private:
  std::string rtmpUrl_;
  std::shared_ptr<media::LiveSession> session_;
  std::weak_ptr<LIVEVCSessionDelegate> delegate_;
  std::string lastError_;
  std::shared_ptr<ZunoLivePreviewView> previewView_;
  std::shared_ptr<ui::View> waterMarkView_;
  std::shared_ptr<base::DispatchTimer> waterMarkTimer_;
  gfx::Rect waterMarkFrame_;
  double waterMarkAlpha_ = -1;
  bool waterMarkHidden_ = false;
};
