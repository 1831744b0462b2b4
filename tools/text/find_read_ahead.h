// Reading the word finder's next files ahead of its run: a few helper threads open the files the
// run will come to, in the run's order and at most a window of files ahead of it, read each whole
// and search it with their own copy of the run's matcher, and keep what they found with the
// version of the file they read (device, inode, size, modification and change times). The run
// decides: when it comes to a file it looks at it (not following a link) and takes the helper's
// finding only when the file is still that very version; a file gone, replaced, changed or made a
// link since, the run opens and reads itself, as it does every file no helper read (too large,
// not a plain file, unreadable, changed too recently for its times to show a later change, or not
// read yet). So the results, their order, the messages and Cancel are those of a run alone that
// found each file as it was when the run came to it.
// The helpers never hold the run up: the run never waits for a finding (a file a helper has not
// read to its end the run reads itself), nor for a listing a helper has not finished. They take
// the files in small batches, so that the run and they seldom meet at the lock, and every thread
// that has nothing to do sleeps on a condition. Fewer of them work than the machine has idle
// processors (find_run.cpp), so that on a busy machine they do not take turns with the run.
// The helpers read only files of the run's listings: a listing has the main window's filters and
// sort applied, and a file the filters leave out is not one a finder may open. With a plan (how
// the run walks its start folder, and the run's own listing, which any thread may call) a walker
// thread walks the tree beside the run's walk, as that walk does, and the helpers list each folder
// it found, in turn, whenever few files wait; the run takes such a listing as its own
// (takeListing). So the helpers are at work while the run is still walking, and go on into the
// next folders instead of waiting at every folder. A folder no helper listed, or that the walk
// beside found other than the run's walk did, the run lists itself and hands over (enterFolder):
// where its listing differs from what was queued, the queued files of that folder are dropped.
//
//   ReadAhead ahead({.helpers = 3}, matcher);
//   ahead.start("/home/me/tree/", {.subfolders = true, .list = listing, .opens = opens});
//   ...                                                   // the run walks the tree meanwhile
//   if (!ahead.takeListing(folder, place, walkedId, entries)) ahead.enterFolder(folder, names);
//   std::optional<AheadFinding> f = ahead.take(folder + "a.txt");   // the run is at a.txt now
//   if (f) pipe.checkFileUsable(path, {..., .seenAhead = &f->version}) ...  // looks at it again
//
// ---- contract ----
// Files are opened only for reading, only below the run's start folder and only through it: each
// helper (and the walker) reaches the folders and the file from that folder's descriptor one name
// at a time, never through a link anywhere in the path (platform/step_scope.h); a path elsewhere,
// a link and anything but a regular file are left to the run, a FIFO never waited on. Each file is
// closed before the next one; the helpers and the walker open them in tables of descriptors of
// their own (SharedRoot::keepOwnDescriptors), which hold nothing of the run's. Memory is bounded: the walk's folder list, the listings of the
// folders listed ahead (no more are listed once twice the window of files, or a window of
// folders, waits), a window of findings (a few words each, in slots used over again) and one
// piece buffer per helper; a file larger than Limits::largestFile is only asked into memory (its
// first bytesPerFile), never searched by a helper. The destructor stops the threads (each finishes at most the file or
// listing it is at) and joins them: nothing outlives the object. Every member is called from one
// thread (the run's).
#pragma once

#include "core/run_host.h"
#include "platform/fs.h"
#include "platform/step_scope.h"
#include "tools/text/find_search.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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
    int helpers = 3;        // reading ahead while the files come from memory (0: none, until they wait)
    int helpersOnDisk = 0;  // in all, once the helpers' reads wait on the disk (at least helpers)
    std::size_t window = 64;               // files ahead of the run at most
    std::uint64_t largestFile = 16 << 20;  // larger files are left to the run
    std::uint64_t bytesPerFile = 1 << 20;  // what is asked into memory of such a file
  };

  // How the run walks, for the walk beside it.
  struct Plan {
    // The run's folders are its start folder and, with subfolders, every folder below it,
    // breadth first (core::expandFolderTree); with hidden, hidden folders too.
    bool subfolders = false, hidden = false;
    // The run's own listing of folder, as it would make it; false when the folder cannot be
    // listed. Called on the helpers' threads, through their scopes.
    std::function<bool(const std::string& folder, std::vector<core::ListEntry>& entries)> list;
    // Whether the run opens the entry as a file (the helpers read only those).
    std::function<bool(const core::ListEntry& entry)> opens;
  };

  // matcher: the run's, before its first file; each helper searches with its own copy.
  ReadAhead(Limits limits, const ContentMatcher& matcher);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Opens root (the run's start folder) once, through the calling thread's StepScope that holds
  // it (else by its path, as a scope would), and starts the helpers (none work before), and the
  // walker when the plan has a listing and what it opens. When root cannot be opened no thread starts, and take()
  // gives nothing. Called once.
  void start(const std::string& root, Plan plan);
  void start(const std::string& root) { start(root, Plan()); }
  // The run comes to folder, the place-th (from 0) of its folder list, which its walk found with
  // the identity walked (all zero: not recorded). When a helper has listed that very folder, its
  // listing is moved into entries and true is returned: the run takes the files from it, in its
  // order. false (also while a helper lists it now, or the walk beside is behind the run's: the
  // run does not wait): the run lists the folder itself and calls enterFolder.
  [[nodiscard]] bool takeListing(const std::string& folder, std::size_t place, const platform::FileIdentity& walked,
                                 std::vector<core::ListEntry>& entries);
  // The run enters folder (below root, ending "/") and will take the files names, in this
  // order, as its own listing has them: the paths of the folders before are done with, and what the
  // helpers queued for folder stays only where it is names, in this order.
  void enterFolder(const std::string& folder, const std::vector<std::string>& names);
  // The run has come to path: the paths before it are done with. Returns a helper's finding for
  // it when a helper has read it to its end, and nothing (at once) when path is not known, not
  // read yet or being read now (no helper will use it then), larger than largestFile, not a
  // regular file reached below root without a link, unreadable, or changed so recently that a
  // change since the helper's look could not show in its times. The run then reads the file
  // itself; with a finding it still looks whether the file is the version the finding names.
  [[nodiscard]] std::optional<AheadFinding> take(std::string_view path);
  // From now on count helpers (at most all of them) read while the files come from memory; those
  // beyond it finish the files they hold and sleep. Once the reads wait on the disk all work, and
  // this changes nothing.
  void setHelpers(int count);
  // The helpers at work now (not asleep for want of processors).
  [[nodiscard]] int helpersAtWork() const { return active_.load(std::memory_order_relaxed); }
  // A read of the run's (or a helper's) waited on the disk, or came from memory: a few that waited
  // close together tell that the files come from the disk, and set every helper to work (on a
  // tree in memory more of them only take the processors from the run). May be called from any
  // thread.
  void noteRead(bool waited);
  // Waits until the helpers have read every path in the window and listed what there is room
  // for, and the walk is done, or timeout passed (tests): whether they had.
  [[nodiscard]] bool waitIdle(std::chrono::milliseconds timeout);

  // ---- implementation details past this point ----
 private:
  enum class State : std::uint8_t { Queued, Reserved, Reading, Done, Dropped, Passed };
  static constexpr std::size_t kNoFolder = static_cast<std::size_t>(-1);
  // One file asked for. Slots are used over again (their paths keep their buffers): a file
  // costs no allocation once the window is full, and no thread frees what another made.
  struct Slot {
    std::string path;
    std::size_t folder = kNoFolder;  // its folder's place in the plan, kNoFolder outside it
    // Queued -> Reserved (a helper, under the lock, in its batch) -> Reading (that helper, when it
    // starts the file) -> Done (the helper, finding written first). The run gives back a Queued
    // or Done slot it is past; a Reserved or Reading one it marks Dropped (under the lock), and
    // the helper that holds it gives it back. The run, coming to a slot without the lock, marks
    // a Queued one Passed (no helper takes it) and a Reserved or Reading one Dropped; such a slot
    // stays in the queue until the run drops it, and one a helper gives back meanwhile it marks
    // Passed for the run's drop to give back.
    std::atomic<State> state{State::Queued};
    bool queued = false;  // in slots_ (under the lock)
    std::optional<AheadFinding> finding;
  };
  // A folder listed ahead, for the run.
  struct Listing {
    std::size_t place;
    platform::FileIdentity seen;  // the folder the walk found
    std::vector<core::ListEntry> entries;
  };

  void helper(int index);
  // The walk: the run's folders, in the run's order, for the helpers to list.
  void walker();
  // A helper lists the walk's folder at place (found with identity seen) and hands the listing on.
  void listFolder(std::size_t place, const platform::FileIdentity& seen);
  // Queues the listings made, in the walk's order, as far as they follow on. Under lock_.
  void queueMade();
  // Queues folder's files (all names, or the entries the run opens) after what waits. Under lock_.
  void queueOne(const std::string& folder, std::size_t place, const std::string& name);
  void queue(const std::string& folder, std::size_t place, const std::vector<std::string>& names);
  void queue(const std::string& folder, std::size_t place, const std::vector<core::ListEntry>& entries);
  // A slot to fill, and one given back. Under lock_.
  [[nodiscard]] Slot* newSlot();
  void release(Slot* slot);
  // Where folder lies in the walk, from the run's place on; kNoFolder if nowhere. Under lock_.
  [[nodiscard]] std::size_t placeOf(const std::string& folder) const;
  // Whether a helper should list the next folder rather than read a file: there is one, there is
  // room for its files, and few files wait. Under lock_.
  [[nodiscard]] bool wantsListing();
  [[nodiscard]] std::optional<AheadFinding> judge(const std::string& path, ContentMatcher& matcher, char* piece);
  // The first slot in the window no helper took yet, or nullptr. Under lock_.
  [[nodiscard]] Slot* nextQueued();
  // How many files a helper takes at once: a few, fewer when little waits, so that the others
  // (and the run) find work too. Under lock_.
  [[nodiscard]] std::size_t batchSize() const;
  // Whether sleeping helpers have enough to do to be woken. Under lock_.
  [[nodiscard]] bool worthWaking();
  // Whether the helpers have nothing left to do for now (waitIdle). Under lock_.
  [[nodiscard]] bool settled();
  // The run is done with the first count slots. Under lock_.
  void drop(std::size_t count);
  // The run is at the folder at place: what was queued, listed and made before it goes. Under lock_.
  void dropBefore(std::size_t place);
  // The slots the run came to without the lock are dropped, and its copy of the next ones is
  // forgotten (before anything else the run does under the lock). Under lock_.
  void dropPassed();
  // The run's copy of the next slots, from the front of the queue. Under lock_.
  void copyNext();

  const Limits limits_;
  const ContentMatcher matcher_;
  std::optional<platform::SharedRoot> root_;  // the run's start folder; set before the helpers start
  std::string rootPath_;                       // as the run spells it
  // The lock of the queue: held for a moment at a time, by the run once per folder (and per few
  // dozen files of a large one) and by a helper once per batch of files or listing.
  std::mutex lock_;
  std::condition_variable work_;       // sleeping helpers: there is work
  std::condition_variable activated_;  // helpers not needed yet: more are (or the run ends)
  std::condition_variable settled_;    // waitIdle: a helper ran out of work, or the walk ended
  std::deque<Slot*> slots_;       // the run's next file first
  std::deque<Slot> pool_;         // every slot made (addresses stay)
  std::vector<Slot*> free_;       // those not in use
  std::deque<Listing> listings_;  // listings queued and not yet taken by the run, in the walk's order
  // Listings made while one before them is still being made (helpers list folders side by side),
  // by place; nothing for a folder that could not be listed.
  std::map<std::size_t, std::optional<Listing>> made_;
  std::size_t passed_ = 0;        // slots_ before this are not Queued (no helper will take them)
  // The run's next slots, copied from the front of slots_ under the lock, which it comes to one by
  // one without the lock: only the run takes slots out of slots_ (helpers only add to its end, and
  // give back only slots the run took out), so these stay where they are until the run next drops.
  // Only the run's thread touches these three.
  std::vector<Slot*> next_;
  std::size_t nextAt_ = 0;        // the first of next_ the run has not come to
  std::size_t runPassed_ = 0;     // the front slots of slots_ the run came to and has not dropped yet
  Plan plan_;                     // set before the threads start
  // The walk so far, in its order, with the identity it found of each (under the lock).
  std::vector<std::string> folders_;
  std::vector<platform::FileIdentity> seen_;
  bool walked_ = false;           // the walk is done (under the lock)
  std::size_t nextToList_ = 0;    // the walk's next folder for a helper to list
  std::size_t nextToQueue_ = 0;   // the walk's next folder whose files are queued (those before are, or are dropped)
  int listingNow_ = 0;            // helpers listing a folder now
  std::size_t runAt_ = 0;         // where the run's folder lies in the walk (searched from here)
  int waiting_ = 0;               // helpers asleep on work_ (under the lock)
  bool stop_ = false;             // under the lock
  std::atomic<bool> stopping_{false};  // stop_, for a helper between the files of its batch
  std::atomic<int> active_{0};    // helpers with an index below this work (changed under the lock)
  bool onDisk_ = false;           // the reads wait on the disk: all helpers work (under the lock)
  std::atomic<bool> onDiskSeen_{false};  // onDisk_, for noteRead without the lock
  std::atomic<int> slowReads_{0};  // the reads that waited, by the rule of noteRead
  std::vector<std::thread> threads_;
};

}  // namespace tools::text
