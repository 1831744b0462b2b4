// Closes, on threads of its own, the last descriptors of files whose every name is gone. That
// last close frees the file's blocks, and on a file system mounted with "discard" (and no
// journal to defer it) it waits for the device to discard each of them: a run that replaces
// thousands of small files, keeping none of the originals, would otherwise wait out one discard
// per file on its own thread. Nothing here decides anything: each file is already replaced and
// reported when its descriptor comes here; only the freeing of its room is left.
//
//   platform::ClosingBehind behind;
//   behind.close(original.release());   // after the original was replaced
//   ...
//   behind.drain();                     // every one closed (also the destructor's work)
//
// At most a bounded number of descriptors wait: past that, close closes on the caller's thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

class ClosingBehind {
 public:
  explicit ClosingBehind(std::size_t threads = 2, std::size_t maxWaiting = 256);
  ~ClosingBehind();
  ClosingBehind(const ClosingBehind&) = delete;
  ClosingBehind& operator=(const ClosingBehind&) = delete;

  // Takes fd over (negative: nothing); it is closed by the time drain returns.
  void close(int fd);
  // Returns once every descriptor given so far is closed.
  void drain();

 private:
  void work();

  const std::size_t threadCount_, maxWaiting_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<int> waiting_;
  std::size_t closing_ = 0;  // taken by a thread, not yet closed
  bool stop_ = false;
  std::vector<std::thread> threads_;  // started with the first descriptor
};

}  // namespace platform
