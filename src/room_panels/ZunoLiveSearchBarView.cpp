/*
 * Builds the input bar around one text field and places it where typing shows. make() creates the
 * field with the bar as its text field delegate. Edits pass through textDidChange, and Done
 * reaches textFieldShouldReturn, which runs checkInputSearchKey and hands an accepted text to the
 * delegate. Placement goes through standOnKeyboard, called inside an animation by followKeyboard
 * and directly by standForDesktopTyping, which textFieldDidBeginEditing uses when no on-screen
 * keyboard exists.
 */
#include "room_panels/ZunoLiveSearchBarView.h"

#include "model/ZunoLiveConfig.h"
#include "platform/base/SequenceChecker.h"
#include "platform/base/Text.h"
#include "platform/ui/ConstraintMaker.h"
#include "platform/ui/Keyboard.h"
#include "uikit/ProgressHUD.h"

std::shared_ptr<ZunoLiveSearchBarView> ZunoLiveSearchBarView::make(const std::string& placeHolder) {
  auto bar = std::make_shared<ZunoLiveSearchBarView>(placeHolder);
  bar->createSearchBarView();
  return bar;
}

ZunoLiveSearchBarView::ZunoLiveSearchBarView(std::string placeHolder)
    : placeHolder_(std::move(placeHolder)) {
  setUserInteractionEnabled(true);
  setBackgroundColor(gfx::Color::rgb(45, 45, 45));
  setOpaque(true);
}

void ZunoLiveSearchBarView::createSearchBarView() {
  auto field = std::make_shared<ui::TextField>();
  field->setBackgroundColor(gfx::Color::whiteColor());
  field->setCornerRadius(3);
  field->setClipsToBounds(true);
  // Needs the bar to be owned by a shared_ptr already, which is why the bar is built through
  // make().
  field->setDelegate(std::static_pointer_cast<ZunoLiveSearchBarView>(shared_from_this()));
  field->setFont(gfx::Font::systemFont(15));
  field->setReturnKeyType(ui::ReturnKeyType::Done);
  field->setTextAlignment(gfx::TextAlignment::Left);
  field->setPlaceholder(placeHolder_);
  // The inset is part of the field: a click on it lands on the field, not on a view of its own.
  auto inset = ui::View::make({0, 0, 5, 30});
  inset->setUserInteractionEnabled(false);
  field->setLeftView(inset, ui::TextFieldViewMode::Always);
  field->addTarget(
      this,
      [this](ui::Control& sender, uint32_t) { textDidChange(static_cast<ui::TextField&>(sender)); },
      ui::ControlEventEditingChanged);
  addSubview(field);
  auto bar = shared_from_this();
  field->makeConstraints([&](ui::ConstraintMaker& make) {
    make.edges().equalTo(bar).insets({6, 8, 6, 8});
  });
  searchField_ = field;
}

void ZunoLiveSearchBarView::updateSearchBarText(const std::string& text) {
  BASE_DCHECK_MAIN_THREAD();
  if (auto field = searchField())
    field->setText(text);
}

void ZunoLiveSearchBarView::searchFieldBeginEditing() {
  BASE_DCHECK_MAIN_THREAD();
  if (auto field = searchField())
    field->becomeFirstResponder();
}

void ZunoLiveSearchBarView::searchFieldEndEditing() {
  BASE_DCHECK_MAIN_THREAD();
  auto field = searchField();
  // Only a field that is being typed in is resigned and cleared; otherwise its text is left as it
  // is.
  if (!field || !field->isFirstResponder())
    return;
  field->resignFirstResponder();
  field->setText("");
}

bool ZunoLiveSearchBarView::handleKeyCommand(ui::KeyCommand command) {
  BASE_DCHECK_MAIN_THREAD();
  auto field = searchField();
  // Any other key, or Escape with no typing, returns false so the key goes on to other handlers.
  if (command != ui::KeyCommand::Escape || !field || !field->isFirstResponder())
    return false;
  field->resignFirstResponder();
  return true;
}

void ZunoLiveSearchBarView::followKeyboard(const ui::KeyboardTransition& transition) {
  BASE_DCHECK_MAIN_THREAD();
  // A hiding keyboard reports no height, and a detached bar has nothing to convert into; both
  // leave the bar where it is.
  if (!superview() || transition.toFrame.height() <= 0)
    return;
  auto bar = std::static_pointer_cast<ZunoLiveSearchBarView>(shared_from_this());
  const gfx::Rect keyboard = transition.toFrame;
  ui::View::animate(transition.animationDuration, 0, transition.animationOption,
                    [bar, keyboard] { bar->standOnKeyboard(keyboard); });
}

void ZunoLiveSearchBarView::standOnKeyboard(const gfx::Rect& keyboard) {
  BASE_DCHECK_MAIN_THREAD();
  auto holder = superview();
  if (!holder)
    return;
  // Null converts from screen coordinates. For example, a keyboard top at y 500 in the holder and
  // a 44 pt bar give y 456, with x kept and the keyboard's width taken.
  const gfx::Rect top = holder->convertRectFrom(keyboard, nullptr);
  const gfx::Rect frame = this->frame();
  setFrame({frame.x(), top.y() - frame.height(), top.width(), frame.height()});
}

void ZunoLiveSearchBarView::standForDesktopTyping() {
  BASE_DCHECK_MAIN_THREAD();
  auto holder = superview();
  auto row = desktopRow_.lock();
  // Falls back to the keyboard edge when there is no row or the row sits in another window, where
  // converting between the two views would not apply.
  if (!holder || !row || row->window() != holder->window()) {
    standOnKeyboard(ui::Keyboard::shared().frame());
    return;
  }
  // The bar takes the row's whole frame, size included, expressed in its own superview's
  // coordinates.
  setFrame(holder->convertRectFrom(row->bounds(), row.get()));
}

void ZunoLiveSearchBarView::textFieldDidBeginEditing(ui::TextField&) {
  // However the field came to be edited (the room, a click, Tab), at a desktop the bar stands
  // in sight.
  if (!ui::Keyboard::shared().hasOnScreenKeyboard())
    standForDesktopTyping();
}

void ZunoLiveSearchBarView::textDidChange(ui::TextField& field) {
  // Only topic mode cuts. For example, a pasted 25-unit topic keeps its first 20 units.
  if (!isTopicMode() || base::Text::utf16Length(field.text()) <= kTopicMaxUnits)
    return;
  field.setText(std::string(base::Text::prefixUtf16(field.text(), kTopicMaxUnits)));
}

bool ZunoLiveSearchBarView::checkInputSearchKey(const std::string& text) const {
  // The blank test uses the trimmed text, but the keyword length counts the untrimmed text, so
  // "abc  " counts as 5 units.
  const std::string_view trimmed = base::Text::trim(text);
  if (trimmed.empty()) {
    ProgressHUD::showError(isTopicMode() ? "请输入自定义话题" : "请输入屏蔽词");
    return false;
  }
  if (!isTopicMode()) {
    if (base::Text::utf16Length(text) <= kKeywordMaxUnits)
      return true;
    ProgressHUD::showError(kKeywordTooLongText);
    return false;
  }
  // The duplicate test applies only to topics. A stored list that is not an array, or items that
  // are not strings, refuse nothing.
  const base::Value topics = ZunoLiveConfig::sharedConfig().currentTopicArray();
  if (topics.isArray()) {
    for (const base::Value& topic : topics.arrayItems()) {
      if (topic.isString() && topic.string() == trimmed) {
        ProgressHUD::showError("话题列表中已有该话题，请重新输入");
        return false;
      }
    }
  }
  return true;
}

bool ZunoLiveSearchBarView::textFieldShouldReturn(ui::TextField& field) {
  const std::string text = field.text();
  if (checkInputSearchKey(text)) {
    // Holds the field for the rest of the call, so it stays alive even if the delegate removes the
    // bar.
    auto keep = field.shared_from_this();
    if (auto delegate = delegate_.lock())
      delegate->searchBarDidEndEdit(text);
  }
  // Returns true either way; a refused text stays in the field with the keyboard up.
  return true;
}
