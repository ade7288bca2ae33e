#pragma once

#include <memory>
#include <string>
#include <string_view>

typedef struct _PangoFontDescription PangoFontDescription;

namespace gfx {

class Font;
// Fonts are immutable and shared; null means "no such font".
using FontPtr = std::shared_ptr<const Font>;

// A face at a point size. The system font is a CJK-capable face installed with the build
// environment; other faces are found by their exact full or PostScript name through fontconfig,
// never by fuzzy substitution. Metrics are in points, unhinted, so they do not depend on the
// screen. Descender is negative (below the baseline), as on the phone.
class Font {
 public:
  static constexpr const char* kSystemFamily = "WenQuanYi Micro Hei";

  static FontPtr systemFont(double pointSize);
  static FontPtr boldSystemFont(double pointSize);
  // By exact full name ("WenQuanYi Micro Hei", "DejaVu Sans Bold") or PostScript name
  // ("DejaVuSans-Bold"), case-insensitive; null when no installed or registered face has it.
  static FontPtr named(std::string_view name, double pointSize);

  FontPtr withSize(double pointSize) const;
  // The same family, weight and size in italic: the family's own italic face where one is
  // installed, else the upright face slanted by the text engine.
  FontPtr italicFont() const;

  double pointSize() const { return pointSize_; }
  const std::string& familyName() const { return family_; }
  const std::string& fullName() const { return fullName_; }
  const std::string& postscriptName() const { return postscriptName_; }
  bool isBold() const { return weight_ >= 600; }
  int weight() const { return weight_; }
  bool isItalic() const { return italic_; }

  double ascender() const { return metrics_.ascender; }
  double descender() const { return metrics_.descender; }
  // Distance between baselines of consecutive lines of this font in a text layout: ascender
  // minus descender.
  double lineHeight() const { return metrics_.lineHeight; }
  // The face's recommended extra space between lines, not included in lineHeight (the text
  // layout does not add it either).
  double leading() const { return metrics_.leading; }
  double capHeight() const { return metrics_.capHeight; }
  double xHeight() const { return metrics_.xHeight; }
  double underlinePosition() const { return metrics_.underlinePosition; }  // below baseline, > 0
  double underlineThickness() const { return metrics_.underlineThickness; }

  // A Pango description matching this face and size (owned by the font).
  const PangoFontDescription* pangoDescription() const { return description_; }

  // Same face and size.
  bool operator==(const Font& other) const;

  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  struct Metrics {
    double ascender = 0, descender = 0, lineHeight = 0, leading = 0, capHeight = 0, xHeight = 0;
    double underlinePosition = 0, underlineThickness = 0;
  };
  struct Face {
    std::string family, fullName, postscriptName, style;
    int weight = 400;  // CSS scale
    bool italic = false;
  };
  Font(const Face& face, double pointSize);

 private:
  std::string family_, fullName_, postscriptName_, style_;
  int weight_ = 400;
  bool italic_ = false;
  double pointSize_ = 0;
  PangoFontDescription* description_ = nullptr;
  Metrics metrics_;
};

}  // namespace gfx
