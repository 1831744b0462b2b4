#include "platform/hidden_list.h"

#include "platform/test_home.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <fstream>
#include <string>

namespace platform {
namespace {

TEST(HiddenList, NamesListedOrDotted) {
  const std::vector<std::string> names = splitHiddenList("one\r\ntwo\n\nthree");
  EXPECT_EQ(names, (std::vector<std::string>{"one", "two", "three"}));
  const std::unordered_set<std::string> listed(names.begin(), names.end());
  EXPECT_TRUE(isHiddenEntry(".dot", {}));
  EXPECT_TRUE(isHiddenEntry("one", listed));
  EXPECT_TRUE(isHiddenEntry("two", listed));
  EXPECT_TRUE(isHiddenEntry("three", listed));
  EXPECT_FALSE(isHiddenEntry("on", listed));
  EXPECT_FALSE(isHiddenEntry("", listed));
  EXPECT_FALSE(isHiddenEntry("four", listed));
}

// A ".hidden" that is a symlink or too large to be a name list hides nothing, and an update
// writes neither (it would drop what the file holds).
TEST(HiddenList, LinkedOrOversizedFileIgnored) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string dir = tmp.path().toStdString() + "/";
  // A list is written through a temporary of the program's, which its records prove.
  const testing::IsolatedHome home(dir + "env", testing::IsolatedHome::perVariable(""));
  std::ofstream(dir + "list") << "name\n";
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirFd, 0);
  ASSERT_EQ(::symlink("list", (dir + ".hidden").c_str()), 0);
  EXPECT_TRUE(hiddenNamesAt(dirFd).empty());
  ASSERT_EQ(::unlink((dir + ".hidden").c_str()), 0);
  const auto add = [](std::vector<std::string>& names) {
    names.push_back("added");
    return true;
  };
  ASSERT_EQ(::symlink("list", (dir + ".hidden").c_str()), 0);
  EXPECT_EQ(updateHiddenFileAt(dirFd, dir, add).error, EINVAL);
  ASSERT_EQ(::unlink((dir + ".hidden").c_str()), 0);
  std::ofstream(dir + ".hidden") << "name\n" << std::string(4 << 20, 'x');
  EXPECT_TRUE(readHiddenFileAt(dirFd).empty());
  EXPECT_EQ(updateHiddenFileAt(dirFd, dir, add).error, EFBIG);
  EXPECT_EQ(std::ifstream(dir + ".hidden").ignore(1 << 30).gcount(), 5 + (4 << 20));
  std::ifstream in(dir + "list");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "name\n");
  ::close(dirFd);
}

// Lines added one write each: after a file's last line without its break, never to a file that
// changed since it was last seen (another update may have put a new file in place or changed
// this one), never to a file of several names, never past the size of a name list, never a name
// no line can hold, never through a link.
TEST(HiddenList, LinesAddedAtTheEndOnlyToTheFileAsLastSeen) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const std::string dir = tmp.path().toStdString() + "/";
  // A list is written through a temporary of the program's, which its records prove.
  const testing::IsolatedHome home(dir + "env", testing::IsolatedHome::perVariable(""));
  const auto text = [&] {
    std::ifstream in(dir + ".hidden");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dirFd, 0);
  HiddenLineWriter lines;
  EXPECT_EQ(lines.append(dirFd, hiddenFileStampAt(dirFd), "a").error, ESTALE) << "no file: it is made whole";
  std::ofstream(dir + ".hidden") << "old\r\nlast";
  HiddenAppend added = lines.append(dirFd, hiddenFileStampAt(dirFd), "a");
  ASSERT_EQ(added.error, 0);
  ASSERT_EQ(lines.append(dirFd, added.stamp, "b").error, 0) << "the stamp of its own line is the file's";
  EXPECT_EQ(text(), "old\r\nlast\na\nb\n");

  const HiddenFileStamp seen = hiddenFileStampAt(dirFd);
  std::ofstream(dir + ".hidden", std::ios::app) << "c\n";  // changed in place by someone else
  EXPECT_EQ(lines.append(dirFd, seen, "d").error, ESTALE);
  ASSERT_EQ(updateHiddenFileAt(dirFd, dir, [](std::vector<std::string>& names) {
              names.push_back("e");
              return true;
            }).error, 0);  // a new file in place
  EXPECT_EQ(lines.append(dirFd, seen, "d").error, ESTALE);
  ASSERT_EQ(lines.append(dirFd, hiddenFileStampAt(dirFd), "d").error, 0) << "the new file, once seen";
  EXPECT_EQ(text(), "old\nlast\na\nb\nc\ne\nd\n");

  ASSERT_EQ(::link((dir + ".hidden").c_str(), (dir + "backup").c_str()), 0);
  EXPECT_EQ(lines.append(dirFd, hiddenFileStampAt(dirFd), "e2").error, EMLINK) << "a backup's link is left alone";
  ASSERT_EQ(::unlink((dir + "backup").c_str()), 0);
  EXPECT_EQ(lines.append(dirFd, hiddenFileStampAt(dirFd), "line\nbreak").error, EINVAL);
  EXPECT_EQ(lines.append(dirFd, hiddenFileStampAt(dirFd), std::string((4 << 20), 'x')).error, EFBIG);
  EXPECT_EQ(text(), "old\nlast\na\nb\nc\ne\nd\n");
  lines.close();
  ASSERT_EQ(::rename((dir + ".hidden").c_str(), (dir + "list").c_str()), 0);
  ASSERT_EQ(::symlink("list", (dir + ".hidden").c_str()), 0);
  HiddenFileStamp link = hiddenFileStampAt(dirFd);
  EXPECT_NE(lines.append(dirFd, link, "f").error, 0);
  std::ifstream in(dir + "list");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "old\nlast\na\nb\nc\ne\nd\n");
  ::close(dirFd);
}

}  // namespace
}  // namespace platform
