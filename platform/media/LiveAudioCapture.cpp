#include "platform/media/LiveAudioCapture.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "platform/media/MicrophoneReader.h"
#include "platform/media/MusicPickup.h"

namespace media {

LiveAudioCapture::LiveAudioCapture(const LiveAudioConfiguration& config, bool allowHardware)
    : config_(config), allowHardware_(allowHardware) {}

LiveAudioCapture::~LiveAudioCapture() {
  setRunning(false);
}

void LiveAudioCapture::setSampleHandler(SampleHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void LiveAudioCapture::setRunning(bool running) {
  if (running == running_.load())
    return;
  running_ = running;
  if (running)
    thread_ = std::thread([this] { run(); });
  else if (thread_.joinable())
    thread_.join();
}

void LiveAudioCapture::tone(float* out, int frames, int channels, int rate, int64_t position) {
  for (int i = 0; i < frames; ++i) {
    const int64_t n = position + i;
    const double t = double(n) / rate;
    const bool beep = (n % rate) < rate / 20;  // 50 ms at the top of each second
    const double f = beep ? 1760.0 : 440.0;
    const float s = float(0.25 * std::sin(2.0 * std::numbers::pi * f * t));
    for (int c = 0; c < channels; ++c)
      out[size_t(i) * channels + c] = s;
  }
}

void LiveAudioCapture::run() {
  using Clock = std::chrono::steady_clock;
  auto nowMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch())
        .count();
  };
  const int channels = config_.numberOfChannels, rate = config_.audioSampleRate;
  MicrophoneReader mic;
  if (allowHardware_ && MicrophoneReader::available())
    microphone_ = mic.open(rate, channels, nullptr);
  std::vector<float> buffer;
  const int chunk = 1024;
  int64_t position = 0;
  auto start = Clock::now();
  while (running_.load()) {
    int64_t timeMs;
    int frames;
    buffer.clear();
    if (microphone_) {
      if (!mic.read(buffer)) {
        microphone_ = false;  // the device went away: carry on with the tone
        start = Clock::now();
        position = 0;
        continue;
      }
      frames = int(buffer.size() / size_t(channels));
      if (frames == 0)
        continue;
      timeMs = nowMs() - int64_t(frames) * 1000 / rate;
    } else {
      // Paced by real time, one chunk per 1024 samples.
      const auto due = start + std::chrono::microseconds((position + chunk) * 1000000 / rate);
      std::this_thread::sleep_until(due);
      frames = chunk;
      buffer.resize(size_t(chunk) * channels);
      tone(buffer.data(), chunk, channels, rate, position);
      // What a microphone would hear of the music from the loudspeaker.
      MusicPickup::shared().mixInto(buffer.data(), chunk, channels, rate);
      // The tone's samples belong to their place in the schedule, not to the moment this
      // thread got round to them: a thread held up by a busy machine must not push the sound's
      // start later than the picture's.
      timeMs =
          std::chrono::duration_cast<std::chrono::milliseconds>(due.time_since_epoch()).count() -
          int64_t(chunk) * 1000 / rate;
      position += chunk;
      if (Clock::now() - due > std::chrono::milliseconds(500)) {
        start = Clock::now();  // stalled (suspended): restart the schedule
        position = 0;
      }
    }
    SampleHandler handler;
    {
      std::lock_guard lock(mutex_);
      handler = handler_;
    }
    if (handler)
      handler(buffer.data(), frames, timeMs);
  }
}

}  // namespace media
