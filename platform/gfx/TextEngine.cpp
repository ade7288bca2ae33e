/*
 * Gives each thread its own Pango font map and context, made on the thread's first call and set
 * for unhinted, grey-antialiased outlines at 72 units per inch. Each call compares FontRegistry's
 * generation with the one the engine last saw and, on a change, tells the font map and context, so
 * newly registered fonts are found.
 */
#include "platform/gfx/TextEngine.h"

#include <cairo.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include "platform/gfx/FontRegistry.h"

namespace gfx {
namespace {

struct ThreadEngine {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  unsigned generation = 0;

  ThreadEngine() {
    fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    // Falls back to Pango's default Cairo font map when one for FreeType fonts cannot be made.
    if (!fontMap)
      fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(context, 72.0);
    pango_context_set_round_glyph_positions(context, FALSE);
    pango_context_set_language(context, pango_language_from_string("zh-cn"));
    // Recorded so that the first context() call does not refresh a map made just now.
    generation = FontRegistry::generation();
  }
  ~ThreadEngine() {
    g_object_unref(context);
    g_object_unref(fontMap);
  }
  ThreadEngine(const ThreadEngine&) = delete;
  ThreadEngine& operator=(const ThreadEngine&) = delete;
};

}  // namespace

PangoContext* TextEngine::context() {
  thread_local ThreadEngine engine;
  const unsigned now = FontRegistry::generation();
  if (now != engine.generation) {
    engine.generation = now;
    if (PANGO_IS_FC_FONT_MAP(engine.fontMap))
      pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(engine.fontMap));
    pango_context_changed(engine.context);
  }
  return engine.context;
}

}  // namespace gfx
