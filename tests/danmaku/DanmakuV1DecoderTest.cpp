// The first comment protocol's framing: fixed and self-declared lengths, packets split at any
// byte or coalesced, unframeable bytes that clear the buffer, and a packet beyond the bound
// refused at its header.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuSocket.h"
#include "danmaku/ZunoDanmakuV1Decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Packet {
  uint16_t type;
  Bytes bytes;
  bool operator==(const Packet&) const = default;
};

Bytes selfLength(uint16_t type, const std::string& body) {
  size_t length = body.size() + 4;
  Bytes out = {uint8_t(type >> 8), uint8_t(type), uint8_t(length >> 8), uint8_t(length)};
  for (char c : body)
    out.push_back(uint8_t(c));
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts)
    out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<Packet> feed(ZunoDanmakuV1Decoder& decoder, const Bytes& bytes) {
  std::vector<Packet> out;
  decoder.feed(bytes.data(), bytes.size(),
               [&](ZunoDanmakuV1Decoder::PacketType type, const uint8_t* p, size_t n) {
                 out.push_back({static_cast<uint16_t>(type), Bytes(p, p + n)});
               });
  return out;
}

const Bytes kCount42 = {0x00, 0x01, 0x00, 0x00, 0x00, 0x2A};

TEST(DanmakuV1DecoderTest, HelloAndEchoBytes) {
  EXPECT_EQ(ZunoDanmakuSocket::helloPacket(1000, 0),
            (Bytes{0x01, 0x01, 0x00, 0x0C, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(ZunoDanmakuSocket::echoPacket(), (Bytes{0x01, 0x02, 0x00, 0x04}));
}

TEST(DanmakuV1DecoderTest, FixedAndSelfDeclaredLengths) {
  ZunoDanmakuV1Decoder decoder;
  Bytes text = selfLength(2, "hi");
  Bytes eight = {0x00, 0x08, 0xAA, 0xBB};
  auto packets = feed(decoder, join({kCount42, text, eight}));
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0], (Packet{1, kCount42}));
  EXPECT_EQ(packets[1], (Packet{2, text}));
  EXPECT_EQ(packets[2], (Packet{8, eight}));
  EXPECT_EQ(decoder.buffered(), 0u);
}

TEST(DanmakuV1DecoderTest, EverySplitPointGivesTheSamePackets) {
  Bytes stream = join({kCount42, selfLength(4, R"({"cmd":"END"})"), selfLength(2, "plain"),
                       kCount42, selfLength(0, "")});
  ZunoDanmakuV1Decoder whole;
  auto expected = feed(whole, stream);
  ASSERT_EQ(expected.size(), 5u);
  for (size_t cut = 0; cut <= stream.size(); ++cut) {
    ZunoDanmakuV1Decoder decoder;
    auto got = feed(decoder, Bytes(stream.begin(), stream.begin() + cut));
    auto rest = feed(decoder, Bytes(stream.begin() + cut, stream.end()));
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(got, expected) << "cut at " << cut;
  }
  ZunoDanmakuV1Decoder bytewise;
  std::vector<Packet> got;
  for (uint8_t b : stream) {
    auto more = feed(bytewise, Bytes{b});
    got.insert(got.end(), more.begin(), more.end());
  }
  EXPECT_EQ(got, expected);
}

TEST(DanmakuV1DecoderTest, UnframeableBytesClearTheBufferAndFramingStartsAgain) {
  struct Case {
    const char* what;
    Bytes bad;
  } cases[] = {
      {"unlisted type 9", {0x00, 0x09, 0x00, 0x10, 0x01}},
      {"unlisted type 18", {0x00, 0x12, 0x00, 0x00}},
      {"self length 0", {0x00, 0x02, 0x00, 0x00}},
      {"self length 1", {0x00, 0x04, 0x00, 0x01, 0x00}},
      {"self length 3", {0x00, 0x02, 0x00, 0x03, 0x41, 0x42}},
  };
  for (const auto& c : cases) {
    ZunoDanmakuV1Decoder decoder;
    // A good packet before the bad bytes is still handed over; what follows in the same read
    // is thrown away with them.
    auto packets = feed(decoder, join({kCount42, c.bad, kCount42}));
    EXPECT_EQ(packets.size(), 1u) << c.what;
    EXPECT_EQ(decoder.buffered(), 0u) << c.what;
    EXPECT_EQ(decoder.framingErrors(), 1u) << c.what;
    EXPECT_EQ(feed(decoder, kCount42).size(), 1u) << c.what;
  }
}

TEST(DanmakuV1DecoderTest, WaitsForAHeaderAndForTheWholePacket) {
  ZunoDanmakuV1Decoder decoder;
  EXPECT_TRUE(feed(decoder, {0x00, 0x01, 0x00}).empty());
  EXPECT_EQ(decoder.buffered(), 3u);
  EXPECT_TRUE(feed(decoder, {0x00}).empty());
  EXPECT_EQ(feed(decoder, {0x00, 0x2A}).size(), 1u);
  // A self-declared length larger than what arrived waits.
  Bytes big = selfLength(2, std::string(300, 'x'));
  EXPECT_TRUE(feed(decoder, Bytes(big.begin(), big.begin() + 200)).empty());
  decoder.reset();
  EXPECT_EQ(decoder.buffered(), 0u);
}

// No comment or command of the site's comes near the bound: a packet that declares more is
// refused as soon as its header is in, whether its body ever comes or not; the packets before
// it are handed over, nothing after it is framed until the decoder is reset (a new
// connection), and then framing starts clean.
TEST(DanmakuV1DecoderTest, APacketBeyondTheBoundIsRefusedAtItsHeader) {
  constexpr size_t kBound = ZunoDanmakuV1Decoder::kMaxPacketLength;
  struct Case {
    const char* what;
    Bytes bytes;
    size_t handedOver;
    std::optional<size_t> refused;
  };
  const Case cases[] = {
      {"a comment at the bound, whole",
       join({kCount42, selfLength(2, std::string(kBound - 4, 'x'))}), 2, std::nullopt},
      {"a comment one byte past it, whole",
       join({kCount42, selfLength(2, std::string(kBound - 3, 'x')), kCount42}), 1, kBound + 1},
      {"a command announcing the most there is, its header alone",
       join({kCount42, {0x00, 0x04, 0xFF, 0xFF}}), 1, 0xFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // In one read, and byte by byte.
    for (const bool bytewise : {false, true}) {
      ZunoDanmakuV1Decoder decoder;
      size_t handedOver = 0;
      if (bytewise) {
        for (uint8_t b : c.bytes)
          handedOver += feed(decoder, Bytes{b}).size();
      } else {
        handedOver = feed(decoder, c.bytes).size();
      }
      EXPECT_EQ(handedOver, c.handedOver);
      EXPECT_EQ(decoder.refusedLength(), c.refused);
      if (!c.refused)
        continue;
      EXPECT_EQ(decoder.buffered(), 0u);
      EXPECT_EQ(decoder.framingErrors(), 0u);
      EXPECT_TRUE(feed(decoder, kCount42).empty());
      decoder.reset();
      EXPECT_EQ(feed(decoder, kCount42).size(), 1u);
    }
  }
}

}  // namespace
