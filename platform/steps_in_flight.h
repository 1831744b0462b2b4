// The program's record of its steps in flight: a step that a kill could leave half done, written
// down before it is taken and cleared once it is done or undone, so that the next run can tell
// what a killed one left and settle it, and tell it from anything else (the user's file of a like
// name, a copy or backup of a leftover restored later). A proof of this kind lives only in the
// program's own data folder: no copy, backup or restore of a user's file carries it.
//
// Each process keeps one record file (appDataDir()/steps-in-flight/steps-<pid>-<random>), made at
// its first entry and held locked (flock, exclusive) while the process lives: the lock every
// instance respects. A record nobody holds belongs to a process that ended; its entries are what
// that process left in flight. Another process settles them only while it holds that record's
// lock, so two instances never settle the same entry.
//
// An entry has a kind, a token (128 random bits, unique among all entries ever written) and
// fields whose meaning its kind gives (any bytes). Each change is one write of one line; nothing
// is synced (a kill loses nothing the kernel holds; a power loss may lose an entry, which then
// proves nothing: what it described is kept, never taken).
//
//   std::string token;
//   platform::recordStep(platform::StepKind::Temporary, {folder, name}, token);  // before the step
//   ... the step, which a kill may interrupt ...
//   platform::clearStep(token);                                                // done or undone
//
//   // At the start of a run: what ended processes (and this one) left of that kind.
//   platform::settleSteps(platform::StepKind::Temporary, [](const platform::StepEntry& e) {
//     return finishOrUndo(e) ? platform::StepFate::Drop : platform::StepFate::Keep;
//   });
//
// Thread-safe. A forked child keeps no entry of its parent's: its first entry opens a record of
// its own. The folder follows the data home ($XDG_DATA_HOME) as it is at each call.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What an entry stands for. The letter is how the record stores it; a record line of a kind this
// build does not know is kept as it is and never settled here.
enum class StepKind : char {
  // A temporary file of the program's beside a file, and what sits under its name (own_temporary.h).
  Temporary = 'T',
  // A line written into a folder's .hidden for a rename that may not have happened yet.
  HiddenLine = 'H',
};

struct StepEntry {
  StepKind kind = StepKind::Temporary;
  std::string token;                // 32 hexadecimal digits
  std::vector<std::string> fields;  // as its kind says
};

// Writes an entry of this process down, before the step it describes. token receives its id.
// 0, or errno when the record cannot be written (then no entry exists, and nothing the step
// leaves can be proven the program's: it must be done as if no record were kept).
int recordStep(StepKind kind, const std::vector<std::string>& fields, std::string& token);
// Gives this process's entry token new fields (one write), before a later step of the same one.
// 0 or errno (ENOENT when this process holds no such entry).
int updateStep(std::string_view token, const std::vector<std::string>& fields);
// Adds fields at the end of this process's entry token (one write of those fields alone, however
// many the entry holds), before a later step of the same one. 0 or errno (ENOENT as updateStep).
int extendStep(std::string_view token, const std::vector<std::string>& moreFields);
// The step is done or undone: this process's entry token goes. 0, also when there is no such
// entry; or the errno of the write (the entry then stays, and proves a step that no longer
// exists: settling it finds nothing left).
int clearStep(std::string_view token);
// clearStep for each of tokens, in one write.
int clearSteps(const std::vector<std::string>& tokens);

// What becomes of an entry that settleSteps hands over.
enum class StepFate {
  Keep,   // it stays where it is (nothing could be settled now, or it is not the caller's)
  Drop,   // it is settled: it goes
  Adopt,  // this process takes the step over: the entry moves into its record, token unchanged
};

// Hands every entry of kind that this process may settle to decide, which looks at what the
// entry describes and says what becomes of it: first this process's own entries, then those of
// each record whose process ended, each record taken under its lock for as long as its entries
// are decided (a record another instance holds, or settles, is passed over). By the time
// settleSteps returns, an entry dropped or adopted has left the record it was in (an adopted one
// is in this process's record first): so a caller that removes what an entry proved removes it
// after the call, and a kill in between leaves the thing unproven rather than proven twice.
// Records left with no entry are removed. decide may call recordStep, updateStep and clearStep.
// The number of entries dropped or adopted; never fails (a record that cannot be read or
// rewritten is left as it is).
int settleSteps(StepKind kind, const std::function<StepFate(const StepEntry&)>& decide);

// Every entry of kind held now by any record: this process's, other live processes', and those of
// processes that ended. For a look that changes nothing (what a listing leaves out); an entry
// cleared at the same instant may or may not be among them.
[[nodiscard]] std::vector<StepEntry> stepsInFlight(StepKind kind);

// The folder of the records: appDataDir() + "steps-in-flight/" (made when missing).
[[nodiscard]] std::string stepsInFlightFolder();

}  // namespace platform
