/*
 * Builds the status page once, in make(): a light grey background, a status image, a centred
 * status label and a hidden tip label, then fills the image and text by status. layoutSubviews
 * places them top-down from the screen and the view's width. The image's top depends on the
 * screen, the status label's bottom sits 52 below the image, and the tip starts 30 below that.
 * Statuses other than 0 and 1 leave the image empty and the label without text.
 */
#include "user_centre/attestation/ZunoAttestationStatusView.h"

#include <algorithm>

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"

namespace {
const gfx::Color kTextGrey = gfx::Color::rgb(115, 122, 128);

// Compares the screen's longer side rather than its width, so the answer is the same in either
// orientation; only a longer side of exactly 568 counts.
bool isSmallPhone() {
  auto size = ui::Screen::main().bounds().size;
  return std::max(size.width, size.height) == 568;
}
}  // namespace

std::shared_ptr<ZunoAttestationStatusView> ZunoAttestationStatusView::make(int64_t status) {
  auto view = std::make_shared<ZunoAttestationStatusView>();
  view->setUpByStatus(status);
  return view;
}

void ZunoAttestationStatusView::setUpByStatus(int64_t status) {
  setBackgroundColor(gfx::Color::rgb(247, 247, 246));
  statusIV_ = std::make_shared<ui::ImageView>();
  addSubview(statusIV_);
  statusLabel_ = std::make_shared<ui::Label>();
  statusLabel_->setFont(gfx::Font::systemFont(18));
  statusLabel_->setTextColor(kTextGrey);
  statusLabel_->setTextAlignment(gfx::TextAlignment::Center);
  addSubview(statusLabel_);
  // The tip label must exist before the status branch, since status 0 unhides it.
  addTipLabel();
  if (status == 0) {
    statusIV_->setImage(gfx::Image::named("user_checking"));
    statusLabel_->setText("认证审核中");
    tipLabel_->setHidden(false);
  } else if (status == 1) {
    statusIV_->setImage(gfx::Image::named("user_check_passed"));
    statusLabel_->setText("审核成功");
  }
}

void ZunoAttestationStatusView::addTipLabel() {
  tipLabel_ = std::make_shared<ui::Label>();
  tipLabel_->setText("如果审核过程中有什么问题，请联系客服人员");
  tipLabel_->setTextColor(kTextGrey);
  tipLabel_->setFont(gfx::Font::systemFont(16));
  tipLabel_->setNumberOfLines(0);
  tipLabel_->setTextAlignment(gfx::TextAlignment::Center);
  tipLabel_->setHidden(true);
  addSubview(tipLabel_);
}

void ZunoAttestationStatusView::layoutSubviews() {
  ui::View::layoutSubviews();
  double w = bounds().size.width;
  // Example: a 320-wide view on a screen whose longer side is 568 puts the image at x 42.5, top
  // 157; its square ends at 392, so the status label's bottom lands at 444 and the tip starts at
  // 474.
  double top = isSmallPhone() ? 157 : 185;
  statusIV_->setFrame({(w - 235) / 2, top, 235, 235});
  gfx::Size statusSize = statusLabel_->sizeThatFits({w, 100});
  double statusBottom = top + 235 + 52;
  statusLabel_->setFrame({(w - statusSize.width) / 2, statusBottom - statusSize.height,
                          statusSize.width, statusSize.height});
  // 10 inside on the left, and on the right as well (either way the label is centred).
  double tipWidth = w - 20;
  // With numberOfLines 0 and an effectively unbounded height, the tip wraps to as many lines as
  // the width needs; only the fitted height is used.
  gfx::Size tipSize = tipLabel_->sizeThatFits({tipWidth, 1e6});
  tipLabel_->setFrame({10, statusBottom + 30, tipWidth, tipSize.height});
}
