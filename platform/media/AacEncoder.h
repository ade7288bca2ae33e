#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace media {

// AAC-LC through libavcodec. Takes interleaved float samples in any amount and gives raw AAC
// frames of 1024 samples each, with their sample position.
class AacEncoder {
 public:
  struct Packet {
    std::vector<uint8_t> data;
    int64_t samplePosition = 0;  // first sample of the frame, counted from the start
  };

  AacEncoder() = default;
  ~AacEncoder();
  AacEncoder(const AacEncoder&) = delete;
  AacEncoder& operator=(const AacEncoder&) = delete;

  bool open(int sampleRate, int channels, int64_t bitRate, std::string* error = nullptr);
  void close();
  bool isOpen() const { return context_ != nullptr; }
  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  int frameSize() const { return frameSize_; }

  // The AudioSpecificConfig of the stream (the AAC sequence header).
  const std::vector<uint8_t>& audioSpecificConfig() const { return asc_; }

  // Adds `frames` sample frames of interleaved float audio; finished packets are appended.
  bool encode(const float* interleaved, int frames, std::vector<Packet>& out);

 private:
  bool encodeFrame(std::vector<Packet>& out);

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::vector<uint8_t> asc_;
  std::vector<float> pending_;  // interleaved, less than one frame
  int sampleRate_ = 0, channels_ = 0, frameSize_ = 1024;
  int64_t samplesIn_ = 0;
};

}  // namespace media
