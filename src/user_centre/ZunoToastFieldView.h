#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

class ZunoToastFieldView;

// Hears the name the anchor confirmed.
class ZunoToastFieldViewDelegate {
 public:
  virtual ~ZunoToastFieldViewDelegate() = default;
  virtual void toastFieldEndEditing(const std::string& /*text*/) {}
};

// A dialog over the whole window asking for a short name (the fan medal's): a white card with
// a title, a one-line field with an underline and a two-part hint. The return key checks the
// name: empty ("请输入勋章名称") or of five bytes or more ("勋章名不能大于4个字节") is refused with
// a HUD error and the dialog stays; otherwise the delegate hears the name and the dialog
// closes. A tap outside the card closes it without a word to the delegate.
//
// Made with make(); the window holds it from then until it is dismissed. Main thread only.
class ZunoToastFieldView : public ui::View, public ui::TextFieldDelegate {
 public:
  static constexpr double kShowDelay = 0.2;

  static std::shared_ptr<ZunoToastFieldView> make(std::string toastText,
                                                  std::string leftText,
                                                  std::string rightText,
                                                  std::string placeHolder);
  ZunoToastFieldView() = default;
  std::string className() const override { return "ZunoToastFieldView"; }

  void setDelegate(std::weak_ptr<ZunoToastFieldViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void showInView();
  // Once; later calls do nothing.
  void dismiss();

  // The name's byte count: the non-zero bytes of its UTF-16 units (two bytes each, the
  // platform's byte order). ASCII counts 1, most CJK characters 2.
  static int64_t stringConvertToInt(const std::string& text);
  // The check of the return key (shows the refusal).
  static bool checkInputText(const std::string& text);

  std::shared_ptr<ui::TextField> textField() const { return textField_.lock(); }
  std::shared_ptr<ui::View> contentView() const { return contentView_.lock(); }
  std::shared_ptr<ui::View> backView() const { return backView_.lock(); }
  std::shared_ptr<ui::Label> titleLabel() const { return titleLabel_.lock(); }

  // ui::TextFieldDelegate
  bool textFieldShouldReturn(ui::TextField& field) override;
  // At a desktop Return checks the name as the field's return key does, wherever the typing
  // is, and Escape (its cancel) closes the dialog as a tap outside the card does.
  bool insertNewline() override;

  void layoutSubviews() override;

 private:
  void commonUI();
  gfx::Size textViewSize() const;
  double contentViewHeight() const;

  std::weak_ptr<ZunoToastFieldViewDelegate> delegate_;
  std::weak_ptr<ui::View> backView_;
  std::weak_ptr<ui::View> contentView_;
  std::weak_ptr<ui::TextField> textField_;
  std::weak_ptr<ui::Label> titleLabel_;
  // On its way out: it hands on no name and takes no key any more.
  bool dismissing_ = false;
  std::weak_ptr<ui::View> underline_;
  std::weak_ptr<ui::Label> leftView_;
  std::weak_ptr<ui::Label> rightView_;
  std::string toastText_;
  std::string leftText_;
  std::string rightText_;
  std::string placeHolder_;
};
