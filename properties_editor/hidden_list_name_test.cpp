// Properties refuses ".hidden" as a file's new name, which is the name of the folder's list of
// hidden entries, and says so, whether that list exists or not; nothing is saved.
#include "properties_editor/save_plan.h"

#include "core/file_test_fixture.h"
#include "properties_editor/editor_fields.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Each test holds its own scoped core state, since applySave writes the wanted times into
// core::coreState() before writing them to the file.
class HiddenListNameSave : public core::testing::FileFixture {
 protected:
  core::ScopedCoreState state_;
};

TEST_F(HiddenListNameSave, TheRenameIsRefusedWithItsReason) {
  // The refusal and its reason must be the same whether or not a ".hidden" list exists in the
  // folder.
  for (const bool listThere : {false, true}) {
    SCOPED_TRACE(listThere ? "the list exists" : "no list yet");
    // Takes away the list the previous pass made, so "no list yet" really starts without one.
    std::filesystem::remove(path(".hidden"));
    if (listThere) make(".hidden", "other.txt\n");
    const std::string p = make("a.txt", "mine");
    const propedit::LoadResult loaded = propedit::loadFileProperties(p);
    ASSERT_TRUE(loaded.file) << loaded.status;
    const propedit::LoadedFile& f = *loaded.file;
    // The times go back into the boxes exactly as shown, for example "MM/DD/YYYY" from substr(0,
    // 10) and "hh:mm:ss" after the space, so timeEdit finds them unchanged and plans no time
    // write.
    const std::string mod = propedit::formatEditorTime(f.modified), acc = propedit::formatEditorTime(f.accessed);
    // Read Only is flipped on purpose: the plan then holds a read-only step after Rename, and a
    // refused rename must keep it from running.
    const propedit::EditorEdits edits{.name = ".hidden",
                                      .modifiedDate = mod.substr(0, 10),
                                      .modifiedTime = mod.substr(11),
                                      .accessedDate = acc.substr(0, 10),
                                      .accessedTime = acc.substr(11),
                                      .readOnly = !f.readOnly,
                                      .hidden = f.hidden,
                                      .archive = f.archive};
    const propedit::SaveOutcome out = propedit::applySave(f, propedit::planSave(f, edits));
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(out.renamed);
    // Both passes must give the hidden-list reason, never the generic text for a name that is
    // taken.
    EXPECT_NE(out.status.find("the name of the folder's list of hidden entries"), std::string::npos) << out.status;
    EXPECT_EQ(out.status.find("already exists"), std::string::npos) << out.status;
    EXPECT_EQ(slurp(p), "mine");
    EXPECT_EQ(propedit::loadFileProperties(p).file->readOnly, f.readOnly) << "nothing else was saved";
    EXPECT_EQ(std::filesystem::exists(path(".hidden")), listThere);
    if (listThere) {
      EXPECT_EQ(slurp(path(".hidden")), "other.txt\n");
    }
  }
}

}  // namespace
