/*
 * Builds a table row whose content view holds a delete button at the left and a wrapping keyword
 * label after it, and sizes the row to the label's text. make() constructs the cell, then
 * createCellContent() adds both views and keeps only weak references to them. layoutSubviews() and
 * sizeThatFits() both take the label width from labelWidth(), so the measured height matches the
 * width the label is laid out at. A delete tap goes through deleteBtnClick() to the block, with
 * the label's current text.
 */
#include "room_panels/ZunoKeywordViewCell.h"

#include <algorithm>

#include "platform/base/WeakBind.h"
#include "room_panels/ZunoLiveRoomKit.h"

namespace {

constexpr double kButtonLeft = 10;
constexpr double kButtonWidth = 35;
constexpr double kGap = 5;
constexpr double kRight = 10;
constexpr double kVertical = 10;

// Width left for the label after the fixed columns: a 320-pt content view leaves 320 − 10 − 35 − 5
// − 10 = 260; the result is never negative.
double labelWidth(double contentWidth) {
  return std::max(0.0, contentWidth - kButtonLeft - kButtonWidth - kGap - kRight);
}

}  // namespace

std::shared_ptr<ZunoKeywordViewCell> ZunoKeywordViewCell::make(std::string reuseIdentifier) {
  auto cell = std::make_shared<ZunoKeywordViewCell>(std::move(reuseIdentifier));
  // Runs after construction because the button's target binds shared_from_this(), which needs a
  // shared_ptr that already owns the cell.
  cell->createCellContent();
  cell->contentView()->setBackgroundColor(gfx::Color::clearColor());
  cell->setBackgroundColor(gfx::Color::clearColor());
  return cell;
}

ZunoKeywordViewCell::ZunoKeywordViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void ZunoKeywordViewCell::createCellContent() {
  auto button = ui::Button::make();
  button->setImage(ZunoLiveRoomKit::image("live_keyword_delete"));
  button->addTarget(
      this,
      base::bindWeak(
          std::weak_ptr<ZunoKeywordViewCell>(
              std::static_pointer_cast<ZunoKeywordViewCell>(shared_from_this())),
          [](ZunoKeywordViewCell& cell, ui::Control&, uint32_t) { cell.deleteBtnClick(); }),
      ui::ControlEventTouchUpInside);
  contentView()->addSubview(button);
  deleteBtn_ = button;
  auto label = ZunoLiveRoomKit::label(gfx::Font::systemFont(15), gfx::Color::whiteColor());
  label->setNumberOfLines(0);
  contentView()->addSubview(label);
  contentLbl_ = label;
}

void ZunoKeywordViewCell::updateCellContent(const std::string& keyword) {
  if (auto label = contentLbl()) {
    label->setText(keyword);
    setNeedsLayout();
  }
}

void ZunoKeywordViewCell::deleteBtnClick() {
  auto label = contentLbl();
  // Nothing is reported when no block is set or the label is gone.
  if (keywordCellBlock_ && label)
    keywordCellBlock_(label->text());
}

gfx::Size ZunoKeywordViewCell::sizeThatFits(gfx::Size size) const {
  auto label = contentLbl_.lock();
  // With no label the row is only its 20 pt of padding; a single 18-pt line of text gives 38.
  const double text = label ? label->sizeThatFits({labelWidth(size.width), 1e6}).height : 0;
  return {size.width, text + 2 * kVertical};
}

void ZunoKeywordViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  const auto content = contentView()->bounds().size;
  if (auto button = deleteBtn())
    button->setFrame({kButtonLeft, 0, kButtonWidth, content.height});
  if (auto label = contentLbl())
    label->setFrame({kButtonLeft + kButtonWidth + kGap, kVertical, labelWidth(content.width),
                     std::max(0.0, content.height - 2 * kVertical)});
}
