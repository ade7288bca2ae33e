#pragma once

namespace ui {

// Editing and navigation keys of a hardware keyboard, as the host hands them to the window.
// Printable text, Backspace and Return travel as typing instead.
enum class KeyCommand {
  Tab,      // focus the next text input
  BackTab,  // focus the previous one (Shift+Tab)
  Left,     // caret one character back
  Right,    // caret one character on
  Home,     // caret to the start
  End,      // caret to the end
  Paste,    // insert the pasteboard's text (Ctrl+V, Shift+Insert)
  Escape,   // leave what is shown modally (a dialog's cancel)
};

}  // namespace ui
