// The program's own temporary files, made so that a leftover can be proven ours. A name of the
// temporary pattern (replacement_file.h's temporaryNameFor) proves nothing: the user may have a
// file named so. Nor does anything a file carries: a copy, a backup or a restore carries it too.
// What proves it is an entry in the program's record of steps in flight (steps_in_flight.h),
// which lives in the program's own data folder, written before the temporary gets its name:
// the folder, the name, the file's identity and a random token. While the file is written under
// that name it is locked (flock) and carries the token in a mark, a user extended attribute of
// the program's own (the entry binds it to that very file by its identity); just before it takes its real name the mark comes
// off, and the entry alone proves it by its identity until it has that name. Once it has it (or
// is gone) the entry is cleared: a file under its real name carries nothing of ours.
// A copy or restore of a leftover whose entry is gone is not ours, whatever it carries. Where no
// proof can be had (no user attributes, as on vfat; a record that cannot be written) nothing is
// marked, and a leftover stays where it is: it is whole or it is a temporary, never the user's file.
//
//   std::string name;
//   const int fd = platform::createOwnTemporary(dirFd, "report.txt", 0600, name);  // locked, proven
//   ... write ...
//   platform::unmarkOwnTemporary(fd);   // it takes its real name next
//   ... rename name into place (or remove it) ...
//   platform::forgetOwnTemporary(fd);   // it is the user's file now
//   ::close(fd);                        // the lock goes with it
//
// A sweep (removeOwnLeftoverAt) removes a file only when it has the temporary pattern, is a
// regular file of this user, an entry of a run that ended proves it (by the mark's token and its
// identity, or by its identity alone once it was unmarked), nobody holds its lock, and its name
// still names it. The entry goes first: a kill before the removal leaves the file unproven.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The name of the mark.
inline constexpr const char* kTemporaryXattr = "user.vardulek.temporary";

// Creates a temporary file for a file named forName in the open folder dirFd, with mode (less the
// umask), open for writing, locked (flock, exclusive), recorded and marked where that can be done,
// under a fresh name of the temporary pattern (set in name, also when the create fails: the last
// tried). The descriptor, or -1 with errno set. Never follows a link; never replaces anything.
[[nodiscard]] int createOwnTemporary(int dirFd, std::string_view forName, unsigned mode, std::string& name);
// A file made without a name (O_TMPFILE) can take one here: /proc/self/fd is there (a link by
// the descriptor alone needs a privilege an ordinary user lacks). Without it none is made.
[[nodiscard]] bool canNameUnnamedFiles();
// Links the open file fd, which has no name, as name in dirFd: by the descriptor itself where the
// process may (CAP_DAC_READ_SEARCH: one lookup less), else through its link in /proc. 0, or -1
// with errno (EEXIST where the name is taken). Never replaces anything.
int linkUnnamed(int fd, int dirFd, const char* name);
// Gives the open file fd, made without a name (O_TMPFILE), a fresh temporary name for a file
// named forName in dirFd, after locking, recording and marking it. 0 or errno (name: the last tried).
int nameOwnTemporary(int fd, int dirFd, std::string_view forName, std::string& name);
// The temporary fd takes its real name next: its mark goes, and its entry proves it by its
// identity until forgetOwnTemporary. Quietly does nothing more where it has no entry.
void unmarkOwnTemporary(int fd);
// The temporary fd and the file named target in the same folder dirFd exchange their names next
// (RENAME_EXCHANGE): its mark goes, and its entry says what may then sit under the temporary name
// (target's file, or fd's again after an exchange back), so that a kill leaves nothing there the
// next run cannot prove ours. 0, or errno when target cannot be looked at or the entry not written
// (then nothing is exchanged).
int unmarkForExchange(int fd, int dirFd, const std::string& target);
// The temporary fd has its real name now, or is gone: its entry is cleared.
void forgetOwnTemporary(int fd);

// True when name in the open folder dirFd has the temporary pattern and is a temporary of this
// program that an entry proves (a leftover, or one being written): what a listing leaves out.
// Looks at nothing for any other name.
[[nodiscard]] bool isOwnTemporaryAt(int dirFd, const char* name);
// Opens name in dirFd when it is a leftover proven ours (see above), its entry settled: the
// descriptor, holding the lock, or -1.
[[nodiscard]] int openOwnLeftoverAt(int dirFd, const char* name);
// Removes name from dirFd when openOwnLeftoverAt proves it a leftover. True when removed.
bool removeOwnLeftoverAt(int dirFd, const char* name);
// The same for each of names (those without the temporary pattern are passed over), the record
// read once. The number removed.
int removeOwnLeftoversAt(int dirFd, const std::vector<std::string>& names);

}  // namespace platform
