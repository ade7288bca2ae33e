#pragma once

#include <cstdint>
#include <functional>
#include <memory>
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
// anyway (software GL): there, handing the layer and the pictures to the renderer converts,
// scales and blends every pixel of the window on every frame, while here only what changed is
// touched. A video's picture is converted once as it comes; each showing scales it straight into
// the window (black where no picture lands) and blends the sprites and the layer over it, only in
// the places that changed since the last showing, and hands just those places to the display.
// A place that changed without a new picture scales that place of the picture again: kept
// scaled, the pictures would cost a copy of the window's size at every new picture instead.
//
// The layer goes to the window unscaled at its placement's corner: the compositor draws it at the
// window's own scale. Main thread only, as every target.
class SoftwareTarget : public CompositorTarget {
 public:
  // `frame` gives the window's pixels at the time of a showing (nothing while there are none);
  // `flush` hands the places of the window that now hold new pixels to the display.
  using FrameSource = std::function<std::optional<PixelFrame>()>;
  using Flush = std::function<void(const std::vector<PixelRect>&)>;
  SoftwareTarget(FrameSource frame, Flush flush);
  SoftwareTarget(const SoftwareTarget&) = delete;
  SoftwareTarget& operator=(const SoftwareTarget&) = delete;

  bool resizeLayer(int width, int height) override;
  void updateLayer(const PixelRect& rect, const uint8_t* pixels, int stride) override;
  bool updateVideo(size_t slot, const ui::VideoPlanes& planes) override;
  bool updateSprite(uint64_t id, int width, int height, const uint8_t* pixels, int stride) override;
  bool updateSpritePart(uint64_t id,
                        int width,
                        int height,
                        const uint8_t* pixels,
                        int stride,
                        const PixelRect& changed) override;
  uint32_t* spriteMemory(uint64_t id, int width, int height) override;
  void dropSprite(uint64_t id) override;
  void show(const std::vector<VideoQuad>& videos, const std::vector<SpriteQuad>& sprites) override;

  // Pixels of pictures scaled into the window, for tests: a change of the layer alone scales
  // only what lies under it.
  uint64_t pixelsScaled() const { return pixelsScaled_; }

 private:
  // A video's newest picture, converted (BGRA words) at its own size; scaled where it lands
  // as each place is painted.
  struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    bool fresh = false;
  };
  // Pixels of a sprite, written whole before they are read: left uninitialised when made, as
  // a new comment's sprite comes many times a second.
  using SpritePixels = std::unique_ptr<uint32_t[]>;
  struct Sprite {
    int width = 0, height = 0;
    SpritePixels pixels;
    size_t capacity = 0;  // words `pixels` holds, width x height or a few more
    TileCoverage tiles;
    // New pixels all over since the last showing (drawn whole, perhaps at a new size), or only
    // in `freshPart`.
    bool fresh = false;
    PixelRect freshPart;
  };
  // Gives `sprite` pixels of `width` x `height`, keeping those it has where they hold as many,
  // else taking a spare's.
  bool fit(Sprite& sprite, int width, int height);
  // Keeps the pixels of a sprite that goes for one that comes, within kSpareWords.
  void spare(Sprite& sprite);
  // Window memory at layer pixel (x, y).
  uint8_t* windowAt(const PixelFrame& frame, int x, int y) const;
  // The pictures of `videos` under `place`, black where none lands, into the window.
  void paintPictures(const PixelFrame& frame,
                     const PixelRect& place,
                     const std::vector<VideoQuad>& videos);
  void blendInto(const PixelFrame& frame,
                 const PixelRect& place,
                 const std::vector<VideoQuad>& videos,
                 const std::vector<SpriteQuad>& sprites);

  FrameSource frameSource_;
  Flush flush_;
  int originX_ = 0, originY_ = 0;
  int width_ = 0, height_ = 0;
  // The layer as handed over (premultiplied ARGB32).
  std::vector<uint32_t> layer_;
  TileCoverage layerTiles_;
  std::vector<Picture> pictures_;
  std::vector<PixelRect> pending_;
  PictureScaler scaler_;
  std::vector<VideoQuad> shown_;
  std::unordered_map<uint64_t, Sprite> sprites_;
  // Pixels of sprites gone, for those to come: a new banner's sprite takes memory in use already
  // instead of pages fresh from the system, each faulted in as it is cleared and handed back
  // when it goes. Newest last.
  struct Spare {
    SpritePixels pixels;
    size_t capacity = 0;
  };
  static constexpr size_t kSpareWords = size_t{1} << 20;
  std::vector<Spare> spares_;
  size_t spareWords_ = 0;
  std::vector<SpriteQuad> shownSprites_;
  std::vector<PixelRect> shownSpriteRects_;
  std::optional<PixelFrame> lastFrame_;
  int lastOriginX_ = 0, lastOriginY_ = 0;
  uint64_t pixelsScaled_ = 0;
};

}  // namespace host
