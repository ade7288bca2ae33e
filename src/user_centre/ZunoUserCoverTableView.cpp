/*
 * Shows the four cover slots as a grouped table with one section of two rows, each row holding two
 * ZunoUserCoverItemView slots. A parallax header holds the cover image, a banner and a centred
 * logo. The table is its own data source and delegate and the delegate of each slot, and it
 * forwards slot taps by index to coverTableDelegate_. updateCoverTable stores the list and
 * reloads, and each cellForRow call builds fresh slot views from that stored list.
 */
#include "user_centre/ZunoUserCoverTableView.h"

#include <algorithm>

#include "platform/base/SequenceChecker.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "user_centre/ZunoUserInfoKit.h"

namespace {
gfx::Size screenSize() {
  return ui::Screen::main().bounds().size;
}
}  // namespace

std::shared_ptr<ZunoUserCoverTableView> ZunoUserCoverTableView::make() {
  auto table = std::make_shared<ZunoUserCoverTableView>();
  // build needs shared_from_this, so it runs after make_shared rather than in the constructor.
  table->build();
  return table;
}

ZunoUserCoverTableView::ZunoUserCoverTableView() : ui::TableView({}, ui::TableViewStyle::Grouped) {}

// Two slots with 10-point gaps at the left, between them and at the right: a 375-wide screen gives
// (375 − 30) / 2 = 172.5.
double ZunoUserCoverTableView::slotWidth() {
  return (screenSize().width - 30) / 2;
}

void ZunoUserCoverTableView::build() {
  auto self = std::static_pointer_cast<ZunoUserCoverTableView>(shared_from_this());
  setDataSource(self);
  setTableDelegate(self);
  setMultipleTouchEnabled(false);
  setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  setBackgroundColor(gfx::Color::whiteColor());
  double m = ZunoUserInfoKit::shorterScreenSide();
  auto header = ParallaxHeaderView::parallaxHeaderViewWithImage(
      ZunoUserInfoKit::screenImage("userCenter_coverBg"), {m, m / static_cast<double>(1.6f)});
  header->setDelegate(self);
  setTableHeaderView(header);
  headerView_ = header;
  toastView_ = ZunoCoverToastBar::attach(*header, m - 8);
  auto logo = std::make_shared<ui::ImageView>(ZunoUserInfoKit::screenImage("userCenter_logo"));
  // A missing logo image gives a zero size, which puts its frame at the header's centre.
  gfx::Size size = logo->image() ? logo->image()->size() : gfx::Size{};
  auto hb = header->bounds();
  logo->setFrame(
      {(hb.width() - size.width) / 2, (hb.height() - size.height) / 2, size.width, size.height});
  header->addSubview(logo);
  logoView_ = logo;
}

void ZunoUserCoverTableView::updateCoverTable(
    const std::vector<std::shared_ptr<ZunoUserCoverStateModel>>& list) {
  BASE_DCHECK_MAIN_THREAD();
  // A list longer than kSlotCount is cut to its first kSlotCount entries; a shorter one leaves the
  // later slots without a state.
  coverListArray_.assign(
      list.begin(), list.begin() + static_cast<std::ptrdiff_t>(std::min(list.size(), kSlotCount)));
  reloadData();
}

void ZunoUserCoverTableView::updateToastStateMessasge(const std::string& text) {
  if (auto toast = toastView())
    toast->showMessage(text);
}

void ZunoUserCoverTableView::hiddenToastState(bool hidden) {
  if (auto toast = toastView())
    toast->setBarHidden(hidden);
}

void ZunoUserCoverTableView::updateCoverImageWithLink(const std::string& link) {
  if (auto header = headerView())
    header->setHeadImage(link, ZunoUserInfoKit::screenImage("userCenter_coverBg"));
}

void ZunoUserCoverTableView::showLogoView(bool show) {
  if (auto logo = logoView())
    logo->setHidden(!show);
}

std::shared_ptr<ZunoUserCoverItemView> ZunoUserCoverTableView::itemView(int64_t index) {
  // Row index / 2 holds the slot, and the slot's type picks its column; null when that row has no
  // cell or no matching item.
  auto cell = ui::TableView::cellForRow(ui::IndexPath{0, index / 2});
  if (!cell)
    return nullptr;
  for (const auto& view : cell->contentView()->subviews())
    if (auto item = std::dynamic_pointer_cast<ZunoUserCoverItemView>(view))
      if (item->type() == index)
        return item;
  return nullptr;
}

void ZunoUserCoverTableView::itemViewCoverOptionSelected(int64_t index) {
  if (auto d = coverTableDelegate_.lock())
    d->tableItemCoverOptionSelected(index);
}

int64_t ZunoUserCoverTableView::numberOfSections(ui::TableView&) {
  return 1;
}

int64_t ZunoUserCoverTableView::numberOfRows(ui::TableView&, int64_t) {
  return 2;
}

std::shared_ptr<ui::TableViewCell> ZunoUserCoverTableView::cellForRow(ui::TableView&,
                                                                      ui::IndexPath indexPath) {
  auto cell = dequeueReusableCell(kCellIdentifier);
  if (!cell)
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  auto content = cell->contentView();
  // The subviews are copied before removal, since removing changes the list being walked, so a
  // reused cell carries no old slots.
  for (const auto& view : std::vector<std::shared_ptr<ui::View>>(content->subviews()))
    view->removeFromSuperview();
  double s = slotWidth();
  // s × 10 × 0.0625 equals s / 1.6, a 16:10 slot: 172.5 wide gives 107.8125 high.
  double h = s * 10 * 0.0625;
  auto self = std::static_pointer_cast<ZunoUserCoverTableView>(shared_from_this());
  for (int64_t j = 0; j < 2; ++j) {
    int64_t index = indexPath.row * 2 + j;
    auto item = ZunoUserCoverItemView::make(index);
    // Slots beyond the stored list are left without a state.
    if (index >= 0 && static_cast<size_t>(index) < coverListArray_.size())
      item->updateCoverItem(coverListArray_[static_cast<size_t>(index)]);
    item->setDelegate(self);
    item->setFrame({10 + static_cast<double>(j) * (s + 10), 5, s, h});
    content->addSubview(item);
  }
  return cell;
}

std::optional<double> ZunoUserCoverTableView::heightForRow(ui::TableView&, ui::IndexPath) {
  // Slot height plus 10: 5 above, from the item's y offset, and 5 below.
  return slotWidth() * 10 * 0.0625 + 10;
}

std::optional<double> ZunoUserCoverTableView::heightForHeader(ui::TableView&, int64_t) {
  return 5.0;
}

std::optional<double> ZunoUserCoverTableView::heightForFooter(ui::TableView&, int64_t) {
  return 0.00001;
}

std::shared_ptr<ui::View> ZunoUserCoverTableView::viewForHeader(ui::TableView&, int64_t) {
  auto view = ui::View::make({0, 0, screenSize().width, 5});
  view->setBackgroundColor(gfx::Color::whiteColor());
  return view;
}

void ZunoUserCoverTableView::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  deselectRow(indexPath, false);
}

void ZunoUserCoverTableView::scrollViewDidScroll(ui::ScrollView& scrollView) {
  // Only this table's own scrolling moves the parallax header.
  if (&scrollView == this)
    if (auto header = headerView())
      header->layoutHeaderViewForScrollViewOffset(contentOffset());
}
