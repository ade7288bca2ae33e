#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace ui {

// The bar at the top of a navigation controller: the top item's title (or title view), its
// left and right buttons, and a back button when there is an item below it.
class NavigationBar : public View {
 public:
  static constexpr double kHeight = 44;

  NavigationBar();
  std::string className() const override { return "NavigationBar"; }

  // The stack of items, bottom first (the navigation controller keeps it in step).
  void setItems(std::vector<NavigationItem*> items);
  NavigationItem* topItem() const { return items_.empty() ? nullptr : items_.back(); }
  NavigationItem* backItem() const {
    return items_.size() < 2 ? nullptr : items_[items_.size() - 2];
  }
  // What the back button does.
  void setBackAction(std::function<void()> action) { backAction_ = std::move(action); }

  std::optional<gfx::Color> barTintColor() const { return barTint_; }
  void setBarTintColor(std::optional<gfx::Color> color);
  bool isTranslucent() const { return translucent_; }
  void setTranslucent(bool translucent) { translucent_ = translucent; }
  gfx::Color titleColor() const { return titleColor_; }
  void setTitleColor(gfx::Color color);
  gfx::FontPtr titleFont() const { return titleFont_; }
  void setTitleFont(gfx::FontPtr font);
  gfx::ImagePtr backIndicatorImage() const { return backImage_; }
  void setBackIndicatorImage(gfx::ImagePtr image);

  std::shared_ptr<Label> titleLabel() const { return titleLabel_; }
  std::shared_ptr<Button> backButton() const { return backButton_; }
  // The buttons made for the top item's bar button items, left then right.
  const std::vector<std::shared_ptr<View>>& leftViews() const { return leftViews_; }
  const std::vector<std::shared_ptr<View>>& rightViews() const { return rightViews_; }

  // Rebuilds from the top item.
  void reload();
  void layoutSubviews() override;
  void draw(gfx::Canvas& canvas) override;

  // A button (or the custom view) standing for a bar button item.
  static std::shared_ptr<View> viewForItem(const std::shared_ptr<BarButtonItem>& item,
                                           gfx::Color tint);

 private:
  std::vector<NavigationItem*> items_;
  std::function<void()> backAction_;
  std::optional<gfx::Color> barTint_;
  bool translucent_ = true;
  gfx::Color titleColor_ = gfx::Color::blackColor();
  gfx::FontPtr titleFont_;
  gfx::ImagePtr backImage_;
  std::shared_ptr<Label> titleLabel_;
  std::shared_ptr<View> titleView_;
  std::shared_ptr<Button> backButton_;
  std::vector<std::shared_ptr<View>> leftViews_;
  std::vector<std::shared_ptr<View>> rightViews_;
};

}  // namespace ui
