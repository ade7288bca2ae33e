/*
 * Stacks a title, the card view and the requirement view from top to bottom; make() builds them
 * through setup() after construction. renderWithCardTypeIndex passes the chosen ID type to the
 * requirement view, and setSelectImageAction hands the photo-tap block to the card view.
 * cellHeight can be read before any layout, since both views report their heights statically.
 */
#include "user_centre/attestation/ZunoUserAttestationCardCell.h"

#include "platform/gfx/Font.h"

std::shared_ptr<ZunoUserAttestationCardCell> ZunoUserAttestationCardCell::make(
    std::string reuseIdentifier) {
  auto cell = std::make_shared<ZunoUserAttestationCardCell>(std::move(reuseIdentifier));
  cell->setup();
  return cell;
}

ZunoUserAttestationCardCell::ZunoUserAttestationCardCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void ZunoUserAttestationCardCell::setup() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setText("上传证件");
  titleLabel_->setFont(gfx::Font::systemFont(16));
  titleLabel_->setTextColor(gfx::Color::rgb(128, 128, 128));
  contentView()->addSubview(titleLabel_);
  cardView_ = ZunoUserAttestationCardView::make({0, 0, 100, 100});
  cardView_->setBackgroundColor(gfx::Color::clearColor());
  contentView()->addSubview(cardView_);
  requireView_ = ZunoUserAttestationRequireView::make({0, 0, 100, 100});
  contentView()->addSubview(requireView_);
}

double ZunoUserAttestationCardCell::cellHeight() {
  // Matches layoutSubviews: the card view starts at 72 and the requirement view right under it, so
  // 2 of the 74 remain below.
  return ZunoUserAttestationCardView::getViewHeight() + 74 +
         ZunoUserAttestationRequireView::getViewHeight();
}

void ZunoUserAttestationCardCell::renderWithCardTypeIndex(int64_t index) {
  requireView_->setCaptureIndex(index);
}

void ZunoUserAttestationCardCell::setSelectImageAction(
    ZunoUserAttestationCardView::SelectAction action) {
  if (action)
    cardView_->setSelectButtonAction(std::move(action));
}

void ZunoUserAttestationCardCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  double w = contentView()->bounds().size.width;
  titleLabel_->setFrame({20, 20, w - 40, 20});
  double cardHeight = ZunoUserAttestationCardView::getViewHeight();
  // The card view takes the cell's width, while the title and requirement view use the content
  // view's; they differ if the content view is narrower than the cell.
  cardView_->setFrame({0, 72, bounds().size.width, cardHeight});
  requireView_->setFrame({0, 72 + cardHeight, w, ZunoUserAttestationRequireView::getViewHeight()});
}
