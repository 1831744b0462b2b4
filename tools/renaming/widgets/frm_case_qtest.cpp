// The case changer's window opened from the main window's menus: the contents preset shows the
// contents layout, folders never offer "Unchanged", the preview converts the first names of the
// list or the first subfolders, Start runs the chosen styles on the main window's folder, and
// every text fits in every language.
#include "tools/renaming/widgets/frm_case.h"

#include "core/pipeline.h"
#include "core/scripted_run_host.h"
#include "core/settings.h"
#include "core/state.h"
#include "main_window/widgets/file_list_controller.h"
#include "main_window/widgets/filter_panel.h"
#include "ui_kit/ctrl_check_box.h"
#include "main_window/widgets/main_form.h"
#include "main_window/widgets/main_test_support.h"
#include "main_window/widgets/tool_launcher.h"
#include "tools/frame/widgets/tool_language_qtest_support.h"
#include "tools/frame/widgets/tool_qtest_support.h"
#include "tools/renaming/widgets/case_trim_qtest_support.h"
#include "tools/renaming/widgets/case_tool.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <map>
#include <memory>

using namespace mainwin;
using tools::testing::child;

// One main window and one temporary folder serve every test. The tests run in the order declared,
// so the test that renames files comes last.
class FrmCaseTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> work_;
  std::unique_ptr<MainForm> main_;

  std::string folder() const { return work_->path().toStdString() + "/"; }
  // Launches through the main window's menu entry, then fetches the frmCase instance. The cast
  // gives null if the instance is not an FrmCase.
  tools::FrmCase* open(const char* menu) {
    main_->launch(menu);
    return dynamic_cast<tools::FrmCase*>(toolFormInstance("frmCase"));
  }
  static QRadioButton* opt(QWidget* f, const char* name) { return child<QRadioButton>(f, name); }
  // Every file holds the same mixed-case text; the contents step of the Start test expects it to
  // become "Some text. More text".
  void makeFile(const QString& name) {
    QFile f(work_->path() + QLatin1Char('/') + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Some TEXT. more text");
  }

 private Q_SLOTS:
  void initTestCase() {
    // Starting another program is replaced by a lambda that does nothing.
    MainForm::setDefaultProgramStarter([](const std::string&, const std::string&) {});
    // These settings are saved before MainForm is built, so it reads them when it starts.
    core::saveSet("vardfilt", "1");
    core::saveSet("doTips", "0");
    core::saveSet("frmMainShowSub", "1");
    work_ = std::make_unique<QTemporaryDir>();
    makeFile(QStringLiteral("MY FILE.TXT"));
    makeFile(QStringLiteral("Second.Doc"));
    // A single subfolder, which the folder preview and the files-mode check both use.
    QVERIFY(QDir(work_->path()).mkdir(QStringLiteral("Sub One")));
    tools::registerCaseTool();
    main_ = std::make_unique<MainForm>(folder());
    main_->show();
    // Waits until the list shows two names before any test opens the window.
    QTRY_COMPARE(main_->list().firstVisibleNames().size(), std::size_t(2));
  }
  void cleanupTestCase() {
    // The tool form is unregistered while the main window still exists.
    unregisterToolForm("frmCase");
    main_.reset();
  }
  void cleanup() {
    // Each test reopens the window from a menu. The pipeline is cleared because the Start test
    // sets one that lives on its own stack.
    if (QWidget* f = toolFormInstance("frmCase"); f && f->isVisible()) dynamic_cast<tools::FrmCase*>(f)->closeForm();
    tools::ToolWindow::usePipeline(nullptr);
  }

  // The menus of the contents preset it with setChecked: the window shows the contents layout.
  void theContentsMenuShowsTheContentsLayout() {
    tools::FrmCase* f = open("menuConCase");
    QVERIFY(f && f->isVisible());
    QVERIFY(opt(f, "optContents")->isChecked());
    QCOMPARE(f->mode(), tools::CaseMode::Contents);
    QVERIFY(!child(f, "framExt")->isVisible());
    QVERIFY(!child(f, "ListViewPrev")->isVisible());
    // In the contents layout optFile4 is hidden, disabled and not left checked.
    QVERIFY(!opt(f, "optFile4")->isVisible() && !opt(f, "optFile4")->isEnabled());
    QVERIFY(!opt(f, "optFile4")->isChecked());
    QCOMPARE(f->findChild<QGroupBox*>(QStringLiteral("framName"))->title(), QStringLiteral("Contents"));
    f->closeForm();

    // menuCase2 reopens the window in the state it was closed in, contents here.
    f = open("menuCase2");  // the quick menu: the state it was left in
    QVERIFY(opt(f, "optContents")->isChecked());
    f->closeForm();
    f = open("menuCase");  // Rename -> Change Capitalization: names, never contents
    QVERIFY(opt(f, "optFile")->isChecked() && !opt(f, "optContents")->isChecked());
    QVERIFY(child(f, "framExt")->isVisible());
    QVERIFY(child(f, "ListViewPrev")->isVisible());
    QVERIFY(opt(f, "optFile4")->isVisible() && opt(f, "optFile4")->isEnabled());
    QCOMPARE(f->findChild<QGroupBox*>(QStringLiteral("framName"))->title(), QStringLiteral("Name"));
  }

  // The room the user gives the window goes to the preview, not to the option groups; without
  // the preview (contents) the window keeps the height of its options.
  void theWindowGrowsItsPreview() {
    tools::FrmCase* f = open("menuCase");
    QVERIFY(f);
    QTRY_VERIFY(child(f, "ListViewPrev")->isVisible());
    // With the preview shown, a maximum above the minimum means the window can grow in height.
    QVERIFY(f->maximumHeight() > f->minimumHeight());
    const int list = child(f, "ListViewPrev")->height(), name = child(f, "framName")->height();
    const QSize before = f->size();
    const int tall = f->height() + 200;
    f->resize(f->width() + 60, tall);
    QTRY_COMPARE(f->height(), tall);
    // All 200 extra pixels go to the preview; the name group keeps its height.
    QTRY_COMPARE(child(f, "ListViewPrev")->height(), list + 200);
    QCOMPARE(child(f, "framName")->height(), name);
    opt(f, "optContents")->setChecked(true);
    QTRY_VERIFY(f->height() < tall - 200);
    // Without the preview, the minimum and maximum are equal, so the height is fixed.
    QCOMPARE(f->minimumHeight(), f->maximumHeight());
    opt(f, "optFile")->setChecked(true);
    QTRY_VERIFY(child(f, "ListViewPrev")->isVisible());
    QVERIFY(f->maximumHeight() > f->minimumHeight());
    // Restores the size so later tests start from the same geometry.
    f->resize(before);
  }

  void foldersNeverOfferUnchanged() {
    tools::FrmCase* f = open("menuCase");
    opt(f, "optFile")->setChecked(true);
    opt(f, "optFile4")->setChecked(true);
    // The click comes while optFile4 is checked; switching to folders must move the choice to
    // optFile1.
    QTest::mouseClick(opt(f, "optFold"), Qt::LeftButton);
    QVERIFY(opt(f, "optFold")->isChecked());
    QVERIFY(opt(f, "optFile1")->isChecked());
    QVERIFY(!opt(f, "optFile4")->isVisible());
    QVERIFY(!child(f, "framExt")->isVisible());
  }

  void thePreviewConvertsTheFirstNamesOfTheList() {
    tools::FrmCase* f = open("menuCase");
    opt(f, "optFile")->setChecked(true);
    opt(f, "optFile2")->setChecked(true);
    opt(f, "optExt3")->setChecked(true);
    auto rows = tools::testing::previewRows(f);
    // Name style 2 with extension style 3 turns "Second.Doc" into "SECOND.doc".
    QCOMPARE(rows[QStringLiteral("MY FILE.TXT")], QStringLiteral("MY FILE.txt"));
    QCOMPARE(rows[QStringLiteral("Second.Doc")], QStringLiteral("SECOND.doc"));
    opt(f, "optFile5")->setChecked(true);
    QCOMPARE(tools::testing::previewRows(f)[QStringLiteral("MY FILE.TXT")], QStringLiteral("My File.txt"));
    opt(f, "optFold")->setChecked(true);
    rows = tools::testing::previewRows(f);
    // In folder mode the preview lists only the subfolder and none of the files.
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows[QStringLiteral("Sub One")], QStringLiteral("Sub One"));
    opt(f, "optFile2")->setChecked(true);
    QCOMPARE(tools::testing::previewRows(f)[QStringLiteral("Sub One")], QStringLiteral("SUB ONE"));
  }

  // The preview shows the list the filters select when the window opens, even when the list has
  // not been refilled since the pattern was typed, and follows a refill while the window shows.
  void thePreviewFollowsTheFilterFromTheStart() {
    FilterPanel* panel = main_->panel();
    // The extension filter is turned on with *.TXT and refilled right away, so the list holds only
    // MY FILE.TXT.
    panel->chkExtension->setValue(1);
    panel->setExtensionText(QStringLiteral("*.TXT"));
    main_->list().requestRefill();
    tools::FrmCase* f = open("menuCase");
    opt(f, "optFile")->setChecked(true);
    QCOMPARE(tools::testing::previewRows(f).count(QStringLiteral("MY FILE.TXT")), std::size_t(1));
    f->closeForm();
    // Typed text only schedules a refill, so the list is stale; the preview must still show the
    // *.Doc selection.
    panel->setExtensionText(QStringLiteral("*.Doc"));  // typed: the refill waits for a pause
    QVERIFY(main_->list().delayedRefillPending());
    f = open("menuCase");
    auto rows = tools::testing::previewRows(f);
    QCOMPARE(rows.size(), std::size_t(1));
    QCOMPARE(rows.count(QStringLiteral("Second.Doc")), std::size_t(1));

    makeFile(QStringLiteral("Third.Doc"));
    // A refill while the window shows reaches mainListRefilled, which refills the preview.
    main_->list().requestRefill();  // as a refresh from another program
    QCOMPARE(tools::testing::previewRows(f).count(QStringLiteral("Third.Doc")), std::size_t(1));
    f->closeForm();
    QVERIFY(QFile::remove(work_->path() + QStringLiteral("/Third.Doc")));
    // Turns the filter off and refills, so later tests see the whole folder again.
    panel->chkExtension->setValue(0);
    main_->list().requestRefill();
  }

  void everyTextFitsInEveryLanguage() {
    const tools::testing::LanguagePass pass = tools::testing::inEveryLanguage<tools::FrmCase>(
        [&] { return open("menuCase"); }, [](tools::FrmCase* f, const tools::testing::Check& check) {
          tools::testing::checkEachOption(f, check, {"optFile", "optFold", "optContents"});
        });
    // All problems are joined one per line to form the failure message.
    QVERIFY2(pass.problems.isEmpty(), qPrintable(pass.problems.join(QLatin1Char('\n'))));
  }

  // Last: it renames the folder's files.
  void startRunsTheChosenStylesOnTheMainWindowsFolder() {
    core::ScriptedRunHost host;
    // realListing makes the run list the real temporary folder; questions records each question
    // the run asks.
    host.realListing = true;
    host.mainFolder = folder();
    core::Pipeline pipe(host);
    tools::ToolWindow::usePipeline(&pipe);
    tools::FrmCase* f = open("menuCase");
    opt(f, "optFile")->setChecked(true);
    opt(f, "optFile4")->setChecked(true);
    opt(f, "optExt4")->setChecked(true);
    f->cmdStartClick();
    // With styles 4 and 4 the last question is the window's message 1 and the file keeps its name.
    QCOMPARE(QString::fromStdString(host.questions.back().message), QString::fromStdString(f->msg(1)));
    QVERIFY(QFile::exists(work_->path() + QStringLiteral("/MY FILE.TXT")));

    opt(f, "optFile3")->setChecked(true);
    opt(f, "optExt3")->setChecked(true);
    f->cmdStartClick();
    // Style 3 with extension style 3 lowercases both files, and the subfolder keeps its name.
    QVERIFY(QFile::exists(work_->path() + QStringLiteral("/my file.txt")));
    QVERIFY(QFile::exists(work_->path() + QStringLiteral("/second.doc")));
    QVERIFY(QDir(work_->path() + QStringLiteral("/Sub One")).exists());  // files mode: folders stay

    opt(f, "optContents")->setChecked(true);
    opt(f, "optFile1")->setChecked(true);
    f->cmdStartClick();
    QFile text(work_->path() + QStringLiteral("/second.doc"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    // Contents style 1 rewrites "Some TEXT. more text" as "Some text. More text".
    QCOMPARE(text.readAll(), QByteArray("Some text. More text"));
  }
};

int main(int argc, char** argv) {
  // The home is isolated before QApplication exists, and core state is set up in it afterwards.
  const QString root = mainwin::test::isolateHome();
  QApplication app(argc, argv);
  mainwin::test::setUpCoreState(root);
  FrmCaseTest t;
  return QTest::qExec(&t, argc, argv);
}
#include "frm_case_qtest.moc"
