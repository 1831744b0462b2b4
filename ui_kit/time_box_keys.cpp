/*
 * Takes some keystrokes away from a QLineEdit that holds an "hh:mm:ss" time. keepTimeKeys puts a
 * TimeKeyFilter on the box. For each key press, the filter passes the box's text, caret, selection
 * and typed character to typedIntoTime. It then either applies the returned text and caret and
 * swallows the key, or leaves the key to the box. typedIntoTime works only on these values, so it
 * can be tested without a widget.
 */
#include "ui_kit/time_box_keys.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>

namespace uikit {

namespace {

// Eight places: hh, colon, mm, colon, ss. It is also the largest caret typedIntoTime returns.
constexpr int kLength = 8;

bool isColonPlace(int i) { return i == 2 || i == 5; }

// The field at `at` as a number, 0 when over top (the boxes wrap as their own rule does).
void wrapField(QString& text, int at, int top) {
  // Hours "30" with top 23 become "00". The text is always in form here, so the two characters are
  // digits.
  if (text.mid(at, 2).toInt() > top) text.replace(at, 2, QStringLiteral("00"));
}

class TimeKeyFilter : public QObject {
 public:
  explicit TimeKeyFilter(QLineEdit* box) : QObject(box), box_(box) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != box_ || event->type() != QEvent::KeyPress || box_->isReadOnly() || !box_->isEnabled()) {
      return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift is not in the mask, so a colon typed with Shift still gets here. Keys whose text is
    // empty or longer than one character go to the box.
    const Qt::KeyboardModifiers held = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held || key->text().size() != 1) return false;
    // The selection start is read only when something is selected; otherwise 0 and a length of 0
    // are passed.
    const int selected = static_cast<int>(box_->selectedText().size());
    const std::optional<TimeBoxKey> after = typedIntoTime(box_->text(), box_->cursorPosition(),
                                                          selected > 0 ? box_->selectionStart() : 0, selected,
                                                          key->text().at(0));
    if (!after) return false;
    // The text is set only when it changed, so a non-digit key only moves the caret.
    if (after->text != box_->text()) box_->setText(after->text);
    box_->setCursorPosition(after->caret);
    // Returning true swallows the key, so the box's own rule never sees it.
    return true;
  }

 private:
  QLineEdit* box_;
};

}  // namespace

bool isTimeText(const QString& text) {
  if (text.size() != kLength) return false;
  for (int i = 0; i < kLength; ++i) {
    if (isColonPlace(i) ? text[i] != QLatin1Char(':') : !(text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))) {
      return false;
    }
  }
  return true;
}

std::optional<TimeBoxKey> typedIntoTime(const QString& text, int caret, int selectionStart, int selectionLength,
                                        QChar typed) {
  if (!isTimeText(text) || !typed.isPrint()) return std::nullopt;
  const bool digit = typed >= QLatin1Char('0') && typed <= QLatin1Char('9');
  if (digit && selectionLength <= 0) return std::nullopt;
  // With a selection, the edit starts at its first place and not at the caret. The clamp keeps the
  // value between 0 and 8.
  int at = std::clamp(selectionLength > 0 ? selectionStart : caret, 0, kLength);
  if (!digit) {
    // Nothing is replaced: over a colon the caret moves on, as it does after a digit.
    return TimeBoxKey{text, isColonPlace(at) ? at + 1 : at};
  }
  QString out = text;
  // Selected digits become '0' and colons stay. Selecting 1 to 3 in "12:34:56" gives "10:04:56"
  // before the digit goes in.
  const int end = std::min(kLength, selectionStart + selectionLength);
  for (int i = std::max(0, selectionStart); i < end; ++i) {
    if (!isColonPlace(i)) out[i] = QLatin1Char('0');
  }
  if (isColonPlace(at)) ++at;
  // Reached only when the edit starts at the end: the cleared text comes back with the caret at 8
  // and no digit placed.
  if (at >= kLength) return TimeBoxKey{out, kLength};
  out[at++] = typed;
  if (isColonPlace(at)) ++at;
  // Every field over its top is reset, not only the one typed into. Typing '3' over all of
  // "12:34:56" gives "30:00:00", then "00:00:00" with caret 1.
  wrapField(out, 0, 23);
  wrapField(out, 3, 59);
  wrapField(out, 6, 59);
  return TimeBoxKey{out, at};
}

// The filter's parent is box, so it is deleted with the box.
void keepTimeKeys(QLineEdit* box) { box->installEventFilter(new TimeKeyFilter(box)); }

}  // namespace uikit
