/*
 * Runs the case changer in one of three modes over the files or folders of a start folder.
 * runCaseChanger resolves the folder, lets mayStart check it and ask the user, then hands off to
 * the runner for the mode. Each runner drives core::runFiles or core::runFolders with a step that
 * converts one item and logs it, and start or end hooks that write headings to the results text.
 * Contents mode goes through runContentsOverFiles, which batches rewrites, commits them in the
 * run's end hook and settles the outcome afterwards. CaseContentTransform follows a file's pieces
 * to tell whether the style changed any byte.
 */
#include "tools/renaming/case_run.h"

#include "core/file_paths.h"
#include "core/state.h"

#include <algorithm>
#include <cstring>

namespace tools {

namespace {

const std::string kCrLf = "\r\n";

// Whether the styles can change anything in this mode ("Default" keeps every name as it is;
// folders and contents have no extension style).
bool stylesChangeSomething(const CaseRunOptions& o) {
  if (o.mode == CaseMode::Files) return o.styles.name != CaseStyle::Default || o.styles.extension != CaseStyle::Default;
  return o.styles.name != CaseStyle::Default;
}

// The checks and the question before the run; false when the run is not to start.
bool mayStart(core::Pipeline& pipe, core::ToolForm* form, const CaseRunOptions& o, const std::string& folder,
              const core::MessageTable& msg) {
  const bool contents = o.mode == CaseMode::Contents;
  // Only contents mode asks about the drive's trash, and it asks before the folder's write check;
  // a zero answer stops the run before any question.
  if (contents && pipe.checkDriveForRecycle(form, folder) == 0) return false;
  if (pipe.checkFolderWritable(folder) != 0) return false;
  if (!stylesChangeSomething(o)) {
    (void)pipe.host().respond(form, "O", msg(case_msg::kNothingToDo), "N");
    return false;
  }
  // Message 2 is a prefix only when subfolders are included; contents mode then asks common
  // message 104, the other modes common 24.
  const std::string question =
      (o.withSubfolders ? msg(case_msg::kWithSubfolders) : std::string()) + core::msgMain(contents ? 104 : 24);
  // Any answer other than kAnswerNo lets the run start, not just an explicit yes.
  return pipe.host().respond(form, "", question, "W") != core::kAnswerNo;
}

core::RunOptions driverOptions(const CaseRunOptions& o, const std::string& folder, const core::MessageTable& msg) {
  return {.startFolder = folder,
          .withSubfolders = o.withSubfolders,
          .withHidden = o.withHidden,
          .caption = msg(case_msg::kProgressCaption)};
}

core::RunOutcome renameFiles(core::Pipeline& pipe, core::ToolForm* form, const CaseRunOptions& o,
                             const std::string& folder, const core::MessageTable& msg) {
  const CaseConverter conv(o.styles);
  core::RunOptions run = driverOptions(o, folder, msg);
  // Only files mode sets this cadence; folders keep the RunOptions cadence, and contents replaces
  // it in runContentsOverFiles.
  run.cadence = {.every = 61};
  core::ResultsLog& text = pipe.resultsText();
  return core::runFiles(
      pipe, form, run,
      [&](core::RunItem& item) {
        const std::string newName = conv.convertName(item.name(), false);
        // An unchanged name is skipped before the file is checked at all, so it never reaches a
        // rename and never adds a log line.
        if (newName == item.name()) return core::StepResult::Skipped;
        // FIFOs, devices and sockets are system files, renamed by no tool.
        if (pipe.checkFileUsable(item.path(), {.access = core::Access::None}) == 0) return core::StepResult::Skipped;
        // The new name stays in the item's own folder; a nonzero result counts as Failed and
        // writes no log line.
        if (pipe.renameLogged(item.path(), item.folder() + newName, "", core::ItemKind::File) != 0)
          return core::StepResult::Failed;
        pipe.addToLog(text, "  " + item.name() + " -> " + newName + kCrLf);
        return core::StepResult::Done;
      },
      {.onStart = [&] { pipe.addToLog(text, msg(case_msg::kFilesHeading)); },
       .onFolderStart = [&](const core::FolderInfo& f) { pipe.addToLog(text, f.folder + kCrLf); },
       .onFolderEnd = [&](const core::FolderInfo&) { pipe.addToLog(text, kCrLf); }});
}

core::RunOutcome renameFolders(core::Pipeline& pipe, core::ToolForm* form, const CaseRunOptions& o,
                               const std::string& folder, const core::MessageTable& msg) {
  const CaseConverter conv(o.styles);
  core::RunOptions run = driverOptions(o, folder, msg);
  // A folder before its parent: a renamed parent would leave the paths below it stale.
  run.order = core::FolderOrder::DeepestFirst;
  core::ResultsLog& text = pipe.resultsText();
  return core::runFolders(
      pipe, form, run,
      [&](core::RunItem& item) {
        const std::string newName = conv.convertName(item.name(), true);
        if (newName == item.name()) return core::StepResult::Skipped;
        if (pipe.renameLogged(item.path(), item.folder() + newName, "", core::ItemKind::Folder) != 0)
          return core::StepResult::Failed;
        pipe.addToLog(text, item.path() + kCrLf);
        return core::StepResult::Done;
      },
      {.onStart = [&] { pipe.addToLog(text, msg(case_msg::kFoldersHeading)); },
       .onEnd = [&](const core::RunOutcome&) { pipe.addToLog(text, "\t"); }});
}

core::RunOutcome convertContents(core::Pipeline& pipe, core::ToolForm* form, const CaseRunOptions& o,
                                 const std::string& folder, const core::MessageTable& msg) {
  // One transform serves the whole run; begin clears its state at the start of each file.
  CaseContentTransform transform(o.styles.name);
  const core::RewriteOptions rewrite{.pieceSize = o.pieceSize,
                                     .messages = {.readFailed = case_msg::kReadFailed,
                                                  .writeFailed = case_msg::kWriteFailed,
                                                  .renameLabel = case_msg::kRenameLabel,
                                                  .restoreAfter = case_msg::kNotRestored}};
  return runContentsOverFiles(pipe, form, driverOptions(o, folder, msg), msg(case_msg::kContentsHeading), rewrite,
                              [&](core::RunItem& item, const core::RewriteOptions& options) {
                                return rewriteStepResult(core::rewriteContents(pipe, item.path(),
                                                                               static_cast<long long>(item.index()),
                                                                               transform, options)
                                                             .outcome);
                              });
}

}  // namespace

core::RunOutcome runContentsOverFiles(
    core::Pipeline& pipe, core::ToolForm* form, core::RunOptions run, const std::string& heading,
    const core::RewriteOptions& rewrite,
    const std::function<core::StepResult(core::RunItem&, const core::RewriteOptions&)>& step) {
  run.cadence = {.every = 0, .showEachItem = true};
  core::ResultsLog& text = pipe.resultsText();
  core::BatchedRewrites batch(pipe);
  // Steps get these batched options rather than the caller's rewrite, so every file's new contents
  // go through the same batch.
  const core::RewriteOptions batched = batch.options(rewrite);
  core::RunOutcome out = core::runFiles(
      pipe, form, run,
      [&](core::RunItem& item) {
        // A binary, empty or unusable file is skipped before step runs, so the transform never
        // sees it.
        if (pipe.checkFileUsable(item.path(), {.binaryTest = true, .skipEmpty = true}) == 0)
          return core::StepResult::Skipped;
        return step(item, batched);
      },
      {.onStart = [&] { pipe.addToLog(text, heading); },
       .onEnd =
           [&](const core::RunOutcome&) {
             // The batch commits inside the end hook, before the closing tab is logged; settle
             // then receives the driver's outcome before it is returned.
             batch.commit();
             pipe.addToLog(text, "\t");
           }});
  batch.settle(out);
  return out;
}

core::StepResult rewriteStepResult(core::RewriteOutcome outcome) {
  switch (outcome) {
    case core::RewriteOutcome::Rewritten: return core::StepResult::Done;
    case core::RewriteOutcome::Failed: return core::StepResult::Failed;
    case core::RewriteOutcome::Unchanged:
    case core::RewriteOutcome::Skipped:
    // Unchanged, Skipped and Cancelled all fall through to Skipped.
    case core::RewriteOutcome::Cancelled: break;  // a Cancel ends the run after the file
  }
  return core::StepResult::Skipped;
}

std::optional<core::RunOutcome> runCaseChanger(core::Pipeline& pipe, core::ToolForm* form,
                                               const CaseRunOptions& options, const core::MessageTable& msg) {
  // An empty folder option means the host's dir1; either way AddSlash is applied before the checks
  // and the runners see it.
  const std::string folder = core::AddSlash(options.folder.empty() ? pipe.host().dir1() : options.folder);
  if (!mayStart(pipe, form, options, folder, msg)) return std::nullopt;
  switch (options.mode) {
    case CaseMode::Files: return renameFiles(pipe, form, options, folder, msg);
    case CaseMode::Folders: return renameFolders(pipe, form, options, folder, msg);
    case CaseMode::Contents: return convertContents(pipe, form, options, folder, msg);
  }
  // Reached only for a mode value outside the three enumerators.
  return std::nullopt;
}

void CaseContentTransform::begin(std::uint64_t) {
  stream_.reset();
  held_.clear();
  changed_ = false;
}

void CaseContentTransform::piece(std::string_view in, std::uint64_t, std::string& out) {
  const std::size_t from = out.size();
  stream_.convert(in, out);
  // Once a change is found, later pieces skip the comparison and stop keeping held_.
  if (changed_) return;
  // The conversion keeps every byte position: output byte k answers input byte k. What the
  // stream held back is compared once it comes out.
  const std::string_view produced = std::string_view(out).substr(from);
  // Produced bytes first answer the held bytes, then the head of this piece. Example: held_ is 1
  // byte, in is 4 bytes and the stream emits 3, so fromHeld is 1 and fromIn is 2. Output byte 0 is
  // compared with held_, and bytes 1 and 2 with in[0..1]. held_ then becomes in[2..3].
  const std::size_t fromHeld = std::min(held_.size(), produced.size());
  // When the output is shorter than held_, fromIn is 0 and the whole piece joins held_ behind what
  // is left.
  const std::size_t fromIn = produced.size() - fromHeld;
  changed_ = produced.substr(0, fromHeld) != std::string_view(held_).substr(0, fromHeld) ||
             produced.substr(fromHeld) != in.substr(0, fromIn);
  held_.erase(0, fromHeld);
  held_.append(in.substr(fromIn));
}

void CaseContentTransform::finish(std::string& out) {
  const std::size_t from = out.size();
  stream_.finish(out);
  // Whatever the stream flushes must equal every byte still held; a different length or any
  // differing byte counts as a change.
  if (!changed_ && std::string_view(out).substr(from) != held_) changed_ = true;
  held_.clear();
}

}  // namespace tools
