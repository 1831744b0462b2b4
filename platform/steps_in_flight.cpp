// A record is a text of lines, one change each, any byte of a field escaped so that a line holds
// no line break:
//   "+ <token> <kind> =<field> =<field> ...\n"   an entry written, or written anew (the last holds)
//   "> <token> =<field> ...\n"                     fields added at the end of the entry
//   "- <token>\n"                                  the entry cleared
// A line cut by a kill (no line break) or malformed is passed over; the lines after it still
// count. Lines are appended (O_APPEND); a record grown large is emptied, or written anew, once
// what is in flight is little.
#include "platform/steps_in_flight.h"

#include "platform/dir_listing.h"
#include "platform/fd_io.h"
#include "platform/program_paths.h"
#include "platform/replacement_file.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr std::string_view kRecordPrefix = "steps-";
// A record being written anew by a settler, renamed over the record once whole.
constexpr std::string_view kRewritePrefix = "settling-";
constexpr std::size_t kRecordLimit = 16 << 20;  // read no further: no record of ours grows so large
constexpr std::uint64_t kEmptiedPast = 64 << 10;  // this process's record, with nothing in flight
constexpr std::uint64_t kRewrittenPast = 1 << 20;  // ... with steps in flight
constexpr int kOpenTries = 8;
constexpr std::size_t kTokenBytes = 16;
constexpr char kHex[] = "0123456789abcdef";

std::string folderIn(const std::string& dataHome) { return dataHome + "vardulek/steps-in-flight/"; }

std::string newToken() {
  unsigned char raw[kTokenBytes];
  std::size_t got = 0;
  while (got < sizeof raw) {
    const ssize_t n = ::getrandom(raw + got, sizeof raw - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (got < sizeof raw) {
    // No entropy source at all: the clock, the process and a counter still never repeat a token
    // this machine wrote before.
    static std::atomic<std::uint64_t> counter{0};
    std::seed_seq seq{static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()),
                      static_cast<std::uint64_t>(::getpid()), counter.fetch_add(1)};
    std::mt19937_64 gen(seq);
    for (unsigned char& c : raw) c = static_cast<unsigned char>(gen());
  }
  std::string token;
  for (const unsigned char c : raw) {
    token += kHex[c >> 4];
    token += kHex[c & 15];
  }
  return token;
}

bool isToken(std::string_view s) {
  if (s.size() != 2 * kTokenBytes) return false;
  for (const char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void appendFields(std::string& out, const std::vector<std::string>& fields) {
  for (const std::string& field : fields) {
    out += " =";
    for (const char ch : field) {
      const auto c = static_cast<unsigned char>(ch);
      if (c <= 0x20 || c == 0x7F || c == '%') {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      } else {
        out += ch;
      }
    }
  }
}

std::string addLine(const StepEntry& e) {
  std::string out = "+ " + e.token + " ";
  out += static_cast<char>(e.kind);
  appendFields(out, e.fields);
  return out + "\n";
}

std::string extendLine(std::string_view token, const std::vector<std::string>& fields) {
  std::string out = "> " + std::string(token);
  appendFields(out, fields);
  return out + "\n";
}

std::string clearLine(std::string_view token) { return "- " + std::string(token) + "\n"; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One field after its "=": false when an escape is malformed.
bool unescape(std::string_view in, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '%') {
      out += in[i];
      continue;
    }
    if (i + 2 >= in.size()) return false;
    const int hi = hexValue(in[i + 1]);
    const int lo = hexValue(in[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// The fields " =<field> ..." of a record line: false when one is malformed.
bool parseFields(std::string_view rest, std::vector<std::string>& fields) {
  while (!rest.empty()) {
    if (rest.size() < 2 || rest[0] != ' ' || rest[1] != '=') return false;
    rest.remove_prefix(2);
    const std::size_t next = rest.find(' ');
    std::string field;
    if (!unescape(rest.substr(0, next), field)) return false;
    fields.push_back(std::move(field));
    rest = next == std::string_view::npos ? std::string_view() : rest.substr(next);
  }
  return true;
}

// The entries a record's text holds, in the order they were first written.
std::vector<StepEntry> parseRecord(std::string_view text) {
  std::vector<StepEntry> entries;
  std::map<std::string, std::size_t, std::less<>> at;  // token -> index in entries
  std::vector<bool> cleared;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) break;  // cut by a kill
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.size() < 2 + 2 * kTokenBytes || line[1] != ' ') continue;
    const std::string_view token = line.substr(2, 2 * kTokenBytes);
    if (!isToken(token)) continue;
    std::string_view rest = line.substr(2 + 2 * kTokenBytes);
    if (line[0] == '-') {
      if (!rest.empty()) continue;
      if (const auto it = at.find(token); it != at.end()) cleared[it->second] = true;
      continue;
    }
    if (line[0] == '>') {
      // Fields added to an entry written before (and not cleared since).
      const auto it = at.find(token);
      std::vector<std::string> more;
      if (it == at.end() || cleared[it->second] || !parseFields(rest, more)) continue;
      std::vector<std::string>& fields = entries[it->second].fields;
      fields.insert(fields.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
      continue;
    }
    if (line[0] != '+' || rest.size() < 2 || rest[0] != ' ') continue;
    StepEntry e;
    e.token = std::string(token);
    e.kind = static_cast<StepKind>(rest[1]);
    if (static_cast<unsigned char>(rest[1]) <= 0x20) continue;
    rest.remove_prefix(2);
    if (!parseFields(rest, e.fields)) continue;
    if (const auto it = at.find(e.token); it != at.end()) {
      entries[it->second] = std::move(e);
      cleared[it->second] = false;
    } else {
      at.emplace(e.token, entries.size());
      entries.push_back(std::move(e));
      cleared.push_back(false);
    }
  }
  std::vector<StepEntry> live;
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (!cleared[i]) live.push_back(std::move(entries[i]));
  return live;
}

std::string readRecord(int fd) {
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > kRecordLimit) break;
  }
  return text;
}

// True when the open file fd is still what name holds in the open folder dirFd.
bool stillNamed(int dirFd, const char* name, int fd) {
  struct stat a {}, b {};
  return ::fstat(fd, &a) == 0 && ::fstatat(dirFd, name, &b, AT_SYMLINK_NOFOLLOW) == 0 && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// A regular file of this user.
bool ownRegular(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
}

class Folder {
 public:
  explicit Folder(const std::string& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) {}
  ~Folder() {
    if (fd_ >= 0) ::close(fd_);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  [[nodiscard]] int fd() const { return fd_; }

 private:
  int fd_;
};

// Creates a file of prefix's kind in the open folder dirFd, locked and still named (a settler
// that took the empty file away before the lock would leave it nameless). fd and name receive
// it. 0 or errno.
int createLocked(int dirFd, std::string_view prefix, int& fd, std::string& name) {
  int err = EEXIST;
  for (int tries = 0; tries < kOpenTries; ++tries) {
    name = std::string(prefix) + std::to_string(::getpid()) + "-" + temporaryNameSuffix();
    fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      err = errno;
      if (err != EEXIST) return err;
      continue;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(dirFd, name.c_str(), fd)) return 0;
    ::close(fd);
    fd = -1;
    err = EAGAIN;
  }
  return err;
}

// This process's id, looked up once and again in a forked child only (an entry costs no system
// call of its own beyond its write).
std::atomic<pid_t> cachedPid{0};
pid_t thisProcess() {
  pid_t pid = cachedPid.load(std::memory_order_relaxed);
  if (pid == 0) {
    static const bool registered = [] {
      return ::pthread_atfork(nullptr, nullptr, [] { cachedPid.store(::getpid(), std::memory_order_relaxed); }) == 0;
    }();
    pid = ::getpid();
    if (registered) cachedPid.store(pid, std::memory_order_relaxed);
  }
  return pid;
}

// This process's record.
struct Own {
  std::mutex m;
  pid_t pid = 0;
  int fd = -1;
  std::string folder, name;
  std::uint64_t size = 0;
  std::map<std::string, StepEntry, std::less<>> live;
  // The environment the folder was last worked out from: while it is unchanged, so is the folder.
  std::optional<std::string> xdgSeen, homeSeen;
  std::string folderSeen;
};

bool sameValue(const char* now, const std::optional<std::string>& seen) {
  return now ? seen && *seen == now : !seen;
}

// The records folder of the data home as the environment names it now.
const std::string& recordsFolderNow(Own& o) {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (o.folderSeen.empty() || !sameValue(xdg, o.xdgSeen) || !sameValue(home, o.homeSeen)) {
    o.folderSeen = folderIn(dataHome());
    o.xdgSeen = xdg ? std::optional<std::string>(xdg) : std::nullopt;
    o.homeSeen = home ? std::optional<std::string>(home) : std::nullopt;
  }
  return o.folderSeen;
}

Own& own() {
  static Own* const o = new Own;  // never destroyed: a step may be cleared as the process ends
  return *o;
}

int appendLocked(Own& o, const std::string& line) {
  const int err = writeFully(o.fd, line);
  if (err == 0) o.size += line.size();
  return err;
}

std::string allLines(const Own& o) {
  std::string text;
  for (const auto& [token, e] : o.live) text += addLine(e);
  return text;
}

// Moves this process's record into a new file holding only what is in flight (after the data
// home changed, or once it has grown large): the new one first, then the old one goes.
int rewriteOwn(Own& o, const std::string& folder) {
  const Folder dir(folder);
  if (dir.fd() < 0) return errno;
  int fd = -1;
  std::string name;
  if (const int err = createLocked(dir.fd(), kRecordPrefix, fd, name); err != 0) return err;
  const std::string text = allLines(o);
  if (const int err = writeFully(fd, text); err != 0) {
    (void)::unlinkat(dir.fd(), name.c_str(), 0);
    ::close(fd);
    return err;
  }
  if (o.fd >= 0) {
    if (const Folder old(o.folder); old.fd() >= 0) (void)::unlinkat(old.fd(), o.name.c_str(), 0);
    ::close(o.fd);
  }
  o.fd = fd;
  o.folder = folder;
  o.name = name;
  o.size = text.size();
  return 0;
}

// Opens this process's record where the data home is now. 0 or errno.
int ensureOpen(Own& o) {
  const pid_t me = thisProcess();
  if (o.pid != me) {
    // A forked child: the record and its entries are its parent's.
    if (o.fd >= 0) ::close(o.fd);
    o.fd = -1;
    o.folder.clear();
    o.name.clear();
    o.size = 0;
    o.live.clear();
    o.pid = me;
  }
  const std::string& folder = recordsFolderNow(o);
  if (o.fd >= 0 && folder == o.folder) return 0;
  if (!makeFolders(folder, 0700)) return errno ? errno : EACCES;
  return rewriteOwn(o, std::string(folder));
}

// Keeps this process's record small: emptied when nothing is in flight, written anew when what is
// in flight is a small part of it.
void compactOwn(Own& o) {
  if (o.live.empty()) {
    if (o.size > kEmptiedPast && ::ftruncate(o.fd, 0) == 0) o.size = 0;
  } else if (o.size > kRewrittenPast) {
    (void)rewriteOwn(o, o.folder);
  }
}

int adoptStep(const StepEntry& e) {
  Own& o = own();
  const std::lock_guard lock(o.m);
  if (const int err = ensureOpen(o); err != 0) return err;
  if (const int err = appendLocked(o, addLine(e)); err != 0) return err;
  o.live[e.token] = e;
  return 0;
}

// Writes the entries kept of an ended record in place of it (never in part: a new file renamed
// over it), or removes it when none is kept.
void rewriteEnded(int dirFd, const char* name, const std::vector<StepEntry>& kept) {
  if (kept.empty()) {
    (void)::unlinkat(dirFd, name, 0);
    return;
  }
  std::string text;
  for (const StepEntry& e : kept) text += addLine(e);
  int fd = -1;
  std::string tmp;
  if (createLocked(dirFd, kRewritePrefix, fd, tmp) != 0) return;
  if (writeFully(fd, text) != 0 || ::renameat(dirFd, tmp.c_str(), dirFd, name) != 0)
    (void)::unlinkat(dirFd, tmp.c_str(), 0);
  ::close(fd);
}

// The names in the records folder that start with prefix.
std::vector<std::string> namesIn(int dirFd, std::string_view prefix) {
  std::vector<std::string> names;
  (void)forEachEntry(dirFd, [&](const char* n, DirEntryKind kind) {
    if ((kind == DirEntryKind::File || kind == DirEntryKind::Unknown) && std::string_view(n).starts_with(prefix))
      names.emplace_back(n);
  });
  return names;
}

}  // namespace

std::string stepsInFlightFolder() {
  const std::string folder = folderIn(dataHome());
  makeFolders(folder, 0700);
  return folder;
}

int recordStep(StepKind kind, const std::vector<std::string>& fields, std::string& token) {
  Own& o = own();
  const std::lock_guard lock(o.m);
  token.clear();
  if (const int err = ensureOpen(o); err != 0) return err;
  StepEntry e{.kind = kind, .token = newToken(), .fields = fields};
  if (const int err = appendLocked(o, addLine(e)); err != 0) return err;
  token = e.token;
  o.live.emplace(e.token, std::move(e));
  return 0;
}

namespace {

// Appends the line that lineFor makes of this process's entry token, then changes the entry as
// the line says: 0, or errno (ENOENT when this process holds no such entry).
template <typename LineFor, typename Change>
int changeLive(std::string_view token, const LineFor& lineFor, const Change& change) {
  Own& o = own();
  const std::lock_guard lock(o.m);
  if (o.pid != thisProcess()) return ENOENT;
  const auto it = o.live.find(token);
  if (it == o.live.end()) return ENOENT;
  if (const int err = ensureOpen(o); err != 0) return err;
  if (const int err = appendLocked(o, lineFor(it->second)); err != 0) return err;
  change(it->second);
  return 0;
}

}  // namespace

int updateStep(std::string_view token, const std::vector<std::string>& fields) {
  return changeLive(
      token, [&](const StepEntry& e) { return addLine({.kind = e.kind, .token = e.token, .fields = fields}); },
      [&](StepEntry& e) { e.fields = fields; });
}

int extendStep(std::string_view token, const std::vector<std::string>& moreFields) {
  return changeLive(
      token, [&](const StepEntry&) { return extendLine(token, moreFields); },
      [&](StepEntry& e) { e.fields.insert(e.fields.end(), moreFields.begin(), moreFields.end()); });
}

int clearSteps(const std::vector<std::string>& tokens) {
  Own& o = own();
  const std::lock_guard lock(o.m);
  if (o.pid != thisProcess()) return 0;
  std::string lines;
  std::vector<std::string_view> gone;
  for (const std::string& token : tokens) {
    if (!o.live.contains(token)) continue;
    lines += clearLine(token);
    gone.push_back(token);
  }
  if (gone.empty()) return 0;
  if (const int err = ensureOpen(o); err != 0) return err;
  if (const int err = appendLocked(o, lines); err != 0) return err;
  for (const std::string_view token : gone)
    if (const auto it = o.live.find(token); it != o.live.end()) o.live.erase(it);
  compactOwn(o);
  return 0;
}

int clearStep(std::string_view token) {
  Own& o = own();
  const std::lock_guard lock(o.m);
  if (o.pid != thisProcess()) return 0;
  const auto it = o.live.find(token);
  if (it == o.live.end()) return 0;
  if (const int err = ensureOpen(o); err != 0) return err;
  if (const int err = appendLocked(o, clearLine(token)); err != 0) return err;
  o.live.erase(it);
  compactOwn(o);
  return 0;
}

int settleSteps(StepKind kind, const std::function<StepFate(const StepEntry&)>& decide) {
  // One settle at a time in this process (its records are locked per descriptor, which two
  // threads of one process would each get).
  static std::mutex settling;
  const std::lock_guard one(settling);
  int settled = 0;

  std::vector<StepEntry> mine;
  {
    Own& o = own();
    const std::lock_guard lock(o.m);
    if (o.pid == thisProcess())
      for (const auto& [token, e] : o.live)
        if (e.kind == kind) mine.push_back(e);
  }
  for (const StepEntry& e : mine) {
    const StepFate fate = decide(e);
    if (fate == StepFate::Keep) continue;
    if (fate == StepFate::Drop && clearStep(e.token) != 0) continue;
    ++settled;
  }

  const Folder dir(stepsInFlightFolder());
  if (dir.fd() < 0) return settled;
  // A rewrite a kill interrupted: the record it was made from is still there.
  for (const std::string& name : namesIn(dir.fd(), kRewritePrefix)) {
    const int fd = ::openat(dir.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (ownRegular(fd) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(dir.fd(), name.c_str(), fd))
      (void)::unlinkat(dir.fd(), name.c_str(), 0);
    ::close(fd);
  }
  for (const std::string& name : namesIn(dir.fd(), kRecordPrefix)) {
    const int fd = ::openat(dir.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    // Locked: its process lives (this one's among them), or another instance settles it now.
    if (!ownRegular(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || !stillNamed(dir.fd(), name.c_str(), fd)) {
      ::close(fd);
      continue;
    }
    const std::vector<StepEntry> entries = parseRecord(readRecord(fd));
    std::vector<StepEntry> kept;
    bool changed = entries.empty();
    for (const StepEntry& e : entries) {
      StepFate fate = e.kind == kind ? decide(e) : StepFate::Keep;
      if (fate == StepFate::Adopt && adoptStep(e) != 0) fate = StepFate::Keep;
      if (fate == StepFate::Keep) {
        kept.push_back(e);
      } else {
        changed = true;
        ++settled;
      }
    }
    if (changed) rewriteEnded(dir.fd(), name.c_str(), kept);
    ::close(fd);
  }
  return settled;
}

std::vector<StepEntry> stepsInFlight(StepKind kind) {
  std::vector<StepEntry> found;
  std::string ownName;
  {
    Own& o = own();
    const std::lock_guard lock(o.m);
    if (o.pid == thisProcess()) {
      for (const auto& [token, e] : o.live)
        if (e.kind == kind) found.push_back(e);
      if (o.folder == folderIn(dataHome())) ownName = o.name;
    }
  }
  // A look makes nothing: where there is no folder, there is no record.
  const Folder dir(folderIn(dataHome()));
  if (dir.fd() < 0) return found;
  for (const std::string& name : namesIn(dir.fd(), kRecordPrefix)) {
    if (name == ownName) continue;
    const int fd = ::openat(dir.fd(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (ownRegular(fd))
      for (StepEntry& e : parseRecord(readRecord(fd)))
        if (e.kind == kind) found.push_back(std::move(e));
    ::close(fd);
  }
  return found;
}

}  // namespace platform
