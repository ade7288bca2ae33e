/*
 * Copies a label by building a fresh one from its frame, then setting each view and text property
 * from the source in turn. The copy comes back without a superview.
 */
#include "uikit/ZunoLabelCopy.h"

std::shared_ptr<ui::Label> ZunoLabelCopy::deepClone(const ui::Label& label) {
  auto copy = std::make_shared<ui::Label>(label.frame());
  copy->setBounds(label.bounds());
  copy->setCenter(label.center());
  copy->setTransform(label.transform());
  copy->setAlpha(label.alpha());
  copy->setHidden(label.isHidden());
  copy->setTag(label.tag());
  copy->setBackgroundColor(label.backgroundColor());
  copy->setCornerRadius(label.cornerRadius());
  copy->setBorderWidth(label.borderWidth());
  copy->setBorderColor(label.borderColor());
  copy->setClipsToBounds(label.clipsToBounds());
  copy->setUserInteractionEnabled(label.isUserInteractionEnabled());
  copy->setText(label.text());
  copy->setFont(label.font());
  copy->setTextColor(label.textColor());
  copy->setHighlightedTextColor(label.highlightedTextColor());
  copy->setHighlighted(label.isHighlighted());
  copy->setEnabled(label.isEnabled());
  copy->setTextAlignment(label.textAlignment());
  copy->setNumberOfLines(label.numberOfLines());
  copy->setLineBreakMode(label.lineBreakMode());
  copy->setDrawOptions(label.drawOptions());
  copy->setShadow(label.shadow());
  copy->setPreferredMaxLayoutWidth(label.preferredMaxLayoutWidth());
  // Attributed text is copied only when the source has some, and it is set after the plain text,
  // font and colours so it is applied on top of them.
  if (label.attributedText())
    copy->setAttributedText(label.attributedText());
  return copy;
}
