#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/Value.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"
#include "room_panels/ZunoLiveDockedPanel.h"
#include "room_panels/ZunoLiveKeywordDelegate.h"

// The room's shield keyword panel: the room's list of keywords that hide a comment, kept on the
// live site. The panel shows the list newest first (the server's order reversed), deletes a
// keyword from its row and adds the keyword the room hands over from its input bar; every
// request answers with the whole list, which replaces the shown one.
//
// Requests are signed POSTs to the configured live host ("mhand/Assistant/getShieldKeyword",
// "setShieldKeyword" with "roomId", "keyword" and "type" "1" add / "0" delete). Only the reply
// to the latest request is applied, so an old reply cannot overwrite a newer list. A reply whose
// "data" is not a list leaves the shown list as it was; list elements that are not texts are
// skipped (numbers are shown as their text). A failed request shows the error HUD with the
// server's message and changes nothing.
//
// The panel's frame, sliding and fading are those of ZunoLiveDockedPanel. A tap or swipe on
// the clear part dismisses the panel, or ends the typing while the keyboard is up. Made with
// make(); main thread only.
class ZunoLiveKeywordView : public ZunoLiveDockedPanel,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate {
 public:
  static std::shared_ptr<ZunoLiveKeywordView> make(uint64_t direction);
  explicit ZunoLiveKeywordView(uint64_t direction);
  std::string className() const override { return "ZunoLiveKeywordView"; }

  void setDelegate(std::weak_ptr<ZunoLiveKeywordDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  // type "1" adds `keyword`, "0" deletes it.
  void requestUpdateKeyword(const std::string& keyword, const std::string& type);

  void keyWordInputClick();
  void tapView();
  void swipView();

  const std::vector<std::string>& keywordArray() const { return keywordArray_; }
  std::shared_ptr<ui::TableView> tableView() const { return tableView_.lock(); }
  std::shared_ptr<ui::ImageView> backView() const { return backView_.lock(); }
  std::shared_ptr<ui::Label> tipLbl() const { return tipLbl_.lock(); }
  // The button of the input row.
  std::shared_ptr<ui::View> inputButton() const { return inputButton_.lock(); }
  // The input row.
  std::shared_ptr<ui::View> typingRow() const override { return backView(); }

  // ui::TableViewDataSource / ui::TableViewDelegate
  int64_t numberOfRows(ui::TableView& table, int64_t section) override;
  std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table,
                                                ui::IndexPath indexPath) override;
  std::optional<double> heightForHeader(ui::TableView& table, int64_t section) override;
  std::optional<double> heightForFooter(ui::TableView& table, int64_t section) override;

 protected:
  void outsideTouched() override;
  void didSlideOut() override;

 private:
  void createInputKeyView();
  void createTipView();
  void createTableView();
  void requestShieldKeyword();
  void send(const std::string& path, base::Value::Dictionary params);
  void replyArrived(uint64_t request, const base::Value& data);
  std::shared_ptr<ZunoLiveKeywordView> self();

  std::weak_ptr<ZunoLiveKeywordDelegate> delegate_;
  std::vector<std::string> keywordArray_;
  uint64_t latestRequest_ = 0;
  std::weak_ptr<ui::ImageView> backView_;
  std::weak_ptr<ui::View> inputButton_;
  std::weak_ptr<ui::Label> tipLbl_;
  std::weak_ptr<ui::TableView> tableView_;
};
