/*
 * A display row: a type label sized to its text on the left and a detail label after it, both
 * single-line and vertically centred. renderCellWithModel copies the two strings and asks for
 * layout. setAccessoryImageIsShow adds or removes the down-arrow accessory. layoutSubviews gives
 * the detail label whatever width is left after the type label.
 */
#include "user_centre/attestation/ZunoUserAttestationNormalCell.h"

#include <algorithm>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ImageView.h"

std::shared_ptr<ZunoUserAttestationNormalCell> ZunoUserAttestationNormalCell::make(
    std::string reuseIdentifier) {
  auto cell = std::make_shared<ZunoUserAttestationNormalCell>(std::move(reuseIdentifier));
  cell->setup();
  return cell;
}

ZunoUserAttestationNormalCell::ZunoUserAttestationNormalCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void ZunoUserAttestationNormalCell::setup() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  typeLabel_ = std::make_shared<ui::Label>();
  typeLabel_->setTextColor(gfx::Color::rgb(58, 58, 58));
  typeLabel_->setFont(gfx::Font::systemFont(16));
  typeLabel_->setNumberOfLines(1);
  contentView()->addSubview(typeLabel_);
  detailLabel_ = std::make_shared<ui::Label>();
  detailLabel_->setTextColor(gfx::Color::rgb(132, 140, 154));
  detailLabel_->setFont(gfx::Font::systemFont(16));
  detailLabel_->setNumberOfLines(1);
  contentView()->addSubview(detailLabel_);
}

void ZunoUserAttestationNormalCell::renderCellWithModel(
    const ZunoUserAttestationNormalModel& model) {
  typeLabel_->setText(model.typeString);
  detailLabel_->setText(model.detailString);
  // The frames follow the text widths, so new text needs a layout pass to resize the labels.
  setNeedsLayout();
}

void ZunoUserAttestationNormalCell::setAccessoryImageIsShow(bool show) {
  // A new image view is made each time the arrow is shown; hiding leaves no accessory at all.
  if (show)
    setAccessoryView(std::make_shared<ui::ImageView>(gfx::Image::named("att_direction_down")));
  else
    setAccessoryView(nullptr);
}

void ZunoUserAttestationNormalCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  auto content = contentView()->bounds();
  double h = content.size.height;
  gfx::Size typeSize = typeLabel_->sizeThatFits({content.size.width, h});
  typeLabel_->setFrame({20, (h - typeSize.height) / 2, typeSize.width, typeSize.height});
  double left = 20 + typeSize.width + 10;
  // Clamped at 0, so a very long type label leaves the detail a zero width rather than a negative
  // one.
  double room = std::max(0.0, content.size.width - 20 - left);
  gfx::Size detailSize = detailLabel_->sizeThatFits({room, h});
  // Example: content 375 wide, type text 64 wide: the detail starts at 94 with 261 of room; a
  // 300-wide detail is cut to 261, a 100-wide one keeps 100.
  detailLabel_->setFrame(
      {left, (h - detailSize.height) / 2, std::min(room, detailSize.width), detailSize.height});
}
