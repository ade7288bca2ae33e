// The second comment protocol's framing: header checks, the bound on announced lengths, empty
// bodies, and the same frames whatever pieces the bytes arrive in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuSocketV2.h"
#include "danmaku/ZunoDanmakuV2Decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Decoder = ZunoDanmakuV2Decoder;

// Holds one decoded frame: its operation, and its body copied into a string so whole frames
// compare with ==.
struct Frame {
  int32_t operation;
  std::string body;
  bool operator==(const Frame&) const = default;
};

// Lays out a 16-byte header in big-endian order: packet length in bytes 0 to 3, header length in 4
// and 5, operation in 8 to 11, and zeros elsewhere. The casts let -1 arrive as 0xFFFFFFFF.
Bytes header(int64_t packetLength, int headerLength, int32_t operation) {
  uint32_t l = uint32_t(packetLength), o = uint32_t(operation);
  return {uint8_t(l >> 24),
          uint8_t(l >> 16),
          uint8_t(l >> 8),
          uint8_t(l),
          uint8_t(headerLength >> 8),
          uint8_t(headerLength),
          0,
          0,
          uint8_t(o >> 24),
          uint8_t(o >> 16),
          uint8_t(o >> 8),
          uint8_t(o),
          0,
          0,
          0,
          0};
}

// Puts nonzero values in bytes 7 and 15, which header() leaves at zero.
Bytes withVersionAndSequence(Bytes bytes) {
  bytes[7] = 1;
  bytes[15] = 9;
  return bytes;
}

Bytes packet(int32_t operation, const std::string& body) {
  return Decoder::encode(operation, reinterpret_cast<const uint8_t*>(body.data()), body.size());
}

// Returns the decoder's success flag and appends every frame handed over, so one vector can gather
// frames across several calls.
bool feed(Decoder& decoder, const Bytes& bytes, std::vector<Frame>& frames) {
  return decoder.feed(bytes.data(), bytes.size(), [&](int32_t op, const uint8_t* b, size_t n) {
    frames.push_back({op, std::string(reinterpret_cast<const char*>(b), n)});
  });
}

TEST(DanmakuV2DecoderTest, HeartbeatAndHandshakeBytes) {
  EXPECT_EQ(ZunoDanmakuSocketV2::heartbeatPacket(),
            (Bytes{0, 0, 0, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0}));
  // The room id 5000000000 is beyond 32 bits and must appear whole in the JSON body. The header
  // must announce 16 plus the body length, with operation 7.
  Bytes handshake = ZunoDanmakuSocketV2::handshakePacket(5000000000, 42);
  std::string body(handshake.begin() + 16, handshake.end());
  EXPECT_EQ(body, R"({"roomid":5000000000,"uid":42})");
  EXPECT_EQ(Bytes(handshake.begin(), handshake.begin() + 16), header(16 + body.size(), 16, 7));
}

// The accepted cases show the rules: the packet length must be at least 16 and at most
// kMaxPacketLength, and the header length exactly 16. A negative length, read as unsigned, is over
// the bound.
TEST(DanmakuV2DecoderTest, HeaderChecks) {
  struct Case {
    const char* what;
    Bytes bytes;
    bool accepted;
  } cases[] = {
      {"minimal", header(16, 16, 2), true},
      {"version and sequence not read", withVersionAndSequence(header(16, 16, 2)), true},
      {"largest allowed", header(Decoder::kMaxPacketLength, 16, 5), true},
      {"over the bound", header(Decoder::kMaxPacketLength + 1, 16, 5), false},
      {"a megabyte, which no message of the site's takes", header(1000 * 1000, 16, 5), false},
      {"length below header", header(15, 16, 5), false},
      {"negative length", header(-1, 16, 5), false},
      {"header length 15", header(20, 15, 5), false},
      {"header length 32", header(40, 32, 5), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Decoder::parseHeader(c.bytes.data(), c.bytes.size()).has_value(), c.accepted)
        << c.what;
  }
  // Fewer than 16 bytes can never hold a header, so parsing fails whatever they contain.
  Bytes shortHeader(15, 0);
  EXPECT_FALSE(Decoder::parseHeader(shortHeader.data(), shortHeader.size()));
}

// Driven by consume, the decoder first wants 16 bytes under the header tag. After a header
// announcing 20, it wants 4 bytes under the body tag. Once the body is in, it wants a header
// again.
TEST(DanmakuV2DecoderTest, StepwiseReadsFollowWantedLengthAndTag) {
  Decoder decoder;
  std::vector<Frame> frames;
  auto onFrame = [&](int32_t op, const uint8_t* b, size_t n) {
    frames.push_back({op, std::string(reinterpret_cast<const char*>(b), n)});
  };
  EXPECT_EQ(decoder.wantedLength(), 16u);
  EXPECT_EQ(decoder.wantedTag(), Decoder::kHeaderTag);
  Bytes h = header(16 + 4, 16, 3);
  ASSERT_TRUE(decoder.consume(h.data(), h.size(), onFrame));
  EXPECT_EQ(decoder.wantedLength(), 4u);
  EXPECT_EQ(decoder.wantedTag(), Decoder::kBodyTag);
  Bytes body = {0, 0, 1, 0};
  ASSERT_TRUE(decoder.consume(body.data(), body.size(), onFrame));
  EXPECT_EQ(decoder.wantedTag(), Decoder::kHeaderTag);
  // A packet of exactly 16 leads straight to the next header.
  Bytes empty = header(16, 16, 8);
  ASSERT_TRUE(decoder.consume(empty.data(), empty.size(), onFrame));
  EXPECT_EQ(decoder.wantedTag(), Decoder::kHeaderTag);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], (Frame{3, std::string("\0\0\1\0", 4)}));
  EXPECT_EQ(frames[1], (Frame{8, ""}));
  // The wrong number of bytes for a step is a framing error.
  Decoder other;
  Bytes twelve(12, 0);
  // A fresh decoder wants 16 bytes, so 12 are refused.
  EXPECT_FALSE(other.consume(twelve.data(), twelve.size(), onFrame));
}

// Operation 0 with no body passes without producing a frame. With a 2-byte body it fails, and the
// failure sticks: even a good packet is refused until reset().
TEST(DanmakuV2DecoderTest, OperationZeroIsAcceptedEmptyButFailsWithABody) {
  std::vector<Frame> frames;
  Decoder decoder;
  EXPECT_TRUE(feed(decoder, header(16, 16, 0), frames));
  EXPECT_TRUE(frames.empty());
  Decoder withBody;
  Bytes bytes = header(18, 16, 0);
  bytes.push_back('x');
  bytes.push_back('y');
  EXPECT_FALSE(feed(withBody, bytes, frames));
  EXPECT_FALSE(feed(withBody, packet(3, "abcd"), frames));  // stays failed until reset
  withBody.reset();
  EXPECT_TRUE(feed(withBody, packet(3, "abcd"), frames));
  EXPECT_EQ(frames.size(), 1u);
}

TEST(DanmakuV2DecoderTest, AnyChunkingGivesTheSameFrames) {
  Bytes stream;
  for (auto p : {packet(8, ""), packet(3, std::string("\0\0\0\7", 4)),
                 packet(5, R"({"cmd":"END","msg":"bye"})"), packet(2, ""),
                 packet(5, R"({"cmd":"DANMU_MSG"})")}) {
    stream.insert(stream.end(), p.begin(), p.end());
  }
  Decoder whole;
  std::vector<Frame> expected;
  ASSERT_TRUE(feed(whole, stream, expected));
  ASSERT_EQ(expected.size(), 5u);
  // The step sizes fall below, at and above the 16-byte header, so pieces end inside headers,
  // inside bodies and on packet edges. Every way of splitting must give the frames the whole
  // stream gave.
  for (size_t step : {1u, 2u, 3u, 7u, 15u, 16u, 17u, 31u}) {
    Decoder decoder;
    std::vector<Frame> got;
    for (size_t at = 0; at < stream.size(); at += step) {
      // std::min shortens the last piece when the stream length is not a multiple of the step.
      Bytes piece(stream.begin() + at, stream.begin() + std::min(stream.size(), at + step));
      ASSERT_TRUE(feed(decoder, piece, got));
    }
    EXPECT_EQ(got, expected) << "pieces of " << step;
  }
}

}  // namespace
