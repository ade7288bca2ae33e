/*
 * Implements the session model on top of LiveVideoCapture. Main-thread calls change inputs,
 * outputs, the preset or the running state. Each change ends in restartCapture(), which tears down
 * the capture and builds a new one whenever the session is running and has an input. The capture
 * thread calls onFrame(). That call rotates pooled frame buffers, publishes the newest picture
 * under mutex_ for nextFrame() and latestPicture(), and calls each listed preview. It coordinates
 * with removePreviewTarget() so a preview is never called after it leaves. Still pictures wait for
 * the next frame on a background queue and are encoded with the MJPEG encoder.
 */
#include "platform/media/CaptureSession.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/media/FrameScaler.h"
#include "platform/media/LiveVideoCapture.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

namespace media {

std::shared_ptr<CaptureDeviceInput> CaptureDeviceInput::make(std::shared_ptr<CaptureDevice> device,
                                                             std::string* error) {
  if (!device) {
    if (error)
      *error = "no camera";
    return nullptr;
  }
  // The access check runs only for an absolute device path. A synthetic camera, or a path that
  // does not start with '/', gets an input without any probe.
  if (!device->isSynthetic() && device->path().rfind("/", 0) == 0 &&
      access(device->path().c_str(), R_OK | W_OK) != 0) {
    if (error)
      *error = "the camera cannot be opened (no access)";
    return nullptr;
  }
  return std::make_shared<CaptureDeviceInput>(std::move(device));
}

void CaptureConnection::setVideoOrientation(CaptureVideoOrientation o) {
  // Only a switch between portrait and landscape counts as a change. Portrait to
  // PortraitUpsideDown does not restart, while Portrait to LandscapeLeft restarts a running
  // session.
  const bool changed = (o == CaptureVideoOrientation::LandscapeLeft ||
                        o == CaptureVideoOrientation::LandscapeRight) !=
                       (orientation_ == CaptureVideoOrientation::LandscapeLeft ||
                        orientation_ == CaptureVideoOrientation::LandscapeRight);
  orientation_ = o;
  if (auto s = session_.lock(); s && changed && s->isRunning())
    s->commitConfiguration();
}

void CaptureConnection::setVideoScaleAndCropFactor(double factor) {
  // A non-finite factor becomes 1, and the rest is clamped. For example, 0.5 becomes 1 and 20
  // becomes 16.
  scaleAndCrop_ = std::clamp(std::isfinite(factor) ? factor : 1.0, 1.0, 16.0);
}

std::shared_ptr<CaptureSession> CaptureSession::make() {
  return std::shared_ptr<CaptureSession>(new CaptureSession());
}

CaptureSession::~CaptureSession() {
  // Not checked: the last owner may be a still picture's queue, and nothing else can reach
  // the session by then.
  if (capture_)
    capture_->setRunning(false);
}

const std::string& CaptureSession::sessionPreset() const {
  BASE_DCHECK_MAIN_THREAD();
  return preset_;
}

void CaptureSession::setSessionPreset(const std::string& preset) {
  BASE_DCHECK_MAIN_THREAD();
  preset_ = preset;
  commitConfiguration();
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
  BASE_DCHECK_MAIN_THREAD();
  // One camera at a time.
  return input && input->device() && inputs_.empty();
}

// Outputs added before any input got no connection, so each one receives its video connection
// here. An output that already has one keeps it.
void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
  BASE_DCHECK_MAIN_THREAD();
  if (!canAddInput(input))
    return;
  inputs_.push_back(std::move(input));
  for (auto& out : outputs_)
    if (out->connections_.empty()) {
      auto c = std::make_shared<CaptureConnection>();
      c->inputPortMediaTypes = {kCaptureMediaTypeVideo};
      c->session_ = weak_from_this();
      out->connections_.push_back(c);
    }
  if (!configuring_)
    restartCapture();
}

const std::vector<std::shared_ptr<CaptureDeviceInput>>& CaptureSession::inputs() const {
  BASE_DCHECK_MAIN_THREAD();
  return inputs_;
}

// Removing an input that is not listed erases nothing, yet it still restarts the capture outside a
// configuration block.
void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
  BASE_DCHECK_MAIN_THREAD();
  inputs_.erase(std::remove(inputs_.begin(), inputs_.end(), input), inputs_.end());
  if (!configuring_)
    restartCapture();
}

bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureStillImageOutput>& output) const {
  BASE_DCHECK_MAIN_THREAD();
  return output && std::find(outputs_.begin(), outputs_.end(), output) == outputs_.end();
}

// The output gets a connection now only if an input exists. Otherwise addInput() supplies one
// later.
void CaptureSession::addOutput(std::shared_ptr<CaptureStillImageOutput> output) {
  BASE_DCHECK_MAIN_THREAD();
  if (!canAddOutput(output))
    return;
  output->session_ = weak_from_this();
  if (!inputs_.empty()) {
    auto c = std::make_shared<CaptureConnection>();
    c->inputPortMediaTypes = {kCaptureMediaTypeVideo};
    c->session_ = weak_from_this();
    output->connections_.push_back(c);
  }
  outputs_.push_back(std::move(output));
}

// Blocks nest through a counter. Input changes defer their restart until the matching number of
// commits brings the counter to zero.
void CaptureSession::beginConfiguration() {
  BASE_DCHECK_MAIN_THREAD();
  ++configuring_;
}

void CaptureSession::commitConfiguration() {
  BASE_DCHECK_MAIN_THREAD();
  if (configuring_ > 0)
    --configuring_;
  if (!configuring_)
    restartCapture();
}

// Repeated start or stop calls are no-ops, so the capture is not rebuilt needlessly.
void CaptureSession::startRunning() {
  BASE_DCHECK_MAIN_THREAD();
  if (running_)
    return;
  running_ = true;
  restartCapture();
}

void CaptureSession::stopRunning() {
  BASE_DCHECK_MAIN_THREAD();
  if (!running_)
    return;
  running_ = false;
  restartCapture();
}

bool CaptureSession::landscape() const {
  std::lock_guard lock(mutex_);
  // Only the first listed preview decides: its connection's orientation is returned at once. With
  // no previews the picture is portrait.
  for (const Preview& preview : previews_) {
    const auto o = preview.connection->videoOrientation();
    return o == CaptureVideoOrientation::LandscapeLeft ||
           o == CaptureVideoOrientation::LandscapeRight;
  }
  return false;
}

void CaptureSession::restartCapture() {
  BASE_DCHECK_MAIN_THREAD();
  // The old capture is stopped and destroyed before a new one is built, so at most one capture
  // thread calls onFrame() at a time.
  if (capture_)
    capture_->setRunning(false);
  capture_.reset();
  if (!running_ || inputs_.empty())
    return;
  LiveVideoConfiguration config;
  config.landscape = landscape();
  // The width is read after any "iFrame" prefix. "iFrame960x540" gives atoi("960x540") = 960,
  // which maps to Preset540x960. "1280x720" maps to Preset720x1280. "640x480", or a preset that
  // does not start with a number (atoi gives 0), maps to Preset360x640.
  const int w = std::atoi(preset_.c_str() + (preset_.rfind("iFrame", 0) == 0 ? 6 : 0));
  config.sessionPreset = w >= 1280  ? CaptureSessionPreset::Preset720x1280
                         : w >= 960 ? CaptureSessionPreset::Preset540x960
                                    : CaptureSessionPreset::Preset360x640;
  capture_ = std::make_unique<LiveVideoCapture>(
      config, std::vector<std::shared_ptr<CaptureDevice>>{inputs_.front()->device()});
  capture_->setCaptureDevicePosition(inputs_.front()->device()->position());
  // The handler captures a raw this. The destructor and every restart stop the capture before it
  // is dropped, so no frame arrives after the session is gone.
  capture_->setFrameHandler([this](VideoFrame& f) { onFrame(f); });
  capture_->setRunning(true);
}

void CaptureSession::onFrame(VideoFrame& frame) {
  // The capture thread never owns a preview: were it to hold the last reference, the preview
  // and then this session would be released on the very thread the session stops and joins.
  // A preview leaves through removePreviewTarget(), which waits while another thread calls it,
  // so the plain pointers stay valid while frames go out.
  std::vector<PreviewTarget*> targets;
  // The new picture goes into memory that nobody reads any more, and the capture draws its next
  // picture into what that memory held: no whole picture is copied a frame. The first frames
  // (and those while every earlier picture is still held) get memory of their own.
  std::unique_ptr<VideoFrame> picture = pictures_.take();
  if (!picture)
    picture = std::make_unique<VideoFrame>();
  std::swap(*picture, frame);
  // The lease hands the buffer back to the pool once the last shared_ptr to it is released.
  std::shared_ptr<const VideoFrame> delivered = pictures_.lease(std::move(picture));
  // Let go of after the lock: the last holder brings it back to the pool.
  std::shared_ptr<const VideoFrame> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(latest_, delivered);
    ++frameCount_;
    for (const Preview& preview : previews_)
      if (!preview.weak.expired())
        targets.push_back(preview.target);
    deliveringThread_ = std::this_thread::get_id();
  }
  // A pool return can run here, outside mutex_, when the session held the last reference to the
  // earlier picture.
  previous.reset();
  // This wakes nextFrame() waiters, whose predicate compares frameCount_ against the count they
  // saw.
  frameArrived_.notify_all();
  for (PreviewTarget* t : targets) {
    {
      std::lock_guard lock(mutex_);
      // One that left during this delivery (from an earlier preview's callback, or its owner
      // on another thread) is not called.
      const bool listed = std::any_of(previews_.begin(), previews_.end(), [&](const Preview& p) {
        return p.target == t && !p.weak.expired();
      });
      if (!listed)
        continue;
      // Recording the callee lets removePreviewTarget() on another thread wait until this call has
      // returned.
      calling_ = t;
    }
    t->displayFrame(*delivered);
    {
      std::lock_guard lock(mutex_);
      calling_ = nullptr;
    }
    callDone_.notify_all();
  }
  std::lock_guard lock(mutex_);
  // Clearing the id ends the delivery, so later removals from this thread are no longer treated as
  // coming from a callback.
  deliveringThread_ = std::thread::id();
}

void CaptureSession::addPreviewTarget(std::weak_ptr<PreviewTarget> target,
                                      std::shared_ptr<CaptureConnection> connection) {
  BASE_DCHECK_MAIN_THREAD();
  connection->session_ = weak_from_this();
  {
    std::lock_guard lock(mutex_);
    PreviewTarget* raw = target.lock().get();
    // A target that has already expired is not listed, although its connection is still tied to
    // the session.
    if (raw)
      previews_.push_back({std::move(target), raw, std::move(connection)});
  }
  if (running_)
    restartCapture();  // the picture's orientation may change
}

void CaptureSession::removePreviewTarget(const PreviewTarget* target) {
  std::unique_lock lock(mutex_);
  // Expired entries are pruned on every removal as well as the named target.
  previews_.erase(
      std::remove_if(previews_.begin(), previews_.end(),
                     [&](const Preview& p) { return p.weak.expired() || p.target == target; }),
      previews_.end());
  // A preview leaving from its own frame callback is the delivery itself: it has nothing to
  // wait for.
  callDone_.wait(lock, [&] {
    BASE_DCHECK_HELD(mutex_);
    return calling_ != target || deliveringThread_ == std::this_thread::get_id();
  });
}

VideoFrame CaptureSession::latestFrame() const {
  const auto picture = latestPicture();
  // The returned frame is a copy of the shared picture.
  return picture ? *picture : VideoFrame();
}

std::shared_ptr<const VideoFrame> CaptureSession::latestPicture() const {
  std::lock_guard lock(mutex_);
  return latest_;
}

VideoFrame CaptureSession::nextFrame(double seconds) const {
  std::unique_lock lock(mutex_);
  // Snapshotting the count means only a frame published after the call ends the wait. A timeout
  // with no new frame returns an empty frame.
  const uint64_t seen = frameCount_;
  frameArrived_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
    BASE_DCHECK_HELD(mutex_);
    return frameCount_ != seen;
  });
  return frameCount_ != seen && latest_ ? *latest_ : VideoFrame();
}

void CaptureStillImageOutput::captureStillImageAsynchronously(
    std::shared_ptr<CaptureConnection> connection,
    std::function<void(std::vector<uint8_t>, std::string)> done) {
  // The session and the crop factor are taken on the calling thread. A later change to the
  // connection does not affect this picture.
  auto session = session_.lock();
  const double crop = connection ? connection->videoScaleAndCropFactor() : 1.0;
  base::DispatchQueue::global()->async([session, crop, done = std::move(done)] {
    if (!session || !session->isRunning()) {
      if (done)
        done({}, "the capture session is not running");
      return;
    }
    // This waits up to two seconds on the background queue for a frame newer than this point.
    const VideoFrame frame = session->nextFrame(2.0);
    if (frame.empty()) {
      if (done)
        done({}, "no picture arrived");
      return;
    }
    auto jpeg = encodeJpeg(frame, crop);
    if (done)
      done(std::move(jpeg), jpeg.empty() ? "JPEG encoding failed" : "");
  });
}

std::vector<uint8_t> CaptureStillImageOutput::encodeJpeg(const VideoFrame& frame,
                                                         double scaleAndCrop) {
  if (frame.empty())
    return {};
  // Digital zoom: the centre 1/factor of the picture, scaled back to the full size.
  VideoFrame picture = frame;
  if (scaleAndCrop > 1.0) {
    // A 960x540 frame with factor 2 gives a 480x270 cut at x 240 and y 134. Widths, heights and
    // offsets are made even so the half-resolution U and V planes stay aligned with the Y plane.
    // The max of 2 keeps a factor of 16 on a tiny frame from producing a zero size.
    const int cw = std::max(2, int(frame.width() / scaleAndCrop) & ~1);
    const int ch = std::max(2, int(frame.height() / scaleAndCrop) & ~1);
    VideoFrame cut(cw, ch);
    const int x = ((frame.width() - cw) / 2) & ~1, y = ((frame.height() - ch) / 2) & ~1;
    for (int r = 0; r < ch; ++r)
      std::copy_n(frame.y() + (y + r) * frame.strideY() + x, cw, cut.y() + r * cut.strideY());
    for (int r = 0; r < ch / 2; ++r) {
      const int off = (y / 2 + r) * frame.strideUV() + x / 2;
      std::copy_n(frame.u() + off, cw / 2, cut.u() + r * cut.strideUV());
      std::copy_n(frame.v() + off, cw / 2, cut.v() + r * cut.strideUV());
    }
    FrameScaler scaler;
    if (!scaler.scale(cut, picture))
      return {};
  }
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec)
    return {};
  AVCodecContext* ctx = avcodec_alloc_context3(codec);
  AVFrame* f = av_frame_alloc();
  AVPacket* pkt = av_packet_alloc();
  std::vector<uint8_t> out;
  if (ctx && f && pkt) {
    ctx->width = picture.width();
    ctx->height = picture.height();
    ctx->pix_fmt = AV_PIX_FMT_YUV420P;
    ctx->color_range = AVCOL_RANGE_MPEG;
    // The MJPEG encoder accepts limited-range yuv420p only when compliance is relaxed to
    // unofficial.
    ctx->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;  // limited-range 4:2:0
    ctx->time_base = AVRational{1, 25};
    // With QSCALE the encoder uses a fixed quantiser of 3 instead of a bitrate. The per-frame
    // quality set below is what it reads.
    ctx->flags |= AV_CODEC_FLAG_QSCALE;
    ctx->global_quality = FF_QP2LAMBDA * 3;
    if (avcodec_open2(ctx, codec, nullptr) >= 0) {
      f->format = AV_PIX_FMT_YUV420P;
      f->width = picture.width();
      f->height = picture.height();
      f->quality = ctx->global_quality;
      // The frame points straight at the planes of picture, with nothing copied, so picture must
      // outlive the send.
      f->data[0] = picture.y();
      f->data[1] = picture.u();
      f->data[2] = picture.v();
      f->linesize[0] = picture.strideY();
      f->linesize[1] = f->linesize[2] = picture.strideUV();
      // Sending the frame and then the null flush lets the single JPEG packet be received at once.
      // A failure at any step leaves out empty.
      if (avcodec_send_frame(ctx, f) >= 0 && avcodec_send_frame(ctx, nullptr) >= 0 &&
          avcodec_receive_packet(ctx, pkt) >= 0)
        out.assign(pkt->data, pkt->data + pkt->size);
    }
  }
  // All three are freed on every path, including when an allocation or avcodec_open2() failed.
  av_packet_free(&pkt);
  av_frame_free(&f);
  avcodec_free_context(&ctx);
  return out;
}

}  // namespace media
