/*
 * Opens the default microphone through libavdevice, trying PulseAudio and then ALSA, but only
 * where a probe finds one present. Each decoded frame is then resampled with libswresample to
 * interleaved float at the requested rate and channel count. open() and openInput() both close
 * first, open the input, then build the resampler; read() relies on both having succeeded.
 */
#include "platform/media/MicrophoneReader.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libswresample/swresample.h>
}

namespace media {

namespace {

bool pulsePresent() {
  // A set PULSE_SERVER counts as present without any socket check.
  if (std::getenv("PULSE_SERVER"))
    return true;
  std::error_code ec;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // Without XDG_RUNTIME_DIR, the per-user runtime directory /run/user/<uid> is assumed.
  const std::string dir = runtime ? runtime : "/run/user/" + std::to_string(getuid());
  return std::filesystem::exists(dir + "/pulse/native", ec);
}

bool alsaCapturePresent() {
  std::error_code ec;
  if (!std::filesystem::is_directory("/dev/snd", ec))
    return false;
  for (const auto& e : std::filesystem::directory_iterator("/dev/snd", ec)) {
    const std::string name = e.path().filename().string();
    // ALSA names capture nodes like pcmC0D0c; a trailing 'p' marks playback, which is skipped.
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'c')
      return true;
  }
  return false;
}

}  // namespace

MicrophoneReader::~MicrophoneReader() {
  close();
}

bool MicrophoneReader::available() {
  return pulsePresent() || alsaCapturePresent();
}

void MicrophoneReader::close() {
  swr_free(&swr_);
  input_.close();
}

bool MicrophoneReader::open(int sampleRate, int channels, std::string* error) {
  close();
  // Both probes run once, PulseAudio first; the loop stops at the first backend that opens, and
  // `error` keeps the last failure.
  const bool present[2] = {pulsePresent(), alsaCapturePresent()};
  const char* formats[2] = {"pulse", "alsa"};
  for (int i = 0; i < 2 && !input_.isOpen(); ++i) {
    if (!present[i])
      continue;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "sample_rate", std::to_string(sampleRate).c_str(), 0);
    av_dict_set(&options, "channels", std::to_string(channels).c_str(), 0);
    input_.open(formats[i], "default", &options, false, error);
    av_dict_free(&options);
  }
  return input_.isOpen() && setUpResampler(sampleRate, channels, error);
}

bool MicrophoneReader::openInput(const char* format,
                                 const std::string& device,
                                 int sampleRate,
                                 int channels,
                                 std::string* error) {
  close();
  return input_.open(format, device, nullptr, false, error) &&
         setUpResampler(sampleRate, channels, error);
}

bool MicrophoneReader::setUpResampler(int sampleRate, int channels, std::string* error) {
  AVChannelLayout outLayout;
  av_channel_layout_default(&outLayout, channels);
  AVCodecContext* dec = input_.decoder();
  // Input layout, format and rate come from the opened decoder; output is packed float at the
  // caller's rate, with the default layout for `channels`.
  if (swr_alloc_set_opts2(&swr_, &outLayout, AV_SAMPLE_FMT_FLT, sampleRate, &dec->ch_layout,
                          dec->sample_fmt, dec->sample_rate, 0, nullptr) < 0 ||
      swr_init(swr_) < 0) {
    if (error)
      *error = "microphone resampler could not be set up";
    // Closing on failure frees any partly built resampler and the input, so isOpen() reports
    // false.
    close();
    return false;
  }
  channels_ = channels;
  return true;
}

bool MicrophoneReader::read(std::vector<float>& out) {
  AVFrame* frame = input_.next();
  if (!frame)
    return false;
  // The bound includes samples still buffered in the resampler. The vector grows by that much and
  // then shrinks to what was converted: with maxOut 1100 and 2 channels it grows by 2200 floats,
  // and got 940 keeps 1880.
  const int maxOut = swr_get_out_samples(swr_, frame->nb_samples);
  // No room for output still counts as a successful read, with nothing appended.
  if (maxOut <= 0)
    return true;
  const size_t at = out.size();
  out.resize(at + size_t(maxOut) * channels_);
  uint8_t* dst = reinterpret_cast<uint8_t*>(out.data() + at);
  const int got =
      swr_convert(swr_, &dst, maxOut, const_cast<const uint8_t**>(frame->data), frame->nb_samples);
  // A negative result counts as zero, so `out` returns to its earlier size.
  out.resize(at + size_t(std::max(0, got)) * channels_);
  return true;
}

}  // namespace media
