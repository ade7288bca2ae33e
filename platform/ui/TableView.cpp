/*
 * Shows rows in sections on a scroll view and keeps cells only for rows in view. computeGeometry
 * asks the data source and delegate for counts, heights and section views, and caches each
 * section's header top, row tops and row heights in sections_. The rect queries and layoutVisible
 * read that cache. ensureGeometry rebuilds it once setters, a width change or updates clear
 * geometryValid_. layoutVisible sends off-screen cells to pool_ and asks the data source for cells
 * for newly visible rows; reloading_ and askingFor_ let a row get back the cell it showed before
 * reloadData. Row and section changes collect in pending_ and are resolved by applyUpdates, which
 * moves, animates out or recycles the on-screen cells.
 */
#include "platform/ui/TableView.h"

#include <algorithm>
#include <limits>

#include "platform/base/Log.h"
#include "platform/base/RunLoop.h"
#include "platform/base/SequenceChecker.h"
#include "platform/ui/Label.h"

namespace ui {

namespace {
// Plain-style default for header and footer height. Grouped style uses kGroupedSpacing as the
// default gap, and a grouped section that has a view gets at least kGroupedTitleHeight.
constexpr double kPlainTitleHeight = 28;
constexpr double kGroupedSpacing = 17.5;
constexpr double kGroupedTitleHeight = 35;

// A section header or footer made from a title.
class SectionTitleView : public View {
 public:
  // Grouped titles get a 13-point font, lighter grey text and no background. Plain titles get 15
  // points, near-black text and a light band behind them.
  SectionTitleView(const std::string& title, bool grouped) : label_(std::make_shared<Label>()) {
    label_->setText(title);
    label_->setFont(gfx::Font::systemFont(grouped ? 13 : 15));
    label_->setTextColor(gfx::Color::fromWhite(grouped ? 0.43 : 0.1));
    if (!grouped)
      setBackgroundColor(gfx::Color::fromWhite(0.97));
  }
  std::string className() const override { return "TableViewHeaderFooterView"; }
  // The label is attached on the first move into a superview only; on later moves it is already a
  // subview and is not added again.
  void didMoveToSuperview() override {
    if (!label_->superview())
      addSubview(label_);
  }
  void layoutSubviews() override {
    View::layoutSubviews();
    const gfx::Rect b = bounds();
    // The label is inset 15 points on each side. Its width is clamped at zero, so a view narrower
    // than 30 points never gets a negative label width.
    label_->setFrame({15, 0, std::max(0.0, b.width() - 30), b.height()});
  }

 private:
  std::shared_ptr<Label> label_;
};
}  // namespace

TableView::TableView(const gfx::Rect& frame, TableViewStyle style)
    : ScrollView(frame),
      style_(style),
      sectionHeaderHeight_(style == TableViewStyle::Plain ? kPlainTitleHeight : kGroupedSpacing),
      sectionFooterHeight_(style == TableViewStyle::Plain ? kPlainTitleHeight : kGroupedSpacing) {
  // The background is white for plain tables and light grey for grouped ones.
  setAlwaysBounceVertical(true);
  setBackgroundColor(style == TableViewStyle::Plain ? gfx::Color::whiteColor()
                                                    : gfx::Color::fromWhite(0.94));
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  BASE_DCHECK_MAIN_THREAD();
  // Clearing loaded_ makes the next ensureGeometry discard the cached geometry, even if
  // geometryValid_ is still true.
  dataSource_ = std::move(dataSource);
  loaded_ = false;
  setNeedsLayout();
}

void TableView::setTableDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  BASE_DCHECK_MAIN_THREAD();
  tableDelegate_ = delegate;
  // The same delegate also becomes the scroll delegate. Geometry is dropped because the delegate
  // can supply row heights and section views.
  setDelegate(delegate);
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::setRowHeight(double height) {
  BASE_DCHECK_MAIN_THREAD();
  // Used only for rows whose delegate height is nullopt. A negative value such as
  // kTableViewAutomaticDimension makes measureRow ask a cell for its height.
  rowHeight_ = height;
  geometryValid_ = false;
  setNeedsLayout();
}
void TableView::setSectionHeaderHeight(double height) {
  BASE_DCHECK_MAIN_THREAD();
  sectionHeaderHeight_ = height;
  geometryValid_ = false;
  setNeedsLayout();
}
void TableView::setSectionFooterHeight(double height) {
  BASE_DCHECK_MAIN_THREAD();
  sectionFooterHeight_ = height;
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::setTableHeaderView(std::shared_ptr<View> view) {
  BASE_DCHECK_MAIN_THREAD();
  // The old view leaves the hierarchy first. The new view's own frame height offsets every section
  // in computeGeometry, so geometry is rebuilt.
  if (tableHeaderView_)
    tableHeaderView_->removeFromSuperview();
  tableHeaderView_ = std::move(view);
  if (tableHeaderView_)
    addSubview(tableHeaderView_);
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::setTableFooterView(std::shared_ptr<View> view) {
  BASE_DCHECK_MAIN_THREAD();
  if (tableFooterView_)
    tableFooterView_->removeFromSuperview();
  tableFooterView_ = std::move(view);
  if (tableFooterView_)
    addSubview(tableFooterView_);
  geometryValid_ = false;
  setNeedsLayout();
}

void TableView::setSeparatorStyle(TableViewCellSeparatorStyle style) {
  BASE_DCHECK_MAIN_THREAD();
  // Only cells on screen are reconfigured now; any other cell gets these values from configure
  // when layoutVisible places it.
  separatorStyle_ = style;
  for (auto& [path, cell] : visible_)
    configure(*cell, path);
}
void TableView::setSeparatorColor(gfx::Color color) {
  BASE_DCHECK_MAIN_THREAD();
  separatorColor_ = color;
  for (auto& [path, cell] : visible_)
    configure(*cell, path);
}
void TableView::setSeparatorInset(std::optional<gfx::EdgeInsets> inset) {
  BASE_DCHECK_MAIN_THREAD();
  separatorInset_ = inset;
  for (auto& [path, cell] : visible_)
    configure(*cell, path);
}

// --- cells

void TableView::registerCell(
    const std::string& identifier,
    std::function<std::shared_ptr<TableViewCell>(const std::string&)> factory) {
  BASE_DCHECK_MAIN_THREAD();
  // A second registration under the same identifier replaces the first factory.
  factories_[identifier] = std::move(factory);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
  BASE_DCHECK_MAIN_THREAD();
  // Cells come from three sources in this order. First is the cell this row showed before
  // reloadData, if its identifier matches. Next is the newest pooled cell. Last is a new cell from
  // the registered factory. Only the reused cells get prepareForReuse.
  if (askingFor_) {
    auto it = reloading_.find(*askingFor_);
    if (it != reloading_.end() && it->second->reuseIdentifier() == identifier) {
      auto cell = std::move(it->second);
      reloading_.erase(it);
      cell->prepareForReuse();
      return cell;
    }
  }
  // operator[] creates an empty pool entry for an identifier seen for the first time.
  auto& pool = pool_[identifier];
  if (!pool.empty()) {
    auto cell = pool.back();
    pool.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  auto it = factories_.find(identifier);
  if (it != factories_.end() && it->second)
    return it->second(identifier);
  return nullptr;
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier,
                                                              IndexPath indexPath) {
  BASE_DCHECK_MAIN_THREAD();
  (void)indexPath;
  if (auto cell = dequeueReusableCell(identifier))
    return cell;
  return std::make_shared<TableViewCell>(TableViewCellStyle::Default, identifier);
}

std::shared_ptr<TableViewCell> TableView::cellForRow(IndexPath indexPath) const {
  BASE_DCHECK_MAIN_THREAD();
  // Answers for on-screen rows only. It never creates a cell, so a row outside the view yields
  // null.
  auto it = visible_.find(indexPath);
  return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  BASE_DCHECK_MAIN_THREAD();
  std::vector<std::shared_ptr<TableViewCell>> out;
  for (const auto& [path, cell] : visible_)
    out.push_back(cell);
  return out;
}

size_t TableView::pooledCellCount(const std::string& identifier) const {
  // find, unlike operator[] in dequeueReusableCell, adds no entry for an unknown identifier.
  auto it = pool_.find(identifier);
  return it == pool_.end() ? 0 : it->second.size();
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  BASE_DCHECK_MAIN_THREAD();
  std::vector<IndexPath> out;
  for (const auto& [path, cell] : visible_)
    out.push_back(path);
  return out;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  BASE_DCHECK_MAIN_THREAD();
  // A linear scan by pointer over the visible cells. Pooled cells, cells waiting in reloading_ and
  // cells animating out give nullopt.
  for (const auto& [path, c] : visible_) {
    if (c.get() == cell)
      return path;
  }
  return std::nullopt;
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(gfx::Point point) {
  BASE_DCHECK_MAIN_THREAD();
  // The point is in the table's bounds (content) coordinates. Rows are half-open intervals: with
  // tops 28 and 72 and height 44, y = 72 belongs to row 1. Points on headers or footers, or
  // outside the width, give nullopt.
  ensureGeometry();
  for (size_t s = 0; s < sections_.size(); ++s) {
    const Section& sec = sections_[s];
    for (size_t r = 0; r < sec.rowTops.size(); ++r) {
      if (point.y >= sec.rowTops[r] && point.y < sec.rowTops[r] + sec.rowHeights[r] &&
          point.x >= 0 && point.x < bounds().width()) {
        return IndexPath{static_cast<int64_t>(s), static_cast<int64_t>(r)};
      }
    }
  }
  return std::nullopt;
}

std::shared_ptr<View> TableView::headerViewForSection(int64_t section) const {
  BASE_DCHECK_MAIN_THREAD();
  auto it = headers_.find(section);
  return it == headers_.end() ? nullptr : it->second;
}

std::shared_ptr<View> TableView::footerViewForSection(int64_t section) const {
  BASE_DCHECK_MAIN_THREAD();
  auto it = footers_.find(section);
  return it == footers_.end() ? nullptr : it->second;
}

// --- geometry

bool TableView::isValid(IndexPath p) const {
  // Checks against the cached sections_ only; it does not call ensureGeometry.
  return p.section >= 0 && p.section < static_cast<int64_t>(sections_.size()) && p.row >= 0 &&
         p.row < sections_[p.section].rows;
}

int64_t TableView::numberOfSections() {
  BASE_DCHECK_MAIN_THREAD();
  // The count comes from the cache, not from a fresh data source call.
  ensureGeometry();
  return static_cast<int64_t>(sections_.size());
}

int64_t TableView::numberOfRows(int64_t section) {
  BASE_DCHECK_MAIN_THREAD();
  ensureGeometry();
  if (section < 0 || section >= static_cast<int64_t>(sections_.size()))
    return 0;
  return sections_[section].rows;
}

gfx::Rect TableView::rectForRow(IndexPath p) {
  BASE_DCHECK_MAIN_THREAD();
  ensureGeometry();
  // An invalid path gives an empty rect. A valid row spans the whole current width.
  if (!isValid(p))
    return {};
  const Section& s = sections_[p.section];
  return {0, s.rowTops[p.row], bounds().width(), s.rowHeights[p.row]};
}

gfx::Rect TableView::rectForHeader(int64_t section) {
  BASE_DCHECK_MAIN_THREAD();
  ensureGeometry();
  if (section < 0 || section >= static_cast<int64_t>(sections_.size()))
    return {};
  const Section& s = sections_[section];
  return {0, s.top, bounds().width(), s.headerHeight};
}

gfx::Rect TableView::rectForFooter(int64_t section) {
  BASE_DCHECK_MAIN_THREAD();
  ensureGeometry();
  if (section < 0 || section >= static_cast<int64_t>(sections_.size()))
    return {};
  const Section& s = sections_[section];
  // The footer starts below the header and all the rows. Example: top 0, header 28, rows 44 and 44
  // give a footer y of 116.
  double y = s.top + s.headerHeight;
  for (double h : s.rowHeights)
    y += h;
  return {0, y, bounds().width(), s.footerHeight};
}

gfx::Rect TableView::rectForSection(int64_t section) {
  BASE_DCHECK_MAIN_THREAD();
  // For an out-of-range section both parts are empty, so the result is {0, 0, width, 0}.
  const gfx::Rect header = rectForHeader(section);
  const gfx::Rect footer = rectForFooter(section);
  return {0, header.y(), bounds().width(), footer.maxY() - header.y()};
}

void TableView::ensureGeometry() {
  if (!loaded_) {
    loaded_ = true;
    geometryValid_ = false;
  }
  if (!geometryValid_)
    computeGeometry();
}

// A delegate height wins over rowHeight_, and a negative result means the height is measured. The
// on-screen cell is used when there is one. Otherwise the data source makes a cell, which goes to
// the pool afterwards. Either cell is sized at the table's width with zero height. Without a data
// source or a cell the default height is used.
double TableView::measureRow(IndexPath p) {
  auto d = tableDelegate();
  std::optional<double> h = d ? d->heightForRow(*this, p) : std::nullopt;
  const double wanted = h.value_or(rowHeight_);
  if (wanted >= 0)
    return wanted;
  auto ds = dataSource();
  if (!ds)
    return TableViewCell::kDefaultHeight;
  // Automatic: ask a cell for this row how tall it wants to be at the table's width.
  auto cell = cellForRow(p);
  const bool borrowed = cell != nullptr;
  if (!cell)
    cell = ds->cellForRow(*this, p);
  if (!cell)
    return TableViewCell::kDefaultHeight;
  const double height = cell->sizeThatFits({bounds().width(), 0}).height;
  if (!borrowed)
    returnToPool(std::move(cell));
  return height;
}

std::shared_ptr<View> TableView::makeSectionView(int64_t section, bool header) {
  auto d = tableDelegate();
  if (d) {
    // The delegate's view comes first. Otherwise a data source title is wrapped in a
    // SectionTitleView, and with neither there is no view.
    if (auto v = header ? d->viewForHeader(*this, section) : d->viewForFooter(*this, section))
      return v;
  }
  auto ds = dataSource();
  if (!ds)
    return nullptr;
  auto title = header ? ds->titleForHeader(*this, section) : ds->titleForFooter(*this, section);
  if (!title)
    return nullptr;
  return std::make_shared<SectionTitleView>(*title, style_ == TableViewStyle::Grouped);
}

void TableView::computeGeometry() {
  // This is set before any callback. A data source or delegate that calls numberOfRows or a rect
  // query from inside then reads the partly built cache instead of re-entering computeGeometry.
  geometryValid_ = true;
  geometryWidth_ = bounds().width();
  auto ds = dataSource();
  auto d = tableDelegate();
  // All section views are detached and rebuilt on every pass, so a previous view stays in place
  // only if the delegate hands back the same object.
  for (auto& [s, v] : headers_)
    v->removeFromSuperview();
  for (auto& [s, v] : footers_)
    v->removeFromSuperview();
  headers_.clear();
  footers_.clear();
  // Negative counts from the data source are treated as zero.
  const int64_t count = ds ? std::max<int64_t>(0, ds->numberOfSections(*this)) : 0;
  sections_.assign(static_cast<size_t>(count), Section{});
  // Sections start below the table header view, at its current frame height.
  double y = tableHeaderView_ ? tableHeaderView_->frame().height() : 0;
  const bool grouped = style_ == TableViewStyle::Grouped;
  for (int64_t s = 0; s < count; ++s) {
    Section& sec = sections_[s];
    sec.rows = std::max<int64_t>(0, ds->numberOfRows(*this, s));
    sec.top = y;
    // The height rules run in this order. A negative delegate height means the view's fitting
    // height, or 0 with no view. Any other delegate height is used as given. With no delegate
    // height, the preset applies, raised to at least 35 for a grouped section with a view. A
    // section without a view gets the preset in grouped style and 0 in plain style. Example,
    // grouped with preset 17.5: titled gives 35, untitled gives 17.5.
    auto sectionHeight = [&](bool header) {
      auto view = makeSectionView(s, header);
      if (view)
        (header ? headers_ : footers_)[s] = view;
      std::optional<double> h =
          d ? (header ? d->heightForHeader(*this, s) : d->heightForFooter(*this, s)) : std::nullopt;
      if (h && *h < 0)
        return view ? view->sizeThatFits({bounds().width(), 0}).height : 0.0;
      if (h)
        return *h;
      const double preset = header ? sectionHeaderHeight_ : sectionFooterHeight_;
      if (view)
        return grouped ? std::max(preset, kGroupedTitleHeight) : preset;
      return grouped ? preset : 0.0;
    };
    // Negative heights are clamped to zero, so row and section tops never decrease.
    sec.headerHeight = std::max(0.0, sectionHeight(true));
    y += sec.headerHeight;
    for (int64_t r = 0; r < sec.rows; ++r) {
      const double h = std::max(0.0, measureRow({s, r}));
      sec.rowTops.push_back(y);
      sec.rowHeights.push_back(h);
      y += h;
    }
    sec.footerHeight = std::max(0.0, sectionHeight(false));
    y += sec.footerHeight;
  }
  if (tableFooterView_)
    y += tableFooterView_->frame().height();
  // The content is exactly as wide as the table, and its height covers the header view, all
  // sections and the footer view.
  setContentSize({bounds().width(), y});
}

void TableView::layoutTableHeaderAndFooter() {
  const double w = bounds().width();
  if (tableHeaderView_) {
    // Each view keeps its own height and is stretched to the table width. The header sits at the
    // content top and the footer ends at the content bottom.
    tableHeaderView_->setFrame({0, 0, w, tableHeaderView_->frame().height()});
  }
  if (tableFooterView_) {
    const double h = tableFooterView_->frame().height();
    tableFooterView_->setFrame({0, contentSize().height - h, w, h});
  }
}

void TableView::configure(TableViewCell& cell, IndexPath path) {
  // In grouped style the last row of a section shows no separator. Selection state always comes
  // from selected_, so a reused cell cannot keep another row's highlight.
  const bool lastInSection = isValid(path) && path.row == sections_[path.section].rows - 1 &&
                             style_ == TableViewStyle::Grouped;
  cell.setSeparator(lastInSection ? TableViewCellSeparatorStyle::None : separatorStyle_,
                    separatorColor_);
  // With no inset set, the cell's existing inset is left as it is.
  if (separatorInset_)
    cell.setSeparatorInset(*separatorInset_);
  cell.setSelected(selected_.count(path) > 0);
}

void TableView::recycle(IndexPath path, std::shared_ptr<TableViewCell> cell) {
  // The delegate hears didEndDisplayingCell after the cell leaves the hierarchy, and before the
  // pool may keep or drop it.
  cell->removeFromSuperview();
  if (auto d = tableDelegate())
    d->didEndDisplayingCell(*this, *cell, path);
  returnToPool(std::move(cell));
}

size_t TableView::poolBound() const {
  // Example: with 12 cells on screen each identifier keeps up to 12; with 3 it keeps up to 8.
  return std::max(kMinPooledCells, visible_.size());
}

void TableView::returnToPool(std::shared_ptr<TableViewCell> cell) {
  // Cells with an empty identifier, such as the fallback made for a null data source answer, are
  // never pooled and are released here.
  if (cell->reuseIdentifier().empty())
    return;
  // More than a screen's worth is never asked for again at once: the rest are let go.
  auto& pool = pool_[cell->reuseIdentifier()];
  if (pool.size() < poolBound())
    pool.push_back(std::move(cell));
}

void TableView::releaseReloading() {
  // The map is taken out and the member is cleared before the loop, since a moved-from map is only
  // valid-but-unspecified. reloading_ is then empty while cells are detached and pooled.
  auto left = std::move(reloading_);
  reloading_.clear();
  for (auto& [path, cell] : left) {
    cell->removeFromSuperview();
    returnToPool(std::move(cell));
  }
}

void TableView::layoutVisible(bool animated) {
  auto ds = dataSource();
  const gfx::Rect b = bounds();
  const double w = b.width();
  // Rows that left the screen go back to the pool.
  for (auto it = visible_.begin(); it != visible_.end();) {
    // rectForRow runs ensureGeometry. A path that no longer exists gives an empty rect and is
    // recycled along with rows scrolled out of view.
    const gfx::Rect r = rectForRow(it->first);
    if (!isValid(it->first) || !r.intersects(b)) {
      auto path = it->first;
      auto cell = it->second;
      it = visible_.erase(it);
      recycle(path, cell);
    } else {
      ++it;
    }
  }
  for (int64_t s = 0; s < static_cast<int64_t>(sections_.size()); ++s) {
    const Section& sec = sections_[s];
    // Only the rows in view (binary search over the row tops).
    auto first = std::upper_bound(sec.rowTops.begin(), sec.rowTops.end(), b.minY());
    // Example: with tops 0, 44 and 88 and minY 50, upper_bound finds 88 at index 2. Stepping back
    // one gives row 1, which started above the view but still covers y = 50.
    size_t r = first == sec.rowTops.begin() ? 0 : size_t(first - sec.rowTops.begin()) - 1;
    for (; r < sec.rowTops.size() && sec.rowTops[r] < b.maxY(); ++r) {
      const IndexPath path{s, static_cast<int64_t>(r)};
      const gfx::Rect frame{0, sec.rowTops[r], w, sec.rowHeights[r]};
      // The last row of a section can start above minY yet end before it, with the footer in
      // between, so the binary search alone does not prove overlap.
      if (!frame.intersects(b))
        continue;
      auto existing = visible_.find(path);
      if (existing != visible_.end()) {
        existing->second->setFrame(frame);
        configure(*existing->second, path);
        continue;
      }
      if (!ds)
        continue;
      // While the data source runs, askingFor_ lets dequeueReusableCell hand this row the cell it
      // showed before reloadData. It is reset right away so that later dequeues go only to the
      // pool.
      askingFor_ = path;
      auto cell = ds->cellForRow(*this, path);
      askingFor_.reset();
      if (!cell)
        cell = dequeueReusableCell("", path);
      // The cell takes its frame without animation, so inside an update animation it appears in
      // place instead of sliding from an old frame. Only the later fade back to alpha 1 animates.
      View::performWithoutAnimation([&] {
        cell->setFrame(frame);
        cell->setAlpha(animated ? 0 : 1);
      });
      configure(*cell, path);
      // A cell taken back from reloading_ is still a subview and is not inserted again, which
      // keeps a field in it focused. New cells go to index 0, below the section views.
      if (cell->superview().get() != this)
        insertSubview(cell, 0);
      cell->layoutIfNeeded();
      visible_[path] = cell;
      if (auto d = tableDelegate())
        d->willDisplayCell(*this, *cell, path);
      if (animated)
        cell->setAlpha(1);
    }
  }
  // Every row in view has had its chance to reclaim a cell, so the cells left over from reloadData
  // go to the pool now.
  releaseReloading();
  // Section headers and footers; plain headers stay at the top while their section scrolls.
  for (int64_t s = 0; s < static_cast<int64_t>(sections_.size()); ++s) {
    const gfx::Rect section = rectForSection(s);
    auto place = [&](std::shared_ptr<View> view, gfx::Rect frame) {
      if (!view)
        return;
      // Section views with no height or out of view are detached. Those in view are brought to the
      // front so they cover the cells.
      if (frame.height() <= 0 || !frame.intersects(b)) {
        view->removeFromSuperview();
        return;
      }
      view->setFrame(frame);
      if (view->superview().get() != this)
        addSubview(view);
      bringSubviewToFront(view.get());
    };
    gfx::Rect header = rectForHeader(s);
    if (style_ == TableViewStyle::Plain) {
      const double pinned = b.minY() + contentInset().top;
      // Example: a header at 100, 28 tall, in a section ending at 400. At minY 200 with no inset
      // it pins at max(100, min(200, 372)) = 200. At minY 390 it stops at 372, so it is pushed up
      // by the section's end.
      header.origin.y = std::max(header.y(), std::min(pinned, section.maxY() - header.height()));
    }
    place(headerViewForSection(s), header);
    place(footerViewForSection(s), rectForFooter(s));
  }
}

void TableView::layoutSubviews() {
  BASE_DCHECK_MAIN_THREAD();
  ScrollView::layoutSubviews();
  // Heights measured at another width (text wraps differently) are measured again.
  if (geometryValid_ && geometryWidth_ != bounds().width())
    geometryValid_ = false;
  ensureGeometry();
  layoutTableHeaderAndFooter();
  layoutVisible(false);
}

// --- data

void TableView::reloadData() {
  BASE_DCHECK_MAIN_THREAD();
  // The cells stay on screen (so a field in one keeps the focus) until the layout hands them
  // back to their rows.
  releaseReloading();
  // Each on-screen cell gets didEndDisplayingCell now, even though it stays in the hierarchy until
  // layout. A cell that is later taken back gets willDisplayCell again.
  auto d = tableDelegate();
  for (auto& [path, cell] : visible_) {
    if (d)
      d->didEndDisplayingCell(*this, *cell, path);
  }
  reloading_ = std::move(visible_);
  visible_.clear();
  // Changes still waiting in pending_ are dropped, since the reload already reflects the data
  // source.
  pending_.clear();
  loaded_ = true;
  geometryValid_ = false;
  // Geometry is built now, not at layout, so the content size and the selection pruning below use
  // the new counts.
  computeGeometry();
  // Selections of rows that no longer exist go away.
  for (auto it = selected_.begin(); it != selected_.end();) {
    it = isValid(*it) ? std::next(it) : selected_.erase(it);
  }
  // If the content shrank, the offset is pulled back within range.
  const gfx::Point max = maxContentOffset();
  if (contentOffset().y > max.y)
    setContentOffset({contentOffset().x, max.y});
  setNeedsLayout();
}

void TableView::beginUpdates() {
  BASE_DCHECK_MAIN_THREAD();
  // Calls nest, and changes wait until the outermost endUpdates. An unmatched endUpdates is
  // ignored.
  ++updateDepth_;
}

void TableView::endUpdates() {
  BASE_DCHECK_MAIN_THREAD();
  if (updateDepth_ == 0)
    return;
  if (--updateDepth_ > 0)
    return;
  applyPendingUnlessBatching();
}

void TableView::performBatchUpdates(const std::function<void()>& updates,
                                    std::function<void(bool)> completion) {
  BASE_DCHECK_MAIN_THREAD();
  // applyUpdates takes the completion. With no row or section changes it still runs and calls the
  // completion.
  batchCompletion_ = std::move(completion);
  beginUpdates();
  if (updates)
    updates();
  endUpdates();
}

void TableView::applyPendingUnlessBatching() {
  if (updateDepth_ > 0)
    return;
  // pending_ is emptied before applying, so changes made from callbacks during the apply start a
  // new batch.
  TableViewBatchUpdate updates = std::move(pending_);
  pending_.clear();
  applyUpdates(updates);
}

void TableView::insertRows(const std::vector<IndexPath>& paths, TableViewRowAnimation a) {
  BASE_DCHECK_MAIN_THREAD();
  // Outside beginUpdates/endUpdates every call like this one is applied immediately as its own
  // batch.
  pending_.addRows(TableViewBatchUpdate::Kind::InsertRows, paths, a);
  applyPendingUnlessBatching();
}
void TableView::deleteRows(const std::vector<IndexPath>& paths, TableViewRowAnimation a) {
  BASE_DCHECK_MAIN_THREAD();
  pending_.addRows(TableViewBatchUpdate::Kind::DeleteRows, paths, a);
  applyPendingUnlessBatching();
}
void TableView::reloadRows(const std::vector<IndexPath>& paths, TableViewRowAnimation a) {
  BASE_DCHECK_MAIN_THREAD();
  pending_.addRows(TableViewBatchUpdate::Kind::ReloadRows, paths, a);
  applyPendingUnlessBatching();
}
void TableView::insertSections(const std::set<int64_t>& sections, TableViewRowAnimation a) {
  BASE_DCHECK_MAIN_THREAD();
  pending_.addSections(TableViewBatchUpdate::Kind::InsertSections, sections, a);
  applyPendingUnlessBatching();
}
void TableView::deleteSections(const std::set<int64_t>& sections, TableViewRowAnimation a) {
  BASE_DCHECK_MAIN_THREAD();
  pending_.addSections(TableViewBatchUpdate::Kind::DeleteSections, sections, a);
  applyPendingUnlessBatching();
}
void TableView::reloadSections(const std::set<int64_t>& sections, TableViewRowAnimation a) {
  BASE_DCHECK_MAIN_THREAD();
  pending_.addSections(TableViewBatchUpdate::Kind::ReloadSections, sections, a);
  applyPendingUnlessBatching();
}

void TableView::applyUpdates(const TableViewBatchUpdate& updates) {
  // The completion is taken first so that every path below calls it exactly once.
  auto completion = std::move(batchCompletion_);
  batchCompletion_ = nullptr;
  // Row numbers change below: cells kept from a reload not yet laid out lose their rows.
  releaseReloading();
  auto ds = dataSource();
  // Without loaded geometry to diff against, or without a data source, the update becomes a full
  // reload. The completion then runs synchronously with true.
  if (!loaded_ || !geometryValid_ || !ds) {
    reloadData();
    if (completion)
      completion(true);
    return;
  }
  std::vector<int64_t> oldRows;
  for (const auto& s : sections_)
    oldRows.push_back(s.rows);
  // resolve compares the old row counts with the counts the data source reports now, and yields
  // the mapping from old rows to new rows.
  const std::optional<TableViewBatchUpdate::Plan> plan = updates.resolve(
      oldRows, [&] { return ds->numberOfSections(*this); },
      [&](int64_t section) { return ds->numberOfRows(*this, section); });
  if (!plan) {
    // The data source and the updates disagree: show the data as it is now rather than fail.
    base::Log::write("TableView: row or section updates do not match the data source; reloading");
    reloadData();
    if (completion)
      completion(false);
    return;
  }
  const std::map<IndexPath, IndexPath>& rowMap = plan->rowMap;
  const std::set<IndexPath>& reloadedRows = plan->reloadedRows;
  const TableViewRowAnimation animation = plan->animation;
  // Cells on screen either move, or leave (deleted or reloaded rows).
  std::map<IndexPath, std::shared_ptr<TableViewCell>> moved;
  std::vector<std::pair<IndexPath, std::shared_ptr<TableViewCell>>> leaving;
  for (auto& [path, cell] : visible_) {
    auto it = rowMap.find(path);
    // A reloaded row leaves even though it keeps a place, so its new cell comes fresh from the
    // data source.
    if (it == rowMap.end() || reloadedRows.count(path))
      leaving.emplace_back(path, cell);
    else
      moved[it->second] = cell;
  }
  visible_ = std::move(moved);
  std::set<IndexPath> selected;
  for (const auto& p : selected_) {
    // Selections follow their rows to new positions. Rows with no new position lose their
    // selection.
    auto it = rowMap.find(p);
    if (it != rowMap.end())
      selected.insert(it->second);
  }
  selected_ = std::move(selected);
  // This runs after visible_ is rekeyed, so layoutVisible finds the moved cells under their new
  // paths and moves them to their new frames.
  computeGeometry();

  // Cells animating out are kept until their animation ends; updates that come faster than
  // that (a burst) apply at once past a bound instead of piling cells up.
  const bool animate = animation != TableViewRowAnimation::None && window() != nullptr &&
                       leavingCells_ + leaving.size() <= kMaxLeavingCells;
  const double w = bounds().width();
  // leaving is captured by value because the lambda outlives this call in the animation's
  // completion. Alpha is reset before pooling so that a reused faded cell is not invisible.
  auto finishLeaving = [this, leaving] {
    for (const auto& [path, cell] : leaving) {
      View::performWithoutAnimation([&c = cell] { c->setAlpha(1); });
      recycle(path, cell);
    }
  };
  if (!animate) {
    finishLeaving();
    layoutVisible(false);
    if (completion)
      base::RunLoop::main().post([completion] { completion(true); });
    return;
  }
  leavingCells_ += leaving.size();
  // The completion holds a weak reference, so a pending animation does not keep the table alive.
  // If the table is gone its cells are not recycled, but the completion still runs.
  std::weak_ptr<View> weak = weak_from_this();
  View::animate(
      kUpdateDuration, 0, AnimationOptions::CurveEaseInOut,
      [&] {
        for (const auto& [path, cell] : leaving) {
          switch (animation) {
            case TableViewRowAnimation::Left:
              cell->setFrame(cell->frame().offsetBy(-w, 0));
              break;
            case TableViewRowAnimation::Right:
              cell->setFrame(cell->frame().offsetBy(w, 0));
              break;
            default:
              cell->setAlpha(0);
              break;
          }
        }
        layoutVisible(true);
      },
      [weak, finishLeaving, completion, count = leaving.size()](bool finished) {
        if (auto self = weak.lock()) {
          // weak_from_this is typed as View, so the cast is needed to reach the counter.
          static_cast<TableView&>(*self).leavingCells_ -= count;
          finishLeaving();
        }
        if (completion)
          completion(finished);
      });
}

// --- scrolling and selection

void TableView::scrollToRow(IndexPath indexPath, TableViewScrollPosition position, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  // Middle centres the row in the area between the insets. Example: midY 500, height 600, top
  // inset 64 and bottom inset 0 give 500 - 268 - 64 = 168. None scrolls only if the row is partly
  // hidden. The result is clamped to the offset range.
  const gfx::Rect r = rectForRow(indexPath);
  if (r.isEmpty() && !isValid(indexPath))
    return;
  const gfx::Rect b = bounds();
  const gfx::EdgeInsets in = contentInset();
  double y = contentOffset().y;
  switch (position) {
    case TableViewScrollPosition::Top:
      y = r.minY() - in.top;
      break;
    case TableViewScrollPosition::Middle:
      y = r.midY() - (b.height() - in.top - in.bottom) / 2 - in.top;
      break;
    case TableViewScrollPosition::Bottom:
      y = r.maxY() - b.height() + in.bottom;
      break;
    case TableViewScrollPosition::None:
      if (r.minY() < b.minY() + in.top)
        y = r.minY() - in.top;
      else if (r.maxY() > b.maxY() - in.bottom)
        y = r.maxY() - b.height() + in.bottom;
      break;
  }
  const gfx::Point lo = minContentOffset(), hi = maxContentOffset();
  setContentOffset({contentOffset().x, std::clamp(y, lo.y, hi.y)}, animated);
}

void TableView::selectRow(std::optional<IndexPath> indexPath,
                          bool animated,
                          TableViewScrollPosition position) {
  BASE_DCHECK_MAIN_THREAD();
  ensureGeometry();
  if (!indexPath) {
    // The set is copied because deselectRow erases from selected_ during the loop.
    for (auto p : std::set<IndexPath>(selected_))
      deselectRow(p, animated);
    return;
  }
  if (!isValid(*indexPath))
    return;
  // Programmatic selection drops the other rows without delegate callbacks, unlike a tap.
  if (!allowsMultipleSelection_) {
    for (auto p : std::set<IndexPath>(selected_)) {
      if (p != *indexPath)
        deselectRow(p, animated);
    }
  }
  selected_.insert(*indexPath);
  if (auto cell = cellForRow(*indexPath))
    cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::None)
    scrollToRow(*indexPath, position, animated);
}

void TableView::deselectRow(IndexPath indexPath, bool animated) {
  BASE_DCHECK_MAIN_THREAD();
  selected_.erase(indexPath);
  if (auto cell = cellForRow(indexPath))
    cell->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
  BASE_DCHECK_MAIN_THREAD();
  // With several rows selected, the one first in IndexPath order is returned.
  if (selected_.empty())
    return std::nullopt;
  return *selected_.begin();
}

std::vector<IndexPath> TableView::indexPathsForSelectedRows() const {
  BASE_DCHECK_MAIN_THREAD();
  return {selected_.begin(), selected_.end()};
}

void TableView::touchesBegan(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  (void)event;
  // Only the first touch counts. touchDown_ is cleared on every new touch, so a refused touch
  // leaves nothing to select on release.
  touchDown_.reset();
  if (!allowsSelection_ || touches.empty())
    return;
  auto path = indexPathForRowAtPoint(touches.front()->locationInView(this));
  if (!path)
    return;
  if (auto d = tableDelegate(); d && !d->shouldHighlightRow(*this, *path))
    return;
  touchDown_ = path;
  if (auto cell = cellForRow(*path))
    cell->setHighlighted(true);
}

void TableView::touchesMoved(const Touches& /*touches*/, const Event& /*event*/) {
  BASE_DCHECK_MAIN_THREAD();
}

void TableView::touchesEnded(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  (void)event;
  if (!touchDown_ || touches.empty())
    return;
  const IndexPath down = *touchDown_;
  touchDown_.reset();
  if (auto cell = cellForRow(down))
    cell->setHighlighted(false);
  auto path = indexPathForRowAtPoint(touches.front()->locationInView(this));
  // A row is selected only when the touch ends on the same row it began on.
  if (!path || *path != down)
    return;
  // The table keeps a strong reference to itself while delegate callbacks run, so a callback that
  // releases it cannot destroy it midway.
  auto keep = shared_from_this();
  auto d = tableDelegate();
  // In multiple-selection mode a tap on a selected row toggles it off, with no willSelectRow call.
  if (allowsMultipleSelection_ && selected_.count(down)) {
    deselectRow(down, false);
    if (d)
      d->didDeselectRow(*this, down);
    return;
  }
  // The delegate may redirect the selection to another row or refuse it. An invalid target is
  // ignored.
  std::optional<IndexPath> target = d ? d->willSelectRow(*this, down) : down;
  if (!target || !isValid(*target))
    return;
  if (!allowsMultipleSelection_) {
    // For a tap, unlike selectRow, each row dropped from single selection also gets
    // didDeselectRow.
    for (auto p : std::set<IndexPath>(selected_)) {
      if (p == *target)
        continue;
      deselectRow(p, false);
      if (d)
        d->didDeselectRow(*this, p);
    }
  }
  selectRow(*target, false, TableViewScrollPosition::None);
  if (d)
    d->didSelectRow(*this, *target);
}

void TableView::touchesCancelled(const Touches& touches, const Event& event) {
  BASE_DCHECK_MAIN_THREAD();
  (void)touches;
  (void)event;
  // A cancelled touch only removes the highlight. Nothing is selected and no delegate callback
  // runs.
  if (touchDown_) {
    if (auto cell = cellForRow(*touchDown_))
      cell->setHighlighted(false);
  }
  touchDown_.reset();
}

}  // namespace ui
