/*
 * Builds bar items through factories that each fill only the fields their kind uses, leaving the
 * rest at the header's defaults, and runs an item's action on a tap; each entry point asserts the
 * main thread.
 */
#include "platform/ui/BarButtonItem.h"

#include "platform/base/SequenceChecker.h"

namespace ui {

std::shared_ptr<BarButtonItem> BarButtonItem::withTitle(std::string title,
                                                        Action action,
                                                        BarButtonItemStyle style) {
  BASE_DCHECK_MAIN_THREAD();
  auto item = std::make_shared<BarButtonItem>();
  item->title_ = std::move(title);
  item->action_ = std::move(action);
  item->style_ = style;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withImage(gfx::ImagePtr image, Action action) {
  BASE_DCHECK_MAIN_THREAD();
  auto item = std::make_shared<BarButtonItem>();
  item->image_ = std::move(image);
  item->action_ = std::move(action);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::withCustomView(std::shared_ptr<View> view) {
  BASE_DCHECK_MAIN_THREAD();
  auto item = std::make_shared<BarButtonItem>();
  item->customView_ = std::move(view);
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::flexibleSpace() {
  BASE_DCHECK_MAIN_THREAD();
  auto item = std::make_shared<BarButtonItem>();
  item->systemItem_ = BarButtonSystemItem::FlexibleSpace;
  return item;
}

std::shared_ptr<BarButtonItem> BarButtonItem::fixedSpace(double width) {
  BASE_DCHECK_MAIN_THREAD();
  auto item = std::make_shared<BarButtonItem>();
  item->systemItem_ = BarButtonSystemItem::FixedSpace;
  item->width_ = width;
  return item;
}

void BarButtonItem::trigger() {
  BASE_DCHECK_MAIN_THREAD();
  if (!enabled_ || !action_)
    return;
  // The self reference and the copied action stay alive even if the action releases the item or
  // calls setAction while running; shared_from_this needs the item to be held by a shared_ptr,
  // which is how every factory here returns it.
  auto keep = shared_from_this();
  auto action = action_;
  action(*this);
}

}  // namespace ui
