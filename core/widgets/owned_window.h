// A window that waits over an owner it has disabled (a dialog, a message box) must stay where the
// user can answer it. A click on the disabled owner's window still lets the window manager raise
// and activate that window, which then holds the keyboard though it takes no key: the user sees a
// disabled window and no dialog. These two routines keep the waiting window above its owner and
// hand the keyboard back to it.
#pragma once

#include <QMetaObject>

#include <functional>

class QWidget;
class QWindow;

namespace core {

// Makes window belong to owner's window: the window manager keeps it above that window. A null
// owner, or one whose window has no native window yet, leaves window belonging to none.
void keepAboveOwner(QWidget* window, const QWidget* owner);

// The rule for a window that disabled its owner: w is the owner's window and that window is
// disabled. An owner whose window is still enabled (only a part of it was disabled) holds nothing.
[[nodiscard]] bool isDisabledWindowOf(const QWidget* owner, const QWindow* w);

// Whenever the application's focus moves to a window for which holds(w) is true, window takes
// the activation back, as long as it is shown, enabled and not minimised. Lasts until the
// returned connection is disconnected or window is destroyed.
QMetaObject::Connection takeBackActivation(QWidget* window, std::function<bool(const QWindow*)> holds);

}  // namespace core
