// The results viewer: paging at line breaks (LF and CR LF), path marking of Linux paths, a spill
// pointer marked and opened, the nine-slot history with its dates in the window's language, and
// printing without a printer.
#include "core/language_file.h"
#include "core/pipeline.h"
#include "core/results_log.h"
#include "core/scripted_run_host.h"
#include "core/settings.h"
#include "ui_kit/dialog_test_support.h"
#include "core/results_history.h"
#include "ui_kit/results_paging.h"
#include "ui_kit/results_viewer.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QLocale>
#include <QTest>

using namespace uikit;
using uikit::testing::DialogEnv;
using uikit::testing::answerNextBox;
using uikit::testing::waitForBox;

namespace {

// Lines of 99 characters plus the break, enough to pass length bytes.
std::string linesText(std::size_t length, const std::string& brk) {
  // Each pass adds one line of exactly 100 bytes: "line N" padded with dots to 100 minus the
  // break's length, so 99 dots-and-text for LF and 98 for CR LF, then the break.
  std::string text;
  int n = 0;
  // The loop may overshoot by up to one line; the resize below cuts the text to length bytes, so a
  // length that is not a multiple of 100 ends mid-line without a break. The 40000 and 16000 used
  // here end on a whole break.
  while (text.size() < length) {
    std::string line = "line " + std::to_string(n++);
    line.resize(99 - brk.size() + 1, '.');
    text += line + brk;
  }
  text.resize(length);
  return text;
}

// Ranges from markedRanges index the text the viewer shows, not the run's text, so the substring
// is taken from shownText; that text holds no CR, so offsets differ from the source once CR LF is
// involved.
std::string shown(FrmResults* v, const TextRange& r) {
  return v->shownText().mid(static_cast<int>(r.start), static_cast<int>(r.end - r.start)).toStdString();
}

}  // namespace

class ResultsViewerTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Each test gets a fresh environment, and the opener is replaced by a recorder that returns
  // success, so launching a marked path only appends (path, editor) to opened_.
  void init() {
    env_ = std::make_unique<DialogEnv>();
    opened_.clear();
    FrmResults::setOpener([this](const std::string& path, bool editor) {
      opened_.emplace_back(path, editor);
      return true;
    });
  }
  // The viewer is closed and events processed before the environment goes, so its close finishes
  // while the files and state it uses still exist.
  void cleanup() {
    if (FrmResults* v = FrmResults::current()) {
      v->close();
      QApplication::processEvents();
    }
    env_.reset();
  }

  // The counts show pages of 15000 bytes rounded up: 15000 fits one page, one byte more needs a
  // second, 45000 fills exactly three.
  void pageCounts() {
    QCOMPARE(pageCount(15000), 1);
    QCOMPARE(pageCount(15001), 2);
    QCOMPARE(pageCount(45000), 3);
  }

  void pagesBreakAfterLineBreaks_data() {
    QTest::addColumn<QString>("brk");
    QTest::newRow("LF") << "\n";
    QTest::newRow("CR LF") << "\r\n";
  }
  // 40000 bytes of 100-byte lines give three pages; each page but the last must start where the
  // one before ended, end just after a '\n' inside the snap window past its nominal edge, and all
  // pages joined must give back the text unchanged.
  void pagesBreakAfterLineBreaks() {
    QFETCH(QString, brk);
    const std::string text = linesText(40000, brk.toStdString());
    const int count = pageCount(text.size());
    QCOMPARE(count, 3);
    std::string joined;
    std::size_t previousEnd = 0;
    for (int k = 1; k <= count; ++k) {
      const TextRange r = pageBounds(text, k);
      QCOMPARE(r.start, previousEnd);  // no gap, no overlap
      if (k < count) {
        // For CR LF this also shows the CR is never left at the end of one page with its LF on the
        // next.
        QCOMPARE(text[r.end - 1], '\n');  // the page ends just after a whole break
        QVERIFY(r.end >= static_cast<std::size_t>(k) * kPageSize);
        QVERIFY(r.end < static_cast<std::size_t>(k) * kPageSize + kPageSnap);
      }
      joined += text.substr(r.start, r.end - r.start);
      previousEnd = r.end;
    }
    QCOMPARE(joined, text);
  }

  // One 16000-byte line with its only break at 16000: the test expects that break out of the snap
  // reach, so the first page is cut at the nominal edge and the second starts there.
  void longLineIsCutAtTheNominalEdge() {
    std::string text(20000, 'x');
    text[16000] = '\n';
    const TextRange first = pageBounds(text, 1);
    QCOMPARE(first.end, kPageSize);
    QCOMPARE(pageBounds(text, 2).start, kPageSize);
  }

  void headerPaths() {
    // The header starts after a line ending in a tab; each block of paths runs until the next line
    // holding a tab, and a block may mix CR LF and LF.
    const std::string text = "Searched in:\t\r\n/srv/a\r\n/srv/b\r\n\tPattern:\t\n/srv/c\n\tend";
    const HeaderPaths h = detectHeader(text);
    QVERIFY(h.found);
    QVERIFY(h.first && h.second);
    // The first range covers both paths and the CR LF between them, but not the break after the
    // last path.
    QCOMPARE(text.substr(h.first->start, h.first->end - h.first->start), std::string("/srv/a\r\n/srv/b"));
    QCOMPARE(text.substr(h.second->start, h.second->end - h.second->start), std::string("/srv/c"));
    // Only the header is marked, clipped to the page; other paths are not looked at.
    const auto marks = pathMarks(std::string_view(text).substr(10), 10, h, [](const std::string&) { return true; });
    QCOMPARE(marks.size(), std::size_t(2));
    QCOMPARE(marks[0].start, h.first->start - 10);
    // With no line ending in a tab there is no header, even if a path follows.
    QVERIFY(!detectHeader("no tab line\r\n/srv/a\r\n").found);
  }

  void viewerPagesAcrossTheBoundary() {
    // A 25-byte first line plus 16000 bytes gives 16025 bytes, so two pages.
    const std::string text = "Done: 01 May 2024 10ZZ00\n" + linesText(16000, "\n");
    FrmResults* v = FrmResults::showRun(nullptr, text, "01/05/2024 10:00:00", false);
    QCOMPARE(v->pageCount(), 2);
    const TextRange p1 = v->pageRange();
    v->showPage(2);
    QCOMPARE(v->pageRange().start, p1.end);
    QCOMPARE(v->pageRange().end, text.size());
    QCOMPARE(v->windowTitle(), QStringLiteral("{27}2{28}2"));
  }

  void marksExistingPaths_data() {
    QTest::addColumn<QString>("brk");
    QTest::newRow("LF") << "\n";
    QTest::newRow("CR LF") << "\r\n";
  }
  void marksExistingPaths() {
    QFETCH(QString, brk);
    const std::string b = brk.toStdString();
    const std::string a = env_->makeFile("files/a file.txt", "x");
    const std::string folder = env_->base() + "files/";
    // Of the five candidates only three exist: the file on its own line, the same file after "->"
    // (the old name does not exist), and the folder after leading spaces; the relative text and
    // the missing file stay unmarked.
    const std::string text = "Stamp: x" + b + a + b + "Renamed: /nowhere/old -> " + a + b +
                             "no/path here" + b + "   " + folder + b + "/missing/file";
    FrmResults* v = FrmResults::showRun(nullptr, text, "s", false);
    const auto marks = v->markedRanges();
    QCOMPARE(marks.size(), std::size_t(3));
    QCOMPARE(shown(v, marks[0]), a);
    QCOMPARE(shown(v, marks[1]), a);  // the second path on the line
    QCOMPARE(shown(v, marks[2]), folder);
    QVERIFY(!v->shownText().contains(QLatin1Char('\r')));
  }

  void spillPointerIsMarkedAndOpened() {
    // The message set here is the prefix spillPointerLine writes, so the viewer can find the
    // pointer line and mark the path after it.
    env_->state().msgMain[69] = "The rest of the results is in the file: ";
    const std::string spill = env_->state().tempPath + "Corvane-Results-1.txt";
    // 300001 bytes puts the spill file one byte over the size at which the editor is chosen.
    env_->makeFile("temp/Corvane-Results-1.txt", std::string(300001, 'r'));
    const std::string text = "Done: 2\r\nfirst lines\r\n" + core::spillPointerLine(spill) + "\r\n";
    FrmResults* v = FrmResults::showRun(nullptr, text, "s", false);
    const auto marks = v->markedRanges();
    QCOMPARE(marks.size(), std::size_t(1));
    QCOMPARE(shown(v, marks[0]), spill);
    answerNextBox("cmd4");  // "Open this file?" Yes
    // Any position inside the mark launches it; 3 bytes in is used here.
    v->launchAt(static_cast<int>(marks[0].start) + 3);
    QCOMPARE(opened_.size(), std::size_t(1));
    QCOMPARE(opened_[0].first, spill);
    QVERIFY(opened_[0].second);  // over 300,000 bytes: the text editor
    // "||" stays in the text but is painted in the back colour.
    QVERIFY(v->shownText().contains(QStringLiteral("||")));
  }

  void deletedFileLosesItsMarkOnce() {
    const std::string a = env_->makeFile("files/gone.txt", "x");
    FrmResults* v = FrmResults::showRun(nullptr, "S: 1\n" + a + "\n", "s", false);
    QCOMPARE(v->markedRanges().size(), std::size_t(1));
    const int pos = static_cast<int>(v->markedRanges()[0].start) + 1;
    std::filesystem::remove(a);
    std::string notice;
    // The single shot runs inside launchAt's wait for the box, reads the notice text and dismisses
    // it; without it launchAt would block the test.
    QTimer::singleShot(0, [&notice] {
      FrmResponse* box = waitForBox();
      notice = box->findChild<QLabel*>(QStringLiteral("lblMessage"))->text().toStdString();
      box->button("cmd6")->click();
    });
    v->launchAt(pos);
    // The notice carries message 1 followed by the path, and the mark is dropped so the next
    // launch at the same place finds nothing to open.
    QVERIFY(notice.find("{1}" + a) != std::string::npos);
    QVERIFY(v->markedRanges().empty());
    v->launchAt(pos);  // no second notice (a box would block the test)
    QVERIFY(openMessageBoxes().empty());
    QVERIFY(opened_.empty());
  }

  void historyKeepsNineRunsAndWraps() {
    std::vector<std::string> names;
    for (int run = 1; run <= 10; ++run) {
      // The day is "0" plus the run number, so run 10 writes "010 May 2024", which the later name
      // checks expect.
      names.push_back(core::recordRun("Operation finished: 0" + std::to_string(run) + " May 2024 10:00:00\r\nbody"));
    }
    QCOMPARE(names[0], std::string("Results 01 May 2024 10ZZ00ZZ00.txt"));
    QCOMPARE(core::historyCaption(names[0]), std::string("01 May 2024 10:00:00"));
    QCOMPARE(core::historyFileOfCaption(core::historyCaption(names[0])), names[0]);
    // Slots start at 2 (the first run advances from the empty slot 1); the tenth run wraps to
    // slot 2 again and deletes the file that slot named before.
    QCOMPARE(core::currentHistorySlot(), 2);
    QCOMPARE(core::historySlotFile(2), names[9]);
    QVERIFY(!std::filesystem::exists(env_->app() + names[0]));
    for (int run = 1; run < 10; ++run) QVERIFY(std::filesystem::exists(env_->app() + names[static_cast<std::size_t>(run)]));
    // Of the nine kept runs, eight are listed for the current slot.
    QCOMPARE(core::historyEntries(core::currentHistorySlot()).size(), std::size_t(8));
    // The same run shown again writes nothing and keeps the slot.
    QCOMPARE(core::recordRun("Operation finished: 010 May 2024 10:00:00\r\nbody"), names[9]);
    QCOMPARE(core::currentHistorySlot(), 2);
    // Another run with the same stamp is kept beside it.
    const std::string twin = core::recordRun("Operation finished: 010 May 2024 10:00:00\r\nother body");
    // The same stamp with a different body gets " (2)" appended and takes the next slot, 3.
    QCOMPARE(twin, std::string("Results 010 May 2024 10ZZ00ZZ00 (2).txt"));
    QCOMPARE(core::currentHistorySlot(), 3);
    QCOMPARE(core::historyFileOfCaption(core::historyCaption(twin)), twin);
  }

  // A run's report writes its date as the window's language does, and so does the History entry
  // it becomes, while its history file keeps the English name older files have.
  void aReportAndItsHistoryEntryWriteTheDateAsTheLanguageDoes_data() {
    // lang indexes the language table below: 2 German, 3 Spanish, 4 Dutch; shape lays out day,
    // month's name and year as that language does.
    QTest::addColumn<int>("lang");
    QTest::addColumn<QString>("shape");  // %1 day, %2 month's name, %3 year
    QTest::newRow("Spanish") << 3 << QStringLiteral("%1 de %2 de %3");
    QTest::newRow("Dutch") << 4 << QStringLiteral("%1 %2 %3");
    QTest::newRow("German") << 2 << QStringLiteral("%1. %2 %3");
  }
  void aReportAndItsHistoryEntryWriteTheDateAsTheLanguageDoes() {
    QFETCH(int, lang);
    QFETCH(QString, shape);
    env_->state().langIndex = lang;
    QVERIFY(!core::loadLanguageFile("Main").missing);
    core::ScriptedRunHost host;
    core::Pipeline pipe(host);
    // Finishing an operation with no tool form still hands one result to the host; its text must
    // start with message 75, the localised date and a space.
    pipe.finishOperation(nullptr, core::RefreshMode::None);
    QCOMPARE(host.results.size(), std::size_t(1));
    const std::string report = host.results[0].text;
    const QDate today = QDate::currentDate();
    constexpr QLocale::Language kLanguages[] = {QLocale::English, QLocale::French, QLocale::German, QLocale::Spanish,
                                                QLocale::Dutch};
    const QString date = shape.arg(today.day()).arg(QLocale(kLanguages[lang]).monthName(today.month())).arg(today.year());
    const std::string heading = core::msgMain(75) + date.toStdString() + " ";
    QVERIFY2(report.rfind(heading, 0) == 0, report.c_str());

    FrmResults* v = FrmResults::showRun(nullptr, report, host.results[0].stamp, false);
    const std::string file = v->currentFileName();
    // The history file name keeps English month names whatever the language, in the form "dd MMMM
    // yyyy".
    const std::string english = QLocale(QLocale::English).toString(today, QStringLiteral("dd MMMM yyyy")).toStdString();
    QVERIFY2(file.rfind("Results " + english + " ", 0) == 0, file.c_str());
    v->close();
    // Showing another run moves the previous one into history, so exactly one entry is listed,
    // captioned with the localised date and holding the file name as data.
    v = FrmResults::showRun(nullptr, "Done: the next run\r\n", "", false);
    const std::vector<QAction*> entries = v->historyActions();
    QCOMPARE(entries.size(), std::size_t(1));
    QVERIFY2(entries[0]->text().startsWith(date + QLatin1Char(' ')), qPrintable(entries[0]->text()));
    QCOMPARE(entries[0]->data().toString().toStdString(), file);
  }

  void viewerShowsTheCurrentSlotWhenEmpty() {
    // Showing empty text and an empty stamp makes the viewer load the file of the current history
    // slot instead.
    const std::string name = core::recordRun("Done: 1 2 3\nfrom history");
    FrmResults* v = FrmResults::showRun(nullptr, "", "", false);
    QCOMPARE(v->currentFileName(), name);
    QCOMPARE(v->shownText(), QStringLiteral("Done: 1 2 3\nfrom history"));
  }

  void printingWithoutPrinterTellsTheUser() {
    // The printer stub returns 484 for any text; the test expects that to lead to a notice naming
    // the printer.
    FrmResults::setPrinter([](std::string_view) { return 484; });
    FrmResults* v = FrmResults::showRun(nullptr, "Done: x\nsome results", "s", false);
    std::string notice;
    // The outer shot answers the print question inside cmdPrint_Click's wait; it then schedules
    // the inner shot to catch the notice box that follows and dismiss it.
    QTimer::singleShot(0, [&notice] {
      waitForBox()->button("cmd4")->click();  // print? Yes
      QTimer::singleShot(0, [&notice] {
        FrmResponse* box = waitForBox();
        notice = box->findChild<QLabel*>(QStringLiteral("lblMessage"))->text().toStdString();
        box->button("cmd6")->click();
      });
    });
    v->cmdPrint_Click();
    QVERIFY2(notice.find("printer") != std::string::npos, notice.c_str());
  }

 private:
  std::unique_ptr<DialogEnv> env_;
  // Each launch the opener received: the path and whether the editor was chosen.
  std::vector<std::pair<std::string, bool>> opened_;
};

// Qt Test builds the application and runs every private slot in turn, with init before and cleanup
// after each.
QTEST_MAIN(ResultsViewerTest)
#include "results_viewer_qtest.moc"
