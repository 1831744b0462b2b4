/*
 * Appends a text at the start or the end of each file a run reaches, after checking the folder and
 * asking the user once. With tags on, the text is shortened once for the whole run and then
 * expanded for each file from that file's folder, name and date stamps, which FileStamps reads
 * only when a tag asks. Each file is rewritten piece by piece through AppendTransform. The
 * rewrites are committed as one batch when the run ends, then settled with the run's outcome.
 */
#include "tools/text/append_run.h"

#include "core/contents_rewrite.h"
#include "core/date_tokens.h"
#include "core/file_times.h"
#include "core/run_driver.h"
#include "core/state.h"
#include "tools/text/append_tags.h"

#include <optional>

namespace tools::text {

namespace {

const std::string kCrLf = "\r\n";

// Puts the text before the first piece or after the last one; every piece passes unchanged.
class AppendTransform : public core::ContentTransform {
 public:
  // text_ is kept by reference, so the string passed in must outlive the transform; in appendText
  // both are locals of the same step.
  AppendTransform(const std::string& text, AppendWhere where) : text_(text), where_(where) {}
  // Resetting placed_ here lets each rewrite place the start text anew.
  void begin(std::uint64_t) override { placed_ = false; }
  void piece(std::string_view in, std::uint64_t, std::string& out) override {
    placeAtStart(out);
    out += in;
  }
  // An empty file gets the text alone, whichever end was chosen.
  void finish(std::string& out) override {
    placeAtStart(out);  // a file read without any piece
    if (where_ == AppendWhere::End) out += text_;
  }

 private:
  void placeAtStart(std::string& out) {
    // placed_ keeps the start text to a single copy, before the first piece.
    if (where_ != AppendWhere::Start || placed_) return;
    out += text_;
    placed_ = true;
  }
  const std::string& text_;
  const AppendWhere where_;
  bool placed_ = false;
};

// The stamps of one file's times, read when a date token first asks for one.
class FileStamps {
 public:
  FileStamps(std::string path, const std::string& today) : path_(std::move(path)), today_(today) {}
  std::string operator()(core::DateSource source) {
    if (source == core::DateSource::Today) return today_;
    if (!times_) {
      // readFileTimes returns 0 on success and leaves the times in shared core state, so they are
      // copied at once. On failure all three are marked unknown, so the read is not tried again
      // for this file.
      times_ = core::readFileTimes(path_) == 0 ? std::optional(core::coreState().fileTimes) : std::nullopt;
      if (!times_) times_ = core::FileTimeRecords{{.known = false}, {.known = false}, {.known = false}};
    }
    switch (source) {
      case core::DateSource::Modified: return core::dateStamp(times_->modified);
      case core::DateSource::Created: return core::dateStamp(times_->created);
      // Today has already returned above, so only Accessed reaches the accessed stamp below.
      case core::DateSource::Accessed:
      case core::DateSource::Today: break;
    }
    return core::dateStamp(times_->accessed);
  }

 private:
  std::string path_;
  const std::string& today_;
  std::optional<core::FileTimeRecords> times_;
};

}  // namespace

AppendStart appendText(core::Pipeline& pipe, core::ToolForm* form, const AppendOptions& options,
                       const core::MessageTable& msg) {
  const std::string shortText = options.tags ? shortenAppendTags(options.text) : options.text;
  const std::string folder = pipe.host().dir1();
  // Refusal is checked before the empty-text test, so a refused folder never shows the empty-text
  // message.
  if (pipe.checkFolderWritable(folder) != 0 || pipe.checkDriveForRecycle(form, folder) == 0) {
    return AppendStart::Refused;
  }
  if (shortText.empty()) {
    pipe.host().respond(form, "O", msg(1), "I");
    return AppendStart::EmptyText;
  }
  // With subfolders, msg(3) is added to the question on a second line.
  const std::string question = core::msgMain(104) + (options.withSubfolders ? kCrLf + msg(3) : std::string());
  if (pipe.host().respond(form, "", question, "W") == core::kAnswerNo) return AppendStart::Declined;

  // The new contents are committed a batch at a time, as every contents tool's.
  core::BatchedRewrites batch(pipe);
  const core::RewriteOptions rewrite = batch.options(
      {.pieceSize = kAppendPieceSize,
       .messages = {.readFailed = 6, .writeFailed = 7, .renameLabel = 8, .restoreBefore = 9, .restoreAfter = 10}});
  core::RunOutcome out = core::runFiles(
      pipe, form,
      {.withSubfolders = options.withSubfolders,
       .withHidden = options.withHidden,
       .refreshFirst = true,
       .cadence = {.every = 0, .showEachItem = true},
       .caption = msg(4),
       // Sizes and times in the main list change with the contents: the list shows them anew.
       .refresh = core::RefreshMode::ListOnly},
      [&](core::RunItem& item) {
        const std::string path = item.path();
        // A zero result skips the file rather than counting it as failed.
        if (pipe.checkFileUsable(path, {.binaryTest = true}) == 0) return core::StepResult::Skipped;
        FileStamps stamps(path, options.todayStamp);
        const std::string text =
            options.tags ? expandAppendTags(shortText, {.folder = item.folder(), .name = item.name()}, std::ref(stamps))
                         : shortText;
        AppendTransform transform(text, options.where);
        const core::RewriteResult done =
            core::rewriteContents(pipe, path, static_cast<long long>(item.index()), transform, rewrite);
        // Any rewrite outcome other than Rewritten counts as a failure.
        return done.outcome == core::RewriteOutcome::Rewritten ? core::StepResult::Done : core::StepResult::Failed;
      },
      {.onStart = [&] { pipe.addToLog(pipe.resultsText(), msg(5)); },
       .onEnd =
           [&](const core::RunOutcome&) {
             // The batch is committed here, before settle below receives the run's outcome.
             batch.commit();
             pipe.addToLog(pipe.resultsText(), "\t");
           }});
  batch.settle(out);
  return AppendStart::Appended;
}

}  // namespace tools::text
