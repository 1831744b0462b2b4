// Dates in each language's own pattern, from the shipped main language file and from patterns of
// a test's own; stored names keep the English form and come back in the pattern of the language
// shown.
#include "core/shown_dates.h"

#include "core/language_file.h"
#include "core/state.h"

#include <gtest/gtest.h>

namespace {

// The patterns the shipped main language file gives, in a state of the test's own.
class ShownDates : public ::testing::Test {
 protected:
  void SetUp() override {
    core::coreState().dataPath = std::string(CORVANE_SOURCE_DIR) + "/data/";
    core::coreState().appPath = "/nonexistent-corvane-test/";
    ASSERT_FALSE(core::loadLanguageFile("Main").missing);
  }
  core::ScopedCoreState state_;
};

TEST_F(ShownDates, EachLanguageWritesADateItsOwnWayAndStoredNamesStayEnglish) {
  struct Row {
    int lang;
    const char* thirteenth;  // 13 December 2026
    const char* fifth;       // 5 May 2024
  } rows[] = {{0, "13 December 2026", "05 May 2024"},
              {1, "13 d\xC3\xA9" "cembre 2026", "5 mai 2024"},
              {2, "13. Dezember 2026", "5. Mai 2024"},
              {3, "13 de diciembre de 2026", "5 de mayo de 2024"},
              {4, "13 december 2026", "5 mei 2024"},
              {9, "13 December 2026", "05 May 2024"}};
  for (const Row& r : rows) {
    EXPECT_EQ(core::longDate(QDate(2026, 12, 13), r.lang), r.thirteenth) << r.lang;
    EXPECT_EQ(core::longDate(QDate(2024, 5, 5), r.lang), r.fifth) << r.lang;
    // The stored stamp of a report in that language, and the stamp shown again from it.
    EXPECT_EQ(core::englishMonths(std::string("Done: ") + r.thirteenth + " 10:00:00"), "Done: 13 December 2026 10:00:00");
    EXPECT_EQ(core::englishMonths(r.fifth), "05 May 2024") << r.lang;
    EXPECT_EQ(core::shownMonths("13 December 2026 10:00:00", r.lang), std::string(r.thirteenth) + " 10:00:00");
    EXPECT_EQ(core::shownMonths("05 May 2024 (2)", r.lang), std::string(r.fifth) + " (2)");
  }
  for (int month = 1; month <= 12; ++month) {
    for (const int day : {1, 9, 10, 28}) {
      const QDate d(2024, month, day);
      for (int lang = 0; lang < 5; ++lang) EXPECT_EQ(core::englishMonths(core::longDate(d, lang)), core::longDate(d, 0));
    }
  }
  // A name stored by an older version from a report in another language.
  EXPECT_EQ(core::englishMonths("13 diciembre 2026 10:00:00"), "13 December 2026 10:00:00");
  EXPECT_EQ(core::shownMonths("13 diciembre 2026", 4), "13 december 2026");
}

TEST_F(ShownDates, OnlyAWholeDateChanges) {
  for (const char* same : {"May 2024", "1 May 2024", "01 May 24", "01 Mayo 2024", "101 May 2024", "01 May 20245", "x",
                           "", "Results 01 Maybe 2024", "32 May 2024"}) {
    EXPECT_EQ(core::shownMonths(same, 3), same);
    EXPECT_EQ(core::englishMonths(same), same);
  }
  EXPECT_EQ(core::shownMonths("from 01 May 2024 to 02 June 2024 (2)", 2), "from 1. Mai 2024 to 2. Juni 2024 (2)");
  EXPECT_EQ(core::englishMonths("de 1 de mayo de 2024 a 2 de junio de 2024"), "de 01 May 2024 a 02 June 2024");
}

// A language file's pattern is data from outside: one the rules do not allow counts as the stored
// form, and quoted text is written as it stands.
TEST_F(ShownDates, APatternOutsideTheRulesCountsAsTheStoredOne) {
  for (const char* bad : {"", "d MMMM", "dd MMM yyyy", "ddd MMMM yyyy", "d MMMM yyyy h", "d MMMM yyyy yyyy",
                          "d 'de MMMM yyyy", "MMMM"}) {
    EXPECT_FALSE(core::isDatePattern(bad)) << bad;
    core::coreState().datePatterns[3] = bad;
    EXPECT_EQ(core::longDate(QDate(2026, 12, 13), 3), "13 diciembre 2026") << bad;
  }
  core::coreState().datePatterns[3] = "yyyy-'W''s' MMMM, d";
  EXPECT_TRUE(core::isDatePattern("yyyy-'W''s' MMMM, d"));
  EXPECT_EQ(core::longDate(QDate(2026, 12, 3), 3), "2026-W's diciembre, 3");
  EXPECT_EQ(core::englishMonths("2026-W's diciembre, 3 10:00"), "03 December 2026 10:00");
  EXPECT_EQ(core::shownMonths("03 December 2026", 3), "2026-W's diciembre, 3");
}

}  // namespace
