/*
 * Builds and runs the shield keyword panel. make() lays out three stacked pieces in the docked
 * panel's content: a 44 pt input row, a 20 pt tip under it, and the table filling the rest. It
 * then fetches the list. Every request goes through send(), which numbers it, and replyArrived()
 * applies only the reply to the latest number, reversed, then reloads the table. Each cell shows
 * one entry of keywordArray_ and sends a delete back through requestUpdateKeyword. Taps on the
 * input row and outside the content are passed to the delegate, which runs the typing.
 */
#include "room_panels/ZunoLiveKeywordView.h"

#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/ui/Button.h"
#include "platform/ui/ConstraintMaker.h"
#include "request/ZunoApiV2Base.h"
#include "room_panels/ZunoKeywordViewCell.h"
#include "room_panels/ZunoPanelKit.h"
#include "service/ZunoNetAccessHelper.h"
#include "uikit/ProgressHUD.h"

// The order is needed: the tip is pinned under the row stored by createInputKeyView, and the table
// under the tip stored by createTipView. The fetch comes last, so the table is in place before any
// reply can reload it.
std::shared_ptr<ZunoLiveKeywordView> ZunoLiveKeywordView::make(uint64_t direction) {
  auto view = std::make_shared<ZunoLiveKeywordView>(direction);
  view->setUp();
  view->createInputKeyView();
  view->createTipView();
  view->createTableView();
  view->requestShieldKeyword();
  return view;
}

ZunoLiveKeywordView::ZunoLiveKeywordView(uint64_t direction) : ZunoLiveDockedPanel(direction) {}

// Works only while the panel is owned by a shared_ptr, which is why it is built through make().
// The table's data source and delegate and the cells' delete blocks all take it from here.
std::shared_ptr<ZunoLiveKeywordView> ZunoLiveKeywordView::self() {
  return std::static_pointer_cast<ZunoLiveKeywordView>(shared_from_this());
}

void ZunoLiveKeywordView::createInputKeyView() {
  auto content = contentView();
  auto row = std::make_shared<ui::ImageView>();
  row->setBackgroundColor(gfx::Color::rgb(45, 45, 45));
  row->setOpaque(true);
  row->setUserInteractionEnabled(true);
  content->addSubview(row);
  row->makeConstraints([&](ui::ConstraintMaker& make) {
    make.top().equalTo(content);
    make.left().equalTo(content);
    make.right().equalTo(content);
    make.height().equalTo(44);
  });

  auto button = ui::Button::make();
  button->setBackgroundColor(gfx::Color::whiteColor());
  button->setCornerRadius(3);
  button->setClipsToBounds(true);
  button->addTarget(
      this, [this](ui::Control&, uint32_t) { keyWordInputClick(); }, ui::ControlEventTouchUpInside);
  row->addSubview(button);
  button->makeConstraints([&](ui::ConstraintMaker& make) {
    make.edges().equalTo(row).insets({6, 8, 6, 8});
  });

  auto hint = std::make_shared<ui::Label>();
  hint->setText("输入需要屏蔽的关键字");
  hint->setTextColor(gfx::Color::lightGrayColor());
  hint->setFont(gfx::Font::systemFont(15));
  button->addSubview(hint);
  hint->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(button).offset(10);
    make.top().equalTo(button);
    make.bottom().equalTo(button);
    make.right().equalTo(button);
  });
  backView_ = row;
  inputButton_ = button;
}

void ZunoLiveKeywordView::createTipView() {
  auto content = contentView();
  auto row = backView();
  auto tip = std::make_shared<ui::Label>();
  tip->setTextColor(gfx::Color::orangeColor());
  tip->setFont(gfx::Font::systemFont(13));
  tip->setNumberOfLines(1);
  tip->setTextAlignment(gfx::TextAlignment::Center);
  tip->setText("包含以下任意关键字的在本房间不可见");
  content->addSubview(tip);
  tip->makeConstraints([&](ui::ConstraintMaker& make) {
    // Hangs the tip from the input row's bottom edge, so backView() must already be set when this
    // runs.
    make.top().equalTo(row, ui::LayoutAttribute::Bottom);
    make.left().equalTo(content);
    make.right().equalTo(content);
    make.height().equalTo(20);
  });
  tipLbl_ = tip;
}

void ZunoLiveKeywordView::createTableView() {
  auto content = contentView();
  auto tip = tipLbl();
  auto table = std::make_shared<ui::TableView>(gfx::Rect{}, ui::TableViewStyle::Grouped);
  table->setBackgroundColor(gfx::Color::clearColor());
  table->setShowsVerticalScrollIndicator(true);
  table->setShowsHorizontalScrollIndicator(false);
  table->setMultipleTouchEnabled(false);
  // Rows size to their content, with 44 pt as the estimate used before a cell is measured.
  table->setRowHeight(ui::kTableViewAutomaticDimension);
  table->setEstimatedRowHeight(44);
  table->registerCell(ZunoKeywordViewCell::kReuseIdentifier, [](const std::string& identifier) {
    return ZunoKeywordViewCell::make(identifier);
  });
  table->setDataSource(self());
  table->setTableDelegate(self());
  content->addSubview(table);
  table->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(content);
    make.right().equalTo(content);
    make.bottom().equalTo(content);
    make.top().equalTo(tip, ui::LayoutAttribute::Bottom);
  });
  tableView_ = table;
}

void ZunoLiveKeywordView::keyWordInputClick() {
  BASE_DCHECK_MAIN_THREAD();
  // The keyboard flag is set before the delegate hears of it, so a later outside tap takes
  // tapView's typing branch.
  setKeyboardShow(true);
  if (auto delegate = delegate_.lock())
    delegate->beginEditKeyword();
}

void ZunoLiveKeywordView::outsideTouched() {
  tapView();
}

void ZunoLiveKeywordView::didSlideOut() {
  if (auto delegate = delegate_.lock())
    delegate->dismissKeywordView();
}

void ZunoLiveKeywordView::tapView() {
  BASE_DCHECK_MAIN_THREAD();
  // While typing, the delegate first ends the editing. The panel then stays when
  // outsideTouchOnlyEndsTyping() says so, and otherwise falls through to dismiss. With no typing,
  // a tap dismisses at once.
  if (isKeyboardShow()) {
    if (auto delegate = delegate_.lock())
      delegate->endKeywordEditing();
    if (outsideTouchOnlyEndsTyping())
      return;
  }
  dismiss();
}

void ZunoLiveKeywordView::swipView() {
  tapView();
}

void ZunoLiveKeywordView::requestShieldKeyword() {
  send("mhand/Assistant/getShieldKeyword", {});
}

void ZunoLiveKeywordView::requestUpdateKeyword(const std::string& keyword,
                                               const std::string& type) {
  BASE_DCHECK_MAIN_THREAD();
  send("mhand/Assistant/setShieldKeyword",
       {{"keyword", base::Value(keyword)}, {"type", base::Value(type)}});
}

void ZunoLiveKeywordView::send(const std::string& path, base::Value::Dictionary params) {
  // Every request carries the room id; with none configured, an empty string is sent.
  params["roomId"] = base::Value(ZunoLiveConfig::sharedConfig().liveRoomId().value_or(""));
  // For example, a fetch gets number 1 and a delete right after gets 2. If the fetch's reply
  // arrives last, replyArrived drops it, because 1 is no longer latestRequest_.
  const uint64_t request = ++latestRequest_;
  std::weak_ptr<ZunoLiveKeywordView> weak = self();
  ZunoNetRequestOptions options;
  options.method = ZunoRequestMethod::PostQuery;
  options.url = ZunoServiceHosts::url(ZunoSite::Live, path);
  options.params = std::move(params);
  ZunoNetAccessHelper::request(
      options,
      base::bindWeak(weak,
                     [request](ZunoLiveKeywordView& panel, const ZunoResultPtr& result) {
                       // A reply with no code counts as success. A nonzero code shows the server's
                       // message and leaves the shown list untouched.
                       if (result && result->mCode().value_or(0) != 0) {
                         ProgressHUD::showError(result->mMsg());
                         return;
                       }
                       // A null result passes a null Value, which meets the same list check as any
                       // other "data".
                       panel.replyArrived(
                           request, result ? result->object()["data"].value() : base::Value());
                     }),
      [](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        // A transport failure shows the error's message, or a message-less HUD when there is no
        // error object, and changes nothing.
        ProgressHUD::showError(error ? error->mMsg() : std::nullopt);
      });
}

void ZunoLiveKeywordView::replyArrived(uint64_t request, const base::Value& data) {
  if (request != latestRequest_)
    return;
  auto texts = ZunoPanelKit::textList(data);
  if (!texts)
    return;
  // The server's order is reversed for display: a reply of ["a", "b", "c"] shows "c" in the first
  // row.
  keywordArray_.assign(texts->rbegin(), texts->rend());
  if (auto table = tableView())
    table->reloadData();
}

int64_t ZunoLiveKeywordView::numberOfRows(ui::TableView&, int64_t) {
  return static_cast<int64_t>(keywordArray_.size());
}

std::shared_ptr<ui::TableViewCell> ZunoLiveKeywordView::cellForRow(ui::TableView& table,
                                                                   ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<ZunoKeywordViewCell>(
      table.dequeueReusableCell(ZunoKeywordViewCell::kReuseIdentifier, indexPath));
  // A dequeue that does not yield a keyword cell gets a plain empty cell rather than a null
  // return.
  if (!cell)
    return std::make_shared<ui::TableViewCell>();
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  const auto row = static_cast<size_t>(indexPath.row);
  // A row outside the list shows an empty keyword instead of reading past the vector.
  cell->updateCellContent(row < keywordArray_.size() ? keywordArray_[row] : std::string());
  cell->setKeywordCellBlock(
      base::bindWeak(self(), [](ZunoLiveKeywordView& panel, const std::string& keyword) {
        // A tap on a row's delete sends type "0" for that row's keyword. The block holds the panel
        // weakly, so a reused cell does not keep it alive.
        panel.requestUpdateKeyword(keyword, "0");
      }));
  return cell;
}

std::optional<double> ZunoLiveKeywordView::heightForHeader(ui::TableView&, int64_t) {
  // Header and footer use the same gap, so each section has equal space above and below.
  return kGroupedGap;
}

std::optional<double> ZunoLiveKeywordView::heightForFooter(ui::TableView&, int64_t) {
  return kGroupedGap;
}
