/*
 * Lays a translucent strip along the bottom edge of a header and resizes it to fit each message.
 * attach builds the bar and its hidden label, adds it to the header and places it at the empty
 * height. showMessage fills and shows the label, measures the text and places the bar again. place
 * does nothing until the bar has a superview.
 */
#include "user_centre/ZunoCoverToastBar.h"

#include "platform/base/SequenceChecker.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"
#include "uikit/ZunoStringExtension.h"
#include "user_centre/ZunoUserInfoKit.h"

std::shared_ptr<ZunoCoverToastBar> ZunoCoverToastBar::attach(ui::View& header,
                                                             double maxTextWidth) {
  auto bar = std::make_shared<ZunoCoverToastBar>();
  bar->setBackgroundColor(gfx::Color::rgb(12, 179, 248, 0.7));
  bar->label_ = ZunoUserInfoKit::label(15, gfx::Color::whiteColor(), gfx::TextAlignment::Right);
  bar->label_->setNumberOfLines(0);
  bar->label_->setPreferredMaxLayoutWidth(maxTextWidth);
  bar->label_->setHidden(true);
  bar->addSubview(bar->label_);
  header.addSubview(bar);
  // Comes after the header's addSubview, since place reads the header's bounds.
  bar->place(kEmptyHeight);
  return bar;
}

void ZunoCoverToastBar::place(double height) {
  auto header = superview();
  if (!header)
    return;
  auto size = header->bounds().size;
  // Anchored to the header's bottom edge. A 375 × 200 header at height 25 gives the bar {0, 175,
  // 375, 25} and the label {4, 0, 367, 22.5}.
  setFrame({0, size.height - height, size.width, height});
  label_->setFrame({4, 0, size.width - 8, height - 2.5});
}

void ZunoCoverToastBar::showMessage(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  label_->setText(text);
  label_->setHidden(false);
  setHidden(false);
  double h = ZunoStringExtension::sizeWithFont(text, gfx::Font::systemFont(15),
                                               ui::Screen::main().bounds().size.width - 8)
                 .height;
  place(h + 5);
}

void ZunoCoverToastBar::setBarHidden(bool hidden) {
  setHidden(hidden);
  label_->setHidden(hidden);
}
