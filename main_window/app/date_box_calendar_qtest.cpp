// Every date box that drops the calendar (the date tool's, the editor's and the main window's date
// filter's) typed into key by key as a user does: after each key the calendar shows the month and
// year of what the box then holds, read month first as when it drops, and it never writes into
// the box while the user types. Each calendar closes on Esc, and only it closes, and it does not
// stay open once another window takes the keyboard.
#include "main_window/app/tool_list.h"

#include "main_window/widgets/file_list_pane.h"
#include "main_window/widgets/filter_panel.h"
#include "main_window/widgets/main_form.h"
#include "main_window/widgets/main_test_support.h"
#include "properties_editor/widgets/frm_main_b.h"
#include "tools/frame/widgets/tool_qtest_support.h"
#include "tools/frame/widgets/tool_window.h"
#include "ui_kit/calendar_date.h"
#include "ui_kit/ctrl_calendar.h"
#include "ui_kit/ctrl_check_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace mainwin;
using tools::testing::child;

namespace {

struct Typing {
  bool overAll;      // Ctrl+A first
  int erase;         // then this many Backspaces
  const char* keys;  // then these, one by one
  const char* text;  // what the box holds at the end
  int month, year;   // what the calendar shows then
};

// Whole dates typed over the box's date, and a year's last digits erased and typed again.
const Typing kTypings[] = {
    {true, 0, "01/02/2020", "01/02/2020", 1, 2020},
    {true, 0, "11/30/1999", "11/30/1999", 11, 1999},
    {false, 2, "87", "11/30/1987", 11, 1987},
};

}  // namespace

class DateBoxCalendarTest : public QObject {
  Q_OBJECT

  std::unique_ptr<MainForm> main_;
  std::unique_ptr<propedit::FrmMainB> editor_;
  int editorEnded_ = 0;
  QString folder_;

  // The box named box of window, ready for typing.
  QLineEdit* dateBox(const QString& window, const char* box) {
    if (window == QLatin1String("date tool")) {
      QWidget* w = tools::testing::openTool<QWidget>(main_.get(), "menuDates");
      if (!w) return nullptr;
      child<QRadioButton>(w, "optChange")->setChecked(true);
      child<uikit::CtrlCheckBox>(w, box == QLatin1String("txtModify") ? "chkModify" : "chkAccess")->setValue(1);
      return child<QLineEdit>(w, box);
    }
    if (window == QLatin1String("editor")) {
      editor_ = std::make_unique<propedit::FrmMainB>();
      editor_->setEndProgram([this] { ++editorEnded_; });
      editor_->loadProperties(folder_.toStdString() + "/notes.txt", false);
      editor_->show();
      editor_->activateWindow();
      if (!QTest::qWaitForWindowActive(editor_.get())) qWarning("the editor did not become active");
      return child<QLineEdit>(editor_.get(), box);
    }
    main_->activateWindow();
    if (!QTest::qWaitForWindowActive(main_.get())) qWarning("the main window did not become active");
    main_->panel()->chkDat->setValue(1);
    return child<QLineEdit>(main_.get(), box);
  }

 private Q_SLOTS:
  void initTestCase() {
    folder_ = tools::testing::folderWithFile(QStringLiteral("dates"), QStringLiteral("notes.txt"));
    QVERIFY(!folder_.isEmpty());
    main_ = tools::testing::startMainWindow(folder_, registerTools);
  }
  void cleanup() {
    editor_.reset();
    editorEnded_ = 0;
    tools::testing::closeTool("frmDate");
    tools::testing::closeTool("frmCopy");
    if (main_->panel()->calendarOpen()) main_->panel()->calMain()->setCalendarShown(false);
  }
  void cleanupTestCase() { main_.reset(); }

  // Esc closes the calendar and nothing else, from its box, from the calendar's own lists and from
  // another control of the window where the user went on working with it open: the box keeps its
  // date and its window stays open (the editor does not end, the date filter stays on).
  void escClosesTheCalendarOnly_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("from");
    QTest::newRow("date tool, the date box") << "date tool" << "txtModify" << "box";
    QTest::newRow("date tool, the month list") << "date tool" << "txtModify" << "comMonth";
    QTest::newRow("date tool, an option") << "date tool" << "txtModify" << "optChange";
    QTest::newRow("editor, the date box") << "editor" << "txtAccess" << "box";
    QTest::newRow("editor, the year list") << "editor" << "txtAccess" << "comYear";
    QTest::newRow("editor, the name box") << "editor" << "txtAccess" << "txtName";
    QTest::newRow("date filter, the date box") << "main window" << "txtDateTo" << "box";
    QTest::newRow("date filter, the month list") << "main window" << "txtDateTo" << "comMonth";
    QTest::newRow("date filter, the file list") << "main window" << "txtDateTo" << "list";
  }
  void escClosesTheCalendarOnly() {
    QFETCH(QString, window);
    QFETCH(QString, box);
    QFETCH(QString, from);
    QLineEdit* b = dateBox(window, box.toLatin1().constData());
    QVERIFY(b && b->isEnabled() && b->isVisible());
    QWidget* w = b->window();
    b->setText(QStringLiteral("03/04/2021"));
    QTest::mouseClick(b, Qt::LeftButton);
    auto* cal = w->findChild<uikit::CtrlCalendar*>();
    QVERIFY(cal && cal->calendarShown());
    QWidget* keys = b;
    if (from.startsWith(QLatin1String("com"))) keys = cal->findChild<QComboBox*>(from);
    else if (from == QLatin1String("list")) keys = main_->pane()->currentView();
    else if (from != QLatin1String("box")) keys = w->findChild<QWidget*>(from);
    QVERIFY(keys && keys->isVisible());
    keys->setFocus();
    QTest::keyClick(keys, Qt::Key_Escape);
    QVERIFY(!cal->calendarShown());
    QCOMPARE(b->text(), QStringLiteral("03/04/2021"));
    // The keyboard goes back to the box from the calendar, and stays where it was elsewhere.
    QCOMPARE(QApplication::focusWidget(), cal->isAncestorOf(keys) ? b : keys);
    QCoreApplication::processEvents();
    QVERIFY(w->isVisible());
    QVERIFY(main_->isVisible());
    QCOMPARE(editorEnded_, 0);
    if (window == QLatin1String("main window")) QCOMPARE(main_->panel()->chkDat->Value(), 1);
  }

  // Each calendar closes when another window takes the keyboard from its own (a tool window,
  // another program), and stays closed when the user comes back; a list of its own that drops
  // down is part of it and closes nothing, nor does the Esc that closes that list.
  void theCalendarClosesWhenAnotherWindowTakesTheKeyboard_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::newRow("date tool") << "date tool" << "txtAccess";
    QTest::newRow("editor") << "editor" << "txtMod";
    QTest::newRow("date filter") << "main window" << "txtDateFrom";
  }
  void theCalendarClosesWhenAnotherWindowTakesTheKeyboard() {
    QFETCH(QString, window);
    QFETCH(QString, box);
    QLineEdit* b = dateBox(window, box.toLatin1().constData());
    QVERIFY(b && b->isEnabled() && b->isVisible());
    QWidget* w = b->window();
    QTest::mouseClick(b, Qt::LeftButton);
    auto* cal = w->findChild<uikit::CtrlCalendar*>();
    QVERIFY(cal && cal->calendarShown());
    auto* year = cal->findChild<QComboBox*>(QStringLiteral("comYear"));
    year->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    QVERIFY(cal->calendarShown());
    // Esc closes the list, and its release, which lands on the window, closes nothing more.
    // Checked at once: the offscreen platform moves the keyboard about after a pop-up closes, as
    // no X server does.
    QWidget* popup = QApplication::activePopupWidget();
    QTest::keyPress(popup->focusWidget() ? popup->focusWidget() : popup, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == w);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(cal->calendarShown());
    QVERIFY(w->isVisible());
    QCOMPARE(editorEnded_, 0);

    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!cal->calendarShown());
    other.hide();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(!cal->calendarShown());
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(cal->calendarShown());
  }

  // The calendar closes when another window takes the keyboard from the main window (a tool
  // opened from a menu), and stays closed when the user comes back; a list of its own that drops
  // down is part of it and closes nothing.
  void theFilterCalendarDoesNotStayBehindAnotherWindow() {
    QLineEdit* b = dateBox(QStringLiteral("main window"), "txtDateFrom");
    QVERIFY(b && b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
    uikit::CtrlCalendar* cal = main_->panel()->calMain();
    QVERIFY(cal->calendarShown());
    auto* month = cal->findChild<QComboBox*>(QStringLiteral("comMonth"));
    month->showPopup();
    QTRY_VERIFY(QApplication::activePopupWidget());
    QVERIFY(cal->calendarShown());
    month->hidePopup();
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QVERIFY(cal->calendarShown());

    QWidget* tool = tools::testing::openTool<QWidget>(main_.get(), "menuCopy");
    QVERIFY(tool && QApplication::activeWindow() == tool);
    QVERIFY(!cal->calendarShown());
    tools::testing::closeTool("frmCopy");
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(main_.get()));
    QVERIFY(!cal->calendarShown());
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(cal->calendarShown());
  }

  void followsEveryKey_data() {
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("box");
    QTest::newRow("date tool, modified") << "date tool" << "txtModify";
    QTest::newRow("date tool, accessed") << "date tool" << "txtAccess";
    QTest::newRow("editor, modified") << "editor" << "txtMod";
    QTest::newRow("editor, accessed") << "editor" << "txtAccess";
    QTest::newRow("date filter, from") << "main window" << "txtDateFrom";
    QTest::newRow("date filter, to") << "main window" << "txtDateTo";
  }
  void followsEveryKey() {
    QFETCH(QString, window);
    QFETCH(QString, box);
    QLineEdit* b = dateBox(window, box.toLatin1().constData());
    QVERIFY(b && b->isEnabled() && b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
    auto* cal = b->window()->findChild<uikit::CtrlCalendar*>();
    QVERIFY(cal && cal->calendarShown());
    QCOMPARE(cal->target(), b);

    for (const Typing& t : kTypings) {
      if (t.overAll) QTest::keyClick(b, Qt::Key_A, Qt::ControlModifier);
      for (int i = 0; i < t.erase; ++i) QTest::keyClick(b, Qt::Key_Backspace);
      QString held = t.overAll ? QString() : b->text();
      for (const char key : QByteArray(t.keys)) {
        QTest::keyClick(b, key);
        held += QLatin1Char(key);
        // What the box holds is what was typed, and the calendar shows its month already.
        const uikit::BoxDate d = uikit::parseBoxDate(held, QDate::currentDate());
        const QString seen = QStringLiteral("after \"%1\": box \"%2\", calendar %3/%4")
                                 .arg(held, b->text())
                                 .arg(cal->shownMonth())
                                 .arg(cal->shownYear());
        QVERIFY2(b->text() == held && cal->calendarShown(), qPrintable(seen));
        QVERIFY2(cal->shownMonth() == d.month && cal->shownYear() == d.year, qPrintable(seen));
      }
      QCOMPARE(b->text(), QLatin1String(t.text));
      QCOMPARE(cal->shownMonth(), t.month);
      QCOMPARE(cal->shownYear(), t.year);
    }
  }
};

int main(int argc, char** argv) {
  const QString root = mainwin::test::isolateHome();
  QApplication app(argc, argv);
  mainwin::test::setUpCoreState(root);
  DateBoxCalendarTest t;
  return QTest::qExec(&t, argc, argv);
}
#include "date_box_calendar_qtest.moc"
