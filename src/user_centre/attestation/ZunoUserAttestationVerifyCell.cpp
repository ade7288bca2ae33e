/*
 * Builds the SMS-code row on the base editable row. setup adds a blue countdown button with a grey
 * running title colour, and a tap on it calls the action stored by renderCellWithModel with the
 * button itself. fieldLeft moves the base row's text field to the right of the button, and
 * layoutSubviews centres the button vertically at x 80.
 */
#include "user_centre/attestation/ZunoUserAttestationVerifyCell.h"

#include "platform/gfx/Font.h"

std::shared_ptr<ZunoUserAttestationVerifyCell> ZunoUserAttestationVerifyCell::make(
    std::string reuseIdentifier) {
  auto cell = std::make_shared<ZunoUserAttestationVerifyCell>(std::move(reuseIdentifier));
  // The subclass setup calls the base setup first, so the content view and field exist before the
  // button is added.
  cell->setup();
  return cell;
}

ZunoUserAttestationVerifyCell::ZunoUserAttestationVerifyCell(std::string reuseIdentifier)
    : ZunoUserAttestationBaseCell(std::move(reuseIdentifier)) {}

void ZunoUserAttestationVerifyCell::setup() {
  ZunoUserAttestationBaseCell::setup();
  verifyButton_ = ZunoCaptureButton::make({}, 60, 1);
  verifyButton_->setRuningTitleColor(gfx::Color::whiteColor(), gfx::Color::rgb(210, 213, 217));
  verifyButton_->setTitle("获取");
  verifyButton_->setTitleColor(gfx::Color::whiteColor());
  verifyButton_->setBackgroundColor(gfx::Color::rgb(13, 183, 246));
  verifyButton_->titleLabel()->setFont(gfx::Font::systemFont(14));
  verifyButton_->setCornerRadius(15);
  verifyButton_->setBorderWidth(0);
  verifyButton_->setBorderColor(gfx::Color::clearColor());
  verifyButton_->setClipsToBounds(true);
  // The action is read at tap time, so a later renderCellWithModel on a reused cell changes what
  // the tap runs.
  verifyButton_->addAction(
      [this](ui::Control&, uint32_t) {
        if (action_)
          action_(verifyButton_);
      },
      ui::ControlEventTouchUpInside);
  contentView()->addSubview(verifyButton_);
}

void ZunoUserAttestationVerifyCell::renderCellWithModel(const ZunoUserAttestationModel& model,
                                                        Action verifyAction) {
  ZunoUserAttestationBaseCell::renderCellWithModel(model);
  if (verifyAction)
    action_ = std::move(verifyAction);
}

double ZunoUserAttestationVerifyCell::fieldLeft() const {
  // The button starts 20 left of the title's right edge (100) and is 60 wide.
  return 80 + 60 + 20;
}

void ZunoUserAttestationVerifyCell::layoutSubviews() {
  ZunoUserAttestationBaseCell::layoutSubviews();
  double centreY = contentView()->bounds().size.height / 2;
  // The 30-high button sits at centreY - 15; for example, a 44-high row puts it at y 7.
  verifyButton_->setFrame({80, centreY - 15, 60, 30});
}
