#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/host/CompositorTarget.h"
#include "platform/host/PictureConverter.h"
#include "platform/host/PictureScaler.h"
#include "platform/host/TileCoverage.h"

namespace host {

// Pixels of a window to compose into: 32-bit words 0x__RRGGBB in the machine's order (the
// fourth byte is not read), rows `stride` bytes apart.
struct PixelFrame {
  uint8_t* pixels = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelFrame&) const = default;
};

// Composes on the CPU into the window's own pixels, for displays whose renderer runs on the CPU
// anyway (software GL): there, handing the layers and the pictures to the renderer converts,
// scales and blends every pixel of the window on every frame, while here only what changed is
// touched. A video's picture is converted once as it comes; each showing scales it straight into
// the window (black where no picture lands) and blends the layers and sprites over it in their
// order, only in the places the compositor says changed, and hands just those places to the
// display. A place that changed without a new picture scales that place of the picture again:
// kept scaled, the pictures would cost a copy of the window's size at every new picture instead.
//
// The layers' and sprites' pixels are read where the compositor keeps them: nothing of them is
// copied. The layers go to the window unscaled at their placement's corner: the compositor draws
// them at the window's own scale. Main thread only, as every target.
class SoftwareTarget : public CompositorTarget {
 public:
  // `frame` gives the window's pixels at the time of a showing (nothing while there are none);
  // `flush` hands the places of the window that now hold new pixels to the display.
  using FrameSource = std::function<std::optional<PixelFrame>()>;
  using Flush = std::function<void(const std::vector<PixelRect>&)>;
  SoftwareTarget(FrameSource frame, Flush flush);
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;

  bool resizeLayers(int width, int height) override;
  void updateLayer(size_t layer,
                   const gfx::Region& changed,
                   const uint8_t* pixels,
                   int stride,
                   const TileCoverage& tiles) override;
  void dropLayer(size_t layer) override;
  bool updateVideo(size_t slot, const ui::VideoPlanes& planes) override;
  bool updateSprite(uint64_t id,
                    int width,
                    int height,
                    const uint8_t* pixels,
                    int stride,
                    const PixelRect& changed) override;
  void dropSprite(uint64_t id) override;
  void show(const std::vector<VideoQuad>& videos,
            const std::vector<ShownItem>& items,
            const gfx::Region& changed) override;

  // Pixels of pictures scaled into the window, for tests: a change of a layer alone scales only
  // what lies under it.
  uint64_t pixelsScaled() const { return pixelsScaled_; }

 private:
  // A video's newest picture, converted (BGRA words) at its own size; scaled where it lands
  // as each place is painted.
  struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
  };
  // Pixels of the compositor's, and which of their squares hold anything: a layer's as the
  // compositor found them, a sprite's looked at here as it is handed over.
  struct Held {
    const uint32_t* pixels = nullptr;
    int width = 0, height = 0;
    int rowWords = 0;
    TileCoverage tiles;
  };
  // Window memory at layer pixel (x, y).
  uint8_t* windowAt(const PixelFrame& frame, int x, int y) const;
  // The pictures of `videos` under `place`, black where none lands, into the window.
  void paintPictures(const PixelFrame& frame,
                     const PixelRect& place,
                     const std::vector<VideoQuad>& videos);
  void blendInto(const PixelFrame& frame,
                 const PixelRect& place,
                 const std::vector<VideoQuad>& videos,
                 const std::vector<ShownItem>& items);

  FrameSource frameSource_;
  Flush flush_;
  int originX_ = 0, originY_ = 0;
  int width_ = 0, height_ = 0;
  std::vector<Held> layers_;
  std::unordered_map<uint64_t, Held> sprites_;
  std::vector<Picture> pictures_;
  PictureScaler scaler_;
  // What changed at showings that found no window, for the next one.
  gfx::Region pending_;
  std::optional<PixelFrame> lastFrame_;
  int lastOriginX_ = 0, lastOriginY_ = 0;
  uint64_t pixelsScaled_ = 0;
};

}  // namespace host
