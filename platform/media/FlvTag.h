#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media {

// One FLV tag: what is pushed over RTMP (a message per tag) and what an .flv file holds.
struct FlvTag {
  enum class Type : uint8_t { Audio = 8, Video = 9, Script = 18 };

  Type type = Type::Video;
  uint32_t timestampMs = 0;  // on the push's one millisecond clock
  bool keyframe = false;
  bool sequenceHeader = false;
  std::vector<uint8_t> body;

  bool isVideo() const { return type == Type::Video; }
  bool isAudio() const { return type == Type::Audio; }

  // onMetaData of the stream (AMF0 name and ECMA array).
  static FlvTag metadata(int width,
                         int height,
                         double frameRate,
                         double videoKbps,
                         int sampleRate,
                         int channels,
                         double audioKbps);
  static FlvTag avcSequenceHeader(const std::vector<uint8_t>& avcc, uint32_t timestampMs);
  static FlvTag avcFrame(const std::vector<uint8_t>& avccUnits,
                         bool keyframe,
                         uint32_t timestampMs);
  static FlvTag aacSequenceHeader(const std::vector<uint8_t>& audioSpecificConfig,
                                  int sampleRate,
                                  int channels,
                                  uint32_t timestampMs);
  static FlvTag aacFrame(const std::vector<uint8_t>& raw,
                         int sampleRate,
                         int channels,
                         uint32_t timestampMs);

  // The tag as stored in a file: 11-byte header (with the timestamp's upper 8 bits in the
  // extended byte), body and the 4-byte size of the previous tag.
  std::vector<uint8_t> serialize() const;
  // "FLV" file header with the previous-tag-size 0 that precedes the first tag.
  static std::vector<uint8_t> fileHeader(bool hasAudio, bool hasVideo);
};

// Small AMF0 writers shared by the metadata and the RTMP commands.
namespace amf0 {
void putString(std::vector<uint8_t>& out, const std::string& s);
void putNumber(std::vector<uint8_t>& out, double d);
void putBool(std::vector<uint8_t>& out, bool b);
void putKey(std::vector<uint8_t>& out, const std::string& key);
}  // namespace amf0

}  // namespace media
