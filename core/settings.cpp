/*
 * Routes every settings call to the platform store under the program's settings word. The word
 * lives in a function-local static guarded by g_wordMutex. Each call passes the current word, so
 * setSettingsWord changes the group that later calls read and write.
 */
#include "core/settings.h"

#include "core/file_content.h"
#include "platform/settings_store.h"

#include <mutex>

namespace core {

// Keeps the settings file cap equal to the cap on the other stored files.
static_assert(platform::kSettingsFileCap == kStoredFileCap, "the settings file is capped as the other stored files");

namespace {
std::mutex g_wordMutex;
std::string& wordStorage() {
  // This is initialized on first use, so the word exists before any caller reads it.
  static std::string word = "vardulek";
  return word;
}
}  // namespace

const std::string& settingsWord() {
  std::lock_guard lock(g_wordMutex);
  return wordStorage();
}

void setSettingsWord(std::string word) {
  std::lock_guard lock(g_wordMutex);
  wordStorage() = std::move(word);
}

std::string getSet(std::string_view name) { return platform::readSetting(settingsWord(), name); }

void saveSet(std::string_view name, std::string_view value) {
  (void)platform::writeSetting(settingsWord(), name, value);
}

// Numbers are stored as decimal text, so -1500 becomes "-1500".
void saveSet(std::string_view name, long long value) { saveSet(name, std::to_string(value)); }

void clearSettings() { (void)platform::clearSettingsGroup(settingsWord()); }

bool editSettings(const std::function<void(platform::SettingsEdit&)>& edit) {
  return platform::editSettings(settingsWord(), edit);
}

void setSettingsFailureNotice(std::function<void(const std::string&, platform::SettingsFault)> handler) {
  platform::setSettingsFailureHandler(std::move(handler));
}

bool settingsUnwritable() { return platform::settingsWriteFailed(); }

bool settingsUsable() { return platform::settingsUsable(settingsWord()); }

}  // namespace core
