// CtrlCalendar: the month calendar a window drops down beside a date box. setBox binds it to the
// box (a QLineEdit holding mm/dd/yyyy), opens the box's month with the day marked and from then
// on writes every picked date straight back into the box, and follows what the user types there.
// While it is down it behaves as a drop-down list does, whichever window drops it: Esc closes it
// and nothing else, and it closes when another window takes the keyboard from its own.
#pragma once

#include <QDate>
#include <QFrame>
#include <QPointer>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
#include <QLineEdit>

namespace uikit {

class CtrlCmd;
class CalendarDayLabel;

class CtrlCalendar : public QFrame {
  Q_OBJECT
  Q_PROPERTY(bool isVisible READ calendarShown WRITE setCalendarShown)

 public:
  explicit CtrlCalendar(QWidget* parent = nullptr);

  // Binds the calendar to boxParse, shows the box's month (out-of-range parts: today's) with
  // the day marked, and drops the calendar down. Writes nothing to the box. From then on every
  // edit of the user's (a key, a paste, a cut, an undo) is read the same way, again writing nothing.
  void setBox(QLineEdit* boxParse);
  [[nodiscard]] bool calendarShown() const { return !isHidden(); }
  void setCalendarShown(bool isVis);

  // Tests and hosts that need a fixed "today".
  void setTodayProvider(std::function<QDate()> today) { today_ = std::move(today); }

  // What the grid shows now: the year and month chosen in the lists, the caption of day label
  // index (0..41; "" for an empty cell), the marked label (-1 when none) and the selected day.
  [[nodiscard]] int shownYear() const;
  [[nodiscard]] int shownMonth() const;
  [[nodiscard]] QString dayCaption(int index) const;
  [[nodiscard]] int markedIndex() const { return marked_; }
  [[nodiscard]] QLineEdit* target() const { return target_; }

  // The user's actions, also reached by the children's signals: choosing a month (1..12) or a
  // year in the lists, clicking and double-clicking a day label, Reset and Close.
  void chooseMonth(int month);
  void chooseYear(int year);
  void clickDay(int index);
  void doubleClickDay(int index);
  void reset();
  void closeCalendar();

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  // While the calendar is down (and until the release of the Esc that closed it):
  //   - Esc pressed anywhere in its window (the box, the calendar's own lists, any other control)
  //     closes the calendar, and the press and its release reach nothing else, so the window
  //     stays open. From the box or the calendar the keyboard goes back to the box; from
  //     elsewhere it stays where it was. A drop-down list or menu open over the window takes
  //     the press itself, and its release closes nothing more.
  //   - when its window loses the keyboard to another window, the calendar closes; its own lists
  //     are pop-ups, which take nothing from the window.
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void initCalendar();
  void readBox();
  void drawMonth(bool writeBack = true);
  void markLabel(int index);
  void writeTarget(const QString& text);
  void watchWindow(bool on);
  [[nodiscard]] QString selectedBoxText() const;

  std::function<QDate()> today_;
  QPointer<QLineEdit> target_;
  QMetaObject::Connection following_;
  QComboBox* comMonth_;
  QComboBox* comYear_;
  std::array<CalendarDayLabel*, 42> lblDate_{};
  QFrame* shpDate_;
  CtrlCmd* cmdReset_;
  CtrlCmd* cmdCloseCal_;
  int selectedDay_ = 1;
  int marked_ = -1;
  bool setUp_ = false;
  bool listEvents_ = false;
  bool watching_ = false;
  bool escReleasePending_ = false;  // an Esc closed the calendar or a list over it: its release is spent
};

}  // namespace uikit
