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
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (!renderer)
    return nullptr;
  // The camera's pictures are converted as the kit converts them for pictures taken.
  SDL_SetYUVConversionMode(SDL_YUV_CONVERSION_BT601);
  return std::unique_ptr<GlTarget>(new GlTarget(renderer));
}

GlTarget::GlTarget(SDL_Renderer* renderer)
    : renderer_(renderer), layerBlend_(SDL_BLENDMODE_BLEND) {}

GlTarget::~GlTarget() {
  for (auto& [id, sprite] : sprites_)
    SDL_DestroyTexture(sprite.texture);
  for (auto& v : videos_) {
    if (v.texture)
      SDL_DestroyTexture(v.texture);
  }
  if (layer_)
    SDL_DestroyTexture(layer_);
  SDL_DestroyRenderer(renderer_);
}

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

bool GlTarget::resizeLayer(int w, int h) {
  if (layer_)
    SDL_DestroyTexture(layer_);
  width_ = w;
  height_ = h;
  // Cairo's ARGB32 is SDL's ARGB8888 (both a 32-bit word in the machine's order), already
  // premultiplied: blended as such, no pixel is touched on the way.
  layer_ =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
  if (!layer_)
    return false;
  const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
      SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
  layerBlend_ = premultiplied;
  if (SDL_SetTextureBlendMode(layer_, premultiplied) != 0) {
    // A renderer without custom blending: the plain blend is close (dark fringes on
    // translucent edges) and better than no window.
    layerBlend_ = SDL_BLENDMODE_BLEND;
  }
  return true;
}

void GlTarget::updateLayer(const PixelRect& r, const uint8_t* pixels, int stride) {
  const SDL_Rect rect{r.x, r.y, r.width, r.height};
  SDL_UpdateTexture(layer_, &rect, pixels, stride);
}

bool GlTarget::updateVideo(size_t slot, const ui::VideoPlanes& planes) {
  if (slot >= videos_.size())
    videos_.resize(slot + 1);
  Texture& v = videos_[slot];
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
  return SDL_UpdateYUVTexture(v.texture, nullptr, planes.y, planes.strideY, planes.u,
                              planes.strideUV, planes.v, planes.strideUV) == 0;
}

bool GlTarget::updateSprite(uint64_t id, int w, int h, const uint8_t* pixels, int stride) {
  Texture& sprite = sprites_[id];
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
  }
  return SDL_UpdateTexture(sprite.texture, nullptr, pixels, stride) == 0;
}

void GlTarget::dropSprite(uint64_t id) {
  auto it = sprites_.find(id);
  if (it == sprites_.end())
    return;
  SDL_DestroyTexture(it->second.texture);
  sprites_.erase(it);
}

void GlTarget::show(const std::vector<VideoQuad>& quads,
                    const std::vector<SpriteQuad>& spriteQuads) {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  const gfx::Rect& picture = placement();
  const double sx = picture.width() / std::max(1, width_);
  const double sy = picture.height() / std::max(1, height_);
  const auto toWindow = [&](const gfx::Rect& r) {
    return SDL_FRect{float(picture.x() + r.x() * sx), float(picture.y() + r.y() * sy),
                     float(r.width() * sx), float(r.height() * sy)};
  };
  const auto clipTo = [&](const gfx::Rect& r) {
    const SDL_FRect clip = toWindow(r);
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
  for (const auto& q : spriteQuads) {
    auto it = sprites_.find(q.id);
    if (it == sprites_.end())
      continue;
    const Texture& sprite = it->second;
    // Premultiplied: the alpha scales every channel.
    const auto level = static_cast<Uint8>(std::lround(std::clamp(q.alpha, 0.0, 1.0) * 255));
    SDL_SetTextureColorMod(sprite.texture, level, level, level);
    SDL_SetTextureAlphaMod(sprite.texture, level);
    const SDL_FRect destination = toWindow(gfx::Rect(q.x, q.y, sprite.width, sprite.height));
    clipTo(gfx::Rect(q.clip.x, q.clip.y, q.clip.width, q.clip.height));
    SDL_RenderCopyF(renderer_, sprite.texture, nullptr, &destination);
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  // Over black alone a premultiplied layer is its own picture: copied, not blended.
  SDL_SetTextureBlendMode(layer_, quads.empty() && spriteQuads.empty()
                                      ? SDL_BLENDMODE_NONE
                                      : static_cast<SDL_BlendMode>(layerBlend_));
  const SDL_FRect all = toWindow(gfx::Rect(0, 0, width_, height_));
  SDL_RenderCopyF(renderer_, layer_, nullptr, &all);
  SDL_RenderPresent(renderer_);
  presented();
}

}  // namespace host
