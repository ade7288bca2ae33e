#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

// What ffprobe reads in a pushed recording: the streams' formats, and from the packets the
// frame count, key-frame spacing, video bytes and where each stream starts.
struct StreamFacts {
  std::string videoCodec, audioCodec;
  int width = 0, height = 0, channels = 0, sampleRate = 0;
  // The video stream's frame rate as the stream declares it (its metadata's "framerate", read
  // by ffprobe as avg_frame_rate; r_frame_rate is guessed from timestamps and jitters).
  double frameRate = 0;
  int videoFrames = 0, maxKeyGap = 0;
  bool firstIsKey = false;
  double firstVideo = -1, firstAudio = -1, lastVideo = 0;
  double videoBytes = 0;
};

// All fields stay at their defaults when ffprobe cannot read `file`.
StreamFacts probeStream(const std::filesystem::path& file);

}  // namespace testsupport
