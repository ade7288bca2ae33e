/*
 * Builds two photo buttons, two sample images and four caption labels once in setup(), then lays
 * them out as a two-by-two grid. Column width follows the view's width and row height its height.
 * A tap goes from a button's touch-up action through onButton to the block set by
 * setSelectButtonAction, with the button's tag. getViewHeight derives from the screen width the
 * height that gives each picture its intended proportion.
 */
#include "user_centre/attestation/ZunoUserAttestationCardView.h"

#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"

std::shared_ptr<ZunoUserAttestationCardView> ZunoUserAttestationCardView::make(
    const gfx::Rect& frame) {
  auto view = std::make_shared<ZunoUserAttestationCardView>(frame);
  view->setup();
  return view;
}

ZunoUserAttestationCardView::ZunoUserAttestationCardView(const gfx::Rect& frame)
    : ui::View(frame) {}

void ZunoUserAttestationCardView::setup() {
  backSample_ = std::make_shared<ui::ImageView>(gfx::Image::named("att_card_sample_back"));
  addSubview(backSample_);
  frontSample_ = std::make_shared<ui::ImageView>(gfx::Image::named("att_card_sample"));
  addSubview(frontSample_);
  // The action holds its button weakly, so a button is not kept alive by its own action, and a tap
  // on a button already gone does nothing.
  auto makeButton = [this](int64_t tag) {
    auto button = ui::Button::make();
    button->setBackgroundImage(gfx::Image::named("att_card_bg"));
    // A chosen photo fills its slot, whatever its own size, and shows whole.
    button->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Fill);
    button->setContentVerticalAlignment(ui::ContentVerticalAlignment::Fill);
    button->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
    button->setTag(tag);
    std::weak_ptr<ui::Button> weakButton = button;
    button->addAction(
        [this, weakButton](ui::Control&, uint32_t) {
          if (auto b = weakButton.lock())
            onButton(b);
        },
        ui::ControlEventTouchUpInside);
    addSubview(button);
    return button;
  };
  backButton_ = makeButton(1);
  frontButton_ = makeButton(0);
  // The caption order matches the views array in layoutSubviews (front photo, front sample, back
  // photo, back sample), so caption i sits above views[i].
  for (const char* text : {"正面照", "示例", "反面照", "示例"}) {
    auto label = std::make_shared<ui::Label>();
    label->setText(text);
    label->setFont(gfx::Font::systemFont(12));
    label->setTextColor(gfx::Color::rgb(94, 101, 112));
    addSubview(label);
    titles_.push_back(label);
  }
}

void ZunoUserAttestationCardView::setSelectButtonAction(SelectAction action) {
  if (action)
    selectedAction_ = std::move(action);
}

void ZunoUserAttestationCardView::onButton(const std::shared_ptr<ui::Button>& button) {
  // With no block set, taps are ignored.
  if (selectedAction_)
    selectedAction_(button, button->tag());
}

double ZunoUserAttestationCardView::getViewHeight() {
  double w = ui::Screen::main().bounds().size.width;
  // Example: a 375-wide screen gives (375 - 75) / 2 / 1.7, about 88.24 per picture, plus 20 for
  // each caption, so 2 x 108.24 + 37, about 253.5.
  return 2 * ((w - 75) / 2 / 1.7 + 20) + 37;
}

void ZunoUserAttestationCardView::layoutSubviews() {
  ui::View::layoutSubviews();
  double w = bounds().size.width;
  double h = bounds().size.height;
  // Column width: margins of 24 on the left, between and on the right take 72 of the width.
  double c = (w - 72) / 2;
  std::shared_ptr<ui::View> views[] = {frontButton_, frontSample_, backButton_, backSample_};
  for (int i = 0; i < 4; ++i) {
    int column = i % 2;
    int row = i / 2;
    double x = 24 + column * (c + 24);
    // Each row spans (h - 37) / 2 including its 20-high caption; the second row starts 24 further
    // down, leaving 13 of the 37 below it.
    double labelY = row * ((h - 37) / 2 + 24);
    titles_[static_cast<size_t>(i)]->setFrame({x, labelY, c, 20});
    views[i]->setFrame({x, labelY + 20, c, (h - 37) / 2 - 20});
  }
}
