// A folder's ".hidden" file: the names, one per line, that file managers leave out of a listing
// besides dot-names. Every reader of that file splits it here, so that the folder tree, the file
// list, folder walks and the H attribute agree on which entries are hidden; every change of it is
// made here, under a lock on the file itself that every instance of the program takes, on a fresh
// read (two runs in one folder keep each other's lines).
#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

namespace platform {

// The name of that file. It is the folder's own record of the Hidden flag, never a file of the
// user's: the tools leave it out of their lists and no tool renames, rewrites or removes it.
inline constexpr std::string_view kHiddenFileName = ".hidden";
[[nodiscard]] inline bool isHiddenFileName(std::string_view name) { return name == kHiddenFileName; }

// The contents of the ".hidden" file in the open folder dirFd (which stays open). Never follows a
// symlink, never waits on a FIFO; "" when the file is missing, not a regular file, larger than
// 4 MiB or unreadable (hiding is a display preference, not a reason to fail a listing).
[[nodiscard]] std::string readHiddenFileAt(int dirFd);
// The same for the entry name of the open folder dirFd (AT_FDCWD with a path: a ".hidden" file
// reached as a step reaches it).
[[nodiscard]] std::string readHiddenEntry(int dirFd, const char* name);

// The names in a ".hidden" text, in file order: lines end at LF, a CR before the LF is dropped,
// empty lines are skipped.
[[nodiscard]] std::vector<std::string> splitHiddenList(std::string_view text);

// The names of the ".hidden" file in the open folder dirFd, for lookups while listing it.
[[nodiscard]] std::unordered_set<std::string> hiddenNamesAt(int dirFd);

// True when the entry `name` is hidden in a folder whose ".hidden" file lists `listed`: its name
// starts with "." or is listed.
[[nodiscard]] bool isHiddenEntry(const std::string& name,
                                 const std::unordered_set<std::string>& listed);

// What a ".hidden" was when it was read or written: a later look tells whether anyone replaced it
// since (every writer replaces it whole).
struct HiddenFileStamp {
  bool known = false;   // false: nothing seen yet, or what was written could not be looked at
  bool exists = false;  // false: the folder had no ".hidden"
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  timespec ctime{};
  // false: the times of a file as a line this program added left it, not looked at again (its
  // identity and size tell it apart; sameAs then compares those alone).
  bool timesKnown = true;
  [[nodiscard]] bool sameAs(const HiddenFileStamp& other) const;
};
// The stamp of the ".hidden" in the open folder dirFd now (known unless it cannot be looked at).
[[nodiscard]] HiddenFileStamp hiddenFileStampAt(int dirFd);
// The names of hiddenNamesAt in file order, with the stamp of the very file they were read from.
[[nodiscard]] std::vector<std::string> hiddenNameListAt(int dirFd, HiddenFileStamp& stamp);

// What updateHiddenFileAt did.
struct HiddenUpdate {
  int error = 0;                   // errno; 0 when written or nothing needed writing
  std::vector<std::string> names;  // the names the file holds now (when error == 0)
  HiddenFileStamp stamp;           // the file as this update left it (when error == 0)
};
// How an update reaches the disk: synced (the end of a batch: the new list is on the disk before
// it takes the name, so that a crash finds the old list or the new one, never an empty file), or
// not (a step of a run kept in step with its renames: a kill still finds the old or the new file
// whole).
enum class HiddenSync { Synced, Unsynced };
// Changes the ".hidden" of the folder open as dirFd (for reading; folder is its path, for the
// temporary file's name): takes an exclusive lock on the file itself (waiting for another
// instance's update, and starting again on the file that update put in place), reads it afresh,
// gives its names in file order to change and, when change returns true, puts the names it left
// in place of the file before the lock goes (the file goes when none is left; it is created,
// exclusively, when it was missing). Never follows a link, never waits on a FIFO: a ".hidden" that
// is not a regular file is never written (EINVAL), nor one larger than a name list can be (EFBIG,
// rather than dropping its lines). Lines are names with one trailing CR dropped, as read.
HiddenUpdate updateHiddenFileAt(int dirFd, std::string_view folder,
                                const std::function<bool(std::vector<std::string>&)>& change,
                                HiddenSync sync = HiddenSync::Synced);

// What HiddenLineWriter::append did.
struct HiddenAppend {
  int error = 0;          // errno; 0 when the line was written
  HiddenFileStamp stamp;  // the file as the line left it (when error == 0)
};
// Adds lines to the end of a folder's ".hidden", one write each, under the file's lock, without
// rewriting the file: the cost of a line does not grow with the list. It keeps the file open
// between lines (for the many renames of one folder in a run), and closes it when it goes.
class HiddenLineWriter {
 public:
  HiddenLineWriter() = default;
  ~HiddenLineWriter() { close(); }
  HiddenLineWriter(const HiddenLineWriter&) = delete;
  HiddenLineWriter& operator=(const HiddenLineWriter&) = delete;

  // Adds the line name (one not listed yet) at the end of the ".hidden" in the open folder dirFd
  // (a line break first where its last line has none), unsynced: a kill finds the file with or
  // without the whole line. Only while that file is exactly the one expected describes (read or
  // written last, nobody having changed it since): else ESTALE, and the caller reads it again
  // (updateHiddenFileAt). EFBIG when the line would take the file past the size of a name list,
  // EINVAL for a name no line can hold or a file that is not a regular file; EMLINK for a file of
  // more than one name (a hard-linked backup would change with it); ENOENT or another errno (not
  // writable in place, for one) when the file cannot take the line: updateHiddenFileAt can, by
  // putting a new file in place. Always the same dirFd for one writer.
  HiddenAppend append(int dirFd, const HiddenFileStamp& expected, std::string_view name);
  // Takes back the line the last append added, by cutting the file back to length (its length
  // before that line), while the file is exactly as that append left it (expected: the stamp it
  // returned): one short step, where writing the file whole would cost as much as the list.
  // ESTALE when the file changed since (the caller then writes it whole), or another errno.
  HiddenAppend takeBack(int dirFd, const HiddenFileStamp& expected, off_t length);
  // Closes the file held (append opens it again when needed).
  void close();

 private:
  int fd_ = -1;
  struct stat held_ {};       // the file open as fd_, as it was opened
  HiddenFileStamp written_;  // the file as the last line left it: it ends with a line break
};

}  // namespace platform
