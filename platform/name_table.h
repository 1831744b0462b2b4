// A set of names, each with a mark, for the many lookups of a batch of renames in one folder: the
// names live in one buffer and the table is one array probed in place, so that a lookup costs a
// hash and (mostly) one touch of memory, and the whole table goes with two frees instead of two
// per name. Entries are reached by pointer; any insert may move them all (see generation()).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class NameTable {
 public:
  struct Entry {
    std::uint64_t hash = 0;
    std::uint32_t at = 0;    // where the name starts in the buffer
    std::uint32_t size = 0;  // its length
    bool used = false;
    bool mark = false;
  };

  [[nodiscard]] std::size_t size() const { return count_; }
  [[nodiscard]] bool empty() const { return count_ == 0; }
  // Counts the times entries moved (a growth, a clear): a pointer taken before is good only while
  // this is unchanged.
  [[nodiscard]] unsigned generation() const { return generation_; }

  [[nodiscard]] std::string_view name(const Entry& e) const { return {names_.data() + e.at, e.size}; }

  [[nodiscard]] Entry* find(std::string_view name) {
    const std::size_t i = slotOf(name);
    return i == kNone ? nullptr : &slots_[i];
  }
  [[nodiscard]] const Entry* find(std::string_view name) const {
    const std::size_t i = slotOf(name);
    return i == kNone ? nullptr : &slots_[i];
  }
  [[nodiscard]] bool contains(std::string_view name) const { return slotOf(name) != kNone; }

  // The entry of name, and whether it was added now (unmarked).
  std::pair<Entry*, bool> insert(std::string_view name) {
    if ((count_ + 1) * 2 > slots_.size()) grow(std::max<std::size_t>(16, slots_.size() * 2));
    const std::uint64_t h = hashOf(name);
    std::size_t i = h & mask_;
    for (;; i = (i + 1) & mask_) {
      Entry& e = slots_[i];
      if (!e.used) break;
      if (e.hash == h && this->name(e) == name) return {&e, false};
    }
    // Offsets are 32 bits: names left behind by erased entries are dropped before they would not do.
    if (names_.size() + name.size() > UINT32_MAX) compact();
    Entry& e = slots_[i];
    e = Entry{.hash = h,
              .at = static_cast<std::uint32_t>(names_.size()),
              .size = static_cast<std::uint32_t>(name.size()),
              .used = true};
    names_.append(name);
    ++count_;
    return {&e, true};
  }

  // Takes e (an entry of this table) out; the others stay where they are, but for those that
  // move up to fill its place.
  void erase(Entry* e) {
    std::size_t hole = static_cast<std::size_t>(e - slots_.data());
    slots_[hole].used = false;
    --count_;
    for (std::size_t i = (hole + 1) & mask_; slots_[i].used; i = (i + 1) & mask_) {
      const std::size_t home = slots_[i].hash & mask_;
      // The entry at i may fill the hole when its home is not between the hole and i (cyclically).
      if (((i - home) & mask_) >= ((i - hole) & mask_)) {
        slots_[hole] = slots_[i];
        slots_[i].used = false;
        hole = i;
      }
    }
    ++generation_;
  }

  void reserve(std::size_t n) {
    std::size_t want = 16;
    while (want < n * 2) want *= 2;
    if (want > slots_.size()) grow(want);
  }

  void clear() {
    slots_.clear();
    names_.clear();
    names_.shrink_to_fit();
    slots_.shrink_to_fit();
    count_ = 0;
    mask_ = 0;
    ++generation_;
  }

  // Calls f(entry) for each entry.
  template <typename F>
  void forEach(F&& f) {
    for (Entry& e : slots_)
      if (e.used) f(e);
  }

 private:
  static constexpr std::size_t kNone = ~std::size_t{0};
  static std::uint64_t hashOf(std::string_view name) { return std::hash<std::string_view>{}(name); }

  [[nodiscard]] std::size_t slotOf(std::string_view name) const {
    if (count_ == 0) return kNone;
    const std::uint64_t h = hashOf(name);
    for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Entry& e = slots_[i];
      if (!e.used) return kNone;
      if (e.hash == h && this->name(e) == name) return i;
    }
  }

  // The buffer holding only the names of entries still in the table.
  void compact() {
    std::string kept;
    for (Entry& e : slots_) {
      if (!e.used) continue;
      const std::string_view n = name(e);
      e.at = static_cast<std::uint32_t>(kept.size());
      kept.append(n);
    }
    names_ = std::move(kept);
  }

  void grow(std::size_t slots) {
    std::vector<Entry> old = std::exchange(slots_, std::vector<Entry>(slots));
    mask_ = slots - 1;
    for (const Entry& e : old) {
      if (!e.used) continue;
      std::size_t i = e.hash & mask_;
      while (slots_[i].used) i = (i + 1) & mask_;
      slots_[i] = e;
    }
    ++generation_;
  }

  std::vector<Entry> slots_;  // a power of two of them, at most half used
  std::string names_;         // every name inserted, one after another
  std::size_t count_ = 0;
  std::size_t mask_ = 0;
  unsigned generation_ = 0;
};

}  // namespace platform
