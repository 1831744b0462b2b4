// The lister's text: sizes in each unit (64-bit, rounded up to a tenth), attribute letters, the
// two entry layouts with every column, and the heading line of a delimited list.
#include "tools/text/list_format.h"

#include "core/file_paths.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace tools::text {
namespace {

// name becomes the suffix of each instance's test name through the lambda of
// INSTANTIATE_TEST_SUITE_P.
struct SizeRow {
  const char* name;
  std::uint64_t bytes;
  SizeUnit unit;
  const char* decimalPoint;
  const char* text;
};

class Sizes : public ::testing::TestWithParam<SizeRow> {};

TEST_P(Sizes, AreWholeBytesOrTenthsRoundedUp) {
  const SizeRow& row = GetParam();
  EXPECT_EQ(sizeText(row.bytes, row.unit, row.decimalPoint), row.text);
}

// Worked rows: 1048576 bytes in MB are 1 whole with 24576 left, rounded up to one tenth, so "1.1";
// 400000000000 bytes are exactly 390625000 KB and one byte more adds a tenth; 18000000000000000000
// bytes are exactly 17578125000000 MB, close to the top of 64 bits.
INSTANTIATE_TEST_SUITE_P(
    Table, Sizes,
    ::testing::Values(SizeRow{"Empty", 0, SizeUnit::KB, ".", "0"},
                      SizeRow{"OneKB", 1024, SizeUnit::KB, ".", "1"},
                      SizeRow{"OneByteMore", 1025, SizeUnit::KB, ".", "1.1"},
                      SizeRow{"OneByte", 1, SizeUnit::KB, ".", "0.1"},
                      SizeRow{"MBOfAThousandKB", 1024000, SizeUnit::MB, ".", "1"},
                      SizeRow{"BinaryMB", 1048576, SizeUnit::MB, ".", "1.1"},
                      SizeRow{"LocaleComma", 1025, SizeUnit::KB, ",", "1,1"},
                      SizeRow{"BytesPast4GB", 5368709121ULL, SizeUnit::Bytes, ".", "5368709121"},
                      // Past 2^31 tenths of a KB (220 GB): no 32-bit rounding anywhere.
                      SizeRow{"KBPast220GB", 400000000000ULL, SizeUnit::KB, ".", "390625000"},
                      SizeRow{"KBPast220GBRoundedUp", 400000000001ULL, SizeUnit::KB, ".", "390625000.1"},
                      SizeRow{"HugeMB", 18000000000000000000ULL, SizeUnit::MB, ".", "17578125000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The size column takes the decimal separator of the locale that the environment names for numbers,
// whichever language the messages are in.
TEST(ListFormat, TheDecimalSeparatorIsTheUsersLocales) {
  using Env = std::map<std::string, std::string>;
  // Each row gives the variables set and the separator expected from them.
  struct Row {
    Env env;
    const char* point;
  };
  const Row rows[] = {
      {{{"LC_ALL", "es_ES.UTF-8"}}, ","},
      {{{"LANG", "nl_NL.UTF-8"}}, ","},
      {{{"LANG", "en_US.UTF-8"}, {"LC_NUMERIC", "nl_NL.UTF-8"}}, ","},  // numbers as Dutch, messages English
      {{{"LANG", "es_ES.UTF-8"}, {"LC_NUMERIC", "en_GB.UTF-8"}}, "."},
      {{{"LC_ALL", "C"}, {"LC_NUMERIC", "es_ES.UTF-8"}}, "."},         // LC_ALL wins
      {{{"LC_ALL", ""}, {"LANG", "de_DE@euro"}}, ","},                  // empty counts as unset
      {{{"LANG", "C.UTF-8"}}, "."},
      {{}, "."},
  };
  for (const Row& r : rows) {
    // A name absent from the row gives nullopt, as an unset variable would; a present empty value
    // is passed on for localeDecimalPoint to skip.
    const platform::EnvLookup env = [&](const char* name) -> std::optional<std::string> {
      const auto it = r.env.find(name);
      return it == r.env.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    const std::string point = localeDecimalPoint(env);
    // The alphabetically first variable's value labels a failure so the row can be told apart.
    EXPECT_EQ(point, r.point) << (r.env.empty() ? "(none)" : r.env.begin()->second);
    // 165,068 bytes are 161.2 KB (rounded up to a tenth).
    EXPECT_EQ(sizeText(165068, SizeUnit::KB, point), std::string("161") + r.point + "2");
  }
}

TEST(ListFormat, AttributeLettersComeInTheOrderRHAS) {
  EXPECT_EQ(attributeLetters(0), "");
  EXPECT_EQ(attributeLetters(core::kAttrSystem | core::kAttrArchive), "AS");
  EXPECT_EQ(attributeLetters(core::kAttrSystem | core::kAttrArchive | core::kAttrHidden | core::kAttrReadOnly),
            "RHAS");
  // Bits without a letter, such as kAttrFolder, add nothing.
  EXPECT_EQ(attributeLetters(core::kAttrFolder | core::kAttrHidden), "H");
}

// The labels keep the lister's leading blank and ": ", which listHeading strips and the labelled
// layout prints as they are.
const ListLabels kLabels{.accessed = " Accessed: ", .created = " Created: ", .modified = " Modified: ",
                         .size = "Size", .attributes = " Attributes: ", .name = "Name"};
// 1025 bytes give "1.1" in KB and "0.1" in MB (a remainder of 1025 out of 1024000 still rounds up
// to one tenth); the read-only and archive bits give "RA".
const ListFacts kFacts{.size = 1025,
                       .created = "01/02/2023 04:05:06",
                       .accessed = "07/08/2024 09:10:11",
                       .modified = "",  // unknown: an empty field
                       .attributes = core::kAttrReadOnly | core::kAttrArchive};
const ListColumns kAll{.attributes = true, .created = true, .accessed = true, .modified = true, .size = true};

TEST(ListFormat, DelimitedEntryHasEveryTickedColumnInOrder) {
  const ListLayout layout{.delimited = true, .columns = kAll, .unit = SizeUnit::KB};
  // The empty modified stamp still takes its tab, hence the two tabs before 1.1; accessed is cut
  // to its date.
  EXPECT_EQ(listEntry(layout, kLabels, "a.txt", kFacts),
            "a.txt\tRA\t01/02/2023 04:05:06\t07/08/2024\t\t1.1\t\r\n");
  const ListLayout some{.delimited = true, .columns = {.accessed = true, .size = true}};
  // some keeps the default unit, Bytes, so the size prints whole and without a unit.
  EXPECT_EQ(listEntry(some, kLabels, "a.txt", kFacts), "a.txt\t07/08/2024\t1025\t\r\n");
  // Without columns there is no trailing tab either.
  EXPECT_EQ(listEntry({.delimited = true}, kLabels, "a.txt", kFacts), "a.txt\r\n");
}

TEST(ListFormat, LabelledEntryIsABlockEndedByAnEmptyLine) {
  const ListLayout layout{.columns = kAll, .unit = SizeUnit::MB};
  // Only the labelled size carries its unit, under the label built as " " + size label + ": ".
  EXPECT_EQ(listEntry(layout, kLabels, "a.txt", kFacts),
            "a.txt\r\n Attributes: RA\r\n Created: 01/02/2023 04:05:06\r\n Accessed: 07/08/2024\r\n"
            " Modified: \r\n Size: 0.1 MB\r\n\r\n");
  EXPECT_EQ(listEntry({}, kLabels, "a.txt", kFacts), "a.txt\r\n");
}

TEST(ListFormat, HeadingNamesTheTickedColumnsWithoutLabelPunctuation) {
  EXPECT_EQ(listHeading({.delimited = true, .columns = kAll, .unit = SizeUnit::KB}, kLabels),
            "Name\tAttributes\tCreated\tAccessed\tModified\tSize (KB)");
  // With size unticked the last label keeps its trailing tab.
  EXPECT_EQ(listHeading({.delimited = true, .columns = {.modified = true}}, kLabels), "Name\tModified\t");
  // The default unit names the size column "(Bytes)".
  EXPECT_EQ(listHeading({.delimited = true, .columns = {.size = true}}, kLabels), "Name\tSize (Bytes)");
}

}  // namespace
}  // namespace tools::text
