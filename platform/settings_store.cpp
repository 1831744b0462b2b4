#include "platform/settings_store.h"

#include "platform/fs.h"
#include "platform/own_temporary.h"
#include "platform/program_paths.h"

#include <QString>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

// One line of the file: its text without the line break, and the break as the file has it. Every
// CR before the LF belongs to the break (a hand-edited "\r\r\n" too), so that a key or header
// reads the same whatever the editor did; the break itself is written back unchanged.
struct IniLine {
  std::string text;
  std::string ending;  // "\n", "\r\n", "\r\r\n" ...; "" (or only CRs) at the end of the file
};

// A file held as lines so that a write changes only our group's lines and keeps anything else
// (other groups, comments, line breaks) byte for byte.
struct IniFile {
  std::string bom;  // a UTF-8 byte order mark an editor put before the first line, written back
  std::vector<IniLine> lines;
};

// A parsed file kept while the file keeps its identity. Its descriptor stays open meanwhile, so
// that the inode cannot be freed and its number given to a later write of another program (which
// could then pass for the cached file when its size and times happen to match).
struct CachedFile {
  int fd = -1;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = -1;
  timespec mtime{};
  timespec ctime{};
  bool unreadable = false;  // the file cannot be the store's (readIni): its values read as ""
  IniFile ini;
};

// Few files are read (the program's word, perhaps a companion's): a few descriptors at most.
constexpr std::size_t kCachedFiles = 4;

std::mutex g_mutex;
std::map<std::string, CachedFile> g_cache;
std::function<void(const std::string&, SettingsFault)> g_failureHandler;
bool g_writeFailed = false;
bool g_reported[2] = {false, false};  // by SettingsFault

bool validWord(std::string_view word) {
  return !word.empty() && word != "." && word != ".." && word.find('/') == std::string_view::npos &&
         word.find('\0') == std::string_view::npos;
}

std::string foldName(std::string_view name) {
  return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded().toStdString();
}

// Reports the fault once per process; write tells a failed write (settingsWriteFailed).
void reportFailure(const std::string& path, SettingsFault fault = SettingsFault::Unwritable, bool write = true) {
  std::function<void(const std::string&, SettingsFault)> handler;
  {
    std::lock_guard lock(g_mutex);
    if (write) g_writeFailed = true;
    bool& reported = g_reported[static_cast<int>(fault)];
    if (reported) return;
    reported = true;
    handler = g_failureHandler;
  }
  if (handler) handler(path, fault);
}

enum class ReadOutcome { Read, Failed, TooLarge };

constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr std::string_view kAsideSuffix = ".unreadable";
// Names tried for a file set aside: ".unreadable", then ".unreadable.2" ... (never one replaced).
constexpr int kAsideNames = 99;

// The whole file into out, refused past kSettingsFileCap (a file growing while it is read too):
// never more than the cap and one piece is held.
ReadOutcome readWhole(int fd, std::string& out) {
  out.clear();
  char buf[8192];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return ReadOutcome::Failed;
    }
    if (n == 0) return ReadOutcome::Read;
    out.append(buf, static_cast<std::size_t>(n));
    if (out.size() > kSettingsFileCap) {
      out.clear();
      out.shrink_to_fit();
      return ReadOutcome::TooLarge;
    }
  }
}

IniFile parse(const std::string& text) {
  IniFile ini;
  std::size_t pos = 0;
  if (std::string_view(text).starts_with(kBom)) {
    ini.bom = kBom;
    pos = kBom.size();
  }
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    const bool hasBreak = end != std::string::npos;
    if (!hasBreak) end = text.size();
    std::size_t cut = end;
    while (cut > pos && text[cut - 1] == '\r') --cut;
    IniLine line;
    line.text = text.substr(pos, cut - pos);
    line.ending = text.substr(cut, end - cut) + (hasBreak ? "\n" : "");
    ini.lines.push_back(std::move(line));
    pos = end + 1;
  }
  return ini;
}

std::string serialize(const IniFile& ini) {
  std::string out = ini.bom;
  for (std::size_t i = 0; i < ini.lines.size(); ++i) {
    const IniLine& l = ini.lines[i];
    out += l.text;
    out += l.ending;
    // A last line without a break that now has lines after it gets one.
    if (i + 1 < ini.lines.size() && (l.ending.empty() || l.ending.back() != '\n')) out += '\n';
  }
  return out;
}

IniLine newLine(std::string text) { return IniLine{std::move(text), "\n"}; }

bool isGroupHeader(const IniLine& line) { return !line.text.empty() && line.text.front() == '['; }

// A line without the blanks an editor may leave at its end.
std::string_view trimmedEnd(std::string_view text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool isGroup(const IniLine& line, std::string_view word) {
  const std::string_view t = trimmedEnd(line.text);
  return t.size() == word.size() + 2 && t.front() == '[' && t.back() == ']' && t.substr(1, word.size()) == word;
}

bool isBlankOrComment(std::string_view text) {
  text = trimmedEnd(text);
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text.empty() || text.front() == ';' || text.front() == '#';
}

// True when the text cannot be a settings file as this store or a hand edit leaves one: a NUL
// byte (no line of ours holds one: values escape it), a group header cut short ("[vardulek"
// without its "]"), or a line before the first header that is neither blank nor a comment (a
// header that lost its "["). Taken as it reads, such a file would give empty values without a word
// and the next write would put a new group beside the user's values, which would never be read.
bool damaged(const std::string& text, const IniFile& ini) {
  if (text.find('\0') != std::string::npos) return true;
  bool inGroup = false;
  for (const IniLine& line : ini.lines) {
    if (isGroupHeader(line)) {
      const std::string_view t = trimmedEnd(line.text);
      if (t.size() < 3 || t.back() != ']') return true;
      inGroup = true;
    } else if (!inGroup && !isBlankOrComment(line.text)) {
      return true;
    }
  }
  return false;
}

// [first, last) line range of the group's body; header index in *header (npos when absent).
struct GroupRange {
  std::size_t header = std::string::npos, first = 0, last = 0;
};

GroupRange findGroup(const IniFile& ini, std::string_view word) {
  GroupRange r;
  for (std::size_t i = 0; i < ini.lines.size(); ++i) {
    if (isGroup(ini.lines[i], word)) {
      r.header = i;
      r.first = i + 1;
      r.last = r.first;
      while (r.last < ini.lines.size() && !isGroupHeader(ini.lines[r.last])) ++r.last;
      return r;
    }
  }
  return r;
}

// Splits "name=value" at the first "=" (escaped names never hold one).
bool splitEntry(const IniLine& iniLine, std::string& name, std::string& value) {
  const std::string& line = iniLine.text;
  if (line.empty() || line.front() == ';' || line.front() == '#') return false;
  const auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  name = unescapeSettingText(std::string_view(line).substr(0, eq));
  value = line.substr(eq + 1);
  return true;
}

std::optional<std::size_t> findEntry(const IniFile& ini, const GroupRange& g, std::string_view name) {
  if (g.header == std::string::npos) return std::nullopt;
  const std::string folded = foldName(name);
  std::string n, v;
  for (std::size_t i = g.first; i < g.last; ++i) {
    if (splitEntry(ini.lines[i], n, v) && foldName(n) == folded) return i;
  }
  return std::nullopt;
}

// What reading the settings file found.
enum class FileRead {
  Read,        // the file, parsed
  Missing,     // no file (an empty one)
  Unreadable,  // something that cannot be the store's file: a link to nothing (or a loop), not a
               // regular file, larger than the cap, or damaged (see damaged)
  Failed,      // the file could not be read now (no permission, an I/O error)
};

bool isLinkAt(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Reads the file (following a symbolic link: dotfile managers link config files) into ini.
// An unreadable file is reported once (its values read as ""). st gets the status of the file
// read (when one was opened); keepFd (optional) gets the open descriptor of a file read or found
// unreadable instead of its being closed (-1 when none).
FileRead readIni(const std::string& path, IniFile& ini, struct stat* st, int* keepFd = nullptr) {
  if (keepFd) *keepFd = -1;
  ini = {};
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    // ENOENT through a link is a link to nothing: its file is nowhere the store may write.
    FileRead got = errno == ELOOP ? FileRead::Unreadable : FileRead::Failed;
    if (errno == ENOENT) got = isLinkAt(path) ? FileRead::Unreadable : FileRead::Missing;
    if (got == FileRead::Unreadable) reportFailure(path, SettingsFault::Unreadable, false);
    return got;
  }
  std::string text;
  FileRead got = FileRead::Failed;
  if (fstat(fd, st) == 0) {
    // Only a regular file within the cap is read at all (a FIFO could hold the read forever).
    const bool fits = S_ISREG(st->st_mode) && static_cast<std::uint64_t>(st->st_size) <= kSettingsFileCap;
    const ReadOutcome outcome = fits ? readWhole(fd, text) : ReadOutcome::TooLarge;
    if (outcome == ReadOutcome::Read) ini = parse(text);
    got = outcome == ReadOutcome::Failed                        ? FileRead::Failed
          : outcome == ReadOutcome::TooLarge || damaged(text, ini) ? FileRead::Unreadable
                                                                  : FileRead::Read;
  }
  if (got == FileRead::Unreadable) {
    ini = {};
    reportFailure(path, SettingsFault::Unreadable, false);
  }
  if (got != FileRead::Failed && keepFd) {
    *keepFd = fd;
  } else {
    close(fd);
  }
  return got;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool sameFile(const CachedFile& c, const struct stat& st) {
  return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size && sameTime(c.mtime, st.st_mtim) &&
         sameTime(c.ctime, st.st_ctim);
}

void forgetCached(std::map<std::string, CachedFile>::iterator it) {
  if (it->second.fd >= 0) close(it->second.fd);
  g_cache.erase(it);
}

// Cached read: the parsed file (or the finding that it is unreadable) is reused while the file
// keeps its identity, size and times (a write by any program replaces the file, so its identity
// changes). nullopt when the file cannot be read or is unreadable.
std::optional<IniFile> loadCached(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0) {
    std::lock_guard lock(g_mutex);
    const auto it = g_cache.find(path);
    if (it != g_cache.end() && sameFile(it->second, st))
      return it->second.unreadable ? std::nullopt : std::optional<IniFile>(it->second.ini);
  }
  struct stat fst {};
  int fd = -1;
  IniFile ini;
  const FileRead got = readIni(path, ini, &fst, &fd);
  if (fd >= 0) {
    std::lock_guard lock(g_mutex);
    if (const auto old = g_cache.find(path); old != g_cache.end()) forgetCached(old);
    if (g_cache.size() >= kCachedFiles) forgetCached(g_cache.begin());
    CachedFile& c = g_cache[path];
    c.fd = fd;
    c.dev = fst.st_dev;
    c.ino = fst.st_ino;
    c.size = fst.st_size;
    c.mtime = fst.st_mtim;
    c.ctime = fst.st_ctim;
    c.unreadable = got == FileRead::Unreadable;
    c.ini = ini;
  }
  if (got == FileRead::Missing) return IniFile{};
  if (got != FileRead::Read) return std::nullopt;
  return ini;
}

// The file a write replaces: the target of a symbolic link to a regular file, so that the link
// survives; the path itself otherwise (a link to nothing is never followed to make a file where
// it points).
std::string writeTarget(const std::string& path) {
  struct stat st {};
  if (isLinkAt(path) && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      std::string r(real);
      free(real);
      return r;
    }
  }
  return path;
}

// Puts the entry name of the open folder dirFd (the file, or the link itself: never what it
// points to) aside under name + ".unreadable" (".unreadable.2" ... when taken), replacing nothing.
// 0 or errno.
int setAside(int dirFd, const std::string& name) {
  int err = EEXIST;
  for (int n = 1; n <= kAsideNames && err == EEXIST; ++n) {
    const std::string aside = name + std::string(kAsideSuffix) + (n > 1 ? "." + std::to_string(n) : std::string());
    err = renameNoReplaceAt(dirFd, name.c_str(), dirFd, aside.c_str());
  }
  return err;
}
bool writeAll(int fd, const std::string& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Removes what writes killed midway left in dir: temporary files named after the target that
// this program provably made (own_temporary.h). The folder may be the user's own, where the file
// is a link to one: a file there that merely looks like a leftover stays. Called under the
// store's lock, when no write of the store is under way.
void removeStaleTemporaries(const std::string& dir, const std::string& target) {
  const std::string prefix = "." + target.substr(target.rfind('/') + 1) + ".vdk";
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return;
  for (const std::string& name : listDirectory(dir).names)
    if (name.compare(0, prefix.size(), prefix) == 0) (void)removeOwnLeftoverAt(dfd, name.c_str());
  close(dfd);
}

// Writes data to a temporary file beside path, locked and marked as ours until it is renamed over
// path (a sweep in another program passes over it meanwhile), then syncs the folder.
bool replaceFile(const std::string& dir, const std::string& path, const std::string& data, mode_t mode) {
  const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return false;
  const std::string name = path.substr(path.rfind('/') + 1);
  std::string tmp;
  const int fd = createOwnTemporary(dfd, name, 0600, tmp);
  bool ok = fd >= 0 && fchmod(fd, mode) == 0 && writeAll(fd, data) && fsync(fd) == 0;
  // Unmarked before it has its name (the record proves it meanwhile): the settings carry nothing of ours.
  if (ok) unmarkOwnTemporary(fd);
  ok = ok && renameat(dfd, tmp.c_str(), dfd, name.c_str()) == 0;
  if (fd >= 0 && (ok || unlinkat(dfd, tmp.c_str(), 0) == 0)) forgetOwnTemporary(fd);
  if (fd >= 0) close(fd);
  // Make the rename itself durable.
  if (ok) fsync(dfd);
  close(dfd);
  return ok;
}

// Runs change on the freshly read file under the store's lock and writes the result back. A file
// that cannot be the store's (readIni) is first put aside (setAside), so that what it holds stays
// for the user, and the write starts a new file. With probe, also false when the file's folder
// takes no new file (the write change would make could not be made).
bool modify(std::string_view word, const std::function<bool(IniFile&)>& change, bool probe = false) {
  if (!validWord(word)) return false;
  const std::string dir = configHome() + std::string(word) + "/";
  const std::string name = std::string(word) + ".ini";
  const std::string path = dir + name;
  if (!makeFolders(dir, 0700)) {
    reportFailure(dir);
    return false;
  }
  const std::string lockPath = path + ".lock";
  const int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd < 0) {
    reportFailure(dir);
    return false;
  }
  while (flock(lockFd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      close(lockFd);
      reportFailure(path);
      return false;
    }
  }
  bool ok = false;
  std::string target = writeTarget(path);
  std::string targetDir = target.substr(0, target.rfind('/') + 1);
  removeStaleTemporaries(targetDir, target);
  struct stat st {};
  const bool exists = stat(target.c_str(), &st) == 0;
  // A file the user made read-only stays as it is: the write is refused (with the one notice).
  const bool readOnly = exists && (st.st_mode & S_IWUSR) == 0;
  mode_t mode = exists && S_ISREG(st.st_mode) ? st.st_mode & 0777 : 0600;
  IniFile ini;
  struct stat readSt {};
  // Never replaced by a write either: what it holds is not ours to drop.
  FileRead got = readOnly ? FileRead::Failed : readIni(target, ini, &readSt);
  if (got == FileRead::Unreadable) {
    // The entry in the store's folder goes aside, a link as a link: a new file takes its place
    // there, never where a link points.
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int err = dirFd < 0 ? errno : setAside(dirFd, name);
    if (dirFd >= 0) close(dirFd);
    got = err == 0 ? FileRead::Missing : FileRead::Failed;
    if (target != path) mode = 0600;
    target = path;
    targetDir = dir;
  }
  if (got == FileRead::Read || got == FileRead::Missing) {
    if (change(ini)) {
      ok = replaceFile(targetDir, target, serialize(ini), mode);
    } else {
      ok = !probe || access(targetDir.c_str(), W_OK | X_OK) == 0;
    }
  }
  flock(lockFd, LOCK_UN);
  close(lockFd);
  if (!ok) reportFailure(path);
  return ok;
}

// The value under name in word's group of ini, or "" when absent.
std::string getValue(const IniFile& ini, std::string_view word, std::string_view name) {
  const GroupRange g = findGroup(ini, word);
  const auto idx = findEntry(ini, g, name);
  if (!idx) return {};
  std::string n, v;
  splitEntry(ini.lines[*idx], n, v);
  return unescapeSettingText(v);
}

// Stores value under name in word's group of ini; false when the file stays as it was.
bool setValue(IniFile& ini, std::string_view word, std::string_view name, std::string_view value) {
  const std::string escapedValue = escapeSettingText(value, false);
  GroupRange g = findGroup(ini, word);
  if (g.header == std::string::npos) {
    if (!ini.lines.empty() && !ini.lines.back().text.empty()) ini.lines.push_back(newLine({}));
    ini.lines.push_back(newLine("[" + std::string(word) + "]"));
    ini.lines.push_back(newLine(escapeSettingText(name, true) + "=" + escapedValue));
    return true;
  }
  if (const auto idx = findEntry(ini, g, name)) {
    std::string& line = ini.lines[*idx].text;
    const std::string changed = line.substr(0, line.find('=') + 1) + escapedValue;
    if (changed == line) return false;
    line = changed;
    return true;
  }
  // Insert after the group's last entry, before blank lines that separate it from the next group.
  std::size_t at = g.last;
  while (at > g.first && ini.lines[at - 1].text.empty()) --at;
  ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at),
                   newLine(escapeSettingText(name, true) + "=" + escapedValue));
  return true;
}

class IniEdit final : public SettingsEdit {
 public:
  IniEdit(IniFile& ini, std::string_view word) : ini_(ini), word_(word) {}
  [[nodiscard]] std::string get(std::string_view name) const override { return getValue(ini_, word_, name); }
  void set(std::string_view name, std::string_view value) override {
    if (!name.empty() && setValue(ini_, word_, name, value)) changed_ = true;
  }
  [[nodiscard]] bool changed() const { return changed_; }

 private:
  IniFile& ini_;
  std::string_view word_;
  bool changed_ = false;
};

}  // namespace

std::string settingsFilePath(std::string_view word) {
  return configHome() + std::string(word) + "/" + std::string(word) + ".ini";
}

std::string escapeSettingText(std::string_view text, bool isName) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool atEdge = i == 0 || i + 1 == text.size();
    const bool escape = c < 0x20 || c == 0x7F || (atEdge && (c == ' ' || c == '\t')) ||
                        (i == 0 && (c == '[' || c == ';' || c == '#')) || (isName && c == '=');
    if (c == '\\') {
      out += "\\\\";
    } else if (escape) {
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 0xF];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string unescapeSettingText(std::string_view text) {
  auto hexVal = [](char h) -> int {
    if (h >= '0' && h <= '9') return h - '0';
    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
    return -1;
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      if (text[i + 1] == '\\') {
        out += '\\';
        ++i;
        continue;
      }
      if (text[i + 1] == 'x' && i + 3 < text.size() && hexVal(text[i + 2]) >= 0 && hexVal(text[i + 3]) >= 0) {
        out += static_cast<char>(hexVal(text[i + 2]) * 16 + hexVal(text[i + 3]));
        i += 3;
        continue;
      }
    }
    out += text[i];  // a stray backslash (hand-edited file) stands for itself
  }
  return out;
}

std::string readSetting(std::string_view word, std::string_view name) {
  if (!validWord(word)) return {};
  const std::optional<IniFile> ini = loadCached(settingsFilePath(word));
  return ini ? getValue(*ini, word, name) : std::string();
}

bool writeSetting(std::string_view word, std::string_view name, std::string_view value) {
  if (name.empty()) return false;
  return modify(word, [&](IniFile& ini) { return setValue(ini, word, name, value); });
}

bool editSettings(std::string_view word, const std::function<void(SettingsEdit&)>& edit) {
  return modify(word, [&](IniFile& ini) {
    IniEdit view(ini, word);
    edit(view);
    return view.changed();
  });
}

bool settingsUsable(std::string_view word) {
  return modify(word, [](IniFile&) { return false; }, true);
}

bool clearSettingsGroup(std::string_view word) {
  if (!validWord(word)) return false;
  // Nothing to clear in a file that does not exist; avoid creating folders for it.
  struct stat st {};
  if (stat(settingsFilePath(word).c_str(), &st) != 0 && errno == ENOENT) return true;
  return modify(word, [&](IniFile& ini) {
    const GroupRange g = findGroup(ini, word);
    if (g.header == std::string::npos) return false;
    std::size_t last = g.last;
    ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(g.header),
                    ini.lines.begin() + static_cast<std::ptrdiff_t>(last));
    return true;
  });
}

void setSettingsFailureHandler(std::function<void(const std::string&, SettingsFault)> handler) {
  std::lock_guard lock(g_mutex);
  g_failureHandler = std::move(handler);
}

bool settingsWriteFailed() {
  std::lock_guard lock(g_mutex);
  return g_writeFailed;
}

void resetSettingsFailure() {
  std::lock_guard lock(g_mutex);
  g_writeFailed = false;
  g_reported[0] = g_reported[1] = false;
}

}  // namespace platform
