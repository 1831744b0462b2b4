// The contents runs of the case changer and the trimmer as a batch: their new contents are synced
// a batch at a time (not file by file), a sparse file keeps its holes whichever tool rewrites it,
// and a run killed at any moment leaves each file with its old or its whole new contents.
#include "platform/kill_test_support.h"
#include "platform/replacement_file.h"
#include "platform/test_trees.h"
#include "tools/renaming/case_run.h"
#include "tools/renaming/case_trim_test_support.h"
#include "tools/renaming/trim_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <random>

namespace tools::testing {
namespace {

struct ContentsRun {
  const char* name;
  std::function<std::optional<core::RunOutcome>(core::Pipeline&, core::ToolForm*, const core::MessageTable&)> run;
  std::function<std::string(const std::string&)> expected;  // what the run makes of a file's text
};

std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

// The contents runs under test over the test folder, each on ASCII text (3 characters trimmed).
std::vector<ContentsRun> contentsRuns() {
  const auto trim = [](TrimWhere where) {
    return [where](core::Pipeline& pipe, core::ToolForm* form, const core::MessageTable& msg) {
      return runTrimmer(pipe, form, {.mode = TrimMode::Contents, .count = 3, .where = where, .pieceSize = 4096}, msg);
    };
  };
  return {
      {"case",
       [](core::Pipeline& pipe, core::ToolForm* form, const core::MessageTable& msg) {
         return runCaseChanger(pipe, form,
                               {.mode = CaseMode::Contents, .styles = {.name = CaseStyle::Upper}, .pieceSize = 4096},
                               msg);
       },
       upper},
      {"trim start", trim(TrimWhere::Start), [](const std::string& t) { return t.substr(3); }},
      {"trim end", trim(TrimWhere::End), [](const std::string& t) { return t.substr(0, t.size() - 3); }},
  };
}

class ContentsBatchTest : public ToolRunTest {};

// Twelve files without copies in the trash: their new contents are synced, once for the batch
// where the file system syncs all its files at once, not once a file.
TEST_F(ContentsBatchTest, ARunSyncsItsNewContentsOnceForTheBatch) {
  const int probe = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool together = platform::syncfsCoversFiles(probe);
  ::close(probe);
  if (!together) GTEST_SKIP() << "this file system syncs file by file";
  for (const ContentsRun& c : contentsRuns()) {
    std::vector<std::string> texts;
    for (int n = 0; n < 12; ++n) texts.push_back(makeFile("f" + std::to_string(n) + ".txt", "file number " + std::to_string(n)));
    const std::uint64_t before = platform::contentSyncCount();
    const auto out = c.run(pipe_, form_, msg_);
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(out->done, 12) << c.name;
    EXPECT_EQ(platform::contentSyncCount() - before, 1u) << c.name;
    for (int n = 0; n < 12; ++n)
      EXPECT_EQ(readAll(texts[static_cast<std::size_t>(n)]), c.expected("file number " + std::to_string(n))) << c.name;
    EXPECT_EQ(namesIn().size(), 12u) << c.name;  // no temporary file left
    for (const std::string& f : texts) std::filesystem::remove(f);
  }
}

// A file of 8 MiB that is text at its start, at 4 MiB and at its end, holes between: each tool
// writes the new text and leaves the holes holes.
TEST_F(ContentsBatchTest, ASparseFileKeepsItsHolesWhicheverToolRewritesIt) {
  const std::uint64_t size = std::uint64_t{8} << 20;
  const std::string head = "a sparse file, text before its first hole\n", middle = "text in the middle", tail = "the end";
  const std::string file = root_ + "sparse.txt";
  const std::vector<std::pair<std::uint64_t, std::string>> pieces = {
      {0, head}, {std::uint64_t{4} << 20, middle}, {size - tail.size(), tail}};
  ASSERT_TRUE(platform::testing::makeSparseFile(file, size, pieces));
  if (platform::testing::allocatedBytes(file) > (std::int64_t{1} << 20)) GTEST_SKIP() << "this file system keeps no holes";
  const std::string original = platform::testing::sparseText(size, pieces);
  for (const ContentsRun& c : contentsRuns()) {
    ASSERT_TRUE(platform::testing::makeSparseFile(file, size, pieces)) << c.name;
    const auto out = c.run(pipe_, form_, msg_);
    ASSERT_TRUE(out) << c.name;
    EXPECT_EQ(out->done, 1) << c.name;
    EXPECT_TRUE(readAll(file) == c.expected(original)) << c.name;
    EXPECT_LE(platform::testing::allocatedBytes(file), std::int64_t{1} << 20) << c.name << ": holes were filled";
    // The first hole comes right after the first block, whichever way the text moved.
    const off_t hole = platform::testing::firstHole(file);
    ASSERT_GE(hole, 0) << c.name;
    EXPECT_LE(hole, 8192) << c.name;
  }
}

// A run over many files killed after a random delay, with or without copies in the trash: every
// file holds its old or its whole new contents, and no temporary file passes for one of them.
TEST_F(ContentsBatchTest, ARunKilledAtAnyMomentLeavesEachFileOldOrNew) {
  constexpr int kFiles = 40;
  const std::uint64_t seed = platform::testing::killSeed();
  std::mt19937_64 random(seed);
  const auto textOf = [](int n) { return "file " + std::to_string(n) + " " + std::string(static_cast<std::size_t>(n) * 300, 'x'); };
  const auto makeFiles = [&] {
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    for (int n = 0; n < kFiles; ++n) makeFile("f" + std::to_string(n) + ".txt", textOf(n));
  };
  for (const ContentsRun& c : contentsRuns()) {
    for (const bool toTrash : {false, true}) {
      core::saveSet("sendContent", toTrash ? "0" : "1");
      const auto runIt = [&] { (void)c.run(pipe_, form_, msg_); };
      makeFiles();
      const auto whole = platform::testing::runKilledAfter(runIt, std::nullopt, std::chrono::seconds(60));
      ASSERT_TRUE(whole.finished) << c.name;
      for (int round = 0; round < 6; ++round) {
        makeFiles();
        const auto delay = std::chrono::nanoseconds(
            static_cast<std::int64_t>(random() % static_cast<std::uint64_t>(whole.lasted.count() + 1)));
        const auto child = platform::testing::runKilledAfter(runIt, delay, std::chrono::seconds(60));
        const std::string at = std::string(c.name) + (toTrash ? " trash" : "") + " seed " + std::to_string(seed) +
                               " round " + std::to_string(round);
        ASSERT_FALSE(child.hung) << at;
        for (int n = 0; n < kFiles; ++n) {
          const std::string now = readAll(root_ + "f" + std::to_string(n) + ".txt");
          EXPECT_TRUE(now == textOf(n) || now == c.expected(textOf(n))) << at << " f" << n << ": " << now.substr(0, 20);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tools::testing
