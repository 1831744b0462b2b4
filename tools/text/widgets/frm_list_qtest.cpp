// The file lister's window with the real main window: opened from its menu, it follows its options
// however they change (a preset's setChecked, a value set in code, a restored state), its Start
// lists the main window's folder with the options it shows, refuses dates without a kind, and
// every text fits in every language.
#include "tools/text/widgets/frm_list.h"

#include "core/pipeline.h"
#include "core/scripted_run_host.h"
#include "core/settings.h"
#include "core/language_file.h"
#include "core/state.h"
#include "core/user_locale_test_support.h"
#include "main_window/widgets/main_form.h"
#include "main_window/widgets/main_test_support.h"
#include "main_window/widgets/tool_launcher.h"
#include "tools/frame/widgets/tool_language_qtest_support.h"
#include "tools/frame/widgets/tool_qtest_support.h"
#include "tools/text/widgets/frm_list_find_append_tools.h"
#include "ui_kit/ctrl_check_box.h"
#include "ui_kit/ctrl_cmd.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QTest>

#include <memory>

using namespace tools::text;
using tools::testing::child;

// Test case that shares one main window across all tests: initTestCase builds it once over a
// folder holding report.txt, each test opens the lister through the window's menu, and cleanup
// closes it again.
class FrmListTest : public QObject {
  Q_OBJECT

  std::unique_ptr<mainwin::MainForm> main_;
  // Folder the main window starts on; the Start test lists it and matches its report.txt by this
  // path.
  QString folder_;

  // Opens the lister the way a user would, through the main window's "menuListF" entry. Tests
  // QVERIFY the result before using it.
  FrmList* open() { return tools::testing::openTool<FrmList>(main_.get(), "menuListF"); }
  static uikit::CtrlCheckBox* box(QWidget* w, const char* name) { return child<uikit::CtrlCheckBox>(w, name); }

 private Q_SLOTS:
  void initTestCase() {
    folder_ = tools::testing::folderWithFile(QStringLiteral("listed"), QStringLiteral("report.txt"), QByteArray(1025, 'r'));
    QVERIFY(!folder_.isEmpty());
    // registerListTool is handed to the main window here, so the "menuListF" entry used by open()
    // can reach the lister.
    main_ = tools::testing::startMainWindow(folder_, registerListTool);
  }
  void cleanupTestCase() { main_.reset(); }
  // Runs after every test, so each test starts by opening the lister again. The close also saves
  // the state that the next open restores.
  void cleanup() {
    tools::testing::closeTool("frmList");
  }

  // The options are driven from code through setChecked and setValue rather than by clicks, so the
  // window's handlers must react to every kind of change.
  void followsItsOptionsHoweverTheyChange() {
    FrmList* w = open();
    QVERIFY(w);
    child<QRadioButton>(w, "optFile")->setChecked(true);
    box(w, "chkSize")->setValue(1);
    box(w, "chkPath")->setValue(0);
    box(w, "chkNull")->setValue(1);
    QVERIFY(child<QGroupBox>(w, "framSize")->isVisible());

    child<QRadioButton>(w, "optFold")->setChecked(true);  // as a preset would
    QCOMPARE(box(w, "chkSize")->Value(), 0);
    QVERIFY(!box(w, "chkSize")->Enabled());
    QVERIFY(!box(w, "chkDate")->Enabled());
    QVERIFY(!box(w, "chkPath")->Enabled());
    QCOMPARE(box(w, "chkNull")->Value(), 0);
    QVERIFY(!child<QGroupBox>(w, "framSize")->isVisible());
    QVERIFY(!box(w, "chkDelim")->isVisible());
    QVERIFY(!box(w, "chkAtt")->isVisible());
    QVERIFY(!box(w, "chkDos")->isVisible());  // no short names on Linux

    // The state saved on closing comes back through the same handlers.
    w->closeForm();
    // Reopening restores "optFold", so the same folder-mode rules must hold without any click.
    // Switching back to files must bring back what folder mode hid or disabled.
    w = open();
    QVERIFY(child<QRadioButton>(w, "optFold")->isChecked());
    QVERIFY(!box(w, "chkDelim")->isVisible());
    child<QRadioButton>(w, "optFile")->setChecked(true);
    QVERIFY(box(w, "chkDelim")->isVisible());
    QVERIFY(box(w, "chkSize")->Enabled());
    box(w, "chkDate")->setValue(1);
    QVERIFY(child<QGroupBox>(w, "framDate")->isVisible());
    box(w, "chkPath")->setValue(1);
    // Ticking the path box disables the null box, and unticking it enables the null box again.
    QVERIFY(!box(w, "chkNull")->Enabled());
    box(w, "chkPath")->setValue(0);
    QVERIFY(box(w, "chkNull")->Enabled());
  }

  void startListsTheMainWindowsFolder() {
    // With realListing set, the host's results and questions are read back below, so the run's
    // text and any notice can be checked without a dialog.
    core::ScriptedRunHost host;
    host.realListing = true;
    host.mainFolder = folder_.toStdString() + "/";
    core::Pipeline pipe(host);
    tools::ToolWindow::usePipeline(&pipe);
    FrmList* w = open();
    QVERIFY(w);
    child<QRadioButton>(w, "optFile")->setChecked(true);
    child<QRadioButton>(w, "optKB")->setChecked(true);
    box(w, "chkSize")->setValue(1);
    box(w, "chkDate")->setValue(0);
    box(w, "chkDelim")->setValue(1);
    box(w, "chkPath")->setValue(1);
    QTest::mouseClick(child<uikit::CtrlCmd>(w, "cmdStart"), Qt::LeftButton);
    QCOMPARE(host.results.size(), std::size_t(1));
    const std::string& text = host.results[0].text;
    // With path and delimiters ticked, an entry is the full path, a tab, the KB size, a tab and
    // CRLF.
    QVERIFY2(text.find(host.mainFolder + "report.txt\t1.1\t\r\n") != std::string::npos, text.c_str());
    QVERIFY2(text.find("Size (KB)") != std::string::npos, text.c_str());

    // Dates without a kind: the notice, and the dates box is unticked.
    box(w, "chkDate")->setValue(1);
    for (const char* kind : {"chkCreated", "chkModified", "chkAccessed"}) box(w, kind)->setValue(0);
    QTest::mouseClick(child<uikit::CtrlCmd>(w, "cmdStart"), Qt::LeftButton);
    // The refused run adds no second result and asks exactly one question, the notice.
    QCOMPARE(host.results.size(), std::size_t(1));
    QCOMPARE(host.questions.size(), std::size_t(1));
    QVERIFY(QString::fromStdString(host.questions[0].message).contains(QLatin1String("kind of date")));
    QCOMPARE(box(w, "chkDate")->Value(), 0);
    QVERIFY(!child<QGroupBox>(w, "framDate")->isVisible());
  }

  // A Spanish or Dutch user sees sizes with the decimal comma of their locale and the run's date
  // as their language writes it.
  void sizesAndTheRunsDateAreTheUsersOwn_data() {
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("shape");  // the date: %1 day, %2 month's name, %3 year
    QTest::newRow("Spanish") << 3 << QStringLiteral("es_ES.UTF-8") << QStringLiteral("%1 de %2 de %3");
    QTest::newRow("Dutch") << 4 << QStringLiteral("nl_NL.UTF-8") << QStringLiteral("%1 %2 %3");
  }
  void sizesAndTheRunsDateAreTheUsersOwn() {
    QFETCH(int, lang);
    QFETCH(QString, locale);
    QFETCH(QString, shape);
    const core::testing::UserLocale user(locale.toStdString());
    // The lister reads the locale the environment names; the C library's own is a bonus here.
    if (!user.ok()) qInfo("%s", user.problem().c_str());
    // The language index is saved so it can be put back once the run is over.
    const int before = core::coreState().langIndex;
    core::coreState().langIndex = lang;
    (void)core::loadLanguageFile("Main");
    const QString folder = tools::testing::folderWithFile(QStringLiteral("sized"), QStringLiteral("informe.txt"),
                                                          QByteArray(165068, 'i'));  // 161.2 KB
    core::ScriptedRunHost host;
    host.realListing = true;
    host.mainFolder = folder.toStdString() + "/";
    core::Pipeline pipe(host);
    tools::ToolWindow::usePipeline(&pipe);
    FrmList* w = open();
    QVERIFY(w);
    child<QRadioButton>(w, "optFile")->setChecked(true);
    child<QRadioButton>(w, "optKB")->setChecked(true);
    box(w, "chkSize")->setValue(1);
    box(w, "chkDate")->setValue(0);
    box(w, "chkDelim")->setValue(0);
    box(w, "chkPath")->setValue(0);
    QTest::mouseClick(child<uikit::CtrlCmd>(w, "cmdStart"), Qt::LeftButton);
    // The language is restored before any QCOMPARE, because a failing check returns at once and
    // would otherwise leave later tests in Spanish or Dutch.
    core::coreState().langIndex = before;
    (void)core::loadLanguageFile("Main");
    QCOMPARE(host.results.size(), std::size_t(1));
    const QString report = QString::fromStdString(host.results[0].text);
    // With no delimiters, an entry ends in ": " then the size with the locale's comma, then " KB".
    QVERIFY2(report.contains(QStringLiteral(": 161,2 KB\r\n")), qPrintable(report));  // the entry
    QVERIFY2(report.contains(QString::fromStdString(w->msg(17)) + QStringLiteral("161,2 KB\r\n")),
             qPrintable(report));  // the total
    QVERIFY2(!report.contains(QStringLiteral("161.2")), qPrintable(report));
    // Indexed by the row's lang value, so the order must follow the language indices: 3 picks
    // Spanish and 4 picks Dutch.
    constexpr QLocale::Language kLanguages[] = {QLocale::English, QLocale::French, QLocale::German, QLocale::Spanish,
                                                QLocale::Dutch};
    const QDate today = QDate::currentDate();
    // Builds today's date in the row's shape. For the Spanish row on the 5th, it gives "5 de
    // <month name> de <year>".
    const QString date = shape.arg(today.day()).arg(QLocale(kLanguages[lang]).monthName(today.month())).arg(today.year());
    // The date must appear in the report's first line, after ": " and before a space.
    QVERIFY2(report.section(QStringLiteral("\r\n"), 0, 0).contains(QStringLiteral(": ") + date + QLatin1Char(' ')),
             qPrintable(report));
  }

  void textsFitInEveryLanguage() {
    // QCOMPARE on the lists means inEveryLanguage must report the titles in this order: English,
    // French, German, Spanish, Dutch.
    const QStringList titles = {QStringLiteral("Generate Lists"), QStringLiteral("Générer des listes"),
                                QStringLiteral("Listen erstellen"), QStringLiteral("Generar listas"),
                                QStringLiteral("Lijsten maken")};
    const tools::testing::LanguagePass pass = tools::testing::inEveryLanguage<FrmList>(
        [&] { return open(); }, [&](FrmList* w, const tools::testing::Check& check) {
          // File mode with size and dates ticked shows the size and date groups, so their texts
          // are laid out before they are checked.
          child<QRadioButton>(w, "optFile")->setChecked(true);
          for (const char* name : {"chkSize", "chkDate"}) box(w, name)->setValue(1);
          // Lets pending events run for 20 ms so that the layout has settled before check()
          // measures it.
          QTest::qWait(20);
          check();
        });
    QCOMPARE(pass.titles, titles);
    QVERIFY2(pass.problems.isEmpty(), qPrintable(pass.problems.join(QLatin1Char('\n'))));
  }
};

// The home is isolated before QApplication is built, and the core state is then set up under that
// isolated root before the tests run.
int main(int argc, char** argv) {
  const QString root = mainwin::test::isolateHome();
  QApplication app(argc, argv);
  mainwin::test::setUpCoreState(root);
  FrmListTest t;
  return QTest::qExec(&t, argc, argv);
}
#include "frm_list_qtest.moc"
