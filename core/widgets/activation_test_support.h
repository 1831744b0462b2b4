// For window tests of windows that take the keyboard back from an owner they disabled.
#pragma once

#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace core::testing {

// Activates clicked's window, as a window manager does for a click on it, and returns the focus
// window once the activation has reached that window and what answers it has run: expected as
// soon as it has the focus, else whatever has it after a short settling (also where expected is
// clicked's own window: a window that would take the activation back has had its chance).
inline QWindow* activateAndSettle(QWidget* clicked, const QWindow* expected) {
  bool reached = QGuiApplication::focusWindow() == clicked->windowHandle();
  const auto seen = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, clicked, [&](QWindow* w) {
    if (w == clicked->windowHandle()) reached = true;
  });
  clicked->activateWindow();
  if (!QTest::qWaitFor([&] { return reached && QGuiApplication::focusWindow() == expected; }, 5000) ||
      expected == clicked->windowHandle())
    QTest::qWait(100);
  QObject::disconnect(seen);
  return QGuiApplication::focusWindow();
}

}  // namespace core::testing
