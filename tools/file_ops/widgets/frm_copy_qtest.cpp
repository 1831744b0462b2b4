// The copy window as a user meets it, opened from the main window's menu on a real folder: its
// texts and preview, the path box and the insertion menus, the options that show and hide, a run
// and its undo from the undo menu, and its texts whole in each of the five languages.
#include "tools/file_ops/widgets/frm_copy.h"

#include "core/file_content.h"
#include "core/language_file.h"
#include "core/pipeline.h"
#include "core/scripted_run_host.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/undo_journal.h"
#include "main_window/widgets/file_list_controller.h"
#include "main_window/widgets/filter_panel.h"
#include "main_window/widgets/main_form.h"
#include "main_window/widgets/main_test_support.h"
#include "main_window/widgets/tool_launcher.h"
#include "tools/file_ops/widgets/frm_copy_registration.h"
#include "tools/frame/widgets/tool_language_qtest_support.h"
#include "ui_kit/ctrl_check_box.h"
#include "ui_kit/ctrl_cmd.h"
#include "ui_kit/dialog_test_support.h"
#include "ui_kit/message_box.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>
#include <memory>

using namespace tools::file_ops;

namespace {

QAction* actionNamed(QWidget* form, const char* name, const QString& text = {}) {
  for (QAction* a : form->findChildren<QAction*>(QString::fromLatin1(name))) {
    if (text.isEmpty() || a->text() == text) return a;
  }
  return nullptr;
}

// The message of the box waiting now, on one line, and the box answered with button.
QString answerBox(const char* button) {
  uikit::FrmResponse* box = uikit::testing::waitForBox();
  // Returns an empty string when no box shows up, so a check with contains() then fails.
  if (!box) return {};
  QString text;
  for (QLabel* l : box->findChildren<QLabel*>()) text += l->text();
  box->button(button)->click();
  // Line breaks become spaces so that a check with contains() still matches a phrase the box
  // wrapped.
  return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

}  // namespace

// All slots share one temporary folder and one main window; a slot that changes the filter panel
// or the files puts them back before it ends, so the later slots still see the two starting files.
class FrmCopyTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QTemporaryDir> work_;
  // Ends in a slash, so write() and the path checks can append a bare file name.
  std::string folder_;
  std::unique_ptr<mainwin::MainForm> main_;

  // Opens through the main window's menu, as a user would; the short wait lets the window lay out
  // and fill its preview, and a window of another type gives nullptr.
  FrmCopy* open() {
    mainwin::launchTool("menuCopy", main_.get());
    auto* form = dynamic_cast<FrmCopy*>(mainwin::toolFormInstance("frmCopy"));
    if (form) QTest::qWait(20);
    return form;
  }
  // Only closes the window when it shows; the next open() then builds its state again from the
  // launch.
  void reopen() {
    if (auto* form = dynamic_cast<FrmCopy*>(mainwin::toolFormInstance("frmCopy")); form && form->isVisible())
      form->closeForm();
  }
  void setLanguage(int lang) {
    // The language index must be set before the file is loaded, since the load reads it; the load
    // result is not checked.
    core::coreState().langIndex = lang;
    (void)core::loadLanguageFile("Main");
  }
  void write(const std::string& name, const std::string& content) { std::ofstream(folder_ + name) << content; }

 private Q_SLOTS:
  void initTestCase() {
    // A starter that does nothing, so no outside program is run during the tests.
    mainwin::MainForm::setDefaultProgramStarter([](const std::string&, const std::string&) {});
    // The settings are saved before the main window is built, so it starts with them.
    core::saveSet("vardfilt", "1");
    core::saveSet("doTips", "0");
    core::saveSet("frmMainShowSub", "1");
    work_ = std::make_unique<QTemporaryDir>();
    folder_ = work_->path().toStdString() + "/";
    // The double dot and the upper-case extension test that <FileExtension> takes only what
    // follows the last dot: "PDF", not "final.PDF".
    write("report.final.PDF", "pdf");
    write("notes.txt", "some notes");
    // The tool is registered before the main window exists, so its menu can launch it.
    registerCopyTool();
    main_ = std::make_unique<mainwin::MainForm>(folder_);
    main_->show();
    QVERIFY(QTest::qWaitForWindowExposed(main_.get()));
  }
  void cleanupTestCase() {
    // The tool window is closed before the main window it reads from is destroyed.
    reopen();
    main_.reset();
  }
  void cleanup() {
    reopen();
    setLanguage(0);
    // Each run test points the windows at a Pipeline that is local to the test, so the pointer is
    // cleared before that Pipeline is gone.
    tools::ToolWindow::usePipeline(nullptr);
  }

  void opensWithItsTextsAndAPreviewOfTheList() {
    FrmCopy* form = open();
    QVERIFY(form && form->isVisible());
    QCOMPARE(form->windowTitle(), QStringLiteral("Copy Or Move Files"));
    QCOMPARE(form->comCopyMove()->count(), 2);
    QCOMPARE(form->comCopyMove()->itemText(1), QStringLiteral("Move"));
    QCOMPARE(form->comDup()->count(), 3);
    form->txtPath()->setText(QStringLiteral("/backup/<FileExtension>"));
    QTreeWidget* preview = form->listViewPrev();
    // Both files show, since no filter is on; the order is not fixed, which is why the targets are
    // sorted before comparing.
    QCOMPARE(preview->topLevelItemCount(), 2);
    QStringList targets;
    for (int i = 0; i < 2; ++i) targets << preview->topLevelItem(i)->text(1);
    targets.sort();
    QCOMPARE(targets, (QStringList{QStringLiteral("/backup/PDF/report.final.PDF"), QStringLiteral("/backup/txt/notes.txt")}));
  }

  // The preview shows the names the filters select when the window opens, also when the list has
  // not been refilled since the pattern was typed, and follows every refill while the window
  // shows: a pattern typed in the main window and a refresh that finds a new file.
  void thePreviewFollowsTheList() {
    // Column 0 holds the full source path; only its last part, the file name, is compared.
    const auto sources = [](FrmCopy* form) {
      QStringList names;
      for (int i = 0; i < form->listViewPrev()->topLevelItemCount(); ++i)
        names << form->listViewPrev()->topLevelItem(i)->text(0).section(QLatin1Char('/'), -1);
      names.sort();
      return names;
    };
    mainwin::FilterPanel* panel = main_->panel();
    panel->chkExtension->setValue(1);
    panel->setExtensionText(QStringLiteral("*.txt"));
    // Typing the pattern only schedules a refill, so the window opens on a list that has not been
    // refilled yet.
    QVERIFY(main_->list().delayedRefillPending());
    FrmCopy* form = open();
    form->txtPath()->setText(QStringLiteral("/backup"));
    QCOMPARE(sources(form), QStringList{QStringLiteral("notes.txt")});

    panel->setExtensionText(QStringLiteral("*.PDF"));  // typed: the list follows after a pause
    QTRY_COMPARE(sources(form), QStringList{QStringLiteral("report.final.PDF")});
    QCOMPARE(form->listViewPrev()->topLevelItem(0)->text(1), QStringLiteral("/backup/report.final.PDF"));

    write("later.pdf", "pdf");
    main_->list().requestRefill();  // as a refresh after another program's change
    // No QTRY here: an explicit refill reaches the open window at once.
    QCOMPARE(sources(form), (QStringList{QStringLiteral("later.pdf"), QStringLiteral("report.final.PDF")}));

    // A window that is closed takes nothing; it takes the list again when it opens.
    form->closeForm();
    panel->chkExtension->setValue(0);
    main_->list().requestRefill();
    // The closed window keeps its last two rows, even though the unfiltered list now has three
    // files.
    QCOMPARE(form->listViewPrev()->topLevelItemCount(), 2);
    form = open();
    QCOMPARE(sources(form).size(), 3);
    // later.pdf is removed and the list refilled, so the following slots again see two files.
    std::filesystem::remove(folder_ + "later.pdf");
    main_->list().requestRefill();
  }

  void thePathBoxDropsWhatItMayNotHoldAtOnce() {
    FrmCopy* form = open();
    form->txtPath()->clear();
    form->txtPath()->setFocus();
    QTest::keyClicks(form->txtPath(), QStringLiteral("/a*b?\"c|d"));
    // The characters * ? " | are dropped as they are typed; the caret stays after the kept text,
    // at 5 for "/abcd".
    QCOMPARE(form->txtPath()->text(), QStringLiteral("/abcd"));
    QCOMPARE(form->txtPath()->cursorPosition(), 5);
  }

  void theMenusInsertHandlesAtTheCaret() {
    FrmCopy* form = open();
    QLineEdit* box = form->txtPath();
    box->clear();
    actionNamed(form, "menuUp")->trigger();
    QCOMPARE(box->text(), QStringLiteral("<FilePath><UpOneFolder>"));  // valid on its own
    // "<FilePath>" is 10 characters long, so positions 10 to 23 select "<UpOneFolder>", which the
    // next insertion replaces.
    box->setSelection(10, 13);
    actionNamed(form, "menuExt")->trigger();
    QCOMPARE(box->text(), QStringLiteral("<FilePath><FileExtension>"));
    box->setText(QStringLiteral("/x/"));
    actionNamed(form, "menuWord", QStringLiteral("Word 2"))->trigger();
    actionNamed(form, "menuDate1", QStringLiteral("yyyymodd"))->trigger();
    // Each insertion lands at the caret, which stays at the end of the text, so the two handles
    // follow "/x/" in order.
    QCOMPARE(box->text(), QStringLiteral("/x/<FileWord2><Date:File Modified:yyyymodd>"));
    // The custom string "3;4" comes back as the handle <CustSub;3;4>, added at the end.
    form->loadHandleFrmStr(QStringLiteral("3;4"));
    QVERIFY(box->text().endsWith(QStringLiteral("<CustSub;3;4>")));
  }

  // The date menus show translated source names but insert handles the expansion knows.
  void aTranslatedDateMenuStillInsertsAHandleThatWorks() {
    // Language 1 is French: the menu title is translated, while the handle it inserts keeps the
    // name that the expansion reads.
    setLanguage(1);
    FrmCopy* form = open();
    QCOMPARE(form->findChild<QMenu*>(QStringLiteral("menuToday"))->title(), QStringLiteral("Aujourd'hui"));
    form->txtPath()->setText(QStringLiteral("/x/"));
    actionNamed(form, "menuDate4", QStringLiteral("yyyy"))->trigger();
    QCOMPARE(form->txtPath()->text(), QStringLiteral("/x/<Date:Today:yyyy>"));
    const QString year = QString::number(QDate::currentDate().year());
    // The handle expands in the preview to today's year, so the target begins with "/x/" followed
    // by that year.
    QVERIFY(form->listViewPrev()->topLevelItem(0)->text(1).startsWith(QStringLiteral("/x/") + year));
  }

  void keepingTheStructureNeedsSubfolders() {
    // With subfolders off in the main window, keeping the folder structure cannot be ticked.
    main_->panel()->chkInclude->setValue(0);
    FrmCopy* form = open();
    QVERIFY(!form->chkPreserve()->Enabled());
    // The answer is queued before the click, so it runs once the refusal box shows; the box must
    // name the "Include subfolders" option.
    QTimer::singleShot(0, [&] { QVERIFY(answerBox("cmd6").contains(QStringLiteral("Include subfolders"))); });
    QTest::mouseClick(form->chkPreserve(), Qt::LeftButton, {}, QPoint(8, form->chkPreserve()->height() / 2));
    QCOMPARE(form->chkPreserve()->Value(), 0);
    QVERIFY(!form->readOptions().keepStructure);
    // The window is closed and opened again, so it starts from the changed subfolder setting.
    reopen();
    main_->panel()->chkInclude->setValue(1);
    form = open();
    QVERIFY(form->chkPreserve()->Enabled());
    form->chkPreserve()->setValue(1);
    // The option for empty folders shows only while the structure is kept.
    QVERIFY(form->chkEmpty()->isVisible());
    QVERIFY(form->readOptions().keepStructure && form->readOptions().withSubfolders);
    form->chkPreserve()->setValue(0);
    QVERIFY(!form->chkEmpty()->isVisible());
    // Subfolders are switched off again, as the earlier slots left them.
    main_->panel()->chkInclude->setValue(0);
  }

  void theContentsFrameShowsAndTheWindowMakesRoomForIt() {
    FrmCopy* form = open();
    form->chkContents()->setValue(0);
    const int before = form->height();
    form->chkContents()->setValue(1);
    QVERIFY(form->framText()->isVisible());
    // The window grows by the frame's room and gives back exactly that room when the frame hides.
    QVERIFY(form->height() > before);
    form->chkContents()->setValue(0);
    QVERIFY(!form->framText()->isVisible());
    QCOMPARE(form->height(), before);
  }

  void startCopiesAndTheUndoMenuTakesItBack() {
    core::ScriptedRunHost host;
    // With a real listing of the test folder, the run copies real files.
    host.realListing = true;
    host.mainFolder = folder_;
    core::Pipeline pipe(host);
    tools::ToolWindow::usePipeline(&pipe);
    // Clearing the copy journal first leaves the undo menu with nothing to undo, so it starts
    // disabled.
    core::clearJournals(core::kCopyJournal);
    FrmCopy* form = open();
    QVERIFY(!form->menuRecent()->isEnabled());
    // The output folder sits beside the test folder, not inside it, so the copies never join the
    // listed files.
    const std::string out = work_->path().toStdString() + "-out";
    form->txtPath()->setText(QString::fromStdString(out + "/<FileExtension>"));
    // Index 0 is Copy (index 1 reads "Move"), so each source must still exist after the run.
    form->comCopyMove()->setCurrentIndex(0);
    form->comDup()->setCurrentIndex(0);
    form->cmdStartClick();
    QVERIFY(std::filesystem::exists(out + "/txt/notes.txt"));
    QVERIFY(std::filesystem::exists(folder_ + "notes.txt"));
    QVERIFY(form->menuRecent()->isEnabled());
    form->txtPath()->setText(QString::fromStdString(out + "/second"));
    form->cmdStartClick();
    // The newest run under "most recent", the older one as an entry of its own.
    int entries = 0;
    // The older of the two runs is the only numbered entry that shows; the newest sits under the
    // recent entry.
    for (int slot = 1; slot <= 9; ++slot) entries += form->undoEntry(slot)->isVisible() ? 1 : 0;
    QCOMPARE(entries, 1);
    // The host answers yes to the undo question; only the newest run, into "second", is undone.
    host.answers = {core::kAnswerYes};
    form->menuRecent()->trigger();
    QVERIFY(!std::filesystem::exists(out + "/second/notes.txt"));
    QVERIFY(std::filesystem::exists(out + "/txt/notes.txt"));
    // Clearing asks through a message box, not through the host, so the box is answered from a
    // queued call.
    QTimer::singleShot(0, [] { answerBox("cmd4"); });
    form->menuClear()->trigger();
    QVERIFY(!form->menuClear()->isEnabled());
    QVERIFY(!form->menuRecent()->isEnabled());
    std::filesystem::remove_all(out);
  }

  void aRefusedPatternStartsNothing() {
    core::ScriptedRunHost host;
    core::Pipeline pipe(host);
    tools::ToolWindow::usePipeline(&pipe);
    FrmCopy* form = open();
    form->txtPath()->setText(QStringLiteral("relative/folder"));
    form->cmdStartClick();
    // A relative target gets exactly one question, message 43 of the window, and the run never
    // shows progress.
    QCOMPARE(host.questions.size(), std::size_t(1));
    QCOMPARE(host.questions[0].message, form->msg(43));
    QVERIFY(!host.progressShown);
  }

  void browseCloseTakesOnlyAFolderThatExists() {
    FrmCopy* form = open();
    form->browseClose(QString::fromStdString(folder_));
    QCOMPARE(form->txtPath()->text(), QString::fromStdString(folder_));
    // A folder that does not exist is refused with a box naming it, and the path box keeps the
    // earlier folder.
    QTimer::singleShot(0, [] { QVERIFY(answerBox("cmd6").contains(QStringLiteral("/no/such/folder"))); });
    form->browseClose(QStringLiteral("/no/such/folder"));
    QCOMPARE(form->txtPath()->text(), QString::fromStdString(folder_));
  }

  void everyTextFitsInEveryLanguage() {
    // Subfolders must be on, or the structure option could not be ticked to show its part of the
    // window.
    main_->panel()->chkInclude->setValue(1);
    const tools::testing::LanguagePass pass = tools::testing::inEveryLanguage<FrmCopy>(
        [&] { return open(); }, [](FrmCopy* form, const tools::testing::Check& check) {
          // The optional parts are shown before each check, so their texts are measured as well;
          // the short wait lets the window lay out first.
          form->chkPreserve()->setValue(1);
          form->chkContents()->setValue(1);
          QTest::qWait(20);
          check();
          form->chkContents()->setValue(0);
          form->chkPreserve()->setValue(0);
        });
    main_->panel()->chkInclude->setValue(0);
    QVERIFY2(pass.problems.isEmpty(), qPrintable(pass.problems.join(QLatin1Char('\n'))));
  }
};

int main(int argc, char** argv) {
  // The home folder is isolated before the application starts, and the core state is set up under
  // that root before the tests run.
  const QString root = mainwin::test::isolateHome();
  QApplication app(argc, argv);
  mainwin::test::setUpCoreState(root);
  FrmCopyTest t;
  return QTest::qExec(&t, argc, argv);
}
#include "frm_copy_qtest.moc"
