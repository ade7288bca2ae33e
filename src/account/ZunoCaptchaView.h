#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "account/ZunoCaptchaViewDelegate.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

// The picture-captcha dialog: a white card over a dimmed screen with the picture from the
// account site's "/captcha", "换一张", a field and "取消" / "确定". It knows nothing of the
// request it guards: it hands the text to its delegate and shows what the owner tells it.
//
// Every picture load cancels the one before, so the picture shown is always the one the
// server's cookie expects (a slow earlier reply can no longer replace a newer picture).
class ZunoCaptchaView : public ui::View, public ui::TextFieldDelegate {
 public:
  static constexpr gfx::Color kBlue = gfx::Color::rgb(47, 175, 228);
  static constexpr gfx::Color kCancelGrey = gfx::Color::rgb(113, 113, 113);
  static constexpr gfx::Color kLineGrey = gfx::Color::rgb(231, 231, 231);
  static constexpr gfx::Color kErrorRed = gfx::Color::rgb(216, 9, 106);
  static constexpr gfx::Size kPictureSize{113, 32};

  explicit ZunoCaptchaView(const gfx::Rect& frame);
  ~ZunoCaptchaView() override;
  std::string className() const override { return "ZunoCaptchaView"; }

  void show();
  void showWithTitle(const std::string& title);
  void close();
  void refresh();
  void loadImageName(const std::string& name);
  void onClickClose();
  void onClickDone();
  // A submit that could not be answered (the site unreachable, a time-out): the text in the
  // tip in error red with a shake, and "确定" usable again.
  void showSubmitFailure(const std::string& text);

  // The picture address: the account site's "/captcha".
  static std::string captchaUrl();

  std::shared_ptr<ZunoCaptchaViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ZunoCaptchaViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  bool isShow() const { return isShow_; }
  std::shared_ptr<ui::View> blurView() const { return blurView_; }
  std::shared_ptr<ui::View> cardView() const { return cardView_; }
  std::shared_ptr<ui::Label> tipLab() const { return tipLab_; }
  std::shared_ptr<ui::ImageView> captchaImgView() const { return captchaImgView_; }
  std::shared_ptr<ui::Button> refreshCaptchaBtn() const { return refreshCaptchaBtn_; }
  std::shared_ptr<ui::TextField> captchaField() const { return captchaField_; }
  std::shared_ptr<ui::Button> doneBtn() const { return doneBtn_; }
  std::shared_ptr<ui::Button> cancelBtn() const { return cancelBtn_; }
  // Loads started so far, and whether one is still running.
  uint64_t loadCount() const { return loadGeneration_; }
  bool isLoading() const { return loading_; }

  // ui::TextFieldDelegate
  bool textFieldShouldReturn(ui::TextField& field) override;

 private:
  void build();
  void loadPicture();
  // A shown dialog that takes another try puts the typing back into its field (the submit
  // took it away), so the text there can be mended at once.
  void takeTyping();

  std::weak_ptr<ZunoCaptchaViewDelegate> delegate_;
  bool isShow_ = false;
  bool built_ = false;
  std::shared_ptr<ui::View> blurView_;
  std::shared_ptr<ui::View> cardView_;
  std::shared_ptr<ui::Label> tipLab_;
  std::shared_ptr<ui::View> pictureFrame_;
  std::shared_ptr<ui::ImageView> captchaImgView_;
  std::shared_ptr<ui::Button> refreshCaptchaBtn_;
  std::shared_ptr<ui::TextField> captchaField_;
  std::shared_ptr<ui::Button> doneBtn_;
  std::shared_ptr<ui::Button> cancelBtn_;
  uint64_t loadGeneration_ = 0;
  bool loading_ = false;
  std::shared_ptr<std::atomic<uint64_t>> current_;
};
