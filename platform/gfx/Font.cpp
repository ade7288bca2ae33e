#include "platform/gfx/Font.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>
#include <optional>

#include "platform/base/CheckedMutex.h"
#include "platform/gfx/FontRegistry.h"
#include "platform/gfx/TextEngine.h"

#if defined(__SANITIZE_ADDRESS__)
#define CASTNOVA_GFX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CASTNOVA_GFX_ASAN 1
#endif
#endif
#ifdef CASTNOVA_GFX_ASAN
// Fontconfig keeps its configuration (and every font added to it) for the life of the process
// and never frees it; that is not a leak of ours, so sanitizer builds are told to ignore it. The
// same holds for libdbus, which the desktop host's SDL opens and leaves to the process's end.
// (A program has one list, so it lives here, in the library every drawing program links.)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

#if defined(__SANITIZE_THREAD__)
#define CASTNOVA_GFX_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define CASTNOVA_GFX_TSAN 1
#endif
#endif
#ifdef CASTNOVA_GFX_TSAN
// Pango matches fonts on a helper thread of its own and hands the result over through glib's
// futex-based locks, which the thread sanitizer cannot see in the uninstrumented libraries; each
// of our threads has its own Pango objects, so these reports are not ours.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libfontconfig.so\nrace:libpangoft2-1.0.so\nrace:libpango-1.0.so\n";
}
#endif

namespace gfx {
namespace {

std::string fcString(FcPattern* p, const char* object, int index = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(p, object, index, &value) == FcResultMatch && value)
    return reinterpret_cast<const char*>(value);
  return {};
}

bool sameName(const std::string& a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), b.size()) == 0;
}

Font::Face faceFromPattern(FcPattern* p) {
  Font::Face face;
  face.family = fcString(p, FC_FAMILY);
  face.fullName = fcString(p, FC_FULLNAME);
  face.postscriptName = fcString(p, FC_POSTSCRIPT_NAME);
  face.style = fcString(p, FC_STYLE);
  int weight = FC_WEIGHT_REGULAR;
  if (FcPatternGetInteger(p, FC_WEIGHT, 0, &weight) == FcResultMatch)
    face.weight = FcWeightToOpenType(weight);
  int slant = FC_SLANT_ROMAN;
  if (FcPatternGetInteger(p, FC_SLANT, 0, &slant) == FcResultMatch)
    face.italic = slant != FC_SLANT_ROMAN;
  if (face.fullName.empty())
    face.fullName = face.family + (face.style.empty() ? "" : " " + face.style);
  return face;
}

// Faces whose `object` (full name, PostScript name or family) is exactly `name`.
std::optional<Font::Face> findFace(const char* object, std::string_view name, bool preferRegular) {
  const std::string wanted(name);
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(wanted.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_STYLE,
                                          FC_WEIGHT, FC_SLANT, FC_FILE, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  std::optional<Font::Face> found;
  if (set) {
    for (int i = 0; i < set->nfont; ++i) {
      FcPattern* p = set->fonts[i];
      bool exact = false;
      for (int k = 0; !exact; ++k) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(p, object, k, &value) != FcResultMatch)
          break;
        exact = value && sameName(reinterpret_cast<const char*>(value), name);
      }
      if (!exact)
        continue;
      Font::Face face = faceFromPattern(p);
      if (std::string_view(object) == FC_FULLNAME)
        face.fullName = wanted;
      if (!found || (preferRegular && std::abs(face.weight - 400) < std::abs(found->weight - 400) &&
                     !face.italic))
        found = face;
      if (!preferRegular)
        break;
    }
    FcFontSetDestroy(set);
  }
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return found;
}

base::CheckedMutex& cacheMutex() {
  static base::CheckedMutex m;
  return m;
}

FontPtr cachedFont(const Font::Face& face, double size) {
  if (!(size > 0) || size > 10000)
    size = size > 10000 ? 10000 : 12;
  const std::string key = face.family + "|" + face.fullName + "|" + std::to_string(face.weight) +
                          "|" + (face.italic ? "i" : "r") + "|" + std::to_string(size);
  std::lock_guard<base::CheckedMutex> lock(cacheMutex());
  static std::map<std::string, FontPtr> cache GUARDED_BY(cacheMutex());
  if (auto it = cache.find(key); it != cache.end())
    return it->second;
  if (cache.size() > 1024)
    cache.clear();
  auto font = std::make_shared<const Font>(face, size);
  cache.emplace(key, font);
  return font;
}

Font::Face systemFace(bool bold) {
  static const Font::Face regular = [] {
    std::optional<Font::Face> f = findFace(FC_FAMILY, Font::kSystemFamily, true);
    if (!f) {
      Font::Face fallback;
      fallback.family = Font::kSystemFamily;
      fallback.fullName = Font::kSystemFamily;
      return fallback;
    }
    return *f;
  }();
  Font::Face face = regular;
  if (bold) {
    face.weight = 700;
    face.fullName = face.family + " Bold";
    if (!face.postscriptName.empty())
      face.postscriptName += "-Bold";
  }
  return face;
}

}  // namespace

Font::Font(const Face& face, double pointSize)
    : family_(face.family),
      fullName_(face.fullName),
      postscriptName_(face.postscriptName),
      style_(face.style),
      weight_(face.weight),
      italic_(face.italic),
      pointSize_(pointSize) {
  description_ = pango_font_description_new();
  pango_font_description_set_family(description_, family_.c_str());
  pango_font_description_set_weight(description_, static_cast<PangoWeight>(weight_));
  pango_font_description_set_style(description_, italic_ ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(description_, pointSize_ * PANGO_SCALE);

  PangoContext* context = TextEngine::context();
  // The face's own metrics: asking the context would mix in the fallback fonts of its language.
  PangoFont* loaded = pango_context_load_font(context, description_);
  PangoFontMetrics* m = loaded ? pango_font_get_metrics(loaded, nullptr)
                               : pango_context_get_metrics(context, description_, nullptr);
  if (loaded)
    g_object_unref(loaded);
  if (m) {
    const double ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    const double descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    const double height = pango_font_metrics_get_height(m) / double(PANGO_SCALE);
    metrics_.ascender = ascent;
    metrics_.descender = -descent;
    metrics_.lineHeight = ascent + descent;
    metrics_.leading = std::max(0.0, height - (ascent + descent));
    metrics_.underlinePosition =
        -pango_font_metrics_get_underline_position(m) / double(PANGO_SCALE);
    metrics_.underlineThickness =
        pango_font_metrics_get_underline_thickness(m) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
  }
  // Cap and x heights from the ink of "H" and "x".
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, description_);
  auto inkHeight = [&](const char* text) {
    pango_layout_set_text(layout, text, -1);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    return (pango_layout_get_baseline(layout) - ink.y) / double(PANGO_SCALE);
  };
  metrics_.capHeight = inkHeight("H");
  metrics_.xHeight = inkHeight("x");
  g_object_unref(layout);
}

Font::~Font() {
  pango_font_description_free(description_);
}

FontPtr Font::systemFont(double pointSize) {
  return cachedFont(systemFace(false), pointSize);
}

FontPtr Font::boldSystemFont(double pointSize) {
  return cachedFont(systemFace(true), pointSize);
}

FontPtr Font::named(std::string_view name, double pointSize) {
  if (name.empty() || name.size() > 512 || name.find('\0') != std::string_view::npos)
    return nullptr;
  // Asking fontconfig walks every installed face, so answers are kept; a registration may make
  // a missing name known, so the kept answers go when the registry changes.
  static base::CheckedMutex mutex;
  static std::map<std::string, std::optional<Face>> answers GUARDED_BY(mutex);
  static unsigned answersGeneration GUARDED_BY(mutex) = 0;
  std::string key(name);
  for (char& ch : key)
    ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  std::optional<Face> face;
  {
    std::lock_guard<base::CheckedMutex> lock(mutex);
    if (answersGeneration != FontRegistry::generation()) {
      answers.clear();
      answersGeneration = FontRegistry::generation();
    }
    if (auto it = answers.find(key); it != answers.end()) {
      if (!it->second)
        return nullptr;
      face = it->second;
    }
  }
  if (!face) {
    face = findFace(FC_FULLNAME, name, false);
    if (!face)
      face = findFace(FC_POSTSCRIPT_NAME, name, false);
    std::lock_guard<base::CheckedMutex> lock(mutex);
    if (answers.size() > 256)
      answers.clear();
    answers[key] = face;
  }
  if (!face)
    return nullptr;
  return cachedFont(*face, pointSize);
}

FontPtr Font::withSize(double pointSize) const {
  Face face{family_, fullName_, postscriptName_, style_, weight_, italic_};
  return cachedFont(face, pointSize);
}

FontPtr Font::italicFont() const {
  if (italic_)
    return withSize(pointSize_);
  Face face{family_, fullName_ + " Italic", postscriptName_, style_, weight_, true};
  if (!face.postscriptName.empty())
    face.postscriptName +=
        face.postscriptName.find('-') == std::string::npos ? "-Italic" : "Italic";
  return cachedFont(face, pointSize_);
}

bool Font::operator==(const Font& o) const {
  return family_ == o.family_ && fullName_ == o.fullName_ && weight_ == o.weight_ &&
         italic_ == o.italic_ && pointSize_ == o.pointSize_;
}

}  // namespace gfx
