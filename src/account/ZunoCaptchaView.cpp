/*
 * Shows a modal captcha card over a dimmed backdrop: a hint label, the server's captcha picture, a
 * button for another picture, a text field, and cancel and confirm buttons. show attaches the card
 * to the navigator's overlay window, or unhides it where a caller placed it, and starts a picture
 * load. Confirm hands the typed text to the delegate, which reports a rejection through
 * showSubmitFailure. Picture loads run on a serial queue and are tagged with a generation number
 * held in an atomic shared with the tasks, so a newer load or the view's destruction makes older
 * replies drop.
 */
#include "account/ZunoCaptchaView.h"

#include <algorithm>
#include <atomic>

#include "account/ZunoSnake.h"
#include "model/ZunoServiceHosts.h"
#include "navigation/ZunoNavigator.h"
#include "platform/base/DispatchQueue.h"
#include "platform/base/SequenceChecker.h"
#include "platform/net/HttpClient.h"
#include "platform/ui/Screen.h"
#include "uikit/ZunoImageBuild.h"

namespace {

// True on a phone whose longer side is under 568 points, for example 320 x 480; the card then sits
// 32 points from the top instead of 96.
bool isShortPhone() {
  auto& screen = ui::Screen::main();
  gfx::Size size = screen.bounds().size;
  return screen.idiom() != ui::UserInterfaceIdiom::Pad && std::max(size.width, size.height) < 568;
}

// The last picture loaded for the address: shown at once by the next load while it runs.
gfx::ImagePtr gLastPicture;  // main thread only

// Caps both the bytes read from the response and the bytes the decoder accepts, at 512 KiB.
constexpr size_t kMaxPictureBytes = 512 * 1024;

// Picture loads run one after another: each reply sets the server's captcha cookie, so a
// superseded load still answering after the newest one would leave the jar expecting a
// picture that is not shown. Cancelled loads end within a tenth of a second.
const std::shared_ptr<base::DispatchQueue>& captchaQueue() {
  // A function-local static, made once on first use and shared by every captcha view.
  static const auto queue = base::DispatchQueue::makeSerial("castnova.captcha");
  return queue;
}

}  // namespace

std::string ZunoCaptchaView::captchaUrl() {
  return ZunoServiceHosts::url(ZunoSite::Account, "/captcha");
}

// current_ is a shared atomic so background tasks can keep reading it after the view is gone.
ZunoCaptchaView::ZunoCaptchaView(const gfx::Rect& frame)
    : ui::View(frame), current_(std::make_shared<std::atomic<uint64_t>>(0)) {
  // Escape cancels the shown dialog as "取消" does.
  setCancel([this] {
    if (isShow_)
      onClickClose();
  });
  build();
}

ZunoCaptchaView::~ZunoCaptchaView() {
  // A picture still on its way is dropped.
  current_->store(0);
}

void ZunoCaptchaView::build() {
  double scale = ui::Screen::main().scale();
  gfx::Rect b = bounds();

  blurView_ = ui::View::make(b);
  blurView_->setBackgroundColor(gfx::Color::rgb(0, 0, 0, 0.3));
  blurView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  addSubview(blurView_);

  const double cardW = 250, cardH = 210;
  double top = isShortPhone() ? 32 : 96;
  // The 250 x 210 card is centred across the view; the flexible side margins keep it centred when
  // the width changes.
  cardView_ = ui::View::make({(b.size.width - cardW) / 2, top, cardW, cardH});
  cardView_->setBackgroundColor(gfx::Color::whiteColor());
  cardView_->setCornerRadius(6);
  cardView_->setClipsToBounds(true);
  cardView_->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin |
                                 ui::AutoresizingFlexibleRightMargin);
  addSubview(cardView_);

  // Two 45-point buttons split the card's bottom, each 125 points wide.
  const double buttonH = 45, half = cardW / 2;
  cancelBtn_ = ui::Button::make();
  cancelBtn_->setFrame({0, cardH - buttonH, half, buttonH});
  cancelBtn_->setBackgroundColor(gfx::Color::whiteColor());
  cancelBtn_->setTitle("取消");
  cancelBtn_->setTitleColor(kCancelGrey);
  cancelBtn_->addAction([this](ui::Control&, uint32_t) { onClickClose(); },
                        ui::ControlEventTouchUpInside);
  cardView_->addSubview(cancelBtn_);

  doneBtn_ = ui::Button::make();
  doneBtn_->setFrame({half, cardH - buttonH, cardW - half, buttonH});
  doneBtn_->setBackgroundColor(gfx::Color::whiteColor());
  doneBtn_->setTitle("确定");
  doneBtn_->setTitleColor(kBlue);
  doneBtn_->addAction([this](ui::Control&, uint32_t) { onClickDone(); },
                      ui::ControlEventTouchUpInside);
  cardView_->addSubview(doneBtn_);

  // One pixel in points, for example 0.5 on a 2x screen, so the separators are hairlines at any
  // scale.
  double hair = 1 / scale;
  auto across = ui::View::make({0, cardH - buttonH, cardW, hair});
  across->setBackgroundColor(kLineGrey);
  cardView_->addSubview(across);
  auto upright = ui::View::make({half, cardH - buttonH, hair, buttonH});
  upright->setBackgroundColor(kLineGrey);
  cardView_->addSubview(upright);

  tipLab_ = std::make_shared<ui::Label>(gfx::Rect{10, 20, cardW - 20, 15});
  tipLab_->setFont(gfx::Font::systemFont(13));
  tipLab_->setTextAlignment(gfx::TextAlignment::Center);
  tipLab_->setText("输入验证码");
  cardView_->addSubview(tipLab_);

  double pictureX = (cardW - kPictureSize.width) / 2;
  // Below the tip label: its top of 20, plus its height of 15, plus a 12-point gap, gives 47.
  double pictureY = 20 + 15 + 12;
  // A grey view one point larger on each side sits behind the picture and shows as a 1-point
  // border.
  pictureFrame_ =
      ui::View::make({pictureX - 1, pictureY - 1, kPictureSize.width + 2, kPictureSize.height + 2});
  pictureFrame_->setBackgroundColor(kLineGrey);
  cardView_->addSubview(pictureFrame_);
  captchaImgView_ = std::make_shared<ui::ImageView>(
      gfx::Rect{pictureX, pictureY, kPictureSize.width, kPictureSize.height});
  cardView_->addSubview(captchaImgView_);

  refreshCaptchaBtn_ = ui::Button::make();
  // The refresh button is as large as the picture and sits 2 points under it.
  refreshCaptchaBtn_->setFrame(
      {pictureX, pictureY + kPictureSize.height + 2, kPictureSize.width, kPictureSize.height});
  refreshCaptchaBtn_->setTitle("换一张");
  refreshCaptchaBtn_->titleLabel()->setFont(gfx::Font::systemFont(14));
  refreshCaptchaBtn_->setTitleColor(kBlue);
  refreshCaptchaBtn_->addAction([this](ui::Control&, uint32_t) { refresh(); },
                                ui::ControlEventTouchUpInside);
  cardView_->addSubview(refreshCaptchaBtn_);

  // The field starts 2 points below the refresh button.
  double fieldY = refreshCaptchaBtn_->frame().origin.y + kPictureSize.height + 2;
  captchaField_ = std::make_shared<ui::TextField>(gfx::Rect{(cardW - 200) / 2, fieldY, 200, 40});
  captchaField_->setFont(gfx::Font::systemFont(20));
  captchaField_->setTextAlignment(gfx::TextAlignment::Center);
  captchaField_->setReturnKeyType(ui::ReturnKeyType::Done);
  captchaField_->setKeyboardType(ui::KeyboardType::ASCIICapable);
  captchaField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  cardView_->addSubview(captchaField_);
  built_ = true;
}

bool ZunoCaptchaView::textFieldShouldReturn(ui::TextField& field) {
  (void)field;
  // Return on the keyboard submits, just as the confirm button does.
  onClickDone();
  return true;
}

void ZunoCaptchaView::showSubmitFailure(const std::string& text) {
  // A failure reported after the card has closed is ignored.
  if (!isShow_)
    return;
  tipLab_->setText(text);
  tipLab_->setTextColor(kErrorRed);
  ZunoSnake::snake(*tipLab_);
  // Submitting disabled the confirm button; it comes back on so the user can retry.
  doneBtn_->setEnabled(true);
  takeTyping();
}

void ZunoCaptchaView::takeTyping() {
  if (isShow_)
    captchaField_->becomeFirstResponder();
}

void ZunoCaptchaView::show() {
  // Showing twice does nothing, and the picture is not reloaded.
  if (isShow_)
    return;
  // The delegate is set here rather than in the constructor, because shared_from_this needs the
  // view to be owned by a shared pointer already.
  captchaField_->setDelegate(std::dynamic_pointer_cast<ZunoCaptchaView>(shared_from_this()));
  if (!superview()) {
    auto navigator = ZunoNavigator::shared();
    // Above everything in the window, a heads-up display already up included: the anchor types
    // into this card, and a box over it would hide the picture and the field.
    if (auto window = navigator ? navigator->overlayWindow() : nullptr) {
      window->addSubview(shared_from_this());
      window->keepOnTop(shared_from_this());
    }
  } else {
    setHidden(false);
  }
  tipLab_->setText("输入验证码");
  tipLab_->setTextColor(gfx::Color::blackColor());
  isShow_ = true;
  // Resets for a fresh entry: black hint, confirm enabled, the keyboard up and a new picture
  // loading.
  doneBtn_->setEnabled(true);
  captchaField_->becomeFirstResponder();
  loadPicture();
}

void ZunoCaptchaView::showWithTitle(const std::string& title) {
  // The title is set after show, which writes its default hint; it is blue and shaken to draw the
  // eye.
  if (!isShow_)
    show();
  tipLab_->setText(title);
  ZunoSnake::snake(*tipLab_);
  tipLab_->setTextColor(kBlue);
  takeTyping();
}

void ZunoCaptchaView::close() {
  if (!isShow_)
    return;
  captchaField_->resignFirstResponder();
  // Undoes what show did: a card that show attached to a window is removed, while one placed
  // elsewhere by a caller is only hidden.
  if (std::dynamic_pointer_cast<ui::Window>(superview()))
    removeFromSuperview();
  else
    setHidden(true);
  // The typed text is cleared so the next show starts empty.
  captchaField_->setText("");
  isShow_ = false;
}

void ZunoCaptchaView::refresh() {
  loadPicture();
  // After a submit the confirm button may be disabled; a new picture lets the user try again.
  doneBtn_->setEnabled(true);
  takeTyping();
}

void ZunoCaptchaView::loadImageName(const std::string& name) {
  // The name only gates the load; the picture always comes from captchaUrl.
  if (!name.empty())
    loadPicture();
}

void ZunoCaptchaView::onClickClose() {
  // The delegate hears of the cancel before the card closes.
  if (auto owner = delegate())
    owner->clickCancelAction();
  close();
}

void ZunoCaptchaView::onClickDone() {
  // The button goes off and the hint reads as submitting before the text is checked; an empty text
  // turns both back.
  doneBtn_->setEnabled(false);
  tipLab_->setText("提交中...");
  const std::string text = captchaField_->text();
  if (!text.empty()) {
    captchaField_->resignFirstResponder();
    // On a non-empty text the confirm button stays disabled until showSubmitFailure, refresh or a
    // new show enables it.
    if (auto owner = delegate())
      owner->didDoneCaptchaInput(text);
    return;
  }
  tipLab_->setText("验证码不能为空");
  tipLab_->setTextColor(kErrorRed);
  ZunoSnake::snake(*tipLab_);
  doneBtn_->setEnabled(true);
}

void ZunoCaptchaView::loadPicture() {
  BASE_DCHECK_MAIN_THREAD();
  // The last loaded picture, or a placeholder, shows at once while the new one loads.
  captchaImgView_->setImage(
      gLastPicture ? gLastPicture
                   : ZunoImageBuild::defaultTVImageWithSize(captchaImgView_->bounds().size));
  // A new load supersedes the one before: its reply is dropped, and its request stops.
  uint64_t generation = ++loadGeneration_;
  current_->store(generation);
  loading_ = true;
  // The tasks capture the shared counter and a weak pointer, not the view itself, so they reach
  // the view only after locking it.
  auto current = current_;
  std::weak_ptr<ZunoCaptchaView> weak =
      std::dynamic_pointer_cast<ZunoCaptchaView>(shared_from_this());
  std::string url = captchaUrl();
  // For two quick taps on refresh, generations 5 then 6 are stored. If task 5 starts after 6 was
  // stored, it returns without a request. If it was already sending, isCancelled turns true and
  // any reply is dropped on the main thread.
  captchaQueue()->async([weak, current, generation, url] {
    if (current->load() != generation)
      return;  // superseded before it started: never ask the server
    net::HttpRequest request;
    request.url = url;
    request.timeoutSeconds = 15;
    request.maxResponseBytes = kMaxPictureBytes;
    // The client checks this while the request runs, so a superseded load can stop early.
    request.isCancelled = [current, generation] { return current->load() != generation; };
    net::HttpResult result = net::HttpClient::send(request);
    gfx::ImagePtr picture;
    // Only a completed 200 reply is decoded; anything else leaves picture null.
    if (result.ok() && result.status() == 200) {
      // Decoding is bounded to 1024 x 1024 pixels and 512 KiB, at scale 1.
      gfx::ImageDecodeLimits limits;
      limits.maxWidth = 1024;
      limits.maxHeight = 1024;
      limits.maxBytes = kMaxPictureBytes;
      const auto& body = result.response.body;
      picture = gfx::Image::decode(
          std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(body.data()), body.size()), 1.0,
          nullptr, limits);
    }
    // The image view and gLastPicture are touched only on the main thread. The generation is
    // checked again there, since a newer load may have started during the request.
    base::DispatchQueue::main()->async([weak, current, generation, picture] {
      if (current->load() != generation)
        return;  // a newer load is on its way
      // The view may be gone even when the generation is current; the weak pointer tells.
      auto self = weak.lock();
      if (!self)
        return;
      // loading_ clears only for the current load, so a superseded reply leaves it set for the
      // newer one.
      self->loading_ = false;
      if (!picture)
        return;  // the placeholder or the previous picture stays
      // Kept so the next load, in any captcha view, can show it while it runs.
      gLastPicture = picture;
      self->captchaImgView_->setImage(picture);
    });
  });
}
