// The Hidden flag follows renamed entries: their lines of ".hidden" move with them, the new name's
// line before the rename where the record is told of it first, the rest once, when the batch is
// written; never through a link, and never losing another program's lines.
#include "platform/hidden_moves.h"

#include "platform/fs.h"
#include "platform/fault_test_support.h"
#include "platform/steps_in_flight.h"
#include "platform/test_home.h"
#include "platform/together_test_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

class HiddenMovesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    dir_ = tmp_.path().toStdString() + "/";
    // The record of steps in flight lives in the data home: a home of the test's own.
    home_.emplace(dir_ + "home", testing::IsolatedHome::perVariable(""));
  }
  void TearDown() override { home_.reset(); }
  std::string make(const std::string& rel, const std::string& text = "x") {
    fs::create_directories(fs::path(dir_ + rel).parent_path());
    std::ofstream(dir_ + rel, std::ios::binary) << text;
    return dir_ + rel;
  }
  // The ".hidden" of folder rel ("-" when there is none).
  std::string listOf(const std::string& rel) const {
    const std::string file = dir_ + rel + ".hidden";
    if (!fs::exists(fs::symlink_status(file))) return "-";
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Renames rel to rel2 on disk and tells moves.
  void rename(HiddenEntryMoves& moves, const std::string& from, const std::string& to) {
    ASSERT_EQ(renameNoReplace(dir_ + from, dir_ + to), 0) << from;
    moves.moved(dir_ + from, dir_ + to);
  }
  // The same as a run does it, telling moves before and after; the rename's result.
  static int renameInStep(HiddenEntryMoves& moves, const std::string& from, const std::string& to) {
    moves.moving(from, to);
    const int err = renameNoReplace(from, to);
    moves.moved(from, to, err == 0);
    return err;
  }
  std::set<std::string> linesOf(const std::string& rel) const {
    std::set<std::string> out;
    std::istringstream in(listOf(rel));
    for (std::string line; std::getline(in, line);) out.insert(line);
    return out;
  }

  QTemporaryDir tmp_;
  std::string dir_;
  std::optional<testing::IsolatedHome> home_;
};

TEST_F(HiddenMovesTest, LinesFollowTheirEntriesAndEachFileIsWrittenOnceAtTheFlush) {
  make("a/.hidden", "secret\nother\nkept\n");
  for (const char* name : {"a/secret", "a/other", "a/kept", "a/plain"}) make(name);
  fs::create_directories(dir_ + "b");
  HiddenEntryMoves moves;
  rename(moves, "a/secret", "a/renamed");
  rename(moves, "a/other", "b/other");
  rename(moves, "a/plain", "a/plain2");  // shown before, shown after
  EXPECT_EQ(listOf("a/"), "secret\nother\nkept\n") << "nothing is written before the flush";
  EXPECT_EQ(listOf("b/"), "-");
  EXPECT_TRUE(moves.pending());
  EXPECT_TRUE(moves.flush().empty());
  EXPECT_EQ(listOf("a/"), "kept\nrenamed\n");
  EXPECT_EQ(listOf("b/"), "other\n");
  EXPECT_FALSE(moves.pending());
}

TEST_F(HiddenMovesTest, TheFlagFollowsTheEntryNotTheName) {
  // "stale" is listed, but the file of that name is long gone; "a\nb" cannot be a line.
  make("d/.hidden", "one\ntwo\nthree\nstale\n");
  for (const char* name : {"d/one", "d/two", "d/three", "d/shown"}) make(name);
  HiddenEntryMoves moves;
  rename(moves, "d/one", "d/.one");     // hidden by its dot now: no line needed
  rename(moves, "d/two", "d/a\nb");     // cannot be listed: shown, and nothing else breaks
  rename(moves, "d/shown", "d/stale");  // a shown file does not pick up the old line
  rename(moves, "d/three", "d/3");
  rename(moves, "d/3", "d/three");      // back where it was: listed as before
  moves.removed(dir_ + "d/three");      // ... then gone: its line goes too
  ASSERT_TRUE(moves.flush().empty());
  EXPECT_EQ(listOf("d/"), "-") << "no line left: the file goes";
}

TEST_F(HiddenMovesTest, WhatIsPendingInsideARenamedFolderIsWrittenUnderItsNewName) {
  make("p/.hidden", "sub\n");
  make("p/sub/.hidden", "f\n");
  make("p/sub/f");
  HiddenEntryMoves moves;
  rename(moves, "p/sub/f", "p/sub/g");
  rename(moves, "p/sub", "p/sub2");
  ASSERT_TRUE(moves.flush().empty());
  EXPECT_EQ(listOf("p/"), "sub2\n");
  EXPECT_EQ(listOf("p/sub2/"), "g\n");
}

TEST_F(HiddenMovesTest, AHiddenFileThatIsALinkIsNeverWrittenThrough) {
  make("s/.hidden", "f\n");
  make("s/f");
  const std::string outside = make("outside.txt", "not a list\n");
  fs::create_directories(dir_ + "t");
  fs::create_symlink(outside, dir_ + "t/.hidden");
  HiddenEntryMoves moves;
  rename(moves, "s/f", "t/f");
  EXPECT_EQ(moves.flush(), std::vector<std::string>{dir_ + "t/.hidden"});
  EXPECT_EQ(listOf("s/"), "-");
  EXPECT_EQ(fs::read_symlink(dir_ + "t/.hidden"), outside);
  std::ifstream in(outside);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "not a list\n");
}

TEST_F(HiddenMovesTest, OneRenameOutsideARunIsCarriedAtOnce) {
  make("m/.hidden", "old\n");
  make("m/old");
  ASSERT_EQ(renameNoReplace(dir_ + "m/old", dir_ + "m/new"), 0);
  EXPECT_TRUE(carryHiddenEntry(dir_ + "m/old", dir_ + "m/new"));
  EXPECT_EQ(listOf("m/"), "new\n");
}

TEST_F(HiddenMovesTest, TheNewNameIsListedBeforeTheRenameAndTheOldLineAfter) {
  make("k/.hidden", "a\nb\ntaken2\n");
  for (const char* name : {"k/a", "k/b", "k/shown", "k/taken"}) make(name);
  HiddenEntryMoves moves;
  moves.moving(dir_ + "k/a", dir_ + "k/a2");
  EXPECT_EQ(listOf("k/"), "a\nb\ntaken2\na2\n") << "written before the rename: a kill then hides both names";
  ASSERT_EQ(renameNoReplace(dir_ + "k/a", dir_ + "k/a2"), 0);
  moves.moved(dir_ + "k/a", dir_ + "k/a2");
  EXPECT_EQ(listOf("k/"), "a\nb\ntaken2\na2\n") << "the old line waits for the next write";
  // A shown entry onto a name with a stale line: the line goes first. The pending "a" goes along.
  ASSERT_EQ(renameInStep(moves, dir_ + "k/shown", dir_ + "k/taken2"), 0);
  EXPECT_EQ(listOf("k/"), "b\na2\n");
  // A rename that fails puts back at once what was written for it: a name in use (another
  // entry's, shown) keeps no line of this run's.
  moves.moving(dir_ + "k/b", dir_ + "k/b2");
  EXPECT_EQ(listOf("k/"), "b\na2\nb2\n");
  moves.moved(dir_ + "k/b", dir_ + "k/b2", false);
  EXPECT_EQ(listOf("k/"), "b\na2\n");
  EXPECT_NE(renameInStep(moves, dir_ + "k/b", dir_ + "k/taken"), 0);
  EXPECT_EQ(listOf("k/"), "b\na2\n");
  ASSERT_TRUE(moves.flush().empty());
  EXPECT_EQ(listOf("k/"), "b\na2\n");
}

// Renames of listed entries onto names other entries hold all fail: each line added for one is
// cut off again in place, so the list ends exactly as it was (never written whole, whatever the
// number of failures) and no entry that holds such a name is ever left hidden by the run. A line
// another program added after ours is kept: the list is then written whole without ours.
TEST_F(HiddenMovesTest, RenamesOntoTakenNamesLeaveTheListAsItWas) {
  std::string lines;
  for (int i = 0; i < 50; ++i) {
    make("t/hid" + std::to_string(i));
    make("t/shown" + std::to_string(i));
    lines += "hid" + std::to_string(i) + "\n";
  }
  make("t/.hidden", lines);
  struct stat before {};
  ASSERT_EQ(::stat((dir_ + "t/.hidden").c_str(), &before), 0);
  HiddenEntryMoves moves;
  for (int i = 0; i < 50; ++i) {
    const std::string n = std::to_string(i);
    EXPECT_NE(renameInStep(moves, dir_ + "t/hid" + n, dir_ + "t/shown" + n), 0);
    ASSERT_EQ(listOf("t/"), lines) << i;
  }
  struct stat after {};
  ASSERT_EQ(::stat((dir_ + "t/.hidden").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "the list was written whole";

  moves.moving(dir_ + "t/hid0", dir_ + "t/shown0");
  std::ofstream(dir_ + "t/.hidden", std::ios::app) << "theirs\n";
  ASSERT_NE(renameNoReplace(dir_ + "t/hid0", dir_ + "t/shown0"), 0);
  moves.moved(dir_ + "t/hid0", dir_ + "t/shown0", false);
  EXPECT_EQ(listOf("t/"), lines + "theirs\n");
  ASSERT_TRUE(moves.flush().empty());
  EXPECT_EQ(listOf("t/"), lines + "theirs\n");
}

TEST_F(HiddenMovesTest, ANameNoLineCanHoldIsToldAsAFlagLost) {
  make("n/.hidden", "f\n");
  for (const char* name : {"n/f", "n/g"}) make(name);
  HiddenEntryMoves moves;
  ASSERT_EQ(renameInStep(moves, dir_ + "n/f", dir_ + "n/f\rx"), 0);
  ASSERT_EQ(renameInStep(moves, dir_ + "n/g", dir_ + "n/g\nx"), 0);  // shown before: nothing lost
  EXPECT_TRUE(moves.pending());
  EXPECT_EQ(moves.takeFlagsLost(), std::vector<std::string>{dir_ + "n/f\rx"});
  EXPECT_TRUE(moves.takeFlagsLost().empty());
  ASSERT_TRUE(moves.flush().empty());
  EXPECT_EQ(listOf("n/"), "-");
}

// A batch of renames of listed entries: each new name is listed before its rename by a line added
// to the file, which is written whole only once, at the flush (written whole at each rename, a
// list of thousands cost seconds). Entries renamed round and round never let the old lines grow
// the file past twice the list (and a few hundred lines).
TEST_F(HiddenMovesTest, ABatchAddsALinePerRenameAndWritesTheFileWholeOnce) {
  constexpr int kFiles = 400;
  const auto name = [](int i, int round) { return "f" + std::to_string(i) + "_" + std::to_string(round); };
  std::string list = "someone else's\n";
  for (int i = 0; i < kFiles; ++i) {
    make("k/" + name(i, 0));
    list += name(i, 0) + "\n";
  }
  make("k/.hidden", list);
  struct stat before {};
  ASSERT_EQ(::stat((dir_ + "k/.hidden").c_str(), &before), 0);
  HiddenEntryMoves moves;
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_EQ(renameInStep(moves, dir_ + "k/" + name(i, 0), dir_ + "k/" + name(i, 1)), 0);
    ASSERT_TRUE(linesOf("k/").contains(name(i, 1))) << "listed before its rename";
  }
  struct stat during {};
  ASSERT_EQ(::stat((dir_ + "k/.hidden").c_str(), &during), 0);
  EXPECT_EQ(during.st_ino, before.st_ino) << "not written whole before the flush";
  ASSERT_TRUE(moves.flush().empty());
  std::set<std::string> expected = {"someone else's"};
  for (int i = 0; i < kFiles; ++i) expected.insert(name(i, 1));
  EXPECT_EQ(linesOf("k/"), expected);

  std::size_t longest = 0;
  for (int round = 1; round < 6; ++round)
    for (int i = 0; i < kFiles; ++i) {
      ASSERT_EQ(renameInStep(moves, dir_ + "k/" + name(i, round), dir_ + "k/" + name(i, round + 1)), 0);
      const std::string now = listOf("k/");
      longest = std::max(longest, static_cast<std::size_t>(std::count(now.begin(), now.end(), '\n')));
    }
  EXPECT_LE(longest, 2 * (kFiles + 1) + 256 + 1);
  ASSERT_TRUE(moves.flush().empty());
  expected = {"someone else's"};
  for (int i = 0; i < kFiles; ++i) expected.insert(name(i, 6));
  EXPECT_EQ(linesOf("k/"), expected);
}

// A list that a backup shares by a hard link is replaced under its name, never changed in place:
// the backup keeps what it held.
TEST_F(HiddenMovesTest, AListSharedWithABackupIsReplacedNotChanged) {
  make("h/.hidden", "a\nb\n");
  for (const char* name : {"h/a", "h/b"}) make(name);
  ASSERT_EQ(::link((dir_ + "h/.hidden").c_str(), (dir_ + "backup").c_str()), 0);
  HiddenEntryMoves moves;
  ASSERT_EQ(renameInStep(moves, dir_ + "h/a", dir_ + "h/a2"), 0);
  ASSERT_EQ(renameInStep(moves, dir_ + "h/b", dir_ + "h/b2"), 0);
  ASSERT_TRUE(moves.flush().empty());
  EXPECT_EQ(linesOf("h/"), (std::set<std::string>{"a2", "b2"}));
  std::ifstream in(dir_ + "backup");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "a\nb\n");
}

// A run killed midway leaves lines of names nothing holds: the new name of a rename that never
// happened, the old names whose lines were still to go. The next run that renames in the folder
// takes them away, proven the program's by its record of steps in flight; a line of someone
// else's stays, and so does the line of a name that a file holds again (a restored one), while a
// line written for a rename that never happened goes even where a file took that name since.
TEST_F(HiddenMovesTest, WhatAKilledRunLeftIsTakenAwayByTheNextRun) {
  make("s/.hidden", "a\nb\nc\nforeign\n");
  for (const char* name : {"s/a", "s/b", "s/c", "s/shown"}) make(name);
  const testing::ChildOutcome killed = testing::runInChild([&]() -> std::string {
    auto* moves = new HiddenEntryMoves;  // never flushed: the process ends as a kill ends it
    if (renameInStep(*moves, dir_ + "s/a", dir_ + "s/a2") != 0) return "a";
    moves->moving(dir_ + "s/b", dir_ + "s/b2");  // the kill comes before this rename
    if (renameInStep(*moves, dir_ + "s/c", dir_ + "s/c2") != 0) return "c";
    ::_exit(0);
  });
  ASSERT_TRUE(killed.exited) << killed.report;
  ASSERT_EQ(listOf("s/"), "a\nb\nc\nforeign\na2\nb2\nc2\n");
  make("s/b2");  // a file of someone else's takes the name written for b
  make("s/c");   // c is restored from a backup
  HiddenEntryMoves next;
  ASSERT_EQ(renameInStep(next, dir_ + "s/shown", dir_ + "s/shown2"), 0);
  ASSERT_TRUE(next.flush().empty());
  EXPECT_EQ(linesOf("s/"), (std::set<std::string>{"b", "c", "foreign", "a2", "c2"}));
  EXPECT_TRUE(stepsInFlight(StepKind::HiddenLine).empty());
}

// Programs renaming the hidden files of one folder at once, and one hiding other files there:
// each change of ".hidden" is made under its lock, a line added only to the file as last seen and
// a whole write on a fresh read, so none loses another's lines (read, changed and written back
// without the lock, one program's write would undo the other's).
TEST_F(HiddenMovesTest, TwoProgramsRenamingInOneFolderKeepEveryLine) {
  constexpr int kEach = 300;
  const auto name = [](char who, int i, const char* tail) {
    char n[32];
    std::snprintf(n, sizeof n, "%c%04d%s", who, i, tail);
    return std::string(n);
  };
  std::string list;
  for (char who : {'a', 'b'})
    for (int i = 0; i < kEach; ++i) {
      make("t/" + name(who, i, ""));
      list += name(who, i, "") + "\n";
    }
  make("t/shown");
  make("t/.hidden", list);
  const auto renames = [&](char who) {
    return [&, who] {
      HiddenEntryMoves moves;
      for (int i = 0; i < kEach; ++i)
        if (renameInStep(moves, dir_ + "t/" + name(who, i, ""), dir_ + "t/" + name(who, i, "_r")) != 0) return 1;
      return moves.flush().empty() ? 0 : 2;
    };
  };
  const auto hides = [&] {
    const int dirFd = ::open((dir_ + "t").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < kEach / 3; ++i) {
      const HiddenUpdate u = updateHiddenFileAt(dirFd, dir_ + "t", [&](std::vector<std::string>& names) {
        names.push_back(name('c', i, ""));
        return true;
      });
      if (u.error != 0) return 3;
    }
    ::close(dirFd);
    return 0;
  };
  const auto ends = testing::runTogether({renames('a'), renames('b'), hides}, std::chrono::seconds(120));
  for (const auto& end : ends) ASSERT_TRUE(end.exited && end.code == 0) << end.code;
  std::set<std::string> expected;
  for (char who : {'a', 'b'})
    for (int i = 0; i < kEach; ++i) expected.insert(name(who, i, "_r"));
  for (int i = 0; i < kEach / 3; ++i) expected.insert(name('c', i, ""));
  EXPECT_EQ(linesOf("t/"), expected);
}

}  // namespace
}  // namespace platform
