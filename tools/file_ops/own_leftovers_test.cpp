// Every tool over a tree that holds a leftover of the program (a temporary file a killed run left)
// beside files of the user's that merely have a temporary file's name: a tool that writes removes
// the leftover and nothing else; a tool that only reads removes neither.
#include "core/settings.h"
#include "platform/own_temporary.h"
#include "platform/own_temporary_test_support.h"
#include "tools/file_ops/attrib_run.h"
#include "tools/file_ops/batch_job.h"
#include "tools/file_ops/copy_run.h"
#include "tools/file_ops/date_run.h"
#include "tools/file_ops/delete_run.h"
#include "tools/file_ops/delete_test_support.h"
#include "tools/file_ops/dupes_run.h"
#include "tools/file_ops/encrypt_run.h"
#include "tools/file_ops/join_run.h"
#include "tools/file_ops/split_run.h"
#include "tools/text/append_run.h"
#include "tools/text/extract_run.h"
#include "tools/text/extract_setup.h"
#include "tools/text/find_run.h"
#include "tools/text/list_run.h"
#include "tools/text/replace_run.h"

#include <algorithm>
#include <filesystem>
#include <functional>

#include <sys/xattr.h>

namespace tools::file_ops {
namespace {

namespace fs = std::filesystem;

core::MessageTable placeholderMessages() {
  std::vector<std::string> texts;
  for (int n = 1; n <= 100; ++n) texts.push_back("[" + std::to_string(n) + "]");
  return core::MessageTable(std::move(texts));
}

struct ToolRow {
  const char* name;
  bool writes;
  std::function<void()> run;
};

class OwnLeftovers : public testing::DeleteTest {
 protected:
  void SetUp() override {
    DeleteTest::SetUp();
    if (const std::string why = platform::testing::userXattrsMissing(root_); !why.empty()) GTEST_SKIP() << why;
    core::saveSet("sendContent", "1");
    core::saveSet("sendDeleted", "1");
  }
  // The tree every tool runs over: files to work on, the user's look-alikes, and leftovers of the
  // program in the start folder and below it. Returns the leftovers.
  std::vector<std::string> makeTree() {
    fs::remove_all(root_);
    makeDir("sub");
    makeFile("a.txt", std::string(100, 'a') + " word\r\n");
    makeFile("sub/b.txt", std::string(100, 'a') + " word\r\n");
    makeFile(platform::testing::kLookAlike, "the user's");
    makeFile("sub/.diary.vdk20261211", "the user's too");
    return {platform::testing::abandonedTemporary(root_ + "a.txt"),
            platform::testing::abandonedTemporary(root_ + "sub/b.txt")};
  }
  void check(const ToolRow& row) {
    const std::vector<std::string> leftovers = makeTree();
    for (const std::string& l : leftovers) ASSERT_FALSE(l.empty());
    host_.results.clear();
    row.run();
    for (const std::string& l : leftovers) EXPECT_EQ(fs::exists(l), !row.writes) << row.name << ": " << l << "\n" << report();
    EXPECT_EQ(readAll(root_ + platform::testing::kLookAlike), "the user's") << row.name << "\n" << report();
    EXPECT_EQ(readAll(root_ + "sub/.diary.vdk20261211"), "the user's too") << row.name << "\n" << report();
    // A file under its real name carries nothing of ours, whatever wrote it.
    std::vector<std::string> carrying = marked();
    std::erase_if(carrying, [&](const std::string& p) { return std::find(leftovers.begin(), leftovers.end(), p) != leftovers.end(); });
    EXPECT_EQ(carrying, std::vector<std::string>{}) << row.name;
  }
  // Every tool, each over the tree with subfolders, with or without hidden files.
  std::vector<ToolRow> tools(bool hidden) {
    const std::string job = base_ + "temp/job.sh";
    return {
        {"find", false, [=, this] { (void)text::findWords(pipe_, form_, {.text = "word", .withSubfolders = true, .withHidden = hidden}, msg_); }},
        {"list", false, [=, this] { (void)text::listFiles(pipe_, form_, {.withSubfolders = true, .withHidden = hidden}, msg_); }},
        {"extract", false,
         [=, this] {
           const text::ExtractPlan plan = text::prepareExtract({.validChars = "abcdefghijklmnopqrstuvwxyz"}, msg_);
           (void)text::runExtract(pipe_, form_, plan.setup, msg_, {.withSubfolders = true, .withHidden = hidden});
         }},
        {"dupes_list", false,
         [=, this] { (void)findDuplicates(pipe_, form_, {.mode = DupesMode::ListByContents, .withSubfolders = true, .withHidden = hidden}, msg_); }},
        {"batch_compile", false,
         [=, this] {
           (void)compileBatchJob(pipe_, form_,
                                 {.code = {.templates = {.head = "H", .file = "f <myDosFile>\r\n"}},
                                  .withSubfolders = true, .withHidden = hidden, .startFolder = root_, .jobPath = job, .pattern = "*"},
                                 msg_);
         }},
        {"append", true,
         [=, this] { (void)text::appendText(pipe_, form_, {.text = "more", .withSubfolders = true, .withHidden = hidden}, msg_); }},
        {"replace", true,
         [=, this] {
           (void)text::runReplace(pipe_, form_, {{.search = "word", .replacement = "w"}}, {.withSubfolders = true, .withHidden = hidden}, msg_);
         }},
        {"attributes", true,
         [=, this] { (void)runAttributes(pipe_, form_, {.archive = AttribChange::Set, .withSubfolders = true, .withHidden = hidden}, msg_); }},
        {"dates", true,
         [=, this] {
           DateOptions options{.withSubfolders = true, .withHidden = hidden};
           options.change.modifiedDate = {.ticked = true, .text = "02/03/2004"};
           (void)runDates(pipe_, form_, options, msg_);
         }},
        {"encrypt", true,
         [=, this] { (void)encryptFiles(pipe_, form_, {.typedKey = "Leftover4Key", .withSubfolders = true, .withHidden = hidden}, msg_); }},
        {"split", true, [=, this] { (void)splitFiles(pipe_, form_, {.pieceSize = 40, .withSubfolders = true, .withHidden = hidden}, msg_); }},
        {"join", true,
         [=, this] {
           (void)joinFiles(pipe_, form_, {.mode = JoinMode::AllFiles, .allFilesName = "all.out", .withSubfolders = true, .withHidden = hidden},
                           msg_);
         }},
        {"copy", true,
         [=, this] {
           (void)runCopyJob(pipe_, form_, {.pattern = base_ + "out/<FileExtension>", .withSubfolders = true, .withHidden = hidden,
                                           .mainFolder = root_},
                            msg_);
         }},
        {"dupes_delete", true,
         [=, this] { (void)findDuplicates(pipe_, form_, {.mode = DupesMode::DeleteByContents, .withSubfolders = true, .withHidden = hidden}, msg_); }},
        {"delete", true,
         [=, this] { (void)deleteStart(pipe_, form_, {.folder = root_, .withSubfolders = true, .withHidden = hidden, .pattern = "*"}, msg_); }},
    };
  }
  // The files below base_ (the tree, the copies, the trash, the journals and settings) that carry
  // the mark of a temporary.
  std::vector<std::string> marked() const {
    std::vector<std::string> out;
    for (auto it = fs::recursive_directory_iterator(base_); it != fs::recursive_directory_iterator(); ++it) {
      char value[256];
      if (it->is_regular_file() && ::getxattr(it->path().c_str(), platform::kTemporaryXattr, value, sizeof value) >= 0)
        out.push_back(it->path().string());
    }
    return out;
  }
  const core::MessageTable msg_ = placeholderMessages();
};

// The tools run with subfolders and without hidden files: the sweep does not depend on what the
// list shows, and the user's look-alikes are no files the tools were asked to work on.
TEST_F(OwnLeftovers, WritingToolsRemoveOnlyTheLeftoverAndReadingToolsNothing) {
  for (const ToolRow& row : tools(false)) check(row);
}

// A look-alike of the user's that a contents tool rewrote (hidden files shown) is the user's file
// under its real name: it carries no mark, and the next run of every tool leaves it.
TEST_F(OwnLeftovers, ALookAlikeAContentsToolRewroteSurvivesEveryTool) {
  const std::vector<ToolRow> withHidden = tools(true);
  for (const char* contentsTool : {"append", "replace", "encrypt"}) {
    const auto rewrite = std::find_if(withHidden.begin(), withHidden.end(),
                                      [&](const ToolRow& r) { return std::string(r.name) == contentsTool; });
    ASSERT_NE(rewrite, withHidden.end());
    for (const ToolRow& next : tools(false)) {
      fs::remove_all(base_ + "out");
      (void)makeTree();
      const std::string lookAlike = root_ + platform::testing::kLookAlike;
      makeFile(platform::testing::kLookAlike, "the user's word\r\n");
      host_.listHidden = true;
      rewrite->run();
      host_.listHidden = false;
      const std::string rewritten = readAll(lookAlike);
      ASSERT_NE(rewritten, "the user's word\r\n") << contentsTool << " did not rewrite it\n" << report();
      // The leftovers went with the run; nothing else carries the mark.
      EXPECT_EQ(marked(), std::vector<std::string>{}) << contentsTool;
      next.run();
      EXPECT_EQ(readAll(lookAlike), rewritten) << contentsTool << ", then " << next.name << "\n" << report();
    }
  }
}

}  // namespace
}  // namespace tools::file_ops
