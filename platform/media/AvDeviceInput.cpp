#include "platform/media/AvDeviceInput.h"

#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

namespace media {

AvDeviceInput::~AvDeviceInput() {
  close();
}

void AvDeviceInput::close() {
  avcodec_free_context(&decoder_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  if (format_)
    avformat_close_input(&format_);
  stream_ = -1;
}

bool AvDeviceInput::open(const char* format,
                         const std::string& device,
                         AVDictionary** options,
                         bool video,
                         std::string* error) {
  close();
  static std::once_flag once;
  std::call_once(once, [] { avdevice_register_all(); });
  auto fail = [&](const char* why) {
    if (error)
      *error = why;
    close();
    return false;
  };
  const AVInputFormat* input = av_find_input_format(format);
  if (!input)
    return fail("libavdevice lacks this input");
  if (avformat_open_input(&format_, device.c_str(), input, options) < 0) {
    format_ = nullptr;
    return fail("the device could not be opened");
  }
  if (avformat_find_stream_info(format_, nullptr) < 0)
    return fail("the device is unreadable");
  stream_ = av_find_best_stream(format_, video ? AVMEDIA_TYPE_VIDEO : AVMEDIA_TYPE_AUDIO, -1, -1,
                                nullptr, 0);
  if (stream_ < 0)
    return fail("the device has no stream of that kind");
  const AVCodecParameters* par = format_->streams[stream_]->codecpar;
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  if (!codec)
    return fail("no decoder for the device's format");
  decoder_ = avcodec_alloc_context3(codec);
  if (!decoder_ || avcodec_parameters_to_context(decoder_, par) < 0 ||
      avcodec_open2(decoder_, codec, nullptr) < 0)
    return fail("the device's decoder could not be opened");
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_)
    return fail("out of memory");
  return true;
}

AVFrame* AvDeviceInput::next() {
  if (!format_)
    return nullptr;
  av_frame_unref(frame_);
  for (int tries = 0; tries < 100; ++tries) {
    if (avcodec_receive_frame(decoder_, frame_) >= 0)
      return frame_;
    if (av_read_frame(format_, packet_) < 0)
      return nullptr;
    if (packet_->stream_index == stream_)
      avcodec_send_packet(decoder_, packet_);
    av_packet_unref(packet_);
  }
  return nullptr;
}

}  // namespace media
