// How many processors a run may put to work beside its own thread without taking them from other
// programs: the processors this process may run on, less the threads of the whole system that
// are runnable at this moment (the kernel's own count, /proc/loadavg). A helper thread on a
// processor that another program keeps busy only takes turns with it, and with the run.
#pragma once

namespace platform {

// The processors this process may run on (its affinity), at least 1.
[[nodiscard]] int usableProcessors();
// The usable processors that no runnable thread of the system holds now, the calling thread
// left out (it is running, to ask): from 0 to usableProcessors() - 1. Where the count cannot be
// read, usableProcessors() - 1.
[[nodiscard]] int idleProcessors();

}  // namespace platform
