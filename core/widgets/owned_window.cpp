/*
 * Keeps a window that waits over a disabled owner above that owner and hands the keyboard back to
 * it. keepAboveOwner sets the owner's top-level native window as the transient parent.
 * isDisabledWindowOf supplies the test that takeBackActivation's focus watcher uses to decide when
 * to reactivate the window.
 */
#include "core/widgets/owned_window.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace core {

void keepAboveOwner(QWidget* window, const QWidget* owner) {
  if (!window) return;
  QWindow* ownerWindow = owner ? owner->window()->windowHandle() : nullptr;
  // winId() makes Qt create the native window, so windowHandle() below is non-null. This is only
  // forced when there is an owner window to attach it to.
  if (ownerWindow) window->winId();
  if (QWindow* own = window->windowHandle()) own->setTransientParent(ownerWindow);
}

bool isDisabledWindowOf(const QWidget* owner, const QWindow* w) {
  if (!owner || !w) return false;
  const QWidget* top = owner->window();
  return top->windowHandle() == w && !top->isEnabled();
}

QMetaObject::Connection takeBackActivation(QWidget* window, std::function<bool(const QWindow*)> holds) {
  return QObject::connect(qApp, &QGuiApplication::focusWindowChanged, window,
                          [window, holds = std::move(holds)](QWindow* w) {
                            if (!w || !window->isVisible() || !window->isEnabled() || window->isMinimized()) return;
                            if (holds(w)) window->activateWindow();
                          });
}

}  // namespace core
