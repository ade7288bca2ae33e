#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/host/CompositorTarget.h"
#include "platform/host/PictureConverter.h"

struct _XDisplay;
struct _XGC;
struct SDL_Window;

namespace host {

// Composes in the X server, for windows on an X display without a graphics card to draw with:
// there the server's RENDER extension scales (a transform with a bilinear filter) and blends
// premultiplied ARGB as a GPU would, and the app's own CPU only converts the camera's pictures
// and hands pixels over. The layer, each video's picture (converted to BGRA at its own size) and
// each sprite live in pixmaps of the server; a showing composes black, the videos, the sprites
// and the layer into a back pixmap of the window's size, only in the places that changed since
// the last showing, and copies those places to the window, which therefore never shows a half
// composed picture.
//
// Pictures and the layer travel through shared memory where the server offers it (MIT-SHM),
// through the connection otherwise. A shared segment the server may still be reading is never
// written: the target waits for the server first, which also keeps at most one showing's
// requests queued. Errors the server reports for the target's requests are counted, never
// fatal; creation answers null without the RENDER extension.
//
// The layer goes to the window unscaled at `setOrigin`'s origin, as SoftwareTarget's does. It
// uses the connection of whoever made the window (SDL's) from the main thread only, as every
// target.
class XRenderTarget : public CompositorTarget {
 public:
  // The window's size in pixels now.
  using WindowSize = std::function<std::pair<int, int>()>;
  // Called once for each showing that reached the window.
  using Presented = std::function<void()>;

  // A target for `window` on `display`, or null when the server has no RENDER extension or the
  // window cannot be composed into (its visual unknown to RENDER).
  static std::unique_ptr<XRenderTarget> create(_XDisplay* display,
                                               unsigned long window,
                                               WindowSize size,
                                               Presented presented);
  // The same for an SDL window on X11 (null on any other video driver).
  static std::unique_ptr<XRenderTarget> createForWindow(SDL_Window* window, Presented presented);

  ~XRenderTarget() override;
  XRenderTarget(const XRenderTarget&) = delete;
  XRenderTarget& operator=(const XRenderTarget&) = delete;

  // Where the layer's top left corner goes in the window, in window pixels.
  void setOrigin(int x, int y);
  // The window lost what it showed (an Expose): the next showing puts all of it back.
  void exposed();

  // Shows the first layer alone, with every sprite under it.
  bool resizeLayers(int width, int height) override { return resizeLayer(width, height); }
  void updateLayer(size_t layer,
                   const gfx::Region& changed,
                   const uint8_t* pixels,
                   int stride) override;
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

  bool resizeLayer(int width, int height);
  void updateLayer(const PixelRect& rect, const uint8_t* pixels, int stride);
  bool updateSprite(uint64_t id, int width, int height, const uint8_t* pixels, int stride);
  void show(const std::vector<VideoQuad>& videos, const std::vector<SpriteQuad>& sprites);

  // Whether pixels travel through shared memory, and the errors the server reported for this
  // target's requests: for tests and the log.
  bool sharesMemory() const { return sharesMemory_; }
  uint64_t errors() const;

 private:
  // A pixmap with a RENDER picture of it and, for what is uploaded again and again, an image in
  // memory (shared with the server where it can be) that uploads go through.
  struct Surface;
  // The requests of this target whose errors the server may still report.
  struct Trap;
  struct Sprite {
    std::unique_ptr<Surface> surface;
    int width = 0, height = 0;
  };
  XRenderTarget(_XDisplay* display, unsigned long window, WindowSize size, Presented presented);
  bool open();
  // The window's copy, the layer, a video's picture (24 bits) or a sprite: the first two
  // composed into, the others composed from, the layer and pictures uploaded again and again.
  enum class Kind { Back, Layer, Video, Sprite };
  std::unique_ptr<Surface> makeSurface(Kind kind, int width, int height);
  void freeSurface(Surface& surface);
  // Writes are about to go into `surface`'s image: waits until the server has read what an
  // earlier showing put from it.
  void readyToWrite(Surface& surface);
  void upload(Surface& surface, const PixelRect& rect);
  void sync();
  bool fitBack(int width, int height);
  PixelRect spriteArea(const SpriteQuad& quad) const;
  std::vector<PixelRect> changedPlaces(const std::vector<VideoQuad>& videos,
                                       const std::vector<SpriteQuad>& sprites,
                                       std::vector<PixelRect>& spriteAreas) const;
  void compose(const std::vector<VideoQuad>& videos,
               const std::vector<SpriteQuad>& sprites,
               const std::vector<PixelRect>& places);

  _XDisplay* display_;
  unsigned long window_;
  WindowSize windowSize_;
  Presented presented_;
  int windowDepth_ = 0;
  const void* windowFormat_ = nullptr;
  _XGC* windowGc_ = nullptr;
  // Graphics contexts for uploads into pixmaps of 24 and of 32 bits.
  _XGC* gc24_ = nullptr;
  _XGC* gc32_ = nullptr;
  bool sharesMemory_ = false;
  std::unique_ptr<Trap> trap_;
  // The first request of this connection the server has surely finished, and the first
  // request after the last showing.
  unsigned long synced_ = 0;
  unsigned long shownUpTo_ = 0;

  int originX_ = 0, originY_ = 0;
  int width_ = 0, height_ = 0;
  std::unique_ptr<Surface> layer_;
  std::unique_ptr<Surface> back_;
  int backWidth_ = 0, backHeight_ = 0;
  struct Video {
    std::unique_ptr<Surface> surface;
    int width = 0, height = 0;
    bool fresh = false;
  };
  std::vector<Video> videos_;
  std::unordered_map<uint64_t, Sprite> sprites_;

  // What changed since the last showing, and what it showed.
  bool everything_ = true;
  std::vector<PixelRect> pending_;
  std::vector<uint64_t> changedSprites_;
  std::vector<VideoQuad> shownVideos_;
  std::vector<SpriteQuad> shownSprites_;
  std::vector<PixelRect> shownSpriteAreas_;
  int shownOriginX_ = 0, shownOriginY_ = 0;
};

}  // namespace host
