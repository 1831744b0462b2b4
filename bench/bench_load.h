// A busy machine for the benchmarks that compare beside a load: a number of processes that keep a
// processor each busy (as `stress-ng --cpu N` does) from construction until destruction, so that the
// benchmark starts and stops its own load and the figures say what a user's busy desktop sees.
//
//   {
//     bench::BackgroundLoad load(4);
//     ratio = ours / peer;   // both measured beside the same four busy processes
//   }
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace bench {

class BackgroundLoad {
 public:
  // Starts `processes` busy processes (none when fork fails: the figures then say so by
  // `load_processes`). They are children of this process and end with it at the latest.
  explicit BackgroundLoad(int processes) {
    for (int i = 0; i < processes; ++i) {
      const pid_t pid = fork();
      if (pid == 0) spin();
      if (pid > 0) children_.push_back(pid);
    }
  }
  ~BackgroundLoad() {
    for (pid_t pid : children_) kill(pid, SIGKILL);
    for (pid_t pid : children_) waitpid(pid, nullptr, 0);
  }
  BackgroundLoad(const BackgroundLoad&) = delete;
  BackgroundLoad& operator=(const BackgroundLoad&) = delete;

  [[nodiscard]] int processes() const { return static_cast<int>(children_.size()); }

 private:
  // Arithmetic that the compiler cannot drop, touching no memory another process shares; the
  // child dies with its parent, so a benchmark that crashes leaves no load behind.
  [[noreturn]] static void spin() {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    volatile double x = 1.0;
    for (;;) x = x * 1.0000001 + 1e-9;
  }
  std::vector<pid_t> children_;
};

}  // namespace bench
