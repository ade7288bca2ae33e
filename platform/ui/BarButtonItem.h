/*
 * Declares a bar item holding a title, an image, a custom view or a system spacer, an action that
 * trigger runs, and one change handler that its setters call. Items come from the static factories
 * and are shared by pointer. The setters for title, image, enabled state, width and tint call the
 * handler; setTag, setAction and setChangeHandler only store their value.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"

namespace ui {

class View;

enum class BarButtonItemStyle { Plain, Done };
enum class BarButtonSystemItem { None, FlexibleSpace, FixedSpace };

// A button on a navigation bar or tool bar: a title, an image or a view of its own.
class BarButtonItem : public std::enable_shared_from_this<BarButtonItem> {
 public:
  using Action = std::function<void(BarButtonItem&)>;

  static std::shared_ptr<BarButtonItem>
  withTitle(std::string title, Action action, BarButtonItemStyle style = BarButtonItemStyle::Plain);
  static std::shared_ptr<BarButtonItem> withImage(gfx::ImagePtr image, Action action);
  static std::shared_ptr<BarButtonItem> withCustomView(std::shared_ptr<View> view);
  static std::shared_ptr<BarButtonItem> flexibleSpace();
  static std::shared_ptr<BarButtonItem> fixedSpace(double width);

  const std::string& title() const { return title_; }
  void setTitle(std::string title) {
    title_ = std::move(title);
    changed();
  }
  gfx::ImagePtr image() const { return image_; }
  void setImage(gfx::ImagePtr image) {
    image_ = std::move(image);
    changed();
  }
  std::shared_ptr<View> customView() const { return customView_; }
  BarButtonItemStyle style() const { return style_; }
  BarButtonSystemItem systemItem() const { return systemItem_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
  }
  int64_t tag() const { return tag_; }
  void setTag(int64_t tag) { tag_ = tag; }
  double width() const { return width_; }
  void setWidth(double width) {
    width_ = width;
    changed();
  }
  std::optional<gfx::Color> tintColor() const { return tint_; }
  void setTintColor(std::optional<gfx::Color> color) {
    tint_ = color;
    changed();
  }
  void setAction(Action action) { action_ = std::move(action); }

  // What a tap on the item does.
  void trigger();
  // The bar showing the item redraws when it changes.
  void setChangeHandler(std::function<void()> handler) { onChange_ = std::move(handler); }

 private:
  // With no handler installed, a change is stored and nothing is told.
  void changed() {
    if (onChange_)
      onChange_();
  }

  std::string title_;
  gfx::ImagePtr image_;
  std::shared_ptr<View> customView_;
  BarButtonItemStyle style_ = BarButtonItemStyle::Plain;
  BarButtonSystemItem systemItem_ = BarButtonSystemItem::None;
  bool enabled_ = true;
  int64_t tag_ = 0;
  // Zero unless fixedSpace or setWidth set it.
  double width_ = 0;
  // Empty means the item has no tint of its own.
  std::optional<gfx::Color> tint_;
  // Left empty by withCustomView and the spacer factories, so trigger does nothing for them until
  // setAction gives one.
  Action action_;
  // One slot: a later setChangeHandler replaces the earlier handler.
  std::function<void()> onChange_;
};

}  // namespace ui
