// What a user types into a time box and the time it must show, for the window tests of every
// window with time boxes (the date tool, the editor). Only *_qtest.cpp files include it.
#pragma once

#include <QLineEdit>
#include <QString>
#include <QTest>

#include <vector>

namespace uikit::testing {

struct TimeTyping {
  const char* name;
  const char* before;  // the box's text first
  int caret;           // the caret first; -1: all selected
  const char* keys;    // typed one by one
  const char* after;   // the box's text at the end
};

// Typing a whole time with its colons, over the text or over a selection of all of it, and typing
// digits only, which go as the boxes' own rule says (the caret skips the colons; a digit typed on a
// colon is lost).
inline const std::vector<TimeTyping>& timeTypings() {
  static const std::vector<TimeTyping> rows = {
      {"with colons", "00:00:00", 0, "14:30:00", "14:30:00"},
      {"with colons and leading zeros", "00:00:00", 0, "09:05:07", "09:05:07"},
      {"with colons over everything", "12:34:56", -1, "10:11:12", "10:11:12"},
      {"digits over everything", "12:34:56", -1, "101112", "10:11:12"},
      {"digits only", "00:00:00", 0, "143000", "14:30:00"},
      {"digits from the minutes", "12:34:56", 3, "0007", "12:00:07"},
      {"a digit on a colon", "14:30:00", 2, "5", "14:30:00"},
      {"an hour past 23", "00:00:00", 0, "29", "00:00:00"},
  };
  return rows;
}

// Types row into box (which has the focus) and returns what the box shows.
inline QString typeInto(QLineEdit* box, const TimeTyping& row) {
  box->setText(QString::fromLatin1(row.before));
  if (row.caret < 0) {
    box->selectAll();
  } else {
    box->setCursorPosition(row.caret);
  }
  QTest::keyClicks(box, QString::fromLatin1(row.keys));
  return box->text();
}

}  // namespace uikit::testing
