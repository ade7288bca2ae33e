/*
 * Builds the keyword row's delete button and wrapping label once in the constructor, fills the
 * label per row in updateCellContent, and turns a delete tap into a call of keywordCellBlock with
 * the label's current text.
 */
#include "iPhone/Live/Panels/ZunoKeywordViewCell.h"

#include "platform/gfx/Image.h"
#include "platform/ui/ConstraintMaker.h"
#include "platform/ui/TableViewCellContentView.h"

ZunoKeywordViewCell::ZunoKeywordViewCell(const std::string& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {
  // The views are built before the backgrounds are cleared; both the content view and the cell are
  // made clear so the table's own background shows through.
  createCellContent();
  contentView()->setBackgroundColor(gfx::Color::clearColor());
  setBackgroundColor(gfx::Color::clearColor());
}

void ZunoKeywordViewCell::createCellContent() {
  auto content = contentView();
  auto button = ui::Button::make();
  button->setImage(gfx::Image::named("live_keyword_delete"));
  // The handler reads the label at tap time, so a reused cell reports whichever keyword it shows
  // at that moment.
  button->addTarget(this, [this](ui::Control&, uint32_t) { deleteBtnClick(); },
                    ui::ControlEventTouchUpInside);
  content->addSubview(button);
  button->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(content).offset(10);
    make.top().equalTo(content);
    make.bottom().equalTo(content);
    make.width().equalTo(35);
  });

  auto label = std::make_shared<ui::Label>();
  label->setTextColor(gfx::Color::whiteColor());
  label->setFont(gfx::Font::systemFont(15));
  label->setTextAlignment(gfx::TextAlignment::Left);
  // Zero lines lets the keyword wrap, and the label's top and bottom insets below tie the row's
  // height to the text.
  label->setNumberOfLines(0);
  content->addSubview(label);
  label->makeConstraints([&](ui::ConstraintMaker& make) {
    make.left().equalTo(button, ui::LayoutAttribute::Right).offset(5);
    make.right().equalTo(content).offset(-10);
    make.top().equalTo(content).offset(10);
    make.bottom().equalTo(content).offset(-10);
  });
  // The fields are weak, so the accessors lock them and may yield null; the update and tap paths
  // both check for that.
  deleteBtn_ = button;
  contentLbl_ = label;
}

void ZunoKeywordViewCell::updateCellContent(const std::string& keyword) {
  if (auto label = contentLbl())
    label->setText(keyword);
}

void ZunoKeywordViewCell::deleteBtnClick() {
  auto label = contentLbl();
  if (keywordCellBlock && label)
    keywordCellBlock(label->text());
}
