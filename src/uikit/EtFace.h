#pragma once

#include <memory>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "uikit/FtfFace.h"

// A face opened for the converter: stock FreeType's face, the compact glyph reader beside it
// when the font holds compact glyphs, and the file's bytes when it was read into memory (they
// must outlive the face, so they are released after it).
class EtFace {
 public:
  EtFace(FT_Face face, std::unique_ptr<FtfFace> compact, std::vector<uint8_t> memory);
  ~EtFace();
  EtFace(const EtFace&) = delete;
  EtFace& operator=(const EtFace&) = delete;

  FT_Face face() const { return face_; }
  const FtfFace* compact() const { return compact_.get(); }

  // Loads a glyph as FT_Load_Glyph would and hands out its outline: compact glyphs are decoded
  // here, ordinary TrueType glyphs come from FreeType.
  FT_Error loadOutline(FT_UInt glyph, FT_Int32 loadFlags, FtfOutline* out) const;

 private:
  FT_Face face_;
  std::unique_ptr<FtfFace> compact_;
  std::vector<uint8_t> memory_;
};
