/*
 * Turns a TrueType font, optionally helped by a second font for characters the first lacks, into a
 * compact font built by FtfFontBuilder. encode picks one glyph per requested character and
 * rescales its outlines to the first font's em. It stores each contour as an anchor plus point
 * offsets, and turns contour shapes that repeat into component glyphs placed after the character
 * glyphs. For each character it also records the outline it expects; check compares those,
 * exactly, with what EtFace loads from the written file. Both functions return an empty string on
 * success and an error text otherwise, and gb2312AndAscii supplies a ready-made character list.
 */
#include "FtfEncoder.h"

#include <iconv.h>

#include <algorithm>
#include <map>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SFNT_NAMES_H

#include "FtfFontBuilder.h"
#include "uikit/EtFace.h"
#include "uikit/EtFontConverter.h"

namespace {

using Builder = FtfFontBuilder;

// One contour on the grid, anchored at its first point. shape holds only offsets from that anchor,
// so the same outline drawn at two places gives equal shapes, which is what lets shapes be shared.
struct Contour {
  int32_t anchorX = 0, anchorY = 0;  // grid: x right, y down from the ascender
  std::vector<int32_t> shape;        // dx, dy, flag for every point
};

// The first call, with a null buffer, only asks for the length. A missing table, a failed read or
// an empty table all give an empty vector, which callers treat as absent.
std::vector<uint8_t> readTable(FT_Face face, const char* name) {
  FT_ULong length = 0;
  if (FT_Load_Sfnt_Table(face, Builder::tag(name), 0, nullptr, &length) != 0)
    return {};
  std::vector<uint8_t> bytes(length);
  if (length && FT_Load_Sfnt_Table(face, Builder::tag(name), 0, bytes.data(), &length) != 0)
    return {};
  return bytes;
}

// Each char becomes one UTF-16 unit, so the result matches the text only for ASCII input.
std::u16string utf16(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The source's name records to keep (copyright, licence), Windows Unicode English only.
void keepNames(FT_Face face, std::map<uint16_t, std::u16string>* names) {
  const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
  for (FT_UInt i = 0; i < count; ++i) {
    FT_SfntName name;
    if (FT_Get_Sfnt_Name(face, i, &name) != 0)
      continue;
    if (name.platform_id != 3 || name.encoding_id != 1 || name.language_id != 0x409)
      continue;
    if (name.name_id != 0 && name.name_id != 13 && name.name_id != 14)
      continue;
    std::u16string text;
    // The record text is UTF-16 big-endian, two bytes per unit; an odd trailing byte is ignored.
    for (FT_UInt k = 0; k + 1 < name.string_len; k += 2)
      text.push_back(static_cast<char16_t>(name.string[k] << 8 | name.string[k + 1]));
    (*names)[name.name_id] = text;
  }
}

}  // namespace

// Printable ASCII 0x20 to 0x7E, plus every GB2312 code from rows A1 to F7 and cells A1 to FE that
// iconv turns into exactly one UTF-32 code point. If iconv cannot be opened, only the ASCII part
// is returned; otherwise the list is sorted and duplicates are removed.
std::vector<uint32_t> FtfEncoder::gb2312AndAscii() {
  std::vector<uint32_t> out;
  for (uint32_t c = 0x20; c < 0x7F; ++c)
    out.push_back(c);
  iconv_t cd = iconv_open("UTF-32BE", "GB2312");
  if (cd == reinterpret_cast<iconv_t>(-1))
    return out;
  for (int row = 0xA1; row <= 0xF7; ++row) {
    for (int cell = 0xA1; cell <= 0xFE; ++cell) {
      char in[2] = {static_cast<char>(row), static_cast<char>(cell)};
      unsigned char result[8];
      char* inPtr = in;
      char* outPtr = reinterpret_cast<char*>(result);
      size_t inLeft = 2, outLeft = sizeof result;
      if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1)) {
        // Resets the converter's state after a failed pair, so the next pair starts clean.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        continue;
      }
      // Only results of exactly four bytes, a single code point, are kept.
      if (sizeof result - outLeft == 4)
        out.push_back(uint32_t{result[0]} << 24 | uint32_t{result[1]} << 16 |
                      uint32_t{result[2]} << 8 | result[3]);
    }
  }
  iconv_close(cd);
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::string FtfEncoder::encode(const std::string& sourcePath,
                               const Options& options,
                               std::vector<uint8_t>* out,
                               Stats* stats,
                               std::map<uint32_t, FtfOutline>* expectations) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library))
    return "cannot start FreeType";
  std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryGuard(library,
                                                                            &FT_Done_FreeType);
  FT_Face face = nullptr;
  if (FT_New_Face(library, sourcePath.c_str(), 0, &face))
    return "cannot open " + sourcePath;
  // shift becomes the smallest power of two not below upem. For 2048, shift is 11 and 1 << 11
  // equals upem, so it passes; for 1000, shift is 10 and 1024 differs, so it is rejected.
  const uint32_t upem = face->units_per_EM;
  uint32_t shift = 0;
  while ((1u << shift) < upem)
    ++shift;
  // Outline points are scaled by (units per em / 64) · 64 / grid: exact only for a power of two.
  if ((1u << shift) != upem || upem < 64 || shift > 15)
    return "units per em must be a power of two from 64 to 32768";
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  if (!hhea)
    return "no horizontal header";
  // FreeType's ascender flips y into the grid's downward axis, while the header takes the hhea
  // values.
  const int32_t ascender = face->ascender;

  Builder builder;
  builder.unitsPerEm = static_cast<uint16_t>(upem);
  builder.ascender = hhea->Ascender;
  builder.descender = hhea->Descender;
  builder.lineGap = hhea->Line_Gap;
  builder.header.gridSize = static_cast<uint16_t>(upem);
  builder.header.gridShift = static_cast<uint8_t>(shift);
  builder.header.widths = 0x22;
  builder.header.firstSize = 8;
  builder.header.lastSize = 8;
  builder.header.roundingModes = {0};
  keepNames(face, &builder.names);
  builder.names[1] = utf16(options.familyName);
  builder.names[2] = u"Regular";
  builder.names[3] =
      utf16(options.familyName +
            "; compact form of Droid Sans Fallback with Latin letters of WenQuanYi Micro Hei");
  builder.names[4] = utf16(options.familyName);
  builder.names[5] = u"Version 1.00";
  // The PostScript name is the family name with its spaces removed.
  std::string postscript;
  for (char ch : options.familyName)
    if (ch != ' ')
      postscript.push_back(ch);
  builder.names[6] = utf16(postscript);
  for (const char* name : {"OS/2", "gasp", "cvt ", "fpgm", "prep"}) {
    std::vector<uint8_t> bytes = readTable(face, name);
    if (!bytes.empty())
      builder.tables[Builder::tag(name)] = bytes;
  }
  // Kept aside so that its glyph count can be rewritten once the final number of glyphs is known.
  std::vector<uint8_t> maxp = readTable(face, "maxp");
  std::map<size_t, FtfOutline> expected;

  // A second font may give the characters that the first lacks, scaled to the first's em.
  FT_Face latin = nullptr;
  // A second path that cannot be opened fails the whole encode. Without a second path latin stays
  // null and the guard frees nothing.
  if (!options.secondSourcePath.empty() &&
      FT_New_Face(library, options.secondSourcePath.c_str(), 0, &latin))
    return "cannot open " + options.secondSourcePath;
  std::unique_ptr<FT_FaceRec_, decltype(&FT_Done_Face)> latinGuard(latin, &FT_Done_Face);

  // Glyph 0, then each kept character's glyph in character order.
  struct Source {
    FT_Face face;
    FT_UInt glyph;
  };
  // Glyph 0 always keeps index 0. newIndex maps a source face and glyph to its new index, so
  // characters sharing a source glyph share one output glyph.
  std::vector<Source> sourceGlyphs = {{face, 0}};
  std::map<std::pair<FT_Face, FT_UInt>, uint16_t> newIndex = {{{face, 0}, 0}};
  for (uint32_t code : options.characters) {
    // Only codes up to 0xFFFE are kept.
    if (code > 0xFFFE)
      continue;
    Source source{face, FT_Get_Char_Index(face, code)};
    // The second font is asked only when the first has no glyph for the code.
    if (source.glyph == 0 && latin)
      source = Source{latin, FT_Get_Char_Index(latin, code)};
    if (source.glyph == 0)
      continue;
    auto [it, added] = newIndex.emplace(std::make_pair(source.face, source.glyph),
                                        static_cast<uint16_t>(sourceGlyphs.size()));
    if (added)
      sourceGlyphs.push_back(source);
    builder.characters[code] = it->second;
  }
  if (sourceGlyphs.size() > 0xFFFF)
    return "too many glyphs";

  std::vector<std::vector<Contour>> contours(sourceGlyphs.size());
  std::map<std::vector<int32_t>, size_t> shapeUses;
  for (size_t g = 0; g < sourceGlyphs.size(); ++g) {
    FT_Face from = sourceGlyphs[g].face;
    if (FT_Load_Glyph(from, sourceGlyphs[g].glyph, FT_LOAD_NO_SCALE))
      return "cannot load glyph " + std::to_string(sourceGlyphs[g].glyph);
    FT_GlyphSlot slot = from->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE)
      return "not an outline glyph";
    const FT_Outline& o = slot->outline;
    const int64_t fromUnits = from->units_per_EM;
    // Rounds half away from zero. From a 1000 em to 2048, 500 gives 1024000 / 1000 = 1024, and -1
    // gives (-2048 - 500) / 1000 = -2.
    auto scale = [&](FT_Pos v) {
      const int64_t scaled = static_cast<int64_t>(v) * upem;
      return static_cast<int32_t>((scaled >= 0 ? scaled + fromUnits / 2 : scaled - fromUnits / 2) /
                                  fromUnits);
    };
    builder.advances.push_back(static_cast<uint16_t>(scale(slot->metrics.horiAdvance)));
    // Converted glyphs carry an empty bounding box, and FreeType places a TrueType glyph at
    // box xMin - left side bearing: a bearing of 0 keeps every point where it was drawn.
    builder.leftBearings.push_back(0);
    // FreeType's contours array holds each contour's last point index; first tracks where the next
    // contour starts.
    int first = 0;
    for (int c = 0; c < o.n_contours; ++c) {
      const int last = o.contours[c];
      Contour contour;
      contour.anchorX = scale(o.points[first].x);
      // Grid y grows downward from the ascender: with an ascender of 1900, a point at y 1900 gets
      // 0.
      contour.anchorY = ascender - scale(o.points[first].y);
      // One outline per glyph collects all its contours, so contourEnds index into the combined
      // point list.
      FtfOutline& expect = expected[g];
      for (int i = first; i <= last; ++i) {
        const int tagBits = FT_CURVE_TAG(o.tags[i]);
        if (tagBits == FT_CURVE_TAG_CUBIC)
          return "cubic outlines are not supported";
        const int32_t x = scale(o.points[i].x);
        const int32_t y = scale(o.points[i].y);
        contour.shape.push_back(x - contour.anchorX);
        contour.shape.push_back(ascender - y - contour.anchorY);
        contour.shape.push_back(tagBits);  // the last point of a piece always ends a contour
        // The expectation keeps FreeType's y-up orientation at the new em, the form that check
        // reads back.
        expect.points.push_back(FT_Vector{x, y});
        expect.tags.push_back(static_cast<uint8_t>(tagBits));
      }
      expect.contourEnds.push_back(static_cast<uint16_t>(expect.points.size() - 1));
      // Counts identical shapes across all glyphs, repeats inside one glyph included.
      ++shapeUses[contour.shape];
      contours[g].push_back(std::move(contour));
      first = last + 1;
    }
  }

  // Shapes used more than once become component glyphs after the character glyphs.
  std::map<std::vector<int32_t>, uint32_t> components;
  std::vector<const std::vector<int32_t>*> componentShapes;
  for (const auto& [shape, uses] : shapeUses) {
    // Components are numbered after every character glyph, in shapeUses' sorted order; shapes with
    // fewer than minSharedPoints points stay inline.
    if (uses < 2 || shape.size() / 3 < options.minSharedPoints)
      continue;
    components[shape] = static_cast<uint32_t>(sourceGlyphs.size() + componentShapes.size());
    componentShapes.push_back(&shape);
  }
  if (sourceGlyphs.size() + componentShapes.size() > 0xFFFF)
    return "too many glyphs";

  Stats counted;
  // Layout: a flag byte of 0x80, plus 0x40 when another record follows in the glyph; then 1, the
  // point count, the anchor, each point's offsets, 0x03, each point's tag, and one zero byte per
  // point.
  auto outlineRecord = [&](std::vector<uint8_t>& bytes, int32_t ax, int32_t ay,
                           const std::vector<int32_t>& shape, bool more) {
    const size_t n = shape.size() / 3;
    Builder::put8(bytes, 0x80 | (more ? 0x40 : 0));
    Builder::put8(bytes, 1);
    Builder::put16(bytes, static_cast<uint32_t>(n));
    Builder::putValue(bytes, 2, ax);
    Builder::putValue(bytes, 2, ay);
    for (size_t i = 0; i < n; ++i) {
      Builder::putValue(bytes, 2, shape[3 * i]);
      Builder::putValue(bytes, 2, shape[3 * i + 1]);
    }
    Builder::put8(bytes, 0x03);  // the anchor may be rounded on both axes
    for (size_t i = 0; i < n; ++i)
      Builder::put8(bytes, static_cast<uint32_t>(shape[3 * i + 2]));
    for (size_t i = 0; i < n; ++i)
      Builder::put8(bytes, 0);
    ++counted.outlineRecords;
  };
  for (size_t g = 0; g < contours.size(); ++g) {
    std::vector<uint8_t> bytes;
    for (size_t c = 0; c < contours[g].size(); ++c) {
      const Contour& contour = contours[g][c];
      const bool more = c + 1 < contours[g].size();
      auto it = components.find(contour.shape);
      if (it == components.end()) {
        outlineRecord(bytes, contour.anchorX, contour.anchorY, contour.shape, more);
        continue;
      }
      // The low bits of the flag give the width of the component index: index 300 takes two bytes,
      // 0x01 then 0x2C.
      const uint32_t base = it->second;
      const int baseBytes = base > 0xFF ? 2 : 1;
      Builder::put8(bytes, static_cast<uint32_t>(baseBytes) | (more ? 0x40 : 0));
      if (baseBytes == 2)
        Builder::put8(bytes, base >> 8);
      Builder::put8(bytes, base & 0xFF);
      Builder::put8(bytes, 0x30);  // offset only
      Builder::putValue(bytes, 2, contour.anchorX);
      Builder::putValue(bytes, 2, contour.anchorY);
      ++counted.derivedRecords;
    }
    builder.glyphs.push_back(std::move(bytes));
  }
  // Appended in the same order as their indices were assigned above, each with zero advance and
  // bearing.
  for (const auto* shape : componentShapes) {
    std::vector<uint8_t> bytes;
    outlineRecord(bytes, 0, 0, *shape, false);
    builder.glyphs.push_back(std::move(bytes));
    builder.advances.push_back(0);
    builder.leftBearings.push_back(0);
  }
  // Bytes 4 and 5 of maxp hold the glyph count, big-endian. A shorter table is left out of the
  // font.
  if (maxp.size() >= 6) {
    const size_t total = builder.glyphs.size();
    maxp[4] = static_cast<uint8_t>(total >> 8);
    maxp[5] = static_cast<uint8_t>(total);
    builder.tables[Builder::tag("maxp")] = maxp;
  }
  FT_Done_Face(face);

  if (expectations) {
    expectations->clear();
    // expected is keyed by glyph index; a glyph without contours yields an empty outline here.
    for (const auto& [code, glyph] : builder.characters)
      (*expectations)[code] = expected[glyph];
  }
  *out = builder.build();
  counted.characters = builder.characters.size();
  counted.glyphs = builder.glyphs.size();
  counted.components = componentShapes.size();
  counted.bytes = out->size();
  if (stats)
    *stats = counted;
  return {};
}

// Opens the compact file through EtFace, finds each expected character's glyph, loads its outline
// unscaled and requires equal tags, contour ends and points. The first character that fails ends
// the check with its message.
std::string FtfEncoder::check(const std::string& compactPath,
                              const std::map<uint32_t, FtfOutline>& expectations) {
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library))
    return "cannot start FreeType";
  std::unique_ptr<FT_LibraryRec_, decltype(&FT_Done_FreeType)> libraryGuard(library,
                                                                            &FT_Done_FreeType);
  std::unique_ptr<EtFace> compact;
  if (int error = et_open_face(library, compactPath.c_str(), &compact, false))
    return "cannot open the compact font: " + std::to_string(error);
  // A file that opens but is not in compact form is rejected.
  if (!compact->compact())
    return "the output is not a compact font";
  FtfOutline b;
  for (const auto& [code, a] : expectations) {
    const FT_UInt glyph = FT_Get_Char_Index(compact->face(), code);
    if (glyph == 0)
      return "character " + std::to_string(code) + " is missing";
    if (compact->loadOutline(glyph, FT_LOAD_NO_SCALE, &b))
      return "cannot load character " + std::to_string(code);
    bool same =
        a.tags == b.tags && a.contourEnds == b.contourEnds && a.points.size() == b.points.size();
    for (size_t i = 0; same && i < a.points.size(); ++i)
      same = a.points[i].x == b.points[i].x && a.points[i].y == b.points[i].y;
    if (!same)
      return "character " + std::to_string(code) + " decodes differently";
  }
  return {};
}
