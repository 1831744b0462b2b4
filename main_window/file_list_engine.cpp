/*
 * Implements the engine's two fills over listFolder. fillVisible resolves the filters, lets the
 * column plan choose which details to compute and perhaps reset the sort, and hands the listing
 * back to the caller. fillJobWalk keeps its listing in job_ instead. Both record the resolved
 * pattern and the entry count, so myPattern() and listCount() describe the latest fill of either
 * kind.
 */
#include "main_window/file_list_engine.h"

#include "platform/hidden_list.h"

namespace mainwin {

void FileListEngine::setColumnWidth(int column, int twips) {
  // Columns outside 1..5 are ignored, so widths_[0] keeps its initial 0.
  if (column >= 1 && column <= 5) widths_[static_cast<std::size_t>(column)] = twips;
}

FileListEngine::VisibleFill FileListEngine::fillVisible(std::string_view folder,
                                                        ListingObserver* observer) {
  const ResolvedFilter filter = resolveFilters(filters_);
  myPattern_ = filter.myPattern;
  const ColumnPlan plan = planVisibleColumns(widths_, sort_);
  sort_ = plan.sort;
  VisibleFill fill;
  fill.sortFellBack = plan.fellBack;
  // The sort column's detail is removed from the deferrable bits because the order needs it on
  // every entry, whatever the folder's size.
  const DeferredDetails deferred{.bits = static_cast<std::uint8_t>(plan.compute & ~detailOfColumn(sort_.column))};
  fill.listing = listFolder(folder, filter, plan.compute, sort_, observer, deferred);
  // Swapping with an empty vector releases the memory of whatever part was read, not just the
  // elements.
  if (fill.listing.result == kListCancelled) std::vector<FileEntry>().swap(fill.listing.entries);
  fill.computed = fill.listing.computed;
  // Deferred is what the plan asked for minus what was computed: asking for three bits and getting
  // one leaves the other two deferred.
  fill.deferred = static_cast<std::uint8_t>(plan.compute & ~fill.computed);
  // This is 0 after a cancel, because the entries were swapped out first.
  listCount_ = static_cast<long>(fill.listing.entries.size());
  return fill;
}

int FileListEngine::JobWalk::list(std::string& folder, std::vector<FileEntry>& entries,
                                  ListingObserver* observer) const {
  Listing l = listFolder(folder, filter, jobWalkDetails(sort), sort, observer);
  folder = l.folder;
  // Cleared before the result is checked, so a cancelled walk leaves entries empty rather than
  // holding the caller's earlier contents.
  entries.clear();
  if (l.result != kListCancelled) entries = std::move(l.entries);
  // The folder's record of the Hidden flag is no file of the user's: no tool gets it.
  std::erase_if(entries, [](const FileEntry& e) { return platform::isHiddenFileName(e.name); });
  return l.result;
}

int FileListEngine::fillJobWalk(std::string& folder, ListingObserver* observer) {
  // The walk is snapshotted through jobWalk(), the same object another thread would use, so both
  // paths list alike.
  const JobWalk walk = jobWalk();
  myPattern_ = walk.filter.myPattern;
  std::vector<FileEntry>().swap(job_);  // the last walk's entries are stale now: free them first
  const int result = walk.list(folder, job_, observer);
  listCount_ = static_cast<long>(job_.size());
  return result;
}

}  // namespace mainwin
