/*
 * Builds FLV tags for a live push. The static makers fill a tag's type, timestamp, flags and body:
 * AMF0 metadata, AVC or AAC configuration, or frames. serialize() wraps the body into a file tag's
 * byte form, and fileHeader() gives the bytes that come before the first tag. The amf0 writers
 * append big-endian values after a one-byte type marker.
 */
#include "platform/media/FlvTag.h"

#include <cstring>

namespace media {

namespace amf0 {
// A key is a 16-bit big-endian length followed by the bytes, with no type marker. This is the form
// of object keys, and of a string's payload after the marker that putString writes.
void putKey(std::vector<uint8_t>& out, const std::string& key) {
  out.push_back(uint8_t(key.size() >> 8));
  out.push_back(uint8_t(key.size()));
  out.insert(out.end(), key.begin(), key.end());
}
void putString(std::vector<uint8_t>& out, const std::string& s) {
  out.push_back(0x02);
  putKey(out, s);
}
void putNumber(std::vector<uint8_t>& out, double d) {
  uint64_t bits;
  // The double's bits are copied and written high byte first, so the output is big-endian whatever
  // the machine's byte order.
  std::memcpy(&bits, &d, sizeof bits);
  out.push_back(0x00);
  for (int i = 7; i >= 0; --i)
    out.push_back(uint8_t(bits >> (8 * i)));
}
void putBool(std::vector<uint8_t>& out, bool b) {
  out.push_back(0x01);
  out.push_back(b ? 1 : 0);
}
}  // namespace amf0

namespace {

uint8_t audioHeaderByte(int sampleRate, int channels) {
  // AAC (10), the rate field says 44 kHz for AAC whatever the rate (the AudioSpecificConfig
  // carries the real one), 16-bit, mono or stereo.
  (void)sampleRate;
  // For stereo this gives 0xAF and for mono 0xAE; sampleRate does not enter the byte.
  return uint8_t((10 << 4) | (3 << 2) | (1 << 1) | (channels > 1 ? 1 : 0));
}

}  // namespace

FlvTag FlvTag::metadata(int width,
                        int height,
                        double frameRate,
                        double videoKbps,
                        int sampleRate,
                        int channels,
                        double audioKbps) {
  FlvTag t;
  t.type = Type::Script;
  auto& b = t.body;
  amf0::putString(b, "onMetaData");
  b.push_back(0x08);  // ECMA array
  // The count must match the key-value pairs written below, of which there are eleven.
  const uint32_t count = 11;
  for (int i = 3; i >= 0; --i)
    b.push_back(uint8_t(count >> (8 * i)));
  amf0::putKey(b, "width");
  amf0::putNumber(b, width);
  amf0::putKey(b, "height");
  amf0::putNumber(b, height);
  amf0::putKey(b, "framerate");
  amf0::putNumber(b, frameRate);
  amf0::putKey(b, "videodatarate");
  amf0::putNumber(b, videoKbps);
  amf0::putKey(b, "videocodecid");
  amf0::putNumber(b, 7);
  amf0::putKey(b, "audiodatarate");
  amf0::putNumber(b, audioKbps);
  amf0::putKey(b, "audiosamplerate");
  amf0::putNumber(b, sampleRate);
  amf0::putKey(b, "audiosamplesize");
  amf0::putNumber(b, 16);
  amf0::putKey(b, "stereo");
  amf0::putBool(b, channels > 1);
  amf0::putKey(b, "audiocodecid");
  amf0::putNumber(b, 10);
  amf0::putKey(b, "encoder");
  amf0::putString(b, "Castnova");
  // An empty key followed by the object-end marker 0x09 closes the ECMA array.
  b.insert(b.end(), {0x00, 0x00, 0x09});
  return t;
}

FlvTag FlvTag::avcSequenceHeader(const std::vector<uint8_t>& avcc, uint32_t timestampMs) {
  FlvTag t;
  t.type = Type::Video;
  t.timestampMs = timestampMs;
  t.keyframe = true;
  t.sequenceHeader = true;
  // Byte 1 is the AVC packet type: 0 here for the configuration record, and 1 in avcFrame for NAL
  // units. The three zero bytes after it are the composition time.
  t.body = {0x17, 0x00, 0x00, 0x00, 0x00};
  t.body.insert(t.body.end(), avcc.begin(), avcc.end());
  return t;
}

FlvTag FlvTag::avcFrame(const std::vector<uint8_t>& units, bool keyframe, uint32_t timestampMs) {
  FlvTag t;
  t.type = Type::Video;
  t.timestampMs = timestampMs;
  t.keyframe = keyframe;
  // No B-frames, so the composition time offset is always 0.
  t.body.reserve(units.size() + 5);
  t.body = {uint8_t(keyframe ? 0x17 : 0x27), 0x01, 0x00, 0x00, 0x00};
  t.body.insert(t.body.end(), units.begin(), units.end());
  return t;
}

namespace {
FlvTag aacTag(uint8_t packetType,
              const std::vector<uint8_t>& payload,
              int sampleRate,
              int channels,
              uint32_t timestampMs) {
  FlvTag t;
  t.type = FlvTag::Type::Audio;
  t.timestampMs = timestampMs;
  // Packet type 0 carries the AudioSpecificConfig and type 1 a raw AAC frame, so only type 0 marks
  // the tag as a sequence header.
  t.sequenceHeader = packetType == 0;
  t.body = {audioHeaderByte(sampleRate, channels), packetType};
  t.body.insert(t.body.end(), payload.begin(), payload.end());
  return t;
}
}  // namespace

FlvTag FlvTag::aacSequenceHeader(const std::vector<uint8_t>& asc,
                                 int sampleRate,
                                 int channels,
                                 uint32_t timestampMs) {
  return aacTag(0, asc, sampleRate, channels, timestampMs);
}

FlvTag FlvTag::aacFrame(const std::vector<uint8_t>& raw,
                        int sampleRate,
                        int channels,
                        uint32_t timestampMs) {
  return aacTag(1, raw, sampleRate, channels, timestampMs);
}

std::vector<uint8_t> FlvTag::serialize() const {
  std::vector<uint8_t> out;
  const uint32_t size = uint32_t(body.size());
  out.reserve(11 + body.size() + 4);
  out.push_back(uint8_t(type));
  out.push_back(uint8_t(size >> 16));
  out.push_back(uint8_t(size >> 8));
  out.push_back(uint8_t(size));
  // A timestamp of 0x01020304 goes out as 02 03 04, followed by 01 in the extended byte.
  out.push_back(uint8_t(timestampMs >> 16));
  out.push_back(uint8_t(timestampMs >> 8));
  out.push_back(uint8_t(timestampMs));
  out.push_back(uint8_t(timestampMs >> 24));  // extended: the upper 8 bits
  out.insert(out.end(), {0, 0, 0});           // stream id
  out.insert(out.end(), body.begin(), body.end());
  // The trailing size counts the 11-byte header and the body but not itself, so a 5-byte body
  // gives 16.
  const uint32_t prev = 11 + size;
  for (int i = 3; i >= 0; --i)
    out.push_back(uint8_t(prev >> (8 * i)));
  return out;
}

std::vector<uint8_t> FlvTag::fileHeader(bool hasAudio, bool hasVideo) {
  // The flags are 4 for audio and 1 for video, or 5 for both; the 9 is this header's own byte
  // length.
  return {'F', 'L', 'V', 1, uint8_t((hasAudio ? 4 : 0) | (hasVideo ? 1 : 0)), 0, 0, 0, 9,
          0,   0,   0,   0};
}

}  // namespace media
