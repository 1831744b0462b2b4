// The encryption tool and the text appender rewrite contents a batch at a time, as the replace
// tool does: their new contents are synced once for the batch, not once a file.
#include "core/pipeline_test_support.h"
#include "core/settings.h"
#include "platform/replacement_file.h"
#include "tools/file_ops/encrypt_run.h"
#include "tools/text/append_run.h"
#include "tools/text/run_report_test_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <functional>

namespace tools::file_ops {
namespace {

using tools::text::testing::messages;

class ContentsBatchTest : public core::testing::PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    host_.realListing = true;
    pipe_.setMountProbe({.isFixedDrive = [](const std::string&) { return true; }});
    core::saveSet("sendContent", "1");  // no copies in the trash: every new file needs its sync
  }
  const core::MessageTable msg_ = messages(13, {});
};

TEST_F(ContentsBatchTest, EncryptionAndAppendSyncTheirNewContentsOnceForTheBatch) {
  const int probe = ::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool together = platform::syncfsCoversFiles(probe);
  ::close(probe);
  if (!together) GTEST_SKIP() << "this file system syncs file by file";
  struct Case {
    const char* name;
    std::function<void()> run;
    std::function<bool(const std::string& before, const std::string& after)> done;
  };
  const std::vector<Case> cases = {
      {"encrypt", [&] { (void)encryptFiles(pipe_, form_, {.typedKey = "Secret"}, msg_); },
       [](const std::string& before, const std::string& after) { return after.size() == before.size() && after != before; }},
      {"append", [&] { (void)text::appendText(pipe_, form_, {.text = " and more"}, msg_); },
       [](const std::string& before, const std::string& after) { return after == before + " and more"; }},
  };
  for (const Case& c : cases) {
    std::vector<std::string> files;
    for (int n = 0; n < 12; ++n) files.push_back(makeFile("f" + std::to_string(n) + ".txt", "file number " + std::to_string(n)));
    host_.answers.push_back(core::kAnswerYes);
    const std::uint64_t before = platform::contentSyncCount();
    c.run();
    EXPECT_EQ(platform::contentSyncCount() - before, 1u) << c.name;
    for (int n = 0; n < 12; ++n)
      EXPECT_TRUE(c.done("file number " + std::to_string(n), readAll(files[static_cast<std::size_t>(n)]))) << c.name << n;
    for (const std::string& f : files) std::filesystem::remove(f);
    EXPECT_TRUE(std::filesystem::is_empty(root_)) << c.name << ": a temporary file was left";
  }
}

}  // namespace
}  // namespace tools::file_ops
