/*
 * Wraps Linux file calls in functions that return errno values. Most functions first split a path
 * with EntryAt into an open folder and a last name, then call the *at form of the system call on
 * that pair. Metadata comes from a replaceable source (statx by default), which statusFromStatx
 * turns into a FileStatus; statusOf and versionOf do the same for a plain stat. Every rename goes
 * through refuseAsNewName and renameNoReplaceAt. renameOnce reports each successful move to
 * entryMoved. appendToFile, writeAt and readRange check the type before opening and again with
 * fstat on the open descriptor.
 */
#include "platform/fs.h"

#include "platform/dir_listing.h"
#include "platform/entry_at.h"
#include "platform/fd_io.h"
#include "platform/hidden_list.h"
#include "platform/replacement_file.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {
namespace {

// When a time is unknown the result stays all zero with known false, so callers must test known
// and not the zero values.
FileTime fromStatx(const struct statx_timestamp& t, bool known) {
  FileTime r;
  if (known) {
    r.sec = t.tv_sec;
    r.nsec = t.tv_nsec;
    r.known = true;
  }
  return r;
}

class StatxSource final : public MetadataSource {
 public:
  FileStatus query(const std::string& path, bool followLinks) const override {
    FileStatus st;
    struct statx sx {};
    // AT_STATX_SYNC_AS_STAT asks for what stat would report. STATX_BTIME is requested, but only
    // stx_mask in the reply says whether each time actually came back.
    const int flags = AT_STATX_SYNC_AS_STAT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    const EntryAt at(path);
    if (at.error() != 0) {
      st.error = at.error();
      return st;
    }
    if (::statx(at.dir(), at.name(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) {
      st.error = errno;
      return st;
    }
    return statusFromStatx(sx);
  }
};

// gSource points at the statx source unless setMetadataSource or ScopedMetadataSource changes it.
// fileStatus reads it on every call, without locking.
const StatxSource kStatxSource;
const MetadataSource* gSource = &kStatxSource;

std::string str(std::string_view s) { return std::string(s); }

}  // namespace

const MetadataSource& systemMetadataSource() { return kStatxSource; }

// Only the S_IFMT bits count. FIFOs, sockets and devices all map to Other.
FileType fileTypeOfMode(unsigned mode) {
  switch (mode & S_IFMT) {
    case S_IFREG: return FileType::Regular;
    case S_IFDIR: return FileType::Directory;
    case S_IFLNK: return FileType::Symlink;
    default: return FileType::Other;
  }
}

FileStatus statusFromStatx(const struct statx& sx) {
  FileStatus st;
  st.type = fileTypeOfMode(sx.stx_mode);
  st.size = sx.stx_size;
  // Keeps the permission, setuid, setgid and sticky bits. The file-type bits are already carried
  // by type.
  st.mode = sx.stx_mode & 07777;
  st.uid = sx.stx_uid;
  st.gid = sx.stx_gid;
  // The encoding st_dev has, so that every identity of this layer compares with every other.
  st.identity = {static_cast<std::uint64_t>(::makedev(sx.stx_dev_major, sx.stx_dev_minor)), sx.stx_ino};
  st.accessed = fromStatx(sx.stx_atime, (sx.stx_mask & STATX_ATIME) != 0);
  st.modified = fromStatx(sx.stx_mtime, (sx.stx_mask & STATX_MTIME) != 0);
  st.changed = fromStatx(sx.stx_ctime, (sx.stx_mask & STATX_CTIME) != 0);
  // A zero birth time comes from file systems that do not keep one (overlays among them).
  st.created = fromStatx(sx.stx_btime, (sx.stx_mask & STATX_BTIME) != 0 &&
                                           (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0));
  return st;
}

FileStatus statusOf(const struct stat& sb) {
  FileStatus st;
  st.type = fileTypeOfMode(sb.st_mode);
  st.size = static_cast<std::uint64_t>(sb.st_size);
  st.mode = sb.st_mode & 07777;
  st.uid = sb.st_uid;
  st.gid = sb.st_gid;
  st.identity = {static_cast<std::uint64_t>(sb.st_dev), static_cast<std::uint64_t>(sb.st_ino)};
  // A stat always carries these three times, so known is set without any mask check. created keeps
  // its default, unknown.
  st.accessed = {.sec = sb.st_atim.tv_sec, .nsec = static_cast<std::uint32_t>(sb.st_atim.tv_nsec), .known = true};
  st.modified = {.sec = sb.st_mtim.tv_sec, .nsec = static_cast<std::uint32_t>(sb.st_mtim.tv_nsec), .known = true};
  st.changed = {.sec = sb.st_ctim.tv_sec, .nsec = static_cast<std::uint32_t>(sb.st_ctim.tv_nsec), .known = true};
  return st;
}

void setMetadataSource(const MetadataSource* source) { gSource = source ? source : &kStatxSource; }

// Saves the current source and puts it back on destruction, so nested scopes unwind in reverse
// order. The given source must outlive the object, since only its address is kept.
ScopedMetadataSource::ScopedMetadataSource(const MetadataSource& source) : previous_(gSource) {
  gSource = &source;
}
ScopedMetadataSource::~ScopedMetadataSource() { gSource = previous_; }

FileStatus fileStatus(std::string_view path, bool followLinks) {
  return gSource->query(str(path), followLinks);
}

// Nanoseconds are kept, so two changes within the same second still give different versions.
FileVersion versionOf(const struct stat& st) {
  return {.device = st.st_dev,
          .inode = st.st_ino,
          .size = static_cast<std::uint64_t>(st.st_size),
          .modifiedSec = st.st_mtim.tv_sec,
          .changedSec = st.st_ctim.tv_sec,
          .modifiedNsec = st.st_mtim.tv_nsec,
          .changedNsec = st.st_ctim.tv_nsec};
}

int setFileTimes(std::string_view path, const FileTime* accessed, const FileTime* modified) {
  struct timespec ts[2];
  ts[0].tv_sec = accessed ? accessed->sec : 0;
  // UTIME_OMIT in tv_nsec makes utimensat leave that time as it is and ignore tv_sec, so the 0
  // seconds set above have no effect.
  ts[0].tv_nsec = accessed ? static_cast<long>(accessed->nsec) : UTIME_OMIT;
  ts[1].tv_sec = modified ? modified->sec : 0;
  ts[1].tv_nsec = modified ? static_cast<long>(modified->nsec) : UTIME_OMIT;
  const EntryAt at(path);
  if (at.error() != 0) return at.error();
  if (::utimensat(at.dir(), at.name(), ts, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  return 0;
}

// Only the last component is tested. For "a/b/name", only "name" goes to isHiddenFileName.
int refuseAsNewName(std::string_view target) {
  const std::size_t slash = target.rfind('/');
  return isHiddenFileName(slash == std::string_view::npos ? target : target.substr(slash + 1)) ? EEXIST : 0;
}

int renameNoReplaceAt(int fromDir, const char* name, int toDir, const char* target) {
  if (const int refused = refuseAsNewName(target); refused != 0) return refused;
  if (::renameat2(fromDir, name, toDir, target, RENAME_NOREPLACE) == 0) return 0;
  const int err = errno;
  // The link fallback runs only for errors that mean the flag is unsupported. EEXIST and every
  // other error are returned unchanged.
  if (err != EINVAL && err != ENOSYS && err != ENOTSUP) return err;
  // A hard link fails when the target exists.
  struct stat st {};
  if (::fstatat(fromDir, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
  // Folders cannot be hard-linked, so a folder gets renameat2's own error.
  if (S_ISDIR(st.st_mode)) return err;
  if (::linkat(fromDir, name, toDir, target, 0) != 0) return errno;
  // When the old name cannot be removed, the new link is removed again so the file keeps a single
  // name, and the unlink error is returned.
  if (::unlinkat(fromDir, name, 0) != 0) {
    const int e = errno;
    ::unlinkat(toDir, target, 0);
    return e;
  }
  return 0;
}

namespace {

// One rename that never replaces, by path. 0 or errno.
int renameOnce(const std::string& f, const std::string& t) {
  // Both paths are resolved before either error is checked. entryMoved is told only when the
  // rename succeeded.
  const EntryAt from(f), to(t);
  if (from.error() != 0) return from.error();
  if (to.error() != 0) return to.error();
  const int err = renameNoReplaceAt(from.dir(), from.name(), to.dir(), to.name());
  if (err == 0) entryMoved(f, t);
  return err;
}

// The folder part of a path, up to and with its last "/" ("" for a bare name).
std::string_view folderPart(std::string_view path) {
  // Example: "dir/a.txt" gives "dir/"; "a.txt" gives "".
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

// True when t, another name in f's folder, leads to f's own entry: what a file system that folds
// case (vfat, exFAT, case-folded folders) answers for "photo" when "Photo" is there. A second
// hard link of a file under the other name is another entry, so files must have one link.
bool sameEntryUnderOtherName(const std::string& f, const std::string& t) {
  // Names in different folders are never treated as one entry. Both names must stat to the same
  // device and inode. A file with more than one link is rejected because the other name could be a
  // separate hard link.
  if (f == t || folderPart(f) != folderPart(t)) return false;
  const EntryAt ef(f), et(t);
  struct stat a {}, b {};
  if (ef.error() != 0 || et.error() != 0 || ::fstatat(ef.dir(), ef.name(), &a, AT_SYMLINK_NOFOLLOW) != 0 ||
      ::fstatat(et.dir(), et.name(), &b, AT_SYMLINK_NOFOLLOW) != 0)
    return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (S_ISDIR(a.st_mode) || a.st_nlink == 1);
}

}  // namespace

int renameThroughTemporary(std::string_view from, std::string_view to) {
  const std::string f = str(from), t = str(to);
  // name is f without its folder part; it is cut to 200 bytes when building the temporary name.
  const std::string_view name = std::string_view(f).substr(folderPart(f).size());
  std::string tmp;
  int err = EEXIST;
  // Up to 100 tries, each with a new temporaryNameSuffix. A retry happens only while the temporary
  // name is taken; any other error ends the loop and is returned.
  for (int tries = 0; tries < 100 && err == EEXIST; ++tries) {
    // Not the pattern of temporary files (replacement_file.h): a leftover of this rename is the
    // user's file under another name, never something to clean away.
    tmp = str(folderPart(f)) + "." + str(name.substr(0, 200)) + ".vdr" + temporaryNameSuffix();
    err = renameOnce(f, tmp);
  }
  if (err != 0) return err;
  err = renameOnce(tmp, t);
  if (err != 0) (void)renameOnce(tmp, f);  // back to its own name: nothing changed
  return err;
}

int renameNoReplace(std::string_view from, std::string_view to) {
  const std::string f = str(from), t = str(to);
  const int err = renameOnce(f, t);
  // A change of letter case only, where the file system finds the old entry under the new name:
  // rename does nothing there (same entry), so go through a name of our own.
  if (err == EEXIST && sameEntryUnderOtherName(f, t)) return renameThroughTemporary(f, t);
  return err;
}

int removeFile(std::string_view path) {
  const EntryAt at(path);
  if (at.error() != 0) return at.error();
  if (::unlinkat(at.dir(), at.name(), 0) != 0) return errno;
  return 0;
}

int removeDirectory(std::string_view path) {
  const EntryAt at(path);
  if (at.error() != 0) return at.error();
  if (::unlinkat(at.dir(), at.name(), AT_REMOVEDIR) != 0) return errno;
  // A removed folder is reported to entryMoved with an empty new path. removeFile reports nothing.
  entryMoved(path, {});
  return 0;
}

int makeDirectory(std::string_view path) {
  const EntryAt at(path);
  if (at.error() != 0) return at.error();
  if (::mkdirat(at.dir(), at.name(), 0777) != 0) return errno;
  return 0;
}

int writeFileAtomic(std::string_view path, std::string_view data) {
  std::string target = str(path);
  // An empty path, or one ending in '/', names no file that could be replaced.
  if (target.empty() || target.back() == '/') return EISDIR;
  FileStatus old = fileStatus(target, false);
  if (old.error == 0 && old.type == FileType::Symlink) {
    // Write through the link to the file it names, keeping the link itself.
    char* real = ::realpath(target.c_str(), nullptr);
    if (real) {
      target = real;
      std::free(real);
      old = fileStatus(target, false);
    } else {
      return errno;
    }
  }
  const bool exists = old.error == 0;
  if (exists && old.type != FileType::Regular)
    return old.type == FileType::Directory ? EISDIR : EINVAL;
  // Only ENOENT leads to creating a new file. Any other status error, such as EACCES, stops before
  // anything is written.
  if (!exists && old.error != ENOENT) return old.error;

  ReplacementFile out;
  // The temporary file asks for 0600 when replacing an existing file, then takes the old file's
  // metadata through keepMetadataOf; a new file asks for 0666. Each step runs only if the one
  // before succeeded, so any failure skips commit.
  int err = out.create(target, exists ? 0600 : 0666);
  if (err == 0) err = out.write(data);
  if (err == 0 && exists) err = out.keepMetadataOf(target);
  if (err == 0) err = out.commit();
  return err;
}

int appendToFile(std::string_view path, std::string_view data) {
  const std::string p = str(path);
  // Follows symlinks, both in this check and in the openat below, which has no O_NOFOLLOW. This
  // differs from writeAt.
  const FileStatus st = fileStatus(p, true);
  if (st.error == 0 && st.type != FileType::Regular)
    return st.type == FileType::Directory ? EISDIR : EINVAL;
  const EntryAt at(p);
  if (at.error() != 0) return at.error();
  // O_NONBLOCK keeps a FIFO that appears after the check from blocking the open. The fstat below
  // then refuses it.
  const int fd = ::openat(at.dir(), at.name(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat sb {};
  int err = 0;
  if (::fstat(fd, &sb) != 0) err = errno;
  else if (!S_ISREG(sb.st_mode)) err = EINVAL;
  if (err == 0) err = writeFully(fd, data);
  const int cerr = closeChecked(fd);
  // A write error takes precedence over a close error. A close error is still returned when the
  // write succeeded.
  return err ? err : cerr;
}

int writeAt(std::string_view path, std::uint64_t offset, std::string_view data) {
  const std::string p = str(path);
  // The link itself is checked, so a symlink has type Symlink and gets EINVAL here. O_NOFOLLOW
  // below catches a link created after this check.
  const FileStatus st = fileStatus(p, false);
  if (st.error == 0 && st.type != FileType::Regular)
    return st.type == FileType::Directory ? EISDIR : EINVAL;
  const EntryAt at(p);
  if (at.error() != 0) return at.error();
  const int fd = ::openat(at.dir(), at.name(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  struct stat sb {};
  int err = 0;
  if (::fstat(fd, &sb) != 0) err = errno;
  else if (!S_ISREG(sb.st_mode)) err = EINVAL;
  // There is no O_TRUNC, so bytes past the end of data keep their old values.
  if (err == 0) err = writeFully(fd, data, static_cast<std::int64_t>(offset));
  const int cerr = closeChecked(fd);
  return err ? err : cerr;
}

ReadResult readRange(std::string_view path, std::uint64_t offset, std::uint64_t length) {
  ReadResult r;
  const std::string p = str(path);
  // Follows symlinks; a link to a regular file is read.
  const FileStatus st = fileStatus(p, true);
  if (st.error != 0) {
    r.error = st.error;
    return r;
  }
  if (st.type != FileType::Regular) {
    r.error = st.type == FileType::Directory ? EISDIR : EINVAL;
    return r;
  }
  const EntryAt at(p);
  const int fd = at.error() != 0 ? -1 : ::openat(at.dir(), at.name(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    r.error = at.error() != 0 ? at.error() : errno;
    return r;
  }
  struct stat sb {};
  if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    r.error = EINVAL;
    ::close(fd);
    return r;
  }
  const std::uint64_t size = static_cast<std::uint64_t>(sb.st_size);
  // Example: size 20, offset 15, length 0 gives want 5. With length 3, want is 3. With offset 25,
  // want is 0.
  std::uint64_t want = offset >= size ? 0 : size - offset;
  if (length != 0 && length < want) want = length;
  // The buffer is sized to the expected length up front, then shrunk to what was actually read.
  r.data.resize(static_cast<std::size_t>(want));
  std::size_t done = 0;
  while (done < want) {
    const ssize_t n = ::pread(fd, r.data.data() + done, want - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      r.error = errno;
      break;
    }
    if (n == 0) break;  // the file shrank meanwhile
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // An error discards any partial data, as ReadResult promises.
  if (r.error != 0) r.data.clear();
  else r.data.resize(done);
  return r;
}

int createExclusive(std::string_view path) {
  const EntryAt at(path);
  if (at.error() != 0) return at.error();
  // With O_EXCL and O_NOFOLLOW, any entry under the name gives EEXIST, including a dangling
  // symlink.
  const int fd = ::openat(at.dir(), at.name(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  return closeChecked(fd);
}

int writeNewFile(std::string_view path, std::string_view data) {
  const EntryAt at(path);
  if (at.error() != 0) return at.error();
  const int fd = ::openat(at.dir(), at.name(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  int err = writeFully(fd, data);
  const int cerr = closeChecked(fd);
  if (err == 0) err = cerr;
  // O_EXCL guarantees this call created the file, so removing it on failure never deletes anything
  // that existed before.
  if (err != 0) ::unlinkat(at.dir(), at.name(), 0);
  return err;
}

int checkOpenable(std::string_view path, OpenAccess access) {
  const std::string p = str(path);
  const FileStatus st = fileStatus(p, true);
  if (st.error != 0) return st.error;
  // The status follows links, so a symlink to a regular file counts as regular and is opened.
  if (st.type != FileType::Regular) return EINVAL;
  int flags = O_RDONLY;
  if (access == OpenAccess::Write) flags = O_WRONLY;
  if (access == OpenAccess::ReadWrite) flags = O_RDWR;
  const EntryAt at(p);
  if (at.error() != 0) return at.error();
  const int fd = ::openat(at.dir(), at.name(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

double freeSpaceBytes(std::string_view path) {
  const std::string p = str(path);
  struct statvfs sv {};
  if (::statvfs(p.c_str(), &sv) != 0) return -1;
  // f_bavail counts only blocks available to an unprivileged user. Example: 1000 blocks of 4096
  // bytes give 4096000.
  return static_cast<double>(sv.f_bavail) * static_cast<double>(sv.f_frsize);
}

DirListing listDirectory(std::string_view folder) {
  DirListing out;
  const int fd = openFolderFd(folder, O_RDONLY);
  if (fd < 0) {
    out.error = errno;
    return out;
  }
  // out.error takes forEachEntry's result, and names read before any error are kept.
  out.error = forEachEntry(fd, [&](const char* name, DirEntryKind) { out.names.emplace_back(name); });
  ::close(fd);
  return out;
}

std::string desktopFolder() {
  const QString d = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  if (d.isEmpty()) return {};
  // encodeName turns the Qt path into local 8-bit bytes, matching the byte-string paths used
  // everywhere else here.
  const QByteArray b = QFile::encodeName(d);
  return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

}  // namespace platform
