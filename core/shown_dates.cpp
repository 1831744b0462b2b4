/*
 * Writes dates in each language's own pattern from coreState().datePatterns, and finds dates
 * inside free text to rewrite them between the stored form and the shown form. parsePattern turns
 * a pattern into pieces, day, two-digit day, month name, year or literal text, and rejects any
 * pattern without exactly one day, month and year; patternOf then falls back to the stored
 * pattern. format writes the pieces for a date, dateAt tries to read them at a position, and
 * rewriteDates scans text, replacing the longest date any reading finds where no digit precedes
 * it. Month names come from QLocale for the five languages and are built once.
 */
#include "core/shown_dates.h"

#include "core/state.h"

#include <QLocale>

#include <array>
#include <optional>
#include <vector>

namespace core {

namespace {

// Bounds both the month-name table and the pattern index; languageOf maps anything outside it to
// 0.
constexpr int kLanguages = 5;

enum class Part { Day, TwoDigitDay, Month, Year, Text };
struct Piece {
  Part part;
  std::string text;  // Text only
};
using Pattern = std::vector<Piece>;

struct Date {
  int day = 0, month = 0, year = 0;
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::optional<Pattern> parsePattern(std::string_view p) {
  Pattern out;
  int days = 0, months = 0, years = 0;
  // Adjacent literal characters and quoted runs merge into one Text piece.
  const auto text = [&out](std::string_view t) {
    if (!out.empty() && out.back().part == Part::Text) {
      out.back().text += t;
    } else {
      out.push_back({Part::Text, std::string(t)});
    }
  };
  std::size_t i = 0;
  while (i < p.size()) {
    const char c = p[i];
    // Inside quotes a doubled quote stands for one quote, e.g. 'W''s' gives W's.
    if (c == '\'') {
      std::string quoted;
      std::size_t j = i + 1;
      bool closed = false;
      while (j < p.size()) {
        if (p[j] != '\'') {
          quoted += p[j++];
        } else if (j + 1 < p.size() && p[j + 1] == '\'') {
          quoted += '\'';
          j += 2;
        } else {
          closed = true;
          ++j;
          break;
        }
      }
      // An unclosed quote makes the whole pattern invalid.
      if (!closed) return std::nullopt;
      // An empty quoted run, i.e. '' outside quotes, writes one quote.
      text(j == i + 2 ? std::string_view("'") : std::string_view(quoted));  // '' alone is a quote
      i = j;
    } else if (isLetter(c)) {
      std::size_t j = i;
      while (j < p.size() && p[j] == c) ++j;
      const std::size_t n = j - i;
      if (c == 'd' && n <= 2) {
        out.push_back({n == 1 ? Part::Day : Part::TwoDigitDay, {}});
        ++days;
      } else if (c == 'M' && n == 4) {
        out.push_back({Part::Month, {}});
        ++months;
      } else if (c == 'y' && n == 4) {
        out.push_back({Part::Year, {}});
        ++years;
      } else {
        return std::nullopt;
      }
      i = j;
    } else {
      text(p.substr(i, 1));
      ++i;
    }
  }
  // E.g. "d MMMM yyyy yyyy" counts two years and "MMMM" no day, so both fail.
  if (days != 1 || months != 1 || years != 1) return std::nullopt;
  return out;
}

const Pattern& storedPattern() {
  // Built on first use; the stored pattern always parses, so the dereference holds.
  static const Pattern p = *parsePattern(kStoredDatePattern);
  return p;
}

int languageOf(int langIndex) { return langIndex >= 0 && langIndex < kLanguages ? langIndex : 0; }

Pattern patternOf(int lang) {
  // Parsed again on every call, so a change to coreState().datePatterns takes effect at once.
  const std::optional<Pattern> p = parsePattern(coreState().datePatterns[static_cast<std::size_t>(lang)]);
  return p ? *p : storedPattern();
}

// The months' names as each language writes them in a date.
const std::array<std::array<std::string, 12>, kLanguages>& monthNames() {
  // Filled on first call, index 0 English through 4 Dutch, matching languageOf.
  static const auto names = [] {
    constexpr std::array<QLocale::Language, kLanguages> languages{QLocale::English, QLocale::French, QLocale::German,
                                                                  QLocale::Spanish, QLocale::Dutch};
    std::array<std::array<std::string, 12>, kLanguages> all;
    for (int l = 0; l < kLanguages; ++l) {
      const QLocale locale(languages[static_cast<std::size_t>(l)]);
      for (int m = 1; m <= 12; ++m) {
        all[static_cast<std::size_t>(l)][static_cast<std::size_t>(m - 1)] =
            locale.monthName(m, QLocale::LongFormat).toStdString();
      }
    }
    return all;
  }();
  return names;
}

// Writes the last two decimal digits, e.g. 7 gives "07" and 123 gives "23".
std::string twoDigits(int n) { return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10); }

std::string format(const Pattern& pattern, const Date& d, int lang) {
  std::string out;
  for (const Piece& piece : pattern) {
    switch (piece.part) {
      // Unpadded, e.g. 5 gives "5".
      case Part::Day: out += std::to_string(d.day); break;
      case Part::TwoDigitDay: out += twoDigits(d.day); break;
      case Part::Month:
        out += monthNames()[static_cast<std::size_t>(lang)][static_cast<std::size_t>(d.month - 1)];
        break;
      // E.g. 2026 gives "20" then "26".
      case Part::Year: out += twoDigits(d.year / 100) + twoDigits(d.year % 100); break;
      case Part::Text: out += piece.text; break;
    }
  }
  return out;
}

// Reads count digits at pos into value.
bool digits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
  // Fails when the digits would run past the end or any is not a digit.
  if (pos + count > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!isDigit(text[i])) return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

// The date that pattern writes at `at` of text, with a month's name of one of the languages
// (-1: any), and where it ends; nullopt when there is none.
std::optional<std::pair<Date, std::size_t>> dateAt(std::string_view text, std::size_t at, const Pattern& pattern,
                                                   int monthLanguage) {
  Date d;
  std::size_t pos = at;
  for (const Piece& piece : pattern) {
    switch (piece.part) {
      case Part::Day:
      case Part::TwoDigitDay: {
        // A one-letter day takes a second digit when one follows: "13 …" reads 13, "5 …" reads 5.
        std::size_t n = piece.part == Part::TwoDigitDay ? 2 : pos + 1 < text.size() && isDigit(text[pos + 1]) ? 2 : 1;
        if (!digits(text, pos, n, d.day) || d.day < 1 || d.day > 31) return std::nullopt;
        pos += n;
        break;
      }
      case Part::Month: {
        // Keeps the longest month name matching at pos across the allowed languages; on equal
        // length the first found wins. "01 Mayo 2024" matches "May", then fails on the blank
        // expected after it.
        std::size_t best = 0;
        for (int l = 0; l < kLanguages; ++l) {
          if (monthLanguage >= 0 && l != monthLanguage) continue;
          for (int m = 1; m <= 12; ++m) {
            const std::string& name = monthNames()[static_cast<std::size_t>(l)][static_cast<std::size_t>(m - 1)];
            if (name.size() > best && text.substr(pos, name.size()) == name) {
              best = name.size();
              d.month = m;
            }
          }
        }
        if (best == 0) return std::nullopt;
        pos += best;
        break;
      }
      case Part::Year:
        // The year must be exactly four digits, so "01 May 20245" is not a date.
        if (!digits(text, pos, 4, d.year) || (pos + 4 < text.size() && isDigit(text[pos + 4]))) return std::nullopt;
        pos += 4;
        break;
      case Part::Text:
        if (text.substr(pos, piece.text.size()) != piece.text) return std::nullopt;
        pos += piece.text.size();
        break;
    }
  }
  // Returns the date with the position just past it, used to resume scanning.
  return std::make_pair(d, pos);
}

struct Reading {
  Pattern pattern;
  int monthLanguage;  // -1: any
};

// text with every date that one of the readings finds (the longest, where several do) written by
// write.
template <typename Write>
std::string rewriteDates(std::string_view text, const std::vector<Reading>& readings, Write write) {
  std::string out;
  // The rewritten text is usually about as long as the input.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    std::optional<std::pair<Date, std::size_t>> found;
    // A date may start only where no digit precedes it, so "101 May 2024" is not read from its
    // second character.
    if (i == 0 || !isDigit(text[i - 1])) {
      for (const Reading& r : readings) {
        const auto d = dateAt(text, i, r.pattern, r.monthLanguage);
        // Only a strictly longer match replaces one already found, so readings listed first win
        // ties.
        if (d && (!found || d->second > found->second)) found = d;
      }
    }
    if (found) {
      out += write(found->first);
      i = found->second;
    } else {
      // No date starts here, so one byte is copied and scanning moves on.
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

bool isDatePattern(std::string_view pattern) { return parsePattern(pattern).has_value(); }

std::string longDate(const QDate& date, int langIndex) {
  const int lang = languageOf(langIndex);
  // Out-of-range languages use English names and the English pattern.
  return format(patternOf(lang), {date.day(), date.month(), date.year()}, lang);
}

std::string shownMonths(std::string_view text, int langIndex) {
  const int lang = languageOf(langIndex);
  const Pattern shown = patternOf(lang);
  // Reads only the stored pattern, with month names from any language, and writes each date in
  // lang's pattern.
  return rewriteDates(text, {{storedPattern(), -1}}, [&](const Date& d) { return format(shown, d, lang); });
}

std::string englishMonths(std::string_view text) {
  std::vector<Reading> readings{{storedPattern(), -1}};
  // Each language's own pattern is read with that language's month names only, while the stored
  // pattern takes any language's names; every match is written in the stored form with English
  // names.
  for (int l = 0; l < kLanguages; ++l) readings.push_back({patternOf(l), l});
  return rewriteDates(text, readings, [](const Date& d) { return format(storedPattern(), d, 0); });
}

}  // namespace core
