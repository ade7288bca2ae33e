#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/Color.h"
#include "platform/gfx/Path.h"
#include "platform/ui/View.h"

// A view that fills and strokes one path in its own coordinates: the kit's stand-in for a
// shape layer (covers, outlines). It takes no touches.
class ZunoShapeView : public ui::View {
 public:
  explicit ZunoShapeView(const gfx::Rect& frame = {});
  std::string className() const override { return "ZunoShapeView"; }

  const std::optional<gfx::Path>& path() const { return path_; }
  void setPath(std::optional<gfx::Path> path);
  std::optional<gfx::Color> fillColor() const { return fillColor_; }
  void setFillColor(std::optional<gfx::Color> color);
  std::optional<gfx::Color> strokeColor() const { return strokeColor_; }
  void setStrokeColor(std::optional<gfx::Color> color);
  double lineWidth() const { return lineWidth_; }
  void setLineWidth(double width);
  const std::vector<double>& lineDashPattern() const { return dash_; }
  void setLineDashPattern(std::vector<double> pattern);

  void draw(gfx::Canvas& canvas) override;

 private:
  std::optional<gfx::Path> path_;
  std::optional<gfx::Color> fillColor_;
  std::optional<gfx::Color> strokeColor_;
  double lineWidth_ = 1;
  std::vector<double> dash_;
};
