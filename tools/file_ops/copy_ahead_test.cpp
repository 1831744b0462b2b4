// Copies made ahead by worker threads end exactly as the run's own copies, one in its turn: the
// same files with the same bytes, times and bits, the same results text, the same journal
// records, and nothing else in the target folders (no partial file, no temporary), whether the run
// ends by itself, with a name taken under it, or with a Cancel at any of its yields: workers only
// prepare unnamed copies, and the run alone names, journals and reports each in its turn.
#include "tools/file_ops/copy_ahead.h"
#include "tools/file_ops/copy_run.h"

#include "core/undo_journal.h"
#include "platform/dir_listing.h"
#include "platform/fault_test_support.h"
#include "platform/fs.h"
#include "tools/file_ops/copy_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <tuple>

#include <sys/stat.h>
#include <unistd.h>

namespace tools::file_ops {
namespace {

// Everything a run leaves that a user or an undo could see.
struct Remains {
  CopyJobEnd end{};
  long long done = 0, skipped = 0, failed = 0;
  core::RunEnd runEnd{};
  std::string report;
  std::map<std::string, std::string> entries{};  // relative path -> bytes, or "<dir>"; modes and times too
  std::vector<core::JournalRecord> records{};
  std::vector<std::optional<core::CopyStamp>> stamps{};
  bool operator==(const Remains&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Remains& r) {
  out << "done " << r.done << " skipped " << r.skipped << " failed " << r.failed << " end "
      << static_cast<int>(r.runEnd) << "\n" << r.report << "\n";
  for (const auto& [path, what] : r.entries) {
    const std::size_t tail = what.rfind(" mode ");
    out << "  " << path << " " << what.size() << (tail == std::string::npos ? "" : what.substr(tail)) << "\n";
  }
  for (std::size_t i = 0; i < r.records.size(); ++i) {
    out << "  record " << r.records[i].from << " -> " << r.records[i].to;
    if (i < r.stamps.size() && r.stamps[i]) out << " " << r.stamps[i]->size << " " << r.stamps[i]->modifiedSec << "." << r.stamps[i]->modifiedNsec;
    out << "\n";
  }
  return out;
}

class CopyAheadTest : public testing::CopyToolTest {
 protected:
  void SetUp() override {
    CopyToolTest::SetUp();
    main_ = makeDir("main");
    out_ = root_ + "out/";
  }

  // A tree of small files in three folders, a few too large to be copied ahead, an empty one,
  // one reached through a link, a FIFO (refused), old times and other permission bits.
  void makeTree() {
    makeDir("main/a/b");
    makeDir("main/c d");
    const platform::FileTime old{.sec = 1000000000, .nsec = 123456789, .known = true};
    int n = 0;
    for (const std::string folder : {"", "a/", "a/b/", "c d/"}) {
      for (int i = 0; i < 12; ++i, ++n) {
        const std::size_t size = i == 5 ? 2500000 : i == 7 ? 0 : i == 9 ? 1000000 : 100 + 997u * static_cast<std::size_t>(n);
        std::string bytes(size, '\0');
        for (std::size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>('a' + (k * 7 + static_cast<std::size_t>(n)) % 26);
        const std::string path = makeFile("main/" + folder + "f " + std::to_string(n) + ".txt", bytes);
        ASSERT_EQ(platform::setFileTimes(path, &old, &old), 0);
        if (i == 3) {
          ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
        }
      }
    }
    ASSERT_EQ(::symlink((main_ + "f 1.txt").c_str(), (main_ + "a/link.txt").c_str()), 0);
    ASSERT_EQ(::mkfifo((main_ + "a/b/fifo").c_str(), 0644), 0);
  }

  // A tree shaped like a user's: `folders` folders (every third with a folder of its own inside,
  // two deep), each with `files` small files of varied sizes, and `large` files over 1 MB spread
  // among them. The number of files made.
  long long makeWideTree(int folders, int files, int large) {
    long long made = 0;
    std::vector<std::string> places;
    for (int d = 0; d < folders; ++d) {
      char name[16];
      std::snprintf(name, sizeof name, "d%02d/", d);
      places.emplace_back(name);
      if (d % 3 == 2 && static_cast<int>(places.size()) < folders) {
        places.push_back(std::string(name) + "sub/");
        ++d;
      }
    }
    for (const std::string& place : places) {
      makeDir("main/" + place);
      for (int i = 0; i < files; ++i, ++made) {
        char name[16];
        std::snprintf(name, sizeof name, "f%03d.txt", i);
        const std::size_t size = static_cast<std::size_t>((made * 7919) % 3001);
        makeFile("main/" + place + name, std::string(size, static_cast<char>('a' + made % 26)) + place + name);
      }
    }
    for (int i = 0; i < large; ++i, ++made) {
      const std::string& place = places[static_cast<std::size_t>(i * 7) % places.size()];
      makeFile("main/" + place + "large " + std::to_string(i) + ".bin",
               std::string(1100000 + 50000 * static_cast<std::size_t>(i), static_cast<char>('A' + i)));
    }
    return made;
  }

  CopyJobResult run(int workers, CopyJobOptions options = {}) {
    if (options.pattern.empty()) options.pattern = root_ + "out";
    options.keepStructure = options.withSubfolders = true;
    options.mainFolder = main_;
    options.copyAheadWorkers = workers;
    return runCopyJob(pipe_, form_, options, msg_);
  }

  // The report without the line of its date and time (message 75), which two runs never share.
  static std::string undated(std::string report) {
    const std::size_t at = report.find("{75}");
    if (at != std::string::npos) report.erase(at, report.find('\n', at) - at);
    return report;
  }

  Remains remains(const CopyJobResult& r, const core::ScriptedRunHost& host) {
    Remains out{.end = r.end, .done = r.outcome.done, .skipped = r.outcome.skipped, .failed = r.outcome.failed,
                .runEnd = r.outcome.end, .report = host.results.empty() ? "" : undated(host.results.back().text)};
    std::error_code ec;
    for (const auto& e : std::filesystem::recursive_directory_iterator(out_, ec)) {
      const std::string rel = e.path().string().substr(out_.size());
      struct stat st {};
      if (::lstat(e.path().c_str(), &st) != 0) continue;
      out.entries[rel] = S_ISDIR(st.st_mode) ? "<dir>"
                         : readAll(e.path().string()) + " mode " + std::to_string(st.st_mode) + " mtime " +
                               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
    }
    if (r.journalSlot != 0) {
      // In the order the run wrote them: only the run writes records.
      out.records = records(r.journalSlot);
      out.stamps = stamps(r.journalSlot);
    }
    return out;
  }

  // Each side starts from no target and no journal.
  void fresh() {
    std::filesystem::remove_all(out_);
    core::clearJournals(core::kCopyJournal);
    host_.results.clear();
    host_.cancel = core::CancelState::Running;
  }

  std::string main_, out_;
};

TEST_F(CopyAheadTest, CopiesMadeAheadEndAsCopiesMadeInTurn) {
  makeTree();
  // Numbered names, and names skipped, where targets exist already.
  for (const TargetExists exists : {TargetExists::Skip, TargetExists::Numbered}) {
    SCOPED_TRACE(static_cast<int>(exists));
    const auto side = [&](int workers, long long& ahead) {
      fresh();
      makeDir("out/a");
      const platform::FileTime old{.sec = 1000000000, .nsec = 0, .known = true};
      for (const std::string& there : {makeFile("out/a/f 14.txt", "there"), makeFile("out/a/f 20.txt", "there too")})
        EXPECT_EQ(platform::setFileTimes(there, &old, &old), 0);
      const CopyJobResult r = run(workers, {.exists = exists});
      ahead = r.copiedAhead;
      return remains(r, host_);
    };
    long long inTurn = 0, ahead = 0;
    const Remains serial = side(0, inTurn);
    EXPECT_EQ(inTurn, 0);
    // A busy machine may leave the workers no turn before the run copies a file itself (which
    // ends the same): the copies are made again until workers made some of them.
    for (int tries = 0; tries < 20 && ahead == 0 && !HasFailure(); ++tries) EXPECT_EQ(side(3, ahead), serial);
    EXPECT_GT(ahead, 0);
    EXPECT_EQ(serial.done, exists == TargetExists::Skip ? 47 : 49);  // 48 files and the link, not the FIFO
  }
}

// A Cancel at each yield in turn: the run with workers ends exactly where the one without does
// (it yields as often, and nothing is named after the Cancel), and what it leaves is what the
// whole run makes, only less: every copy whole, with its times and bits, journalled and
// reported, nothing half made, and the same folders.
TEST_F(CopyAheadTest, ACancelAtAnyYieldLeavesWholeCopiesEachJournalledAndReported) {
  makeTree();
  fresh();
  const Remains whole = remains(run(0), host_);
  bool completed = false;
  for (int yields = 1; yields <= 80 && !completed; ++yields) {
    SCOPED_TRACE(yields);
    const auto side = [&](int workers) {
      fresh();
      host_.cancelAfterYields(yields);
      return remains(run(workers), host_);
    };
    const Remains serial = side(0), parallel = side(3);
    EXPECT_EQ(parallel, serial);
    long long files = 0;
    for (const auto& [path, what] : parallel.entries) {
      const auto made = whole.entries.find(path);
      EXPECT_TRUE(made != whole.entries.end() && made->second == what) << path;
      if (what != "<dir>") ++files;
    }
    for (const auto& [path, what] : serial.entries) EXPECT_TRUE(parallel.entries.contains(path)) << path;
    EXPECT_EQ(parallel.done, files);
    EXPECT_EQ(static_cast<long long>(parallel.records.size()), files);
    for (const core::JournalRecord& record : parallel.records) {
      EXPECT_TRUE(parallel.entries.contains(record.to.substr(out_.size()))) << record.to;
      EXPECT_NE(parallel.report.find(record.from + "  ->  " + record.to), std::string::npos) << record.to;
    }
    completed = serial.runEnd == core::RunEnd::Completed;
  }
  EXPECT_TRUE(completed);
}

// A plain copy of a tree of thousands of files in dozens of folders (some two deep, a few files
// over 1 MB) into an empty folder says exactly what it did, however the workers and the run take
// turns: every file copied once, one journal record and one line for each, no problem line, and
// the same report, records and copies as the run without workers, run after run.
TEST_F(CopyAheadTest, ATreeOfThousandsOfFilesIsReportedAndJournalledOncePerCopy) {
  const long long files = makeWideTree(40, 75, 6);
  const auto source = tree(main_);
  ASSERT_EQ(static_cast<long long>(source.size()), files);
  std::optional<Remains> serial;
  for (int round = 0; round < 3; ++round) {
    for (const int workers : {0, 1, 3, 5}) {
      SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(workers) + " workers");
      fresh();
      makeDir("out");
      const Remains got = remains(run(workers), host_);
      EXPECT_EQ(got.done, files);
      EXPECT_EQ(got.failed + got.skipped, 0);
      EXPECT_EQ(static_cast<long long>(got.records.size()), files);
      std::set<std::string> targets;
      for (const core::JournalRecord& record : got.records)
        EXPECT_TRUE(targets.insert(record.to).second) << "journalled twice: " << record.to;
      long long lines = 0;
      for (std::size_t at = got.report.find("  ->  "); at != std::string::npos; at = got.report.find("  ->  ", at + 1))
        ++lines;
      EXPECT_EQ(lines, files);
      for (const char* problem : {"[13]", "[9]", "[16]"})
        EXPECT_EQ(got.report.find(problem), std::string::npos) << got.report.substr(0, 2000);
      if (!serial) {
        EXPECT_EQ(tree(out_), source);
        serial = got;
      } else {
        EXPECT_TRUE(got == *serial) << "differs from the run without workers";
      }
      if (HasFailure()) return;
    }
  }
}

// A Cancel at each yield of a copy of a tree of many folders (the first file of a folder is where
// runs and workers meet): with any number of workers the run ends exactly where it ends without
// them, with the same copies, folders, records and report, and nothing after the Cancel.
TEST_F(CopyAheadTest, ACancelAtAnyYieldOfATreeOfManyFoldersEndsAsWithoutWorkers) {
  makeWideTree(24, 3, 2);
  fresh();
  makeDir("out");
  const Remains whole = remains(run(0), host_);
  bool completed = false;
  for (int yields = 1; yields <= 400 && !completed; ++yields) {
    const int workers = 1 + 2 * (yields % 3);  // 1, 3 and 5 in turn
    SCOPED_TRACE(std::to_string(yields) + " yields, " + std::to_string(workers) + " workers");
    const auto side = [&](int n) {
      fresh();
      makeDir("out");
      host_.cancelAfterYields(yields);
      return remains(run(n), host_);
    };
    const Remains serial = side(0), parallel = side(workers);
    EXPECT_TRUE(parallel == serial) << "with workers:\n" << parallel << "without:\n" << serial;
    for (const auto& [path, what] : parallel.entries) {
      const auto made = whole.entries.find(path);
      EXPECT_TRUE(made != whole.entries.end() && made->second == what) << path;
    }
    completed = serial.runEnd == core::RunEnd::Completed;
    if (HasFailure()) return;
  }
  EXPECT_TRUE(completed);
}

// A name taken by someone else just before a copy made ahead takes it: the copy fails as the
// run's own would (nothing replaced, its line, not journalled), and the run goes on.
TEST_F(CopyAheadTest, ANameTakenMeanwhileFailsTheCopyAsInTurn) {
  testing::YieldHookHost host;
  host.realListing = true;
  core::Pipeline pipe(host);
  for (int i = 0; i < 6; ++i) makeFile("main/f" + std::to_string(i) + ".txt", std::string(100 + i, 'x'));
  const auto side = [&](int workers) {
    fresh();
    // A folder the run did not make: each copy takes its name in the run's turn.
    makeDir("out");
    host.results.clear();
    // The yield after the third file's bytes comes between its check and its name.
    host.onYield = [&] {
      if (std::filesystem::exists(out_ + "f1.txt") && !std::filesystem::exists(out_ + "f2.txt"))
        std::ofstream(out_ + "f2.txt") << "someone's";
    };
    CopyJobOptions options{.pattern = root_ + "out", .mainFolder = main_, .copyAheadWorkers = workers};
    const CopyJobResult r = runCopyJob(pipe, form_, options, msg_);
    const platform::FileTime old{.sec = 1000000000, .nsec = 0, .known = true};
    EXPECT_EQ(platform::setFileTimes(out_ + "f2.txt", &old, &old), 0);  // someone's file, made at its own time
    return remains(r, host);
  };
  const Remains serial = side(0), parallel = side(3);
  EXPECT_EQ(parallel, serial);
  EXPECT_EQ(serial.failed, 1);
  EXPECT_EQ(serial.done, 5);
  EXPECT_EQ(readAll(out_ + "f2.txt"), "someone's");
  EXPECT_NE(serial.report.find("[13]" + main_ + "f2.txt[12]" + out_), std::string::npos) << serial.report;
}

// A folder replaced after the walk found it: the run never takes the files of the folder that
// took its name. Without workers the run finds it replaced and leaves it alone (its line); with
// them it may have listed it ahead while it was still the folder the walk found, and then works
// in that very folder, as every step of a run does once a folder is open. Either way what it says
// it did is what is on disk and in its journal.
TEST_F(CopyAheadTest, AFolderReplacedAfterTheWalkIsNeverTakenForTheOneFound) {
  makeTree();
  testing::YieldHookHost host;
  host.realListing = true;
  core::Pipeline pipe(host);
  const auto side = [&](int workers) {
    fresh();
    std::filesystem::remove_all(main_ + "c d");
    std::filesystem::remove_all(main_ + "c d.old");
    makeDir("main/c d");
    for (int i = 0; i < 6; ++i) makeFile("main/c d/walked " + std::to_string(i) + ".txt", std::string(50 + i, 'w'));
    host.results.clear();
    // Once the run is at work in its first folder, "c d" is moved away and another takes its name.
    bool swapped = false;
    host.onYield = [&] {
      if (swapped || !std::filesystem::exists(out_ + "f 0.txt")) return;
      swapped = true;
      std::filesystem::rename(main_ + "c d", main_ + "c d.old");
      makeDir("main/c d");
      for (int i = 0; i < 6; ++i) makeFile("main/c d/other " + std::to_string(i) + ".txt", "someone else's");
    };
    CopyJobOptions options{.pattern = root_ + "out", .keepStructure = true, .withSubfolders = true,
                           .mainFolder = main_, .copyAheadWorkers = workers};
    const CopyJobResult r = runCopyJob(pipe, form_, options, msg_);
    EXPECT_TRUE(swapped);
    return remains(r, host);
  };
  const Remains serial = side(0), parallel = side(3);
  EXPECT_NE(serial.report.find("{140}" + main_ + "c d/"), std::string::npos) << serial.report;
  for (const Remains* r : {&serial, &parallel}) {
    long long files = 0;
    for (const auto& [path, what] : r->entries) {
      EXPECT_EQ(path.find("other"), std::string::npos) << path;
      if (what != "<dir>") ++files;
    }
    EXPECT_EQ(r->done, files);
    EXPECT_EQ(static_cast<long long>(r->records.size()), files);
    for (const core::JournalRecord& record : r->records)
      EXPECT_NE(r->report.find(record.from + "  ->  " + record.to), std::string::npos) << record.to;
  }
  // Outside the folder replaced, the same.
  const auto outside = [](const Remains& r) {
    std::map<std::string, std::string> out;
    for (const auto& [path, what] : r.entries)
      if (path.compare(0, 3, "c d") != 0) out.emplace(path, what);
    return out;
  };
  EXPECT_EQ(outside(parallel), outside(serial));
}

// Copies asked for and never taken (the run passed them by, or ended) leave nothing anywhere,
// and the workers end with the object; one taken takes its name once. The run never waits: a
// copy not ready when asked for is not there.
TEST(CopyAhead, CopiesNeverTakenLeaveNothing) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("copy_ahead_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "from");
  std::filesystem::create_directories(dir / "to");
  for (int i = 0; i < 20; ++i) std::ofstream(dir / "from" / ("f" + std::to_string(i))) << std::string(5000, 'a' + i);
  const int before = platform::testing::openDescriptors();
  {
    platform::FolderReader from, to;
    ASSERT_EQ(from.open((dir / "from").string()), 0);
    ASSERT_EQ(to.open((dir / "to").string()), 0);
    CopyAhead ahead(2, 8, to.fd());
    const std::string source = (dir / "from").string() + "/";
    ASSERT_TRUE(ahead.addFolder(from.fd(), source));
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i) names.push_back("f" + std::to_string(i));
    EXPECT_EQ(ahead.room(), 8u);
    ahead.request(names);  // the first 8
    EXPECT_EQ(ahead.room(), 0u);
    // A worker may not have come to a file yet (the run then copies it itself): the files are
    // taken in turn, each after a moment's wait, until one comes ready, which keeps a name.
    std::unique_ptr<platform::PreparedCopy> kept;
    int at = 0;
    while (!kept && at < 8) {
      std::this_thread::sleep_for(std::chrono::milliseconds(at < 4 ? 20 : 2000));
      kept = ahead.take(source, "f" + std::to_string(at++));
    }
    ASSERT_TRUE(kept) << "no copy came ready";
    EXPECT_EQ(kept->source().st_size, 5000);
    EXPECT_EQ(ahead.room(), static_cast<std::size_t>(at));  // it and those passed by are no longer asked for
    EXPECT_EQ(ahead.take(source, "f" + std::to_string(at - 1)), nullptr);  // taken once
    EXPECT_EQ(ahead.take(source, "missing"), nullptr);
    ASSERT_EQ(kept->link(to.fd(), "kept"), 0);
    EXPECT_FALSE(kept->ready());
    EXPECT_EQ(kept->link(to.fd(), "again"), EBADF);
  }  // the rest dropped unnamed, the workers joined
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "to"), std::filesystem::directory_iterator()), 1);
  EXPECT_EQ(std::filesystem::file_size(dir / "to" / "kept"), 5000u);
  EXPECT_EQ(platform::testing::openDescriptors(), before);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tools::file_ops
