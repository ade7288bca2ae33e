#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "room_panels/ZunoLiveDockedPanel.h"
#include "room_panels/ZunoLiveTopicDelegate.h"

// The topic picker: the live site's hot topics ("Assistant/TopicList", fetched once per picker)
// above one custom-topic row that the anchor types into the room's input bar and that is kept
// across launches (`userCustomTopic`). Selecting a topic tells the delegate to put it on the
// stream and marks it; the picker stays open. The topic marked is `currentLiveTopic`; a hot topic
// and the custom row are both marked when their texts are equal.
//
// The reply's "data" list gives the topics: text elements as they are, numbers as their text,
// anything else skipped. The list is also copied to `currentTopicArray`, against which the input
// bar refuses a custom topic. A failed request shows the server's message, or the words of its
// error (ZunoError::kDataErrorText for a reply that cannot be read); a reply without a list
// shows ZunoError::kDataErrorText and lists nothing. The custom row works either way.
//
// Sliding, fading and the outside touches as in ZunoLiveDockedPanel: a tap or swipe outside
// the panel closes the picker, or ends the typing while the keyboard is up. Made with make();
// main thread only.
class ZunoLiveTopicView : public ZunoLiveDockedPanel,
                          public ui::TableViewDataSource,
                          public ui::TableViewDelegate {
 public:
  static constexpr double kCustomRowHeight = 55;
  // Hot topics kept of the site's list, the rest dropped while the reply is read: the picker
  // shows a few screens of them, and the input bar checks a title against the same list.
  static constexpr size_t kMaxTopics = 100;

  static std::shared_ptr<ZunoLiveTopicView> make(uint64_t direction);
  explicit ZunoLiveTopicView(uint64_t direction);
  std::string className() const override { return "ZunoLiveTopicView"; }

  void setDelegate(std::weak_ptr<ZunoLiveTopicDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void showInView();
  void dismiss();
  // Stores `topic` as the custom topic, shows it in the custom row and selects it.
  void updateCustomTopicView(const std::string& topic);
  // Makes `topic` the selected and current topic; marks the custom row when `custom`.
  void showCustomTopic(bool custom, const std::string& topic);
  void requestTopicList();

  void topicInputClick();
  void customTopicSelected();

  const std::vector<std::string>& topicArray() const { return topicArray_; }
  const std::string& selectTopic() const { return selectTopic_; }
  bool isShowing() const { return isShowing_; }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<ui::Button> inputView() const { return inputView_.lock(); }
  std::shared_ptr<ui::Button> selectBtn() const { return selectBtn_.lock(); }
  std::shared_ptr<ui::ImageView> markImageView() const { return markImageView_.lock(); }
  std::shared_ptr<ui::Label> contentLbl() const { return contentLbl_.lock(); }
  // The custom row, which shows the custom topic.
  std::shared_ptr<ui::View> typingRow() const override { return inputView(); }

  // ui::TableViewDataSource / ui::TableViewDelegate
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForHeader(ui::TableView& table, int64_t section) override;
  std::optional<double> heightForFooter(ui::TableView& table, int64_t section) override;
  void didSelectRow(ui::TableView& table, ui::IndexPath indexPath) override;

 protected:
  void outsideTouched() override;
  void didSlideOut() override;

 private:
  void createCustomRow();
  void createTableView();
  void topicsArrived(const base::Value& data);
  std::shared_ptr<ZunoLiveTopicView> self();

  std::weak_ptr<ZunoLiveTopicDelegate> delegate_;
  std::vector<std::string> topicArray_;
  std::string selectTopic_;
  bool isShowing_ = false;
  std::weak_ptr<ui::TableView> tableView_;
  std::weak_ptr<ui::Button> inputView_;
  std::weak_ptr<ui::Button> selectBtn_;
  std::weak_ptr<ui::ImageView> markImageView_;
  std::weak_ptr<ui::Label> contentLbl_;
};
