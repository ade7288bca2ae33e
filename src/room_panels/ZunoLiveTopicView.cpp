/*
 * Builds and drives the topic picker. make() runs its steps in order. The custom row comes first,
 * because the table's bottom is pinned to its top. The table follows, with the picker as its data
 * source and delegate through self(). Then the request starts, and last the custom row is marked
 * when the current topic equals the stored custom one. Topics arrive later into topicArray_ and
 * are copied to the config for the input bar. Every selection, whether from a hot row, the custom
 * row or updateCustomTopicView(), ends in showCustomTopic(), which records the topic and reloads
 * the table so cellForRow() marks matching rows.
 */
#include "room_panels/ZunoLiveTopicView.h"

#include "model/ZunoError.h"
#include "model/ZunoLiveConfig.h"
#include "model/ZunoServiceHosts.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ConstraintMaker.h"
#include "request/ZunoApiV2Base.h"
#include "room_panels/ZunoLiveTopicViewCell.h"
#include "room_panels/ZunoPanelKit.h"
#include "service/ZunoNetAccessHelper.h"
#include "uikit/ProgressHUD.h"

namespace {

const char* const kCustomPlaceholder = "请输入自定义话题";

// An absent custom topic and an empty one both come back empty, and every caller treats empty as
// "no custom topic".
std::string storedCustomTopic() {
  return ZunoLiveConfig::sharedConfig().userCustomTopic().value_or("");
}

// The hot topics as the settings keep them for the input bar's check.
void keepTopicsForInputBar(const std::vector<std::string>& topics) {
  // The strings become a base::Value array, the form the config stores.
  base::Value::Array copy(topics.begin(), topics.end());
  ZunoLiveConfig::sharedConfig().setCurrentTopicArray(base::Value(std::move(copy)));
}

}  // namespace

std::shared_ptr<ZunoLiveTopicView> ZunoLiveTopicView::make(uint64_t direction) {
  auto view = std::make_shared<ZunoLiveTopicView>(direction);
  view->setUp();
  view->createCustomRow();
  view->createTableView();
  view->requestTopicList();
  const std::string custom = storedCustomTopic();
  // The constructor read the current topic from the config. If it equals a non-empty custom topic,
  // the custom row starts marked; a hot topic with the same text is marked too once the list
  // arrives.
  if (!custom.empty() && view->selectTopic_ == custom)
    view->showCustomTopic(true, custom);
  return view;
}

ZunoLiveTopicView::ZunoLiveTopicView(uint64_t direction)
    : ZunoLiveDockedPanel(direction),
      selectTopic_(ZunoLiveConfig::sharedConfig().currentLiveTopic().value_or("")) {}

std::shared_ptr<ZunoLiveTopicView> ZunoLiveTopicView::self() {
  // This works only once the picker is held by a shared_ptr, as make() ensures; otherwise
  // shared_from_this() throws std::bad_weak_ptr.
  return std::static_pointer_cast<ZunoLiveTopicView>(shared_from_this());
}

void ZunoLiveTopicView::createCustomRow() {
  auto content = contentView();
  auto row = ui::Button::make();
  row->setBackgroundColor(gfx::Color::rgb(10, 5, 6));
  // A tap on the row's body starts typing a custom topic.
  row->addTarget(
      this, [this](ui::Control&, uint32_t) { topicInputClick(); }, ui::ControlEventTouchUpInside);
  content->addSubview(row);
  row->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(content);
    make.right().equalTo(content);
    make.bottom().equalTo(content);
    make.height().equalTo(kCustomRowHeight);
  });

  auto mark = std::make_shared<ui::ImageView>(gfx::Image::named("live_topic_select"));
  mark->setContentMode(ui::ContentMode::Center);
  // The mark stays hidden until showCustomTopic() is called with `custom` true.
  mark->setHidden(true);
  row->addSubview(mark);
  mark->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(row).offset(10);
    make.top().equalTo(row);
    make.bottom().equalTo(row);
    make.width().equalTo(35);
  });

  const std::string custom = storedCustomTopic();
  auto label = std::make_shared<ui::Label>();
  label->setTextColor(gfx::Color::rgb(95, 95, 94));
  label->setHighlightedTextColor(gfx::Color::rgb(0, 166, 252));
  label->setFont(gfx::Font::systemFont(15));
  label->setTextAlignment(gfx::TextAlignment::Left);
  label->setNumberOfLines(0);
  // With no stored custom topic, the row shows the placeholder instead.
  label->setText(custom.empty() ? kCustomPlaceholder : custom);
  row->addSubview(label);
  label->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(mark, ui::LayoutAttribute::Right).offset(5);
    make.right().equalTo(row).offset(-10);
    make.top().equalTo(row).offset(2);
    make.bottom().equalTo(row).offset(-2);
  });

  // A clear button covering the mark column to the left of the label selects the stored custom
  // topic; the rest of the row starts typing.
  auto select = ui::Button::make();
  select->setBackgroundColor(gfx::Color::clearColor());
  select->addTarget(
      this, [this](ui::Control&, uint32_t) { customTopicSelected(); },
      ui::ControlEventTouchUpInside);
  row->addSubview(select);
  select->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(row);
    make.top().equalTo(row);
    make.bottom().equalTo(row);
    make.right().equalTo(label, ui::LayoutAttribute::Left);
  });
  // Kept as weak references; every use goes through an accessor and checks for null.
  inputView_ = row;
  markImageView_ = mark;
  contentLbl_ = label;
  selectBtn_ = select;
}

void ZunoLiveTopicView::createTableView() {
  auto content = contentView();
  auto row = inputView();
  auto table = std::make_shared<ui::TableView>(gfx::Rect{}, ui::TableViewStyle::Grouped);
  table->setBackgroundColor(gfx::Color::clearColor());
  // Automatic row height lets a wrapped topic make its row taller; 44 is only the estimate.
  table->setRowHeight(ui::kTableViewAutomaticDimension);
  table->setEstimatedRowHeight(44);
  table->setShowsVerticalScrollIndicator(true);
  table->setShowsHorizontalScrollIndicator(false);
  table->setMultipleTouchEnabled(false);
  table->setSeparatorInset(gfx::EdgeInsets{0, 45, 0, 0});
  table->registerCell(ZunoLiveTopicViewCell::kReuseIdentifier, [](const std::string& identifier) {
    return std::make_shared<ZunoLiveTopicViewCell>(identifier);
  });
  table->setDataSource(self());
  table->setTableDelegate(self());
  content->addSubview(table);
  table->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(content);
    make.right().equalTo(content);
    make.top().equalTo(content);
    // The table ends where the custom row begins.
    make.bottom().equalTo(row, ui::LayoutAttribute::Top);
  });
  tableView_ = table;
}

void ZunoLiveTopicView::requestTopicList() {
  // The reply may come after the picker is gone, so the picker is held weakly.
  std::weak_ptr<ZunoLiveTopicView> weak = self();
  ZunoNetRequestOptions options;
  options.method = ZunoRequestMethod::PostQuery;
  options.url = ZunoServiceHosts::url(ZunoSite::Live, "Assistant/TopicList");
  // The request option caps the list at kMaxTopics entries.
  options.maxListEntries = kMaxTopics;
  ZunoNetAccessHelper::request(
      options,
      [weak](const ZunoResultPtr& result) {
        // A non-zero code is a refusal: the server's message is shown and nothing is stored. A
        // null result skips this check and fails the array check below.
        if (result && result->mCode().value_or(0) != 0) {
          ProgressHUD::showError(result->mMsg());
          return;
        }
        const base::Value data = result ? result->object()["data"].value() : base::Value();
        // A reply without its list of topics sent wrong data: the anchor hears it as a refusal,
        // not a picker that stays empty for no reason.
        if (!data.isArray()) {
          ProgressHUD::showError(std::string(ZunoError::kDataErrorText));
          return;
        }
        // The picker's list is also what the input bar checks against, even once it has gone.
        if (auto picker = weak.lock()) {
          picker->topicsArrived(data);
          return;
        }
        // When the picker is gone, the list still reaches the config, so the input bar can check
        // against it.
        keepTopicsForInputBar(ZunoPanelKit::textList(data).value_or(std::vector<std::string>{}));
      },
      [](const ZunoErrorPtr& error, const ZunoResultPtr&) {
        ProgressHUD::showError(error ? error->mMsg() : std::nullopt);
      });
}

void ZunoLiveTopicView::topicsArrived(const base::Value& data) {
  // The topics are appended to whatever the list already holds.
  for (const std::string& topic : ZunoPanelKit::textList(data).value_or(std::vector<std::string>{}))
    topicArray_.push_back(topic);
  keepTopicsForInputBar(topicArray_);
  if (auto table = tableView())
    table->reloadData();
}

void ZunoLiveTopicView::showInView() {
  // The flag is set before the base class shows the panel.
  isShowing_ = true;
  ZunoLiveDockedPanel::showInView();
}

void ZunoLiveTopicView::dismiss() {
  isShowing_ = false;
  ZunoLiveDockedPanel::dismiss();
}

void ZunoLiveTopicView::outsideTouched() {
  BASE_DCHECK_MAIN_THREAD();
  // While typing, an outside touch first ends the editing. The base decides through
  // outsideTouchOnlyEndsTyping() whether that is all it does or whether the picker also closes.
  if (isKeyboardShow()) {
    if (auto delegate = delegate_.lock())
      delegate->endKeywordEditing();
    if (outsideTouchOnlyEndsTyping())
      return;
  }
  dismiss();
}

void ZunoLiveTopicView::didSlideOut() {
  if (auto delegate = delegate_.lock())
    delegate->dismissKeywordView();
}

void ZunoLiveTopicView::updateCustomTopicView(const std::string& topic) {
  BASE_DCHECK_MAIN_THREAD();
  // The topic is stored before the row shows it, so customTopicSelected() finds it afterwards.
  ZunoLiveConfig::sharedConfig().setUserCustomTopic(topic);
  if (auto label = contentLbl())
    label->setText(topic);
  showCustomTopic(true, topic);
}

// `custom` only controls the custom row's mark. Hot rows are marked in cellForRow() by equal text,
// so a hot topic that matches the custom one is marked in both places.
void ZunoLiveTopicView::showCustomTopic(bool custom, const std::string& topic) {
  BASE_DCHECK_MAIN_THREAD();
  selectTopic_ = topic;
  ZunoLiveConfig::sharedConfig().setCurrentLiveTopic(topic);
  if (auto label = contentLbl())
    label->setHighlighted(custom);
  if (auto mark = markImageView())
    mark->setHidden(!custom);
  if (auto table = tableView())
    table->reloadData();
}

void ZunoLiveTopicView::topicInputClick() {
  BASE_DCHECK_MAIN_THREAD();
  setKeyboardShow(true);
  if (auto delegate = delegate_.lock())
    delegate->beginEditKeyword();
}

void ZunoLiveTopicView::customTopicSelected() {
  BASE_DCHECK_MAIN_THREAD();
  const std::string custom = storedCustomTopic();
  // Without a stored custom topic, the select button acts like the row and starts typing.
  if (custom.empty()) {
    topicInputClick();
    return;
  }
  auto label = contentLbl();
  // The label's text is preferred; the stored topic is the fallback when the label is gone.
  const std::string text = label ? label->text() : custom;
  if (auto delegate = delegate_.lock())
    delegate->topicDidSelected(text);
  showCustomTopic(true, text);
}

int64_t ZunoLiveTopicView::numberOfRows(ui::TableView&, int64_t) {
  return static_cast<int64_t>(topicArray_.size());
}

std::shared_ptr<ui::TableViewCell> ZunoLiveTopicView::cellForRow(ui::TableView& table,
                                                                 ui::IndexPath indexPath) {
  auto cell = std::dynamic_pointer_cast<ZunoLiveTopicViewCell>(
      table.dequeueReusableCell(ZunoLiveTopicViewCell::kReuseIdentifier, indexPath));
  // A plain empty cell is returned if the dequeued cell is not a topic cell.
  if (!cell)
    return std::make_shared<ui::TableViewCell>();
  const auto row = static_cast<size_t>(indexPath.row);
  // A row beyond the list shows an empty topic, which is marked only if the selected topic is also
  // empty.
  const std::string topic = row < topicArray_.size() ? topicArray_[row] : std::string();
  cell->updateCellContent(topic);
  cell->showHotTopic(topic == selectTopic_);
  cell->setSeparatorInset(gfx::EdgeInsets{0, 45, 0, 0});
  return cell;
}

std::optional<double> ZunoLiveTopicView::heightForHeader(ui::TableView&, int64_t) {
  return kGroupedGap;
}

std::optional<double> ZunoLiveTopicView::heightForFooter(ui::TableView&, int64_t) {
  return kGroupedGap;
}

void ZunoLiveTopicView::didSelectRow(ui::TableView&, ui::IndexPath indexPath) {
  BASE_DCHECK_MAIN_THREAD();
  const auto row = static_cast<size_t>(indexPath.row);
  // A row index beyond the list is ignored and nothing is reported.
  if (row >= topicArray_.size())
    return;
  const std::string topic = topicArray_[row];
  if (auto delegate = delegate_.lock())
    delegate->topicDidSelected(topic);
  // Passing false hides the custom mark, unless showCustomTopic() is later called with true; the
  // chosen hot row is marked on reload.
  showCustomTopic(false, topic);
}
