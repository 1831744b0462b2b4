/*
 * Counts the processors in this process's affinity mask, then subtracts the system's runnable
 * threads, read from /proc/loadavg, to estimate how many are idle.
 */
#include "platform/processors.h"

#include <algorithm>
#include <cstdio>

#include <sched.h>

namespace platform {

int usableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A failed affinity query counts as one processor.
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return std::max(CPU_COUNT(&set), 1);
}

int idleProcessors(int mine) {
  const int usable = usableProcessors();
  // "0.52 0.41 0.30 3/612 12345": the fourth field counts the runnable threads, this one among them.
  std::FILE* in = std::fopen("/proc/loadavg", "re");
  if (in == nullptr) return usable - 1;
  double averages[3];
  int runnable = 0, all = 0;
  const bool read = std::fscanf(in, "%lf %lf %lf %d/%d", &averages[0], &averages[1], &averages[2], &runnable, &all) == 5;
  std::fclose(in);
  if (!read || runnable < 1) return usable - 1;
  // With usable 8, runnable 4 and mine 1, others is 3 and the result is 8 - 1 - 3 = 4. The clamp
  // keeps the result between 0 and usable - 1.
  const int others = std::max(runnable - std::max(mine, 1), 0);
  return std::clamp(usable - 1 - others, 0, usable - 1);
}

}  // namespace platform
