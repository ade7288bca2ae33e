#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H

class EtFace;

// The font converter's entry points, run once per installation off the main thread. Error
// codes and flags are those of uikit/EtErrors.h.

// Opens `path` as face 0 with FreeType's TrueType driver, from the path or, with `inMemory`,
// from the file read whole; a face marked as compact also gets its compact glyph reader.
int et_open_face(FT_Library library,
                 const char* path,
                 std::unique_ptr<EtFace>* face,
                 bool inMemory);

// Converts the compact font at `ftfPath` into a TrueType font at `ttfPath`, through
// `ttfPath` + ".tmp". On failure nothing is left at `ttfPath`.
int et_ttf_from_ftf(const char* ftfPath,
                    const char* ttfPath,
                    const uint16_t* codes,
                    size_t count,
                    int flags);

// Checks that both files open as faces and, with kEtFlagCompareOutlines, that every kept
// character has the same outline structure in both.
int et_verify_ttf(const char* ftfPath,
                  const char* ttfPath,
                  const uint16_t* codes,
                  size_t count,
                  int flags);

// Compares the outlines of character `code` in two faces: contours, points, end points, tags
// and the outline flags that describe the shape (fill rule and direction).
int et_compare_glyph(const EtFace* a, const EtFace* b, FT_ULong code);
