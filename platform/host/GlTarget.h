#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/host/CompositorTarget.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Window;

namespace host {

// The window composed by a graphics card, through SDL's renderer (GL on a desktop): the layers,
// the videos' pictures and the sprites are textures (each layer's made as it first takes
// pixels), scaled by the card into the layers'
// placement in the window and blended there at each showing. Every showing draws the whole
// window, which costs a card nothing worth counting; where GL draws on the CPU instead (Mesa's
// rasterisers), the CPU composition (SoftwareTarget) touches only what changed and serves better.
// Main thread only, as every target.
class GlTarget : public CompositorTarget {
 public:
  // A target drawing into `window`; null where SDL makes no renderer for it.
  static std::unique_ptr<GlTarget> create(SDL_Window* window);
  ~GlTarget() override;
  GlTarget(const GlTarget&) = delete;
  GlTarget& operator=(const GlTarget&) = delete;

  // Whether the renderer draws on the CPU: SDL's own software renderer, or GL without a
  // graphics card.
  bool drawsOnCpu() const;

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

 private:
  explicit GlTarget(SDL_Renderer* renderer);

  struct Texture {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
  };
  SDL_Renderer* renderer_ = nullptr;
  std::vector<SDL_Texture*> layers_;
  int width_ = 0, height_ = 0;
  std::vector<Texture> videos_;
  std::unordered_map<uint64_t, Texture> sprites_;
  // How premultiplied pixels blend here (SDL_BlendMode): a custom mode where the renderer has
  // one, else the plain blend.
  int layerBlend_ = 0;
};

}  // namespace host
