#include "core/settings.h"

#include "platform/settings_store.h"
#include "platform/test_home.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

class CoreSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    // The settings, and the record the program keeps of the files it writes, stay in the test's folder.
    home_.emplace(tmp_.path().toStdString(), platform::testing::IsolatedHome::perVariable(""));
    core::setSettingsWord("vardulek");
  }
  void TearDown() override {
    core::setSettingsWord("vardulek");
    home_.reset();
  }
  QTemporaryDir tmp_;
  std::optional<platform::testing::IsolatedHome> home_;
};

TEST_F(CoreSettings, TextAndNumbersRoundTripUnderTheSettingsWord) {
  EXPECT_EQ(core::getSet("myFont"), "");
  core::saveSet("myFont", "DejaVu Sans, Bold");
  core::saveSet("sendDeleted", 1LL);
  core::saveSet("col2width", -1500LL);
  EXPECT_EQ(core::getSet("MYFONT"), "DejaVu Sans, Bold");
  EXPECT_EQ(core::getSet("sendDeleted"), "1");
  EXPECT_EQ(core::getSet("col2width"), "-1500");
  // Companions share the store of the word they are given.
  EXPECT_EQ(platform::readSetting("vardulek", "myFont"), "DejaVu Sans, Bold");
  core::setSettingsWord("gremvard");
  EXPECT_EQ(core::getSet("myFont"), "");
}

TEST_F(CoreSettings, ClearSettingsEmptiesTheGroup) {
  core::saveSet("myLang", "3");
  core::clearSettings();
  EXPECT_EQ(core::getSet("myLang"), "");
  core::saveSet("myLang", "4");  // the store works again after clearing
  EXPECT_EQ(core::getSet("myLang"), "4");
}

}  // namespace
