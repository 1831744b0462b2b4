// The trimmer's window opened from the main window's menus: the contents preset shows the
// contents layout with its two units, the count box keeps digits only and the preview follows
// the count, the end and the extension box, a count of 0 asks for one, the widths are kept, Start
// trims on the main window's folder, and every text fits in every language.
#include "tools/renaming/widgets/frm_trim.h"

#include "core/pipeline.h"
#include "core/scripted_run_host.h"
#include "core/settings.h"
#include "core/state.h"
#include "main_window/widgets/file_list_controller.h"
#include "main_window/widgets/filter_panel.h"
#include "main_window/widgets/main_form.h"
#include "main_window/widgets/main_test_support.h"
#include "main_window/widgets/tool_launcher.h"
#include "tools/frame/widgets/tool_language_qtest_support.h"
#include "tools/frame/widgets/tool_qtest_support.h"
#include "tools/renaming/widgets/case_trim_qtest_support.h"
#include "tools/renaming/widgets/trim_tool.h"
#include "ui_kit/ctrl_check_box.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <memory>

using namespace mainwin;
using tools::testing::child;

// The files are made once and shared by all slots: photo.jpeg with CRLF lines, café.txt with LF
// lines and a non-ASCII name, and a subfolder for folder mode; the slot that renames runs last.
class FrmTrimTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> work_;
  std::unique_ptr<MainForm> main_;

  // The work folder with a trailing slash, as the main window and the run host take it.
  std::string folder() const { return work_->path().toStdString() + "/"; }
  tools::FrmTrim* open(const char* menu) {
    main_->launch(menu);
    return dynamic_cast<tools::FrmTrim*>(toolFormInstance("frmTrim"));
  }
  // QVERIFY here returns from this helper only, not from the calling test.
  void makeFile(const QString& name, const QByteArray& data) {
    QFile f(work_->path() + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  // An unreadable file reads as "(missing)", so a comparison with expected contents fails and
  // shows why.
  QByteArray readFile(const QString& name) {
    QFile f(work_->path() + QLatin1Char('/') + name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
  }

 private Q_SLOTS:
  void initTestCase() {
    MainForm::setDefaultProgramStarter([](const std::string&, const std::string&) {});
    core::saveSet("vardfilt", "1");
    core::saveSet("doTips", "0");
    core::saveSet("frmMainShowSub", "1");
    work_ = std::make_unique<QTemporaryDir>();
    makeFile(QStringLiteral("photo.jpeg"), "one\r\ntwo\r\nthree");
    makeFile(QStringLiteral("café.txt"), "café\nau lait\n");
    QVERIFY(QDir(work_->path()).mkdir(QStringLiteral("Folder")));
    tools::registerTrimTool();
    main_ = std::make_unique<MainForm>(folder());
    main_->show();
    // Waits until the list shows two names, so the files are listed before any window previews
    // them.
    QTRY_COMPARE(main_->list().firstVisibleNames().size(), std::size_t(2));
  }
  // Unregisters the tool before the main window is destroyed.
  void cleanupTestCase() {
    unregisterToolForm("frmTrim");
    main_.reset();
  }
  void cleanup() {
    if (QWidget* f = toolFormInstance("frmTrim"); f && f->isVisible()) dynamic_cast<tools::FrmTrim*>(f)->closeForm();
    tools::ToolWindow::usePipeline(nullptr);
  }

  void theContentsMenuShowsTheContentsLayout() {
    // menuTrim3 presets contents mode: two units, and neither the extension box nor the preview
    // shows.
    tools::FrmTrim* f = open("menuTrim3");
    QVERIFY(f && f->isVisible());
    QVERIFY(child<QRadioButton>(f, "optContents")->isChecked());
    auto* units = child<QComboBox>(f, "comDelType");
    QCOMPARE(units->count(), 2);
    QCOMPARE(units->itemText(0), QStringLiteral("Characters"));
    QCOMPARE(units->itemText(1), QStringLiteral("Lines"));
    QVERIFY(!child(f, "chkExt")->isVisible());
    QVERIFY(!child(f, "ListViewPrev")->isVisible());
    f->closeForm();

    // units still points at the same combo box because the window is reused; menuTrim leaves it
    // with Characters only.
    f = open("menuTrim2");  // the quick menu: the state it was left in
    QVERIFY(child<QRadioButton>(f, "optContents")->isChecked());
    f->closeForm();
    f = open("menuTrim");  // Rename -> Trim Characters: names, never contents
    QVERIFY(child<QRadioButton>(f, "optFile")->isChecked() && !child<QRadioButton>(f, "optContents")->isChecked());
    QCOMPARE(units->count(), 1);
    QVERIFY(child(f, "chkExt")->isVisible());
    QVERIFY(child(f, "ListViewPrev")->isVisible());
  }

  void theCountKeepsDigitsAndThePreviewFollows() {
    tools::FrmTrim* f = open("menuTrim");
    // Traced with a count of 1: from the start, photo.jpeg gives hoto.jpeg; from the end without
    // the extension, café.txt gives caf.txt; with chkExt ticked the extension is trimmed too, so
    // photo.jpeg gives photo.jpe.
    child<QRadioButton>(f, "optFile")->setChecked(true);
    child<uikit::CtrlCheckBox>(f, "chkExt")->setValue(0);
    auto* box = child<QLineEdit>(f, "txtDelete");
    auto* where = child<QComboBox>(f, "comDelWhat");
    where->setCurrentIndex(0);
    box->clear();
    QTest::keyClicks(box, QStringLiteral("1x"));
    // The x is refused at the keystroke.
    QCOMPARE(box->text(), QStringLiteral("1"));
    QCOMPARE(tools::testing::previewRows(f)[QStringLiteral("photo.jpeg")], QStringLiteral("hoto.jpeg"));
    QCOMPARE(tools::testing::previewRows(f)[QStringLiteral("café.txt")], QStringLiteral("afé.txt"));
    where->setCurrentIndex(1);
    QCOMPARE(tools::testing::previewRows(f)[QStringLiteral("café.txt")], QStringLiteral("caf.txt"));
    child<uikit::CtrlCheckBox>(f, "chkExt")->setValue(1);
    QCOMPARE(tools::testing::previewRows(f)[QStringLiteral("photo.jpeg")], QStringLiteral("photo.jpe"));
    QTest::keyClicks(box, QStringLiteral("0"));  // 10: longer than either name
    QCOMPARE(tools::testing::previewRows(f)[QStringLiteral("photo.jpeg")], QStringLiteral("photo.jpeg"));
    child<QRadioButton>(f, "optFold")->setChecked(true);
    box->setText(QStringLiteral("2"));
    // Folder mode previews the subfolder only; a count of 2 from the end turns Folder into Fold.
    QCOMPARE(tools::testing::previewRows(f), (std::map<QString, QString>{{QStringLiteral("Folder"), QStringLiteral("Fold")}}));
  }

  // The preview takes the names the filters select when the window opens, also when the list has
  // not been refilled since the pattern was typed, and follows a refill while the window shows.
  void thePreviewFollowsTheListFromTheStart() {
    // The *.txt pattern's refill is still pending when the window opens; the preview must show
    // café.txt only, then new.txt after the refill.
    FilterPanel* panel = main_->panel();
    panel->chkExtension->setValue(1);
    panel->setExtensionText(QStringLiteral("*.txt"));
    QVERIFY(main_->list().delayedRefillPending());
    tools::FrmTrim* f = open("menuTrim");
    child<QRadioButton>(f, "optFile")->setChecked(true);
    QCOMPARE(tools::testing::previewRows(f).size(), std::size_t(1));
    QCOMPARE(tools::testing::previewRows(f).count(QStringLiteral("café.txt")), std::size_t(1));
    makeFile(QStringLiteral("new.txt"), "x");
    main_->list().requestRefill();
    QCOMPARE(tools::testing::previewRows(f).count(QStringLiteral("new.txt")), std::size_t(1));
    f->closeForm();
    // Removes new.txt and clears the pattern, then refills, so later slots see the original list.
    QVERIFY(QFile::remove(work_->path() + QStringLiteral("/new.txt")));
    panel->chkExtension->setValue(0);
    main_->list().requestRefill();
  }

  void aCountOfZeroAsksForOne() {
    // An emptied box counts as 0. Focus is put elsewhere first so the move back to txtDelete
    // shows; exactly one question is asked, with the window's first message.
    core::ScriptedRunHost host;
    host.mainFolder = folder();
    core::Pipeline pipe(host);
    tools::ToolWindow::usePipeline(&pipe);
    tools::FrmTrim* f = open("menuTrim");
    child<QLineEdit>(f, "txtDelete")->clear();
    child<QRadioButton>(f, "optFile")->setFocus();
    f->cmdStartClick();
    QCOMPARE(host.questions.size(), std::size_t(1));
    QCOMPARE(QString::fromStdString(host.questions[0].message), QString::fromStdString(f->msg(1)));
    QCOMPARE(f->focusWidget(), child(f, "txtDelete"));
  }

  void theWidthsAreKept() {
    tools::FrmTrim* f = open("menuTrim");
    child<QRadioButton>(f, "optFile")->setChecked(true);
    // On close the width is saved times 15, so a width of 500 is stored as 7500, and a positive
    // first-column width is saved.
    f->resize(f->width() + 90, f->height());
    const int width = f->width();
    f->closeForm();
    QCOMPARE(core::getSet("frmtrimwidth"), std::to_string(width * 15));
    QVERIFY(std::stoi(core::getSet("frmtrimcol1width")) > 0);
  }

  void everyTextFitsInEveryLanguage() {
    // Opens through menuTrim in each language and checks all three mode options.
    const tools::testing::LanguagePass pass = tools::testing::inEveryLanguage<tools::FrmTrim>(
        [&] { return open("menuTrim"); }, [](tools::FrmTrim* f, const tools::testing::Check& check) {
          tools::testing::checkEachOption(f, check, {"optFile", "optFold", "optContents"});
        });
    QVERIFY2(pass.problems.isEmpty(), qPrintable(pass.problems.join(QLatin1Char('\n'))));
  }

  // Last: it changes the folder's files.
  void startTrimsOnTheMainWindowsFolder() {
    // Contents mode, Lines, from the end, count 1: photo.jpeg loses "three" with the CRLF before
    // it; café.txt, ending in a newline, loses only that newline.
    core::ScriptedRunHost host;
    host.realListing = true;
    host.mainFolder = folder();
    core::Pipeline pipe(host);
    tools::ToolWindow::usePipeline(&pipe);
    tools::FrmTrim* f = open("menuTrim3");
    child<QLineEdit>(f, "txtDelete")->setText(QStringLiteral("1"));
    child<QComboBox>(f, "comDelType")->setCurrentIndex(1);
    child<QComboBox>(f, "comDelWhat")->setCurrentIndex(1);
    f->cmdStartClick();
    QCOMPARE(readFile(QStringLiteral("photo.jpeg")), QByteArray("one\r\ntwo"));
    QCOMPARE(readFile(QStringLiteral("café.txt")), QByteArray("café\nau lait"));

    // Characters with the same count and end: one more character, the t, goes from café.txt.
    child<QComboBox>(f, "comDelType")->setCurrentIndex(0);
    f->cmdStartClick();
    QCOMPARE(readFile(QStringLiteral("café.txt")), QByteArray("café\nau lai"));

    // comDelWhat still trims from the end: with a count of 2 and the extension kept, photo.jpeg
    // becomes pho.jpeg and café.txt becomes ca.txt, their contents untouched.
    child<QRadioButton>(f, "optFile")->setChecked(true);
    child<uikit::CtrlCheckBox>(f, "chkExt")->setValue(0);
    child<QLineEdit>(f, "txtDelete")->setText(QStringLiteral("2"));
    f->cmdStartClick();
    QCOMPARE(readFile(QStringLiteral("pho.jpeg")), QByteArray("one\r\ntw"));
    QCOMPARE(readFile(QStringLiteral("ca.txt")), QByteArray("café\nau lai"));
  }
};

// Same set-up as the rename test: the home is isolated before the application and the core state
// is prepared after it.
int main(int argc, char** argv) {
  const QString root = mainwin::test::isolateHome();
  QApplication app(argc, argv);
  mainwin::test::setUpCoreState(root);
  FrmTrimTest t;
  return QTest::qExec(&t, argc, argv);
}
#include "frm_trim_qtest.moc"
