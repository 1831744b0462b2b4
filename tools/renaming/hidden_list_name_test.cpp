// A new name ".hidden" is the name of the folder's list of hidden entries, which nothing may take:
// the rename run, the case changer and the trimmer refuse it and say so, whether that list exists
// or not, rather than calling the name taken by a file or folder.
#include "tools/renaming/case_run.h"
#include "tools/renaming/case_trim_test_support.h"
#include "tools/renaming/rename_test_support.h"
#include "tools/renaming/trim_run.h"

#include <gtest/gtest.h>

namespace {

using tools::CaseMode;
using tools::CaseStyle;
using tools::TrimMode;
using tools::TrimWhere;

constexpr const char* kReason = " ({172})";

class HiddenListNameTest : public tools::testing::ToolRunTest {};

TEST_F(HiddenListNameTest, TheCaseChangerAndTheTrimmerSayWhyTheNameIsRefused) {
  host_.listHidden = true;
  for (const bool listThere : {false, true}) {
    SCOPED_TRACE(listThere ? "the list exists" : "no list yet");
    std::filesystem::remove(root_ + ".hidden");
    if (listThere) makeFile(".hidden", "a.txt\n");
    makeFile(".HIDDEN", "upper");
    ASSERT_TRUE(tools::runCaseChanger(pipe_, form_,
                                      {.mode = CaseMode::Files,
                                       .styles = {.name = CaseStyle::Lower, .extension = CaseStyle::Lower},
                                       .withHidden = true},
                                      msg_));
    EXPECT_NE(report().find("{83}{81}: " + root_ + ".HIDDEN{84}" + root_ + ".hidden" + kReason), std::string::npos)
        << report();
    EXPECT_EQ(report().find("({146})"), std::string::npos) << report();
    EXPECT_EQ(readAll(root_ + ".HIDDEN"), "upper");
    std::filesystem::remove(root_ + ".HIDDEN");

    makeFile("x.hidden", "x");
    ASSERT_TRUE(tools::runTrimmer(pipe_, form_,
                                  {.mode = TrimMode::Files, .count = 1, .where = TrimWhere::Start,
                                   .includeExtension = true, .withHidden = true},
                                  msg_));
    EXPECT_NE(report().find("{83}{81}: " + root_ + "x.hidden{84}" + root_ + ".hidden" + kReason), std::string::npos)
        << report();
    EXPECT_EQ(readAll(root_ + "x.hidden"), "x");
    std::filesystem::remove(root_ + "x.hidden");

    EXPECT_EQ(std::filesystem::exists(root_ + ".hidden"), listThere);
    if (listThere) {
      EXPECT_EQ(readAll(root_ + ".hidden"), "a.txt\n");
    }
  }
}

class HiddenListRenameTest : public tools::ren::testing::RenameTest {};

TEST_F(HiddenListRenameTest, TheRenameRunSaysWhyTheNameIsRefused) {
  makeFile("a.txt", "a");
  EXPECT_EQ(run({.startRule = ".hidden"}).renamed, 0);
  EXPECT_NE(shown().find(root_ + "a.txt{17}" + root_ + ".hidden" + kReason), std::string::npos) << shown();
  EXPECT_EQ(namesIn(), std::vector<std::string>{"a.txt"});
}

}  // namespace
