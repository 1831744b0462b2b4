// The helpers take queued paths in order and never more than the window past the run's own
// place, so that what is read ahead stays bounded and the run finds it when it comes. A slot the
// run reached before any helper took it is claimed by the run (it reads that file itself) and
// passed over by the helpers.
//
// Why a finding may stand for the file the run opens later: a change to a file's bytes moves its
// modification and change times, so equal times (and device, inode, size) mean no change since
// the helper looked, except for a change within the same tick of the file system's clock as the
// one before it. A file whose times lie that close to the helper's look is left to the run, as
// git treats an index entry as racy: its finding is never kept.
#include "tools/text/find_read_ahead.h"

#include "core/contents_rewrite.h"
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

// A moment's wait in a spin, kind to the other hyperthread.
void pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#else
  std::this_thread::yield();
#endif
}

// Times within this of the helper's look may hide a later change in the same tick. File systems
// that keep whole seconds (or two, as FAT) need more than those that keep nanoseconds, whose
// clock moves in ticks of a few milliseconds.
bool tooRecent(const struct stat& st, const struct timespec& now) {
  const bool coarse = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
  const std::int64_t marginNs = coarse ? 3'000'000'000LL : 100'000'000LL;
  const auto ns = [](const struct timespec& t) {
    return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000LL + t.tv_nsec;
  };
  const std::int64_t latest = std::max(ns(st.st_mtim), ns(st.st_ctim));
  return latest >= ns(now) - marginNs;
}

}  // namespace

ReadAhead::ReadAhead(Limits limits, const ContentMatcher& matcher) : limits_(limits), matcher_(matcher) {}

void ReadAhead::SpinLock::lock() {
  for (int turn = 0; held_.exchange(true, std::memory_order_acquire);) {
    while (held_.load(std::memory_order_relaxed)) {
      if (++turn < 1000) pause();
      else std::this_thread::yield();  // its holder lost the processor
    }
  }
}

ReadAhead::~ReadAhead() {
  {
    const std::lock_guard lock(lock_);
    stop_ = true;
  }
  wakeAll();
  active_.store(std::numeric_limits<int>::max());  // the waiting helpers come to see stop_
  active_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void ReadAhead::start(const std::string& root, Plan plan) {
  if (!threads_.empty() || root_) return;
  root_.emplace(root);
  // Without the run's folder no path can be reached safely: every file is left to the run.
  if (root_->error() != 0) return;
  plan_ = std::move(plan);
  if (!plan_.names) plan_.folders.clear();
  active_.store(std::max(limits_.helpers, 1));
  for (int i = 0; i < std::max(limits_.helpersOnDisk, active_.load()); ++i)
    threads_.emplace_back([this, i] { helper(i); });
  if (!plan_.folders.empty()) threads_.emplace_back([this] { lister(); });
}

void ReadAhead::queue(const std::string& folder, std::size_t place, const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) {
    path.assign(folder).append(name);
    slots_.push_back(std::make_shared<Slot>(path, place));
  }
}

void ReadAhead::enterFolder(const std::string& folder, const std::vector<std::string>& names) {
  bool wake = false;
  {
    const std::lock_guard lock(lock_);
    std::size_t place = kNoFolder;
    for (std::size_t k = runAt_; k < plan_.folders.size() && place == kNoFolder; ++k)
      if (plan_.folders[k] == folder) place = k;
    if (place == kNoFolder || place >= nextToList_ || listing_ <= place) {
      // Not listed ahead: the run's own listing, and the lister goes on past this folder (a
      // listing of it, or of one before it, that it makes now is dropped).
      drop(slots_.size());  // the folders before are done with (a helper reading a file keeps its slot)
      if (place != kNoFolder) {
        runAt_ = place;
        nextToList_ = std::max(nextToList_, place + 1);
        if (listing_ <= place) listing_ = kNoFolder;
      }
      queue(folder, place, names);
    } else {
      runAt_ = place;
      std::size_t before = 0;
      while (before < slots_.size() && (slots_[before]->folder < place || slots_[before]->folder == kNoFolder))
        ++before;
      drop(before);
      std::size_t same = 0;
      while (same < slots_.size() && slots_[same]->folder == place) ++same;
      bool agree = same == names.size();
      for (std::size_t i = 0; i < same && agree; ++i)
        agree = slots_[i]->path.size() == folder.size() + names[i].size() &&
                slots_[i]->path.ends_with(names[i]);
      if (!agree) {
        // The folder changed between the lister's look and the run's: the run's listing holds.
        drop(same);
        std::deque<SlotPtr> later = std::move(slots_);
        slots_.clear();
        queue(folder, place, names);
        for (SlotPtr& slot : later) slots_.push_back(std::move(slot));
        passed_ = 0;  // queued slots now come before some that helpers took
      }
    }
    wake = (waiting_ > 0 && !slots_.empty()) || (listerWaits_ && slots_.size() < limits_.window);
  }
  if (wake) wakeAll();
}

std::optional<AheadFinding> ReadAhead::take(std::string_view path) {
  SlotPtr slot;
  bool done = false, worth = false;
  {
    const std::lock_guard lock(lock_);
    // Nearly always the front: the run takes the paths in the order they were given.
    const auto at = std::find_if(slots_.begin(), slots_.end(), [&](const SlotPtr& s) { return s->path == path; });
    if (at == slots_.end()) return std::nullopt;
    drop(static_cast<std::size_t>(at - slots_.begin()));
    State expected = State::Queued;
    if (slots_.front()->state.compare_exchange_strong(expected, State::Claimed)) {
      passed_ = std::max<std::size_t>(passed_, 1);
      return std::nullopt;  // stays, taken by none
    }
    slot = std::move(slots_.front());
    drop(1);
    // Nearly always the helper is done with it by now: whether to wake the sleeping ones is
    // decided under this same lock.
    done = slot->state.load() == State::Done;
    if (done) worth = worthWaking();
  }
  if (done) {
    if (worth) wakeAll();
    return std::move(slot->finding);
  }
  // Done, or Reading: most files take a helper microseconds, so a short spin costs less than
  // sleeping (a yield could hand the processor to another program for a whole time slice).
  for (int turn = 0; turn < 400 && slot->state.load() == State::Reading; ++turn) pause();
  if (slot->state.load() == State::Reading) {
    runWaits_.store(true);
    slot->state.wait(State::Reading);
    runWaits_.store(false);
  }
  std::optional<AheadFinding> finding = std::move(slot->finding);
  // Sleeping helpers are woken once there is a quarter window of work, not for every file: each
  // wake-up may take the processor from the run for a moment.
  {
    const std::lock_guard lock(lock_);
    worth = worthWaking();
  }
  if (worth) wakeAll();
  return finding;
}

bool ReadAhead::worthWaking() {
  if (waiting_ > 0) {
    const std::size_t quarter = limits_.window / 4;
    if (nextQueued() != nullptr && passed_ < limits_.window - quarter) return true;
  }
  return listerWaits_ && slots_.size() < limits_.window;
}

void ReadAhead::wakeAll() {
  wake_.fetch_add(1);
  wake_.notify_all();
}

void ReadAhead::drop(std::size_t count) {
  slots_.erase(slots_.begin(), slots_.begin() + static_cast<std::ptrdiff_t>(count));
  passed_ -= std::min(passed_, count);
}

bool ReadAhead::waitIdle(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    {
      const std::lock_guard lock(lock_);
      const bool listerDone = listing_ == kNoFolder && (nextToList_ >= plan_.folders.size() || listerWaits_);
      if (listerDone && nextQueued() == nullptr &&
          std::none_of(slots_.begin(), slots_.end(), [](const SlotPtr& s) { return s->state.load() == State::Reading; }))
        return true;
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

const ReadAhead::SlotPtr* ReadAhead::nextQueued() {
  // A slot leaves Queued for good, so the slots passed over once stay passed: each is looked at
  // about once, however often the helpers and the run ask.
  const std::size_t reach = std::min(slots_.size(), limits_.window);
  while (passed_ < reach && slots_[passed_]->state.load(std::memory_order_relaxed) != State::Queued) ++passed_;
  return passed_ < reach ? &slots_[passed_] : nullptr;
}

bool ReadAhead::waitedOnDisk(std::chrono::steady_clock::duration took, std::size_t bytes) {
  constexpr auto kNoticeable = std::chrono::microseconds(50);
  return took >= kNoticeable && static_cast<double>(bytes) / std::chrono::duration<double>(took).count() < 200e6;
}

void ReadAhead::noteRead(std::chrono::steady_clock::duration took, std::size_t bytes) {
  const int all = std::max(limits_.helpersOnDisk, limits_.helpers);
  if (active_.load(std::memory_order_relaxed) >= all) return;
  // Each read that waited counts 4, each fast one takes 1 off: a few close together decide.
  constexpr int kAllAt = 12;
  int score = slowReads_.load(std::memory_order_relaxed);
  if (waitedOnDisk(took, bytes)) score = slowReads_.fetch_add(4) + 4;
  else
    while (score > 0 && !slowReads_.compare_exchange_weak(score, score - 1)) {
    }
  if (score >= kAllAt) {
    active_.store(all);
    active_.notify_all();
  }
}

void ReadAhead::helper(int index) {
  // Every folder and file this helper opens is reached from the run's start folder one name at a
  // time, never through a link: a folder swapped for one after the walk leads nowhere.
  const platform::StepScope scope(*root_);
  ContentMatcher matcher = matcher_;
  const auto piece = std::make_unique_for_overwrite<char[]>(kFindPieceSize);
  for (bool slept = false;;) {
    // Not needed yet: only once the files come from the disk (or the run ends).
    if (const int active = active_.load(); index >= active) {
      active_.wait(active);
      continue;
    }
    const std::uint32_t seen = wake_.load();
    SlotPtr next;
    {
      const std::lock_guard lock(lock_);
      if (slept) --waiting_;
      slept = false;
      if (stop_) return;
      if (const SlotPtr* queued = nextQueued()) {
        next = *queued;  // kept alive while read, even if the run drops it meanwhile
        next->state.store(State::Reading);
      } else {
        ++waiting_;
        slept = true;
      }
    }
    if (slept) {
      wake_.wait(seen);  // returns at once when work came since seen was read
      continue;
    }
    // A path outside the run's folder is the run's own to reach.
    if (next->path.starts_with(scope.root())) next->finding = judge(next->path, matcher, piece.get());
    next->state.store(State::Done);
    if (runWaits_.load()) next->state.notify_all();
  }
}

void ReadAhead::lister() {
  // The folders are reached as the helpers reach the files: from the run's start folder, one
  // name at a time, never through a link.
  const platform::StepScope scope(*root_);
  std::vector<std::string> names;
  for (;;) {
    const std::uint32_t seen = wake_.load();
    std::size_t place = kNoFolder;
    {
      const std::lock_guard lock(lock_);
      listerWaits_ = false;
      if (stop_ || nextToList_ >= plan_.folders.size()) return;
      // Twice the window waits: enough for the helpers until the run takes half of it.
      if (slots_.size() >= 2 * limits_.window) listerWaits_ = true;
      else listing_ = place = nextToList_++;
    }
    if (place == kNoFolder) {
      wake_.wait(seen);
      continue;
    }
    const std::string& folder = plan_.folders[place];
    const bool listed = folder.starts_with(scope.root()) && plan_.names(folder, names);
    bool wake = false;
    {
      const std::lock_guard lock(lock_);
      // Dropped when the run came to this folder (or past it) first.
      if (listing_ == place && listed) queue(folder, place, names);
      listing_ = kNoFolder;
      wake = waiting_ > 0 && !names.empty();
    }
    if (wake) wakeAll();
  }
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
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  if (tooRecent(*seen, now)) return std::nullopt;
  AheadFinding finding{.version = platform::versionOf(*seen)};
  const core::PiecePlan plan = core::planPieces(head.size, kFindPieceSize);
  matcher.begin();
  for (std::uint64_t k = 1; k <= plan.count; ++k) {
    const std::size_t want = k == plan.count ? static_cast<std::size_t>(plan.lastLength) : kFindPieceSize;
    std::size_t got = 0;
    // A read that fails or comes short is the run's to meet and report.
    const auto before = std::chrono::steady_clock::now();
    if (file.read((k - 1) * kFindPieceSize, want, piece, got) != 0 || got < want) return std::nullopt;
    if (k == 1) noteRead(std::chrono::steady_clock::now() - before, got);
    if (matcher.feed(std::string_view(piece, got))) {
      finding.matchedInPiece = k;
      break;
    }
  }
  return finding;
}

}  // namespace tools::text
