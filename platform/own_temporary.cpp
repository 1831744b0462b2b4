#include "platform/own_temporary.h"

#include "platform/replacement_file.h"
#include "platform/steps_in_flight.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kNameTries = 100;
constexpr std::size_t kMarkRoom = 64;  // a token, and more

// The fields of a temporary's entry in the record of steps in flight.
enum Field : std::size_t {
  kFolderPath,  // where the folder was: for a settle that starts from the record
  kFolderId,    // the folder itself (device and inode)
  kName,        // the temporary name in it
  kPhase,       // see below
  kNewId,       // the temporary file (identityOf)
  kTarget,      // the real name it goes to (phase X)
  kOldId,       // what that name held before the exchange (phase X)
  kFieldCount
};
// Phases: T the file is written under its temporary name, locked and marked with the token;
// C it takes its real name next: unmarked, proven by its identity alone; X its name and the
// target's are exchanged next or were: under the temporary name sits either file, both proven
// by their identities and by the other one standing at the target.
constexpr std::string_view kWriting = "T", kNaming = "C", kExchanging = "X";

constexpr unsigned kWanted = STATX_TYPE | STATX_UID | STATX_INO | STATX_BTIME;

// The file's device and inode, and its birth time where the file system records one (an inode
// number given to a new file later is another file). Empty when the file cannot be looked at or
// is not a regular file.
std::string identityOf(const struct statx& sx) {
  if (!S_ISREG(sx.stx_mode)) return {};
  const bool born = (sx.stx_mask & STATX_BTIME) != 0;
  char out[96];
  const int n = std::snprintf(out, sizeof out, "%x:%x %llx %llx.%x", sx.stx_dev_major, sx.stx_dev_minor,
                              static_cast<unsigned long long>(sx.stx_ino),
                              static_cast<unsigned long long>(born ? sx.stx_btime.tv_sec : 0),
                              born ? sx.stx_btime.tv_nsec : 0U);
  return n > 0 && static_cast<std::size_t>(n) < sizeof out ? std::string(out, static_cast<std::size_t>(n)) : std::string();
}

std::string identityOfFd(int fd, bool anyOwner = false) {
  struct statx sx {};
  if (::statx(fd, "", AT_EMPTY_PATH, kWanted, &sx) != 0 || (!anyOwner && sx.stx_uid != ::geteuid())) return {};
  return identityOf(sx);
}

std::string identityAt(int dirFd, const char* name) {
  struct statx sx {};
  if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW, kWanted, &sx) != 0) return {};
  return identityOf(sx);
}

// A folder's device and inode, "" when it cannot be looked at.
std::string folderIdOf(int dirFd) {
  struct statx sx {};
  if (::statx(dirFd, "", AT_EMPTY_PATH, STATX_INO, &sx) != 0) return {};
  char out[64];
  std::snprintf(out, sizeof out, "%x:%x %llx", sx.stx_dev_major, sx.stx_dev_minor,
                static_cast<unsigned long long>(sx.stx_ino));
  return out;
}

std::string folderPathOf(int dirFd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(dirFd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf);
  return n > 0 && static_cast<std::size_t>(n) < sizeof buf ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

// The token of the mark fd carries, "" when none. The mark holds the token alone: short enough
// to stay inside the inode where the file system keeps small attributes there (ext4), so that
// neither setting nor removing it writes or frees a block of its own. What binds it to the file
// is the entry, which holds the file's identity beside the token.
std::string markedToken(int fd) {
  char value[kMarkRoom];
  const ssize_t n = ::fgetxattr(fd, kTemporaryXattr, value, sizeof value);
  return n > 0 ? std::string(value, static_cast<std::size_t>(n)) : std::string();
}

// This process's temporaries in flight, by the identity of each file: the entry each has.
struct Flight {
  std::mutex m;
  std::map<std::string, StepEntry> byIdentity;
};

Flight& flight() {
  static Flight* const f = new Flight;  // never destroyed: a temporary may be dropped as the process ends
  return *f;
}

bool inFlightHere(const std::string& token) {
  Flight& f = flight();
  const std::lock_guard lock(f.m);
  return std::any_of(f.byIdentity.begin(), f.byIdentity.end(), [&](const auto& p) { return p.second.token == token; });
}

// Writes fd's entry down (before it has the name) and marks it with the entry's token, once it is
// locked: a file whose lock could not be had, or whose entry or mark could not be written, has
// no entry and no mark, and is never proven ours.
void recordAndMark(int fd, int dirFd, const std::string& name) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return;
  const std::string identity = identityOfFd(fd);
  const std::string folder = folderIdOf(dirFd);
  if (identity.empty() || folder.empty()) return;
  std::vector<std::string> fields(kFieldCount);
  fields[kFolderPath] = folderPathOf(dirFd);
  fields[kFolderId] = folder;
  fields[kName] = name;
  fields[kPhase] = kWriting;
  fields[kNewId] = identity;
  std::string token;
  if (recordStep(StepKind::Temporary, fields, token) != 0) return;
  if (::fsetxattr(fd, kTemporaryXattr, token.data(), token.size(), 0) != 0) {
    (void)clearStep(token);  // no mark: nothing can prove the file ours
    return;
  }
  Flight& f = flight();
  const std::lock_guard lock(f.m);
  f.byIdentity[identity] = StepEntry{.kind = StepKind::Temporary, .token = token, .fields = std::move(fields)};
}

// Gives fd's entry, when it has one, a new name or phase: fields changed by change. 0 or errno.
int updateOwn(int fd, const std::function<void(std::vector<std::string>&)>& change) {
  const std::string identity = identityOfFd(fd);
  Flight& f = flight();
  const std::lock_guard lock(f.m);
  const auto it = f.byIdentity.find(identity);
  if (identity.empty() || it == f.byIdentity.end()) return ENOENT;
  std::vector<std::string> fields = it->second.fields;
  change(fields);
  if (const int err = updateStep(it->second.token, fields); err != 0) return err;
  it->second.fields = std::move(fields);
  return 0;
}

bool sameEntry(const struct statx& a, const struct statx& b) {
  return a.stx_ino == b.stx_ino && a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor;
}

// True when the open file fd, found under e's temporary name in the open folder dirFd, is what
// e says sits there.
bool provenBy(const StepEntry& e, int dirFd, int fd) {
  if (e.fields.size() < kFieldCount) return false;
  const std::string& phase = e.fields[kPhase];
  // The file replaced may be another user's (in a folder of ours); the temporary is always ours.
  const std::string identity = identityOfFd(fd, phase == kExchanging);
  if (identity.empty()) return false;
  if (phase == kWriting) return identity == e.fields[kNewId] && markedToken(fd) == e.token;
  if (phase == kNaming) return identity == e.fields[kNewId];
  if (phase == kExchanging) {
    // Either file may sit here, the other one at the target: before the exchange, after it, or
    // after it was undone.
    const std::string& newId = e.fields[kNewId];
    const std::string& oldId = e.fields[kOldId];
    if (oldId.empty() || (identity != newId && identity != oldId)) return false;
    return identityAt(dirFd, e.fields[kTarget].c_str()) == (identity == newId ? oldId : newId);
  }
  return false;
}

// Opens name in dirFd for a look or a removal: a regular file, never through a link, never
// waiting on a FIFO.
int openEntry(int dirFd, const char* name) {
  return ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

struct Proven {
  std::string name;
  int fd;  // locked
};

// Settles the entries that ended runs left of temporaries in the open folder dirFd: an entry
// whose file is gone, or whose name holds something else now, is dropped; a file an entry proves
// ours, among wanted (every one when wanted is empty), is opened, locked, and handed back while
// its entry is dropped. Entries of other folders, and of runs still going (this one among them),
// stay as they are.
std::vector<Proven> settleFolder(int dirFd, const std::vector<std::string>& wanted) {
  std::vector<Proven> proven;
  const std::string folder = folderIdOf(dirFd);
  if (folder.empty()) return proven;
  (void)settleSteps(StepKind::Temporary, [&](const StepEntry& e) {
    if (e.fields.size() < kFieldCount || e.fields[kFolderId] != folder || inFlightHere(e.token)) return StepFate::Keep;
    const std::string& name = e.fields[kName];
    const bool want = wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end();
    const int fd = openEntry(dirFd, name.c_str());
    if (fd < 0) return errno == ENOENT ? StepFate::Drop : StepFate::Keep;
    if (!want) {
      ::close(fd);
      return StepFate::Keep;
    }
    // Nobody writes it: a writer holds its lock until the file has its name or is gone.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      ::close(fd);
      return StepFate::Keep;
    }
    if (!provenBy(e, dirFd, fd)) {
      ::close(fd);
      return StepFate::Drop;  // what the entry meant is gone; the file there now is not ours
    }
    proven.push_back({name, fd});
    return StepFate::Drop;
  });
  return proven;
}

bool stillNamed(int dirFd, const char* name, int fd) {
  struct statx held {}, there {};
  return ::statx(fd, "", AT_EMPTY_PATH, STATX_INO, &held) == 0 &&
         ::statx(dirFd, name, AT_SYMLINK_NOFOLLOW, STATX_INO, &there) == 0 && sameEntry(held, there);
}

}  // namespace

bool canNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

int linkUnnamed(int fd, int dirFd, const char* name) {
  static std::atomic<bool> byDescriptor{true};
  const bool tried = byDescriptor.load(std::memory_order_relaxed);
  if (tried) {
    if (::linkat(fd, "", dirFd, name, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return -1;
  }
  const std::string procPath = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, procPath.c_str(), dirFd, name, AT_SYMLINK_FOLLOW) != 0) return -1;
  if (tried) byDescriptor.store(false, std::memory_order_relaxed);  // not allowed here: /proc from now on
  return 0;
}

void unmarkOwnTemporary(int fd) {
  const int saved = errno;
  // The entry proves the file by its identity from now on, until it has its name.
  (void)updateOwn(fd, [](std::vector<std::string>& fields) { fields[kPhase] = kNaming; });
  (void)::fremovexattr(fd, kTemporaryXattr);
  errno = saved;
}

int unmarkForExchange(int fd, int dirFd, const std::string& target) {
  const std::string old = identityAt(dirFd, target.c_str());
  if (old.empty()) return errno ? errno : EINVAL;
  const int err = updateOwn(fd, [&](std::vector<std::string>& fields) {
    fields[kPhase] = kExchanging;
    fields[kTarget] = target;
    fields[kOldId] = old;
  });
  if (err != 0 && err != ENOENT) return err;
  (void)::fremovexattr(fd, kTemporaryXattr);
  return 0;
}

void forgetOwnTemporary(int fd) {
  const int saved = errno;
  const std::string identity = identityOfFd(fd);
  Flight& f = flight();
  const std::lock_guard lock(f.m);
  if (const auto it = f.byIdentity.find(identity); !identity.empty() && it != f.byIdentity.end()) {
    (void)clearStep(it->second.token);
    f.byIdentity.erase(it);
  }
  errno = saved;
}

int nameOwnTemporary(int fd, int dirFd, std::string_view forName, std::string& name) {
  name = temporaryNameFor(forName);
  recordAndMark(fd, dirFd, name);
  for (int tries = 0; tries < kNameTries; ++tries) {
    if (tries > 0) {
      name = temporaryNameFor(forName);
      (void)updateOwn(fd, [&](std::vector<std::string>& fields) { fields[kName] = name; });
    }
    if (linkUnnamed(fd, dirFd, name.c_str()) == 0) return 0;
    if (errno != EEXIST) break;
  }
  const int err = errno;
  forgetOwnTemporary(fd);
  return err;
}

int createOwnTemporary(int dirFd, std::string_view forName, unsigned mode, std::string& name) {
  // Recorded and marked before it has a name: nobody ever sees it named and unproven, or marked
  // and unlocked.
  if (canNameUnnamedFiles()) {
    const int fd = ::openat(dirFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      if (nameOwnTemporary(fd, dirFd, forName, name) == 0) return fd;
      ::close(fd);
    }
    // A file system without such files (vfat, some network ones), or a folder we may not write
    // to, which the named create below reports as it would.
  }
  for (int tries = 0; tries < kNameTries; ++tries) {
    name = temporaryNameFor(forName);
    const int fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0) {
      // Named and unproven for a moment: a sweep passes over it then, and a marked file is locked.
      recordAndMark(fd, dirFd, name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

bool isOwnTemporaryAt(int dirFd, const char* name) {
  if (!isTemporaryName(name)) return false;
  struct statx sx {};
  if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW, kWanted, &sx) != 0 || identityOf(sx).empty()) return false;
  const std::string folder = folderIdOf(dirFd);
  bool ours = false;
  int fd = -1;
  for (const StepEntry& e : stepsInFlight(StepKind::Temporary)) {
    if (e.fields.size() < kFieldCount || e.fields[kFolderId] != folder || e.fields[kName] != name) continue;
    if (fd < 0 && (fd = openEntry(dirFd, name)) < 0) break;
    if ((ours = provenBy(e, dirFd, fd))) break;
  }
  if (fd >= 0) ::close(fd);
  return ours;
}

int openOwnLeftoverAt(int dirFd, const char* name) {
  if (!isTemporaryName(name)) return -1;
  std::vector<Proven> proven = settleFolder(dirFd, {name});
  int out = -1;
  for (Proven& p : proven) {
    if (out < 0 && p.name == name && stillNamed(dirFd, name, p.fd)) {
      out = p.fd;
    } else {
      ::close(p.fd);
    }
  }
  return out;
}

bool removeOwnLeftoverAt(int dirFd, const char* name) {
  const int fd = openOwnLeftoverAt(dirFd, name);
  if (fd < 0) return false;
  const bool removed = ::unlinkat(dirFd, name, 0) == 0;
  ::close(fd);
  return removed;
}

int removeOwnLeftoversAt(int dirFd, const std::vector<std::string>& names) {
  std::vector<std::string> wanted;
  for (const std::string& n : names)
    if (isTemporaryName(n)) wanted.push_back(n);
  if (wanted.empty()) return 0;
  int removed = 0;
  for (const Proven& p : settleFolder(dirFd, wanted)) {
    // Removed while still locked and still named so: nobody took it for anything else meanwhile.
    if (stillNamed(dirFd, p.name.c_str(), p.fd) && ::unlinkat(dirFd, p.name.c_str(), 0) == 0) ++removed;
    ::close(p.fd);
  }
  return removed;
}

}  // namespace platform
