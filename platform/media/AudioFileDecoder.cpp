#include "platform/media/AudioFileDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include "platform/base/CheckedMutex.h"
#include "platform/base/Log.h"

namespace media {

namespace {

// A music file whose header promises absurd sizes is not worth waiting on.
constexpr int64_t kProbeSize = 1 << 20;

// FFmpeg prints what it meets in a file on standard error by itself ("[mp3 @ 0x…] Format mp3
// detected only with low score of 1…"), a line for every step, into the terminal of whoever
// started the program. While a music file is read on a thread, what FFmpeg says there is kept
// for that file instead: a file that cannot be read is said once in the program's log with it;
// for one that plays, it is kept once in the app's log file only. FFmpeg's other users (the
// encoders, the capture devices) keep its own printing.
constexpr size_t kMaxWordsBytes = 1024;  // a broken file can make FFmpeg complain per packet

struct LibraryWords {
  std::string text;  // what FFmpeg said, its lines joined by "; "
  bool lineOpen = false;
};
thread_local LibraryWords* tWords = nullptr;

void append(LibraryWords& words, const std::string& piece) {
  if (words.text.size() >= kMaxWordsBytes)
    return;
  words.text += piece.substr(0, kMaxWordsBytes - words.text.size());
}

__attribute__((format(printf, 3, 0))) void libraryMessage(void* object,
                                                          int level,
                                                          const char* format,
                                                          va_list args) {
  LibraryWords* words = tWords;
  if (!words) {
    av_log_default_callback(object, level, format, args);
    return;
  }
  if (level > AV_LOG_WARNING)
    return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  std::string said = text;
  // FFmpeg may give one line in several calls: only the first names who speaks.
  if (!words->lineOpen && !said.empty()) {
    if (!words->text.empty())
      append(*words, "; ");
    const AVClass* speaker = object ? *static_cast<const AVClass**>(object) : nullptr;
    if (speaker && speaker->item_name)
      append(*words, std::string(speaker->item_name(object)) + ": ");
  }
  words->lineOpen = !said.empty() && said.back() != '\n';
  while (!said.empty() && (said.back() == '\n' || said.back() == ' '))
    said.pop_back();
  append(*words, said);
}

// Keeps what FFmpeg says on this thread while it lives, and says it for `path` at the end
// unless logUnreadable() has already said it.
class LibraryWordsScope {
 public:
  explicit LibraryWordsScope(const std::string& path) : path_(path), outer_(tWords) {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(libraryMessage); });
    tWords = &words_;
  }
  ~LibraryWordsScope() {
    tWords = outer_;
    // The song plays: the library's remarks on it are no news for the terminal.
    if (!words_.text.empty())
      base::Log::detailOnce("music words\n" + path_,
                            "music: " + path_ + ": the media library says: " + words_.text);
  }
  LibraryWordsScope(const LibraryWordsScope&) = delete;
  LibraryWordsScope& operator=(const LibraryWordsScope&) = delete;

 private:
  std::string path_;
  LibraryWords words_;
  LibraryWords* outer_;
};

// A song that cannot be read is said once, however often the library is listed or the song
// is tried, with what FFmpeg said about it.
void logUnreadable(const std::string& path, int code) {
  char reason[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, reason, sizeof reason);
  std::string line = "music: " + path + " cannot be read: " + reason;
  if (tWords && !tWords->text.empty()) {
    line += " (" + tWords->text + ")";
    tWords->text.clear();
  }
  base::Log::writeOnce("music\n" + path, line);
}

AVFormatContext* openFormat(const std::string& path) {
  AVFormatContext* format = avformat_alloc_context();
  if (!format)
    return nullptr;
  format->probesize = kProbeSize;
  if (const int code = avformat_open_input(&format, path.c_str(), nullptr, nullptr); code < 0) {
    logUnreadable(path, code);
    return nullptr;  // avformat_open_input frees the context on failure
  }
  if (const int code = avformat_find_stream_info(format, nullptr); code < 0) {
    logUnreadable(path, code);
    avformat_close_input(&format);
    return nullptr;
  }
  return format;
}

std::string tag(AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value ? entry->value : "";
}

}  // namespace

AudioFileDecoder::~AudioFileDecoder() {
  close();
}

std::optional<AudioFileInfo> AudioFileDecoder::probe(const std::string& path) {
  LibraryWordsScope words(path);
  AVFormatContext* format = openFormat(path);
  if (!format)
    return std::nullopt;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (stream < 0) {
    avformat_close_input(&format);
    return std::nullopt;
  }
  AudioFileInfo info;
  info.title = tag(format->metadata, "title");
  if (info.title.empty())
    info.title = tag(format->streams[stream]->metadata, "title");
  double seconds = NAN;
  if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
    seconds = double(format->duration) / AV_TIME_BASE;
  else if (format->streams[stream]->duration != AV_NOPTS_VALUE)
    seconds =
        double(format->streams[stream]->duration) * av_q2d(format->streams[stream]->time_base);
  if (std::isfinite(seconds) && seconds >= 0)
    info.duration = seconds;
  avformat_close_input(&format);
  return info;
}

bool AudioFileDecoder::open(const std::string& path,
                            int sampleRate,
                            int channels,
                            std::string* error) {
  close();
  path_ = path;
  LibraryWordsScope words(path);
  auto fail = [&](const char* why) {
    if (error)
      *error = why;
    close();
    return false;
  };
  sampleRate_ = sampleRate;
  channels_ = channels;
  format_ = openFormat(path);
  if (!format_)
    return fail("cannot open the file");
  const AVCodec* decoder = nullptr;
  stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
  if (stream_ < 0 || !decoder)
    return fail("no audio stream");
  codec_ = avcodec_alloc_context3(decoder);
  if (!codec_ || avcodec_parameters_to_context(codec_, format_->streams[stream_]->codecpar) < 0 ||
      avcodec_open2(codec_, decoder, nullptr) < 0)
    return fail("cannot open the decoder");
  AVChannelLayout out;
  av_channel_layout_default(&out, channels);
  if (codec_->ch_layout.nb_channels == 0)
    av_channel_layout_default(&codec_->ch_layout, 2);
  if (swr_alloc_set_opts2(&swr_, &out, AV_SAMPLE_FMT_FLT, sampleRate, &codec_->ch_layout,
                          codec_->sample_fmt, codec_->sample_rate, 0, nullptr) < 0 ||
      swr_init(swr_) < 0)
    return fail("cannot convert the samples");
  packet_ = av_packet_alloc();
  frame_ = av_frame_alloc();
  if (!packet_ || !frame_)
    return fail("out of memory");
  return true;
}

void AudioFileDecoder::close() {
  swr_free(&swr_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  avcodec_free_context(&codec_);
  if (format_)
    avformat_close_input(&format_);
  stream_ = -1;
  pending_.clear();
  pendingOffset_ = 0;
  ended_ = false;
  draining_ = false;
}

bool AudioFileDecoder::seek(double seconds) {
  if (!isOpen())
    return false;
  LibraryWordsScope words(path_);
  const int64_t target = int64_t(std::max(0.0, seconds) * AV_TIME_BASE);
  if (av_seek_frame(format_, -1, target, AVSEEK_FLAG_BACKWARD) < 0)
    return false;
  avcodec_flush_buffers(codec_);
  pending_.clear();
  pendingOffset_ = 0;
  ended_ = false;
  draining_ = false;
  return true;
}

bool AudioFileDecoder::decodeMore() {
  while (!ended_) {
    const int received = avcodec_receive_frame(codec_, frame_);
    if (received == 0) {
      const int outFrames = swr_get_out_samples(swr_, frame_->nb_samples);
      if (outFrames <= 0)
        continue;
      std::vector<float> converted(size_t(outFrames) * size_t(channels_));
      uint8_t* out[] = {reinterpret_cast<uint8_t*>(converted.data())};
      const int got =
          swr_convert(swr_, out, outFrames, const_cast<const uint8_t**>(frame_->extended_data),
                      frame_->nb_samples);
      av_frame_unref(frame_);
      if (got <= 0)
        continue;
      pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(pendingOffset_));
      pendingOffset_ = 0;
      pending_.insert(pending_.end(), converted.begin(),
                      converted.begin() + ptrdiff_t(got) * channels_);
      return true;
    }
    if (received != AVERROR(EAGAIN) || draining_) {
      ended_ = true;  // end of stream or a broken one: the rest is silence
      return false;
    }
    if (av_read_frame(format_, packet_) < 0) {
      avcodec_send_packet(codec_, nullptr);  // let the decoder hand out what it still holds
      draining_ = true;
      continue;
    }
    if (packet_->stream_index == stream_ && avcodec_send_packet(codec_, packet_) < 0) {
      av_packet_unref(packet_);
      ended_ = true;
      return false;
    }
    av_packet_unref(packet_);
  }
  return false;
}

int AudioFileDecoder::read(float* interleaved, int frames) {
  if (!isOpen() || frames <= 0)
    return 0;
  LibraryWordsScope words(path_);
  int written = 0;
  while (written < frames) {
    const size_t available = (pending_.size() - pendingOffset_) / size_t(channels_);
    if (available == 0) {
      if (!decodeMore())
        break;
      continue;
    }
    const size_t take = std::min(available, size_t(frames - written));
    std::memcpy(interleaved + size_t(written) * size_t(channels_), pending_.data() + pendingOffset_,
                take * size_t(channels_) * sizeof(float));
    pendingOffset_ += take * size_t(channels_);
    written += int(take);
  }
  return written;
}

}  // namespace media
