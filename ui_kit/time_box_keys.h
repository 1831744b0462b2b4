// Keys typed into a time box that keeps the form "hh:mm:ss" (the date tool's time boxes, the
// editor's). Each box has its own rule for a keystroke: the typed character replaces the one after
// the caret, and the fields are read and wrapped again. That rule is for digits typed with nothing
// selected; for two other keystrokes it gives a wrong time, and these are taken here before the box
// sees them:
//   - a character that is not a digit (a colon above all) never replaces a digit: on a colon the
//     caret moves past it, elsewhere nothing happens, so typing "14:30:00" gives 14:30:00 and not
//     14:03:00;
//   - a digit typed over a selection clears the selected digits (the colons stay) and takes the
//     selection's first digit place, so selecting all and typing "10:11:12" gives 10:11:12.
// A box whose text is not a time in that form (a tag such as "<TFM>", an empty box), a read-only or
// disabled box, and keys with Ctrl, Alt or Meta are left to the box and its own rule.
//
//   uikit::keepTimeKeys(txtModT);  // where the window is built
#pragma once

#include <QString>

#include <optional>

class QLineEdit;

namespace uikit {

// A time box's text and caret after a keystroke.
struct TimeBoxKey {
  QString text;
  int caret = 0;
  friend bool operator==(const TimeBoxKey&, const TimeBoxKey&) = default;
};

// True for "hh:mm:ss": eight characters, digits but for the colons at 2 and 5 (values unchecked).
[[nodiscard]] bool isTimeText(const QString& text);

// The box after the character typed is typed into text (a time in form) with the caret at caret
// and the selection selectionLength characters from selectionStart (0: none). nullopt when the
// box's own rule applies: a digit typed with nothing selected, a text not in form, or a character
// that is not printable (Backspace, Tab, Enter).
[[nodiscard]] std::optional<TimeBoxKey> typedIntoTime(const QString& text, int caret, int selectionStart,
                                                      int selectionLength, QChar typed);

// Takes the keystrokes above for box (the handler is a child of box and lives as long as it).
void keepTimeKeys(QLineEdit* box);

}  // namespace uikit
