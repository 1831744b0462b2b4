/*
 * Checks the VB-style helpers against fixed cases: one-based positions, Val's lenient reading
 * (including &H literals and independence from the user's locale), case changes that keep every
 * byte in place, splitting, joining and trimming, and the Like matcher. Like is also compared with
 * vb::testing::likeModel on random texts, and timed on star-heavy patterns so that any
 * backtracking that grows with the number of stars fails the test. The locale test runs under
 * UserLocale and is skipped when localedef cannot make the locale.
 */
#include "core/vb.h"

#include "core/user_locale_test_support.h"
#include "core/vb_like_model.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <vector>

using namespace vb;

TEST(Vb, InStrAndMidAreOneBased) {
  EXPECT_EQ(InStr("abcabc", "c"), 3u);
  EXPECT_EQ(InStr(4, "abcabc", "c"), 6u);
  EXPECT_EQ(InStr(7, "abcabc", "c"), 0u);
  // An empty needle returns the start itself, but only while start is at most size + 1 (4 for
  // "abc"), so 99 gives 0.
  EXPECT_EQ(InStr(99, "abc", ""), 0u);
  EXPECT_EQ(InStr(2, "abc", ""), 2u);
  EXPECT_EQ(InStrRev("a/b/c", "/"), 4u);
  // Start 3 searches backwards from index 2, so within "a/b" the "/" at index 1 is found and
  // reported as 2.
  EXPECT_EQ(InStrRev("a/b/c", "/", 3), 2u);
  EXPECT_EQ(Mid("hello", 2, 3), "ell");
  EXPECT_EQ(Mid("hello", 4), "lo");
  EXPECT_EQ(Mid("hello", 9), "");
  EXPECT_EQ(Mid("hello", 0, 2), "");
  EXPECT_EQ(Right("hello", 9), "hello");
}

struct ValRow {
  const char* text;
  double value;
};
class ValTable : public ::testing::TestWithParam<ValRow> {};
TEST_P(ValTable, ReadsLikeVb) { EXPECT_DOUBLE_EQ(Val(GetParam().text), GetParam().value); }
// "&HFF" has two digits and stays 255; "&HFFFF" has four digits and is at least 32768, so 65535 -
// 65536 = -1. "3.2.1" stops at the second dot, "16777215,0" at the comma, and "1e" drops the
// exponent that no digits followed.
INSTANTIATE_TEST_SUITE_P(Vb, ValTable,
                         ::testing::Values(ValRow{"", 0}, ValRow{"abc", 0}, ValRow{"12abc", 12},
                                           ValRow{"  1 2 3", 123}, ValRow{"-4.5x", -4.5},
                                           ValRow{"1e3", 1000}, ValRow{"1e", 1}, ValRow{"&HFF", -1 + 256},
                                           ValRow{"&HFFFF", -1}, ValRow{"&H10", 16}, ValRow{"3.2.1", 3.2},
                                           ValRow{"16777215,0", 16777215}, ValRow{"\t7", 7}));

// A user whose locale writes "1,5" still gets the numbers the program stored with ".".
TEST(Vb, ValReadsAPointUnderEveryLocale) {
  // The first locale that cannot be made skips the whole test. "1,5" reads 1 because the comma
  // ends the number, not because of the locale; ValInt floors 2.9 to 2.
  for (const char* name : {"es_ES.UTF-8", "nl_NL.UTF-8"}) {
    core::testing::UserLocale locale(name);
    if (!locale.ok()) GTEST_SKIP() << locale.problem();
    EXPECT_DOUBLE_EQ(Val("1.5"), 1.5) << name;
    EXPECT_DOUBLE_EQ(Val("-4.5e2"), -450) << name;
    EXPECT_DOUBLE_EQ(Val("1,5"), 1) << name;
    EXPECT_EQ(ValInt("2.9"), 2) << name;
  }
}

TEST(Vb, CaseKeepsEveryBytePosition) {
  EXPECT_EQ(LCase("ABC xyz"), "abc xyz");
  EXPECT_EQ(UCase("\xC3\xA9t\xC3\xA9"), "\xC3\x89T\xC3\x89");  // été in UTF-8
  // A lone 0xC9 has no continuation byte, so it is not UTF-8 and the Windows-1252 table maps it:
  // 0xC9 + 32 = 0xE9. 0x9A maps to 0x8A through the extra letter pairs.
  EXPECT_EQ(LCase("\xC9"), "\xE9");                             // É in Windows-1252
  EXPECT_EQ(UCase("\x9A"), "\x8A");                             // š -> Š in Windows-1252
  const std::string dotted = "\xC4\xB0";                        // İ: lower form is longer, kept
  // changeCase writes the other case only when its UTF-8 length equals the original's, so both
  // bytes stay.
  EXPECT_EQ(LCase(dotted).size(), dotted.size());
}

TEST(Vb, SplitJoinReplaceTrim) {
  // The empty piece between ";;" counts, giving a, b, "", c, and Join puts the separators back.
  EXPECT_EQ(Split("a;b;;c", ";").size(), 4u);
  EXPECT_EQ(Join(Split("a;b;;c", ";"), ";"), "a;b;;c");
  // Each search resumes after the replaced "a", so the inserted "bb" is never searched again.
  EXPECT_EQ(Replace("aaa", "a", "bb"), "bbbbbb");
  EXPECT_EQ(Replace("abc", "", "x"), "abc");
  // Only spaces are trimmed, so the tab and the space before it remain.
  EXPECT_EQ(Trim("  a b \t "), "a b \t");
}

TEST(Vb, LikeOperator) {
  EXPECT_TRUE(Like("file1.txt", "file#.*"));
  EXPECT_FALSE(Like("fileA.txt", "file#.*"));
  EXPECT_TRUE(Like("b", "[a-c]"));
  EXPECT_FALSE(Like("b", "[!a-c]"));
  // "?" takes a whole UTF-8 character, here both bytes of é.
  EXPECT_TRUE(Like("\xC3\xA9", "?"));
  EXPECT_TRUE(Like("", "*"));
  // The text outlives the pattern and there is no star to retry.
  EXPECT_FALSE(Like("abc", "ab"));
  // "*" takes whole characters: "\xE2\x82\xAC" is one, so two "?" never fit, and a lone
  // continuation byte in the pattern never matches inside a character.
  EXPECT_FALSE(Like("\xE2\x82\xAC", "*??"));
  EXPECT_FALSE(Like("\xC3\xA9", "*\xA9"));
}

TEST(Vb, LikeAgreesWithTheRulesOnRandomTexts) {
  // Pieces that exercise every item, ranges, lone and partial UTF-8 bytes and multi-byte characters.
  const std::vector<std::string> textPieces = {"a", "b", "1", "[", "]", "-", "!", "*",
                                               "\xC3\xA9", "\xC3", "\xA9", "\xE2\x82\xAC", "\xE2\x82"};
  // "*" is listed twice so that stars come up more often.
  const std::vector<std::string> patternPieces = {"*", "*", "?", "#", "[", "]", "!", "-", "a", "b", "1",
                                                  "\xC3\xA9", "\xC3", "\xA9", "\xE2\x82\xAC", "[a-c]",
                                                  "[!a]", "[\xC3\xA9-\xE2\x82\xAC]"};
  // A fixed seed draws the same cases on every run.
  std::mt19937 rng(20240611);
  const auto pick = [&](const std::vector<std::string>& from, std::size_t maxLen) {
    std::string s;
    for (std::size_t n = rng() % (maxLen + 1); n > 0; --n) s += from[rng() % from.size()];
    return s;
  };
  for (int round = 0; round < 40000; ++round) {
    // Texts have up to 8 pieces and patterns up to 6.
    const std::string text = pick(textPieces, 8), pattern = pick(patternPieces, 6);
    // ASSERT stops at the first disagreement and prints the text and pattern.
    ASSERT_EQ(Like(text, pattern), vb::testing::likeModel(text, pattern))
        << "text \"" << text << "\" pattern \"" << pattern << "\"";
  }
}

TEST(Vb, LikeTakesLinearTimeOnManyStars) {
  const auto start = std::chrono::steady_clock::now();
  // No "b" exists, so each star would be retried at every position.
  EXPECT_FALSE(Like(std::string(255, 'a'), "*a*a*a*b"));
  // Stop here when that took long: the next ones would take hours at the power of the stars.
  ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  const std::string text(5000, 'a');
  EXPECT_FALSE(Like(text, "*a*a*a*a*a*a*a*b"));
  EXPECT_TRUE(Like(text + "b", "*a*a*a*a*a*a*a*b"));
  // Both limits count from the same start, so all three calls share the two seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}
