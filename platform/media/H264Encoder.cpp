/*
 * Wraps libx264. open() validates the settings, configures and opens the encoder, and builds the
 * avcC record from the SPS and PPS it reports. encode() then turns each I420 frame of the opened
 * size into one packet of length-prefixed units. close() releases the encoder and resets the frame
 * counter, so open() can run again, and any failure inside open() also ends in close().
 */
#include "platform/media/H264Encoder.h"

#include <cstring>

extern "C" {
#include <x264.h>
}

namespace media {

H264Encoder::~H264Encoder() {
  close();
}

void H264Encoder::close() {
  if (encoder_)
    x264_encoder_close(encoder_);
  encoder_ = nullptr;
  avcc_.clear();
  frameIndex_ = 0;
}

bool H264Encoder::open(const Settings& s, std::string* error) {
  close();
  settings_ = s;
  auto fail = [&](const char* why) {
    if (error)
      *error = why;
    close();
    return false;
  };
  // Odd sizes are refused because the I420 chroma planes are half the width and height.
  if (s.width <= 0 || s.height <= 0 || (s.width & 1) || (s.height & 1) || s.frameRate <= 0 ||
      s.bitRate <= 0 || s.keyframeInterval <= 0 || s.threads < 0 || s.threads > 64)
    return fail("invalid H.264 settings");
  x264_param_t p;
  // x264 writes its refusal of a preset to the terminal itself: an unknown name stops here.
  bool known = false;
  for (const char* const* name = x264_preset_names; *name; ++name)
    known |= s.preset == *name;
  if (!known || x264_param_default_preset(&p, s.preset.c_str(), "zerolatency") < 0)
    return fail("unknown x264 preset");
  p.i_log_level = X264_LOG_NONE;
  if (s.threads > 0)
    p.i_threads = s.threads;
  p.i_csp = X264_CSP_I420;
  p.i_width = s.width;
  p.i_height = s.height;
  // The time base is one tick per frame, so the frame index that encode() passes as pts is the
  // time counted in frames.
  p.i_fps_num = uint32_t(s.frameRate);
  p.i_fps_den = 1;
  p.i_timebase_num = 1;
  p.i_timebase_den = uint32_t(s.frameRate);
  p.b_vfr_input = 0;
  p.i_keyint_max = s.keyframeInterval;
  p.i_keyint_min = std::min(s.keyframeInterval, s.frameRate);
  p.b_intra_refresh = 0;
  p.i_bframe = 0;
  p.b_open_gop = 0;
  // This rounds to the nearest kbit/s, so the default 1228800 bit/s becomes 1229.
  const int kbps = int((s.bitRate + 500) / 1000);
  p.rc.i_rc_method = X264_RC_ABR;
  p.rc.i_bitrate = kbps;
  p.rc.i_vbv_max_bitrate = kbps;
  p.rc.i_vbv_buffer_size = kbps;  // one second of buffer
  p.b_repeat_headers = 0;         // SPS and PPS travel in the sequence header
  p.b_annexb = 0;                 // length-prefixed units, as FLV wants them
  p.b_aud = 0;
  p.vui.b_fullrange = 0;
  p.vui.i_colorprim = 6;  // BT.601
  p.vui.i_transfer = 6;
  p.vui.i_colmatrix = 6;
  if (x264_param_apply_profile(&p, "high") < 0)
    return fail("x264 profile refused");
  encoder_ = x264_encoder_open(&p);
  if (!encoder_)
    return fail("x264 encoder could not be opened");

  x264_nal_t* nals = nullptr;
  int count = 0;
  if (x264_encoder_headers(encoder_, &nals, &count) < 0)
    return fail("x264 headers failed");
  const uint8_t* sps = nullptr;
  const uint8_t* pps = nullptr;
  int spsLen = 0, ppsLen = 0;
  for (int i = 0; i < count; ++i) {
    // Each unit starts with its 4-byte length.
    if (nals[i].i_type == NAL_SPS) {
      // The 4-byte length prefix is skipped so that the record holds the bare units.
      sps = nals[i].p_payload + 4;
      spsLen = nals[i].i_payload - 4;
    } else if (nals[i].i_type == NAL_PPS) {
      pps = nals[i].p_payload + 4;
      ppsLen = nals[i].i_payload - 4;
    }
  }
  // At least 4 SPS bytes are needed because bytes 1 to 3 are read next.
  if (!sps || !pps || spsLen < 4 || ppsLen < 1)
    return fail("x264 gave no SPS/PPS");
  // The record starts with version 1, then the profile, compatibility and level bytes copied from
  // the SPS. 0xFF marks 4-byte unit lengths and 0xE1 a single SPS, which is followed by its 16-bit
  // length and bytes, and then by one PPS in the same form.
  avcc_ = {1, sps[1], sps[2], sps[3], 0xFF, 0xE1, uint8_t(spsLen >> 8), uint8_t(spsLen)};
  avcc_.insert(avcc_.end(), sps, sps + spsLen);
  avcc_.push_back(1);
  avcc_.push_back(uint8_t(ppsLen >> 8));
  avcc_.push_back(uint8_t(ppsLen));
  avcc_.insert(avcc_.end(), pps, pps + ppsLen);
  return true;
}

bool H264Encoder::encode(const VideoFrame& frame, Packet& out) {
  // The packet is cleared first, so a failed or held-back frame leaves it empty.
  out.data.clear();
  out.keyframe = false;
  if (!encoder_ || frame.width() != settings_.width || frame.height() != settings_.height)
    return false;
  x264_picture_t in;
  x264_picture_init(&in);
  in.img.i_csp = X264_CSP_I420;
  in.img.i_plane = 3;
  in.img.plane[0] = const_cast<uint8_t*>(frame.y());
  in.img.plane[1] = const_cast<uint8_t*>(frame.u());
  in.img.plane[2] = const_cast<uint8_t*>(frame.v());
  in.img.i_stride[0] = frame.strideY();
  in.img.i_stride[1] = frame.strideUV();
  in.img.i_stride[2] = frame.strideUV();
  in.i_pts = frameIndex_++;
  // A requested IDR is consumed by this one frame.
  in.i_type = forceKey_ ? X264_TYPE_IDR : X264_TYPE_AUTO;
  forceKey_ = false;
  x264_picture_t pic;
  x264_nal_t* nals = nullptr;
  int count = 0;
  const int size = x264_encoder_encode(encoder_, &nals, &count, &in, &pic);
  if (size < 0)
    return false;
  if (size == 0)
    return true;
  // With b_repeat_headers off the units are contiguous.
  out.data.assign(nals[0].p_payload, nals[0].p_payload + size);
  out.pts = pic.i_pts;
  out.keyframe = pic.b_keyframe != 0;
  return true;
}

}  // namespace media
