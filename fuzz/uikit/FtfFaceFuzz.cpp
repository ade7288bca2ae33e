// Opens arbitrary bytes as a compact font, loads every glyph unscaled and scaled, and writes
// the TrueType conversion of a few characters into memory.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

#include "uikit/EtFace.h"
#include "uikit/EtTrueTypeWriter.h"
#include "uikit/FtfFace.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The library is created once for the whole process and reused by every input.
  static FT_Library library = [] {
    FT_Library l = nullptr;
    FT_Init_FreeType(&l);
    return l;
  }();
  if (!data || size == 0)
    return 0;
  // FreeType reads from memory_base for as long as the face is open, so the bytes are held in a
  // vector that lives until the end of the function.
  std::vector<uint8_t> bytes(data, data + size);
  FT_Open_Args args{};
  // FT_OPEN_DRIVER with the "truetype" module makes FT_Open_Face try that one driver instead of
  // probing them all.
  args.flags = FT_OPEN_MEMORY | FT_OPEN_DRIVER;
  args.memory_base = bytes.data();
  args.memory_size = static_cast<FT_Long>(bytes.size());
  args.driver = FT_Get_Module(library, "truetype");
  FT_Face face = nullptr;
  if (FT_Open_Face(library, &args, 0, &face) != 0)
    return 0;
  std::unique_ptr<FtfFace> compact;
  if (FtfFace::open(face, &compact) != 0 || !compact) {
    // Only on this path does the face get closed here. Once EtFace is built, the face is passed to
    // it.
    FT_Done_Face(face);
    return 0;
  }
  EtFace et(face, std::move(compact), {});
  // Whatever glyphCount() reports, at most 512 glyphs are loaded unscaled, and at most the first
  // 64 after the pixel size is set.
  const uint32_t glyphs = std::min<uint32_t>(et.compact()->glyphCount(), 512);
  FtfOutline outline;
  for (uint32_t g = 0; g < glyphs; ++g)
    et.loadOutline(g, FT_LOAD_NO_SCALE, &outline);
  if (FT_Set_Pixel_Sizes(face, 12, 13) == 0) {
    for (uint32_t g = 0; g < std::min<uint32_t>(glyphs, 64); ++g)
      et.loadOutline(g, FT_LOAD_DEFAULT, &outline);
  }
  // A 4 MiB buffer kept across runs. fmemopen writes the converted font into it, so no file is
  // created and nothing grows from one input to the next.
  static std::vector<char> sink(4 << 20);
  if (std::FILE* out = fmemopen(sink.data(), sink.size(), "w+")) {
    const uint16_t codes[] = {0x20, 'A', 'B', 'a', 0x4E2D, 0x56FD};
    et_write_ttf(&et, nullptr, codes, sizeof codes / sizeof codes[0], 0x18, out);
    std::fclose(out);
  }
  return 0;
}
