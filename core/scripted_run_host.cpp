/*
 * Fills in the parts of ScriptedRunHost that do more than record a call: closing the progress
 * window, answering questions from the script, arming Cancel or Skip by yield count, and listing
 * folders. updateFiles looks at forcedResults first, then lists either the real folder from disk
 * or the matching fakeFolders entry. The result goes into entries_, which listViewRoot and
 * listCount read back. jobListing hands threads the same disk listing without going through
 * entries_.
 */
#include "core/scripted_run_host.h"

#include "core/file_paths.h"
#include "core/name_key.h"
#include "platform/dir_listing.h"
#include "platform/hidden_list.h"

#include <algorithm>
#include <unordered_set>

namespace core {

void ScriptedRunHost::hideProgress(ToolForm* owner, bool reEnableOwner) {
  progressShown = false;
  ownerReEnabled = reEnableOwner;
  // formEnabled is set only when the owner is re-enabled; otherwise its last value stays.
  if (reEnableOwner) formEnabled[owner] = true;
}

RespondAnswer ScriptedRunHost::respond(ToolForm* caller, std::string_view style, const std::string& message,
                                       std::string_view title) {
  questions.push_back({caller, std::string(style), message, std::string(title)});
  // The question is recorded even when defaultAnswer is used.
  if (answers.empty()) return defaultAnswer;
  const RespondAnswer answer = answers.front();
  answers.pop_front();
  return answer;
}

void ScriptedRunHost::doEvents() {
  ++yields;
  // cancelAt_ is an absolute yield count: with yields at 3, cancelAfterYields(2) sets 5, so the
  // fifth doEvents fires it. Disarming afterwards keeps a later setCancel(Running) in force.
  if (cancelAt_ != 0 && yields >= cancelAt_) {
    cancel = cancelValue_;
    cancelAt_ = 0;
  }
}

bool ScriptedRunHost::listReal(const std::string& folder, bool withHidden, std::vector<ListEntry>& entries) {
  entries.clear();
  platform::FolderReader reader;
  if (reader.open(folder) != 0) return false;
  std::vector<platform::DirName> names;
  if (reader.readNames(names) != 0) return false;
  const std::unordered_set<std::string> hidden = reader.hiddenNames();
  for (const platform::DirName& n : names) {
    // Hidden entries are skipped unless withHidden; dot-style hidden file names are always
    // skipped.
    if (!withHidden && platform::isHiddenEntry(n.name, hidden)) continue;
    if (platform::isHiddenFileName(n.name)) continue;  // as the main window's job walk
    const platform::EntryStatus st = reader.status(n.name, platform::kStatSize | platform::kStatTimes);
    // Only regular files whose status could be read are kept; links and folders are left out.
    if (!st.ok || !st.isRegular || st.isSymlink) continue;
    ListEntry e;
    e.name = n.name;
    e.size = st.size;
    e.modified = st.modified;
    if (st.hasCreated) e.created = st.created;
    if (st.readOnly) e.attributes |= kAttrReadOnly;
    entries.push_back(std::move(e));
  }
  std::string keyA, keyB;
  // keyA and keyB are buffers that nameKeyLess reuses across comparisons.
  std::sort(entries.begin(), entries.end(),
            [&](const ListEntry& a, const ListEntry& b) { return nameKeyLess(a.name, b.name, keyA, keyB); });
  return true;
}

UpdateFilesResult ScriptedRunHost::updateFiles(bool visibleList, const std::string& folder) {
  const auto forced = forcedResults.find(folder);
  // A visible refresh neither records the folder nor touches entries_.
  if (visibleList) return forced != forcedResults.end() ? forced->second : kListDone;
  listed.push_back(folder);
  // A folder reported missing leaves no entries behind from the folder listed before it.
  entries_.clear();
  // A forced result comes after the clear, so a forced kListDone leaves an empty listing.
  if (forced != forcedResults.end()) return forced->second;
  if (realListing) return listReal(folder, listHidden, entries_) ? kListDone : kListMissing;
  const auto fake = fakeFolders.find(folder);
  if (fake == fakeFolders.end()) return kListMissing;
  entries_ = fake->second;
  return kListDone;
}

JobListing ScriptedRunHost::jobListing() {
  if (!realListing) return {};
  // listHidden is captured by value and listReal is static, so the function reads no member of
  // this host.
  return [withHidden = listHidden](const std::string& folder, std::vector<ListEntry>& entries) {
    return listReal(folder, withHidden, entries);
  };
}

}  // namespace core
