/*
 * Opens one capture device through libavdevice, which is loaded at run time on first use, and
 * decodes its frames one at a time. open() loads the library, finds the input format, opens the
 * device, picks the best stream of the wanted kind and opens its decoder; any failure reports why
 * and closes everything. next() feeds that stream's packets to the decoder until a frame comes
 * out.
 */
#include "platform/media/AvDeviceInput.h"

#include <dlfcn.h>

#include <mutex>

#include "platform/base/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/version_major.h>
#include <libavformat/avformat.h>
}

namespace media {

namespace {

// The device library brings libavfilter and some fifty libraries more with it (speech synthesis,
// Vulkan, LAPACK...): 8 MB of a run's memory that a broadcast without a camera or microphone
// never uses. It is loaded when a device first opens, and stays: the inputs it registers live in
// it. Answers why when it cannot be loaded.
bool loadDeviceLibrary(std::string* why) {
  static std::once_flag once;
  static std::string failure;
  // call_once loads and registers once per process; a failure stays in failure, so later calls
  // report the same reason and do not retry.
  std::call_once(once, [] {
    const std::string name = "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR);
    // RTLD_LOCAL keeps the library's symbols private; the one entry point needed is looked up with
    // dlsym.
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    void* registerAll = library ? dlsym(library, "avdevice_register_all") : nullptr;
    if (!registerAll) {
      const char* detail = dlerror();
      failure = "the capture device library " + name + " could not be loaded" +
                (detail ? std::string(": ") + detail : std::string());
      base::Log::write("media: " + failure);
      return;
    }
    reinterpret_cast<void (*)()>(registerAll)();
  });
  if (why)
    *why = failure;
  return failure.empty();
}

}  // namespace

AvDeviceInput::~AvDeviceInput() {
  close();
}

void AvDeviceInput::close() {
  // These free functions accept null and reset the pointer to null, so close() can run any number
  // of times.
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
  // A second open first closes the device already held; fail() closes too, so a failed open always
  // leaves the object closed.
  close();
  auto fail = [&](const std::string& why) {
    if (error)
      *error = why;
    close();
    return false;
  };
  if (std::string why; !loadDeviceLibrary(&why))
    return fail(why);
  const AVInputFormat* input = av_find_input_format(format);
  if (!input)
    return fail("libavdevice lacks this input");
  if (avformat_open_input(&format_, device.c_str(), input, options) < 0) {
    // The library frees the context when opening fails; clearing format_ keeps close() from
    // closing it again.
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
  // Each pass first drains a decoded frame; if there is none, it reads a packet and sends it only
  // if it belongs to the chosen stream. After 100 packets without a frame it gives up and returns
  // null.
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
