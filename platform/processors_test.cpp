// The idle processors a run may put helpers on: busy processes leave fewer, whatever the machine.
#include "platform/processors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

TEST(Processors, BusyProcessesLeaveFewerIdle) {
  const int usable = usableProcessors();
  ASSERT_GE(usable, 1);
  const int before = idleProcessors();
  EXPECT_GE(before, 0);
  EXPECT_LE(before, usable - 1);  // the caller's own processor is never idle
  // Three processes that never sleep: runnable from their fork on.
  std::vector<pid_t> busy;
  for (int i = 0; i < 3; ++i) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      volatile unsigned spins = 0;
      for (;;) spins = spins + 1;
    }
    busy.push_back(pid);
  }
  const int beside = idleProcessors();
  for (const pid_t pid : busy) ::kill(pid, SIGKILL);
  for (const pid_t pid : busy) ::waitpid(pid, nullptr, 0);
  EXPECT_GE(beside, 0);
  EXPECT_LE(beside, std::max(usable - 4, 0));
}

}  // namespace
}  // namespace platform
