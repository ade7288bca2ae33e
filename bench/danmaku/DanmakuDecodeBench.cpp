// Decoding throughput of both comment protocols: 10,000 mixed packets (viewer counts,
// comments, gifts, welcomes, room commands) in one buffer, framed alone and framed and turned
// into notices. Items per second are packets per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "danmaku/ZunoDanmakuCommandTranslator.h"
#include "danmaku/ZunoDanmakuV1Decoder.h"
#include "danmaku/ZunoDanmakuV2Decoder.h"
#include "danmaku/ZunoRoomEventNotices.h"

namespace {

// Both buffer builders and every SetItemsProcessed use this count, so items are counted from it,
// not from the frames the decoders report.
constexpr int kPackets = 10000;

// Picked by i % 4; since i % 5 == 0 is taken by viewer counts, i = 1, 2, 3, 4 give the gift,
// welcome, system message and comment.
const char* kCommands[] = {
    R"({"cmd":"DANMU_MSG","info":[[0,1,25,16777215,1767225600,-1,0,"c0ffee",0],"what a nice stream",[1001,"viewer",0,0,0,10000,1,""],[12,"medal","anchor",1000,6809855],[10,0,9868950,">50000"]]})",
    R"({"cmd":"SEND_GIFT","data":{"giftName":"flower","num":3,"uname":"fan","uid":2002,"giftId":1,"price":100,"timestamp":1767225600}})",
    R"({"cmd":"WELCOME","data":{"uid":3003,"uname":"lord","isadmin":0,"vip":1}})",
    R"({"cmd":"SYS_MSG","msg":"an announcement nobody reads"})",
};

// One in five packets is a viewer count; the rest cycle through the commands.
std::vector<uint8_t> buildV2() {
  std::vector<uint8_t> out;
  for (int i = 0; i < kPackets; ++i) {
    std::vector<uint8_t> packet;
    if (i % 5 == 0) {
      // The count is i in four big-endian bytes; i = 300 gives {0, 0, 1, 44}, and because i stays
      // under 10,000 the first two bytes are always zero.
      uint8_t count[4] = {0, 0, uint8_t(i >> 8), uint8_t(i)};
      packet = ZunoDanmakuV2Decoder::encode(ZunoDanmakuV2Decoder::kOpViewerCount, count, 4);
    } else {
      // Copied into a std::string so its bytes can be handed to encode as a pointer and size.
      std::string body = kCommands[i % 4];
      packet =
          ZunoDanmakuV2Decoder::encode(ZunoDanmakuV2Decoder::kOpCommand,
                                       reinterpret_cast<const uint8_t*>(body.data()), body.size());
    }
    // Packets are appended back to back, so the decoder must find every boundary from the framing
    // encode wrote.
    out.insert(out.end(), packet.begin(), packet.end());
  }
  return out;
}

// The notifications a socket posts for the events: decoding ends where they are made.
size_t noticeCount(const std::vector<ZunoRoomEvent>& events) {
  size_t count = 0;
  for (const auto& event : events)
    count += ZunoRoomEventNotices(event).size();
  return count;
}

// The first protocol is framed by hand: a fixed six bytes for a viewer count, or a four-byte
// header followed by the command body.
std::vector<uint8_t> buildV1() {
  std::vector<uint8_t> out;
  for (int i = 0; i < kPackets; ++i) {
    if (i % 5 == 0) {
      // The last two bytes carry i, high byte first.
      uint8_t count[6] = {0, 1, 0, 0, uint8_t(i >> 8), uint8_t(i)};
      out.insert(out.end(), count, count + 6);
    } else {
      std::string body = kCommands[i % 4];
      // The length counts the four header bytes too: a 60-byte body gives 64, written as {0, 4, 0,
      // 64}; two bytes hold it, so a body must stay under 65,532 bytes.
      size_t length = body.size() + 4;
      uint8_t header[4] = {0, 4, uint8_t(length >> 8), uint8_t(length)};
      out.insert(out.end(), header, header + 4);
      out.insert(out.end(), body.begin(), body.end());
    }
  }
  return out;
}

// The buffer is built once; a fresh decoder each iteration means no partial frame carries over
// from the previous pass.
void BM_V2Framing(benchmark::State& state) {
  auto buffer = buildV2();
  for (auto _ : state) {
    ZunoDanmakuV2Decoder decoder;
    size_t frames = 0;
    // The callback ignores op and body, so only splitting the buffer into frames is measured.
    decoder.feed(buffer.data(), buffer.size(), [&](int32_t, const uint8_t*, size_t) { ++frames; });
    benchmark::DoNotOptimize(frames);
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
  state.SetBytesProcessed(state.iterations() * int64_t(buffer.size()));
}
BENCHMARK(BM_V2Framing);

void BM_V2DecodeToNotices(benchmark::State& state) {
  auto buffer = buildV2();
  for (auto _ : state) {
    ZunoDanmakuV2Decoder decoder;
    size_t notices = 0;
    decoder.feed(buffer.data(), buffer.size(), [&](int32_t op, const uint8_t* body, size_t n) {
      // The op is passed through so the translator can tell viewer counts from commands before the
      // events become notices.
      notices += noticeCount(ZunoDanmakuCommandTranslator::secondVersionFrame(op, body, n, 1000));
    });
    benchmark::DoNotOptimize(notices);
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
  state.SetBytesProcessed(state.iterations() * int64_t(buffer.size()));
}
BENCHMARK(BM_V2DecodeToNotices);

void BM_V1Framing(benchmark::State& state) {
  auto buffer = buildV1();
  for (auto _ : state) {
    ZunoDanmakuV1Decoder decoder;
    size_t packets = 0;
    decoder.feed(buffer.data(), buffer.size(),
                 [&](ZunoDanmakuV1Decoder::PacketType, const uint8_t*, size_t) { ++packets; });
    benchmark::DoNotOptimize(packets);
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
  state.SetBytesProcessed(state.iterations() * int64_t(buffer.size()));
}
BENCHMARK(BM_V1Framing);

void BM_V1DecodeToNotices(benchmark::State& state) {
  auto buffer = buildV1();
  for (auto _ : state) {
    ZunoDanmakuV1Decoder decoder;
    size_t notices = 0;
    decoder.feed(buffer.data(), buffer.size(),
                 [&](ZunoDanmakuV1Decoder::PacketType type, const uint8_t* p, size_t n) {
                   notices += noticeCount(
                       ZunoDanmakuCommandTranslator::firstVersionPacket(type, p, n, 1000));
                 });
    benchmark::DoNotOptimize(notices);
  }
  state.SetItemsProcessed(state.iterations() * kPackets);
  state.SetBytesProcessed(state.iterations() * int64_t(buffer.size()));
}
BENCHMARK(BM_V1DecodeToNotices);

}  // namespace
