/*
 * Lays out and drives the end-of-broadcast summary page. make() builds the background, the figure
 * strip, the duration caption and time, the return button and the hidden points tip, in that
 * order, and records the main screen size once in screen_. layoutSubviews() positions everything
 * from that size and the view's bounds: the caption and time stack above the centred strip, and
 * the separator line and tip sit below it. updateEndLiveData() fills the labels,
 * integralBtnClick() fades the tip in once, and backBtnClick() plays a ripple, then removes the
 * page and runs the end callback.
 */
#include "room_panels/ZunoLiveEndView.h"

#include <algorithm>
#include <cmath>

#include "model/ZunoLiveConfig.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Screen.h"
#include "room_panels/ZunoLiveRoomKit.h"
#include "uikit/ZunoStringExtension.h"
#include "uikit/ZunoTouchPointButton.h"

namespace {

constexpr gfx::Color kPaleBlue = gfx::Color::rgb(210, 241, 255);
constexpr gfx::Color kBlue = gfx::Color::rgb(13, 183, 246);
constexpr gfx::Color kOrange = gfx::Color::rgb(255, 188, 111);
constexpr gfx::Color kRipple = gfx::Color::rgb(240, 240, 240, 0.8);
constexpr double kRippleDuration = 0.32;
constexpr const char* kTipText = "积分通过获得的道具提升\n每100瓜子的道具获得1点积分";

// Orientation is judged from width and height alone, so a square screen counts as portrait.
bool landscape(gfx::Size screen) {
  return screen.width > screen.height;
}

}  // namespace

std::shared_ptr<ZunoLiveEndView> ZunoLiveEndView::make(std::optional<bool> vertical) {
  auto view = std::make_shared<ZunoLiveEndView>();
  view->build(vertical.value_or(ZunoLiveConfig::sharedConfig().isLiveVertical()));
  return view;
}

ZunoLiveEndView::ZunoLiveEndView() = default;

double ZunoLiveEndView::scaledByHeight(double value, gfx::Size screen) {
  const double reference = landscape(screen) ? 750 : 1334;
  // Scales by height against a 750 × 1334 reference (swapped in landscape) and never goes below
  // the value itself. A portrait screen 667 pt high gives 2 × 667 / 1334 = 1; one 896 pt high
  // gives about 1.34.
  return value * std::max(1.0, 2 * screen.height / reference);
}

double ZunoLiveEndView::scaledByWidth(double value, gfx::Size screen) {
  const double reference = landscape(screen) ? 1334 : 750;
  // Unlike the height scale, this has no floor: a 320-pt-wide portrait screen gives 2 × 320 / 750
  // ≈ 0.85 of the value.
  return value * 2 * screen.width / reference;
}

double ZunoLiveEndView::captionGap(gfx::Size screen) {
  const double gap = scaledByHeight(56, screen);
  // A landscape screen 375 pt high gives 56 × 1, halved to 28.
  return landscape(screen) ? gap / 2 : gap;
}

double ZunoLiveEndView::backButtonInset(gfx::Size screen) {
  // In landscape on a 667-pt-wide screen this is 110 × 2 × 667 / 1334 = 110 pt; portrait uses a
  // fixed 15.
  return landscape(screen) ? scaledByWidth(110, screen) : 15;
}

double ZunoLiveEndView::backButtonHeight(gfx::Size screen) {
  return landscape(screen) ? 44 : 54;
}

void ZunoLiveEndView::build(bool vertical) {
  screen_ = ui::Screen::main().bounds().size;
  showBackImage(vertical);
  createCenterView();
  createTimeView();
  createViewBackBtn();
  createIntegralAlertView();
}

void ZunoLiveEndView::showBackImage(bool vertical) {
  setImage(ZunoLiveRoomKit::image(vertical ? "live_stopbg_portrait" : "live_stopbg_landscape"));
  setUserInteractionEnabled(true);
  setContentMode(ui::ContentMode::ScaleAspectFill);
  setClipsToBounds(true);
  // Where the picture is missing the panel is still a dark page, never see-through.
  setBackgroundColor(gfx::Color::rgb(22, 36, 52));
}

void ZunoLiveEndView::createCenterView() {
  auto center = ui::View::make();
  addSubview(center);
  centerView_ = center;
  const auto cells = ZunoEndFigures().stripCells();
  // Each strip cell gets a figure label above a title button. The label's tag, 610 plus its index,
  // is how figureText() finds it, and figureLbls_ keeps the same order for updateEndLiveData().
  for (size_t i = 0; i < cells.size(); ++i) {
    const std::string& title = cells[i].title;
    auto cell = ui::View::make();
    center->addSubview(cell);
    auto figure = std::make_shared<ui::Label>();
    figure->setText("0");
    figure->setFont(gfx::Font::systemFont(20));
    figure->setTextColor(gfx::Color::whiteColor());
    figure->setTextAlignment(gfx::TextAlignment::Center);
    figure->setTag(610 + static_cast<int64_t>(i));
    cell->addSubview(figure);
    figureLbls_.push_back(figure);
    auto button = ui::Button::make();
    button->titleLabel()->setFont(gfx::Font::systemFont(16));
    button->setTitleColor(kPaleBlue);
    button->setTitle(title);
    cell->addSubview(button);
    if (cells[i].figure == ZunoEndFigureCell::Figure::Points) {
      gfx::AttributedString underlined(title);
      underlined.setFont(gfx::Font::systemFont(16));
      underlined.setForegroundColor(kPaleBlue);
      underlined.setUnderline({2, 2}, gfx::UnderlineStyle::Single, kPaleBlue);
      button->setAttributedTitle(underlined);
      auto faq = ZunoLiveRoomKit::image("live_integral_faq");
      button->setImage(faq);
      button->setImage(faq, ui::ControlStateHighlighted);
      // t is the title's width measured at 16 pt with a 20-pt height limit. With no help picture,
      // m is 0 and the title stays in place.
      const double t =
          ZunoStringExtension::sizeWithFontMaxH(title, gfx::Font::systemFont(16), 20).width;
      const double m = faq ? faq->size().width : 0;
      // The help mark follows the title: the picture moves right by the title's width and the
      // title left by the picture's.
      button->setImageEdgeInsets({0, t, 0, -t});
      button->setTitleEdgeInsets({0, -m, 0, m});
      button->addTarget(
          this,
          base::bindWeak(
              std::weak_ptr<ZunoLiveEndView>(
                  std::static_pointer_cast<ZunoLiveEndView>(shared_from_this())),
              [](ZunoLiveEndView& view, ui::Control&, uint32_t) { view.integralBtnClick(); }),
          ui::ControlEventTouchUpInside);
      integralBtn_ = button;
    }
  }
}

void ZunoLiveEndView::createTimeView() {
  auto caption = std::make_shared<ui::Label>();
  caption->setFont(gfx::Font::systemFont(20));
  caption->setTextColor(kPaleBlue);
  caption->setTextAlignment(gfx::TextAlignment::Center);
  caption->setText("本次直播时长");
  addSubview(caption);
  timeTextLbl_ = caption;
  auto time = std::make_shared<ui::Label>();
  time->setFont(gfx::Font::systemFont(40));
  time->setTextColor(gfx::Color::whiteColor());
  time->setTextAlignment(gfx::TextAlignment::Center);
  time->setText("00:00:00");
  addSubview(time);
  timeLbl_ = time;
}

void ZunoLiveEndView::createViewBackBtn() {
  auto button = std::make_shared<ZunoTouchPointButton>();
  button->setBackgroundColor(gfx::Color::whiteColor());
  button->setTitle("返回");
  button->setTitleColor(kBlue);
  button->titleLabel()->setFont(gfx::Font::systemFont(16));
  button->setClipsToBounds(true);
  button->addTarget(
      this,
      base::bindWeak(std::weak_ptr<ZunoLiveEndView>(
                         std::static_pointer_cast<ZunoLiveEndView>(shared_from_this())),
                     [](ZunoLiveEndView& view, ui::Control& control, uint32_t) {
                       // The button records where it was touched, so the ripple can start from
                       // that point.
                       view.backBtnClick(static_cast<ZunoTouchPointButton&>(control).lastTouch());
                     }),
      ui::ControlEventTouchUpInside);
  addSubview(button);
  backBtn_ = button;
  // The panel lies over the prepare screen and takes its keys: Escape, as Return, is "返回".
  setCancel(base::bindWeak(
      std::weak_ptr<ZunoLiveEndView>(std::static_pointer_cast<ZunoLiveEndView>(shared_from_this())),
      [](ZunoLiveEndView& view) { view.backBtnClick(); }));
}

bool ZunoLiveEndView::insertNewline() {
  BASE_DCHECK_MAIN_THREAD();
  backBtnClick();
  return true;
}

void ZunoLiveEndView::createIntegralAlertView() {
  auto line = std::make_shared<ui::ImageView>(ZunoLiveRoomKit::image("live_stop_seprateLine"));
  // The separator and the tip start transparent but are placed in the layout at once;
  // integralBtnClick() only fades them in.
  line->setAlpha(0);
  addSubview(line);
  lineView_ = line;
  gfx::AttributedString tip(kTipText);
  tip.setFont(gfx::Font::systemFont(16));
  tip.setForegroundColor(kPaleBlue);
  tip.setForegroundColor({13, 5}, kOrange);
  tip.setForegroundColor({23, 2}, kOrange);
  auto label = std::make_shared<ui::Label>();
  label->setAttributedText(tip);
  label->setTextAlignment(gfx::TextAlignment::Center);
  label->setNumberOfLines(0);
  label->setAlpha(0);
  addSubview(label);
  tipLbl_ = label;
}

void ZunoLiveEndView::layoutSubviews() {
  ui::ImageView::layoutSubviews();
  const auto size = bounds().size;
  // Orientation and strip width come from the screen size saved at build time, not from the
  // current bounds, so a later rotation does not switch the layout.
  const bool wide = landscape(screen_);
  auto center = centerView();
  if (!center)
    return;
  // The strip is as wide as the screen's shorter side, for example 375 pt on a 375 × 667 screen in
  // either orientation. It is centred both ways and is 46 pt high.
  const double stripWidth = std::min(screen_.width, screen_.height);
  center->setFrame({(size.width - stripWidth) / 2, (size.height - 46) / 2, stripWidth, 46});
  const auto& cells = center->subviews();
  const double share = cells.empty() ? 0 : stripWidth / static_cast<double>(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) {
    const auto& cell = cells[i];
    cell->setFrame({share * static_cast<double>(i), 0, share, 46});
    // Only cells holding exactly the figure label and the title button are laid out inside: the
    // label on top, 20 pt high, and the button 6 pt below it.
    if (cell->subviews().size() == 2) {
      cell->subviews()[0]->setFrame({0, 0, share, 20});
      cell->subviews()[1]->setFrame({0, 26, share, 20});
    }
  }
  const auto strip = center->frame();
  if (auto caption = timeTextLbl()) {
    // The caption sits captionGap plus its own 20 pt above the strip, and the time sits 15 pt
    // above the caption.
    caption->setFrame({0, strip.origin.y - captionGap(screen_) - 20, size.width, 20});
    if (auto time = timeLbl())
      time->setFrame({0, caption->frame().origin.y - 15 - 40, size.width, 40});
  }
  if (auto button = backBtn()) {
    const double inset = backButtonInset(screen_);
    const double height = backButtonHeight(screen_);
    // The button sits 20 pt above the bottom edge, inset equally on both sides; using half its
    // height as the corner radius rounds its ends.
    button->setFrame({inset, size.height - 20 - height, size.width - 2 * inset, height});
    button->setCornerRadius(height / 2);
  }
  // lineBottom falls back to the strip's bottom when the line view is gone, so the tip still
  // follows the strip.
  double lineBottom = strip.origin.y + strip.size.height;
  if (auto line = lineView()) {
    gfx::Size lineSize = line->image() ? line->image()->size() : gfx::Size{0, 0};
    const double top = lineBottom + (wide ? 5 : 10);
    line->setFrame({(size.width - lineSize.width) / 2, top, lineSize.width, lineSize.height});
    lineBottom = top + lineSize.height;
  }
  if (auto tip = tipLbl()) {
    const double top = lineBottom + (wide ? 7.5 : 15);
    const auto fits = tip->sizeThatFits({size.width, 1e6});
    tip->setFrame({0, top, size.width, fits.height});
  }
}

void ZunoLiveEndView::updateEndLiveData(const ZunoEndFigures& figures) {
  BASE_DCHECK_MAIN_THREAD();
  if (auto time = timeLbl())
    time->setText(figures.time);
  const auto cells = figures.stripCells();
  // Stops at the shorter of the labels and the cells, so a mismatched count neither overruns the
  // labels nor fills labels that are missing.
  for (size_t i = 0; i < figureLbls_.size() && i < cells.size(); ++i) {
    if (auto label = figureLbls_[i].lock())
      label->setText(cells[i].text);
  }
}

std::string ZunoLiveEndView::figureText(int64_t tag) {
  auto center = centerView();
  auto label = center ? std::dynamic_pointer_cast<ui::Label>(center->viewWithTag(tag)) : nullptr;
  // Returns an empty string when the strip is gone, when no view has the tag, or when the tagged
  // view is not a label.
  return label ? label->text() : std::string();
}

void ZunoLiveEndView::integralBtnClick() {
  BASE_DCHECK_MAIN_THREAD();
  // The tip is shown only once; later taps do nothing.
  if (tipShown_)
    return;
  tipShown_ = true;
  auto tip = tipLbl();
  auto line = lineView();
  ui::View::animate(0.3, [tip, line] {
    if (tip)
      tip->setAlpha(1);
    if (line)
      line->setAlpha(1);
  });
}

void ZunoLiveEndView::backBtnClick(std::optional<gfx::Point> location) {
  BASE_DCHECK_MAIN_THREAD();
  auto button = backBtn();
  // Touches stay disabled on the button until the ripple ends, so a second tap, Return or Escape
  // during the ripple is ignored.
  if (!button || !button->isUserInteractionEnabled())
    return;
  button->setUserInteractionEnabled(false);
  const auto bounds = button->bounds();
  const gfx::Point from =
      location.value_or(gfx::Point{bounds.size.width / 2, bounds.size.height / 2});
  // The ripple grows from the touch until it covers the farthest corner of the button.
  const double reach = std::hypot(std::max(from.x, bounds.size.width - from.x),
                                  std::max(from.y, bounds.size.height - from.y));
  auto ripple = ui::View::make({from.x - reach, from.y - reach, 2 * reach, 2 * reach});
  ripple->setBackgroundColor(kRipple);
  ripple->setCornerRadius(reach);
  ripple->setTransform(gfx::AffineTransform::scale(0.01, 0.01));
  button->addSubview(ripple);
  // The completion holds the page strongly, so the page is still alive to remove itself and run
  // the callback.
  auto self = std::static_pointer_cast<ZunoLiveEndView>(shared_from_this());
  ui::View::animate(
      kRippleDuration, [ripple] { ripple->setTransform(gfx::AffineTransform::identity()); },
      [self, button, ripple](bool) {
        ripple->removeFromSuperview();
        button->setBackgroundColor(gfx::Color::whiteColor());
        button->setUserInteractionEnabled(true);
        self->removeFromSuperview();
        if (self->endLiveCallbackBlock_) {
          // Calls a copy, so the callback can reset or replace endLiveCallbackBlock_ without
          // destroying the function while it runs.
          auto block = self->endLiveCallbackBlock_;
          block();
        }
      });
}
