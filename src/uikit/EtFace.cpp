/*
 * Holds one opened face and loads glyph outlines from the compact reader when present, else from
 * FreeType's glyph slot, copying points, tags, contour ends, flags and advance.
 */
#include "uikit/EtFace.h"

#include <utility>

EtFace::EtFace(FT_Face face, std::unique_ptr<FtfFace> compact, std::vector<uint8_t> memory)
    : face_(face), compact_(std::move(compact)), memory_(std::move(memory)) {}

EtFace::~EtFace() {
  // The compact reader goes before the FreeType face is closed; the memory bytes, a member, are
  // released after this body.
  compact_.reset();
  if (face_)
    FT_Done_Face(face_);
}

FT_Error EtFace::loadOutline(FT_UInt glyph, FT_Int32 loadFlags, FtfOutline* out) const {
  if (!out)
    return FT_Err_Invalid_Argument;
  if (compact_)
    return compact_->loadGlyph(glyph, loadFlags, out);
  out->clear();
  if (FT_Error error = FT_Load_Glyph(face_, glyph, loadFlags))
    return error;
  const FT_Outline& outline = face_->glyph->outline;
  out->points.assign(outline.points, outline.points + outline.n_points);
  out->tags.reserve(outline.n_points);
  for (int i = 0; i < outline.n_points; ++i)
    out->tags.push_back(FT_CURVE_TAG(outline.tags[i]));
  for (int i = 0; i < outline.n_contours; ++i)
    out->contourEnds.push_back(static_cast<uint16_t>(outline.contours[i]));
  out->flags = outline.flags;
  out->advance = face_->glyph->advance.x;
  return 0;
}
