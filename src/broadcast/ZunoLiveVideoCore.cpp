/*
 * Builds and drives the single kit session of a broadcast, on the main thread. Process-wide hooks
 * let tests and tools replace the settings store, the status-bar orientation, the HUD dismissal
 * and the kit options. LiveInit reads these hooks, derives fixed audio and video configurations,
 * and keeps the session only when capture starts. connect and disconnect start and stop the push
 * on that session, and the switch setters forward to it and do nothing without one. A main-queue
 * timer re-renders the watermark view into the picture whenever its frame, alpha or visibility
 * changes, and kit state reports reach the delegate only from the current session.
 */
#include "broadcast/ZunoLiveVideoCore.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "broadcast/ZunoLivePreviewView.h"
#include "model/ZunoLiveConfig.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/Log.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/ImageContext.h"
#include "platform/ui/Application.h"
#include "uikit/ProgressHUD.h"

namespace {

// Set by the shell, tools and tests and read as a broadcast starts and stops, all on the main
// thread, as the core itself: checked there, no lock.
struct Hooks {
  std::function<ZunoLiveVideoCore::SettingsInputs()> settings;
  std::function<media::InterfaceOrientation()> orientation;
  std::function<void()> dismissHud;
  media::LiveSessionOptions options;
};

Hooks& hooks() {
  // Heap-allocated and never deleted, so the hooks stay usable even while other statics are
  // destroyed at exit.
  static Hooks* h = new Hooks;
  return *h;
}

std::string machineModel() {
  // Zero-initialised; the machine field gives the model identifier handed to
  // audioSampleRateForModel, and a failed uname returns the empty string, which gets 44100.
  utsname u{};
  if (uname(&u) != 0)
    return {};
  return u.machine;
}

}  // namespace

void ZunoLiveVideoCore::setSettingsProvider(std::function<SettingsInputs()> provider) {
  BASE_DCHECK_MAIN_THREAD();
  hooks().settings = std::move(provider);
}

ZunoLiveVideoCore::SettingsInputs ZunoLiveVideoCore::currentSettings() {
  BASE_DCHECK_MAIN_THREAD();
  // A set provider answers alone, and the store is not read at all then.
  if (hooks().settings)
    return hooks().settings();
  // The settings store: the broadcast's orientation and the stored option tags.
  SettingsInputs in;
  const auto& config = ZunoLiveConfig::sharedConfig();
  in.isLiveVertical = config.isLiveVertical();
  // Only numeric entries of the stored array are kept, so a non-array value or stray non-number
  // items give a shorter or empty tag list rather than a failure.
  const base::Value tags = config.barStateArray();
  if (tags.isArray())
    for (const auto& tag : tags.arrayItems())
      if (tag.isNumber())
        in.barStateArray.push_back(tag.intValue());
  return in;
}

void ZunoLiveVideoCore::setStatusBarOrientationProvider(
    std::function<media::InterfaceOrientation()> p) {
  BASE_DCHECK_MAIN_THREAD();
  hooks().orientation = std::move(p);
}

void ZunoLiveVideoCore::setHudDismisser(std::function<void()> dismiss) {
  BASE_DCHECK_MAIN_THREAD();
  hooks().dismissHud = std::move(dismiss);
}

void ZunoLiveVideoCore::setSessionOptions(media::LiveSessionOptions options) {
  BASE_DCHECK_MAIN_THREAD();
  hooks().options = std::move(options);
}

std::shared_ptr<ZunoLiveVideoCore> ZunoLiveVideoCore::sharedinstance() {
  static std::shared_ptr<ZunoLiveVideoCore> instance = std::make_shared<ZunoLiveVideoCore>();
  return instance;
}

int ZunoLiveVideoCore::audioSampleRateForModel(const std::string& model) {
  // "<prefix><major>,<minor>": newer phones (major above 7) and tablets (5 and up) record at
  // 48 kHz.
  auto major = [&](size_t prefixLength) -> int {
    // Parses the decimal digits between the prefix and the first comma after it; a missing comma,
    // an empty number or any non-digit gives -1, and the n > 100000 check returns before another
    // digit could overflow int. Example: "iPhone9,1" reads 9 after the six-letter prefix, above 7,
    // so 48000; "iPad4,1" reads 4, below 5, so 44100.
    const size_t comma = model.find(',', prefixLength);
    if (comma == std::string::npos || comma == prefixLength)
      return -1;
    int n = 0;
    for (size_t i = prefixLength; i < comma; ++i) {
      if (model[i] < '0' || model[i] > '9' || n > 100000)
        return -1;
      n = n * 10 + (model[i] - '0');
    }
    return n;
  };
  // rfind at position 0 is a prefix test; a model such as "x86_64" matches neither prefix and gets
  // 44100.
  if (model.rfind("iPhone", 0) == 0 && major(6) > 7)
    return 48000;
  if (model.rfind("iPad", 0) == 0 && major(4) >= 5)
    return 48000;
  return 44100;
}

media::LiveAudioConfiguration ZunoLiveVideoCore::audioConfiguration() {
  media::LiveAudioConfiguration audio;
  audio.numberOfChannels = 2;
  audio.audioBitRate = 64000;
  audio.audioSampleRate = audioSampleRateForModel(machineModel());
  return audio;
}

media::LiveVideoConfiguration ZunoLiveVideoCore::videoConfiguration(gfx::Size size,
                                                                    bool landscape) {
  media::LiveVideoConfiguration video;
  // Rounded to whole pixels; when called from LiveInit each side is already limited to 16..4096,
  // so the values fit an int.
  video.videoWidth = int(std::lround(size.width));
  video.videoHeight = int(std::lround(size.height));
  // The target is 1200 × 1024 bits per second, with the maximum twice and the minimum half of it.
  video.videoBitRate = 1228800;
  video.videoMaxBitRate = 2457600;
  video.videoMinBitRate = 614400;
  video.videoFrameRate = 25;
  // At 25 frames a second, a keyframe interval of 50 frames is two seconds.
  video.videoMaxKeyframeInterval = 50;
  video.landscape = landscape;
  video.sessionPreset = media::CaptureSessionPreset::Preset720x1280;
  video.adaptiveBitRate = false;
  return video;
}

bool ZunoLiveVideoCore::LiveInit(const std::string& rtmpUrl,
                                 std::shared_ptr<media::PreviewTarget> preview,
                                 gfx::Size videoSize,
                                 int frameRate) {
  (void)frameRate;  // the fixed configuration applies
  BASE_DCHECK_MAIN_THREAD();
  const SettingsInputs settings = currentSettings();
  // Copied, so later setSessionOptions calls affect only later sessions.
  media::LiveSessionOptions options = hooks().options;
  if (hooks().orientation) {
    // Passed as a callable rather than a value, so the orientation is read whenever the session
    // calls it, not once here.
    options.interfaceOrientation = hooks().orientation;
  } else {
    options.interfaceOrientation = [] {
      return media::InterfaceOrientation(int(ui::Application::shared().statusBarOrientation()));
    };
  }
  // A second LiveInit first releases the previous session along with its preview view and
  // watermark timer.
  if (session_)
    LiveRelease();
  lastError_.clear();
  // Sizes outside what an encoder takes are refused rather than crashing the kit.
  if (!(videoSize.width >= 16 && videoSize.height >= 16 && videoSize.width <= 4096 &&
        videoSize.height <= 4096)) {
    lastError_ = "video size out of range";
    return false;
  }
  auto session = media::LiveSession::make(
      audioConfiguration(), videoConfiguration(videoSize, !settings.isLiveVertical), options);
  const auto& tags = settings.barStateArray;
  // The front-camera tag in the stored options selects the front camera before capture starts;
  // without it, the kit's default position stands.
  if (std::find(tags.begin(), tags.end(), kFrontCameraTag) != tags.end())
    session->setCaptureDevicePosition(media::CaptureDevicePosition::Front);
  // A weak reference, so the session does not keep the core alive.
  session->setDelegate(weak_from_this());
  session->setPreView(std::move(preview));
  rtmpUrl_ = rtmpUrl;
  // On failure the local session is dropped and session_ stays null, so connect and every switch
  // then do nothing.
  if (!session->setRunning(true)) {
    lastError_ = session->lastError();
    base::Log::write("live: " + lastError_);
    return false;
  }
  session_ = std::move(session);
  return true;
}

bool ZunoLiveVideoCore::LiveInit(const std::string& rtmpUrl,
                                 std::shared_ptr<ui::View> preview,
                                 gfx::Size videoSize,
                                 int frameRate) {
  std::shared_ptr<ZunoLivePreviewView> picture;
  if (preview) {
    // The picture view fills the given view's bounds and follows its size through the mask. It
    // lets touches through, and sits at index 0, behind the existing subviews.
    picture = ZunoLivePreviewView::make(preview->bounds());
    picture->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    picture->setUserInteractionEnabled(false);
    preview->insertSubview(picture, 0);
  }
  // A null preview view becomes a null target. On failure the picture view is removed again,
  // leaving the caller's view as it was.
  if (!LiveInit(rtmpUrl, std::shared_ptr<media::PreviewTarget>(picture), videoSize, frameRate)) {
    if (picture)
      picture->removeFromSuperview();
    return false;
  }
  // Stored only after success, so LiveRelease removes exactly the view that belongs to the running
  // session.
  previewView_ = picture;
  return true;
}

void ZunoLiveVideoCore::LiveRelease() {
  // The watermark timer and view go first, so no refresh runs against a session being torn down;
  // without a session the watermark and preview are still cleared.
  if (waterMarkTimer_)
    waterMarkTimer_->cancel();
  waterMarkTimer_.reset();
  waterMarkView_.reset();
  if (previewView_)
    previewView_->removeFromSuperview();
  previewView_.reset();
  if (!session_)
    return;
  // Capture is stopped before the last reference here is dropped.
  session_->setRunning(false);
  session_.reset();
}

media::PushFailureReport ZunoLiveVideoCore::lastPushFailure() const {
  return session_ ? session_->lastPushFailure() : media::PushFailureReport{};
}

void ZunoLiveVideoCore::connect() {
  if (!session_)
    return;
  // The kit ignores this while a push is already under way (connecting or pushing); after a
  // disconnect it publishes again at once, even before the stop has been reported.
  session_->startLive({rtmpUrl_});
}

void ZunoLiveVideoCore::disconnect() {
  if (!session_)
    return;
  session_->stopLive();
  // The HUD is dismissed on a later turn of the main queue, not inside this call.
  base::DispatchQueue::main()->async([] {
    BASE_DCHECK_MAIN_THREAD();
    // A copy, so that a dismisser may replace itself.
    std::function<void()> dismiss = hooks().dismissHud;
    if (dismiss)
      dismiss();
    else
      ProgressHUD::dismissWithoutAnimation();
  });
}

bool ZunoLiveVideoCore::beautyFace() const {
  return session_ && session_->beautyFace();
}
void ZunoLiveVideoCore::setBeautyFace(bool on) {
  if (session_)
    session_->setBeautyFace(on);
}
double ZunoLiveVideoCore::beautyLevel() const {
  return session_ ? session_->beautyLevel() : 0.0;
}
void ZunoLiveVideoCore::setBeautyLevel(double level) {
  if (session_)
    session_->setBeautyLevel(level);
}
bool ZunoLiveVideoCore::torch() const {
  return session_ && session_->torch();
}
void ZunoLiveVideoCore::setTorch(bool on) {
  if (session_)
    session_->setTorch(on);
}
bool ZunoLiveVideoCore::mute() const {
  return session_ && session_->muted();
}
void ZunoLiveVideoCore::setMute(bool mute) {
  if (session_)
    session_->setMuted(mute);
}
std::shared_ptr<ui::View> ZunoLiveVideoCore::waterMarkView() const {
  // Without a session the watermark is reported as null, even if a view is still stored.
  return session_ ? waterMarkView_ : nullptr;
}

void ZunoLiveVideoCore::setWaterMarkImage(std::shared_ptr<const media::WatermarkImage> image) {
  if (session_)
    session_->setWaterMarkView(std::move(image));
}

void ZunoLiveVideoCore::setWaterMarkView(std::shared_ptr<ui::View> view) {
  if (!session_)
    return;
  if (waterMarkTimer_)
    waterMarkTimer_->cancel();
  waterMarkTimer_.reset();
  waterMarkView_ = std::move(view);
  // -1 is an alpha that no view has, so the cached state cannot match and the refresh below
  // renders.
  waterMarkAlpha_ = -1;  // render at once
  refreshWaterMark();
  if (!waterMarkView_)
    return;
  std::weak_ptr<ZunoLiveVideoCore> weak = weak_from_this();
  // The timer holds the core weakly and fires every 0.1 s, ten times a second.
  waterMarkTimer_ = base::DispatchTimer::make(
      base::DispatchQueue::main(), 0.1, base::bindWeak(weak, &ZunoLiveVideoCore::refreshWaterMark));
  waterMarkTimer_->resume();
}

void ZunoLiveVideoCore::refreshWaterMark() {
  if (!session_)
    return;
  const auto& view = waterMarkView_;
  if (!view) {
    session_->setWaterMarkView(nullptr);
    return;
  }
  const gfx::Rect frame = view->frame();
  // Rendering happens only when the frame, alpha or hidden state has changed since the last one,
  // so content changes alone with these unchanged are not redrawn.
  if (frame == waterMarkFrame_ && view->alpha() == waterMarkAlpha_ &&
      view->isHidden() == waterMarkHidden_)
    return;
  waterMarkFrame_ = frame;
  waterMarkAlpha_ = view->alpha();
  waterMarkHidden_ = view->isHidden();
  const gfx::Size size = view->bounds().size;
  // A hidden, fully transparent, empty or over-4096 view clears the watermark; its state is
  // already cached, so nothing is sent again until it changes.
  if (view->isHidden() || view->alpha() <= 0 || size.isEmpty() || size.width > 4096 ||
      size.height > 4096) {
    session_->setWaterMarkView(nullptr);
    return;
  }
  // The view's points are video pixels: draw it at scale 1.
  gfx::ImageContext context(size, 1.0);
  if (!context.isValid())
    return;
  view->renderContent(context.canvas());
  const auto picture = context.makeImage();
  if (!picture)
    return;
  auto image = std::make_shared<media::WatermarkImage>();
  image->width = picture->pixelWidth();
  image->height = picture->pixelHeight();
  image->rgba = picture->rgbaPixels();
  // The view's alpha scales every fourth byte (the alpha channel, from index 3), rounded: at alpha
  // 0.5 a byte of 255 becomes 128.
  if (view->alpha() < 1)
    for (size_t i = 3; i < image->rgba.size(); i += 4)
      image->rgba[i] = uint8_t(image->rgba[i] * view->alpha() + 0.5);
  // Placement comes from the frame, while the pixels were drawn at the bounds size.
  image->x = frame.x();
  image->y = frame.y();
  image->frameWidth = frame.width();
  image->frameHeight = frame.height();
  session_->setWaterMarkView(std::move(image));
}

void ZunoLiveVideoCore::focuxAtPoint(gfx::Point point) {
  if (!session_)
    return;
  const auto preview = session_->preView();
  if (!preview)
    return;
  const gfx::Size size = preview->previewSize();
  // A preview without a size has no point to focus at.
  if (!(size.width > 0 && size.height > 0) || !std::isfinite(point.x) || !std::isfinite(point.y))
    return;
  // Example: a tap at (180, 320) on a 360×640 preview gives (0.5, 0.5); points outside the preview
  // clamp to its edges.
  const gfx::Point unit{std::clamp(point.x / size.width, 0.0, 1.0),
                        std::clamp(point.y / size.height, 0.0, 1.0)};
  session_->focusAtPoint(unit);
  session_->exposeAtPoint(unit);
}

void ZunoLiveVideoCore::setCameraFront(bool front) {
  (void)front;  // a toggle whatever the argument
  if (!session_)
    return;
  // Back becomes front; any other position becomes back.
  session_->setCaptureDevicePosition(session_->captureDevicePosition() ==
                                             media::CaptureDevicePosition::Back
                                         ? media::CaptureDevicePosition::Front
                                         : media::CaptureDevicePosition::Back);
}

void ZunoLiveVideoCore::liveSessionStateDidChange(media::LiveSession& session,
                                                  media::LiveState state) {
  // Only the current session's reports count (a released one may still have one queued).
  if (&session != session_.get())
    return;
  if (auto d = delegate_.lock())
    d->LiveConnectionStatusChanged(uint64_t(state));
}
