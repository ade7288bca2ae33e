#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/base/CheckedMutex.h"
#include "platform/media/LiveAudioConfiguration.h"

namespace media {

// The kit's microphone source: the default microphone when one is present, else a tone (a
// 440 Hz note with a short high beep at the start of every second, so that audio and picture
// can be lined up by ear). Runs on its own thread and hands out chunks of interleaved float
// samples with the capture time of their first sample.
class LiveAudioCapture {
 public:
  using SampleHandler = std::function<void(const float* interleaved, int frames, int64_t timeMs)>;

  LiveAudioCapture(const LiveAudioConfiguration& config, bool allowHardware);
  ~LiveAudioCapture();
  LiveAudioCapture(const LiveAudioCapture&) = delete;
  LiveAudioCapture& operator=(const LiveAudioCapture&) = delete;

  void setSampleHandler(SampleHandler handler);
  void setRunning(bool running);
  bool running() const { return running_.load(); }
  // True once the thread has opened a microphone (false: the tone).
  bool usesMicrophone() const { return microphone_.load(); }

  // Fills `frames` sample frames of the tone starting at sample `position`.
  static void tone(float* interleaved, int frames, int channels, int sampleRate, int64_t position);

 private:
  void run();

  LiveAudioConfiguration config_;
  bool allowHardware_;
  std::atomic<bool> running_{false};
  std::atomic<bool> microphone_{false};
  base::CheckedMutex mutex_;
  SampleHandler handler_ GUARDED_BY(mutex_);
  std::thread thread_;
};

}  // namespace media
