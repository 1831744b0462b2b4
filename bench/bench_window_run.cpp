// What the program's own window adds to a run: the word finder on the real-shaped tree (10,000
// files), through the host the program runs its tools with (its progress window, the file texts
// and the round of events after every file) against the same run through a script's host, which
// shows nothing. A window that repainted itself for every file would show here as a ratio of
// many times; one that keeps pace with the eye, as about 1.
//
//   bench_window_run [turns]      (no display needed: the window is drawn off screen then)
#include "bench/bench_real_tree.h"
#include "bench/bench_small_tree.h"
#include "bench/bench_support.h"
#include "core/language_file.h"
#include "core/pipeline.h"
#include "core/state.h"
#include "tools/text/find_run.h"
#include "ui_kit/dialog_run_host.h"
#include "ui_kit/progress_window.h"

#include <QApplication>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The program's window host, listing as the main window does.
class WindowWalkHost : public uikit::DialogRunHost {
 public:
  std::string mainFolder;
  core::UpdateFilesResult updateFiles(bool visibleList, const std::string& folder) override {
    return visibleList ? core::kListDone : bench::listJob(engine_, folder, entries_);
  }
  [[nodiscard]] const std::vector<core::ListEntry>& listViewRoot() const override { return entries_; }
  [[nodiscard]] int listCount() const override { return static_cast<int>(entries_.size()); }
  [[nodiscard]] core::JobListing jobListing() override { return bench::jobListingOf(engine_); }
  [[nodiscard]] std::string dir1() const override { return mainFolder; }
  void refreshMain(core::RefreshMode) override {}
  void addExt() override {}
  // The results viewer is the same for both sides: left out.
  void showResults(core::ToolForm*, const std::string&, const std::string&, bool) override {}

 private:
  mainwin::FileListEngine engine_;
  std::vector<core::ListEntry> entries_;
};

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("TZ") == nullptr) ::setenv("TZ", ":/etc/localtime", 1);
  if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr)
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  QApplication app(argc, argv);
  const int turns = argc > 1 ? std::atoi(argv[1]) : 9;
  QTemporaryDir tmp;
  if (!tmp.isValid()) return 1;
  const std::string base = tmp.path().toStdString() + "/";
  core::CoreState& st = core::coreState();
  st.appPath = st.tempPath = base;
  st.dataPath = QCoreApplication::applicationDirPath().toStdString() + "/../share/vardulek/";
  (void)core::loadLanguageFile("Main");
  const std::string real = base + "real/";
  ::mkdir(real.c_str(), 0755);
  const std::string word = "Lanternfish";
  if (!bench::makeRealTree(real, word, 0.05).ok) {
    std::fprintf(stderr, "cannot create the real-shaped tree in %s\n", real.c_str());
    return 1;
  }
  const core::MessageTable findMsg = core::readFormMessages("Find");
  WindowWalkHost window;
  window.mainFolder = real;
  bench::WalkHost script;
  script.mainFolder = real;
  const auto findThrough = [&](core::RunHost& host) {
    return [&] {
      core::Pipeline pipe(host);
      (void)tools::text::findWords(pipe, nullptr, {.text = word, .matchCase = true, .withSubfolders = true}, findMsg);
      script.results.clear();
    };
  };
  findThrough(window)();  // warms the caches and loads the window's fonts
  bench::printCompared("real_find_window",
                       bench::alternatingMedians(turns, nullptr, findThrough(window), nullptr, findThrough(script)));
  return 0;
}
