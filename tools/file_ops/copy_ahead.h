// Copies prepared ahead of the run, so that a tree of many files is not copied one system call
// after the other: while the run (on its own thread, in its order) checks a file, writes its
// journal record and gives its copy a name, a few worker threads are already copying the next
// files into unnamed files (platform/prepared_copy.h). The workers prepare and nothing more: they
// never name a copy, never write the journal, never touch the pipeline, the log or the settings.
// Only the run decides whether a prepared copy is used, and names it in its turn; one that never
// gets a name (the run skipped the file, a Cancel, an error, a kill) vanishes with its descriptor.
//
// Unnamed files are made in one staging folder (the first target folder the run holds open), so
// that the workers need no target folder of their own: the run links each copy into the folder it
// made in its turn, which lies on the same file system (else the link fails and the run copies
// the file the usual way). So the workers can go on into the next folders of the run's list while
// the run is still at this one, and no folder is ever made ahead of the run.
//
// The run never waits for a worker: a file whose copy is not ready when the run comes to it is
// copied by the run itself, as without workers, and the worker's copy is dropped. On a busy
// machine, where workers may get no processor for a while, the run is so never slower than
// without them.
//
// What is in flight is bounded: at most `window` files are asked for ahead of the run, each
// holding one descriptor once prepared.
//
//   CopyAhead ahead(3, CopyAhead::kWindow, stagingReader.fd());
//   ahead.addFolder(sourceReader.fd(), "/from/");               // its files are asked for next
//   ahead.request({"b.txt", "c.txt"});                           // in the run's order
//   std::unique_ptr<platform::PreparedCopy> b = ahead.take("/from/", "b.txt");  // null: copy it
#pragma once

#include "platform/prepared_copy.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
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

  // The files asked for and not yet taken, at most, by default.
  static constexpr std::size_t kWindow = 32;

  // stagingFolderFd: the folder the unnamed copies are made in (duplicated).
  CopyAhead(int workers, std::size_t window, int stagingFolderFd);
  // Stops the workers (each ends the file it is at) and drops every copy not taken.
  ~CopyAhead();
  CopyAhead(const CopyAhead&) = delete;
  CopyAhead& operator=(const CopyAhead&) = delete;

  // Whether copies can be prepared at all (the staging folder could be duplicated).
  [[nodiscard]] bool usable() const;
  // The files asked for from now on are those of this folder (its path ends with "/"; its
  // descriptor is duplicated), queued after what was asked for before. False when the folder
  // cannot be held: nothing of it can be asked for.
  bool addFolder(int sourceFolderFd, const std::string& sourceFolder);
  // How many more files may be asked for now.
  [[nodiscard]] std::size_t room() const;
  // Asks for the copies of names (files of the folder added last), in their order, after those
  // asked for before: at most room() of them are taken, the rest ignored. One wake-up for them all.
  void request(const std::vector<std::string>& names);
  // The prepared copy of the file name of sourceFolder, when a worker finished it; nullptr when
  // it was not asked for, or is not ready (no worker came to it, a worker is still at it, it
  // could not be prepared): the run then copies the file itself, and a worker's copy still in
  // the making is dropped. Whatever was asked for before it and not taken is dropped: the run
  // passed those by. Never waits for a worker.
  std::unique_ptr<platform::PreparedCopy> take(const std::string& sourceFolder, const std::string& name);
  // Drops everything asked for (a worker at one ends it, unnamed).
  void stop();
  // How many copies the workers finished that nobody took (for the benchmarks' and tests' eyes).
  [[nodiscard]] long long wasted() const;

 private:
  struct Source {
    platform::SharedFolder folder;
    std::string path;
    Source(int fd, std::string p) : folder(fd), path(std::move(p)) {}
  };
  struct Job {
    std::string name;
    std::shared_ptr<const Source> source;
    bool started = false, finished = false;
    std::unique_ptr<platform::PreparedCopy> copy;  // set when finished and prepared
  };
  void work();

  const std::size_t window_;
  platform::SharedFolder staging_;
  std::shared_ptr<const Source> source_;  // the run's thread only
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  // Guarded by mutex_: every job asked for and not taken, in the run's order; those no worker
  // started yet, in the same order; the workers waiting for a job (a wake-up costs a system call:
  // none is made for nobody).
  std::deque<std::shared_ptr<Job>> jobs_, pending_;
  int idle_ = 0;
  long long wasted_ = 0;
  bool quit_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace tools::file_ops
