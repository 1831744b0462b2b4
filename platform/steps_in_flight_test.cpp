// The record of steps in flight: entries round-trip any bytes through the file, a record whose
// process lives is never settled by another, an ended one is settled once (never by two settlers
// at a time), a line a kill cut or a malformed one costs only itself, and a record stays small.
#include "platform/steps_in_flight.h"

#include "core/file_test_fixture.h"
#include "platform/fault_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

namespace fs = std::filesystem;
using testing::runInChild;

class StepsInFlightTest : public core::testing::FileFixture {
 protected:
  // Tokens of the entries of kind held now, sorted.
  static std::vector<std::string> tokens(StepKind kind = StepKind::Temporary) {
    std::vector<std::string> out;
    for (const StepEntry& e : stepsInFlight(kind)) out.push_back(e.token);
    std::sort(out.begin(), out.end());
    return out;
  }
  // Records entries in a child that then ends as a killed process does: "token\n" per entry.
  static std::vector<std::string> recordedByEndedProcess(const std::vector<std::vector<std::string>>& entries,
                                                         StepKind kind = StepKind::Temporary) {
    const testing::ChildOutcome child = runInChild([&] {
      std::string out;
      for (const auto& fields : entries) {
        std::string token;
        if (recordStep(kind, fields, token) != 0) return std::string("failed");
        out += token + "\n";
      }
      return out;
    });
    EXPECT_TRUE(child.exited);
    std::vector<std::string> out;
    std::stringstream in(child.report);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    EXPECT_EQ(out.size(), entries.size()) << child.report;
    return out;
  }
  static std::vector<std::string> recordFiles() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(stepsInFlightFolder())) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

// Fields of any bytes come back as they were written, through another process's record: an
// update replaces them, an extension adds to them; entries cleared together are all gone.
TEST_F(StepsInFlightTest, FieldsOfAnyBytesRoundTripThroughTheRecord) {
  const std::vector<std::string> fields = {"", "plain", "a b\nc\rd%e", std::string("nul\0byte", 8), "\xff\xfe=%41",
                                           "/path/with spaces/.x.vdkabcd1234"};
  const std::vector<std::string> more = {"more b\n", "", "%"};
  const testing::ChildOutcome child = runInChild([&] {
    std::string token, other, gone1, gone2;
    if (recordStep(StepKind::Temporary, {"first"}, token) != 0 || updateStep(token, fields) != 0 ||
        extendStep(token, more) != 0 || recordStep(StepKind::HiddenLine, {"hidden"}, other) != 0 ||
        recordStep(StepKind::Temporary, {"gone"}, gone1) != 0 || extendStep(gone1, {"x"}) != 0 ||
        recordStep(StepKind::Temporary, {"gone too"}, gone2) != 0 || clearSteps({gone1, gone2, gone1}) != 0 ||
        extendStep(gone1, {"y"}) != ENOENT)
      return std::string();
    return token;
  });
  ASSERT_TRUE(child.exited);
  ASSERT_EQ(child.report.size(), 32U);
  const std::vector<StepEntry> found = stepsInFlight(StepKind::Temporary);
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].token, child.report);
  std::vector<std::string> all = fields;
  all.insert(all.end(), more.begin(), more.end());
  EXPECT_EQ(found[0].fields, all);
  const std::vector<StepEntry> hidden = stepsInFlight(StepKind::HiddenLine);
  ASSERT_EQ(hidden.size(), 1U);
  EXPECT_EQ(hidden[0].fields, std::vector<std::string>{"hidden"});
}

// What each fate does: dropped entries leave the ended record, kept ones stay there, an adopted
// one moves into this process's record; entries of another kind are never handed over; a record
// left empty goes.
TEST_F(StepsInFlightTest, SettlingDropsKeepsAndAdoptsAsDecided) {
  const std::vector<std::string> ended =
      recordedByEndedProcess({{"drop"}, {"keep"}, {"adopt"}});
  const std::vector<std::string> hidden = recordedByEndedProcess({{"hidden"}}, StepKind::HiddenLine);
  std::vector<std::string> seen;
  const int settled = settleSteps(StepKind::Temporary, [&](const StepEntry& e) {
    seen.push_back(e.fields.at(0));
    if (e.fields[0] == "drop") return StepFate::Drop;
    if (e.fields[0] == "adopt") return StepFate::Adopt;
    return StepFate::Keep;
  });
  EXPECT_EQ(settled, 2);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"adopt", "drop", "keep"}));
  std::vector<std::string> expected = {ended[1], ended[2]};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tokens(), expected);
  EXPECT_EQ(tokens(StepKind::HiddenLine), hidden);

  // The adopted entry is this process's now: settled here first, and cleared like any of its own.
  seen.clear();
  (void)settleSteps(StepKind::Temporary, [&](const StepEntry& e) {
    seen.push_back(e.fields.at(0));
    return StepFate::Keep;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"adopt", "keep"}));
  ASSERT_EQ(clearStep(ended[2]), 0);
  EXPECT_EQ(tokens(), std::vector<std::string>{ended[1]});

  // Everything dropped: the records of the ended processes, which held only those, go.
  (void)settleSteps(StepKind::Temporary, [](const StepEntry&) { return StepFate::Drop; });
  (void)settleSteps(StepKind::HiddenLine, [](const StepEntry&) { return StepFate::Drop; });
  EXPECT_TRUE(tokens().empty());
  const std::string mine = "steps-" + std::to_string(::getpid()) + "-";
  for (const std::string& name : recordFiles())
    EXPECT_TRUE(!name.starts_with("steps-") || name.starts_with(mine)) << name;
}

// A live process's entries are seen by a look but never handed to a settler, until it ends.
TEST_F(StepsInFlightTest, ALiveProcessesRecordIsNeverSettled) {
  int toChild[2], fromChild[2];
  ASSERT_EQ(::pipe(toChild), 0);
  ASSERT_EQ(::pipe(fromChild), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::string token;
    const bool ok = recordStep(StepKind::Temporary, {"live"}, token) == 0;
    const char c = ok ? 'r' : 'x';
    (void)!::write(fromChild[1], &c, 1);
    char go = 0;
    (void)!::read(toChild[0], &go, 1);
    ::_exit(0);
  }
  char ready = 0;
  ASSERT_EQ(::read(fromChild[0], &ready, 1), 1);
  ASSERT_EQ(ready, 'r');
  EXPECT_EQ(tokens().size(), 1U) << "a look sees it";
  int handed = 0;
  (void)settleSteps(StepKind::Temporary, [&](const StepEntry&) {
    ++handed;
    return StepFate::Drop;
  });
  EXPECT_EQ(handed, 0);
  EXPECT_EQ(tokens().size(), 1U);
  (void)!::write(toChild[1], "g", 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  for (const int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(fd);
  EXPECT_EQ(settleSteps(StepKind::Temporary, [](const StepEntry&) { return StepFate::Drop; }), 1);
  EXPECT_TRUE(tokens().empty());
}

// A forked child keeps none of its parent's entries and writes its own into a record of its own.
TEST_F(StepsInFlightTest, AForkedChildKeepsItsOwnRecord) {
  std::string parent;
  ASSERT_EQ(recordStep(StepKind::Temporary, {"parent"}, parent), 0);
  const std::vector<std::string> child = recordedByEndedProcess({{"child"}});
  const testing::ChildOutcome clearer = runInChild([&] { return std::to_string(clearStep(parent)); });
  EXPECT_EQ(clearer.report, "0");
  std::vector<std::string> expected = {parent, child.at(0)};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(tokens(), expected) << "the child cleared nothing of its parent's";
  std::vector<std::string> handed;
  (void)settleSteps(StepKind::Temporary, [&](const StepEntry& e) {
    handed.push_back(e.fields.at(0));
    return StepFate::Drop;
  });
  EXPECT_EQ(handed, (std::vector<std::string>{"parent", "child"})) << "this process's own first";
  EXPECT_TRUE(tokens().empty());
}

// A record's lines as a kill or damage leaves them: a cut last line, a malformed one, a clear of
// an entry not there, a rewrite of one that is; the good lines around them count.
TEST_F(StepsInFlightTest, ACutOrMalformedLineCostsOnlyItself) {
  const std::string a(32, 'a'), b(32, 'b'), c(32, 'c'), d(32, 'd'), e(32, 'e');
  std::ofstream(stepsInFlightFolder() + "steps-1-handmade")
      << "+ " << a << " T =one =two\n"
      << "> " << a << " =three\n"
      << "garbage line\n"
      << "> " << e << " =of no entry\n"
      << "+ " << b << " T =bad%zzescape\n"
      << "> " << b << " =of a malformed entry\n"
      << "- " << d << "\n"
      << "+ " << c << " T =first\n"
      << "> " << c << " =bad%zz\n"
      << "+ " << c << " T =second\n"
      << "> " << c << " =third =fourth\n"
      << "+ " << d << " T =cut";
  const std::vector<StepEntry> found = stepsInFlight(StepKind::Temporary);
  ASSERT_EQ(found.size(), 2U);
  EXPECT_EQ(found[0].token, a);
  EXPECT_EQ(found[0].fields, (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(found[1].token, c);
  EXPECT_EQ(found[1].fields, (std::vector<std::string>{"second", "third", "fourth"}));
}

// Two instances settling the same ended records at once hand each entry to one of them only.
TEST_F(StepsInFlightTest, TwoSettlersNeverSettleTheSameEntry) {
  constexpr int kRecords = 12, kEach = 20;
  std::set<std::string> all;
  for (int r = 0; r < kRecords; ++r) {
    std::vector<std::vector<std::string>> entries(kEach, std::vector<std::string>{"e"});
    for (const std::string& t : recordedByEndedProcess(entries)) all.insert(t);
  }
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kRecords * kEach));
  const auto settleAll = [] {
    std::string out;
    (void)settleSteps(StepKind::Temporary, [&](const StepEntry& e) {
      out += e.token + "\n";
      return StepFate::Drop;
    });
    return out;
  };
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    ::close(fds[0]);
    const std::string out = settleAll();
    for (std::size_t done = 0; done < out.size();) {
      const ssize_t n = ::write(fds[1], out.data() + done, out.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string mine = settleAll();
  std::string theirs;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) theirs.append(buf, static_cast<std::size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(other, &status, 0), other);
  std::multiset<std::string> handed;
  std::stringstream in(mine + theirs);
  for (std::string line; std::getline(in, line);) handed.insert(line);
  // Entries a settler passed over while the other held their record are settled now.
  mine.clear();
  (void)settleSteps(StepKind::Temporary, [&](const StepEntry& e) {
    handed.insert(e.token);
    return StepFate::Drop;
  });
  EXPECT_EQ(handed.size(), all.size());
  EXPECT_EQ(std::set<std::string>(handed.begin(), handed.end()), all);
  EXPECT_TRUE(tokens().empty());
}

// Many steps done one after another keep the record small, and steps still in flight stay in it
// through each rewrite; a record a settler was writing anew when it was killed goes.
TEST_F(StepsInFlightTest, TheRecordStaysSmallAndKeepsWhatIsInFlight) {
  std::string longLived;
  ASSERT_EQ(recordStep(StepKind::Temporary, {"long-lived"}, longLived), 0);
  const std::string wide(200, 'w');
  for (int i = 0; i < 20000; ++i) {
    std::string token;
    ASSERT_EQ(recordStep(StepKind::Temporary, {wide, std::to_string(i)}, token), 0);
    ASSERT_EQ(clearStep(token), 0);
    // An entry extended across the record's rewrites keeps every field.
    if (i % 10 == 0) {
      ASSERT_EQ(extendStep(longLived, {std::to_string(i)}), 0);
    }
  }
  std::uintmax_t total = 0;
  for (const std::string& name : recordFiles()) total += fs::file_size(stepsInFlightFolder() + name);
  EXPECT_LT(total, 2U << 20);
  // Read by another process, as a settler reads it: only the long-lived entry.
  const testing::ChildOutcome reader = runInChild([] {
    std::string out;
    for (const StepEntry& e : stepsInFlight(StepKind::Temporary))
      out += e.fields.at(0) + ";" + std::to_string(e.fields.size()) + ";" + e.fields.back();
    return out;
  });
  EXPECT_EQ(reader.report, "long-lived;2001;19990");
  ASSERT_EQ(clearStep(longLived), 0);

  std::ofstream(stepsInFlightFolder() + "settling-1-killed") << "+ " << std::string(32, 'e') << " T =dup\n";
  (void)settleSteps(StepKind::Temporary, [](const StepEntry&) { return StepFate::Keep; });
  for (const std::string& name : recordFiles()) EXPECT_FALSE(name.starts_with("settling-")) << name;
}

}  // namespace
}  // namespace platform
