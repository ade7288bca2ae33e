/*
 * Lays out one hot-topic row. On the left is a touch-disabled button holding the selection mark,
 * in a 35-pt column 10 pt from the edge. A wrapping label sits 5 pt to its right, and its 10-pt
 * top and bottom padding sets the row height under automatic sizing. The picker's cellForRow()
 * sets the text with updateCellContent() and then calls showHotTopic(), which turns the mark and
 * the blue highlight on or off together. Cells are reused, so both calls happen on every dequeue.
 */
#include "room_panels/ZunoLiveTopicViewCell.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ConstraintMaker.h"
#include "platform/ui/TableViewCellContentView.h"

ZunoLiveTopicViewCell::ZunoLiveTopicViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
  // No selection style: the chosen topic is shown only by the mark and the blue text.
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  setBackgroundColor(gfx::Color::clearColor());
  auto content = contentView();
  content->setBackgroundColor(gfx::Color::clearColor());

  selectBtn_ = ui::Button::make();
  selectBtn_->setImage(gfx::Image::named("live_topic_select"));
  // The mark button takes no touches; it only shows the image.
  selectBtn_->setUserInteractionEnabled(false);
  selectBtn_->setHidden(true);
  content->addSubview(selectBtn_);
  selectBtn_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(content).offset(10);
    make.top().equalTo(content);
    make.bottom().equalTo(content);
    make.width().equalTo(35);
  });

  contentLbl_ = std::make_shared<ui::Label>();
  contentLbl_->setTextColor(gfx::Color::whiteColor());
  contentLbl_->setHighlightedTextColor(gfx::Color::rgb(0, 166, 252));
  contentLbl_->setFont(gfx::Font::systemFont(15));
  contentLbl_->setTextAlignment(gfx::TextAlignment::Left);
  contentLbl_->setNumberOfLines(0);
  content->addSubview(contentLbl_);
  contentLbl_->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(selectBtn_, ui::LayoutAttribute::Right).offset(5);
    make.right().equalTo(content).offset(-10);
    // The label's 10-pt top and bottom insets are what give a one-line topic its row height.
    make.top().equalTo(content).offset(10);
    make.bottom().equalTo(content).offset(-10);
  });
}

void ZunoLiveTopicViewCell::updateCellContent(const std::string& topic) {
  contentLbl_->setText(topic);
}

void ZunoLiveTopicViewCell::showHotTopic(bool selected) {
  selectBtn_->setHidden(!selected);
  contentLbl_->setHighlighted(selected);
}
