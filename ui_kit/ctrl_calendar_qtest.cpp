/*
 * Tests the mm/dd/yyyy parsing and formatting used by the calendar, and CtrlCalendar bound to real
 * QLineEdit boxes. Every calendar test fixes today through setTodayProvider before setBox, so an
 * empty or unreadable box opens June 2025 with the 18th marked. The follow test rebinds on every
 * key and click through an event filter, as host windows do. After each edit it checks the box
 * text, the month and year in the lists and the marked day's caption. Results are read only
 * through the public accessors and the isVisible property.
 */
#include "ui_kit/calendar_date.h"
#include "ui_kit/ctrl_calendar.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

#include <functional>
#include <vector>

using uikit::CtrlCalendar;

namespace {
// Every parse row and calendar that falls back to today expects these numbers: 2025, 6 and 18.
const QDate kToday(2025, 6, 18);  // a Wednesday

// Binds the calendar to a box on every key press and click, as the host windows do: before the key
// has reached the box.
class BindOnKey : public QObject {
 public:
  BindOnKey(CtrlCalendar* cal, QLineEdit* box) : cal_(cal) { box->installEventFilter(this); }
  // Returns false, so the key or click still reaches the box after setBox has run. The calendar
  // then sees the edit the key makes.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress) {
      cal_->setBox(static_cast<QLineEdit*>(watched));
    }
    return false;
  }

 private:
  CtrlCalendar* cal_;
};

void keys(QLineEdit* box, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(box, key, mods); }
// Ctrl+A is QLineEdit's own select-all shortcut, so the next keys replace the whole text.
void selectAll(QLineEdit* box) { keys(box, Qt::Key_A, Qt::ControlModifier); }
}  // namespace

class CalendarTest : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // Any standard paths the widgets resolve during the run point to test locations rather than the
  // user's own.
  void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

  void parse_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::newRow("leap day") << "02/29/2024" << 2024 << 2 << 29;
    QTest::newRow("empty box: today") << "" << 2025 << 6 << 18;
    QTest::newRow("all out of range: today") << "13/45/1800" << 2025 << 6 << 18;
    // The day is not checked against the month: February 31 stays 31.
    QTest::newRow("impossible day kept") << "02/31/2025" << 2025 << 2 << 31;
    QTest::newRow("letters: today") << "ab/cd/efgh" << 2025 << 6 << 18;
    // Each part falls back on its own. 2107 is kept as the list's last year. 2108 falls back to
    // today's 2025, yet month 12 and day 1 are kept.
    QTest::newRow("last year of the list") << "12/01/2107" << 2107 << 12 << 1;
    QTest::newRow("past the list") << "12/01/2108" << 2025 << 12 << 1;
  }
  void parse() {
    QFETCH(QString, text);
    const uikit::BoxDate d = uikit::parseBoxDate(text, kToday);
    QTEST(d.year, "year");
    QTEST(d.month, "month");
    QTEST(d.day, "day");
  }

  void format() {
    // The argument order is month, day, year, and month and day are padded to two digits.
    QCOMPARE(uikit::formatBoxDate(3, 7, 2025), QStringLiteral("03/07/2025"));
    QCOMPARE(uikit::formatBoxDate(2, 31, 2025), QStringLiteral("02/31/2025"));
    QCOMPARE(uikit::formatBoxDate(12, 1, 1901), QStringLiteral("12/01/1901"));
  }

  void setBoxShowsMonthAndWritesNothing() {
    QLineEdit box(QStringLiteral("02/29/2024"));
    CtrlCalendar cal;
    cal.setTodayProvider([] { return kToday; });
    cal.setBox(&box);
    QVERIFY(cal.calendarShown());
    QCOMPARE(cal.shownYear(), 2024);
    QCOMPARE(cal.shownMonth(), 2);
    // February 2024 starts on a Thursday and the grid's columns start on Sunday, so the 1st is
    // label 4. Label 3 is empty and the 29th is label 4 + 28 = 32.
    QCOMPARE(cal.dayCaption(4), QStringLiteral("1"));  // Thursday column
    QCOMPARE(cal.dayCaption(3), QString());
    QCOMPARE(cal.markedIndex(), 4 + 28);
    QCOMPARE(box.text(), QStringLiteral("02/29/2024"));
  }

  void emptyBoxOpensToday() {
    QLineEdit box;
    CtrlCalendar cal;
    cal.setTodayProvider([] { return kToday; });
    cal.setBox(&box);
    QCOMPARE(cal.shownMonth(), 6);
    QCOMPARE(cal.dayCaption(cal.markedIndex()), QStringLiteral("18"));
    QCOMPARE(box.text(), QString());
  }

  void pickingWritesBack() {
    QLineEdit box(QStringLiteral("03/31/2025"));
    CtrlCalendar cal;
    cal.setTodayProvider([] { return kToday; });
    cal.setBox(&box);
    // March 2025 starts on a Saturday and has 31 days: labels 6 to 36.
    QCOMPARE(cal.dayCaption(6), QStringLiteral("1"));
    QCOMPARE(cal.dayCaption(36), QStringLiteral("31"));
    QCOMPARE(cal.dayCaption(37), QString());
    cal.clickDay(6 + 6);  // the 7th
    QCOMPARE(box.text(), QStringLiteral("03/07/2025"));
    cal.clickDay(2);  // an empty cell: nothing
    QCOMPARE(box.text(), QStringLiteral("03/07/2025"));
    // Selects the 31st (box "03/31/2025"), so that the month change below carries it.
    cal.clickDay(36);
    cal.chooseMonth(2);  // the 31st carries over into February
    QCOMPARE(box.text(), QStringLiteral("02/31/2025"));
    // February 2025 has no 31st label, so nothing is marked, yet the box keeps day 31.
    QCOMPARE(cal.markedIndex(), -1);
    // Changing the year keeps the month and day already in the box.
    cal.chooseYear(2024);
    QCOMPARE(box.text(), QStringLiteral("02/31/2024"));
  }

  // What the box holds after each edit, as the user makes it, is what the calendar shows: read as
  // setBox reads it, and never written back while typed.
  void followsTheBoxAsItIsEdited() {
    struct Step {
      const char* name;
      std::function<void(QLineEdit*)> edit;
      const char* text;
      int month, year;
      const char* day;  // the marked day's caption, or "" for none
    };
    // Expected values traced: "12/25/199" keeps month and day but falls back to year 2025.
    // "/04/2031" falls back to month 6 and day 18 and keeps 2031. "" falls back entirely to today.
    // Ctrl+Z restores the cut text, and the calendar follows the undo like any other edit.
    const std::vector<Step> steps = {
        {"typed key by key", [](QLineEdit* b) { QTest::keyClicks(b, QStringLiteral("01/02/2020")); }, "01/02/2020", 1,
         2020, "2"},
        {"typed over everything",
         [](QLineEdit* b) {
           selectAll(b);
           QTest::keyClicks(b, QStringLiteral("12/25/1999"));
         },
         "12/25/1999", 12, 1999, "25"},
        {"last digit deleted", [](QLineEdit* b) { keys(b, Qt::Key_Backspace); }, "12/25/199", 12, 2025, "25"},
        {"last digit retyped", [](QLineEdit* b) { QTest::keyClicks(b, QStringLiteral("8")); }, "12/25/1998", 12,
         1998, "25"},
        {"pasted over everything",
         [](QLineEdit* b) {
           QGuiApplication::clipboard()->setText(QStringLiteral("07/04/2031"));
           selectAll(b);
           keys(b, Qt::Key_V, Qt::ControlModifier);
         },
         "07/04/2031", 7, 2031, "4"},
        {"two deleted at the start",
         [](QLineEdit* b) {
           // Home puts the cursor at 0, so the two Deletes remove "07", and "08" typed next lands
           // in front of "/04/2031".
           keys(b, Qt::Key_Home);
           keys(b, Qt::Key_Delete);
           keys(b, Qt::Key_Delete);
         },
         "/04/2031", 6, 2031, "18"},
        {"month retyped", [](QLineEdit* b) { QTest::keyClicks(b, QStringLiteral("08")); }, "08/04/2031", 8, 2031,
         "4"},
        {"all cut",
         [](QLineEdit* b) {
           selectAll(b);
           keys(b, Qt::Key_X, Qt::ControlModifier);
         },
         "", 6, 2025, "18"},
        {"cut undone", [](QLineEdit* b) { keys(b, Qt::Key_Z, Qt::ControlModifier); }, "08/04/2031", 8, 2031, "4"},
    };
    QLineEdit box;
    CtrlCalendar cal;
    cal.setTodayProvider([] { return kToday; });
    BindOnKey bind(&cal, &box);
    box.show();
    box.setFocus();
    for (const Step& s : steps) {
      // Each key passes through BindOnKey first, so setBox runs before every keystroke of the
      // edit.
      s.edit(&box);
      const QString seen = QStringLiteral("%1: box \"%2\", %3/%4 marked \"%5\"")
                               .arg(QLatin1String(s.name), box.text())
                               .arg(cal.shownMonth())
                               .arg(cal.shownYear())
                               .arg(cal.dayCaption(cal.markedIndex()));
      QVERIFY2(box.text() == QLatin1String(s.text), qPrintable(seen));
      QVERIFY2(cal.shownMonth() == s.month && cal.shownYear() == s.year, qPrintable(seen));
      QVERIFY2(cal.dayCaption(cal.markedIndex()) == QLatin1String(s.day), qPrintable(seen));
      // No edit, however unreadable the text, closes the calendar.
      QVERIFY(cal.calendarShown());
    }

    // Bound to another box, the calendar no longer follows the first.
    box.removeEventFilter(&bind);
    // setBox moves the following to the other box, so typing below in the first box leaves March
    // 2025 shown.
    QLineEdit other(QStringLiteral("03/07/2025"));
    cal.setBox(&other);
    selectAll(&box);
    QTest::keyClicks(&box, QStringLiteral("11/11/2011"));
    QCOMPARE(cal.shownMonth(), 3);
    QCOMPARE(cal.shownYear(), 2025);
  }

  void resetWritesTodayAndCloseHides() {
    QLineEdit box(QStringLiteral("01/05/1999"));
    CtrlCalendar cal;
    cal.setTodayProvider([] { return kToday; });
    cal.setBox(&box);
    // Reset writes today into the box, unlike setBox.
    cal.reset();
    QCOMPARE(box.text(), QStringLiteral("06/18/2025"));
    // Double-clicking the marked 18th closes the calendar and leaves the box at today's date.
    cal.doubleClickDay(cal.markedIndex());
    QVERIFY(!cal.calendarShown());
    cal.chooseMonth(1);  // hidden: redraws write nothing
    QCOMPARE(box.text(), QStringLiteral("06/18/2025"));
    // The isVisible property goes through setCalendarShown and calendarShown.
    cal.setProperty("isVisible", true);
    QVERIFY(cal.calendarShown());
    cal.closeCalendar();
    QVERIFY(!cal.property("isVisible").toBool());
  }
};

// The moc include below is needed because CalendarTest is a Q_OBJECT declared in this .cpp file.
QTEST_MAIN(CalendarTest)
#include "ctrl_calendar_qtest.moc"
