// The helpers take queued paths in order, a few at a time, and never more than the window past
// the run's own place, so that what is read ahead stays bounded and the run finds it when it
// comes. A file the run reaches before a helper read it to its end the run reads itself; the
// helper that holds it gives its slot back when it sees it dropped.
//
// Why a finding may stand for the file the run looks at later: a change to a file's bytes moves
// its modification and change times, so equal times (and device, inode, size) mean no change
// since the helper looked, except for a change within the same tick of the file system's clock
// as the one before it. A file whose times lie that close to the helper's look is left to the
// run, as git treats an index entry as racy: no finding is kept for it.
#include "tools/text/find_read_ahead.h"

#include "core/contents_rewrite.h"
#include "core/folder_structure.h"
#include "platform/step_scope.h"
#include "platform/file_head.h"
#include "tools/text/find_run.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace tools::text {

namespace {

// Times within this of the helper's look may hide a later change in the same tick. File systems
// that keep whole seconds (or two, as FAT) need more than those that keep nanoseconds, whose
// clock moves in ticks of a few milliseconds.
bool tooRecent(const struct stat& st) {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const bool coarse = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  const std::int64_t marginNs = coarse ? 3'000'000'000LL : 100'000'000LL;
  const auto ns = [](const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
  };
  return std::max(ns(st.st_mtim), ns(st.st_ctim)) >= ns(now) - marginNs;
}

// Whether folder is, or lies in, a folder of the name Windows gives its restore points' folder
// (any case). The run's walk leaves out only such a folder at the root of a volume; one elsewhere
// the run lists itself.
bool isVolumeInfo(std::string_view folder) {
  constexpr std::string_view kName = "system volume information";
  for (std::size_t from = 0; from < folder.size();) {
    const std::size_t slash = std::min(folder.find('/', from), folder.size());
    const std::string_view part = folder.substr(from, slash - from);
    if (part.size() == kName.size() &&
        std::equal(part.begin(), part.end(), kName.begin(), [](char a, char b) { return (a | 0x20) == b || a == b; }))
      return true;
    from = slash + 1;
  }
  return false;
}

}  // namespace

ReadAhead::ReadAhead(Limits limits, const ContentMatcher& matcher) : limits_(limits), matcher_(matcher) {}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(lock_);
    stop_ = true;
    stopping_.store(true);
    active_.store(std::numeric_limits<int>::max());  // the helpers not needed yet come to see stop_
  }
  work_.notify_all();
  activated_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ReadAhead::start(const std::string& root, Plan plan) {
  if (!threads_.empty() || root_) return;
  root_.emplace(root);
  rootPath_ = core::withTrailingSlash(root);
  // Without the run's folder no path can be reached safely: every file is left to the run.
  if (root_->error() != 0) return;
  plan_ = std::move(plan);
  active_.store(std::max(limits_.helpers, 0));
  for (int i = 0; i < std::max(limits_.helpersOnDisk, active_.load()); ++i)
    threads_.emplace_back([this, i] { helper(i); });
  if (plan_.list && plan_.opens) threads_.emplace_back([this] { walker(); });
}

ReadAhead::Slot* ReadAhead::newSlot() {
  if (free_.empty()) return &pool_.emplace_back();
  Slot* slot = free_.back();
  free_.pop_back();
  return slot;
}

void ReadAhead::release(Slot* slot) {
  slot->finding.reset();
  free_.push_back(slot);
}

void ReadAhead::queueOne(const std::string& folder, std::size_t place, const std::string& name) {
  Slot* slot = newSlot();
  slot->path.assign(folder).append(name);
  slot->folder = place;
  slot->state.store(State::Queued, std::memory_order_relaxed);
  slot->queued = true;
  slots_.push_back(slot);
}

void ReadAhead::queue(const std::string& folder, std::size_t place, const std::vector<std::string>& names) {
  for (const std::string& name : names) queueOne(folder, place, name);
}

void ReadAhead::queue(const std::string& folder, std::size_t place, const std::vector<core::ListEntry>& entries) {
  for (const core::ListEntry& e : entries)
    if (plan_.opens(e)) queueOne(folder, place, e.name);
}

std::size_t ReadAhead::placeOf(const std::string& folder) const {
  for (std::size_t k = runAt_; k < folders_.size(); ++k)
    if (folders_[k] == folder) return k;
  return kNoFolder;
}

bool ReadAhead::wantsListing() {
  if (nextToList_ >= folders_.size()) return false;
  // Room: twice the window of files, and a window of folders, listed and not yet taken.
  if (slots_.size() >= 2 * limits_.window || listings_.size() + made_.size() >= limits_.window) return false;
  return nextQueued() == nullptr || slots_.size() < passed_ + limits_.window / 2;
}

void ReadAhead::queueMade() {
  for (auto at = made_.begin(); at != made_.end() && at->first <= nextToQueue_; at = made_.erase(at)) {
    if (at->first < nextToQueue_) continue;  // dropped: the run came there first
    if (std::optional<Listing>& listing = at->second) {
      queue(folders_[listing->place], listing->place, listing->entries);
      listings_.push_back(std::move(*listing));
    }
    ++nextToQueue_;
  }
}

void ReadAhead::dropBefore(std::size_t place) {
  std::size_t before = 0;
  while (before < slots_.size() && (slots_[before]->folder < place || slots_[before]->folder == kNoFolder)) ++before;
  drop(before);
  while (!listings_.empty() && listings_.front().place < place) listings_.pop_front();
  // Listings still being made before it are no longer waited for.
  if (nextToQueue_ < place && place <= nextToList_) {
    nextToQueue_ = place;
    queueMade();
  }
}

bool ReadAhead::takeListing(const std::string& folder, std::size_t place, const platform::FileIdentity& walked,
                            std::vector<core::ListEntry>& entries) {
  if (!plan_.list || !plan_.opens || threads_.empty()) return false;  // no walk beside the run
  bool wake = false;
  {
    const std::lock_guard lock(lock_);
    dropPassed();
    const std::size_t at = placeOf(folder);
    if (at == kNoFolder) {
      // Not walked yet: when the walk is behind the run's, everything queued lies before this
      // folder, and the helpers go on from the folder after it once the walk comes there.
      if (!walked_ && folders_.size() <= place) {
        drop(slots_.size());
        listings_.clear();
        made_.clear();
        runAt_ = folders_.size();
        nextToList_ = nextToQueue_ = place + 1;
      }
      return false;
    }
    dropBefore(at);
    // Not listed yet (a helper may be listing it now), or it could not be listed: the run lists
    // it itself rather than wait.
    if (listings_.empty() || listings_.front().place != at) return false;
    Listing& listed = listings_.front();
    // A folder the walk beside the run found other than the run's walk did: the run meets it
    // itself.
    if (walked.known() && listed.seen != walked) return false;
    runAt_ = at;
    entries = std::move(listed.entries);
    listings_.pop_front();
    copyNext();
    wake = worthWaking();
  }
  if (wake) work_.notify_all();
  return true;
}

void ReadAhead::enterFolder(const std::string& folder, const std::vector<std::string>& names) {
  bool wake = false;
  {
    const std::lock_guard lock(lock_);
    dropPassed();
    const std::size_t place = placeOf(folder);
    if (place == kNoFolder || place >= nextToQueue_) {
      // Not queued ahead: the run's own listing (one of it, or of a folder before it, that a
      // helper makes now is dropped).
      drop(slots_.size());  // the folders before are done with
      listings_.clear();
      if (place != kNoFolder) {
        runAt_ = place;
        nextToList_ = std::max(nextToList_, place + 1);
        nextToQueue_ = place + 1;
        queue(folder, place, names);
        queueMade();
      } else {
        queue(folder, place, names);
      }
    } else {
      runAt_ = place;
      dropBefore(place);
      if (!listings_.empty() && listings_.front().place == place) listings_.pop_front();
      std::size_t same = 0;
      while (same < slots_.size() && slots_[same]->folder == place) ++same;
      bool agree = same == names.size();
      for (std::size_t i = 0; i < same && agree; ++i)
        agree = slots_[i]->path.size() == folder.size() + names[i].size() && slots_[i]->path.ends_with(names[i]);
      if (!agree) {
        // The folder changed between the helper's look and the run's: the run's listing holds.
        drop(same);
        std::deque<Slot*> later = std::move(slots_);
        slots_.clear();
        queue(folder, place, names);
        for (Slot* slot : later) slots_.push_back(slot);
        passed_ = 0;  // queued slots now come before some that helpers took
      }
    }
    copyNext();
    wake = waiting_ > 0 && (!slots_.empty() || wantsListing());
  }
  if (wake) work_.notify_all();
}

void ReadAhead::dropPassed() {
  drop(runPassed_);
  runPassed_ = nextAt_ = 0;
  next_.clear();
}

void ReadAhead::copyNext() {
  // Enough for most folders, few enough that the helpers' window hardly shrinks meanwhile.
  constexpr std::size_t kNextCopied = 64;
  next_.assign(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(std::min(slots_.size(), kNextCopied)));
}

std::optional<AheadFinding> ReadAhead::take(std::string_view path) {
  std::optional<AheadFinding> finding;
  // Nearly always the next slot of the run's copy: the run takes it without the lock. A finding
  // made to its end is the run's; any other file the run reads itself, and marks the slot so that
  // no helper starts it (one that reads it now finishes for nothing).
  if (nextAt_ < next_.size() && next_[nextAt_]->path == path) {
    Slot* const slot = next_[nextAt_++];
    ++runPassed_;
    for (State state = slot->state.load();;) {
      if (state == State::Done) {
        finding = std::move(slot->finding);
        break;
      }
      const State mark = state == State::Queued ? State::Passed : State::Dropped;
      if (state != State::Queued && state != State::Reserved && state != State::Reading) break;
      if (slot->state.compare_exchange_weak(state, mark)) break;
    }
    return finding;
  }
  bool wake = false;
  {
    const std::lock_guard lock(lock_);
    dropPassed();
    // Nearly always the front: the run takes the paths in the order they were given.
    const auto at = std::find_if(slots_.begin(), slots_.end(), [&](const Slot* s) { return s->path == path; });
    if (at == slots_.end()) return std::nullopt;
    const std::size_t index = static_cast<std::size_t>(at - slots_.begin());
    Slot* const found = *at;
    // Only a finding made to its end: a file a helper has not started, or is reading now, the run
    // reads itself rather than wait (on a busy machine that helper may not have a processor).
    if (found->state.load() == State::Done) finding = std::move(found->finding);
    drop(index + 1);
    copyNext();
    wake = worthWaking();
  }
  if (wake) work_.notify_all();
  return finding;
}

bool ReadAhead::worthWaking() {
  if (waiting_ == 0) return false;
  // Sleeping helpers are woken once there is a quarter window of work, not for every file: each
  // wake-up may take the processor from the run for a moment.
  const std::size_t quarter = limits_.window / 4;
  return (nextQueued() != nullptr && passed_ < limits_.window - quarter) || wantsListing();
}

void ReadAhead::drop(std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    Slot* slot = slots_[i];
    slot->queued = false;
    // One a helper holds (in its batch, or reading it now; Dropped: the run came to it without
    // the lock) is the helper's to give back.
    for (State state = slot->state.load();;) {
      if (state == State::Dropped) break;
      if (state != State::Reserved && state != State::Reading) {
        release(slot);
        break;
      }
      if (slot->state.compare_exchange_weak(state, State::Dropped)) break;
    }
  }
  slots_.erase(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(count));
  passed_ -= std::min(passed_, count);
}

bool ReadAhead::settled() {
  const bool listed = (walked_ || !plan_.list) && listingNow_ == 0 && !wantsListing();
  return listed && nextQueued() == nullptr && std::none_of(slots_.begin(), slots_.end(), [](const Slot* s) {
           const State state = s->state.load();
           return state == State::Reserved || state == State::Reading;
         });
}

bool ReadAhead::waitIdle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(lock_);
  return settled_.wait_for(lock, timeout, [this] { return settled(); });
}

ReadAhead::Slot* ReadAhead::nextQueued() {
  // A slot leaves Queued for good, so the slots passed over once stay passed: each is looked at
  // about once, however often the helpers and the run ask.
  const std::size_t reach = std::min(slots_.size(), limits_.window);
  while (passed_ < reach && slots_[passed_]->state.load(std::memory_order_relaxed) != State::Queued) ++passed_;
  return passed_ < reach ? slots_[passed_] : nullptr;
}

std::size_t ReadAhead::batchSize() const {
  constexpr std::size_t kLargestBatch = 8;
  const std::size_t reach = std::min(slots_.size(), limits_.window);
  const std::size_t waiting = reach > passed_ ? reach - passed_ : 0;
  const auto helpers = static_cast<std::size_t>(std::max(active_.load(), 1));
  return std::clamp<std::size_t>(waiting / (2 * helpers), 1, kLargestBatch);
}

void ReadAhead::noteRead(bool waited) {
  const int all = std::max(limits_.helpersOnDisk, limits_.helpers);
  if (onDiskSeen_.load(std::memory_order_relaxed)) return;
  // Each read that waited counts 4, each one from memory takes 1 off: a few close together decide.
  constexpr int kAllAt = 12;
  int score = slowReads_.load(std::memory_order_relaxed);
  if (waited) score = slowReads_.fetch_add(4) + 4;
  else
    while (score > 0 && !slowReads_.compare_exchange_weak(score, score - 1)) {
    }
  if (score >= kAllAt) {
    {
      const std::lock_guard lock(lock_);
      if (stop_) return;
      onDisk_ = true;
      onDiskSeen_.store(true);
      active_.store(all);
    }
    activated_.notify_all();
  }
}

void ReadAhead::setHelpers(int count) {
  const int all = std::max(limits_.helpersOnDisk, limits_.helpers);
  {
    const std::lock_guard lock(lock_);
    if (stop_ || onDisk_) return;
    active_.store(std::clamp(count, 0, all));
  }
  activated_.notify_all();
}

void ReadAhead::helper(int index) {
  // Every folder and file this helper opens is reached from the run's start folder one name at a
  // time, never through a link: a folder swapped for one after the walk leads nowhere. Its opens
  // and closes, thousands a second, go to a table of descriptors of its own: in the process's
  // table each would take the lock the run's own opens and closes wait on.
  (void)root_->keepOwnDescriptors();
  const platform::StepScope scope(*root_);
  ContentMatcher matcher = matcher_;
  const auto piece = std::make_unique_for_overwrite<char[]>(kFindPieceSize);
  std::vector<Slot*> batch, giveBack;
  std::unique_lock lock(lock_);
  for (;;) {
    // A slot still queued (the run marked it without the lock) the run's drop gives back.
    for (Slot* slot : giveBack)
      if (slot->queued) slot->state.store(State::Passed);
      else release(slot);
    giveBack.clear();
    if (stop_) return;
    // Not needed yet: only once the files come from the disk (or the run ends).
    if (index >= active_.load()) {
      activated_.wait(lock);
      continue;
    }
    if (wantsListing()) {
      const std::size_t place = nextToList_++;
      const platform::FileIdentity identity = seen_[place];
      ++listingNow_;
      lock.unlock();
      listFolder(place, identity);
      lock.lock();
      continue;
    }
    batch.clear();
    for (const std::size_t want = batchSize(); batch.size() < want;) {
      Slot* next = nextQueued();
      if (next == nullptr) break;
      // The run may pass a queued slot at any moment, without the lock.
      State queued = State::Queued;
      if (next->state.compare_exchange_strong(queued, State::Reserved)) batch.push_back(next);
    }
    if (batch.empty()) {
      settled_.notify_all();
      ++waiting_;
      work_.wait(lock);
      --waiting_;
      continue;
    }
    lock.unlock();
    for (Slot* slot : batch) {
      // The run may have come to it first: then it is the run's to read, and this helper's to
      // give back. When the run ends, the rest of the batch is left as it is.
      State state = State::Reserved;
      if (stopping_.load(std::memory_order_relaxed)) break;
      if (!slot->state.compare_exchange_strong(state, State::Reading)) {
        giveBack.push_back(slot);
        continue;
      }
      // A path outside the run's folder is the run's own to reach.
      if (slot->path.starts_with(scope.root())) slot->finding = judge(slot->path, matcher, piece.get());
      state = State::Reading;
      if (!slot->state.compare_exchange_strong(state, State::Done)) giveBack.push_back(slot);  // dropped meanwhile
    }
    lock.lock();
  }
}

void ReadAhead::listFolder(std::size_t place, const platform::FileIdentity& seen) {
  std::string folder;
  {
    const std::lock_guard lock(lock_);
    folder = folders_[place];
  }
  std::vector<core::ListEntry> entries;
  // The restore points Windows keeps at the root of a volume are never a run's business (the
  // run's walk leaves them out): neither they nor anything below them is listed here.
  const bool listed = seen.known() && !isVolumeInfo(folder) && plan_.list(folder, entries);
  bool wake = false;
  {
    const std::lock_guard lock(lock_);
    --listingNow_;
    if (place >= nextToQueue_) {  // else dropped: the run came to it, or past it, first
      made_[place] = listed ? std::optional<Listing>(Listing{place, seen, std::move(entries)}) : std::nullopt;
      queueMade();
    }
    wake = worthWaking();
  }
  if (wake) work_.notify_all();
  settled_.notify_all();
}

void ReadAhead::walker() {
  // The folders are reached as the run's walk reaches them: from the run's start folder, each
  // found folder through its parent, never through a link. The helpers list them.
  (void)root_->keepOwnDescriptors();
  platform::StepScope scope(*root_);
  const auto found = [&](const std::string& folder, const platform::FileIdentity& id) {
    bool wake = false;
    {
      const std::lock_guard lock(lock_);
      if (stop_) return false;
      folders_.push_back(core::withTrailingSlash(folder));
      seen_.push_back(id);
      wake = waiting_ > 0 && wantsListing();
    }
    if (wake) work_.notify_all();
    return true;
  };
  std::vector<std::string> walk{rootPath_};
  if (plan_.subfolders) {
    // The walk comes to each folder before it reads it: the folder before, read by now, is
    // handed on then, with the identity the walk found.
    std::vector<platform::FileIdentity> seen;
    core::ExpandOptions options;
    options.includeHidden = plan_.hidden;
    options.identities = &seen;
    options.tickEvery = 1;
    std::size_t next = 0;
    options.tick = [&](const std::string&) {
      if (next > 0 && !found(walk[next - 1], seen[next - 1])) return false;
      ++next;
      return true;
    };
    if (!core::expandFolderTree(walk, options).cancelled && next > 0) (void)found(walk[next - 1], seen[next - 1]);
  } else {
    int error = 0;
    const platform::FileIdentity id = scope.identityOf(rootPath_, error);
    (void)found(rootPath_, id);
  }
  {
    const std::lock_guard lock(lock_);
    walked_ = true;
  }
  settled_.notify_all();
}

std::optional<AheadFinding> ReadAhead::judge(const std::string& path, ContentMatcher& matcher, char* piece) {
  platform::FileHead head;
  platform::HeldFile file;
  if (platform::openAndReadHead(path, platform::OpenAccess::Read, 0, head, &file, platform::TypeCheck::Listed) != 0)
    return std::nullopt;
  const struct stat* seen = file.seen();
  if (seen == nullptr) return std::nullopt;
  if (head.size > limits_.largestFile) {
    (void)file.prefetch(std::min(limits_.bytesPerFile, head.size));
    return std::nullopt;
  }
  if (tooRecent(*seen)) return std::nullopt;
  AheadFinding finding{.version = platform::versionOf(*seen)};
  const core::PiecePlan plan = core::planPieces(head.size, kFindPieceSize);
  matcher.begin();
  for (std::uint64_t k = 1; k <= plan.count; ++k) {
    const std::size_t want = k == plan.count ? static_cast<std::size_t>(plan.lastLength) : kFindPieceSize;
    std::size_t got = 0;
    // A read that fails or comes short is the run's to meet and report.
    bool waited = false;
    if (file.read((k - 1) * kFindPieceSize, want, piece, got, k == 1 ? &waited : nullptr) != 0 || got < want)
      return std::nullopt;
    if (k == 1) noteRead(waited);
    if (matcher.feed(std::string_view(piece, got))) {
      finding.matchedInPiece = k;
      break;
    }
  }
  return finding;
}

}  // namespace tools::text
