#pragma once

#include <cmath>
#include <sstream>
#include <string>

#include "platform/ui/Screen.h"
#include "prepare/ZunoGuideMaskView.h"
#include "prepare/ZunoPrepareBottomView.h"
#include "prepare/ZunoPrepareGuideView.h"
#include "prepare/ZunoPrepareViewController.h"

// Where a prepare screen's first-run guides stand, as the anchor sees them: each covers the
// whole screen, and the scene-type overlay's hole sits on the scene-type button (centred across
// its cell, its centre 5 pt above the cell's). Each check answers what is wrong, or nothing.
// Main thread only.
namespace guidecheck {

// The guide of type V (ZunoPrepareGuideView or ZunoGuideMaskView) over the prepare screen's
// view, or null.
template <class V>
std::shared_ptr<V> guideOver(ZunoPrepareViewController& prepare) {
  if (!prepare.isViewLoaded())
    return nullptr;
  for (const auto& view : prepare.view()->subviews())
    if (auto guide = std::dynamic_pointer_cast<V>(view))
      return guide;
  return nullptr;
}

// How far a guide may stand from its place, in points.
inline constexpr double kTolerance = 2;

inline std::string text(const gfx::Rect& r) {
  std::ostringstream out;
  out << "(" << r.x() << ", " << r.y() << ", " << r.width() << " x " << r.height() << ")";
  return out.str();
}

// Empty when `shown` (in the window's coordinates) is the whole screen.
inline std::string coversTheScreen(const std::string& what, const gfx::Rect& shown) {
  const gfx::Rect screen = ui::Screen::main().bounds();
  if (std::abs(shown.x() - screen.x()) > 0.5 || std::abs(shown.y() - screen.y()) > 0.5 ||
      std::abs(shown.width() - screen.width()) > 0.5 ||
      std::abs(shown.height() - screen.height()) > 0.5)
    return what + " covers " + text(shown) + " of the screen " + text(screen);
  return {};
}

// The user-centre guide: over the whole screen, its background picture (drawn unscaled from the
// top-left corner) at least as large as the screen.
inline std::string userCentreGuide(const ZunoPrepareGuideView& guide) {
  std::string wrong =
      coversTheScreen("the user-centre guide", guide.convertRectTo(guide.bounds(), nullptr));
  if (!wrong.empty())
    return wrong;
  auto background = guide.background();
  auto picture = background ? background->image() : nullptr;
  if (!picture)
    return "the user-centre guide has no background picture";
  wrong = coversTheScreen("the user-centre guide's background",
                          background->convertRectTo(background->bounds(), nullptr));
  if (!wrong.empty())
    return wrong;
  const gfx::Size screen = ui::Screen::main().bounds().size;
  if (picture->size().width < screen.width - 0.5 || picture->size().height < screen.height - 0.5) {
    std::ostringstream out;
    out << "the user-centre guide's picture, " << picture->size().width << " x "
        << picture->size().height << ", dims only part of the screen";
    return out.str();
  }
  return {};
}

// The scene-type overlay of `prepare`: over the whole screen, its hole on the scene-type button.
inline std::string sceneTypeGuide(const ZunoPrepareViewController& prepare,
                                  const ZunoGuideMaskView& mask) {
  std::string wrong =
      coversTheScreen("the scene-type guide", mask.convertRectTo(mask.bounds(), nullptr));
  if (!wrong.empty())
    return wrong;
  auto bottom = prepare.bottomView();
  auto button = bottom ? bottom->optionButton(ZunoPrepareBottomView::kClearTag) : nullptr;
  auto cell = button ? button->superview() : nullptr;
  if (!cell)
    return "no scene-type button";
  const gfx::Rect hole = mask.convertRectTo(mask.maskRect(), nullptr);
  const gfx::Rect control = button->convertRectTo(button->bounds(), nullptr);
  const gfx::Rect place = cell->convertRectTo(cell->bounds(), nullptr);
  std::ostringstream out;
  if (std::abs(hole.midX() - control.midX()) > kTolerance ||
      std::abs(hole.midX() - place.midX()) > kTolerance)
    out << "the hole's centre x " << hole.midX() << " stands beside the scene-type button's "
        << control.midX() << " (its cell's " << place.midX() << ")";
  else if (std::abs(hole.midY() - (place.midY() - 5)) > kTolerance)
    out << "the hole's centre y " << hole.midY() << " is not 5 pt above the cell's "
        << place.midY();
  else if (auto hit = mask.holeButton(); !hit || hit->convertRectTo(hit->bounds(), nullptr) != hole)
    out << "the hole takes no tap where it is drawn";
  return out.str();
}

}  // namespace guidecheck
