// CPU time of each stage a pushed 720 x 1280 picture goes through, and of the whole chain.
// Process CPU time is measured, so the encoder's worker threads count too.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/media/AacEncoder.h"
#include "platform/media/BeautyFilter.h"
#include "platform/media/FrameScaler.h"
#include "platform/media/H264Encoder.h"
#include "platform/media/LiveAudioCapture.h"
#include "platform/media/SyntheticPicture.h"
#include "platform/media/VideoPipeline.h"
#include "platform/media/WatermarkBlender.h"

namespace {

// Times each stage a pushed picture goes through, and then the whole chain. The stages are
// synthetic capture, scaling, the beauty filter, the watermark blend, H.264 encoding, and AAC
// encoding of one video frame's audio. clip renders 25 frames once per size and caches them, and
// each benchmark walks those frames with a counter taken modulo 25, so successive encodes see
// motion rather than one still. topicLabel builds the watermark that BM_Watermark and
// BM_WholePipeline both use. A benchmark whose encoder fails to open is skipped with an error
// rather than timed.
constexpr int kW = 720, kH = 1280;

// A second of moving synthetic pictures at 25 fps.
const std::vector<media::VideoFrame>& clip(int w, int h) {
  // The cache holds one size at a time: a call with another size refills this same vector, so a
  // reference taken earlier then sees the new size's frames.
  static std::vector<media::VideoFrame> frames;
  static int cw = 0, ch = 0;
  if (cw != w || ch != h) {
    frames.clear();
    media::SyntheticPicture picture;
    for (int i = 0; i < 25; ++i) {
      media::VideoFrame f(w, h);
      // Frame i is rendered at 36000 + i * 0.04 s, one 25 fps step apart, so the 25 frames span
      // one second.
      picture.render(f, 36000.0 + i * 0.04, false, false);
      frames.push_back(std::move(f));
    }
    cw = w;
    ch = h;
  }
  return frames;
}

std::shared_ptr<media::WatermarkImage> topicLabel() {
  // About the size of a topic label at video scale, dark and half transparent with text pixels.
  auto wm = std::make_shared<media::WatermarkImage>();
  wm->width = 320;
  wm->height = 62;
  wm->rgba.resize(size_t(wm->width) * wm->height * 4);
  for (int y = 0; y < wm->height; ++y)
    for (int x = 0; x < wm->width; ++x) {
      uint8_t* p = &wm->rgba[(size_t(y) * wm->width + x) * 4];
      // Ink falls where (x/6 + y/8) % 3 == 0: at (0,0) the sum is 0, giving opaque white; at (6,0)
      // it is 1, giving black at alpha 204 of 255.
      const bool ink = ((x / 6 + y / 8) % 3) == 0;
      p[0] = p[1] = p[2] = ink ? 255 : 0;
      p[3] = ink ? 255 : 204;
    }
  // At (200,180) the 320x62 label lies wholly inside the 720x1280 frame, ending at x 520 and y
  // 242.
  wm->x = 200;
  wm->y = 180;
  return wm;
}

void BM_SyntheticCapture(benchmark::State& state) {
  media::SyntheticPicture picture;
  media::VideoFrame f(kW, kH);
  // t grows by 0.04 per iteration, one 25 fps frame.
  double t = 0;
  for (auto _ : state) {
    picture.render(f, t += 0.04, false, false);
    benchmark::DoNotOptimize(f.y());
  }
}
BENCHMARK(BM_SyntheticCapture)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Scale(benchmark::State& state) {
  // 0: a 1280 x 720 camera picture cropped and scaled to 720 x 1280;
  // 1: the 720 x 1280 capture scaled to the 480 x 860 push.
  const bool camera = state.range(0) == 0;
  const auto& src = camera ? clip(1280, 720) : clip(kW, kH);
  media::VideoFrame out = camera ? media::VideoFrame(kW, kH) : media::VideoFrame(480, 860);
  media::FrameScaler scaler;
  size_t i = 0;
  for (auto _ : state) {
    // The index cycles through the 25 cached frames, so the scaler reads a different source each
    // time.
    scaler.scale(src[i++ % src.size()], out);
    benchmark::DoNotOptimize(out.y());
  }
}
BENCHMARK(BM_Scale)->Arg(0)->Arg(1)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Beauty(benchmark::State& state) {
  const auto& src = clip(kW, kH);
  media::BeautyFilter beauty;
  // The filter works in place on one copy, so each iteration filters the previous output. Arg 5
  // gives level 0.5 and Arg 10 gives 1.0.
  media::VideoFrame f = src[0];
  const double level = double(state.range(0)) / 10.0;
  for (auto _ : state) {
    beauty.apply(f, level);
    benchmark::DoNotOptimize(f.y());
  }
}
BENCHMARK(BM_Beauty)->Arg(5)->Arg(10)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_Watermark(benchmark::State& state) {
  media::WatermarkBlender blender;
  blender.setImage(topicLabel());
  // The label is blended in place over the same copy at every iteration.
  media::VideoFrame f = clip(kW, kH)[0];
  for (auto _ : state) {
    blender.blend(f);
    benchmark::DoNotOptimize(f.y());
  }
}
BENCHMARK(BM_Watermark)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_EncodeH264(benchmark::State& state) {
  media::H264Encoder enc;
  media::H264Encoder::Settings s;
  s.width = kW;
  s.height = kH;
  if (!enc.open(s)) {
    state.SkipWithError("x264 could not be opened");
    return;
  }
  const auto& src = clip(kW, kH);
  media::H264Encoder::Packet p;
  size_t i = 0, bytes = 0;
  for (auto _ : state) {
    enc.encode(src[i++ % src.size()], p);
    bytes += p.data.size();
  }
  // Bits over the seconds of video encoded, i frames at 25 fps: 50 frames totalling 250000 bytes
  // give 2000 kbit over 2 s, so 1000 kbit/s.
  state.counters["kbit/s"] = double(bytes) * 8 / 1000 / (double(i) / 25.0);
}
BENCHMARK(BM_EncodeH264)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_EncodeAacPerVideoFrame(benchmark::State& state) {
  // The audio that goes with one video frame: 40 ms, 1764 sample frames.
  media::AacEncoder aac;
  if (!aac.open(44100, 2, 64000)) {
    state.SkipWithError("AAC encoder could not be opened");
    return;
  }
  // Interleaved stereo: 44100 * 0.04 = 1764 sample frames per channel, times 2 channels.
  std::vector<float> pcm(1764 * 2);
  std::vector<media::AacEncoder::Packet> out;
  int64_t pos = 0;
  for (auto _ : state) {
    // pos carries the sample position across calls, so the tone continues rather than restarting.
    media::LiveAudioCapture::tone(pcm.data(), 1764, 2, 44100, pos);
    pos += 1764;
    // Cleared so packets from earlier iterations do not pile up.
    out.clear();
    aac.encode(pcm.data(), 1764, out);
  }
}
BENCHMARK(BM_EncodeAacPerVideoFrame)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void BM_WholePipeline(benchmark::State& state) {
  // Capture-sized picture in, H.264 out: scale, beauty at 0.5, watermark, encode.
  media::VideoPipeline pipeline(kW, kH);
  pipeline.setBeautyFace(true);
  pipeline.setBeautyLevel(0.5);
  pipeline.setWatermark(topicLabel());
  media::H264Encoder enc;
  media::H264Encoder::Settings s;
  s.width = kW;
  s.height = kH;
  if (!enc.open(s)) {
    state.SkipWithError("x264 could not be opened");
    return;
  }
  const auto& src = clip(kW, kH);
  media::H264Encoder::Packet p;
  size_t i = 0;
  for (auto _ : state) {
    // The processed picture goes straight into the encoder, so one iteration times scale, beauty,
    // watermark and encode together.
    enc.encode(pipeline.process(src[i++ % src.size()]), p);
    benchmark::DoNotOptimize(p.data.data());
  }
}
BENCHMARK(BM_WholePipeline)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

}  // namespace
