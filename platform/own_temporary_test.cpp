// The program's own temporary files: the sweep removes a leftover only when it is provably the
// program's (never the user's look-alike, a copy of a leftover, a link, or a file being written),
// a listing tells them apart, and a sweep in another process never takes a file being written.
#include "platform/own_temporary.h"

#include "core/file_test_fixture.h"
#include "platform/own_temporary_test_support.h"
#include "platform/program_paths.h"
#include "platform/replacement_file.h"
#include "platform/steps_in_flight.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;

class OwnTemporaryTest : public core::testing::FileFixture {
 protected:
  void SetUp() override {
    FileFixture::SetUp();
    if (const std::string why = testing::userXattrsMissing(dir_); !why.empty()) GTEST_SKIP() << why;
    dirFd_ = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(dirFd_, 0);
  }
  void TearDown() override {
    if (dirFd_ >= 0) ::close(dirFd_);
    FileFixture::TearDown();
  }
  // A copy of file as cp -a makes it: the bytes and the extended attributes, in a new inode.
  std::string copyWithXattrs(const std::string& from, const std::string& name) {
    const std::string to = make(name, slurp(from));
    char value[128];
    const ssize_t n = ::getxattr(from.c_str(), kTemporaryXattr, value, sizeof value);
    EXPECT_GT(n, 0) << "the leftover carries no mark";
    if (n > 0) {
      EXPECT_EQ(::setxattr(to.c_str(), kTemporaryXattr, value, static_cast<std::size_t>(n), 0), 0);
    }
    return to;
  }
  int dirFd_ = -1;
};

// What stays and what goes, and what a listing counts as the program's own.
TEST_F(OwnTemporaryTest, OnlyAProvenLeftoverGoes) {
  const std::string leftover = testing::abandonedTemporary(path("report.txt"));
  ASSERT_FALSE(leftover.empty());
  const std::string name = fs::path(leftover).filename().string();
  const std::string lookAlike = make(testing::kLookAlike, "the user's");
  const std::string copy = copyWithXattrs(leftover, ".report.txt.vdkcopied00");
  ASSERT_EQ(::symlink(leftover.c_str(), path(".link.txt.vdklinked00").c_str()), 0);
  ReplacementFile live;
  ASSERT_EQ(live.create(path("live.txt")), 0);
  ASSERT_EQ(live.write("being written"), 0);
  const std::string liveName = fs::path(live.path()).filename().string();

  struct Row {
    std::string name;
    bool ours;  // isOwnTemporaryAt
  };
  for (const Row& row : {Row{name, true}, Row{liveName, true}, Row{testing::kLookAlike, false},
                         Row{".report.txt.vdkcopied00", false}, Row{".link.txt.vdklinked00", false}})
    EXPECT_EQ(isOwnTemporaryAt(dirFd_, row.name.c_str()), row.ours) << row.name;

  EXPECT_EQ(removeStaleTemporaries(dir_), 1);
  EXPECT_FALSE(fs::exists(leftover));
  EXPECT_EQ(slurp(lookAlike), "the user's");
  EXPECT_EQ(slurp(copy), "partial");
  EXPECT_TRUE(fs::is_symlink(path(".link.txt.vdklinked00")));
  ASSERT_TRUE(fs::exists(live.path())) << "its writer holds it";
  ASSERT_EQ(live.commitNew(Durability::OnlyCopyAtStake), 0);
  EXPECT_EQ(slurp(path("live.txt")), "being written");
  char value[128];
  EXPECT_LT(::getxattr(path("live.txt").c_str(), kTemporaryXattr, value, sizeof value), 0)
      << "a committed file keeps no mark";
}

// A file the program rewrote keeps the user's own attributes but never a mark of a temporary,
// and a new temporary made from it is marked for itself.
TEST_F(OwnTemporaryTest, TheMarkIsNeverCarriedOverToAnotherFile) {
  const std::string leftover = testing::abandonedTemporary(path("doc.txt"));
  ASSERT_FALSE(leftover.empty());
  const std::string doc = make("doc.txt", "old");
  ASSERT_EQ(::setxattr(doc.c_str(), "user.note", "n", 1, 0), 0);
  char value[128];
  const ssize_t n = ::getxattr(leftover.c_str(), kTemporaryXattr, value, sizeof value);
  ASSERT_GT(n, 0);
  ASSERT_EQ(::setxattr(doc.c_str(), kTemporaryXattr, value, static_cast<std::size_t>(n), 0), 0);  // a stray mark
  ReplacementFile out;
  ASSERT_EQ(out.create(doc), 0);
  ASSERT_EQ(out.keepMetadataOf(doc), 0);
  EXPECT_TRUE(isOwnTemporaryAt(dirFd_, fs::path(out.path()).filename().c_str()));
  ASSERT_EQ(out.commit(), 0);
  EXPECT_EQ(::getxattr(doc.c_str(), "user.note", value, sizeof value), 1);
  EXPECT_LT(::getxattr(doc.c_str(), kTemporaryXattr, value, sizeof value), 0);
}

// A writer process makes and commits temporaries (named ones for new files, and unnamed ones that
// take a temporary name to replace a file) while this process sweeps the folder: no write ever
// loses its file.
TEST_F(OwnTemporaryTest, ASweepInAnotherProcessNeverTakesAFileBeingWritten) {
  constexpr int kRounds = 3000;
  make("target.txt", "first");
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    int failed = 0;
    for (int i = 0; i < kRounds; ++i) {
      ReplacementFile out;
      const bool replaces = i % 20 == 0;
      const std::string target = path(replaces ? "target.txt" : "new" + std::to_string(i) + ".txt");
      const int err = replaces ? out.createUnnamedIn(-1, target, 0600) : out.create(target);
      if (err != 0 || out.write("round " + std::to_string(i)) != 0 ||
          (replaces ? out.commit() : out.commitNew(Durability::SourceStays)) != 0)
        ++failed;
    }
    ::_exit(failed > 100 ? 100 : failed);
  }
  int removed = 0, status = 0, sweeps = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    removed += removeStaleTemporaries(dir_);
    ++sweeps;
    const pid_t done = ::waitpid(writer, &status, WNOHANG);
    if (done == writer) break;
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(writer, SIGKILL);
      ::waitpid(writer, &status, 0);
      FAIL() << "the writer did not finish";
    }
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "writes that lost their file, over " << sweeps << " sweeps";
  EXPECT_EQ(removed, 0);
  EXPECT_GT(sweeps, 1) << "no sweep overlapped the writes";
}

// A leftover backed up by the user (cp -a, tar --xattrs carry the mark and its token), then
// restored under its own name after a writing run swept the leftover, is the user's file: the
// record held the token only until the sweep. Where the file system keeps no birth time the
// restored file may well get the leftover's inode number back; that proves nothing either.
// folder: where it happens; "" when it could be made, else why not.
std::string backupsRestoredAfterTheSweepAreTheUsers(const std::string& folder) {
  std::string out;
  const auto expect = [&](bool ok, const std::string& what) {
    if (!ok) out += what + "; ";
  };
  const std::string leftover = testing::abandonedTemporary(folder + "report.txt", "partial");
  if (leftover.empty()) return "no leftover could be made";
  const std::string name = std::filesystem::path(leftover).filename().string();
  const std::string backup = folder + "backup/";
  std::filesystem::create_directories(backup);
  const auto run = [](const std::string& command) { return std::system((command + " 2>&1").c_str()) == 0; };
  expect(run("cp -a '" + leftover + "' '" + backup + "'"), "cp -a failed");
  expect(run("tar --xattrs --xattrs-include='user.*' -cf '" + backup + "all.tar' -C '" + folder + "' '" + name + "'"),
         "tar failed");
  char mark[256];
  expect(::getxattr((backup + name).c_str(), kTemporaryXattr, mark, sizeof mark) > 0, "the backup carries no mark");
  struct stat before {};
  ::stat(leftover.c_str(), &before);
  expect(removeStaleTemporaries(folder) == 1, "the leftover was not swept");
  expect(!std::filesystem::exists(leftover), "the leftover is still there");

  const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (const std::string& restore :
       {"cp -a '" + backup + name + "' '" + folder + "'",
        "tar --xattrs --xattrs-include='user.*' -xf '" + backup + "all.tar' -C '" + folder + "'"}) {
    expect(run(restore), "restore failed: " + restore);
    struct stat after {};
    ::stat(leftover.c_str(), &after);
    const std::string how = restore.substr(0, 3) + (after.st_ino == before.st_ino ? " (the same inode)" : "");
    expect(::getxattr(leftover.c_str(), kTemporaryXattr, mark, sizeof mark) > 0, how + ": restored without the mark");
    expect(!isOwnTemporaryAt(dirFd, name.c_str()), how + ": taken for the program's, left out of the list");
    expect(removeStaleTemporaries(folder) == 0, how + ": swept");
    std::ifstream in(leftover);
    std::string text;
    std::getline(in, text);
    expect(text == "partial", how + ": not kept");
    ::unlink(leftover.c_str());
  }
  ::close(dirFd);
  return out;
}

TEST_F(OwnTemporaryTest, ABackupOfALeftoverRestoredAfterTheSweepIsTheUsers) {
  EXPECT_EQ(backupsRestoredAfterTheSweepAreTheUsers(dir_), "");
}

// The same on a tmpfs and on an ext4 with 128-byte inodes (no birth times), each mounted in a
// child of its own mount namespace.
TEST_F(OwnTemporaryTest, ABackupRestoredOnTmpfsOrOnExt4WithoutBirthTimesIsTheUsers) {
  struct Mount {
    const char* name;
    std::string (*make)(const std::string& dir, const std::string& image);
  };
  const Mount mounts[] = {
      {"tmpfs", [](const std::string& dir, const std::string&) { return testing::mountSmallTmpfs(dir, 32 << 20); }},
      {"ext4 -I 128",
       [](const std::string& dir, const std::string& image) -> std::string {
         const std::string make = "mkfs.ext4 -q -F -I 128 '" + image + "' 32M >/dev/null 2>&1 && mount -o loop '" +
                                  image + "' '" + dir + "' >/dev/null 2>&1";
         return std::system(make.c_str()) == 0 ? std::string() : "mkfs.ext4 or mount -o loop failed";
       }},
  };
  for (const Mount& m : mounts) {
    const std::string mountPoint = root_ + "/mnt/";
    std::filesystem::create_directories(mountPoint);
    const testing::ChildOutcome child = testing::runInChild([&]() -> std::string {
      if (std::string why = testing::privateMounts(); !why.empty()) return "skip " + why;
      if (std::string why = m.make(mountPoint, root_ + "/image"); !why.empty()) return "skip " + why;
      if (std::string why = testing::userXattrsMissing(mountPoint); !why.empty()) return "skip " + why;
      return backupsRestoredAfterTheSweepAreTheUsers(mountPoint);
    });
    ASSERT_TRUE(child.exited) << m.name;
    if (child.report.rfind("skip ", 0) == 0) {
      std::cout << "[  SKIPPED ] " << m.name << ": " << child.report.substr(5) << "\n";
      continue;
    }
    EXPECT_EQ(child.report, "") << m.name;
  }
}

// A mark whose token no record holds (the record lost, a mark set by hand) proves nothing; and
// where the record cannot be written, nothing is marked and nothing swept.
TEST_F(OwnTemporaryTest, WithoutItsEntryInTheRecordNoFileIsOurs) {
  const std::string leftover = testing::abandonedTemporary(path("a.txt"));
  ASSERT_FALSE(leftover.empty());
  char mark[256];
  ASSERT_GT(::getxattr(leftover.c_str(), kTemporaryXattr, mark, sizeof mark), 0);
  std::filesystem::remove_all(stepsInFlightFolder());
  EXPECT_FALSE(isOwnTemporaryAt(dirFd_, fs::path(leftover).filename().c_str()));
  EXPECT_EQ(removeStaleTemporaries(dir_), 0);
  EXPECT_TRUE(fs::exists(leftover));

  const char* home = std::getenv("XDG_DATA_HOME");
  const std::string saved = home ? home : "";
  const std::string blocked = make("not-a-folder", "a file where the data home should be");
  ::setenv("XDG_DATA_HOME", blocked.c_str(), 1);
  const std::string unrecorded = testing::abandonedTemporary(path("b.txt"));
  ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  ASSERT_FALSE(unrecorded.empty());
  EXPECT_LT(::getxattr(unrecorded.c_str(), kTemporaryXattr, mark, sizeof mark), 0) << "marked without a record";
  EXPECT_EQ(removeStaleTemporaries(dir_), 0);
  EXPECT_TRUE(fs::exists(unrecorded));
}

// A run killed between the exchange of the two names and the removal of the old file's name (or
// before the exchange, or after it was undone) leaves nothing under the temporary name that the
// next run cannot prove its own: the old contents go, the new file at the target carries no mark.
TEST_F(OwnTemporaryTest, AKillAroundTheExchangeLeavesNothingTheNextRunCannotRemove) {
  enum class Stop { BeforeTheExchange, AfterIt, AfterItWasUndone };
  for (const Stop stop : {Stop::BeforeTheExchange, Stop::AfterIt, Stop::AfterItWasUndone}) {
    const std::string target = make("doc.txt", "old contents");
    const testing::ChildOutcome child = testing::runInChild([&]() -> std::string {
      auto* out = new ReplacementFile;  // never destroyed: the child ends as a killed run does
      if (out->create(target) != 0 || out->write("new contents") != 0) return "create";
      if (stop == Stop::BeforeTheExchange) {
        // What commitExchanging does first; then the kill.
        if (unmarkForExchange(out->fd(), out->folderFd(), "doc.txt") != 0) return "unmark";
      } else if (out->commitExchanging(false) != 0 || !out->exchanged()) {
        return "no exchange here";
      }
      if (stop == Stop::AfterItWasUndone && out->undoExchange() != 0) return "undo";
      return "";
    });
    ASSERT_TRUE(child.exited);
    if (child.report == "no exchange here") GTEST_SKIP() << "this file system exchanges no names";
    ASSERT_EQ(child.report, "") << static_cast<int>(stop);
    EXPECT_EQ(removeStaleTemporaries(dir_), 1) << static_cast<int>(stop);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"doc.txt"}) << static_cast<int>(stop);
    EXPECT_EQ(slurp(target), stop == Stop::AfterIt ? "new contents" : "old contents") << static_cast<int>(stop);
    char mark[256];
    EXPECT_LT(::getxattr(target.c_str(), kTemporaryXattr, mark, sizeof mark), 0) << static_cast<int>(stop);
    fs::remove(target);
  }
}

}  // namespace
}  // namespace platform
