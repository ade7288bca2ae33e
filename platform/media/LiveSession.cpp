#include "platform/media/LiveSession.h"

#include <chrono>
#include <utility>
#include <vector>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/media/AacEncoder.h"
#include "platform/media/H264Encoder.h"
#include "platform/media/LiveAudioCapture.h"
#include "platform/media/LiveVideoCapture.h"
#include "platform/media/RtmpLog.h"
#include "platform/media/RtmpPublisher.h"
#include "platform/media/VideoPipeline.h"

namespace media {

namespace {
std::atomic<uint64_t> gPreviewFramesHanded{0};

int64_t steadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

uint64_t LiveSession::previewFramesHanded() {
  return gPreviewFramesHanded.load(std::memory_order_relaxed);
}

// Encoder state, touched only by the capture threads: the video half by the video thread, the
// audio half by the audio thread. Each half binds to the thread that first uses it, and is
// handed on when capture stops (a restarted capture runs on a new thread).
struct LiveSession::EncoderState {
  base::SequenceChecker videoSequence;
  H264Encoder h264;
  uint64_t videoEpoch = 0;
  // An encoder that cannot open is tried again with each frame (or each block of sound), and
  // said once a session.
  bool videoOpenFailureTold = false;
  std::atomic<bool> wantKeyframe{false};  // also set by the send queue's drop handler
  base::SequenceChecker audioSequence;
  AacEncoder aac;
  uint64_t audioEpoch = 0;
  bool audioOpenFailureTold = false;
  int64_t audioStartMs = 0;
  int64_t audioPackets = 0;
  std::vector<float> silence;
  std::vector<AacEncoder::Packet> packets;
};

std::shared_ptr<LiveSession> LiveSession::make(const LiveAudioConfiguration& audio,
                                               const LiveVideoConfiguration& video,
                                               LiveSessionOptions options) {
  std::shared_ptr<LiveSession> s(new LiveSession(audio, video, std::move(options)));
  std::weak_ptr<LiveSession> weak = s;
  s->queue_.setDropHandler([raw = s.get(), weak](int frames) {
    // On the video thread: start a new group of pictures as soon as possible.
    raw->encoders_->wantKeyframe = true;
    raw->report([frames](LiveSessionDelegate& d, LiveSession& self) {
      d.liveSessionDidDropVideo(self, frames);
    });
  });
  return s;
}

LiveSession::LiveSession(const LiveAudioConfiguration& audio,
                         const LiveVideoConfiguration& video,
                         LiveSessionOptions options)
    : audio_(audio),
      video_(video),
      options_(std::move(options)),
      queue_(options_.maxQueueDelayMs),
      encoders_(std::make_unique<EncoderState>()) {
  RtmpLog::install();
  videoCapture_ = options_.cameras.empty()
                      ? std::make_unique<LiveVideoCapture>(video_, options_.useCaptureDevices)
                      : std::make_unique<LiveVideoCapture>(video_, options_.cameras);
  audioCapture_ = std::make_unique<LiveAudioCapture>(audio_, options_.useCaptureDevices);
  pipeline_ = std::make_unique<VideoPipeline>(video_.videoWidth, video_.videoHeight);
  videoCapture_->setFrameHandler([this](VideoFrame& f) { onVideoFrame(f); });
  audioCapture_->setSampleHandler([this](const float* s, int n, int64_t t) { onAudio(s, n, t); });
  sender_ = std::thread([this] { senderLoop(); });
}

LiveSession::~LiveSession() {
  bool published;
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    wantPublish_ = false;
    ++request_;
    published = state_ == LiveState::Start;
  }
  cv_.notify_all();
  queue_.close();
  {
    // A published stream may close cleanly (FCUnpublish, deleteStream: a few bytes for the
    // socket's buffer) for a moment; a connect in progress, or a sender stuck on a silent
    // server or a stalled network, is cut off at once. Every wait of the sender gives way to
    // the abort within 50 ms, so the join below is short.
    std::unique_lock lock(mutex_);
    if (!published || !cv_.wait_for(lock, kCleanCloseGrace, [&] {
          BASE_DCHECK_HELD(mutex_);
          return !senderBusy_;
        })) {
      std::lock_guard plock(publisherMutex_);
      if (activePublisher_)
        activePublisher_->abort();
    }
  }
  if (sender_.joinable())
    sender_.join();
  videoCapture_->setRunning(false);
  audioCapture_->setRunning(false);
}

void LiveSession::setDelegate(std::weak_ptr<LiveSessionDelegate> delegate) {
  BASE_DCHECK_MAIN_THREAD();
  delegate_ = std::move(delegate);
}

void LiveSession::report(std::function<void(LiveSessionDelegate&, LiveSession&)> call) {
  base::postWeak(base::RunLoop::main(), weak_from_this(),
                 [call = std::move(call)](LiveSession& self) {
                   if (auto d = self.delegate_.lock())
                     call(*d, self);
                 });
}

bool LiveSession::setRunning(bool running) {
  BASE_DCHECK_MAIN_THREAD();
  if (running && !videoCapture_->running() && options_.interfaceOrientation) {
    const InterfaceOrientation o = options_.interfaceOrientation();
    const bool ok = video_.landscape ? isLandscape(o) : isPortrait(o);
    if (!ok) {
      lastError_ = video_.landscape
                       ? "capture not started: the session is landscape but the status bar is not"
                       : "capture not started: the session is portrait but the status bar is not";
      return false;
    }
  }
  lastError_.clear();
  videoCapture_->setRunning(running);
  audioCapture_->setRunning(running);
  if (!running) {
    // The capture threads have ended; the next ones take the encoders over.
    encoders_->videoSequence.detach();
    encoders_->audioSequence.detach();
  }
  return true;
}

bool LiveSession::running() const {
  BASE_DCHECK_MAIN_THREAD();
  return videoCapture_->running();
}

void LiveSession::setPreView(std::shared_ptr<PreviewTarget> view) {
  BASE_DCHECK_MAIN_THREAD();
  std::shared_ptr<PreviewTarget> previous;
  {
    std::lock_guard lock(previewMutex_);
    previous = std::exchange(preview_, std::move(view));
  }
  // `previous` goes here, on the main thread, once no frame is being shown on it.
}

std::shared_ptr<PreviewTarget> LiveSession::preView() const {
  BASE_DCHECK_MAIN_THREAD();
  std::lock_guard lock(previewMutex_);
  return preview_;
}

CaptureDevicePosition LiveSession::captureDevicePosition() const {
  BASE_DCHECK_MAIN_THREAD();
  return videoCapture_->captureDevicePosition();
}
void LiveSession::setCaptureDevicePosition(CaptureDevicePosition p) {
  BASE_DCHECK_MAIN_THREAD();
  videoCapture_->setCaptureDevicePosition(p);
}
bool LiveSession::beautyFace() const {
  BASE_DCHECK_MAIN_THREAD();
  return pipeline_->beautyFace();
}
void LiveSession::setBeautyFace(bool on) {
  BASE_DCHECK_MAIN_THREAD();
  pipeline_->setBeautyFace(on);
}
double LiveSession::beautyLevel() const {
  BASE_DCHECK_MAIN_THREAD();
  return pipeline_->beautyLevel();
}
void LiveSession::setBeautyLevel(double level) {
  BASE_DCHECK_MAIN_THREAD();
  pipeline_->setBeautyLevel(level);
}
bool LiveSession::torch() const {
  BASE_DCHECK_MAIN_THREAD();
  return videoCapture_->torch();
}
void LiveSession::setTorch(bool on) {
  BASE_DCHECK_MAIN_THREAD();
  videoCapture_->setTorch(on);
}
std::shared_ptr<const WatermarkImage> LiveSession::waterMarkView() const {
  BASE_DCHECK_MAIN_THREAD();
  return pipeline_->watermark();
}
void LiveSession::setWaterMarkView(std::shared_ptr<const WatermarkImage> image) {
  BASE_DCHECK_MAIN_THREAD();
  pipeline_->setWatermark(std::move(image));
}
void LiveSession::focusAtPoint(gfx::Point p) {
  BASE_DCHECK_MAIN_THREAD();
  videoCapture_->focusAtPoint(p);
}
void LiveSession::exposeAtPoint(gfx::Point p) {
  BASE_DCHECK_MAIN_THREAD();
  videoCapture_->exposeAtPoint(p);
}

LiveState LiveSession::state() const {
  BASE_DCHECK_MAIN_THREAD();
  std::lock_guard lock(mutex_);
  return state_;
}

const PushFailureReport& LiveSession::lastPushFailure() const {
  BASE_DCHECK_MAIN_THREAD();
  return lastPushFailure_;
}

const PushFailureReport& LiveSession::lastConnectionFailure() const {
  BASE_DCHECK_MAIN_THREAD();
  return lastConnectionFailure_;
}

void LiveSession::setState(LiveState s) {
  {
    std::lock_guard lock(mutex_);
    if (state_ == s)
      return;
    state_ = s;
  }
  report([s](LiveSessionDelegate& d, LiveSession& self) { d.liveSessionStateDidChange(self, s); });
}

void LiveSession::startLive(const LiveStreamInfo& stream) {
  BASE_DCHECK_MAIN_THREAD();
  {
    std::lock_guard lock(mutex_);
    if (wantPublish_)
      return;  // already connecting or pushing
    wantPublish_ = true;
    url_ = stream.url;
    ++request_;
  }
  lastPushFailure_ = {};
  lastConnectionFailure_ = {};
  // The sender reports "connecting" once any earlier push has been closed and reported.
  cv_.notify_all();
}

void LiveSession::stopLive() {
  BASE_DCHECK_MAIN_THREAD();
  bool idle;
  {
    std::lock_guard lock(mutex_);
    idle = !wantPublish_;
    wantPublish_ = false;
    ++request_;
  }
  cv_.notify_all();
  queue_.close();  // wakes the sender
  if (idle && state() == LiveState::Error)
    setState(LiveState::Stop);
}

bool LiveSession::stopRequested(uint64_t request) {
  std::lock_guard lock(mutex_);
  return stopRequestedLocked(request);
}

bool LiveSession::stopRequestedLocked(uint64_t request) const {
  BASE_DCHECK_HELD(mutex_);
  return quit_ || request_ != request;
}

bool LiveSession::pushTag(FlvTag tag, uint64_t epoch) {
  std::lock_guard lock(epochMutex_);
  if (epoch == 0 || epoch != epoch_.load())
    return false;
  tag.timestampMs += options_.timestampOriginMs;
  queue_.push(std::move(tag));
  return true;
}

void LiveSession::senderLoop() {
  std::unique_lock lock(mutex_);
  uint64_t handled = 0;
  while (!quit_) {
    cv_.wait(lock, [&] {
      BASE_DCHECK_HELD(mutex_);
      return quit_ || request_ != handled;
    });
    if (quit_)
      break;
    handled = request_;
    const bool want = wantPublish_;
    const std::string url = url_;
    senderBusy_ = want;
    lock.unlock();
    if (want)
      publish(url, handled);
    lock.lock();
    senderBusy_ = false;
    cv_.notify_all();
  }
}

void LiveSession::publish(const std::string& url, uint64_t request) {
  RtmpPublisher publisher;
  {
    std::lock_guard lock(publisherMutex_);
    activePublisher_ = &publisher;
  }
  struct Unregister {
    LiveSession* self;
    ~Unregister() {
      std::lock_guard lock(self->publisherMutex_);
      self->activePublisher_ = nullptr;
    }
  } unregister{this};
  bool everPublished = false;
  int attempts = 0;
  // The media time the earlier connections of this push reached: a new connection's clock
  // starts at zero again, its figures add to theirs.
  int64_t earlierMediaMs = 0;
  sentVideoFrames_ = 0;
  sentMediaMs_ = 0;
  sentBytes_ = 0;
  publishedConnections_ = 0;
  std::string error;
  // What the publisher says of the connection it just lost or could not make, told on the main
  // thread as the connection's failure.
  auto connectionFailed = [&](const std::string& why) {
    PushFailureReport failure{publisher.failure(), publisher.serverCode(), why};
    if (failure.kind == PushFailure::None)
      failure.kind = PushFailure::Other;
    base::postWeak(base::RunLoop::main(), weak_from_this(),
                   [failure](LiveSession& self) { self.lastConnectionFailure_ = failure; });
    return failure;
  };
  // An ingest that set a chunk size the kit cannot take sets it again on the next connection.
  auto mayReconnect = [&] {
    return attempts < options_.reconnectCount &&
           publisher.failure() != PushFailure::UnusableChunkSize;
  };
  auto fail = [&](PushFailureReport failure) {
    {
      std::lock_guard lock(mutex_);
      if (request_ == request)
        wantPublish_ = false;
    }
    const std::string why = failure.reason;
    // A stream that was on the air and could not be put back is a lost connection, whatever
    // the last reconnect ran into on its way (no answer, a refused or cut connection); an
    // ingest that said no in words (a refused stream) keeps its own reason.
    if (everPublished &&
        (failure.kind == PushFailure::CannotConnect || failure.kind == PushFailure::Handshake ||
         failure.kind == PushFailure::NoAnswer || failure.kind == PushFailure::ClosedEarly ||
         failure.kind == PushFailure::Other))
      failure.kind = PushFailure::ConnectionLost;
    base::postWeak(base::RunLoop::main(), weak_from_this(),
                   [failure](LiveSession& self) { self.lastPushFailure_ = failure; });
    report([why](LiveSessionDelegate& d, LiveSession& self) { d.liveSessionDidFail(self, why); });
    setState(LiveState::Error);
  };
  for (;;) {
    if (stopRequested(request))
      break;
    setState(LiveState::Pending);
    if (!publisher.connect(url, options_.connectTimeoutSeconds, &error, options_.sendBufferBytes)) {
      if (stopRequested(request))
        break;
      const PushFailureReport failure = connectionFailed(error);
      if (everPublished && mayReconnect()) {
        ++attempts;
        std::unique_lock lock(mutex_);
        cv_.wait_for(lock, std::chrono::duration<double>(options_.reconnectIntervalSeconds),
                     [&] { return stopRequestedLocked(request); });
        continue;
      }
      fail(failure);
      return;
    }
    if (stopRequested(request))
      break;
    // The stream is published: metadata first, then the media from now on.
    FlvTag meta = FlvTag::metadata(video_.videoWidth, video_.videoHeight, video_.videoFrameRate,
                                   double(video_.videoBitRate) / 1000.0, audio_.audioSampleRate,
                                   audio_.numberOfChannels, double(audio_.audioBitRate) / 1000.0);
    bool broken = !publisher.send(meta, &error);
    if (!broken) {
      std::lock_guard lock(epochMutex_);
      queue_.clear();
      queue_.reopen();
      originMs_ = steadyMs();
      videoStartMs_ = -1;
      epoch_ = nextEpoch_++;
      earlierMediaMs = sentMediaMs_.load();
      ++publishedConnections_;
      setState(LiveState::Start);
      everPublished = true;
      attempts = 0;
    }
    while (!broken && !stopRequested(request)) {
      if (auto tag = queue_.pop(0.05)) {
        if (!publisher.send(*tag, &error)) {
          broken = true;
        } else {
          sentBytes_ += tag->body.size();
          if (tag->isVideo() && !tag->sequenceHeader) {
            ++sentVideoFrames_;
            sentMediaMs_ = earlierMediaMs + (tag->timestampMs - options_.timestampOriginMs);
          }
        }
      }
      if (!broken && !publisher.service(&error))
        broken = true;
    }
    {
      std::lock_guard lock(epochMutex_);
      epoch_ = 0;
      queue_.clear();
    }
    publisher.close();
    if (!broken)
      break;  // stopped on request
    RtmpLog::pushLost(error);
    const PushFailureReport failure = connectionFailed(error);
    if (mayReconnect()) {
      ++attempts;
      std::unique_lock lock(mutex_);
      cv_.wait_for(lock, std::chrono::duration<double>(options_.reconnectIntervalSeconds),
                   [&] { return stopRequestedLocked(request); });
      continue;
    }
    fail(failure);
    return;
  }
  publisher.close();
  {
    std::lock_guard lock(epochMutex_);
    epoch_ = 0;
    queue_.clear();
  }
  bool quitting;
  {
    std::lock_guard lock(mutex_);
    quitting = quit_;
  }
  if (!quitting)
    setState(LiveState::Stop);
}

void LiveSession::onVideoFrame(VideoFrame& captured) {
  VideoFrame& frame = pipeline_->processInPlace(captured);
  pushVideo(frame);
  // Shown once pushed, so that the preview may keep the picture itself rather than a copy;
  // under the lock rather than from a copy of the pointer: the capture thread must never hold
  // the last reference to a preview (a view, released only on the main thread).
  std::lock_guard lock(previewMutex_);
  if (preview_) {
    preview_->keepFrame(frame);
    gPreviewFramesHanded.fetch_add(1, std::memory_order_relaxed);
  }
}

void LiveSession::pushVideo(const VideoFrame& frame) {
  const uint64_t epoch = epoch_.load();
  if (epoch == 0)
    return;
  auto& e = *encoders_;
  BASE_DCHECK_SEQUENCE(e.videoSequence);
  const int64_t ts = frame.timeMs - originMs_.load();
  if (ts < 0)
    return;  // captured before the stream was published
  if (e.videoEpoch != epoch) {
    videoStartMs_ = ts;  // known before the encoder is ready: the sound may start now
    H264Encoder::Settings s;
    s.width = video_.videoWidth;
    s.height = video_.videoHeight;
    s.frameRate = video_.videoFrameRate;
    s.bitRate = video_.videoBitRate;
    s.keyframeInterval = video_.videoMaxKeyframeInterval;
    s.preset = options_.x264Preset;
    std::string error;
    if (!e.h264.open(s, &error)) {
      if (!std::exchange(e.videoOpenFailureTold, true))
        base::Log::write("media: " + error);
      return;
    }
    e.videoEpoch = epoch;
    e.wantKeyframe = false;
    if (!pushTag(FlvTag::avcSequenceHeader(e.h264.decoderConfiguration(), uint32_t(ts)), epoch))
      return;
  }
  if (e.wantKeyframe.exchange(false))
    e.h264.forceKeyframe();
  H264Encoder::Packet packet;
  if (!e.h264.encode(frame, packet) || packet.data.empty())
    return;
  pushTag(FlvTag::avcFrame(packet.data, packet.keyframe, uint32_t(ts)), epoch);
}

void LiveSession::onAudio(const float* samples, int frames, int64_t timeMs) {
  const uint64_t epoch = epoch_.load();
  if (epoch == 0)
    return;
  auto& e = *encoders_;
  BASE_DCHECK_SEQUENCE(e.audioSequence);
  const int64_t origin = originMs_.load();
  const int64_t endMs = timeMs + int64_t(frames) * 1000 / audio_.audioSampleRate;
  if (endMs <= origin)
    return;  // all before the stream was published
  if (e.audioEpoch != epoch) {
    // Start with the picture, so that both begin together even when the camera is slow to
    // deliver; after 500 ms without a picture the sound goes on alone.
    const int64_t videoStart = videoStartMs_.load();
    if (videoStart < 0 ? timeMs - origin < 500 : endMs - origin <= videoStart)
      return;
  }
  if (e.audioEpoch != epoch) {
    std::string error;
    if (!e.aac.open(audio_.audioSampleRate, audio_.numberOfChannels, audio_.audioBitRate, &error)) {
      if (!std::exchange(e.audioOpenFailureTold, true))
        base::Log::write("media: " + error);
      return;
    }
    e.audioEpoch = epoch;
    e.audioStartMs = std::max<int64_t>(0, timeMs - origin);
    e.audioPackets = 0;
    if (!pushTag(FlvTag::aacSequenceHeader(e.aac.audioSpecificConfig(), audio_.audioSampleRate,
                                           audio_.numberOfChannels, uint32_t(e.audioStartMs)),
                 epoch))
      return;
  }
  const float* input = samples;
  if (muted_.load()) {
    // Muted audio keeps flowing as silence so the timestamps run on.
    e.silence.assign(size_t(frames) * audio_.numberOfChannels, 0.0f);
    input = e.silence.data();
  }
  e.packets.clear();
  if (!e.aac.encode(input, frames, e.packets))
    return;
  for (auto& p : e.packets) {
    const int64_t ts =
        e.audioStartMs + e.audioPackets * e.aac.frameSize() * 1000 / audio_.audioSampleRate;
    ++e.audioPackets;
    pushTag(FlvTag::aacFrame(p.data, audio_.audioSampleRate, audio_.numberOfChannels, uint32_t(ts)),
            epoch);
  }
}

}  // namespace media
