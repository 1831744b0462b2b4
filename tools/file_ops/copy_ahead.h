// Copies prepared ahead of the run, so that a tree of many files is not copied one system call
// after the other: while the run (on its own thread, in its order) checks a file, writes its
// journal record and gives its copy a name, a few worker threads are already copying the next
// files into unnamed files (platform/prepared_copy.h). The workers do file work only: they never
// touch the pipeline, the log or the settings. A copy gets its name after its record, exactly
// where the run would have made it; one that never gets a name (the run skipped the file, a
// Cancel, an error, a kill) vanishes with its descriptor.
//
// Where the run made the target folder itself, nothing but the run's own copies can be in it:
// there the worker that made a copy also gives it its name (a namer, which writes the journal's
// record first), and the run, in its turn, takes the named copy as its own. Elsewhere the run
// names each copy in its turn. A copy named ahead is never dropped unseen: take and stop hand the
// run every named copy it passed by or did not come to (a Cancel), for its report.
//
// What is in flight is bounded: at most `window` files are asked for ahead of the run, each
// holding one descriptor once prepared; they are the current folder's, and the next folder's once
// every file of the current one is asked for (addFolder). A new folder started drops what was
// asked for before.
//
//   CopyAhead ahead;
//   ahead.startFolder(sourceReader.fd(), targetReader.fd());     // the folders' descriptors
//   ahead.request({"b.txt", "c.txt"});                            // in the run's order
//   std::unique_ptr<platform::PreparedCopy> b = ahead.take("b.txt");   // waits for it; null: none
#pragma once

#include "platform/prepared_copy.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tools::file_ops {

class CopyAhead {
 public:
  // Files above this size are copied the usual way, in pieces between which the run reads
  // Cancel: this is one piece of the pipeline's copy, so a file copied ahead gives the run the
  // one chance to stop it that the usual way gives.
  static constexpr std::uint64_t kMaxBytes = 1000000;

  // Gives a prepared copy its name on the worker that made it, or leaves it unnamed: the copy, its
  // source's path, its target's path, the target folder's descriptor.
  using Namer = std::function<void(platform::PreparedCopy&, const std::string&, const std::string&, int)>;

  // A copy named ahead that the run did not take in its turn.
  struct Named {
    std::string sourceFolder, targetFolder, name;  // as startFolder had them
    std::unique_ptr<platform::PreparedCopy> copy;
  };

  // The files asked for and not yet taken, at most, by default.
  static constexpr std::size_t kWindow = 24;

  explicit CopyAhead(int workers = 3, std::size_t window = kWindow, Namer namer = {});
  // Stops the workers (each ends the file it is at) and drops every copy not taken.
  ~CopyAhead();
  CopyAhead(const CopyAhead&) = delete;
  CopyAhead& operator=(const CopyAhead&) = delete;

  // The folder whose files are asked for from now on and the folder their copies go to (both
  // duplicated: the caller's descriptors may close). With the folders' paths (each ending in "/"),
  // the namer names each copy as it is made. What was asked for before is dropped (stop).
  void startFolder(int sourceFolderFd, int targetFolderFd, std::string sourceFolder = {},
                   std::string targetFolder = {});
  // Drops everything asked for: the next files are not copied ahead until startFolder. The copies
  // named meanwhile, in the run's order (after waiting for those being named).
  std::vector<Named> stop();
  // As startFolder, but what was asked for before stays: the files asked for from now on are
  // another folder's, queued after them (the run's next folder, while it is still at this one).
  void addFolder(int sourceFolderFd, int targetFolderFd, std::string sourceFolder, std::string targetFolder = {});
  // Whether a folder is being copied ahead.
  [[nodiscard]] bool active() const { return active_; }
  // How many more files may be asked for now (0 when no folder is being copied ahead).
  [[nodiscard]] std::size_t room() const;
  // Asks for the copies of names (files of the source folder), in their order, after those asked
  // for before: at most room() of them are taken, the rest ignored. One wake-up for them all.
  void request(const std::vector<std::string>& names);
  // The prepared copy of name, waiting while a worker is at it; nullptr when it was not asked for
  // (since the folder started, or it was dropped), no worker came to it yet, or it could not be
  // prepared: the run then copies the file itself. A copy named ahead is named(). When it was
  // asked for, whatever was asked for before it and not taken is dropped: the run passed those
  // by; those named go to passed, in order.
  std::unique_ptr<platform::PreparedCopy> take(const std::string& name, std::vector<Named>* passed = nullptr);
  // The same for the file name of the folder sourceFolder (as startFolder or addFolder had it).
  std::unique_ptr<platform::PreparedCopy> take(const std::string& sourceFolder, const std::string& name,
                                               std::vector<Named>* passed);

 private:
  struct Folders {
    platform::SharedFolder source, target;
    std::string sourcePath, targetPath;  // targetPath empty: copies are not named ahead
    Folders(int s, int t, std::string sp, std::string tp)
        : source(s), target(t), sourcePath(std::move(sp)), targetPath(std::move(tp)) {}
  };
  struct Job {
    std::string name;
    std::shared_ptr<const Folders> folders;
    bool started = false, finished = false;
    bool dropped = false;  // the run passed it by or stopped: never named from then on
    bool naming = false;   // a worker is naming it
    std::unique_ptr<platform::PreparedCopy> copy;  // set when finished and prepared
  };
  void work();
  // Drops the jobs and moves their named copies to out, in order, waiting for those being named.
  void drop(std::unique_lock<std::mutex>& lock, const std::vector<std::shared_ptr<Job>>& jobs, std::vector<Named>& out);

  const std::size_t window_;
  const Namer namer_;
  bool active_ = false;                    // the run's thread only
  std::shared_ptr<const Folders> folders_;  // the run's thread only
  mutable std::mutex mutex_;
  std::condition_variable wake_, done_;
  // Guarded by mutex_: every job asked for and not taken, in the run's order; those no worker
  // started yet, in the same order; the workers waiting for a job, and whether the run waits
  // for one (a wake-up costs a system call: none is made for nobody).
  std::deque<std::shared_ptr<Job>> jobs_, pending_;
  int idle_ = 0;
  bool runWaits_ = false;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tools::file_ops
