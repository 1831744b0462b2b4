// Dates as the user reads them, and as the programs store them. Each language writes a date its
// own way: the main language file gives a pattern per language (common message kMsgDatePattern,
// kept in coreState().datePatterns), and the month's name comes in that language (0 English,
// 1 French, 2 German, 3 Spanish, 4 Dutch, as coreState().langIndex). Names the programs store (the
// results history's files, the undo journals) keep one fixed form, "dd Month yyyy" with the English
// month, which older files rely on.
//
//   const std::string heading = core::longDate(QDate(2026, 12, 13), 3);  // "13 de diciembre de 2026"
//   const std::string file = core::englishMonths(heading);               // "13 December 2026"
//   const std::string shown = core::shownMonths("13 December 2026 10:00:00", 3);
//   // "13 de diciembre de 2026 10:00:00"
//
// A pattern holds "d" (the day, 1-31) or "dd" (01-31), "MMMM" (the month's name) and "yyyy" (the
// year), once each; text in single quotes is written as it stands ('' is a quote), and so is any
// character that is not a letter. A pattern that breaks these rules, or none, counts as
// kStoredDatePattern.
#pragma once

#include <QDate>

#include <string>
#include <string_view>

namespace core {

// The common message that holds a language's date pattern.
inline constexpr int kMsgDatePattern = 133;
// The pattern of the stored form, and of any language the language file gives none for.
inline constexpr std::string_view kStoredDatePattern = "dd MMMM yyyy";

// True when pattern follows the rules above.
[[nodiscard]] bool isDatePattern(std::string_view pattern);

// The date as language langIndex writes it (English outside 0..4).
[[nodiscard]] std::string longDate(const QDate& date, int langIndex);

// Each stored date in text (two digits, a blank, a month's name in any of the five languages, a
// blank, four digits, standing apart from other digits) written as longDate writes it in language
// langIndex. Everything else stays as it is.
[[nodiscard]] std::string shownMonths(std::string_view text, int langIndex);
// Each date in text written as longDate writes it in any of the five languages, or in the stored
// form with any language's month name, in the stored form: the name a stored file takes whatever
// language its report was written in. Everything else stays as it is.
[[nodiscard]] std::string englishMonths(std::string_view text);

}  // namespace core
