#pragma once

#include <memory>
#include <string>

#include "platform/ui/KeyCommand.h"
#include "platform/ui/KeyboardFrameObserver.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "room_panels/ZunoLiveSearchBarDelegate.h"

// The rooms' one input bar, for a shield keyword or a custom topic. The placeholder given at
// creation is also the mode: "请输入自定义话题" types a topic, anything else a keyword.
//
// In topic mode the text is cut to its first 20 UTF-16 units while it is typed or pasted (never
// inside a surrogate pair). In keyword mode nothing is cut: a keyword typed or pasted stays whole
// in the field. The keyboard's Done key checks the text: blank (white space, line breaks, U+3000
// and no-break spaces count as blank) is refused with the mode's HUD error, a keyword longer than
// the site keeps with kKeywordTooLongText (the text stays, to be shortened), and in topic mode a
// text equal to one of the picker's hot topics (`currentTopicArray`) once trimmed.
// An accepted text goes to the delegate untrimmed; the bar does not end the editing itself (the
// room does, through searchFieldEndEditing), and a refused text stays with the keyboard up.
//
// On the phone the room moves the bar with the keyboard (followKeyboard). At a desktop no
// keyboard rises on the screen to carry it: while its field is being edited, the bar stands
// over the row of the panel it types for (setDesktopRow), so that what is typed shows where it
// hides nothing else of the panel; a bar without a row stands where the keyboard's top edge
// would be.
//
// Made with make(); main thread only.
class ZunoLiveSearchBarView : public ui::View, public ui::TextFieldDelegate {
 public:
  static constexpr const char* kTopicPlaceholder = "请输入自定义话题";
  static constexpr const char* kKeywordPlaceholder = "请输入需要屏蔽的关键字";
  static constexpr size_t kTopicMaxUnits = 20;
  // The longest keyword the site keeps, in UTF-16 units, and what the bar says of a longer one.
  static constexpr size_t kKeywordMaxUnits = 20;
  static constexpr const char* kKeywordTooLongText = "屏蔽词不能超过20个字";

  static std::shared_ptr<ZunoLiveSearchBarView> make(const std::string& placeHolder);
  explicit ZunoLiveSearchBarView(std::string placeHolder);
  std::string className() const override { return "ZunoLiveSearchBarView"; }

  void setDelegate(std::weak_ptr<ZunoLiveSearchBarDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  void updateSearchBarText(const std::string& text);
  void searchFieldBeginEditing();
  void searchFieldEndEditing();
  // Moves the bar, along with the keyboard, onto the keyboard's top edge as it will stand after
  // `transition` (as wide as the keyboard); a keyboard without height moves nothing.
  void followKeyboard(const ui::KeyboardTransition& transition);
  // Puts the bar at once on the top edge of `keyboard` (in screen coordinates), as wide as it.
  void standOnKeyboard(const gfx::Rect& keyboard);
  // The row the bar covers while typed in at a desktop (one in the bar's window).
  void setDesktopRow(std::weak_ptr<ui::View> row) { desktopRow_ = std::move(row); }
  // Puts the bar at once over the desktop row, else on the top edge where a keyboard would be.
  void standForDesktopTyping();
  // Answers whether `text` may be handed over (and shows the HUD error when not).
  bool checkInputSearchKey(const std::string& text) const;
  void textDidChange(ui::TextField& field);

  bool isTopicMode() const { return placeHolder_ == kTopicPlaceholder; }
  const std::string& placeHolder() const { return placeHolder_; }
  std::shared_ptr<ui::TextField> searchField() const { return searchField_.lock(); }

  // Escape while the field is typed in ends the typing and keeps the text where it stands (a
  // refused keyword too, to be shortened); the panel under the bar hears the next one.
  bool handleKeyCommand(ui::KeyCommand command) override;

  // ui::TextFieldDelegate
  void textFieldDidBeginEditing(ui::TextField& field) override;
  bool textFieldShouldReturn(ui::TextField& field) override;

 private:
  void createSearchBarView();

  std::weak_ptr<ZunoLiveSearchBarDelegate> delegate_;
  std::weak_ptr<ui::TextField> searchField_;
  std::weak_ptr<ui::View> desktopRow_;
  std::string placeHolder_;
};
