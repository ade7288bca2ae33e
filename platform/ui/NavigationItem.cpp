/*
 * Holds what a controller shows on the bar. Every setter except setChangeHandler stores its value
 * and then calls changed(), which runs the single installed handler. There is one handler slot, so
 * installing another replaces the first; the navigation controller installs one that reloads its
 * bar.
 */
#include "platform/ui/NavigationItem.h"

#include "platform/base/SequenceChecker.h"

namespace ui {

void NavigationItem::setTitle(std::string title) {
  BASE_DCHECK_MAIN_THREAD();
  title_ = std::move(title);
  changed();
}
void NavigationItem::setTitleView(std::shared_ptr<View> view) {
  BASE_DCHECK_MAIN_THREAD();
  titleView_ = std::move(view);
  changed();
}
std::shared_ptr<BarButtonItem> NavigationItem::leftBarButtonItem() const {
  BASE_DCHECK_MAIN_THREAD();
  return left_.empty() ? nullptr : left_.front();
}
void NavigationItem::setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  BASE_DCHECK_MAIN_THREAD();
  left_.clear();
  // A null item leaves the list empty, so leftBarButtonItem() then answers null.
  if (item)
    left_.push_back(std::move(item));
  changed();
}
void NavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  BASE_DCHECK_MAIN_THREAD();
  // The vector is kept as given, null entries included; leftBarButtonItem() answers its front even
  // when that is null.
  left_ = std::move(items);
  changed();
}
std::shared_ptr<BarButtonItem> NavigationItem::rightBarButtonItem() const {
  BASE_DCHECK_MAIN_THREAD();
  return right_.empty() ? nullptr : right_.front();
}
void NavigationItem::setRightBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  BASE_DCHECK_MAIN_THREAD();
  right_.clear();
  if (item)
    right_.push_back(std::move(item));
  changed();
}
void NavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items) {
  BASE_DCHECK_MAIN_THREAD();
  right_ = std::move(items);
  changed();
}
void NavigationItem::setBackBarButtonItem(std::shared_ptr<BarButtonItem> item) {
  BASE_DCHECK_MAIN_THREAD();
  back_ = std::move(item);
  changed();
}
void NavigationItem::setHidesBackButton(bool hides) {
  BASE_DCHECK_MAIN_THREAD();
  hidesBackButton_ = hides;
  changed();
}
void NavigationItem::setChangeHandler(std::function<void()> handler) {
  BASE_DCHECK_MAIN_THREAD();
  // Only stores the handler; the bar is not reloaded by this call.
  onChange_ = std::move(handler);
}
void NavigationItem::changed() {
  // An item with no handler yet, such as one not on any controller's stack, changes silently.
  if (onChange_)
    onChange_();
}

}  // namespace ui
