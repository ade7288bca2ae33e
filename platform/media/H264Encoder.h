#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/media/VideoFrame.h"

struct x264_t;

namespace media {

// H.264 through libx264 for live pushing: zero latency, no B-frames, a fixed average bit rate
// held by the VBV, and a key frame at least every `keyframeInterval` frames. Output units are
// length-prefixed (AVCC), as FLV carries them.
class H264Encoder {
 public:
  struct Settings {
    int width = 720;
    int height = 1280;
    int frameRate = 25;
    int64_t bitRate = 1228800;  // bits per second
    int keyframeInterval = 50;  // frames
    std::string preset = "veryfast";
    // Threads, each encoding one slice of every frame. x264 would start one and a half per
    // core; for a phone-sized picture at 25 fps two keep up with time to spare, and each
    // thread more costs CPU in hand-offs between them (about a fifth more on 8 cores).
    int threads = 2;
  };
  struct Packet {
    std::vector<uint8_t> data;  // AVCC NAL units
    int64_t pts = 0;            // frame number
    bool keyframe = false;
  };

  H264Encoder() = default;
  ~H264Encoder();
  H264Encoder(const H264Encoder&) = delete;
  H264Encoder& operator=(const H264Encoder&) = delete;

  bool open(const Settings& settings, std::string* error = nullptr);
  void close();
  bool isOpen() const { return encoder_ != nullptr; }
  const Settings& settings() const { return settings_; }

  // The AVC decoder configuration record (avcC) with SPS and PPS.
  const std::vector<uint8_t>& decoderConfiguration() const { return avcc_; }

  // Asks for an IDR picture at the next frame (after the network dropped frames).
  void forceKeyframe() { forceKey_ = true; }

  // Encodes one frame of the configured size; answers false on an encoder failure. A packet
  // with no data means the encoder held the frame back (never with zero latency).
  bool encode(const VideoFrame& frame, Packet& out);

 private:
  Settings settings_;
  x264_t* encoder_ = nullptr;
  std::vector<uint8_t> avcc_;
  int64_t frameIndex_ = 0;
  bool forceKey_ = false;
};

}  // namespace media
