#include "platform/hidden_moves.h"

#include "platform/entry_at.h"
#include "platform/steps_in_flight.h"

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <unordered_set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

struct Split {
  std::string folder;  // with its trailing "/" ("" for a bare name)
  std::string name;
};

Split split(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return {{}, std::string(path)};
  return {std::string(path.substr(0, slash + 1)), std::string(path.substr(slash + 1))};
}

// The old lines of a batch are written before the folder is done only once they outnumber the
// other lines (and kBatchLines): the file never grows past twice its length and a few hundred
// lines, however often its entries are renamed.
constexpr std::size_t kBatchLines = 256;

bool hiddenByName(const std::string& name) { return !name.empty() && name.front() == '.'; }

// Only a name that can be a line of ".hidden" needs one to stay hidden; a dot-name is hidden by
// itself.
bool needsLine(const std::string& name) {
  return !name.empty() && !hiddenByName(name) && name.find_first_of("\r\n") == std::string::npos;
}

std::string folderPath(const std::string& key) { return key.empty() ? std::string(".") : key; }

// An entry in flight of kind HiddenLine: the folder's identity, then for each rename of a listed
// entry there three fields: the old name (its line to go after the rename), the new name whose
// line was written before the rename ("" where none was), and the identity of the file renamed.
// One entry takes up to kRenamesPerEntry renames, each added by one write of its own three fields
// (the entry is never written again whole), so that a rename costs one short write of the record;
// the batch's entries are cleared together, in one write.
constexpr std::size_t kRenamesPerEntry = 64;

// How an entry in flight keeps an identity: device and inode in decimal.
std::string identityText(const struct stat& st) { return std::to_string(st.st_dev) + " " + std::to_string(st.st_ino); }

// The entries this process holds in flight, whichever record made them: a settle never takes
// them (they belong to a run still going).
struct InFlight {
  std::mutex m;
  std::unordered_set<std::string> tokens;
};
InFlight& inFlight() {
  static InFlight* const all = new InFlight;  // never destroyed: a record may flush as the process ends
  return *all;
}
void holdToken(const std::string& token) {
  const std::lock_guard lock(inFlight().m);
  inFlight().tokens.insert(token);
}
void releaseToken(const std::string& token) {
  const std::lock_guard lock(inFlight().m);
  inFlight().tokens.erase(token);
}
bool heldToken(const std::string& token) {
  const std::lock_guard lock(inFlight().m);
  return inFlight().tokens.contains(token);
}

// True when the entry name of the open folder dirFd is the file of identity id.
bool holdsFile(int dirFd, const std::string& name, const std::string& id) {
  struct stat st {};
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && identityText(st) == id;
}

bool holdsNothing(int dirFd, const std::string& name) {
  struct stat st {};
  return ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

}  // namespace

HiddenEntryMoves::Folder::~Folder() {
  if (fd >= 0) ::close(fd);
}

HiddenEntryMoves::~HiddenEntryMoves() { (void)flush(); }

HiddenEntryMoves::Folder& HiddenEntryMoves::folder(const std::string& key) {
  const auto found = folders_.find(key);
  if (found != folders_.end()) return found->second;
  Folder& f = folders_[key];
  // Read access to sync the folder after a write; a folder we may only enter is still read.
  f.fd = openFolderFd(folderPath(key), O_RDONLY);
  if (f.fd < 0 && errno == EACCES) f.fd = openFolderFd(folderPath(key), O_PATH);
  if (f.fd < 0) return f;
  readListed(f);
  struct stat st {};
  if (::fstat(f.fd, &st) == 0) f.id = identityText(st);
  // What a killed run left in this folder's list is settled before this batch writes it.
  if (f.stamp.exists && !f.id.empty()) settleLeftLines(f);
  return f;
}

void HiddenEntryMoves::settleLeftLines(Folder& f) {
  std::vector<StepEntry> left;
  (void)settleSteps(StepKind::HiddenLine, [&](const StepEntry& e) {
    if (e.fields.empty() || e.fields[0] != f.id || (e.fields.size() - 1) % 3 != 0 || heldToken(e.token))
      return StepFate::Keep;
    left.push_back(e);
    return StepFate::Adopt;
  });
  // A new name's line was written for that very file: it goes unless the rename happened. An old
  // name's line was the user's: it goes only where nothing holds the name (a file put there since,
  // a restored one say, keeps it). Taken over, the entries prove the lines until the write that
  // settles them: a kill before it leaves them to the next batch.
  for (const StepEntry& e : left) {
    for (std::size_t i = 1; i + 2 < e.fields.size(); i += 3) {
      const std::string &from = e.fields[i], &to = e.fields[i + 1], &id = e.fields[i + 2];
      if (!to.empty() && listedNow(f, to) && !holdsFile(f.fd, to, id)) set(f, to, false);
      if (listedNow(f, from) && holdsNothing(f.fd, from)) set(f, from, false);
    }
    holdToken(e.token);
    f.tokens.push_back(e.token);
  }
}

void HiddenEntryMoves::recordLines(Folder& f, const std::string& from, const std::string& to,
                                   const FileIdentity* identity) {
  struct stat st {};
  if (f.id.empty()) return;
  std::string id;
  if (identity && identity->known()) {
    id = std::to_string(identity->device) + " " + std::to_string(identity->inode);
  } else if (::fstatat(f.fd, from.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    id = identityText(st);
  } else {
    return;
  }
  if (f.entry.empty() || f.fields.size() >= 1 + 3 * kRenamesPerEntry) {
    std::string token;
    if (recordStep(StepKind::HiddenLine, {f.id, from, to, id}, token) != 0) return;
    holdToken(token);
    f.tokens.push_back(token);
    f.entry = std::move(token);
    f.fields = {f.id, from, to, std::move(id)};
    return;
  }
  std::vector<std::string> more{from, to, std::move(id)};
  if (extendStep(f.entry, more) == 0)
    f.fields.insert(f.fields.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

void HiddenEntryMoves::clearRecorded(Folder& f, bool fromRecord) {
  if (fromRecord) (void)clearSteps(f.tokens);
  for (const std::string& token : f.tokens) releaseToken(token);
  f.tokens.clear();
  f.entry.clear();
  f.fields.clear();
}

HiddenEntryMoves::Folder& HiddenEntryMoves::fresh(const std::string& key) {
  Folder& f = folder(key);
  if (f.fd < 0 || hiddenFileStampAt(f.fd).sameAs(f.stamp)) return f;
  readListed(f);
  return f;
}

void HiddenEntryMoves::readListed(Folder& f) {
  std::vector<std::string> goes;
  if (f.toGo != 0)
    f.listed.forEach([&](const NameTable::Entry& e) {
      if (e.mark) goes.emplace_back(f.listed.name(e));
    });
  const std::vector<std::string> names = hiddenNameListAt(f.fd, f.stamp);
  f.listed.clear();
  f.listed.reserve(names.size());
  for (const std::string& name : names) f.listed.insert(name);
  // What was to go and is still there still goes; what was to be added and is there now is done.
  f.toGo = 0;
  for (const std::string& name : goes) {
    if (NameTable::Entry* e = f.listed.find(name); e && !e->mark) {
      e->mark = true;
      ++f.toGo;
    }
  }
  std::erase_if(f.adds, [&](const std::string& n) { return f.listed.contains(n); });
}

bool HiddenEntryMoves::listedNow(const Folder& f, const std::string& name) {
  if (const NameTable::Entry* e = f.listed.find(name)) return !e->mark;
  return !f.adds.empty() && f.adds.contains(name);
}

void HiddenEntryMoves::set(Folder& f, const std::string& name, bool listed) {
  set(f, name, listed, f.listed.find(name));
}

void HiddenEntryMoves::set(Folder& f, const std::string& name, bool listed, NameTable::Entry* line) {
  if (line) {
    if (line->mark == listed) {
      line->mark = !listed;
      if (listed) {
        --f.toGo;
      } else {
        ++f.toGo;
      }
    }
  } else if (listed) {
    f.adds.insert(name);
  } else if (!f.adds.empty()) {
    f.adds.erase(name);
  }
}

int HiddenEntryMoves::write(const std::string& key, Folder& f, HiddenSync sync, bool keep) {
  if (f.fd < 0) return EBADF;
  const HiddenUpdate u = updateHiddenFileAt(
      f.fd, folderPath(key),
      [&](std::vector<std::string>& names) {
        // Only this record's names change: the other lines are as the fresh read has them.
        bool changed = f.toGo != 0 && std::erase_if(names, [&](const std::string& n) {
                                        const NameTable::Entry* e = f.listed.find(n);
                                        return e && e->mark;
                                      }) > 0;
        // Lines to add are rare here (most were added before their renames): they go at the end,
        // in the order of their names.
        if (f.adds.empty()) return changed;
        std::vector<std::string> added(f.adds.begin(), f.adds.end());
        std::sort(added.begin(), added.end());
        const std::unordered_set<std::string> present(names.begin(), names.end());
        for (std::string& name : added) {
          if (!present.contains(name)) {
            names.push_back(std::move(name));
            changed = true;
          }
        }
        return changed;
      },
      sync);
  if (u.error != 0) return u.error;
  f.adds.clear();
  f.toGo = 0;
  f.stamp = u.stamp;
  f.listed.clear();
  if (keep) {
    f.listed.reserve(u.names.size());
    for (const std::string& name : u.names) f.listed.insert(name);
  }
  return 0;
}

void HiddenEntryMoves::rekeyInside(const std::string& from, const std::string& to) {
  const std::string oldBase = from + "/", newBase = to + "/";
  for (auto it = folders_.lower_bound(oldBase); it != folders_.end() && it->first.starts_with(oldBase);) {
    auto node = folders_.extract(it++);
    node.key() = newBase + node.key().substr(oldBase.size());
    folders_.insert(std::move(node));
  }
}

HiddenEntryMoves::LineStep HiddenEntryMoves::writeLineFirst(const std::string& key, Folder& target,
                                                             const std::string& from, const std::string& name,
                                                             bool want, bool mayLookAgain,
                                                             const FileIdentity* identity, Prepared& p) {
  // A line added first for a name in use (the rename will fail) is taken away again at once (see
  // moved), so it need not be looked up here, where every listed rename would pay for it. A line
  // taken away first needs the whole file written anyway; it goes only where the name is free, so
  // that no other entry shows unhidden meanwhile.
  if (target.fd < 0) return LineStep::None;
  // A line to add goes into listed at once, as it will be once written (one lookup, not two), and
  // out again where it is not written after all.
  NameTable::Entry* slot = nullptr;
  if (want) {
    bool inserted = false;
    std::tie(slot, inserted) = target.listed.insert(name);
    if (!inserted) return LineStep::None;
  } else if (!target.listed.contains(name) || !holdsNothing(target.fd, name)) {
    return LineStep::None;
  }
  // Only a line added is checked against the file as this record knows it: a decision to write
  // the file whole is made on a fresh look.
  if (!want && mayLookAgain) return LineStep::Stale;
  // A line added for a rename that a kill may cut off is written down first in the record of
  // steps in flight, so that the next batch can take it away should the rename never happen (and
  // the old name's line, should the rename happen and the kill come before this batch's write).
  if (want && !from.empty()) recordLines(target, from, name, identity);
  // A line to add is one write at the end of the file, whatever its length; what else is pending
  // there waits for the batch. A line to take away needs the whole file written.
  const HiddenAppend added = want ? target.lines.append(target.fd, target.stamp, name) : HiddenAppend{EINVAL, {}};
  if (added.error == 0) {
    p.appended = true;
    p.lengthBefore = target.stamp.size;
    p.stampAfter = added.stamp;
    target.stamp = added.stamp;
    if (!target.adds.empty()) target.adds.erase(name);  // listed now, as it is to be
    p.toWasListed = false;
    p.wrote = true;
    return LineStep::Written;
  }
  if (want) target.listed.erase(slot);
  if (mayLookAgain) return LineStep::Stale;
  p.toWasListed = !want;
  if (!target.failed) {
    // A failed write leaves listed as it was: only the change asked for here is taken back.
    const auto adds = target.adds;
    NameTable::Entry* const line = target.listed.find(name);
    const bool marked = line && line->mark;
    const std::size_t toGo = target.toGo;
    set(target, name, want);
    p.wrote = write(key, target, HiddenSync::Unsynced) == 0;
    if (!p.wrote) {
      target.adds = adds;
      if (line) line->mark = marked;
      target.toGo = toGo;
    }
    target.failed = !p.wrote;
  }
  return LineStep::Written;
}

void HiddenEntryMoves::moving(std::string_view from, std::string_view to, const FileIdentity* identity) {
  prepared_.reset();
  const Split a = split(from), b = split(to);
  if (a.name.empty() || b.name.empty() || from == to) return;
  Prepared p{.from = std::string(from), .to = std::string(to)};
  const bool oneFolder = a.folder == b.folder;
  // Within one folder a line added is added to the file exactly as this record knows it (looked
  // at under its lock), so the record need not look for changes by others first: only where it
  // writes nothing, or finds the file changed, does it look and decide again.
  bool looked = !oneFolder;
  for (;;) {
    Folder& source = looked ? fresh(a.folder) : folder(a.folder);
    Folder& target = oneFolder ? source : fresh(b.folder);
    p.fromLine = source.listed.find(a.name);
    p.generation = source.listed.generation();
    p.fromListed = p.fromLine ? !p.fromLine->mark : !source.adds.empty() && source.adds.contains(a.name);
    const LineStep step = writeLineFirst(b.folder, target, oneFolder ? a.name : std::string(), b.name,
                                         p.fromListed && needsLine(b.name), !looked, identity, p);
    if (step == LineStep::Written || looked) break;
    looked = true;
  }
  // A listed entry's old line goes after the rename, in the batch's write: written down first
  // where no line was added, so that the next batch takes it away should a kill come in between.
  if (oneFolder && p.fromListed && !p.wrote) recordLines(folder(a.folder), a.name, {}, identity);
  prepared_ = std::move(p);
}

void HiddenEntryMoves::moved(std::string_view from, std::string_view to, bool done) {
  std::optional<Prepared> p = std::move(prepared_);
  prepared_.reset();
  if (p && (p->from != from || p->to != to)) p.reset();
  const Split a = split(from), b = split(to);
  if (a.name.empty() || b.name.empty() || from == to) return;
  if (!done) {
    // What was written for a rename that did not happen goes back at once: the name may be
    // another entry's (the rename found it taken), whose flag is not this run's to change.
    if (p && p->wrote) {
      Folder& target = folder(b.folder);
      // The line added last is cut off again, while nobody changed the file since: however many
      // renames fail in a batch, none costs a write of the whole list.
      if (p->appended && target.stamp.sameAs(p->stampAfter)) {
        const HiddenAppend back = target.lines.takeBack(target.fd, p->stampAfter, p->lengthBefore);
        if (back.error == 0) {
          if (NameTable::Entry* line = target.listed.find(b.name)) target.listed.erase(line);
          target.stamp = back.stamp;
          return;
        }
      }
      set(target, b.name, p->toWasListed);
      if (!target.failed) target.failed = write(b.folder, target, HiddenSync::Unsynced) != 0;
    }
    return;
  }
  rekeyInside(a.folder + a.name, b.folder + b.name);
  Folder& source = p ? folder(a.folder) : fresh(a.folder);
  const bool wasListed = p ? p->fromListed : listedNow(source, a.name);
  if (p && p->generation == source.listed.generation()) {
    set(source, a.name, false, p->fromLine);
  } else {
    set(source, a.name, false);
  }
  if (!p || !p->wrote) set(folder(b.folder), b.name, wasListed && needsLine(b.name));
  if (wasListed && !hiddenByName(b.name) && !needsLine(b.name)) flagsLost_.emplace_back(to);
  // The old lines go in one write per batch: when the run is done with the folder (flush), or
  // earlier where they would outnumber the others.
  const std::size_t toGo = source.adds.size() + source.toGo;
  if (!source.failed && toGo > kBatchLines && toGo > source.listed.size() - std::min(toGo, source.listed.size())) {
    source.failed = write(a.folder, source, HiddenSync::Unsynced) != 0;
    if (!source.failed) clearRecorded(source, true);
  }
}

void HiddenEntryMoves::removed(std::string_view path) {
  const Split p = split(path);
  if (p.name.empty()) return;
  set(fresh(p.folder), p.name, false);
}

bool HiddenEntryMoves::pending() const { return !flagsLost_.empty() || !folders_.empty(); }

std::vector<std::string> HiddenEntryMoves::flush() {
  std::vector<std::string> failed;
  for (auto& [key, f] : folders_) {
    // With nothing to write, the lines the entries prove are as they should be; a write that
    // failed leaves them in the record for a later batch to settle.
    const bool written = !changed(f) || write(key, f, HiddenSync::Synced, false) == 0;
    if (!written) failed.push_back(key + std::string(kHiddenFileName));
    clearRecorded(f, written);
  }
  folders_.clear();
  prepared_.reset();
  return failed;
}

std::vector<std::string> HiddenEntryMoves::takeFlagsLost() { return std::exchange(flagsLost_, {}); }

bool carryHiddenEntry(std::string_view from, std::string_view to) {
  HiddenEntryMoves moves;
  moves.moved(from, to);
  return moves.flush().empty();
}

}  // namespace platform
