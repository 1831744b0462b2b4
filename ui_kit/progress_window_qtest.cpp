// The progress window through the pipeline's run: Cancel asks and stops the run, Skip skips one
// file and never overrides a confirmed Cancel, the close box acts as Cancel; the activity block.
#include "core/pipeline.h"
#include "core/widgets/tool_form.h"
#include "ui_kit/dialog_run_host.h"
#include "ui_kit/dialog_test_support.h"
#include "ui_kit/progress_window.h"
#include "ui_kit/results_viewer.h"

#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace uikit;
using uikit::testing::DialogEnv;
using uikit::testing::answerNextBox;

namespace {

class TestForm : public QWidget, public core::ToolForm {};

// The main window's part of the run host: a folder with a fixed list of files.
class TestRunHost : public DialogRunHost {
 public:
  std::vector<core::ListEntry> entries;
  std::string folder = "/";
  core::UpdateFilesResult updateFiles(bool, const std::string&) override { return core::kListDone; }
  [[nodiscard]] const std::vector<core::ListEntry>& listViewRoot() const override { return entries; }
  [[nodiscard]] int listCount() const override { return static_cast<int>(entries.size()); }
  [[nodiscard]] std::string dir1() const override { return folder; }
  void refreshMain(core::RefreshMode) override {}
  void addExt() override {}
};

// A run under way in folder: its host, pipeline and tool form, the progress window shown.
struct RunUnderWay {
  explicit RunUnderWay(const std::string& folder) : pipe(host) {
    host.folder = folder;
    form.show();
    pipe.buildDirList(&form, folder);
  }
  TestRunHost host;
  core::Pipeline pipe;
  TestForm form;
};

}  // namespace

class ProgressWindowTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { env_ = std::make_unique<DialogEnv>(); }
  void cleanup() {
    if (FrmResults* v = FrmResults::current()) v->close();
    QApplication::processEvents();
    env_.reset();
  }

  void cancelAndSkipThroughARun() {
    RunUnderWay run(env_->base());
    FrmProgress* progress = run.host.progressWindow();
    QVERIFY(progress);
    QVERIFY(progress->isVisible());
    QVERIFY(!run.form.isEnabled());

    // The worker: five files; Skip at the second, Cancel answered No at the third, Cancel
    // answered Yes at the fourth, then a late Skip that must not undo it.
    std::vector<int> done;
    for (int file = 1; file <= 5; ++file) {
      if (file == 2) progress->cmdSkipClick();
      if (file == 3) {
        answerNextBox("cmd5");
        progress->cmdCancelClick();
      }
      if (file == 4) {
        answerNextBox("cmd4");
        progress->cmdCancelClick();
        progress->cmdSkipClick();
      }
      run.host.doEvents();
      if (run.host.isCancel() == core::CancelState::Cancelled) break;
      if (run.host.isCancel() == core::CancelState::SkipFile) {
        run.host.setCancel(core::CancelState::Running);
        continue;
      }
      done.push_back(file);
      run.pipe.addResult("done " + std::to_string(file));
    }
    QCOMPARE(done, (std::vector<int>{1, 3}));
    QVERIFY(run.host.isCancel() == core::CancelState::Cancelled);

    run.pipe.finishOperation(&run.form, core::RefreshMode::None);
    QApplication::processEvents();
    QVERIFY(!run.host.progressWindow());
    FrmResults* viewer = FrmResults::current();
    QVERIFY(viewer);
    const std::string& report = resultsRun().text;
    QVERIFY(report.find("done 3") != std::string::npos);
    QVERIFY(report.find("{76}") != std::string::npos);  // cancelled
    QVERIFY(run.host.isCancel() == core::CancelState::Running);
  }

  // A run names every file and yields after each; the window takes the texts at a pace one can
  // read. The latest always shows (at the next round of events, and at once behind a question the
  // run asks), and a Cancel clicked among thousands of files still reaches the run.
  void fileTextsReachTheWindowAtAReadablePace() {
    RunUnderWay run(env_->base());
    FrmProgress* progress = run.host.progressWindow();
    QVERIFY(progress);
    auto* path = progress->findChild<QLabel*>(QStringLiteral("lblPath"));
    auto* file = progress->findChild<QLabel*>(QStringLiteral("lblFile"));
    QVERIFY(path && file);
    const auto name = [](int i) { return "/tree/f" + std::to_string(i); };
    constexpr int kFiles = 3000;
    for (int i = 1; i <= kFiles; ++i) {
      run.host.setProgressPath(name(i));
      run.host.setProgressFile(std::to_string(i));
      run.host.doEvents();
    }
    // The latest text shows at a round of events of the run's (the waits between serve none).
    QTRY_VERIFY_WITH_TIMEOUT((run.host.doEvents(), path->text().toStdString() == name(kFiles)), 5000);
    QCOMPARE(file->text(), QString::number(kFiles));

    run.host.setProgressPath("/tree/asked");
    run.host.setProgressFile("asked");
    answerNextBox("cmd6");
    (void)run.host.respond(&run.form, "O", "A question about the file", "I");
    QCOMPARE(path->text(), QStringLiteral("/tree/asked"));
    QCOMPARE(file->text(), QStringLiteral("asked"));

    // The click comes from the event loop, as the user's would; its question is answered Yes.
    QTimer::singleShot(0, progress, [progress] { progress->cmdCancelClick(); });
    answerNextBox("cmd4");
    int files = 0;
    QTRY_VERIFY_WITH_TIMEOUT((run.host.setProgressPath(name(++files)), run.host.doEvents(),
                              run.host.isCancel() == core::CancelState::Cancelled),
                             5000);
    run.pipe.finishOperation(&run.form, core::RefreshMode::None);
  }

  // A count of a million files shows whole, beside the percentage and not over it; a short one
  // stands where it always did.
  void aCountOfMillionsShowsWhole() {
    FrmProgress progress;
    progress.show();
    auto* file = progress.findChild<QLabel*>(QStringLiteral("lblFile"));
    auto* percent = progress.findChild<QLabel*>(QStringLiteral("lblPercent"));
    QVERIFY(file && percent);
    progress.setFileText(QStringLiteral("File 12 of 40"));
    const int designedLeft = file->x();
    progress.setPercent(QStringLiteral("100%"));
    progress.setFileText(QStringLiteral("File 1000000 of 1000000"));
    QVERIFY(file->fontMetrics().horizontalAdvance(file->text()) <= file->width());
    QVERIFY(percent->x() + percent->fontMetrics().horizontalAdvance(percent->text()) < file->x());
    QVERIFY(file->geometry().right() < progress.width());
    progress.setFileText(QStringLiteral("File 13 of 40"));
    QCOMPARE(file->x(), designedLeft);
  }

  void closeBoxActsAsCancel() {
    FrmProgress progress;
    progress.show();
    answerNextBox("cmd4");
    progress.close();
    QCOMPARE(int(progress.isCancel), 1);
    QVERIFY(progress.isVisible());
    progress.cmdCancelClick();  // confirmed already: no second question (it would block)
    QCOMPARE(int(progress.isCancel), 1);
  }

  void activityBlockAndSkipButton() {
    FrmProgress progress;
    progress.startBlock();
    QVERIFY(progress.blockRunning());
    for (int i = 0; i < 10; ++i) progress.timerTick();
    QCOMPARE(progress.blockLeftTwips(), 2070);
    while (progress.blockLeftTwips() != 5535) progress.timerTick();
    progress.timerTick();
    QCOMPARE(progress.blockLeftTwips(), 420);
    progress.endBlock();
    QVERIFY(!progress.blockRunning());
    progress.showSkip(true);
    QCOMPARE(progress.pathWidthTwips(), 4335);
    progress.showSkip(false);
    QCOMPARE(progress.pathWidthTwips(), 5295);
  }

 private:
  std::unique_ptr<DialogEnv> env_;
};

QTEST_MAIN(ProgressWindowTest)
#include "progress_window_qtest.moc"
