/*
 * Reads camera frames as YUV 4:2:0 pictures. open() tries each requested size in order until the
 * device accepts one; read() converts each decoded frame into the caller's frame with a cached
 * scaler.
 */
#include "platform/media/CameraReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/dict.h>
#include <libswscale/swscale.h>
}

namespace media {

CameraReader::~CameraReader() {
  close();
}

void CameraReader::close() {
  sws_freeContext(sws_);
  sws_ = nullptr;
  input_.close();
  width_ = height_ = 0;
}

bool CameraReader::open(const std::string& path,
                        const std::vector<std::string>& sizes,
                        int frameRate,
                        std::string* error,
                        const char* inputFormat) {
  close();
  // Each attempt gets fresh options; open() consumes them, and whatever entries are left are
  // freed. If every size fails, error holds the last attempt's reason.
  for (const auto& size : sizes) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "video_size", size.c_str(), 0);
    av_dict_set(&options, "framerate", std::to_string(frameRate).c_str(), 0);
    const bool ok = input_.open(inputFormat, path, &options, true, error);
    av_dict_free(&options);
    if (ok)
      break;
  }
  if (!input_.isOpen())
    return false;
  // Sizes are rounded down to even because 4:2:0 chroma halves each dimension: a 641 x 481 device
  // gives 640 x 480.
  width_ = input_.decoder()->width & ~1;
  height_ = input_.decoder()->height & ~1;
  if (width_ <= 0 || height_ <= 0) {
    if (error)
      *error = "camera size unusable";
    close();
    return false;
  }
  return true;
}

bool CameraReader::read(VideoFrame& out) {
  AVFrame* frame = input_.next();
  if (!frame)
    return false;
  // The output frame is reallocated only when its size differs, and sws_getCachedContext keeps the
  // scaler while the source size and format stay the same.
  if (out.width() != width_ || out.height() != height_)
    out = VideoFrame(width_, height_);
  sws_ =
      sws_getCachedContext(sws_, frame->width, frame->height, AVPixelFormat(frame->format), width_,
                           height_, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws_)
    return false;
  uint8_t* dst[3] = {out.y(), out.u(), out.v()};
  const int stride[3] = {out.strideY(), out.strideUV(), out.strideUV()};
  sws_scale(sws_, frame->data, frame->linesize, 0, frame->height, dst, stride);
  return true;
}

}  // namespace media
