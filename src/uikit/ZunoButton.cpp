/*
 * The kit's button: per-state borders, cover views for highlight and disabled, corner rounding and
 * a force-touch title swap. Borders are kept in two maps keyed by the state number as text;
 * reloadInputViewsWithState rebuilds the outline view from them. The cover is made lazily and
 * shared by the highlight, disabled and force paths. The highlight and force covers sit below the
 * title, the disabled one on top. pressWithForce and forceChange keep the normal title in
 * tmpTitle_ while the full-force title shows; touchEnd puts it back.
 */
#include "uikit/ZunoButton.h"

#include <algorithm>
#include <cmath>

#include "uikit/ZunoKitSupport.h"

std::shared_ptr<ZunoButton> ZunoButton::buttonWithType(ui::ButtonType) {
  return std::make_shared<ZunoButton>(0);
}

std::shared_ptr<ZunoButton> ZunoButton::zunoButtonWithType(int64_t roundingType) {
  return std::make_shared<ZunoButton>(roundingType);
}

ZunoButton::ZunoButton() : ui::Button(ui::ButtonType::Custom) {
  setUp();
}

ZunoButton::ZunoButton(int64_t roundingType) : ZunoButton() {
  zunobuttonType_ = roundingType;
}

void ZunoButton::setUp() {
  // Reset on every run, so awakeFromNib starts from empty border maps and the default cover
  // colours.
  borderTypeDic_.clear();
  borderColorDic_.clear();
  titleLabel()->setFont(ZunoKitSupport::appFont(12));
  highlightedCoverColor_ = gfx::Color::fromWhite(0, 0.2);
  disabledCoverColor_ = gfx::Color::fromWhite(1, 0.4);
  setClipsToBounds(true);
}

void ZunoButton::awakeFromNib() {
  setUp();
}

void ZunoButton::setZunobuttonType(int64_t type) {
  zunobuttonType_ = type;
  setNeedsLayout();
}

void ZunoButton::setLayerCornerRadius(double radius) {
  layerCornerRadius_ = radius;
  setNeedsLayout();
}

double ZunoButton::layerCornerRadius() {
  // A fixed radius wins over the rounding type. Reading the radius also sets the view's corner
  // radius.
  if (layerCornerRadius_ != 0) {
    setCornerRadius(layerCornerRadius_);
    return layerCornerRadius_;
  }
  const gfx::Rect b = bounds();
  const double shortSide = std::min(b.width(), b.height());
  double radius = 0;
  // For a 100×40 button the capsule gives 20 and the sixth gives about 6.67. Other types answer 0
  // without touching the corner radius.
  if (zunobuttonType_ == RoundingCapsule)
    radius = shortSide * 0.5;
  else if (zunobuttonType_ == RoundingSixth)
    radius = shortSide / 6;
  else
    return 0;
  setCornerRadius(radius);
  return radius;
}

std::shared_ptr<ui::ShapeView> ZunoButton::coverlayer() {
  if (!coverlayer_) {
    coverlayer_ = std::make_shared<ui::ShapeView>(bounds());
    // The cover is a plain tinted area: its colour is the view's background.
    coverlayer_->setFillColor(std::nullopt);
    const double radius = layerCornerRadius();
    if (radius > 0)
      coverlayer_->setCornerRadius(radius);
  }
  return coverlayer_;
}

bool ZunoButton::isCoverAttached() const {
  return coverlayer_ && coverlayer_->superview().get() == this;
}

void ZunoButton::attachCoverBelowTitle() {
  auto cover = coverlayer();
  cover->setFrame(bounds());
  // Placed below the title label so the title stays readable through the tint.
  if (cover->superview().get() != this)
    insertSubviewBelow(cover, titleLabel().get());
}

std::string ZunoButton::stateKey(uint32_t state) {
  // Control states become decimal text; the normal state 0 becomes "0", the key used as the
  // fallback below.
  return std::to_string(state);
}

void ZunoButton::setFontSize(int32_t size) {
  titleLabel()->setFont(ZunoKitSupport::appFont(size));
}

void ZunoButton::setBorderType(int64_t type, uint32_t state) {
  borderTypeDic_[stateKey(state)] = type;
  reloadInputViewsWithState(this->state());
}

void ZunoButton::setBorderColor(std::optional<gfx::Color> color, uint32_t state) {
  if (color)
    borderColorDic_[stateKey(state)] = *color;
  else
    borderColorDic_.erase(stateKey(state));
  reloadInputViewsWithState(this->state());
}

void ZunoButton::setTitle(std::optional<std::string> title, uint32_t state) {
  if (state == kForceTitleState) {
    setMaximumForceTitle(title.value_or(std::string()));
    return;
  }
  ui::Button::setTitle(std::move(title), state);
}

gfx::Path ZunoButton::outline(double inset) const {
  const gfx::Rect b = bounds();
  const double radius = const_cast<ZunoButton*>(this)->layerCornerRadius();
  return gfx::Path::roundedRect(
      {inset / 2, inset / 2, std::max(0.0, b.width() - inset), std::max(0.0, b.height() - inset)},
      radius);
}

void ZunoButton::reloadInputViewsWithState(uint32_t state) {
  const std::string key = stateKey(state);
  // With neither a type nor a colour stored for this state, the current outline is left as it is;
  // there is no fallback to the normal state.
  if (!borderTypeDic_.count(key) && !borderColorDic_.count(key))
    return;
  std::optional<gfx::Color> color;
  if (auto it = borderColorDic_.find(key); it != borderColorDic_.end())
    color = it->second;
  else if (auto normal = borderColorDic_.find("0"); normal != borderColorDic_.end())
    color = normal->second;
  // When only one half is stored for the state, the other half comes from the normal state, and
  // the type defaults to BorderNone.
  int64_t type = 0;
  if (auto it = borderTypeDic_.find(key); it != borderTypeDic_.end())
    type = it->second;
  else if (auto normal = borderTypeDic_.find("0"); normal != borderTypeDic_.end())
    type = normal->second;

  if (type == BorderNone) {
    if (borderLayer_)
      borderLayer_->removeFromSuperview();
    return;
  }
  // Unknown types change nothing and leave the current outline.
  if (type != BorderDashed && type != BorderSolid)
    return;
  if (borderLayer_)
    borderLayer_->removeFromSuperview();
  borderLayer_ = std::make_shared<ui::ShapeView>(bounds());
  borderLayer_->setPath(outline(1));
  borderLayer_->setLineWidth(1);
  if (type == BorderDashed)
    borderLayer_->setLineDashPattern({8, 8});
  borderLayer_->setFillColor(gfx::Color::clearColor());
  borderLayer_->setStrokeColor(color);
  borderLayerType_ = type;
  // The old outline was removed above, so at most one is attached at a time.
  addSubview(borderLayer_);
}

int64_t ZunoButton::shownBorderType() const {
  // BorderNone removes the outline but keeps the pointer, so the check is on whether the outline
  // is still attached.
  if (!borderLayer_ || borderLayer_->superview().get() != this)
    return BorderNone;
  return borderLayerType_;
}

std::array<double, 4> ZunoButton::getRedGreenBlueAlpha(std::optional<gfx::Color> color) {
  if (!color)
    return {0, 0, 0, 0};
  return {color->red(), color->green(), color->blue(), color->alpha()};
}

void ZunoButton::setFrame(const gfx::Rect& frame) {
  ui::Button::setFrame(frame);
  // This creates the cover on the first frame change, so its size always follows the button.
  coverlayer()->setFrame(bounds());
}

void ZunoButton::layoutSubviews() {
  ui::Button::layoutSubviews();
  if (borderLayer_) {
    borderLayer_->setFrame(bounds());
    // Layout redraws the outline inset by 2 (1 point on each edge), while
    // reloadInputViewsWithState uses 1; a 100×40 button gets the rect 1,1,98,38.
    borderLayer_->setPath(outline(2));
  }
  if (coverlayer_)
    coverlayer_->setCornerRadius(layerCornerRadius());
}

void ZunoButton::setHighlighted(bool highlighted) {
  ui::Button::setHighlighted(highlighted);
  reloadInputViewsWithState(state());
  // When force is reported, pressWithForce handles the cover and highlighting leaves it alone.
  if (forceTouchAvailable_)
    return;
  if (highlighted) {
    coverlayer()->setBackgroundColor(highlightedCoverColor_);
    attachCoverBelowTitle();
  } else if (coverlayer_) {
    coverlayer_->removeFromSuperview();
  }
}

void ZunoButton::setEnabled(bool enabled) {
  ui::Button::setEnabled(enabled);
  // The disabled cover goes on top of the title so the whole button looks faded; the highlight
  // cover stays below it.
  if (!enabled) {
    auto cover = coverlayer();
    cover->setBackgroundColor(disabledCoverColor_);
    cover->setFrame(bounds());
    if (cover->superview().get() != this)
      addSubview(cover);
    else
      bringSubviewToFront(cover.get());
  } else if (coverlayer_) {
    coverlayer_->removeFromSuperview();
  }
}

void ZunoButton::setSelected(bool selected) {
  ui::Button::setSelected(selected);
  reloadInputViewsWithState(state());
}

void ZunoButton::pressWithForce(double force, double maximumForce) {
  // Written as !(maximumForce > 0) so that zero, negative and NaN maxima all return before the
  // division.
  if (!forceTouchAvailable_ || !(maximumForce > 0))
    return;
  attachCoverBelowTitle();
  const double r = force / maximumForce;
  forceChange(r);
  // For force 3 of 6: r = 0.5, t = 0.7, and the cover is 30 % of the title's background and 70 %
  // of the highlight colour. From r = 0.8 onwards, t stays at 1.
  const float t = std::min(std::fabs(static_cast<float>(r) + 0.2f), 1.0f);
  const gfx::Color base = titleLabel()->backgroundColor().value_or(gfx::Color::clearColor());
  const gfx::Color top = highlightedCoverColor_;
  auto mix = [t](double a, double b) { return (1 - t) * a + t * b; };
  coverlayer()->setBackgroundColor(
      gfx::Color(mix(base.red(), top.red()), mix(base.green(), top.green()),
                 mix(base.blue(), top.blue()), mix(base.alpha(), top.alpha())));
}

void ZunoButton::forceChange(double ratio) {
  if (maximumForceTitle_.empty())
    return;
  const std::string current = currentTitle();
  if (ratio >= 1) {
    // At full force the current title is saved once and the force title shown; the checks keep the
    // force title itself from being saved as the one to restore.
    if (current != tmpTitle_ && current != maximumForceTitle_) {
      tmpTitle_ = current;
      ui::Button::setTitle(maximumForceTitle_, ui::ControlStateNormal);
    }
  } else if (current != tmpTitle_ && !tmpTitle_.empty()) {
    ui::Button::setTitle(tmpTitle_, ui::ControlStateNormal);
    tmpTitle_.clear();
  }
}

void ZunoButton::touchEnd() {
  if (coverlayer_)
    coverlayer_->removeFromSuperview();
  const std::string current = currentTitle();
  if (current != tmpTitle_ && !tmpTitle_.empty()) {
    ui::Button::setTitle(tmpTitle_, ui::ControlStateNormal);
    tmpTitle_.clear();
  }
}

void ZunoButton::touchesEnded(const ui::Touches& touches, const ui::Event& event) {
  // Cover and title are restored before the base handling of the touch end.
  touchEnd();
  ui::Button::touchesEnded(touches, event);
}

void ZunoButton::touchesCancelled(const ui::Touches& touches, const ui::Event& event) {
  touchEnd();
  ui::Button::touchesCancelled(touches, event);
}
