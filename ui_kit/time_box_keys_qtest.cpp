// The keys a time box takes before its own rule: a typed character that is not a digit never
// replaces a digit, and a digit typed over a selection takes the selection's first digit place.
#include "ui_kit/time_box_keys.h"

#include <QLineEdit>
#include <QTest>

using uikit::TimeBoxKey;

// Registers std::optional<TimeBoxKey> as a metatype so it can be a data column read back with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<TimeBoxKey>)

class TimeBoxKeysTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void keystrokes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("selectionStart");
    QTest::addColumn<int>("selectionLength");
    QTest::addColumn<QChar>("typed");
    QTest::addColumn<std::optional<TimeBoxKey>>("after");
    const auto key = [](const char* text, int caret) { return std::optional<TimeBoxKey>(TimeBoxKey{QString::fromLatin1(text), caret}); };
    // An empty optional is the result expected when the key is left to the box.
    const std::optional<TimeBoxKey> own;  // the box's own rule
    // Place 3 holds a digit, so a colon there leaves the caret where it is.
    QTest::newRow("colon after the skipped colon") << "14:00:00" << 3 << 0 << 0 << QChar(':') << key("14:00:00", 3);
    QTest::newRow("colon on a colon moves past") << "14:00:00" << 2 << 0 << 0 << QChar(':') << key("14:00:00", 3);
    QTest::newRow("colon at the end") << "14:30:00" << 8 << 0 << 0 << QChar(':') << key("14:30:00", 8);
    QTest::newRow("letter on a digit") << "14:30:00" << 0 << 0 << 0 << QChar('a') << key("14:30:00", 0);
    QTest::newRow("blank before the second colon") << "14:30:00" << 5 << 0 << 0 << QChar(' ') << key("14:30:00", 6);
    // A non-digit over a selection clears nothing, and the caret goes to the selection's start, 0.
    QTest::newRow("colon over everything") << "12:34:56" << 8 << 0 << 8 << QChar(':') << key("12:34:56", 0);
    QTest::newRow("digit over everything") << "12:34:56" << 8 << 0 << 8 << QChar('1') << key("10:00:00", 1);
    // Places 3 and 4 become "00", '5' takes place 3 and the caret moves to 4, giving "12:50:56".
    QTest::newRow("digit over the minutes") << "12:34:56" << 5 << 3 << 2 << QChar('5') << key("12:50:56", 4);
    // Places 1 and 3 are cleared and the colon at 2 stays. '9' lands on place 1, and the caret
    // skips the colon to 3.
    QTest::newRow("digit over a colon") << "12:34:56" << 4 << 1 << 3 << QChar('9') << key("19:04:56", 3);
    // Only the colon is selected, so nothing is cleared. The digit moves past the colon to place
    // 3.
    QTest::newRow("digit over only a colon") << "12:34:56" << 3 << 2 << 1 << QChar('4') << key("12:44:56", 4);
    QTest::newRow("the hour wraps") << "12:34:56" << 8 << 0 << 8 << QChar('3') << key("00:00:00", 1);
    QTest::newRow("a digit without a selection") << "12:34:56" << 3 << 0 << 0 << QChar('5') << own;
    QTest::newRow("Backspace") << "12:34:56" << 3 << 0 << 0 << QChar('\b') << own;
    QTest::newRow("a tag") << "<TFM>" << 5 << 0 << 0 << QChar(':') << own;
    QTest::newRow("an empty box") << "" << 0 << 0 << 0 << QChar('1') << own;
    // The last character is not a digit, so isTimeText fails and the colon goes to the box.
    QTest::newRow("a text out of form") << "12:34:5x" << 0 << 0 << 0 << QChar(':') << own;
  }
  void keystrokes() {
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, selectionStart);
    QFETCH(int, selectionLength);
    QFETCH(QChar, typed);
    QFETCH(std::optional<TimeBoxKey>, after);
    const std::optional<TimeBoxKey> got = uikit::typedIntoTime(text, caret, selectionStart, selectionLength, typed);
    // Text and caret are compared one at a time, so a failing row shows which of the two differs.
    QCOMPARE(got.has_value(), after.has_value());
    if (after) {
      QCOMPARE(got->text, after->text);
      QCOMPARE(got->caret, after->caret);
    }
  }

  // In a box: the keys above are taken; digits, keys with Ctrl and every key of a read-only box
  // reach the box.
  void aBoxTakesOnlyThoseKeys() {
    QLineEdit box(QStringLiteral("12:34:56"));
    uikit::keepTimeKeys(&box);
    box.setCursorPosition(2);
    QTest::keyClick(&box, Qt::Key_Colon, Qt::NoModifier);
    // The text is unchanged and the caret is at 3, which shows the filter took the colon instead
    // of the box inserting it.
    QCOMPARE(box.text(), QStringLiteral("12:34:56"));
    QCOMPARE(box.cursorPosition(), 3);
    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("1"));
    QCOMPARE(box.text(), QStringLiteral("10:00:00"));
    QCOMPARE(box.cursorPosition(), 1);
    QTest::keyClicks(&box, QStringLiteral("7"));  // the box's own rule: an insertion here
    // The filter's setText cleared the selection, so '7' is a digit with nothing selected and the
    // box inserts it at 1.
    QCOMPARE(box.text(), QStringLiteral("170:00:00"));
    box.setText(QStringLiteral("12:34:56"));
    box.selectAll();
    // The filter ignores keys with Ctrl, so Ctrl+A reaches the box and the whole text is still
    // selected when Delete empties it.
    QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&box, Qt::Key_Delete);
    QCOMPARE(box.text(), QString());
    box.setText(QStringLiteral("12:34:56"));
    // The filter skips a read-only box and the box ignores typing, so a digit over the selection
    // changes nothing.
    box.setReadOnly(true);
    box.selectAll();
    QTest::keyClicks(&box, QStringLiteral("1"));
    QCOMPARE(box.text(), QStringLiteral("12:34:56"));
  }
};

// Builds main, which runs each private slot of TimeBoxKeysTest, running keystrokes once per data
// row.
QTEST_MAIN(TimeBoxKeysTest)
#include "time_box_keys_qtest.moc"
