/*
 * Builds song items: an empty path stays Failed without probing; a file the decoder's probe can
 * read becomes ReadyToPlay with its duration.
 */
#include "platform/media/AudioPlayerItem.h"

#include "platform/media/AudioFileDecoder.h"

namespace media {

std::shared_ptr<AudioPlayerItem> AudioPlayerItem::make(std::string url) {
  return std::make_shared<AudioPlayerItem>(std::move(url));
}

AudioPlayerItem::AudioPlayerItem(std::string url) : url_(std::move(url)) {
  if (url_.empty())
    return;
  if (auto info = AudioFileDecoder::probe(url_)) {
    status_ = AudioPlayerItemStatus::ReadyToPlay;
    duration_ = info->duration;
  }
}

}  // namespace media
