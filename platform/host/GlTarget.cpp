/*
 * Shows composed windows through an SDL renderer. Each layer gets a streaming ARGB8888 texture,
 * made lazily at the size resizeLayers last set. Each video slot gets an IYUV texture, made again
 * when the picture's size changes, and each sprite gets a static texture keyed by its id. show
 * clears to black, draws the videos and then the items in the order given, scaled from layer
 * pixels to placement() and clipped to whole window pixels, then presents and reports it through
 * presented(). The premultiplied blend is tried once at construction; if the renderer refuses it,
 * the plain blend is used for every layer and sprite.
 */
#include "platform/host/GlTarget.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/base/Log.h"

namespace host {

std::unique_ptr<GlTarget> GlTarget::create(SDL_Window* window) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // With no window there is no renderer, so create answers nullptr.
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer)
    return nullptr;
  // The camera's pictures are converted as the kit converts them for pictures taken.
  SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_BT601);
  return std::unique_ptr<GlTarget>(new GlTarget(renderer));
}

GlTarget::GlTarget(SDL_Renderer* renderer) : renderer_(renderer), layerBlend_(SDL_BLENDMODE_BLEND) {
  // This is the contract's premultiplied blend, source times one plus destination times one minus
  // source alpha, for both colour and alpha.
  const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  // A renderer without custom blending: the plain blend is close (dark fringes on translucent
  // edges) and better than no window. Learnt before any layer or sprite is made.
  SDL_Texture* probe =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 1, 1);
  // The 1x1 probe texture learns whether the renderer takes custom blend modes; if it does not,
  // layerBlend_ stays SDL_BLENDMODE_BLEND.
  if (probe && SDL_SetTextureBlendMode(probe, premultiplied) == 0)
    layerBlend_ = premultiplied;
  if (probe)
    SDL_DestroyTexture(probe);
}

GlTarget::~GlTarget() {
  for (auto& [id, sprite] : sprites_)
    SDL_DestroyTexture(sprite.texture);
  for (auto& v : videos_) {
    if (v.texture)
      SDL_DestroyTexture(v.texture);
  }
  for (SDL_Texture* layer : layers_) {
    if (layer)
      SDL_DestroyTexture(layer);
  }
  SDL_DestroyRenderer(renderer_);
}

// Answers true for SDL's software renderer, or for an OpenGL renderer whose GL name string
// contains one of the listed software rasterizers. Answers false when SDL cannot describe the
// renderer, when the renderer is not OpenGL, or when the name cannot be read.
bool GlTarget::drawsOnCpu() const {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name)
    return false;
  if (std::strcmp(info.name, "software") == 0 || (info.flags & SDL_RENDERER_SOFTWARE))
    return true;
  if (std::strncmp(info.name, "opengl", 6) != 0)
    return false;
  using GetString = const unsigned char* (*)(unsigned int);
  constexpr unsigned int kGlRenderer = 0x1F01;
  // glGetString is looked up through SDL at run time; if it is missing, the answer is false.
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name)
    return false;
  const std::string gl(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "SWR"}) {
    if (gl.find(software) != std::string::npos) {
      base::Log::detail("host: GL draws on the CPU here (" + gl + ")");
      return true;
    }
  }
  return false;
}

// Textures are destroyed rather than resized, so the next updateLayer for each index makes a fresh
// one at w x h.
bool GlTarget::resizeLayers(int w, int h) {
  for (size_t i = 0; i < layers_.size(); ++i)
    dropLayer(i);
  width_ = w;
  height_ = h;
  return true;
}

void GlTarget::updateLayer(size_t index,
                           const gfx::Region& changed,
                           const uint8_t* pixels,
                           int stride,
                           const TileCoverage& /*tiles*/) {
  // Layer indices may come sparse, so the vector grows with null entries that show skips.
  if (index >= layers_.size())
    layers_.resize(index + 1, nullptr);
  SDL_Texture*& layer = layers_[index];
  if (!layer) {
    // Cairo's ARGB32 is SDL's ARGB8888 (both a 32-bit word in the machine's order), already
    // premultiplied: blended as such, no pixel is touched on the way.
    layer = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              width_, height_);
    // If the texture cannot be made, the update is dropped and show skips this layer.
    if (!layer)
      return;
    SDL_SetTextureBlendMode(layer, static_cast<SDL_BlendMode>(layerBlend_));
  }
  for (const auto& r : changed.rects()) {
    // The contract gives `changed` whole-number edges, so the int casts are exact. For example, x
    // 10 and y 4 with a stride of 4096 start at byte 4*4096 + 10*4 = 16424.
    const int x = int(r.x()), y = int(r.y());
    const SDL_Rect rect{x, y, int(r.width()), int(r.height())};
    SDL_UpdateTexture(layer, &rect, pixels + size_t(y) * size_t(stride) + size_t(x) * 4, stride);
  }
}

void GlTarget::dropLayer(size_t index) {
  if (index < layers_.size() && layers_[index]) {
    SDL_DestroyTexture(layers_[index]);
    layers_[index] = nullptr;
  }
}

bool GlTarget::updateVideo(size_t slot, const ui::VideoPlanes& planes) {
  if (slot >= videos_.size())
    videos_.resize(slot + 1);
  Texture& v = videos_[slot];
  // A size change means a new texture. A failed creation leaves the texture null, so the next
  // picture tries again.
  if (!v.texture || v.width != planes.width || v.height != planes.height) {
    if (v.texture)
      SDL_DestroyTexture(v.texture);
    v.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_IYUV, SDL_TEXTUREACCESS_STREAMING,
                                  planes.width, planes.height);
    v.width = planes.width;
    v.height = planes.height;
    if (!v.texture)
      return false;
  }
  // The whole texture is rewritten from the three planes; U and V share strideUV.
  return SDL_UpdateYUVTexture(v.texture, nullptr, planes.y, planes.strideY, planes.u,
                              planes.strideUV, planes.v, planes.strideUV) == 0;
}

bool GlTarget::updateSprite(uint64_t id,
                            int w,
                            int h,
                            const uint8_t* pixels,
                            int stride,
                            const PixelRect& changed) {
  // operator[] makes the entry. If texture creation fails, the entry is erased again so show skips
  // this id.
  Texture& sprite = sprites_[id];
  PixelRect part = changed;
  if (!sprite.texture || sprite.width != w || sprite.height != h) {
    if (sprite.texture)
      SDL_DestroyTexture(sprite.texture);
    sprite.texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!sprite.texture) {
      sprites_.erase(id);
      return false;
    }
    SDL_SetTextureBlendMode(sprite.texture, static_cast<SDL_BlendMode>(layerBlend_));
    sprite.width = w;
    sprite.height = h;
    // A new texture's content is unknown, so the whole sprite is uploaded whatever `changed` says.
    part = {0, 0, w, h};
  }
  const SDL_Rect rect{part.x, part.y, part.width, part.height};
  return SDL_UpdateTexture(sprite.texture, &rect,
                           pixels + size_t(part.y) * size_t(stride) + size_t(part.x) * 4,
                           stride) == 0;
}

void GlTarget::dropSprite(uint64_t id) {
  auto it = sprites_.find(id);
  if (it == sprites_.end())
    return;
  SDL_DestroyTexture(it->second.texture);
  sprites_.erase(it);
}

void GlTarget::show(const std::vector<VideoQuad>& quads,
                    const std::vector<ShownItem>& items,
                    const gfx::Region& changed) {
  (void)changed;  // the whole window is drawn each time
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const gfx::Rect& picture = placement();
  // The scale goes from layer pixels to window pixels: a placement 1920 wide over layers 960 wide
  // gives sx 2. max(1, ...) avoids dividing by zero before the first resize.
  const double sx = picture.width() / std::max(1, width_);
  const double sy = picture.height() / std::max(1, height_);
  const auto toWindow = [&](const gfx::Rect& r) {
    return SDL_FRect{float(picture.x() + r.x() * sx), float(picture.y() + r.y() * sy),
                     float(r.width() * sx), float(r.height() * sy)};
  };
  const auto clipTo = [&](const gfx::Rect& r) {
    const SDL_FRect clip = toWindow(r);
    // SDL clip rectangles are integers, so each edge is rounded on its own. For x 10.4 and w 20.3,
    // the left edge is 10 and the right edge 30.7 rounds to 31, giving width 21, so neighbouring
    // clips meet without a gap.
    const int x0 = int(std::lround(clip.x)), y0 = int(std::lround(clip.y));
    const SDL_Rect clipRect{x0, y0, int(std::lround(clip.x + clip.w)) - x0,
                            int(std::lround(clip.y + clip.h)) - y0};
    SDL_RenderSetClipRect(renderer_, &clipRect);
  };
  for (const auto& q : quads) {
    if (q.slot >= videos_.size() || !videos_[q.slot].texture)
      continue;
    const SDL_FRect destination = toWindow(q.destination);
    clipTo(q.clip);
    SDL_RenderCopyF(renderer_, videos_[q.slot].texture, nullptr, &destination);
  }
  const SDL_FRect all = toWindow(gfx::Rect(0, 0, width_, height_));
  // The first item is over black only when there are no videos.
  bool overBlack = quads.empty();
  for (const auto& item : items) {
    if (item.kind == ShownItem::Kind::Layer) {
      if (item.layer >= layers_.size() || !layers_[item.layer])
        continue;
      SDL_Texture* layer = layers_[item.layer];
      // A layer covers the whole placement, so any clip left by a video or sprite is cleared
      // first.
      SDL_RenderSetClipRect(renderer_, nullptr);
      // Over black alone a premultiplied layer is its own picture: copied, not blended.
      SDL_SetTextureBlendMode(
          layer, overBlack ? SDL_BLENDMODE_NONE : static_cast<SDL_BlendMode>(layerBlend_));
      SDL_RenderCopyF(renderer_, layer, nullptr, &all);
      overBlack = false;
      continue;
    }
    const SpriteQuad& q = item.sprite;
    auto it = sprites_.find(q.id);
    if (it == sprites_.end())
      continue;
    const Texture& sprite = it->second;
    // Premultiplied: the alpha scales every channel.
    const auto level = static_cast<Uint8>(std::lround(std::clamp(q.alpha, 0.0, 1.0) * 255));
    SDL_SetTextureColorMod(sprite.texture, level, level, level);
    SDL_SetTextureAlphaMod(sprite.texture, level);
    // The destination uses the texture's own size, scaled like the layers.
    const SDL_FRect destination = toWindow(gfx::Rect(q.x, q.y, sprite.width, sprite.height));
    clipTo(gfx::Rect(q.clip.x, q.clip.y, q.clip.width, q.clip.height));
    SDL_RenderCopyF(renderer_, sprite.texture, nullptr, &destination);
    overBlack = false;
  }
  // This leaves no clip set for whatever the renderer draws next.
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_RenderPresent(renderer_);
  presented();
}

}  // namespace host
