#pragma once

#include <memory>
#include <optional>
#include <string>

namespace media {

enum class AudioPlayerItemStatus { Unknown, ReadyToPlay, Failed };

// One song to play: a file path, checked with libavformat when the item is made. An item
// without a path, or one that cannot be read, is made all the same and answers Failed.
class AudioPlayerItem {
 public:
  static std::shared_ptr<AudioPlayerItem> make(std::string url);

  const std::string& url() const { return url_; }
  AudioPlayerItemStatus status() const { return status_; }
  // Seconds; nullopt when unknown.
  std::optional<double> duration() const { return duration_; }

  explicit AudioPlayerItem(std::string url);

 private:
  std::string url_;
  AudioPlayerItemStatus status_ = AudioPlayerItemStatus::Failed;
  std::optional<double> duration_;
};

}  // namespace media
