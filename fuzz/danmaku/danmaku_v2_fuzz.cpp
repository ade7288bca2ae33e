// The second comment protocol's decoder and translator on arbitrary bytes in arbitrary pieces,
// the way the socket reads them (header, then body) and as a stream. Both must frame alike, and
// after a framing error the decoder starts clean, as a new connection would.
#include <cstdlib>
#include <vector>

#include "ChunkPlan.h"
#include "danmaku/ZunoDanmakuCommandTranslator.h"
#include "danmaku/ZunoDanmakuV2Decoder.h"
#include "danmaku/ZunoRoomEventNotices.h"

namespace {

struct Seen {
  int32_t operation;
  std::vector<uint8_t> body;
  bool operator==(const Seen&) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ChunkPlan plan(data, size);

  // Step by step, as the socket does with exact-length reads.
  ZunoDanmakuV2Decoder steps;
  std::vector<Seen> expected;
  bool stepsFailed = false;
  size_t offset = 0;
  while (offset + steps.wantedLength() <= plan.streamSize()) {
    size_t length = steps.wantedLength();
    if (!steps.consume(plan.stream() + offset, length,
                       [&](int32_t op, const uint8_t* body, size_t n) {
                         expected.push_back({op, std::vector<uint8_t>(body, body + n)});
                       })) {
      stepsFailed = true;
      break;
    }
    offset += length;
  }

  // As a stream in pieces.
  ZunoDanmakuV2Decoder stream;
  std::vector<Seen> got;
  bool streamFailed = false;
  plan.forEachPiece([&](const uint8_t* piece, size_t length) {
    if (streamFailed)
      return;
    if (!stream.feed(piece, length, [&](int32_t op, const uint8_t* body, size_t n) {
          got.push_back({op, std::vector<uint8_t>(body, body + n)});
          for (const auto& event :
               ZunoDanmakuCommandTranslator::secondVersionFrame(op, body, n, 5000000000))
            ZunoRoomEventNotices(event);
        })) {
      streamFailed = true;
    }
  });

  if (stepsFailed != streamFailed || got != expected)
    std::abort();
  stream.reset();
  if (stream.wantedLength() != ZunoDanmakuV2Decoder::kHeaderLength)
    std::abort();
  return 0;
}
