/*
 * Tests shadeColour on fixed colours, then loadColours against a colour file in a temporary
 * application folder with an isolated home. The colour tests check four cases: a missing file is
 * written with the defaults, a huge file is left unread and unchanged, good values are read, and
 * unusable values keep their defaults without the file being rewritten. hiddenColor is checked in
 * each case as the back colour shaded by 80.
 */
#include "core/appearance.h"

#include "core/file_content.h"
#include "core/file_errors.h"
#include "core/state.h"

#include <QTemporaryDir>
#include <optional>

#include "platform/test_home.h"
#include <gtest/gtest.h>

#include <filesystem>

namespace core {
namespace {

struct ShadeCase {
  const char* name;
  std::uint32_t colour;
  int amount;
  bool uniform;
  std::uint32_t expected;
};

class ShadeColourTest : public ::testing::TestWithParam<ShadeCase> {};

TEST_P(ShadeColourTest, Shades) {
  const auto& c = GetParam();
  EXPECT_EQ(shadeColour(c.colour, c.amount, c.uniform), c.expected);
}

// 80 is 0x50 per channel. Without uniform, each channel moves on its own: 0xF01000 gives F0-50=A0,
// 10+50=60, 00+50=50. With uniform, every channel moves the same way, and 0xFF0000 comes back
// unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, ShadeColourTest,
    ::testing::Values(ShadeCase{"WhiteDarkens", 0xFFFFFF, 80, false, 0xAFAFAF},
                      ShadeCase{"BlackLightens", 0x000000, 80, false, 0x505050},
                      ShadeCase{"PerChannel", 0xF01000, 80, false, 0xA06050},
                      ShadeCase{"UniformLightens", 0x808080, 80, true, 0xD0D0D0},
                      ShadeCase{"UniformDarkens", 0xF0F0B0, 80, true, 0xA0A060},
                      ShadeCase{"UniformNeitherWay", 0xFF0000, 80, true, 0xFF0000}),
    [](const auto& info) { return std::string(info.param.name); });

class ColourFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Writing a file keeps a record of it in the program's data folder: never the real one.
    home_.emplace(dir_.path().toStdString() + "/env", platform::testing::IsolatedHome::perVariable(""));
    // The tests below show that loadColours reads and writes appPath + "colfil.txt", so each test
    // gets a fresh folder.
    scoped_.state().appPath = dir_.path().toStdString() + "/";
    path_ = scoped_.state().appPath + "colfil.txt";
  }
  QTemporaryDir dir_;
  std::optional<platform::testing::IsolatedHome> home_;
  ScopedCoreState scoped_;
  std::string path_;
};

TEST_F(ColourFileTest, MissingFileIsWrittenWithDefaults) {
  EXPECT_EQ(loadColours(), 0);
  // 16777215 is 0xFFFFFF: the defaults are a white back and a black fore, and the hidden colour is
  // white shaded by 80.
  EXPECT_EQ(InputBits(path_), "16777215,0");
  EXPECT_EQ(scoped_.state().hiddenColor, 0xAFAFAFu);
}

// A colour file of 3 GB (sparse) is left unread and untouched; the colours stay the defaults.
TEST_F(ColourFileTest, AHugeFileIsLeftUnread) {
  ASSERT_EQ(OutputFile(path_, "0,16777215"), 0);
  // Setting the size to 3 << 30 bytes makes a sparse file of 3 GiB without writing its bytes.
  std::filesystem::resize_file(path_, std::uintmax_t{3} << 30);
  EXPECT_EQ(loadColours(), kErrPathFileAccess);
  EXPECT_EQ(scoped_.state().backColor, 0xFFFFFFu);
  EXPECT_EQ(std::filesystem::file_size(path_), std::uintmax_t{3} << 30);
}

TEST_F(ColourFileTest, FileValuesAreRead) {
  ASSERT_EQ(OutputFile(path_, "0,16777215\r\n"), 0);
  loadColours();
  EXPECT_EQ(scoped_.state().backColor, 0u);
  EXPECT_EQ(scoped_.state().foreColor, 0xFFFFFFu);
  // Black shaded by 80 lightens to 0x505050.
  EXPECT_EQ(scoped_.state().hiddenColor, 0x505050u);
}

struct BadColourCase {
  const char* name;
  const char* text;
  std::uint32_t back;
  std::uint32_t fore;
};

class BadColourFileTest : public ColourFileTest, public ::testing::WithParamInterface<BadColourCase> {};

TEST_P(BadColourFileTest, KeepsDefaultsWhereAValueIsUnusable) {
  ASSERT_EQ(OutputFile(path_, GetParam().text), 0);
  loadColours();
  EXPECT_EQ(scoped_.state().backColor, GetParam().back);
  EXPECT_EQ(scoped_.state().foreColor, GetParam().fore);
  EXPECT_EQ(scoped_.state().hiddenColor, shadeColour(GetParam().back, 80, false));
  EXPECT_EQ(InputBits(path_), GetParam().text);  // never rewritten
}

// Each value is judged on its own: in "TooLarge" only 16777216 (one past 0xFFFFFF) falls back,
// while the fore value 255 is kept; the "&H" prefix is read as hex.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadColourFileTest,
    ::testing::Values(BadColourCase{"Empty", "", 0xFFFFFF, 0},
                      BadColourCase{"NoComma", "255", 0xFFFFFF, 0},
                      BadColourCase{"TooLarge", "16777216,255", 0xFFFFFF, 255},
                      BadColourCase{"Negative", "-1,-5", 0xFFFFFF, 0},
                      BadColourCase{"Foreign", "\x89PNG\r\n\x1a,junk", 0xFFFFFF, 0},
                      BadColourCase{"HexAccepted", "&HFF,&H10", 0xFF, 0x10}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace core
