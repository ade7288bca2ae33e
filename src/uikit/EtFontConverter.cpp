/*
 * Drives FreeType for the converter: it opens fonts through the TrueType driver, converts a
 * compact font into a TrueType file and checks the result. Each entry point makes its own FreeType
 * library and opens the faces it needs at one pixel per font unit. It then hands those faces to
 * the writer or to the glyph comparer. Faces are declared after the library, so they are destroyed
 * before it. A conversion writes to a temporary file and renames it over the target only when
 * every step has succeeded.
 */
#include "uikit/EtFontConverter.h"

#include <cstdio>
#include <string>
#include <vector>

#include "uikit/EtErrors.h"
#include "uikit/EtFace.h"
#include "uikit/EtTrueTypeWriter.h"

namespace {

// One FreeType library for the duration of a call.
class Library {
 public:
  // The constructor keeps FreeType's error instead of failing outright, so callers check error()
  // before using get(). The destructor frees the library only when it was actually made.
  Library() { error_ = FT_Init_FreeType(&library_); }
  ~Library() {
    if (!error_)
      FT_Done_FreeType(library_);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  FT_Error error() const { return error_; }
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
  FT_Error error_ = 0;
};

// Answers 0 or an error code. An empty file is refused, and so is a size above 0x7FFFFFFF, which
// gets the out-of-memory code.
int readWholeFile(const char* path, std::vector<uint8_t>* out) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file)
    return kEtErrorCannotOpen;
  int error = 0;
  long size = 0;
  // The position after seeking to the end is the file size; a negative ftell result counts as a
  // seek failure.
  if (std::fseek(file, 0, SEEK_END) != 0 || (size = std::ftell(file)) < 0) {
    error = kEtErrorSeek;
  } else if (size == 0) {
    error = kEtErrorEmptyFile;
  } else if (size > 0x7FFFFFFF) {
    error = kEtErrorOutOfMemory;
  } else if (std::fseek(file, 0, SEEK_SET) != 0) {
    error = kEtErrorSeek;
  } else {
    out->resize(static_cast<size_t>(size));
    if (std::fread(out->data(), 1, out->size(), file) != out->size())
      error = kEtErrorRead;
  }
  std::fclose(file);
  return error;
}

int openSized(FT_Library library, const char* path, bool inMemory, std::unique_ptr<EtFace>* out) {
  if (int error = et_open_face(library, path, out, inMemory))
    return error;
  FT_Face face = (*out)->face();
  // Setting the pixel size to the units per em makes one pixel equal one font unit. For example,
  // 2048 units per em give 2048 pixels per em, so scaled coordinates are font units times 64.
  const FT_UInt ppem = face->units_per_EM;
  return FT_Set_Pixel_Sizes(face, ppem, ppem);
}

}  // namespace

int et_open_face(FT_Library library,
                 const char* path,
                 std::unique_ptr<EtFace>* face,
                 bool inMemory) {
  if (!library || !path || !face)
    return kEtErrorNullArgument;
  // The face is reset first, so after any failure the caller holds no face.
  face->reset();
  std::vector<uint8_t> memory;
  FT_Open_Args args{};
  // Only the TrueType driver may take these files: a compact font is an sfnt, and the
  // converted file must be one too.
  args.flags = FT_OPEN_DRIVER;
  args.driver = FT_Get_Module(library, "truetype");
  if (inMemory) {
    if (int error = readWholeFile(path, &memory))
      return error;
    args.flags |= FT_OPEN_MEMORY;
    args.memory_base = memory.data();
    args.memory_size = static_cast<FT_Long>(memory.size());
  } else {
    args.flags |= FT_OPEN_PATHNAME;
    args.pathname = const_cast<char*>(path);
  }
  FT_Face ftFace = nullptr;
  if (FT_Error error = FT_Open_Face(library, &args, 0, &ftFace))
    return error;
  std::unique_ptr<FtfFace> compact;
  // A face that is not compact still opens, because FtfFace::open then leaves `compact` null. On
  // an error the FreeType face is closed here, since no EtFace owns it yet.
  if (FT_Error error = FtfFace::open(ftFace, &compact)) {
    FT_Done_Face(ftFace);
    return error;
  }
  *face = std::make_unique<EtFace>(ftFace, std::move(compact), std::move(memory));
  return 0;
}

int et_ttf_from_ftf(const char* ftfPath,
                    const char* ttfPath,
                    const uint16_t* codes,
                    size_t count,
                    int flags) {
  if (!ftfPath || !ttfPath)
    return kEtErrorNullArgument;
  const std::string temporary = std::string(ttfPath) + ".tmp";
  Library library;
  int error = library.error();
  std::FILE* file = nullptr;
  if (!error) {
    file = std::fopen(temporary.c_str(), "wb+");
    if (!file)
      error = kEtErrorCannotOpen;
  }
  {
    // The inner block destroys both faces before the output file is closed and before the library,
    // which outlives them.
    std::unique_ptr<EtFace> compact;
    std::unique_ptr<EtFace> old;
    if (!error)
      error = openSized(library.get(), ftfPath, flags & kEtFlagCompactInMemory, &compact);
    if (!error && (flags & kEtFlagCopyFromOld)) {
      // The old TrueType file is opened before it is removed below, so its glyphs can still be
      // copied. If it cannot be opened, conversion goes on without copying.
      if (et_open_face(library.get(), ttfPath, &old, false) != 0)
        old.reset();
    }
    if (!error)
      error = et_write_ttf(compact.get(), old.get(), codes, count, flags, file);
  }
  if (file && std::fclose(file) != 0 && !error)
    error = kEtErrorWrite;
  // The target is removed whether or not conversion succeeded, so a failure leaves nothing at
  // `ttfPath`. On success the temporary file takes its place.
  std::remove(ttfPath);
  if (!error && std::rename(temporary.c_str(), ttfPath) != 0)
    error = kEtErrorWrite;
  return error;
}

int et_verify_ttf(const char* ftfPath,
                  const char* ttfPath,
                  const uint16_t* codes,
                  size_t count,
                  int flags) {
  if (!ftfPath || !ttfPath)
    return kEtErrorNullArgument;
  Library library;
  if (library.error())
    return library.error();
  std::unique_ptr<EtFace> compact;
  std::unique_ptr<EtFace> converted;
  // Both files must open as sized faces; without kEtFlagCompareOutlines that is the whole check.
  if (int error = openSized(library.get(), ftfPath, flags & kEtFlagCompactInMemory, &compact))
    return error;
  if (int error = openSized(library.get(), ttfPath, flags & kEtFlagVerifyInMemory, &converted))
    return error;
  if (!(flags & kEtFlagCompareOutlines))
    return 0;
  if (codes) {
    for (size_t i = 0; i < count; ++i)
      if (int error = et_compare_glyph(compact.get(), converted.get(), codes[i]))
        return error;
  } else {
    // With no code list, every character from U+0020 to U+FFFE is compared, the same range the
    // writer keeps.
    for (FT_ULong code = 32; code <= 65534; ++code)
      if (int error = et_compare_glyph(compact.get(), converted.get(), code))
        return error;
  }
  return 0;
}

int et_compare_glyph(const EtFace* a, const EtFace* b, FT_ULong code) {
  if (!a || !b || !a->face() || !b->face())
    return kEtErrorNullArgument;
  FtfOutline outlines[2];
  const EtFace* faces[2] = {a, b};
  for (int i = 0; i < 2; ++i) {
    const FT_UInt glyph = FT_Get_Char_Index(faces[i]->face(), code);
    if (FT_Error error =
            faces[i]->loadOutline(glyph, FT_LOAD_IGNORE_GLOBAL_ADVANCE_WIDTH, &outlines[i]))
      return error;
  }
  // Drop-out and precision hints belong to the rasteriser's set-up, not to the shape.
  constexpr int kShapeFlags = FT_OUTLINE_OWNER | FT_OUTLINE_EVEN_ODD_FILL | FT_OUTLINE_REVERSE_FILL;
  const FtfOutline& x = outlines[0];
  const FtfOutline& y = outlines[1];
  // Only structure is compared: contour end indices, point count, tags and the shape flags. Point
  // coordinates are not compared.
  if (x.contourEnds != y.contourEnds || x.points.size() != y.points.size() ||
      (x.flags & kShapeFlags) != (y.flags & kShapeFlags) || x.tags != y.tags) {
    return kEtErrorOutlinesDiffer;
  }
  return 0;
}
