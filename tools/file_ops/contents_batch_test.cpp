// The encryption tool and the text appender rewrite contents a batch at a time, as the replace
// tool does: their new contents are synced once for the batch, not once a file. The replace tool
// and the appender keep the holes of a sparse file.
#include "core/pipeline_test_support.h"
#include "core/settings.h"
#include "platform/replacement_file.h"
#include "tools/file_ops/encrypt_run.h"
#include "platform/test_trees.h"
#include "tools/text/append_run.h"
#include "tools/text/replace_run.h"
#include "tools/text/run_report_test_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace tools::file_ops {
namespace {

using tools::text::testing::messages;

// Fixture for the batch tests: the host really lists folders, every path counts as a fixed drive,
// and each new file needs its own sync.
class ContentsBatchTest : public core::testing::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    host_.realListing = true;
    pipe_.setMountProbe({.isFixedDrive = [](const std::string&) { return true; }});
    core::saveSet("sendContent", "1");  // no copies in the trash: every new file needs its sync
  }
  const core::MessageTable msg_ = messages(60, {});
};

TEST_F(ContentsBatchTest, EncryptionAndAppendSyncTheirNewContentsOnceForTheBatch) {
  // Skips the test unless one file-system-wide sync covers the files of this root, since otherwise
  // a single sync for the batch cannot be expected.
  const int probe = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool together = platform::syncfsCoversFiles(probe);
  ::close(probe);
  if (!together) GTEST_SKIP() << "this file system syncs file by file";
  // Each case pairs a tool run with a check of one file's text before and after that run.
  struct Case {
    const char* name;
    std::function<void()> run;
    std::function<bool(const std::string& before, const std::string& after)> done;
  };
  // An encrypted file can only be checked for the same size and different bytes, while an appended
  // one must match exactly.
  const std::vector<Case> cases = {
      {"encrypt", [&] { (void)encryptFiles(pipe_, form_, {.typedKey = "Secret"}, msg_); },
       [](const std::string& before, const std::string& after) { return after.size() == before.size() && after != before; }},
      {"append", [&] { (void)text::appendText(pipe_, form_, {.text = " and more"}, msg_); },
       [](const std::string& before, const std::string& after) { return after == before + " and more"; }},
  };
  for (const Case& c : cases) {
    std::vector<std::string> files;
    // Twelve files, so one sync for the batch is easy to tell apart from one sync per file.
    for (int n = 0; n < 12; ++n) files.push_back(makeFile("f" + std::to_string(n) + ".txt", "file number " + std::to_string(n)));
    // Queues the Yes that the host gives the run when it asks.
    host_.answers.push_back(core::kAnswerYes);
    // Only the difference in the global counter matters, so syncs made before the run do not
    // count.
    const std::uint64_t before = platform::contentSyncCount();
    c.run();
    EXPECT_EQ(platform::contentSyncCount() - before, 1u) << c.name;
    for (int n = 0; n < 12; ++n)
      EXPECT_TRUE(c.done("file number " + std::to_string(n), readAll(files[static_cast<std::size_t>(n)]))) << c.name << n;
    // With the tool's files removed, any entry left in the root is a temporary file the tool did
    // not clean up.
    for (const std::string& f : files) std::filesystem::remove(f);
    EXPECT_TRUE(std::filesystem::is_empty(root_)) << c.name << ": a temporary file was left";
  }
}

// A file of 8 MiB with text at its start, at 4 MiB and at its end, holes between.
TEST_F(ContentsBatchTest, ReplaceAndAppendKeepTheHolesOfASparseFile) {
  // 8 << 20 is 8388608 bytes.
  const std::uint64_t size = std::uint64_t{8} << 20;
  const std::string head = "a sparse file with a needle before its first hole\n", middle = "needle", tail = "end";
  const std::string file = root_ + "sparse.txt";
  // The head has its "needle" replaced by the given text. The pieces sit at offset 0, at 4194304
  // and at 8388605, which is the size less the three bytes of the tail.
  const auto piecesWith = [&](const std::string& needle) {
    std::string h = head;
    h.replace(h.find("needle"), 6, needle);
    return std::vector<std::pair<std::uint64_t, std::string>>{
        {0, h}, {std::uint64_t{4} << 20, needle}, {size - tail.size(), tail}};
  };
  const auto make = [&] { return platform::testing::makeSparseFile(file, size, piecesWith(middle)); };
  ASSERT_TRUE(make());
  // A file with holes allocates a few blocks, far below 1 MiB. More than that means this file
  // system filled the holes itself.
  if (platform::testing::allocatedBytes(file) > (std::int64_t{1} << 20)) GTEST_SKIP() << "this file system keeps no holes";
  const auto contents = [&](const std::string& needle) { return platform::testing::sparseText(size, piecesWith(needle)); };
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"replace",
       [&] {
         (void)text::runReplace(pipe_, form_, {{.search = "needle", .replacement = "pin!!!", .exactCase = true}}, {}, msg_);
       },
       contents("pin!!!")},
      {"append",
       [&] {
         host_.answers.push_back(core::kAnswerYes);
         (void)text::appendText(pipe_, form_, {.text = " and more"}, msg_);
       },
       contents("needle") + " and more"},
  };
  for (const Case& c : cases) {
    // The file is rebuilt before each case, so the append case never sees the replaced text.
    ASSERT_TRUE(make()) << c.name;
    c.run();
    EXPECT_TRUE(readAll(file) == c.expected) << c.name;
    EXPECT_LE(platform::testing::allocatedBytes(file), std::int64_t{1} << 20) << c.name << ": holes were filled";
    // The head fits in the first 4096-byte block, so the first hole must start right after it.
    EXPECT_EQ(platform::testing::firstHole(file), 4096) << c.name;
  }
}

}  // namespace
}  // namespace tools::file_ops
