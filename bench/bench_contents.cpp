// Speed of the contents tools (replace, case changer, trimmer at either end, appender, encryption),
// in one run of three parts:
//   - sparse: each tool on a file of 256 MB that is all hole but some text at either end, against
//     the same tool on the same bytes written out in full (dense); the goal is a ratio (sparse /
//     dense) of at most 1.5, and the holes stay holes (sparse_<tool>_holes_kept);
//   - small: each tool against the replace tool on the same ~2,000 small files in 64 folders, with
//     the replaced contents kept in the trash (the default), each side on a fresh copy and an empty
//     trash, in alternating turns; goal: at most 1.2. The encryption tool, which never keeps the
//     plaintext, also against replace with the trash off (small_encrypt_untrashed_ratio);
//   - one large text file against the shell's tools doing the same on a copy of it, syncing
//     their output and moving it over the copy (our rewrite syncs its new file before it replaces
//     the old one, whose room is then freed): the case
//     changer's upper-case style against "tr a-z A-Z", the trimmer removing 1,000 characters from
//     the start against "tail -c" and from the end against "head -c -N". Each run starts from a
//     fresh copy of the same file (not timed, which leaves it in the page cache for both); the
//     median of three runs of each, ours and theirs in turn; goal: at most 1.0. Then the peak
//     memory of this process after converting and trimming a file twice as large: it stays bounded
//     by the piece size, whatever the file's size.
// Usage: bench_contents [megabytes] (default 1024, the large file's size). Everything is made in a
// temporary folder, with HOME and the XDG folders pointed inside it, and removed at the end. With
// BENCH_PARTS set to some of "sparse,small,large" only those parts run, with BENCH_TOOLS set to
// some of the tools' names (replace, case, trim_start, trim_end, append, encrypt; case_upper,
// trim_start, trim_end for the large file) only those.
// Output: one "name: value unit" per line.
#include "bench/bench_small_tree.h"
#include "bench/bench_support.h"
#include "core/pipeline.h"
#include "core/scripted_run_host.h"
#include "core/settings.h"
#include "core/state.h"
#include "platform/program_paths.h"
#include "platform/test_home.h"
#include "tools/file_ops/encrypt_run.h"
#include "tools/renaming/case_run.h"
#include "tools/renaming/trim_run.h"
#include "tools/text/append_run.h"
#include "tools/text/replace_run.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

// The peak memory comes from the kernel.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr std::uint64_t kTrimCount = 1000;

// Lines of words, a few of them with accented letters: the case changer's usual fare.
void writeText(const std::string& path, std::uint64_t bytes) {
  static const std::vector<std::string> words = {
      "the",    "file",  "Folder", "record", "value", "error",  "warning", "copy",  "moved",   "batch",
      "line",   "name",  "size",   "date",   "Time",  "USER",   "report",  "café",  "Über",    "4712",
      "Search", "façade", "total", "count",  "open",  "closed", "data",    "index", "crème", "end."};
  std::mt19937 rng(42);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1);
  std::ofstream out(path, std::ios::binary);
  std::string block;
  std::uint64_t written = 0;
  while (written < bytes) {
    block.clear();
    while (block.size() < (1u << 20)) {
      for (int w = 0; w < 11; ++w) {
        block += words[pick(rng)];
        block += w == 10 ? "\r\n" : " ";
      }
    }
    const std::uint64_t n = std::min<std::uint64_t>(block.size(), bytes - written);
    out.write(block.data(), static_cast<std::streamsize>(n));
    written += n;
  }
}

// Runs "sh -c script" in folder (under LC_ALL=C, as bench::runProgram runs peers); true when it
// exited with 0.
bool shell(const std::string& folder, const std::string& script) {
  return bench::runProgram("sh", {"-c", "cd \"$0\" && " + script, folder}) == 0;
}

double median(std::vector<double> t) {
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// The contents tools, each run headless as its window's Start runs it over a folder (and the
// folders below it): a scripted host over the main window's job walk that answers every question
// with yes. True when the run happened and changed at least one file.
enum class Tool { Replace, Case, TrimStart, TrimEnd, Append, Encrypt };

struct ToolName {
  Tool tool;
  const char* name;
};
const std::vector<ToolName> kTools = {{Tool::Replace, "replace"},     {Tool::Case, "case"},
                                      {Tool::TrimStart, "trim_start"}, {Tool::TrimEnd, "trim_end"},
                                      {Tool::Append, "append"},       {Tool::Encrypt, "encrypt"}};

// Whether the part (or tool) named is to be measured: all, unless BENCH_PARTS (or BENCH_TOOLS)
// names some.
bool wanted(const char* name, const char* variable = "BENCH_PARTS") {
  const char* names = std::getenv(variable);
  return names == nullptr || std::string(names).find(name) != std::string::npos;
}

bool runTool(Tool tool, const std::string& folder, bool withSubfolders) {
  bench::WalkHost host;
  host.realListing = true;
  host.mainFolder = folder;
  core::Pipeline pipe(host);
  const core::MessageTable msg;
  switch (tool) {
    case Tool::Replace: {
      const tools::text::ReplaceOptions literal{.search = "needle", .replacement = "pin", .exactCase = true};
      return tools::text::runReplace(pipe, nullptr, {literal}, {.withSubfolders = withSubfolders}, msg).changed > 0;
    }
    case Tool::Case: {
      const auto out = tools::runCaseChanger(pipe, nullptr,
                                             {.mode = tools::CaseMode::Contents,
                                              .styles = {.name = tools::CaseStyle::Upper},
                                              .folder = folder,
                                              .withSubfolders = withSubfolders},
                                             msg);
      return out && out->done > 0;
    }
    case Tool::TrimStart:
    case Tool::TrimEnd: {
      const auto out = tools::runTrimmer(pipe, nullptr,
                                         {.mode = tools::TrimMode::Contents,
                                          .count = kTrimCount,
                                          .where = tool == Tool::TrimStart ? tools::TrimWhere::Start
                                                                           : tools::TrimWhere::End,
                                          .folder = folder,
                                          .withSubfolders = withSubfolders},
                                         msg);
      return out && out->done > 0;
    }
    case Tool::Append:
      return tools::text::appendText(pipe, nullptr, {.text = "appended line\n", .withSubfolders = withSubfolders},
                                     msg) == tools::text::AppendStart::Appended;
    case Tool::Encrypt:
      return tools::file_ops::encryptFiles(pipe, nullptr, {.typedKey = "Secret key 42", .withSubfolders = withSubfolders},
                                           msg) == tools::file_ops::EncryptStart::Ran;
  }
  return false;
}

// ---- sparse against dense

constexpr std::uint64_t kSparseSize = std::uint64_t{256} << 20;

// Text at either end of a file of kSparseSize bytes (each end 64 KiB, a "needle" in it for the
// replace tool), zeros between: left a hole (sparse) or written out (dense).
bool writeEnds(const std::string& path, bool dense) {
  static const std::string end = [] {
    std::string t;
    std::mt19937 rng(3);
    bench::appendWordLines(t, 64 << 10, rng);
    t.resize(64 << 10);
    t.replace(1000, 6, "needle");
    return t;
  }();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = ::pwrite(fd, end.data(), end.size(), 0) == static_cast<ssize_t>(end.size());
  if (dense) {
    const std::string zeros(std::size_t{1} << 20, '\0');
    for (std::uint64_t at = end.size(); ok && at < kSparseSize - end.size(); at += zeros.size()) {
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(zeros.size(), kSparseSize - end.size() - at));
      ok = ::pwrite(fd, zeros.data(), n, static_cast<off_t>(at)) == static_cast<ssize_t>(n);
    }
  }
  ok = ok && ::pwrite(fd, end.data(), end.size(), static_cast<off_t>(kSparseSize - end.size())) ==
                 static_cast<ssize_t>(end.size());
  return ::close(fd) == 0 && ok;
}

std::uint64_t bytesOnDisk(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_blocks) * 512 : 0;
}

bool sparsePart(const std::string& root) {
  const std::string sparse = root + "/sparse/", dense = root + "/dense/";
  fs::create_directories(sparse);
  fs::create_directories(dense);
  core::saveSet("sendContent", "1");  // no copy of each original in the trash
  bench::printLine("sparse_file_size", static_cast<double>(kSparseSize >> 20), "MB");
  for (const ToolName& t : kTools) {
    if (!wanted(t.name, "BENCH_TOOLS")) continue;
    bool ok = true;
    const bench::TurnTimes times = bench::alternatingMedians(
        3,
        [&] {
          ok = writeEnds(sparse + "f.txt", false) && ok;
          ::sync();
        },
        [&] { ok = runTool(t.tool, sparse, false) && ok; },
        [&] {
          ok = writeEnds(dense + "f.txt", true) && ok;
          ::sync();
        },
        [&] { ok = runTool(t.tool, dense, false) && ok; });
    if (!ok) {
      std::fprintf(stderr, "sparse_%s: a run failed\n", t.name);
      return false;
    }
    const std::string name = std::string("sparse_") + t.name;
    bench::printLine(name, times.ours, "s");
    bench::printLine(name + "_dense", times.peer, "s");
    bench::printLine(name + "_ratio", times.ratio(), "x");
    // The scrambled zeros of an encrypted file are no zeros: they take their room.
    if (t.tool != Tool::Encrypt)
      bench::printLine(name + "_holes_kept", bytesOnDisk(sparse + "f.txt") < (std::uint64_t{1} << 20) ? 1 : 0,
                       "bool");
  }
  fs::remove_all(sparse);
  fs::remove_all(dense);
  return true;
}

// ---- small files, each tool against replace

void copyTree(const fs::path& from, const fs::path& to) {
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  ::sync();
}

bool smallPart(const std::string& root) {
  const fs::path master = root + "/small_master", ours = root + "/small_ours", peer = root + "/small_peer";
  fs::create_directories(master);
  // Every file holds the replace tool's literal: each tool rewrites every file.
  const bench::SmallTreeMade made =
      bench::makeSmallTree(master.string() + "/", "needle", 1.0, {.topFolders = 4, .subFolders = 15});
  if (!made.ok) {
    std::fprintf(stderr, "cannot create the small files\n");
    return false;
  }
  bench::printLine("small_files", static_cast<double>(made.files), "files");
  bench::printLine("small_size", static_cast<double>(made.bytes) / 1e6, "MB");
  core::saveSet("sendContent", "0");  // the originals kept in the trash: the default
  const fs::path trash = fs::path(platform::dataHome()) / "Trash";
  for (const ToolName& t : kTools) {
    if (t.tool == Tool::Replace || !wanted(t.name, "BENCH_TOOLS")) continue;
    bool ok = true;
    const bench::TurnTimes times = bench::alternatingMedians(
        3,
        // The trash emptied first, so that the sync after the copy also writes what freeing its
        // files costs (a discard of their blocks on a file system mounted with it), not the run.
        [&] {
          fs::remove_all(trash);
          copyTree(master, ours);
        },
        [&] { ok = runTool(t.tool, ours.string() + "/", true) && ok; },
        [&] {
          fs::remove_all(trash);
          copyTree(master, peer);
        },
        [&] { ok = runTool(Tool::Replace, peer.string() + "/", true) && ok; });
    if (!ok) {
      std::fprintf(stderr, "small_%s: a run failed\n", t.name);
      return false;
    }
    const std::string name = std::string("small_") + t.name;
    bench::printLine(name, times.ours, "s");
    bench::printLine(name + "_replace", times.peer, "s");
    bench::printLine(name + "_ratio", times.ratio(), "x");
    if (t.tool != Tool::Encrypt) continue;
    // The encryption tool never keeps the plaintext: its originals go as the replace tool's do
    // with the trash off (each file's blocks freed, and so discarded where the mount says so).
    core::saveSet("sendContent", "1");
    const bench::TurnTimes untrashed = bench::alternatingMedians(
        3, [&] { copyTree(master, ours); }, [&] { ok = runTool(t.tool, ours.string() + "/", true) && ok; },
        [&] { copyTree(master, peer); }, [&] { ok = runTool(Tool::Replace, peer.string() + "/", true) && ok; });
    core::saveSet("sendContent", "0");
    if (!ok) {
      std::fprintf(stderr, "small_%s: a run failed\n", t.name);
      return false;
    }
    bench::printLine(name + "_replace_untrashed", untrashed.peer, "s");
    bench::printLine(name + "_untrashed_ratio", untrashed.ratio(), "x");
  }
  core::saveSet("sendContent", "1");
  fs::remove_all(trash);
  fs::remove_all(master);
  fs::remove_all(ours);
  fs::remove_all(peer);
  return true;
}

// ---- one large file against tr, tail and head

struct Figure {
  const char* name;
  std::string peerName, peerScript;
  std::function<bool()> ours;
  std::uint64_t peerSize;
  std::uint64_t oursLeast, oursMost;  // ours counts characters: up to four bytes each
};

// Times ours and the peer on fresh copies of source; false when either failed.
bool compare(const Figure& f, const std::string& source, const std::string& work) {
  const std::string file = work + "f.txt";
  std::vector<double> ours, theirs;
  bool ok = true;
  for (int run = 0; run < 3 && ok; ++run) {
    fs::copy_file(source, file, fs::copy_options::overwrite_existing);
    ours.push_back(bench::secondsOf([&] { ok = f.ours(); }));
    ok = ok && fs::file_size(file) >= f.oursLeast && fs::file_size(file) <= f.oursMost;
    fs::copy_file(source, file, fs::copy_options::overwrite_existing);
    // The peer's output takes the original's place, as ours does: the original's room is freed in
    // the timed part on both sides (on a disk mounted with discard and no journal, as long as the
    // sync of the new contents).
    theirs.push_back(bench::secondsOf(
        [&] { ok = ok && shell(work, f.peerScript + " < f.txt > f.out && sync f.out && mv f.out f.txt"); }));
    ok = ok && fs::file_size(file) == f.peerSize;
  }
  if (!ok) {
    std::fprintf(stderr, "%s: a run failed or gave another size\n", f.name);
    return false;
  }
  const double o = median(ours), t = median(theirs);
  std::printf("%s: %.3f s\n", f.name, o);
  std::printf("%s_%s: %.3f s\n", f.name, f.peerName.c_str(), t);
  std::printf("%s_ratio: %.2f x\n", f.name, o / t);
  std::fflush(stdout);
  return true;
}

bool largePart(const std::string& root, std::uint64_t megabytes) {
  core::saveSet("sendContent", "1");  // no copy of each original in the trash
  const std::string work = root + "/work/";
  fs::create_directories(work);
  const std::uint64_t bytes = megabytes << 20;
  const std::string source = root + "/source.txt";
  std::printf("file_build: %.2f s\n", bench::secondsOf([&] { writeText(source, bytes); }));
  std::printf("file_size: %llu bytes\n", static_cast<unsigned long long>(bytes));
  const std::uint64_t trimmed = bytes - kTrimCount, least = bytes - 4 * kTrimCount;
  const std::vector<Figure> figures = {
      {"case_upper", "tr", "tr a-z A-Z", [&] { return runTool(Tool::Case, work, false); }, bytes, bytes, bytes},
      {"trim_start", "tail", "tail -c +" + std::to_string(kTrimCount + 1),
       [&] { return runTool(Tool::TrimStart, work, false); }, trimmed, least, trimmed},
      {"trim_end", "head", "head -c -" + std::to_string(kTrimCount), [&] { return runTool(Tool::TrimEnd, work, false); },
       trimmed, least, trimmed},
  };
  for (const Figure& f : figures) {
    if (wanted(f.name, "BENCH_TOOLS") && !compare(f, source, work)) return false;
  }

  // Memory on a file twice as large: made in place (the source goes first).
  fs::remove(source);
  const std::string big = work + "f.txt";
  writeText(big, 2 * bytes);
  if (!runTool(Tool::Case, work, false) || !runTool(Tool::TrimEnd, work, false) ||
      !runTool(Tool::TrimStart, work, false)) {
    std::fprintf(stderr, "the large file failed\n");
    return false;
  }
  struct rusage usage {};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("large_file_size: %llu bytes\n", static_cast<unsigned long long>(2 * bytes));
  std::printf("peak_rss_large_file: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  fs::remove_all(work);
  return true;
}


}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure shows as soon as it is measured
  QCoreApplication app(argc, argv);
  const std::uint64_t megabytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1024;
  QTemporaryDir made(QDir::tempPath() + QStringLiteral("/corvane_bench_contents-XXXXXX"));
  if (!made.isValid() || megabytes == 0) {
    std::fprintf(stderr, "usage: bench_contents [megabytes]\n");
    return 1;
  }
  const std::string root = made.path().toStdString();
  const platform::testing::IsolatedHome home(root, {"home", "config", "data", "run", "tmp"});
  core::ScopedCoreState state;
  state.state().tempPath = root + "/tmp/";
  core::setSettingsWord("vardulek");
  if (wanted("sparse") && !sparsePart(root)) return 1;
  if (wanted("small") && !smallPart(root)) return 1;
  if (wanted("large") && !largePart(root, megabytes)) return 1;
  return 0;
}
