// The first comment protocol's decoder and translator on arbitrary bytes in arbitrary pieces.
// Besides not crashing: when the whole stream frames cleanly, the pieces must give exactly the
// same packets.
#include <cstdlib>
#include <vector>

#include "ChunkPlan.h"
#include "danmaku/ZunoDanmakuCommandTranslator.h"
#include "danmaku/ZunoDanmakuV1Decoder.h"
#include "danmaku/ZunoRoomEventNotices.h"

namespace {

using PacketType = ZunoDanmakuV1Decoder::PacketType;

struct Seen {
  PacketType type;
  std::vector<uint8_t> bytes;
  bool operator==(const Seen&) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ChunkPlan plan(data, size);

  ZunoDanmakuV1Decoder whole;
  std::vector<Seen> expected;
  whole.feed(plan.stream(), plan.streamSize(), [&](PacketType type, const uint8_t* p, size_t n) {
    expected.push_back({type, std::vector<uint8_t>(p, p + n)});
  });

  ZunoDanmakuV1Decoder pieces;
  std::vector<Seen> got;
  plan.forEachPiece([&](const uint8_t* piece, size_t length) {
    pieces.feed(piece, length, [&](PacketType type, const uint8_t* p, size_t n) {
      got.push_back({type, std::vector<uint8_t>(p, p + n)});
      for (const auto& event : ZunoDanmakuCommandTranslator::firstVersionPacket(type, p, n, 1000))
        ZunoRoomEventNotices(event);
    });
  });

  if (whole.framingErrors() == 0 && got != expected)
    std::abort();
  return 0;
}
