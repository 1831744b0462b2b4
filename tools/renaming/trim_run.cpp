/*
 * Runs the trimmer over a folder. runTrimmer settles the folder: the options' folder, or the
 * host's dir1 when that is empty, with AddSlash applied. mayStart then runs the checks and the
 * confirmation, and the mode picks file-name, folder-name or contents trimming. The name modes
 * build one NameTrim and send each item's trimName result through renameTrimmed. Contents uses the
 * transforms of trim_contents.h: at the start one shared TrimStartTransform; at the end a backward
 * scan per file, then a rewrite that keeps the file unchanged if sameFile no longer matches the
 * status taken before the scan.
 */
#include "tools/renaming/trim_run.h"

#include "core/file_paths.h"
#include "core/state.h"
#include "platform/fs.h"
#include "tools/renaming/case_run.h"

namespace tools {

namespace {

const std::string kCrLf = "\r\n";

bool mayStart(core::Pipeline& pipe, core::ToolForm* form, const TrimRunOptions& o, const std::string& folder,
              const core::MessageTable& msg) {
  // A count of zero is turned down with a message before any folder check, since ContentTrim and
  // NameTrim both need at least one unit to remove.
  if (o.count == 0) {
    (void)pipe.host().respond(form, "O", msg(trim_msg::kNoCount), "I");
    return false;
  }
  // Here any nonzero result stops the run, and no question is asked.
  if (pipe.checkFolderWritable(folder) != 0) return false;
  // The subfolders warning comes first in the question, and the text for the mode is added after
  // it.
  std::string question = o.withSubfolders ? msg(trim_msg::kWithSubfolders) : std::string();
  if (o.mode == TrimMode::Contents) {
    // This check has the opposite sense to the folder check above: a zero result stops the run.
    if (pipe.checkDriveForRecycle(form, folder) == 0) return false;
    question += msg(trim_msg::kContentsQuestion);
  } else {
    question += core::msgMain(24);
  }
  // Only an explicit No stops the run; any other answer lets it start.
  return pipe.host().respond(form, "", question, "W") != core::kAnswerNo;
}

core::RunOptions driverOptions(const TrimRunOptions& o, const std::string& folder, const core::MessageTable& msg) {
  return {.startFolder = folder,
          .withSubfolders = o.withSubfolders,
          .withHidden = o.withHidden,
          .caption = msg(trim_msg::kProgressCaption)};
}

NameTrim nameTrim(const TrimRunOptions& o) {
  return {.count = o.count, .where = o.where, .includeExtension = o.includeExtension};
}

// The line of a name left as it is; Skipped, or Done/Failed after the rename.
core::StepResult renameTrimmed(core::Pipeline& pipe, core::RunItem& item, const TrimmedName& trimmed,
                               core::ItemKind kind, const std::string& tooShortLine, const core::MessageTable& msg) {
  // TooShort and Refused each write their own results line and return Skipped without touching the
  // disk; only Trimmed goes on to the rename.
  switch (trimmed.outcome) {
    case NameTrimOutcome::TooShort: pipe.addResult(tooShortLine); return core::StepResult::Skipped;
    case NameTrimOutcome::Refused: pipe.addResult(msg(trim_msg::kNameRefused) + item.path()); return core::StepResult::Skipped;
    case NameTrimOutcome::Trimmed: break;
  }
  // The target is the item's folder joined with the trimmed name; a zero from renameLogged counts
  // as Done, and anything else as Failed.
  return pipe.renameLogged(item.path(), item.folder() + trimmed.name, "", kind) == 0 ? core::StepResult::Done
                                                                                       : core::StepResult::Failed;
}

core::RunOutcome trimFileNames(core::Pipeline& pipe, core::ToolForm* form, const TrimRunOptions& o,
                               const std::string& folder, const core::MessageTable& msg) {
  const NameTrim trim = nameTrim(o);
  const std::string count = std::to_string(o.count);
  core::RunOptions run = driverOptions(o, folder, msg);
  // Only the file-name run sets a cadence; the folder-name run keeps the driver's default.
  run.cadence = {.every = 61};
  core::ResultsLog& text = pipe.resultsText();
  return core::runFiles(
      pipe, form, run,
      [&](core::RunItem& item) {
        // A rename reads and writes nothing of the file itself.
        if (pipe.checkFileUsable(item.path(), {.access = core::Access::None}) == 0) return core::StepResult::Skipped;
        // The too-short line is built for each item: message, path, message, count, message.
        const std::string tooShort = msg(trim_msg::kNameTooShort) + item.path() + msg(trim_msg::kNameTooShortCount) +
                                     count + msg(trim_msg::kNameTooShortEnd);
        // Files pass false to trimName, while folders pass true.
        return renameTrimmed(pipe, item, trimName(item.name(), false, trim), core::ItemKind::File, tooShort, msg);
      },
      {.onStart = [&] { pipe.addToLog(text, msg(trim_msg::kFilesHeading)); },
       .onFolderEnd = [&](const core::FolderInfo& f) { pipe.addToLog(text, f.folder + o.pattern + kCrLf); }});
}

core::RunOutcome trimFolderNames(core::Pipeline& pipe, core::ToolForm* form, const TrimRunOptions& o,
                                 const std::string& folder, const core::MessageTable& msg) {
  const NameTrim trim = nameTrim(o);
  const std::string count = std::to_string(o.count);
  core::RunOptions run = driverOptions(o, folder, msg);
  // A folder before its parent: a renamed parent would leave the paths below it stale.
  run.order = core::FolderOrder::DeepestFirst;
  core::ResultsLog& text = pipe.resultsText();
  return core::runFolders(
      pipe, form, run,
      [&](core::RunItem& item) {
        const std::string tooShort = msg(trim_msg::kFolderTooShort) + item.path() +
                                     msg(trim_msg::kFolderTooShortCount) + count + msg(trim_msg::kFolderTooShortEnd);
        const core::StepResult result =
            renameTrimmed(pipe, item, trimName(item.name(), true, trim), core::ItemKind::Folder, tooShort, msg);
        // Each folder's path goes to the results log after its attempt, whatever the result was.
        pipe.addToLog(text, item.path() + kCrLf);
        return result;
      },
      {.onStart = [&] { pipe.addToLog(text, msg(trim_msg::kFoldersHeading)); },
       .onEnd = [&](const core::RunOutcome&) { pipe.addToLog(text, "\t"); }});
}

// The file as the end scan saw it: a write, truncation or another file at its path since then
// makes the scanned cut meaningless.
bool sameFile(const platform::FileStatus& a, const platform::FileStatus& b) {
  const auto same = [](const platform::FileTime& x, const platform::FileTime& y) {
    return x.sec == y.sec && x.nsec == y.nsec;
  };
  // Both statuses must have been read without error, so a failed status on either side counts as a
  // different file; equal sizes with a later modified time also differ.
  return a.error == 0 && b.error == 0 && a.type == b.type && a.identity == b.identity && a.size == b.size &&
         same(a.modified, b.modified) && same(a.changed, b.changed);
}

// One file trimmed at its end: the scan for the cut, then the rewrite keeping what precedes it.
core::StepResult trimEnd(core::Pipeline& pipe, core::RunItem& item, const ContentTrim& trim,
                         const core::RewriteOptions& rewrite, const core::MessageTable& msg) {
  const std::string path = item.path();
  // This status is taken before the scan: its size bounds the scan, and the whole snapshot is
  // compared when the rewrite begins.
  const platform::FileStatus scanned = platform::fileStatus(path, false);
  const EndCut cut = findEndCut(
      scanned.size, trim, rewrite.pieceSize,
      [&](std::uint64_t offset, std::uint64_t length) { return pipe.readFileLogged(path, offset + 1, length); },
      [&] { return item.yieldAndPoll() == core::Poll::GoOn; });
  // A cancelled scan writes no results line and the file is Skipped.
  if (cut.end == ScanEnd::Cancelled) return core::StepResult::Skipped;
  if (cut.end == ScanEnd::ReadFailed) {
    pipe.addResult(msg(trim_msg::kScanReadFailed) + path);
    return core::StepResult::Failed;
  }
  // rewriteContents runs the check when it begins the file. The lambda captures path and scanned
  // by reference; both outlive the rewrite.
  TrimEndTransform transform(cut.keep, [&] { return sameFile(platform::fileStatus(path, false), scanned); });
  const core::RewriteOutcome outcome =
      core::rewriteContents(pipe, path, static_cast<long long>(item.index()), transform, rewrite).outcome;
  // A stale file comes back Unchanged. It is logged as changed while read and Skipped, rather than
  // reported like an ordinary unchanged file.
  if (outcome == core::RewriteOutcome::Unchanged && transform.stale()) {
    pipe.addResult(core::msgMain(core::kMsgRewriteChangedWhileRead) + path);
    return core::StepResult::Skipped;
  }
  return rewriteStepResult(outcome);
}

core::RunOutcome trimContents(core::Pipeline& pipe, core::ToolForm* form, const TrimRunOptions& o,
                              const std::string& folder, const core::MessageTable& msg) {
  const ContentTrim trim{.count = o.count, .where = o.where, .unit = o.unit};
  // One TrimStartTransform serves every file of the run; its begin resets the count left and the
  // held bytes for each file.
  TrimStartTransform fromStart(trim);
  const core::RewriteOptions rewrite{.pieceSize = o.pieceSize,
                                     .messages = {.readFailed = trim_msg::kReadFailed,
                                                  .writeFailed = trim_msg::kWriteFailed,
                                                  .renameLabel = trim_msg::kRenameLabel,
                                                  .restoreBefore = trim_msg::kNotRestored,
                                                  .restoreAfter = trim_msg::kNotRestoredEnd}};
  // Characters are UTF-8 characters, not bytes: the results say so, as the unit's name cannot.
  const std::string heading =
      msg(trim_msg::kContentsHeading) + (o.unit == TrimUnit::Characters ? msg(trim_msg::kCharacterNote) : "");
  return runContentsOverFiles(
      pipe, form, driverOptions(o, folder, msg), heading, rewrite,
      [&](core::RunItem& item, const core::RewriteOptions& options) {
        // Trimming at the end needs a scan for each file; trimming at the start rewrites directly
        // with the shared transform.
        if (trim.where == TrimWhere::End) return trimEnd(pipe, item, trim, options, msg);
        return rewriteStepResult(
            core::rewriteContents(pipe, item.path(), static_cast<long long>(item.index()), fromStart, options).outcome);
      });
}

}  // namespace

std::optional<core::RunOutcome> runTrimmer(core::Pipeline& pipe, core::ToolForm* form, const TrimRunOptions& options,
                                           const core::MessageTable& msg) {
  const std::string folder = core::AddSlash(options.folder.empty() ? pipe.host().dir1() : options.folder);
  // nullopt means no run took place, which the caller can tell apart from a run's outcome.
  if (!mayStart(pipe, form, options, folder, msg)) return std::nullopt;
  switch (options.mode) {
    case TrimMode::Files: return trimFileNames(pipe, form, options, folder, msg);
    case TrimMode::Folders: return trimFolderNames(pipe, form, options, folder, msg);
    case TrimMode::Contents: return trimContents(pipe, form, options, folder, msg);
  }
  // Reached only for a mode value outside the three cases above.
  return std::nullopt;
}

}  // namespace tools
