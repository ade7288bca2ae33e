#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

namespace ui {

// A 44-point bar of bar button items laid out left to right; flexible spaces share what is left.
// Its 0.5-point hairline is drawn just above its top edge, so a toolbar that clips to its bounds
// draws none.
class Toolbar : public View {
 public:
  static constexpr double kHeight = 44;

  explicit Toolbar(const gfx::Rect& frame = {});
  std::string className() const override { return "Toolbar"; }

  const std::vector<std::shared_ptr<BarButtonItem>>& items() const { return items_; }
  void setItems(std::vector<std::shared_ptr<BarButtonItem>> items, bool animated = false);
  std::optional<gfx::Color> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<gfx::Color> color);
  // The view standing for each item, in order.
  const std::vector<std::shared_ptr<View>>& itemViews() const { return views_; }

  gfx::Size sizeThatFits(gfx::Size size) const override;
  void layoutSubviews() override;
  void draw(gfx::Canvas& canvas) override;

 private:
  std::vector<std::shared_ptr<BarButtonItem>> items_;
  std::vector<std::shared_ptr<View>> views_;
  std::optional<gfx::Color> barTint_;
};

}  // namespace ui
