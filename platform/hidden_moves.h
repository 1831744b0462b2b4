// Keeps the Hidden flag with the entries a run renames or moves. The flag of a name without a
// leading dot is a line of its folder's ".hidden" file, and a rename knows nothing of that file:
// the entry would show under its new name while the old line stayed behind to hide a later file
// of the old name. A run tells this record of each rename before and after it, and of each
// removal after it.
//
// The record keeps up with the renames, so that a kill at any moment leaves every entry on disk
// exactly as hidden as before: before an entry is renamed, its new name's line is written when it
// needs one (one line added at the end of the file: HiddenLineWriter), or a stale line of the
// new name goes; after, the old name's line goes in the batch's write of that folder, when the
// run is done with the folder (flush) or earlier where the old lines would outnumber the others.
// So a listed rename costs about what any rename costs, however long the list is. Only lines of
// names that nothing holds can be left over by a kill: the batch's old names and the new name of
// a rename the kill cut off. Those lines are written down before they are written or left behind,
// in the program's record of steps in flight (steps_in_flight.h, kind HiddenLine; renames within
// one folder), and the first batch that looks at that folder afterwards takes them away (a name
// written for a rename that never happened goes even where a file took it since; an old name
// stays where a file holds it again). An undo, being renames too, so puts back exactly the lines
// the run took away. Each write is made under the folder's ".hidden" lock, on a fresh read or (a
// line added) on the file exactly as this record last saw it, and changes only the lines of this
// record's names (hidden_list.h), so two runs in one folder keep each other's lines. Most renames
// need no write at all (a folder without ".hidden", an entry without a line); the record reads a
// folder's ".hidden" again only when someone else changed it.
//
//   platform::HiddenEntryMoves moves;
//   moves.moving(from, to);                         // the new name hidden first, where it must be
//   const bool done = renameNoReplace(from, to) == 0;
//   moves.moved(from, to, done);                    // "to" listed exactly when "from" was
//   ...
//   for (const std::string& file : moves.flush()) ...   // the ".hidden" files not written
//   for (const std::string& path : moves.takeFlagsLost()) ...  // names no line can hold
//
// Paths are reached as every step of this layer reaches them (step_scope.h): write the batch
// while the run's scope is still open, and flush once it is done with (pending() tells whether a
// batch is open), so that the next one reads afresh.
#pragma once

#include "platform/file_identity_type.h"
#include "platform/hidden_list.h"
#include "platform/name_table.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace platform {

class HiddenEntryMoves {
 public:
  HiddenEntryMoves() = default;
  // Writes what is still pending (failures ignored: call flush to see them).
  ~HiddenEntryMoves();
  HiddenEntryMoves(const HiddenEntryMoves&) = delete;
  HiddenEntryMoves& operator=(const HiddenEntryMoves&) = delete;

  // Before the entry from is renamed to to: when to's line must change (to be listed exactly when
  // from is), that folder's ".hidden" is written now: the line added at its end, or (a line to take
  // away, only where nothing holds the name to; or a file that takes no line in place) the file
  // written with what is pending there. A failed write is left to moved and reported by flush.
  // identity: from's, where the caller looked it up already (else it is looked up when needed).
  void moving(std::string_view from, std::string_view to, const FileIdentity* identity = nullptr);
  // After the rename of from to to (in its folder or into another one), done telling whether it
  // happened. Done: to is listed exactly when from was, unless its name starts with "." (hidden by
  // its name, no line needed) or cannot be a line (a line break in it: see takeFlagsLost); from's
  // line goes. A line the target's name had before (left by an entry gone meanwhile) goes too: the
  // flag follows the entry, not the name. When from is a folder, what is pending inside it is
  // known under its new path. Not done: what moving wrote for to is put back at once (the name
  // may be another entry's, which keeps its own flag). Without a moving before, both lines change
  // in the next write.
  void moved(std::string_view from, std::string_view to, bool done = true);
  // After the entry at path was deleted or moved to the trash: its line goes.
  void removed(std::string_view path);
  // Writes every changed ".hidden", one write each, and forgets what it read (the next change
  // reads the file again). Returns the ".hidden" paths that could not be written.
  std::vector<std::string> flush();
  // The new paths of hidden entries renamed to a name that no line of ".hidden" can hold (one with
  // a line break), which therefore are no longer hidden; forgotten once taken.
  [[nodiscard]] std::vector<std::string> takeFlagsLost();
  // True while a batch is open: a folder looked at, a write or a lost flag waiting for flush or
  // takeFlagsLost. A batch is flushed once it is done with, so that the next one reads afresh and
  // first settles what a killed run left in its folders.
  [[nodiscard]] bool pending() const;

  // ---- implementation details past this point ----

 private:
  struct Folder {
    Folder() = default;
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    int fd = -1;                             // the folder, open for reading (-1: could not be opened)
    HiddenFileStamp stamp;                   // the ".hidden" listed was read from
    // The names that file lists, each marked when its line is to go: one lookup tells whether a
    // name is listed now, and the rename that looked it up marks it to go without another.
    NameTable listed;
    std::size_t toGo = 0;                  // the names of listed marked to go
    std::unordered_set<std::string> adds;  // names to be listed that it lacks
    bool failed = false;  // a write failed: none is tried again before flush, which reports it
    HiddenLineWriter lines;  // adds the lines written before renames
    std::string id;          // the folder's identity, as the record of steps in flight keeps it
    // The entries in flight (steps_in_flight.h) that prove the lines of this batch's renames here,
    // cleared by the write that settles them; entry (one of them) takes the next renames' lines,
    // fields being what it holds.
    std::vector<std::string> tokens;
    std::string entry;
    std::vector<std::string> fields;
  };
  // What moving found and wrote, for the moved that follows it.
  struct Prepared {
    std::string from, to;
    bool fromListed = false;
    NameTable::Entry* fromLine = nullptr;  // from's line in listed (null: none) ...
    unsigned generation = 0;               // ... at this generation of listed
    bool wrote = false;       // to's line was written before the rename
    bool toWasListed = false;  // ... and this is what it was
    // Where the line was added at the end: the file's length before it and its stamp after.
    bool appended = false;
    off_t lengthBefore = 0;
    HiddenFileStamp stampAfter{};
  };
  // What writeLineFirst did: nothing needed or possible, the line written (or tried: p.wrote
  // tells), or nothing yet (only with mayLookAgain): the file was not as this record knew it, or
  // the whole file is to be written, which is done on a fresh look.
  enum class LineStep { None, Written, Stale };
  // Before a rename onto name in target (folder key): name's line made to be want, where it
  // differs and the name is free. from: the entry's old name where it is in target too, for the
  // entry in flight that proves a line added ("" for a move from another folder: none).
  LineStep writeLineFirst(const std::string& key, Folder& target, const std::string& from, const std::string& name,
                          bool want, bool mayLookAgain, const FileIdentity* identity, Prepared& p);
  // Takes over the entries in flight of ended runs for f's folder and lets the lines they wrote
  // for renames that never happened, or whose old names they were still to take away, go in the
  // next write.
  void settleLeftLines(Folder& f);
  // Writes down, in the record of steps in flight, the lines a rename in f from from to to leaves
  // to settle (to: "" where its line is not written first), before they are written. When the
  // record cannot be written the lines are changed all the same, only not provably ours later.
  static void recordLines(Folder& f, const std::string& from, const std::string& to, const FileIdentity* identity);
  // Once f is written (or, failed, left to a later run): its entries in flight are done with.
  static void clearRecorded(Folder& f, bool fromRecord);
  Folder& folder(const std::string& key);
  // The folder with its ".hidden" read again when someone changed it since.
  Folder& fresh(const std::string& key);
  [[nodiscard]] static bool listedNow(const Folder& f, const std::string& name);
  static void set(Folder& f, const std::string& name, bool listed);
  // set, where name's line in f.listed is known already (null: none).
  static void set(Folder& f, const std::string& name, bool listed, NameTable::Entry* line);
  // Reads f's ".hidden" afresh into listed, keeping what is pending that still applies.
  static void readListed(Folder& f);
  [[nodiscard]] static bool changed(const Folder& f) { return f.toGo != 0 || !f.adds.empty(); }
  // Writes f's changes under the lock of its ".hidden", on a fresh read: 0 or errno. Keep: what the
  // file lists afterwards is kept for the batch's next renames there (not when it ends with this).
  int write(const std::string& key, Folder& f, HiddenSync sync, bool keep = true);
  void rekeyInside(const std::string& from, const std::string& to);

  std::map<std::string, Folder> folders_;  // key: the folder with one trailing "/" ("" for ".")
  std::optional<Prepared> prepared_;
  std::vector<std::string> flagsLost_;
};

// One rename outside a run (the main window's own rename): moved and written at once. False when
// the ".hidden" file could not be written.
bool carryHiddenEntry(std::string_view from, std::string_view to);

}  // namespace platform
