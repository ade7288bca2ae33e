/*
 * A title label and a right-aligned text field on one row. make() builds the subviews through
 * setup() once the cell exists, and renderCellWithModel copies title, placeholder and text from
 * the model. layoutSubviews centres both vertically in a 35-high band. Subclasses move the field's
 * start through fieldLeft().
 */
#include "user_centre/attestation/ZunoUserAttestationBaseCell.h"

#include "platform/gfx/Font.h"

std::shared_ptr<ZunoUserAttestationBaseCell> ZunoUserAttestationBaseCell::make(
    std::string reuseIdentifier) {
  auto cell = std::make_shared<ZunoUserAttestationBaseCell>(std::move(reuseIdentifier));
  // Called after construction, so the cell is already held by a shared_ptr when its subviews are
  // built.
  cell->setup();
  return cell;
}

ZunoUserAttestationBaseCell::ZunoUserAttestationBaseCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void ZunoUserAttestationBaseCell::setup() {
  setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setFont(gfx::Font::systemFont(16));
  titleLabel_->setTextColor(gfx::Color::rgb(94, 101, 112));
  contentView()->addSubview(titleLabel_);
  contentTextField_ = std::make_shared<ui::TextField>();
  contentTextField_->setFont(gfx::Font::systemFont(16));
  contentTextField_->setTextColor(gfx::Color::rgb(132, 140, 154));
  contentTextField_->setTextAlignment(gfx::TextAlignment::Right);
  contentTextField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  contentView()->addSubview(contentTextField_);
}

void ZunoUserAttestationBaseCell::renderCellWithModel(const ZunoUserAttestationModel& model) {
  titleLabel_->setText(model.title);
  contentTextField_->setPlaceholder(model.placeholder);
  // The form learns a field's text when its editing ends: until then what is being typed is
  // newer than the model, and a redraw of the form must not put the old text back.
  if (contentTextField_->isEditing())
    return;
  contentTextField_->setText(model.text);
}

double ZunoUserAttestationBaseCell::fieldLeft() const {
  // 120: a 20 margin, the 80-wide title and a 20 gap.
  return 20 + 80 + 20;
}

void ZunoUserAttestationBaseCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  auto content = contentView()->bounds();
  double centreY = content.size.height / 2;
  titleLabel_->setFrame({20, centreY - 17.5, 80, 35});
  double left = fieldLeft();
  // Example: content 375 wide, 50 high: the title sits at (20, 7.5, 80, 35) and the field at (120,
  // 7.5, 235, 35), ending 20 from the right edge.
  contentTextField_->setFrame({left, centreY - 17.5, content.size.width - 20 - left, 35});
}
