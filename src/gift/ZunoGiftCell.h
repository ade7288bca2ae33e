#pragma once

#include <memory>
#include <string>

#include "gift/ZunoComboCountView.h"
#include "gift/ZunoGiftCellDelegate.h"
#include "gift/ZunoGiftLabel.h"
#include "gift/ZunoGiftModel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"

// One gift row, 76 points high: the gift picture, the line "<sender> 赠 <gift>" on its name
// background, and the count: a plain blue "x3", or for a combo a white "x 3" with the popping
// combo counter. A cell without a sender (the table's placeholders) is hidden.
//
// The row's 5 s timer is kept by the delegate under the row's model (see ZunoGiftCellDelegate);
// the cell's timer calls act on the model it shows. Main thread only.
class ZunoGiftCell : public ui::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "GIFT_CELL_REUSE_ID";
  static constexpr double kRowHeight = 76;
  static constexpr double kTilt = -0.13962634;  // -8 degrees
  static constexpr gfx::Color kSenderLinePink = gfx::Color::rgb(243, 120, 157);
  static constexpr gfx::Color kCountBlue = gfx::Color::rgb(4, 182, 241);

  explicit ZunoGiftCell(const std::string& reuseIdentifier = kReuseIdentifier);
  std::string className() const override { return "ZunoGiftCell"; }

  const std::shared_ptr<ZunoGiftModel>& giftModel() const { return giftModel_; }
  std::shared_ptr<ZunoGiftCellDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ZunoGiftCellDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  // Shows a gift model (placeholders and nameless gifts hide the cell).
  void updateCellContent(const std::shared_ptr<ZunoGiftModel>& model);
  // Pops the combo counter to the count (a number or a text) and restarts the row's timer.
  void updateComboWithCount(const base::Value& count);
  void addTimer();
  void invalidateTimer();
  // The row's timer ended: tells the delegate with the model shown.
  void deleteCombo();

  // Views and shown texts, for the table and tests.
  std::shared_ptr<ui::ImageView> giftImageView() const { return giftImageView_; }
  std::shared_ptr<ui::Label> usernameLabel() const { return usernameLabel_; }
  std::shared_ptr<ui::ImageView> nameBackgroundView() const { return nameBackgroundView_; }
  std::shared_ptr<ZunoGiftLabel> countLabel() const { return countLabel_; }
  std::shared_ptr<ui::Label> comboCountLabel() const { return comboCountLabel_; }
  std::shared_ptr<ZunoComboCountView> combo() const { return combo_; }
  const std::string& imageUrl() const { return imageUrl_; }
  const std::string& username() const { return username_; }
  const std::string& giftCount() const { return giftCount_; }
  const std::string& comboCount() const { return comboCount_; }

  // The sender line: the whole text pink, the sender's part white.
  static gfx::AttributedString senderLine(const std::string& sender, const std::string& giftName);

 private:
  void buildSubviews();
  void setUsername(const std::string& username);
  void setGiftCount(const std::string& count);
  void placeCombo();

  std::shared_ptr<ZunoGiftModel> giftModel_;
  std::weak_ptr<ZunoGiftCellDelegate> delegate_;
  std::string imageUrl_;
  std::string giftName_;
  std::string username_;
  std::string giftCount_;
  std::string comboCount_;
  std::shared_ptr<ui::ImageView> giftImageView_;
  std::shared_ptr<ui::Label> usernameLabel_;
  std::shared_ptr<ui::ImageView> nameBackgroundView_;
  std::shared_ptr<ZunoGiftLabel> countLabel_;
  std::shared_ptr<ui::Label> comboCountLabel_;
  std::shared_ptr<ZunoComboCountView> combo_;
};
