// ftf-encode: builds the app's compact font from a TrueType font.
//   ftf-encode [--name NAME] [--second FONT] SOURCE.ttf OUTPUT
// keeps ASCII and GB2312 (from SOURCE, or from FONT for what SOURCE lacks), then decodes the
// result again and compares every kept glyph with the outline it was made from.
#include <cstdio>
#include <fstream>
#include <string>

#include "FtfEncoder.h"

int main(int argc, char** argv) {
  FtfEncoder::Options options;
  options.familyName = "HY QiHei50";
  std::string paths[2];
  int given = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--name" && i + 1 < argc) {
      options.familyName = argv[++i];
    } else if (arg == "--second" && i + 1 < argc) {
      options.secondSourcePath = argv[++i];
    } else if (given < 2) {
      paths[given++] = arg;
    } else {
      given = 3;
    }
  }
  if (given != 2) {
    std::fprintf(stderr, "usage: ftf-encode [--name NAME] [--second FONT] SOURCE.ttf OUTPUT\n");
    return 2;
  }
  options.characters = FtfEncoder::gb2312AndAscii();
  std::vector<uint8_t> bytes;
  FtfEncoder::Stats stats;
  std::map<uint32_t, FtfOutline> expectations;
  std::string error = FtfEncoder::encode(paths[0], options, &bytes, &stats, &expectations);
  if (!error.empty()) {
    std::fprintf(stderr, "ftf-encode: %s\n", error.c_str());
    return 1;
  }
  const std::string temporary = paths[1] + ".part";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "ftf-encode: cannot write %s\n", temporary.c_str());
      return 1;
    }
  }
  error = FtfEncoder::check(temporary, expectations);
  if (!error.empty()) {
    std::remove(temporary.c_str());
    std::fprintf(stderr, "ftf-encode: check failed: %s\n", error.c_str());
    return 1;
  }
  if (std::rename(temporary.c_str(), paths[1].c_str()) != 0) {
    std::fprintf(stderr, "ftf-encode: cannot write %s\n", paths[1].c_str());
    return 1;
  }
  std::printf(
      "ftf-encode: %zu characters, %zu glyphs (%zu shared components), %zu outline and "
      "%zu derived records, %zu bytes\n",
      stats.characters, stats.glyphs, stats.components, stats.outlineRecords, stats.derivedRecords,
      stats.bytes);
  return 0;
}
