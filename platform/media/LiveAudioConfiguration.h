#pragma once

#include <cstdint>

namespace media {

// Audio settings of one session: AAC-LC.
struct LiveAudioConfiguration {
  int numberOfChannels = 2;
  int64_t audioBitRate = 64000;
  int audioSampleRate = 44100;
};

}  // namespace media
