#pragma once

#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct AVDictionary;

namespace media {

// One capture device opened through libavdevice (a camera or a microphone) with a decoder for
// its first stream of the wanted kind. The library is loaded when the first device opens.
class AvDeviceInput {
 public:
  AvDeviceInput() = default;
  ~AvDeviceInput();
  AvDeviceInput(const AvDeviceInput&) = delete;
  AvDeviceInput& operator=(const AvDeviceInput&) = delete;

  // `format` is a libavdevice input ("video4linux2", "pulse", "alsa"); `options` are consumed.
  bool open(const char* format,
            const std::string& device,
            AVDictionary** options,
            bool video,
            std::string* error);
  void close();
  bool isOpen() const { return format_ != nullptr; }
  AVCodecContext* decoder() const { return decoder_; }

  // Blocks for the next decoded frame; null when the device ended or failed. The frame stays
  // valid until the next call.
  AVFrame* next();

 private:
  AVFormatContext* format_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  int stream_ = -1;
};

}  // namespace media
