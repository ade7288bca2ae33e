/*
 * Turns ffprobe's JSON for a recording into a StreamFacts. Stream entries give codecs, picture
 * size, frame rate, channels and sample rate; when several streams of one type exist, the last one
 * wins. Packet entries then give the video stream's count, timings, bytes and key-frame spacing,
 * plus the audio stream's start time. Output that is empty or fails to parse returns the defaults.
 */
#include "StreamFacts.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>

#include "NginxRtmpServer.h"

namespace testsupport {

StreamFacts probeStream(const std::filesystem::path& file) {
  StreamFacts f;
  const std::string text = ffprobeJson(file);
  if (text.empty())
    return f;
  // Parsing with exceptions off marks bad input as discarded instead of throwing.
  const auto j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded())
    return f;
  int videoIndex = -1, audioIndex = -1;
  for (const auto& s : j.value("streams", nlohmann::json::array())) {
    if (s.value("codec_type", "") == "video") {
      videoIndex = s.value("index", -1);
      f.videoCodec = s.value("codec_name", "");
      f.width = s.value("width", 0);
      f.height = s.value("height", 0);
      // For "30000/1001", atof reads 30000 and stops at the slash, giving a rate of 29.97. "0/0"
      // gives a zero denominator and a rate of 0.
      const std::string rate = s.value("avg_frame_rate", "0/0");
      const size_t slash = rate.find('/');
      const double num = std::atof(rate.c_str());
      const double den = slash == std::string::npos ? 1 : std::atof(rate.c_str() + slash + 1);
      f.frameRate = den > 0 ? num / den : 0;
    } else if (s.value("codec_type", "") == "audio") {
      audioIndex = s.value("index", -1);
      f.audioCodec = s.value("codec_name", "");
      f.channels = s.value("channels", 0);
      // ffprobe's JSON gives sample_rate as a string, hence the stoi.
      f.sampleRate = std::stoi(s.value("sample_rate", "0"));
    }
  }
  // Counts the video packets since the last key frame.
  int sinceKey = 0;
  for (const auto& p : j.value("packets", nlohmann::json::array())) {
    const double t = std::stod(p.value("pts_time", "0"));
    // The default of -2 differs from the -1 used for an absent stream, so packets without an index
    // never match.
    if (p.value("stream_index", -2) == videoIndex) {
      // ffprobe marks key frames with a K in the flags string, for example "K__".
      const bool key = p.value("flags", "").find('K') != std::string::npos;
      if (f.videoFrames == 0) {
        f.firstIsKey = key;
        f.firstVideo = t;
      }
      ++f.videoFrames;
      f.lastVideo = t;
      f.videoBytes += std::stod(p.value("size", "0"));
      // maxKeyGap is the longest run from a key frame through the non-key frames after it,
      // counting the key frame. For example, K,_,_,K gives 1,2,3,1, so the gap is 3.
      sinceKey = key ? 0 : sinceKey + 1;
      f.maxKeyGap = std::max(f.maxKeyGap, sinceKey + 1);
    } else if (p.value("stream_index", -2) == audioIndex && f.firstAudio < 0) {
      f.firstAudio = t;
    }
  }
  return f;
}

}  // namespace testsupport
