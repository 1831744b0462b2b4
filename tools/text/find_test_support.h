// For the finder's tests: which files of a folder were opened while a test ran, whoever opened them.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tools::text::testing {

// Counts the opens and reads of the files of folder (and of the folder itself) from its making on;
// with events, those events instead (IN_CLOSE_NOWRITE: a file read to its end and closed).
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& folder, std::uint32_t events = IN_OPEN | IN_ACCESS)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), watch_(::inotify_add_watch(fd_, folder.c_str(), events)) {}
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  [[nodiscard]] bool valid() const { return fd_ >= 0 && watch_ >= 0; }
  // The events so far (the watch's queue is read empty).
  [[nodiscard]] int opens() {
    drain();
    return seen_;
  }
  // The events so far on the file name of the folder.
  [[nodiscard]] int opensOf(const std::string& name) {
    drain();
    const auto at = byName_.find(name);
    return at == byName_.end() ? 0 : at->second;
  }
  // Sleeps until each of names has had an event; false when none came for 30 seconds while some
  // still had none (only a hang gets there).
  bool waitForEach(const std::vector<std::string>& names) {
    const auto missing = [&] {
      return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return opensOf(n) == 0; });
    };
    pollfd p{fd_, POLLIN, 0};
    while (missing())
      if (::poll(&p, 1, 30'000) <= 0) return !missing();
    return true;
  }

 private:
  void drain() {
    alignas(inotify_event) char buf[4096];
    for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
      for (const char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<const inotify_event*>(p)->len) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        ++seen_;
        if (event->len > 0) ++byName_[event->name];
      }
  }

  int fd_, watch_;
  int seen_ = 0;
  std::map<std::string, int> byName_;
};

}  // namespace tools::text::testing
