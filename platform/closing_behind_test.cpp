#include "platform/closing_behind.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <vector>

namespace platform {
namespace {

std::vector<int> openSome(int count) {
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) fds.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  return fds;
}

bool allClosed(const std::vector<int>& fds) {
  for (const int fd : fds)
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  return true;
}

// More descriptors than may wait (the rest closed on the caller's thread): every one is closed by
// drain, and by the destructor where nobody drained.
TEST(ClosingBehindTest, EveryDescriptorGivenIsClosedByDrainOrTheEnd) {
  for (const bool drain : {true, false}) {
    const std::vector<int> fds = openSome(40);
    {
      ClosingBehind behind(2, 8);
      behind.close(-1);
      for (const int fd : fds) behind.close(fd);
      if (drain) {
        behind.drain();
        EXPECT_TRUE(allClosed(fds));
      }
    }
    EXPECT_TRUE(allClosed(fds)) << "drain " << drain;
  }
}

}  // namespace
}  // namespace platform
