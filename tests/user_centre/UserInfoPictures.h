#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "platform/gfx/Image.h"

// Pictures the cover tests pick: noise (which JPEG cannot squeeze) or a flat colour, at a size
// in pixels, written into a picture folder as JPEG.
namespace user_centre_test {

inline gfx::ImagePtr noise(int width, int height, uint32_t seed = 7) {
  std::mt19937 random(seed);
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < rgba.size(); ++i)
    rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(random());
  return gfx::Image::fromRGBA(width, height, rgba);
}

inline gfx::ImagePtr flat(int width, int height) {
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 40;
    rgba[i + 1] = 150;
    rgba[i + 2] = 220;
    rgba[i + 3] = 255;
  }
  return gfx::Image::fromRGBA(width, height, rgba);
}

inline std::filesystem::path writeJpeg(const std::filesystem::path& folder,
                                       const std::string& name,
                                       const gfx::Image& image) {
  auto bytes = image.encodeJPEG(0.9);
  auto path = folder / name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace user_centre_test
