/*
 * Takes the input's first six bytes as layout settings and range bounds and the rest as text. It
 * styles ranges that may fall past the text's end, lays the text out, queries it and draws it into
 * a small canvas.
 */
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/gfx/ImageContext.h"
#include "platform/gfx/TextLayout.h"

// Comment texts and nicknames from the network go straight into text layouts: any bytes, any
// ranges and any limits must lay out and draw without crashing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // With fewer than six bytes there is no setting to read, so the input is ignored.
  if (size < 6)
    return 0;
  // This gives 0 to 510 points; for example, a byte of 100 gives 200.
  const double maxWidth = data[0] * 2.0;
  const int maxLines = data[1] % 5;
  // The modulo keeps each cast within 0 to 5 here and 0 to 4 on the next line.
  const auto mode = static_cast<gfx::LineBreakMode>(data[2] % 6);
  const auto alignment = static_cast<gfx::TextAlignment>(data[3] % 5);
  // Both values run from 0 to 31, and later calls swap them, so ranges land inside, across or past
  // the text.
  const size_t rangeStart = data[4] % 32, rangeLength = data[5] % 32;
  const std::string text(reinterpret_cast<const char*>(data + 6), size - 6);

  gfx::TextAttributes attributes;
  attributes.font = gfx::Font::systemFont(12);
  gfx::AttributedString string(text, attributes);
  string.setForegroundColor({rangeStart, rangeLength}, gfx::Color::redColor());
  string.setStroke({rangeLength, rangeStart}, gfx::Color::blackColor(), -1);
  // A length of 1000 runs past the end of any shorter text.
  string.setUnderline({rangeStart, 1000}, gfx::UnderlineStyle::Double);
  (void)string.substring({rangeLength, rangeStart});

  gfx::TextLayout layout(string);
  layout.setMaxWidth(maxWidth);
  layout.setMaxLines(maxLines);
  layout.setLineBreakMode(mode);
  layout.setAlignment(alignment);
  // The measured size puts the hit test at the layout's centre.
  const gfx::Size s = layout.size();
  (void)layout.indexAtPoint({s.width / 2, s.height / 2});
  (void)layout.caretRect(rangeStart);
  gfx::ImageContext context({64, 32}, 1);
  layout.draw(context.canvas(), {0, 0});
  return 0;
}
