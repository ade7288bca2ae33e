#pragma once

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

// Songs for the music library's tests.
// A tiny mono 16-bit WAV tone of `seconds`, with an INFO title chunk when `title` is given.
inline void writeTone(const std::filesystem::path& path,
                      double seconds,
                      const std::string& title = "") {
  const int rate = 8000;
  const auto frames = static_cast<uint32_t>(seconds * rate);
  std::string info;
  if (!title.empty()) {
    std::string name = title + '\0';
    if (name.size() % 2)
      name += '\0';
    auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    info = "LIST" + u32(static_cast<uint32_t>(4 + 8 + name.size())) + "INFO" + "INAM" +
           u32(static_cast<uint32_t>(name.size())) + name;
  }
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(static_cast<uint32_t>(4 + 24 + info.size() + 8 + frames * 2));
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write(info.data(), static_cast<std::streamsize>(info.size()));
  out.write("data", 4);
  u32(frames * 2);
  for (uint32_t i = 0; i < frames; ++i)
    u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.3))));
}
