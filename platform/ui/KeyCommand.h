#pragma once

namespace ui {

// Editing and navigation keys of a hardware keyboard, as the host hands them to the window.
// Printable text and Backspace travel as typing instead; Return travels as a key along the same
// path as the others, and reaches a responder as insertNewline. The caret keys without Shift
// end a selection; with Shift they move only its moving end, the caret.
enum class KeyCommand {
  Tab,            // focus the next text input
  BackTab,        // focus the previous one (Shift+Tab)
  Left,           // caret one character back
  Right,          // caret one character on
  Home,           // caret to the start
  End,            // caret to the end
  Paste,          // insert the pasteboard's text (Ctrl+V, Shift+Insert)
  Escape,         // leave what is shown modally (a dialog's cancel)
  Return,         // submit, confirm, or a line break in a text view
  SelectLeft,     // selection one character further back (Shift+Left)
  SelectRight,    // selection one character further on (Shift+Right)
  SelectHome,     // selection to the start (Shift+Home)
  SelectEnd,      // selection to the end (Shift+End)
  SelectAll,      // the whole text selected (Ctrl+A)
  DeleteForward,  // the character after the caret, or the selection, removed (Delete)
  Copy,           // the selection onto the pasteboard (Ctrl+C, Ctrl+Insert)
  Cut,            // the selection onto the pasteboard and out of the text (Ctrl+X, Shift+Delete)
};

}  // namespace ui
