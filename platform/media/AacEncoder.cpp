/*
 * Wraps libavcodec's AAC encoder so callers can push interleaved float audio in any amount and get
 * encoded packets back. open() configures and opens the codec context, copies the
 * AudioSpecificConfig and allocates one planar frame. Each time encode() has a whole frame of
 * samples buffered in pending_, it deinterleaves them into frame_, stamps the frame with the
 * running sample count and drains whatever packets encodeFrame() can receive. Only a remainder
 * shorter than one frame stays buffered between calls.
 */
#include "platform/media/AacEncoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace media {

AacEncoder::~AacEncoder() {
  close();
}

void AacEncoder::close() {
  avcodec_free_context(&context_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  asc_.clear();
  pending_.clear();
  samplesIn_ = 0;
}

bool AacEncoder::open(int sampleRate, int channels, int64_t bitRate, std::string* error) {
  // Closing first lets open() be called again: the earlier context, frame and buffered samples are
  // released, and every failure below also leaves the encoder closed.
  close();
  auto fail = [&](const char* why) {
    if (error)
      *error = why;
    close();
    return false;
  };
  if (sampleRate <= 0 || channels < 1 || channels > 2 || bitRate <= 0)
    return fail("invalid AAC settings");
  av_log_set_level(AV_LOG_ERROR);  // the encoder's statistics are not for the user's log
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!codec)
    return fail("no AAC encoder in libavcodec");
  context_ = avcodec_alloc_context3(codec);
  if (!context_)
    return fail("out of memory");
  context_->sample_rate = sampleRate;
  av_channel_layout_default(&context_->ch_layout, channels);
  context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
  context_->bit_rate = bitRate;
  context_->profile = FF_PROFILE_AAC_LOW;
  // Pts are counted in samples, the same unit samplesIn_ counts in.
  context_->time_base = AVRational{1, sampleRate};
  context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(context_, codec, nullptr) < 0)
    return fail("AAC encoder could not be opened");
  sampleRate_ = sampleRate;
  channels_ = channels;
  // Falls back to 1024 when the encoder reports no fixed frame size.
  frameSize_ = context_->frame_size > 0 ? context_->frame_size : 1024;
  if (context_->extradata && context_->extradata_size >= 2)
    asc_.assign(context_->extradata, context_->extradata + context_->extradata_size);
  else
    return fail("AAC encoder gave no AudioSpecificConfig");
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!frame_ || !packet_)
    return fail("out of memory");
  frame_->format = AV_SAMPLE_FMT_FLTP;
  frame_->nb_samples = frameSize_;
  frame_->sample_rate = sampleRate;
  av_channel_layout_copy(&frame_->ch_layout, &context_->ch_layout);
  if (av_frame_get_buffer(frame_, 0) < 0)
    return fail("out of memory");
  return true;
}

bool AacEncoder::encode(const float* interleaved, int frames, std::vector<Packet>& out) {
  if (!context_ || frames < 0)
    return false;
  pending_.insert(pending_.end(), interleaved, interleaved + size_t(frames) * channels_);
  const size_t perFrame = size_t(frameSize_) * channels_;
  size_t used = 0;
  // Stereo with 1024-sample frames needs 2048 floats per frame: pushing 1500 frames gives 3000
  // floats, so one frame is encoded and the 952 floats left over wait for the next call.
  while (pending_.size() - used >= perFrame) {
    // The encoder may still reference this frame's buffers from the previous send.
    if (av_frame_make_writable(frame_) < 0)
      return false;
    for (int c = 0; c < channels_; ++c) {
      float* dst = reinterpret_cast<float*>(frame_->data[c]);
      const float* src = pending_.data() + used + c;
      for (int i = 0; i < frameSize_; ++i)
        dst[i] = src[size_t(i) * channels_];
    }
    frame_->pts = samplesIn_;
    samplesIn_ += frameSize_;
    used += perFrame;
    if (avcodec_send_frame(context_, frame_) < 0)
      return false;
    if (!encodeFrame(out))
      return false;
  }
  pending_.erase(pending_.begin(), pending_.begin() + std::ptrdiff_t(used));
  return true;
}

bool AacEncoder::encodeFrame(std::vector<Packet>& out) {
  for (;;) {
    const int rc = avcodec_receive_packet(context_, packet_);
    // EAGAIN means the encoder wants more input, so both codes end the drain without an error.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF)
      return true;
    if (rc < 0)
      return false;
    Packet p;
    p.data.assign(packet_->data, packet_->data + packet_->size);
    // The encoder's priming delay shifts pts below zero at the start; the packets are still
    // one frame apart.
    p.samplePosition = packet_->pts;
    out.push_back(std::move(p));
    av_packet_unref(packet_);
  }
}

}  // namespace media
