// How many processors a run may put to work beside its own thread without taking them from other
// programs: the processors this process may run on, less the threads of the whole system that
// are runnable at this moment (the kernel's own count, /proc/loadavg). A helper thread on a
// processor that another program keeps busy only takes turns with it, and with the run.
#pragma once

namespace platform {

// The processors this process may run on (its affinity), at least 1.
[[nodiscard]] int usableProcessors();
// The usable processors that no runnable thread of the system holds now, beside the calling
// thread: from 0 to usableProcessors() - 1. mine: the runnable threads of the caller's own that
// are not to be counted as others' (the caller among them: it is running, to ask). Where the
// count cannot be read, usableProcessors() - 1.
[[nodiscard]] int idleProcessors(int mine = 1);

}  // namespace platform
