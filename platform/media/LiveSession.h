#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/CheckedMutex.h"
#include "platform/gfx/Geometry.h"
#include "platform/media/CaptureDevice.h"
#include "platform/media/LiveAudioConfiguration.h"
#include "platform/media/LiveSessionDelegate.h"
#include "platform/media/LiveTypes.h"
#include "platform/media/LiveVideoConfiguration.h"
#include "platform/media/PreviewTarget.h"
#include "platform/media/SendQueue.h"
#include "platform/media/WatermarkImage.h"

namespace media {

class LiveAudioCapture;
class LiveVideoCapture;
class VideoPipeline;
class RtmpPublisher;

// Tuning of a session beyond the audio and video configuration.
struct LiveSessionOptions {
  // Use /dev/video* and the microphone when present; off gives synthetic sources.
  bool useCaptureDevices = true;
  // The cameras to use instead of the machine's (empty: the machine's, or synthetic ones).
  std::vector<std::shared_ptr<CaptureDevice>> cameras;
  // Reconnection after an established push broke; a first connection that fails is an error
  // at once, and so is a chunk size the kit cannot take (the ingest sets it again on every
  // connection).
  int reconnectCount = 3;
  double reconnectIntervalSeconds = 1.0;
  int connectTimeoutSeconds = 5;
  // Media the send queue may hold before video is dropped.
  uint32_t maxQueueDelayMs = 1000;
  // The socket's send buffer: small enough that a slow uplink shows up in the send queue
  // (where video can be dropped) rather than as seconds of delay inside the kernel.
  int sendBufferBytes = 128 * 1024;
  // The timestamp the push's clock starts at (tests start just below the 24-bit limit to see
  // the extended timestamps at work).
  uint32_t timestampOriginMs = 0;
  std::string x264Preset = "veryfast";
  // The status bar's orientation when capture starts; empty means no screen (tools, tests).
  std::function<InterfaceOrientation()> interfaceOrientation;
};

// One broadcast session of the live-streaming kit: capture, processing, encoding and RTMP
// publishing, each on the kit's own threads; state reports reach the delegate on the main
// queue. Methods are called on the main thread (checked in builds with threading checks); the
// kit's own threads read what they need under the session's locks, never through the public
// calls.
//
// Releasing (destroying) a session never waits for the network: a connect in progress, name
// resolution included, is abandoned at once, and a published stream gets at most
// kCleanCloseGrace to close cleanly before its connection is cut. The release costs well
// under half a second whatever the server does.
//
// Bounds of a push, with the default options (time-out T = connectTimeoutSeconds, 5 s;
// reconnectCount N = 3 attempts reconnectIntervalSeconds I = 1 s apart):
// - a server that never answers the connect or the handshake: state 4 after at most T;
// - an established push whose server went away (closed, restarted): state 1 at once, then 2
//   again if one of the N attempts gets through, else 4 after at most N x (I + T) = 18 s;
// - a server that stops reading (frozen, its connections held): state 1 once the buffers on
//   the way are full and a send has waited T, within kStallBoundSeconds (on loopback about
//   2 MB of media, some 14 s at 1.2 Mbit/s, plus T), then state 4 as above.
class LiveSession : public std::enable_shared_from_this<LiveSession> {
 public:
  // How long a release lets a published stream close cleanly.
  static constexpr std::chrono::milliseconds kCleanCloseGrace{200};
  // With the default options, a push to a server that stops reading reports state 1 within
  // this many seconds.
  static constexpr double kStallBoundSeconds = 30;

  // Pictures handed to a preview by every session of the process so far, for a benchmark's
  // pictures a second. Any thread.
  static uint64_t previewFramesHanded();

  static std::shared_ptr<LiveSession> make(const LiveAudioConfiguration& audio,
                                           const LiveVideoConfiguration& video,
                                           LiveSessionOptions options = {});
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  const LiveAudioConfiguration& audioConfiguration() const { return audio_; }
  const LiveVideoConfiguration& videoConfiguration() const { return video_; }

  void setDelegate(std::weak_ptr<LiveSessionDelegate> delegate);

  // Starts or stops capture. Starting refuses (answers false, lastError() says why, nothing
  // runs) when the configured orientation disagrees with the status bar's.
  bool setRunning(bool running);
  bool running() const;
  const std::string& lastError() const { return lastError_; }

  void setPreView(std::shared_ptr<PreviewTarget> view);
  std::shared_ptr<PreviewTarget> preView() const;

  CaptureDevicePosition captureDevicePosition() const;
  void setCaptureDevicePosition(CaptureDevicePosition position);
  bool beautyFace() const;
  void setBeautyFace(bool on);
  double beautyLevel() const;
  void setBeautyLevel(double level);
  bool torch() const;
  void setTorch(bool on);
  bool muted() const { return muted_.load(); }
  void setMuted(bool muted) { muted_ = muted; }
  std::shared_ptr<const WatermarkImage> waterMarkView() const;
  void setWaterMarkView(std::shared_ptr<const WatermarkImage> image);

  // Focus and exposure at a point in unit coordinates of the picture.
  void focusAtPoint(gfx::Point point);
  void exposeAtPoint(gfx::Point point);

  // Starts publishing (state 1, then 2 or 4). Does nothing while a push is already wanted
  // (connecting or pushing).
  void startLive(const LiveStreamInfo& stream);
  // Stops publishing; state 3 follows once the stream is closed.
  void stopLive();

  LiveState state() const;
  // Why the last push failed (state 4), from the moment the delegate hears of it on; a new
  // startLive clears it.
  const PushFailureReport& lastPushFailure() const;
  // Why the last connection of the current (or last) push ended or could not be made, told as
  // lastPushFailure() tells a failure, from the moment the kit moves on from it (to a
  // reconnection, or to state 4); a new startLive clears it. What a push that keeps going back
  // on the air kept running into.
  const PushFailureReport& lastConnectionFailure() const;
  uint64_t droppedVideoFrames() const { return queue_.droppedVideoFrames(); }
  // Of the current (or last) push, from its startLive on, added up over every connection it
  // took (a reconnection carries on from where the previous connection ended): video frames
  // sent, the media time published, the bytes of media sent and the connections the stream
  // was published on.
  uint64_t sentVideoFrames() const { return sentVideoFrames_.load(); }
  int64_t sentMediaMs() const { return sentMediaMs_.load(); }
  uint64_t sentBytes() const { return sentBytes_.load(); }
  int publishedConnections() const { return publishedConnections_.load(); }
  LiveVideoCapture& videoCapture() { return *videoCapture_; }

 private:
  LiveSession(const LiveAudioConfiguration& audio,
              const LiveVideoConfiguration& video,
              LiveSessionOptions options);
  void setState(LiveState state);
  void report(std::function<void(LiveSessionDelegate&, LiveSession&)> call);
  void senderLoop();
  void publish(const std::string& url, uint64_t request);
  bool stopRequested(uint64_t request);
  // As stopRequested(), with mutex_ held (checked).
  bool stopRequestedLocked(uint64_t request) const;
  bool pushTag(FlvTag tag, uint64_t epoch);
  void onVideoFrame(VideoFrame& frame);
  // Encodes and queues a processed picture while published.
  void pushVideo(const VideoFrame& frame);
  void onAudio(const float* samples, int frames, int64_t timeMs);

  // Where each field may be touched: "main" is the main thread only; GUARDED_BY names the
  // lock held for every access. Locks held together are taken in the order epochMutex_,
  // mutex_, publisherMutex_; previewMutex_ is never held with another of them.
  const LiveAudioConfiguration audio_;
  const LiveVideoConfiguration video_;
  const LiveSessionOptions options_;
  std::string lastError_;                    // main
  PushFailureReport lastPushFailure_;        // main
  PushFailureReport lastConnectionFailure_;  // main

  // Made in the constructor and kept for the session's life; each guards its own state.
  std::unique_ptr<LiveVideoCapture> videoCapture_;
  std::unique_ptr<LiveAudioCapture> audioCapture_;
  std::unique_ptr<VideoPipeline> pipeline_;
  std::atomic<bool> muted_{false};
  std::weak_ptr<LiveSessionDelegate> delegate_;  // main

  // The preview the video thread shows frames on.
  mutable base::CheckedMutex previewMutex_;
  std::shared_ptr<PreviewTarget> preview_ GUARDED_BY(previewMutex_);

  // What the main thread asks of the sender thread, and the state it reports back.
  mutable base::CheckedMutex mutex_;
  std::condition_variable_any cv_;  // waits on mutex_
  bool quit_ GUARDED_BY(mutex_) = false;
  bool senderBusy_ GUARDED_BY(mutex_) = false;
  bool wantPublish_ GUARDED_BY(mutex_) = false;
  uint64_t request_ GUARDED_BY(mutex_) = 0;
  std::string url_ GUARDED_BY(mutex_);
  LiveState state_ GUARDED_BY(mutex_) = LiveState::Ready;

  // Publishing: the sender thread owns the connection; the release aborts it through
  // activePublisher_.
  SendQueue queue_;
  std::thread sender_;
  base::CheckedMutex publisherMutex_;
  RtmpPublisher* activePublisher_ GUARDED_BY(publisherMutex_) = nullptr;

  // Non-zero while a stream is published: media of that epoch goes to the queue. The capture
  // threads read the atomics without the lock to skip work early, and push into the queue
  // under it, so that no tag of an ended epoch gets in after the sender emptied the queue.
  base::CheckedMutex epochMutex_;
  std::atomic<uint64_t> epoch_{0};    // written under epochMutex_
  std::atomic<int64_t> originMs_{0};  // written under epochMutex_
  // Media time of the first video frame of the current epoch (-1 before it): audio starts
  // with the picture. Reset under epochMutex_, set by the video thread.
  std::atomic<int64_t> videoStartMs_{-1};
  uint64_t nextEpoch_ GUARDED_BY(epochMutex_) = 1;
  // The figures of the current push: written by the sender thread, read anywhere.
  std::atomic<uint64_t> sentVideoFrames_{0};
  std::atomic<int64_t> sentMediaMs_{0};
  std::atomic<uint64_t> sentBytes_{0};
  std::atomic<int> publishedConnections_{0};

  // The encoders: the video half on the video thread, the audio half on the audio thread
  // (checked).
  struct EncoderState;
  std::unique_ptr<EncoderState> encoders_;
};

}  // namespace media
