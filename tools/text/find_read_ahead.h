// Reading the word finder's next files ahead of its run: a few helper threads open the files the
// run will come to, in the run's order and at most a window of files ahead of it, read each whole
// and search it with their own copy of the run's matcher, and keep what they found with the
// version of the file they read (device, inode, size, modification and change times). The window
// thread takes those findings in its own order, and uses one only when its own look at the file
// finds the very file the helper read, unchanged since (Pipeline::checkFileUsable's seenAhead);
// otherwise it opens and reads the file itself, as without helpers. So results, their order, the
// messages and Cancel never depend on the helpers.
// The helpers read only files of the run's listings: a listing has the main window's filters and
// sort applied, and a file the filters leave out is not one a finder may open. The run hands over
// each folder's listing as it enters the folder; with a plan (the run's folders in its order and
// the job walk's own listing, which any thread may call) a lister thread lists the next folders
// ahead of the run, so that the helpers go on into them instead of waiting at every folder. The
// run's own listing of a folder still decides: where it differs from the lister's, the lister's
// files of that folder are dropped.
//
//   ReadAhead ahead({.helpers = 3}, matcher);
//   ahead.start("/home/me/tree/", {.folders = runFolders, .names = listNames});
//   ahead.enterFolder(folder, {"a.txt", "b.txt"});       // as the run lists them
//   std::optional<AheadFinding> f = ahead.take(folder + "a.txt");   // the run is at a.txt now
//   if (f) pipe.checkFileUsable(path, {..., .seenAhead = &f->version}) ...
//
// ---- contract ----
// Files are opened only for reading, only below the run's start folder and only through it: each
// helper (and the lister) reaches the folders and the file from that folder's descriptor one name
// at a time, never through a link anywhere in the path (platform/step_scope.h); a path elsewhere,
// a link and anything but a regular file are left to the run, a FIFO never waited on. Each file is
// closed before the next one. Memory is bounded: the names of the folders listed ahead (the
// lister stops once twice the window of files waits), a window of findings (a few words each) and
// one piece buffer per helper; a file larger than Limits::largestFile is only asked into memory
// (its first bytesPerFile), never searched by a helper. The destructor stops the threads (each
// finishes at most the file or listing it is at) and joins them: nothing outlives the object.
// Every member is called from one thread (the run's).
#pragma once

#include "platform/fs.h"
#include "platform/step_scope.h"
#include "tools/text/find_search.h"

#include <chrono>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace tools::text {

// What a helper found in one file it read whole, and which file that was.
struct AheadFinding {
  platform::FileVersion version;
  // The 1-based piece (of kFindPieceSize bytes) in which the file matched; 0: it did not.
  std::uint64_t matchedInPiece = 0;
};

class ReadAhead {
 public:
  struct Limits {
    int helpers = 3;        // reading ahead while the files come from memory
    int helpersOnDisk = 0;  // in all, once the helpers' reads wait on the disk (at least helpers)
    std::size_t window = 64;               // files ahead of the run at most
    std::uint64_t largestFile = 16 << 20;  // larger files are left to the run
    std::uint64_t bytesPerFile = 1 << 20;  // what is asked into memory of such a file
  };

  // The run's folders ahead of time, for the lister.
  struct Plan {
    std::vector<std::string> folders;  // in the run's order, below the start folder, ending "/"
    // The names of the files the run will take from folder, in its order, as the run's own
    // listing would give them; false when the folder cannot be listed. Called on the lister's
    // thread, through its scope.
    std::function<bool(const std::string& folder, std::vector<std::string>& names)> names;
  };

  // matcher: the run's, before its first file; each helper searches with its own copy.
  ReadAhead(Limits limits, const ContentMatcher& matcher);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Opens root (the run's start folder) once, through the calling thread's StepScope that holds
  // it (else by its path, as a scope would), and starts the helpers (none work before), and the
  // lister when plan names folders and has a listing. When root cannot be opened no thread
  // starts, and take() gives nothing. Called once.
  void start(const std::string& root, Plan plan = {});
  // The run enters folder (below root, ending "/") and will take the files names, in this
  // order, as its listing has them: the paths of the folders before are done with, and what the
  // lister queued for folder stays only where it is names, in this order.
  void enterFolder(const std::string& folder, const std::vector<std::string>& names);
  // The run has come to path: the paths before it are done with. Returns a helper's finding for
  // it: at once when one is there, after waiting when a helper is reading it now (a file of at
  // most largestFile), and nothing when path is not known, not read yet (no helper will take it
  // then), larger than largestFile, not a regular file reached below root without a link,
  // unreadable, or changed so recently that a change since the helper's look could not show in
  // its times (the run then reads the file itself).
  [[nodiscard]] std::optional<AheadFinding> take(std::string_view path);
  // Whether a read of bytes that took this long waited on the disk (or lost the processor): slower
  // than memory, under 200 MB/s, and long enough to notice. A few such reads close together
  // tell that the files come from the disk.
  [[nodiscard]] static bool waitedOnDisk(std::chrono::steady_clock::duration took, std::size_t bytes);
  // Waits until the helpers have read every path in the window and the lister is done or has
  // enough listed, or timeout passed (tests): whether they had.
  [[nodiscard]] bool waitIdle(std::chrono::milliseconds timeout);

  // ---- implementation details past this point ----
 private:
  enum class State : std::uint8_t { Queued, Reading, Done, Claimed };
  static constexpr std::size_t kNoFolder = static_cast<std::size_t>(-1);
  struct Slot {
    Slot(std::string p, std::size_t f) : path(std::move(p)), folder(f) {}
    const std::string path;
    const std::size_t folder;  // its folder's place in the plan, kNoFolder outside it
    // Queued -> Reading (a helper, under the lock) -> Done (the helper, finding written first);
    // Queued -> Claimed (the run, under the lock: it reads the file itself).
    std::atomic<State> state{State::Queued};
    std::optional<AheadFinding> finding;
  };
  using SlotPtr = std::shared_ptr<Slot>;  // a helper reading it keeps it, even once dropped

  // The lock of the queue: held for a few hundred nanoseconds at a time, by the run once per file
  // and by a helper once per file it takes. A thread that meets it held spins, then yields,
  // rather than sleeping in the kernel: under a mutex the run lost more time waking up than the
  // helpers saved it.
  class SpinLock {
   public:
    void lock();
    void unlock() { held_.store(false, std::memory_order_release); }

   private:
    std::atomic<bool> held_{false};
  };

  void helper(int index);
  // A helper's read of bytes took this long: enough of them waiting on the disk set every helper
  // to work (on a tree in memory more of them only take the processor from the run).
  void noteRead(std::chrono::steady_clock::duration took, std::size_t bytes);
  void lister();
  // Queues folder's files after what waits. Under lock_.
  void queue(const std::string& folder, std::size_t place, const std::vector<std::string>& names);
  [[nodiscard]] std::optional<AheadFinding> judge(const std::string& path, ContentMatcher& matcher, char* piece);
  // The first slot in the window no helper took yet, or nullptr. Under lock_.
  [[nodiscard]] const SlotPtr* nextQueued();
  // Whether sleeping helpers (or the lister) have enough to do to be woken. Under lock_.
  [[nodiscard]] bool worthWaking();
  void wakeAll();
  // The run is done with the first count slots. Under lock_.
  void drop(std::size_t count);

  const Limits limits_;
  const ContentMatcher matcher_;
  std::optional<platform::SharedRoot> root_;  // the run's start folder; set before the helpers start
  SpinLock lock_;
  std::deque<SlotPtr> slots_;     // the run's next file first
  std::size_t passed_ = 0;        // slots_ before this are not Queued (no helper will take them)
  Plan plan_;                     // set before the threads start
  std::size_t nextToList_ = 0;    // the plan's next folder for the lister (under the lock)
  std::size_t listing_ = kNoFolder;  // the folder the lister lists now; kNoFolder: its listing is dropped
  std::size_t runAt_ = 0;         // where the run's folder lies in the plan (searched from here)
  bool listerWaits_ = false;      // the lister sleeps on wake_ until fewer files wait
  int waiting_ = 0;               // helpers asleep on wake_ (counted under the lock)
  bool stop_ = false;
  std::atomic<std::uint32_t> wake_{0};  // moved on, and notified, when sleeping helpers have work
  std::atomic<bool> runWaits_{false};   // the run sleeps on a slot's state
  std::atomic<int> active_{0};      // helpers with an index below this work; the others wait on it
  std::atomic<int> slowReads_{0};   // the helpers' reads that waited, by the rule of waitedOnDisk
  std::vector<std::thread> threads_;
};

}  // namespace tools::text
