/*
 * Parses language files into sections, entries and numbered messages, and loads them into the
 * shared message tables of coreState(). languageSection cuts out one language's text,
 * sectionMessages and sectionEntry read inside it, and entryText ends each value at the next
 * "A_Sep". readLanguageFile reads the file and finds the section for the current langIndex without
 * touching any table. loadLanguageFile then copies the messages into msgMain or msgForm, and
 * readFormMessages and setFormMessages split that same step into a read and a later store.
 */
#include "core/language_file.h"

#include "core/data_files.h"
#include "core/file_content.h"
#include "core/shown_dates.h"
#include "core/state.h"
#include "core/vb.h"

#include <array>
#include <cmath>
#include <tuple>

namespace core {

namespace {

constexpr std::string_view kDat = "A_Dat";
constexpr std::string_view kSep = "A_Sep";
constexpr std::string_view kSectionEnd = "LangA_Sep";

// The entry text that starts at from: up to the next "A_Sep", or to the end of the section.
std::string entryText(std::string_view section, std::size_t from) {
  const std::size_t end = section.find(kSep, from);
  // When no "A_Sep" follows, the text runs to the end of the section, so a truncated entry still
  // gives its text.
  return std::string(section.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from));
}

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::optional<std::string> languageSection(std::string_view fileText, int lang) {
  // Only a single digit is accepted, so the marker never becomes "LangA_Dat10", which would also
  // match inside other markers.
  if (lang < 0 || lang > 9) return std::nullopt;
  const std::string marker = "LangA_Dat" + std::to_string(lang);
  std::size_t pos = 0;
  while ((pos = fileText.find(marker, pos)) != std::string_view::npos) {
    std::size_t start = pos + marker.size();
    if (fileText.substr(start, 2) == "\r\n") {
      start += 2;
    } else if (fileText.substr(start, 1) == "\n") {
      start += 1;
    } else {
      // Searching again from start rather than pos guarantees progress: "LangA_Dat12\r\n" asked
      // for lang 1 is skipped and the loop ends with nullopt.
      pos = start;  // "LangA_Dat1" followed by something else is not this section's marker
      continue;
    }
    const std::size_t end = fileText.find(kSectionEnd, start);
    return std::string(fileText.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  }
  return std::nullopt;
}

std::vector<std::string> sectionMessages(std::string_view section, std::size_t max) {
  std::vector<std::string> out;
  constexpr std::string_view kMsg = "A_Sepmsg";
  std::size_t pos = 0;
  while (out.size() < max) {
    const std::size_t p = section.find(kMsg, pos);
    if (p == std::string_view::npos) break;
    // The key is "msg" and at least one more character, so the data marker is searched one
    // character past "A_Sepmsg".
    const std::size_t dat = section.find(kDat, p + kMsg.size() + 1);
    if (dat == std::string_view::npos) break;
    out.push_back(entryText(section, dat + kDat.size()));
    pos = dat + kDat.size();
  }
  return out;
}

std::optional<std::string> sectionEntry(std::string_view section, std::string_view key) {
  if (key.empty()) return std::nullopt;
  const std::string needle = std::string(key) + std::string(kDat);
  std::size_t pos = 0;
  while ((pos = section.find(needle, pos)) != std::string_view::npos) {
    // The A_Sep check is needed because "A_Sep" ends in 'p', a name character; pos == 0
    // short-circuits before section[pos - 1] is read.
    const bool boundary = pos == 0 || (pos >= kSep.size() && section.substr(pos - kSep.size(), kSep.size()) == kSep) ||
                          !isNameChar(section[pos - 1]);
    if (boundary) return entryText(section, pos + needle.size());
    // Moving on by one character finds later matches, such as the second "NameA_Dat" after
    // "lblNameA_Dat".
    ++pos;
  }
  return std::nullopt;
}

std::string languageFileName(std::string_view shortName) {
  return "Lfrm" + std::string(shortName) + ".bin";
}

std::string tipFileName(std::string_view formName, int lang) {
  return "H" + std::string(formName) + std::to_string(lang) + ".txt";
}

int langIndexFromText(std::string_view text) {
  const double v = std::trunc(vb::Val(text));
  // For " 2.9" the whole part is 2; 7, -1 and anything Val reads as outside 0..4 give 0.
  return (v >= 0 && v <= 4) ? static_cast<int>(v) : 0;
}

namespace {

// The file of shortName and the section of the current language, without touching any table.
// datePatterns, when given, gets each language's date pattern from the file (empty where its
// section has none).
LanguageLoad readLanguageFile(std::string_view shortName, std::array<std::string, 5>* datePatterns = nullptr) {
  LanguageLoad result;
  result.path = dataFile(languageFileName(shortName));
  // If readCapped yields no data, the file is treated as missing, with tooLarge telling an
  // oversized file apart from an unreadable one.
  const CappedRead text = readCapped(result.path);
  if (!text.data) {
    result.missing = true;
    result.tooLarge = text.tooLarge;
    return result;
  }
  result.section = languageSection(*text.data, coreState().langIndex);
  // The loop runs only when datePatterns is given. It asks for at most kMsgDatePattern messages
  // and keeps the last one only when all of them are present, i.e. message number kMsgDatePattern;
  // a shorter section stores "".
  for (int lang = 0; datePatterns && lang < static_cast<int>(datePatterns->size()); ++lang) {
    const auto section = languageSection(*text.data, lang);
    const auto messages = section ? sectionMessages(*section, kMsgDatePattern) : std::vector<std::string>{};
    (*datePatterns)[static_cast<std::size_t>(lang)] =
        messages.size() == static_cast<std::size_t>(kMsgDatePattern) ? messages.back() : std::string();
  }
  return result;
}

// One less than the array's element count; the copy loops below still fill every slot, including
// those past the last message.
constexpr std::size_t kFormCapacity = std::tuple_size_v<decltype(CoreState::msgForm)> - 1;
constexpr std::size_t kMainCapacity = std::tuple_size_v<decltype(CoreState::msgMain)> - 1;

}  // namespace

LanguageLoad loadLanguageFile(std::string_view shortName) {
  const bool main = shortName == "Main";
  std::array<std::string, 5> datePatterns;
  LanguageLoad result = readLanguageFile(shortName, main ? &datePatterns : nullptr);
  // Date patterns are replaced whenever the main file could be read, even if the current
  // language's section is absent.
  if (main && !result.missing) coreState().datePatterns = datePatterns;
  if (!result.section) return result;
  MessageTable messages(sectionMessages(*result.section, main ? kMainCapacity : kFormCapacity));
  // With no messages, both tables are left as they were.
  if (messages.empty()) return result;
  if (!main) {
    setFormMessages(messages);
    return result;
  }
  auto& table = coreState().msgMain;
  // Every slot is overwritten with messages(i), so entries from a previously loaded file do not
  // survive when the new file has fewer messages.
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = messages(static_cast<int>(i));
  return result;
}

MessageTable readFormMessages(std::string_view shortName) {
  const LanguageLoad load = readLanguageFile(shortName);
  return load.section ? MessageTable(sectionMessages(*load.section, kFormCapacity)) : MessageTable();
}

void setFormMessages(const MessageTable& table) {
  auto& form = coreState().msgForm;
  for (std::size_t i = 0; i < form.size(); ++i) form[i] = table(static_cast<int>(i));
}

}  // namespace core
