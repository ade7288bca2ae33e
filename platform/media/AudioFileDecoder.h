#pragma once

#include <optional>
#include <string>
#include <vector>

struct AVFormatContext;
struct AVCodecContext;
struct AVPacket;
struct AVFrame;
struct SwrContext;

namespace media {

// What a music file says about itself, read with libavformat without decoding.
struct AudioFileInfo {
  std::string title;               // the "title" tag, empty when the file has none
  std::optional<double> duration;  // seconds; nullopt when unknown or not finite
};

// Decodes the audio of one file with FFmpeg into interleaved 32-bit float samples at a chosen
// rate and channel count. Not thread-safe: one user at a time (the owner locks). What FFmpeg
// says of a file goes to the program's log, once per file, not to the terminal.
class AudioFileDecoder {
 public:
  AudioFileDecoder() = default;
  ~AudioFileDecoder();
  AudioFileDecoder(const AudioFileDecoder&) = delete;
  AudioFileDecoder& operator=(const AudioFileDecoder&) = delete;

  // Reads the tags and duration; nullopt when the file cannot be opened or has no audio stream.
  static std::optional<AudioFileInfo> probe(const std::string& path);

  bool open(const std::string& path, int sampleRate, int channels, std::string* error = nullptr);
  void close();
  bool isOpen() const { return codec_ != nullptr; }
  // Moves to `seconds` from the start.
  bool seek(double seconds);
  // Fills up to `frames` sample frames; answers how many were written (0 at the end or on an
  // error, after which the rest of the file is treated as silence).
  int read(float* interleaved, int frames);
  bool atEnd() const { return ended_; }

 private:
  bool decodeMore();

  std::string path_;  // the open file, named when FFmpeg has something to say of it
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwrContext* swr_ = nullptr;
  int stream_ = -1;
  int sampleRate_ = 44100;
  int channels_ = 2;
  std::vector<float> pending_;
  size_t pendingOffset_ = 0;
  bool ended_ = false;
  bool draining_ = false;
};

}  // namespace media
