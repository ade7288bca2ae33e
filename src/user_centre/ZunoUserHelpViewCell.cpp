/*
 * Builds and lays out a titled row with a right-hand arrow image. make() constructs the cell and
 * then adds both subviews, so cells built through make() are complete; the title is set later
 * through updateCellTitle, and layoutSubviews places both subviews from the content view's current
 * size.
 */
#include "user_centre/ZunoUserHelpViewCell.h"

#include "platform/ui/Screen.h"
#include "user_centre/ZunoUserInfoKit.h"

std::shared_ptr<ZunoUserHelpViewCell> ZunoUserHelpViewCell::make(std::string reuseIdentifier) {
  auto cell = std::make_shared<ZunoUserHelpViewCell>(std::move(reuseIdentifier));
  cell->createContentView();
  return cell;
}

ZunoUserHelpViewCell::ZunoUserHelpViewCell(std::string reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, std::move(reuseIdentifier)) {}

void ZunoUserHelpViewCell::createContentView() {
  tilteLbl_ = ZunoUserInfoKit::label(15, gfx::Color::rgb(93, 101, 113));
  // Clip cuts a long title at the label's edge instead of adding an ellipsis.
  tilteLbl_->setLineBreakMode(gfx::LineBreakMode::Clip);
  contentView()->addSubview(tilteLbl_);
  arrow_ = std::make_shared<ui::ImageView>(
      gfx::Image::named("share_arrow_next", ui::Screen::main().scale()));
  contentView()->addSubview(arrow_);
}

void ZunoUserHelpViewCell::updateCellTitle(const std::string& title) {
  tilteLbl_->setText(title);
}

void ZunoUserHelpViewCell::layoutSubviews() {
  ui::TableViewCell::layoutSubviews();
  auto content = contentView()->bounds().size;
  // The title starts 27 points in, spans half the content width and takes the full row height.
  tilteLbl_->setFrame({27, 0, content.width / 2, content.height});
  // If the image did not load, an 8 by 13 box still reserves the arrow's place. For example, with
  // a 375 by 44 content view, that box lands at x 352 and y 15.5.
  gfx::Size arrow = arrow_->image() ? arrow_->image()->size() : gfx::Size{8, 13};
  arrow_->setFrame({content.width - 15 - arrow.width, (content.height - arrow.height) / 2,
                    arrow.width, arrow.height});
}
