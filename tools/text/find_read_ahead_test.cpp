// The finder's read-ahead on its own: whatever it is given (files the run passes by, a FIFO, a
// link, a cleared queue, a queue far longer than its window), it never hangs, stops promptly and
// keeps no descriptor open; a finding it gives stands for the file it read, and a file changed so
// recently that a later change could hide gets none; its walk beside the run lists the run's
// folders and never reaches past a link. That the run's results do not depend on it is
// find_run_test's part.
#include "tools/text/find_read_ahead.h"

#include "core/scripted_run_host.h"
#include "platform/fault_test_support.h"
#include "tools/text/find_run.h"
#include "tools/text/find_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace tools::text {
namespace {

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    dir_ = tmp_.path().toStdString() + "/";
  }
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(dir_ + name, std::ios::binary) << bytes;
    return dir_ + name;
  }
  // Helpers trust no file whose times lie close to their look at it (a change in the same tick of
  // the file system's clock would not show): the fixture's files are left to age past that first.
  static void ageFiles() { ::usleep(250'000); }

  QTemporaryDir tmp_;
  std::string dir_;
  const ContentMatcher matcher_{{"needle"}, MatchMode::Any, true};
};

TEST_F(ReadAheadTest, PassesOverAFifoALinkAndWhatTheRunSkipsAndStopsWithFilesQueued) {
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) {
    names.push_back("f" + std::to_string(1000 + i));
    write(names.back(), std::string(1 + i * 97, 'x'));
  }
  ASSERT_EQ(::mkfifo((dir_ + "pipe").c_str(), 0600), 0);
  ASSERT_EQ(::symlink((dir_ + names[0]).c_str(), (dir_ + "link").c_str()), 0);
  names.insert(names.begin() + 5, "pipe");
  names.insert(names.begin() + 9, "link");
  const int before = platform::testing::openDescriptors();
  {
    ReadAhead ahead({.helpers = 3, .window = 8}, matcher_);
    ahead.start(dir_);
    ahead.enterFolder(dir_, names);
    for (std::size_t i = 0; i < 40; i += 3) {  // the run takes some, passes others by
      const std::optional<AheadFinding> finding = ahead.take(dir_ + names[i]);
      if (names[i] == "pipe" || names[i] == "link") {
        EXPECT_FALSE(finding) << names[i];
      }
      ::usleep(500);
    }
    EXPECT_FALSE(ahead.take("/not/queued"));
    ahead.enterFolder(dir_, names);  // met again: started over
    // Destroyed with most files still queued and helpers at work.
  }
  EXPECT_EQ(platform::testing::openDescriptors(), before);
}

// The run comes to most files without the queue's lock, while the helpers take, read and give
// back the slots of a small window over and over: every finding it gets is that of the very file
// it came to, whether it overtakes the helpers or waits behind them.
TEST_F(ReadAheadTest, EveryFindingTheRunTakesIsOfItsOwnFile) {
  std::vector<std::string> names;
  for (int i = 0; i < 600; ++i) {
    names.push_back("g" + std::to_string(1000 + i));
    write(names.back(), std::string(static_cast<std::size_t>(1 + i % 7), 'x') + (i % 3 == 0 ? "needle" : ""));
  }
  ageFiles();
  for (const int pause : {0, 200}) {
    ReadAhead ahead({.helpers = 3, .window = 16}, matcher_);
    ahead.start(dir_);
    ahead.enterFolder(dir_, names);
    int found = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::optional<AheadFinding> finding = ahead.take(dir_ + names[i]);
      if (pause > 0 && i % 5 == 0) ::usleep(static_cast<useconds_t>(pause));
      if (!finding) continue;
      ++found;
      struct stat st {};
      ASSERT_EQ(::stat((dir_ + names[i]).c_str(), &st), 0);
      EXPECT_EQ(finding->version, platform::versionOf(st)) << names[i];
      EXPECT_EQ(finding->matchedInPiece, i % 3 == 0 ? 1u : 0u) << names[i];
    }
    RecordProperty("found" + std::to_string(pause), found);
  }
}

TEST_F(ReadAheadTest, AFindingStandsForTheFileItRead) {
  const std::string big(2 * kFindPieceSize + 100, 'x');
  write("plain", "nothing");
  write("early", "a needle");
  write("late", big + "needle");
  write("huge", std::string(3 * kFindPieceSize + 1, 'x'));
  write("fresh", "needle");
  // Changed "in an hour" for the clock: a change after a look now could hide in its times.
  const struct timespec later[2] = {{.tv_sec = 0, .tv_nsec = UTIME_OMIT}, {.tv_sec = ::time(nullptr) + 3600, .tv_nsec = 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (dir_ + "fresh").c_str(), later, 0), 0);
  ageFiles();
  const std::vector<std::string> names{"plain", "early", "late", "huge", "fresh"};
  ReadAhead ahead({.helpers = 2, .largestFile = 3 * kFindPieceSize}, matcher_);
  ahead.start(dir_);
  ahead.enterFolder(dir_, names);
  ASSERT_TRUE(ahead.waitIdle(std::chrono::seconds(20)));  // the helpers read the window
  const std::vector<std::uint64_t> matchedIn{0, 1, 3};
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string path = dir_ + names[i];
    const std::optional<AheadFinding> finding = ahead.take(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    if (i < matchedIn.size()) {
      ASSERT_TRUE(finding) << path;
      EXPECT_EQ(finding->matchedInPiece, matchedIn[i]) << path;
      EXPECT_EQ(finding->version, platform::versionOf(st));
    } else {
      EXPECT_FALSE(finding) << path;  // too large for a helper, or changed too recently
    }
  }
}

// The helpers reach files only from the run's start folder, one name at a time: a folder of the
// tree swapped for a link to a folder outside it, or a path outside the start folder, is never
// opened by a helper (no finding comes; the run meets such a path itself).
TEST_F(ReadAheadTest, NeverReadsThroughALinkedFolderOrOutsideTheStartFolder) {
  const std::string tree = dir_ + "tree/", outside = dir_ + "outside/";
  for (const std::string& f : {tree, tree + "a/", outside}) ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
  write("tree/a/one", "needle");
  write("outside/word", "needle");
  ASSERT_EQ(::symlink(outside.c_str(), (tree + "b").c_str()), 0);
  ASSERT_EQ(::symlink((outside + "word").c_str(), (tree + "a/link").c_str()), 0);
  ageFiles();
  testing::OpenWatch watch(outside);
  ASSERT_TRUE(watch.valid());
  const int before = platform::testing::openDescriptors();
  {
    ReadAhead ahead({.helpers = 2}, matcher_);
    ahead.start(tree);
    ahead.enterFolder(tree + "a/", {"one", "link"});
    ASSERT_TRUE(ahead.waitIdle(std::chrono::seconds(20)));
    const std::optional<AheadFinding> one = ahead.take(tree + "a/one");
    ASSERT_TRUE(one);  // the tree itself is read
    EXPECT_EQ(one->matchedInPiece, 1u);
    EXPECT_FALSE(ahead.take(tree + "a/link"));
    for (const std::string& folder : {tree + "b/", outside, tree + "a/../../outside/"}) {
      ahead.enterFolder(folder, {"word"});
      ASSERT_TRUE(ahead.waitIdle(std::chrono::seconds(20)));
      EXPECT_FALSE(ahead.take(folder + "word")) << folder;
    }
  }
  EXPECT_EQ(platform::testing::openDescriptors(), before);
  EXPECT_EQ(watch.opens(), 0);
}

// With a plan, a walk beside the run's finds the run's folders (breadth first, never through a
// link) and the helpers list them (as the run would, through scopes of their own) and read into
// them before the run comes there. The run takes such a listing as its own, unless the walk found
// the folder other than the run's walk did; where the run lists a folder itself, its listing
// decides which files get findings. A file no listing names is never opened.
TEST_F(ReadAheadTest, WalksAndListsTheNextFoldersAndTheRunTakesTheirListings) {
  const std::string tree = dir_ + "tree/", outside = dir_ + "outside/";
  for (const std::string& f : {tree, tree + "a/", tree + "b/", tree + "c/", outside})
    ASSERT_EQ(::mkdir(f.c_str(), 0755), 0);
  write("tree/a/one", "needle");
  write("tree/b/gone", "needle");
  write("tree/b/new", "a needle");
  write("tree/b/secret", "needle");
  write("tree/b/two", "nothing");
  write("tree/c/three", "needle");
  write("outside/word", "needle");
  ASSERT_EQ(::symlink(outside.c_str(), (tree + "d").c_str()), 0);
  ageFiles();
  testing::OpenWatch watchB(tree + "b/"), watchC(tree + "c/"), watchOutside(outside);
  ASSERT_TRUE(watchB.valid() && watchC.valid() && watchOutside.valid());
  core::ScriptedRunHost host;
  host.realListing = true;
  const core::JobListing listing = host.jobListing();
  ASSERT_TRUE(listing);
  ReadAhead::Plan plan;
  plan.subfolders = true;
  plan.list = [&](const std::string& folder, std::vector<core::ListEntry>& entries) {
    if (!listing(folder, entries)) return false;
    // "secret" stands for a file the filters leave out.
    std::erase_if(entries, [](const core::ListEntry& e) { return e.name == "secret"; });
    return true;
  };
  plan.opens = [](const core::ListEntry& e) { return (e.attributes & core::kAttrFolder) == 0; };
  const int before = platform::testing::openDescriptors();
  {
    ReadAhead ahead({.helpers = 2}, matcher_);
    ahead.start(tree, plan);
    ASSERT_TRUE(ahead.waitIdle(std::chrono::seconds(20)));
    EXPECT_GT(watchB.opensOf("gone"), 0);
    EXPECT_GT(watchB.opensOf("two"), 0);
    EXPECT_GT(watchC.opensOf("three"), 0);

    // The walk's places: tree/ 0, a/ 1, b/ 2, c/ 3; d/ is a link, never walked.
    std::vector<core::ListEntry> entries;
    ASSERT_TRUE(ahead.takeListing(tree + "a/", 1, {}, entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "one");
    const std::optional<AheadFinding> one = ahead.take(tree + "a/one");
    ASSERT_TRUE(one);
    EXPECT_EQ(one->matchedInPiece, 1u);

    // b changed since the helpers listed it: the run lists it itself, and its listing holds.
    ahead.enterFolder(tree + "b/", {"new", "two"});
    ASSERT_TRUE(ahead.waitIdle(std::chrono::seconds(20)));
    const std::optional<AheadFinding> made = ahead.take(tree + "b/new"), two = ahead.take(tree + "b/two");
    ASSERT_TRUE(made && two);
    EXPECT_EQ(made->matchedInPiece, 1u);
    EXPECT_EQ(two->matchedInPiece, 0u);

    // The run's walk found c as another folder: the listing made ahead is not the run's.
    EXPECT_FALSE(ahead.takeListing(tree + "c/", 3, platform::FileIdentity{1, 2}, entries));
    ahead.enterFolder(tree + "c/", {"three"});
    const std::optional<AheadFinding> three = ahead.take(tree + "c/three");
    ASSERT_TRUE(three);
    EXPECT_EQ(three->matchedInPiece, 1u);

    // A folder of the run's swapped for a link is walked, listed and read by no helper.
    EXPECT_FALSE(ahead.takeListing(tree + "d/", 4, {}, entries));
    ahead.enterFolder(tree + "d/", {"word"});
    ASSERT_TRUE(ahead.waitIdle(std::chrono::seconds(20)));
    EXPECT_FALSE(ahead.take(tree + "d/word"));
  }
  EXPECT_EQ(platform::testing::openDescriptors(), before);
  EXPECT_EQ(watchB.opensOf("secret"), 0);
  EXPECT_EQ(watchOutside.opens(), 0);
}

}  // namespace
}  // namespace tools::text
