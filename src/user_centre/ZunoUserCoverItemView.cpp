/*
 * Draws one cover slot as an image view with three full-size overlays: a dark status layer for
 * rejected or pending covers, an add button for an empty slot, and a grey locked layer with a
 * level tip. make() constructs the view and then runs build(), which creates the overlays and a
 * tap recognizer, and layoutSubviews stretches the overlays over the bounds. updateCoverItem picks
 * the image and the visible overlay from the state's status. A tap on the bare image, on the add
 * button or on a rejected cover's status layer passes this slot's type_ to the weakly held
 * delegate.
 */
#include "user_centre/ZunoUserCoverItemView.h"

#include <cstdlib>

#include "platform/base/SequenceChecker.h"
#include "platform/base/WeakBind.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"
#include "uikit/ZunoWebImage.h"
#include "user_centre/ZunoUserInfoKit.h"

namespace {
// The red dot is an image beside the title; with interaction disabled, the button takes no touches
// itself.
std::shared_ptr<ui::Button> redDotTitle(const std::string& title) {
  auto button = std::make_shared<ui::Button>();
  button->setUserInteractionEnabled(false);
  button->setImage(ZunoUserInfoKit::screenImage("userCenter_redDot"));
  button->setTitle(title);
  button->setTitleColor(gfx::Color::whiteColor());
  button->titleLabel()->setFont(gfx::Font::systemFont(15));
  return button;
}
}  // namespace

std::shared_ptr<ZunoUserCoverItemView> ZunoUserCoverItemView::make(int64_t type) {
  // build() uses shared_from_this(), which needs an owning shared_ptr, so it runs after
  // construction.
  auto view = std::make_shared<ZunoUserCoverItemView>(type);
  view->build();
  return view;
}

ZunoUserCoverItemView::ZunoUserCoverItemView(int64_t type) : type_(type) {}

// Slots 1 to 3 need levels 10, 20 and 30; any other index, including 0, gets no tip.
std::string ZunoUserCoverItemView::lockTipFor(int64_t index) {
  switch (index) {
    case 1:
      return "达到10级可解锁";
    case 2:
      return "达到20级可解锁";
    case 3:
      return "达到30级可解锁";
    default:
      return {};
  }
}

void ZunoUserCoverItemView::build() {
  auto self = std::static_pointer_cast<ZunoUserCoverItemView>(shared_from_this());
  setUserInteractionEnabled(true);
  setContentMode(ui::ContentMode::ScaleAspectFill);
  setClipsToBounds(true);

  statusView_ = std::make_shared<ui::Button>();
  // The status layer is itself a button, so a tap on it runs reUploadCoverClick; the tap
  // recognizer ignores touches that land on it.
  statusView_->setBackgroundColor(gfx::Color(0, 0, 0, 0.65));
  statusView_->addAction(base::bindWeak(self, [](ZunoUserCoverItemView& v, ui::Control&,
                                                 uint32_t) { v.reUploadCoverClick(); }),
                         ui::ControlEventTouchUpInside);
  centerBtn_ = redDotTitle(" 审核中...");
  reasonLbl_ = ZunoUserInfoKit::label(16, gfx::Color::whiteColor(), gfx::TextAlignment::Center);
  statusBtn_ = redDotTitle(" 审核失败");
  statusLbl_ = ZunoUserInfoKit::label(14, gfx::Color::rgb(178, 178, 178),
                                      gfx::TextAlignment::Center, "请点击重新上传");
  for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{centerBtn_, reasonLbl_,
                                                                        statusBtn_, statusLbl_})
    statusView_->addSubview(v);
  addSubview(statusView_);

  coverAddView_ = std::make_shared<ui::Button>();
  coverAddView_->setBackgroundImage(ZunoUserInfoKit::screenImage("userCenter_edge"));
  coverAddView_->setImage(ZunoUserInfoKit::screenImage("userCenter_addCover"));
  // Giving the highlighted state the same icon keeps it unchanged while pressed.
  coverAddView_->setImage(ZunoUserInfoKit::screenImage("userCenter_addCover"),
                          ui::ControlStateHighlighted);
  coverAddView_->setContentMode(ui::ContentMode::ScaleAspectFit);
  coverAddView_->addAction(base::bindWeak(self, [](ZunoUserCoverItemView& v, ui::Control&,
                                                   uint32_t) { v.coverAddClick(); }),
                           ui::ControlEventTouchUpInside);
  addSubview(coverAddView_);

  coverLockedView_ = ui::View::make();
  coverLockedView_->setBackgroundColor(gfx::Color::rgb(209, 209, 209));
  lockImageView_ =
      std::make_shared<ui::ImageView>(ZunoUserInfoKit::screenImage("userCenter_coverLocked"));
  lockImageView_->setUserInteractionEnabled(false);
  tipLbl_ = ZunoUserInfoKit::label(12, gfx::Color::whiteColor(), gfx::TextAlignment::Center);
  coverLockedView_->addSubview(lockImageView_);
  coverLockedView_->addSubview(tipLbl_);
  addSubview(coverLockedView_);

  auto tap = std::make_shared<ui::TapGestureRecognizer>(
      base::bindWeak(self, [](ZunoUserCoverItemView& v, ui::GestureRecognizer&) { v.tapView(); }));
  tap->setDelegate(self);
  addGestureRecognizer(tap);
}

void ZunoUserCoverItemView::layoutSubviews() {
  ui::ImageView::layoutSubviews();
  gfx::Rect b = bounds();
  for (const auto& layer : std::initializer_list<std::shared_ptr<ui::View>>{
           statusView_, coverAddView_, coverLockedView_})
    layer->setFrame(b);
  // For a height of 100, midY is 50: the pending and reason lines take y 42.5 to 57.5, the failure
  // title sits 5 points above at 22.5 and the hint 5 points below at 62.5.
  double midY = b.height() / 2;
  centerBtn_->setFrame({0, midY - 7.5, b.width(), 15});
  reasonLbl_->setFrame({0, midY - 7.5, b.width(), 15});
  statusBtn_->setFrame({0, midY - 7.5 - 5 - 15, b.width(), 15});
  statusLbl_->setFrame({0, midY + 7.5 + 5, b.width(), 15});
  // Without an image the lock is taken as 24 by 28 and centred 15 points above the middle, at y 21
  // for a height of 100; the tip follows 10 points below it, at 59.
  gfx::Size lock = lockImageView_->image() ? lockImageView_->image()->size() : gfx::Size{24, 28};
  lockImageView_->setFrame(
      {(b.width() - lock.width) / 2, midY - 15 - lock.height / 2, lock.width, lock.height});
  tipLbl_->setFrame({0, lockImageView_->frame().maxY() + 10, b.width(), 16});
}

void ZunoUserCoverItemView::updateCoverItem(std::shared_ptr<ZunoUserCoverStateModel> state) {
  BASE_DCHECK_MAIN_THREAD();
  coverState_ = std::move(state);
  // A null state is stored but leaves the overlays and the image as they were.
  if (!coverState_)
    return;
  auto self = std::static_pointer_cast<ui::ImageView>(shared_from_this());
  // The status string is parsed as a number; text that is not a number parses as 0 and shows as
  // pending, and an unknown number changes nothing.
  switch (std::atoll(coverState_->status.c_str())) {
    case -1:
      ZunoWebImage::setImage(self, coverState_->cover, nullptr, ZunoWebImage::None);
      showStatusCenterView(false);
      // A rejected cover shows its image under the failure title, the retry hint and the reason in
      // brackets.
      reasonLbl_->setText("(" + coverState_->reason + ")");
      coverAddView_->setHidden(true);
      showLockedView(false);
      break;
    case 0:
      ZunoWebImage::setImage(self, coverState_->cover, nullptr, ZunoWebImage::None);
      showStatusCenterView(true);
      coverAddView_->setHidden(true);
      showLockedView(false);
      break;
    case 1:
      ZunoWebImage::setImage(self, coverState_->cover, nullptr, ZunoWebImage::None);
      statusView_->setHidden(true);
      coverAddView_->setHidden(true);
      showLockedView(false);
      break;
    case 2:
      // An empty slot clears any image an earlier update set, then shows either the add button or
      // the locked layer, depending on lock.
      setImage(nullptr);
      statusView_->setHidden(true);
      coverAddView_->setHidden(coverState_->lock);
      showLockedView(coverState_->lock);
      break;
    default:
      break;
  }
}

void ZunoUserCoverItemView::showStatusCenterView(bool underReview) {
  statusView_->setHidden(false);
  // With underReview only the centred pending line shows; otherwise the failure title, the hint
  // and the reason show and the pending line is hidden.
  statusBtn_->setHidden(underReview);
  statusLbl_->setHidden(underReview);
  reasonLbl_->setHidden(underReview);
  centerBtn_->setHidden(!underReview);
}

void ZunoUserCoverItemView::showLockedView(bool locked) {
  coverLockedView_->setHidden(!locked);
  // The tip text is set even when the layer is hidden.
  tipLbl_->setText(lockTipFor(type_));
}

void ZunoUserCoverItemView::tellDelegate() {
  if (auto d = deleagte_.lock())
    d->itemViewCoverOptionSelected(type_);
}

void ZunoUserCoverItemView::reUploadCoverClick() {
  // The status layer also covers pending covers, but only a rejected cover reports the tap.
  if (coverState_ && std::atoll(coverState_->status.c_str()) == -1)
    tellDelegate();
}

void ZunoUserCoverItemView::coverAddClick() {
  tellDelegate();
}

void ZunoUserCoverItemView::tapView() {
  tellDelegate();
}

bool ZunoUserCoverItemView::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&,
                                                                const ui::Touch& touch) {
  // Only touches that land on the item itself count, so the recognizer fires on a bare cover image
  // and leaves touches on a visible overlay to that overlay.
  return touch.view().get() == this;
}
