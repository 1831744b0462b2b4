/*
 * Shows and hides forms over their owners and enables groups of controls. Forms are recognised by
 * objectName: "frmMain" for the main window and "frmProgress" for the progress window. A file-wide
 * hash maps each shown form to the connection returned by takeBackActivation. showForm adds that
 * entry; hideForm, and any repeated showForm, remove it through releaseOwner, so each form keeps
 * at most one.
 */
#include "core/widgets/form_show.h"

#include "core/state.h"
#include "core/vb.h"
#include "core/widgets/form_loader.h"
#include "core/widgets/host.h"
#include "core/widgets/owned_window.h"
#include "core/widgets/text_controls.h"

#include <QAction>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>

namespace core {

namespace {

bool isMainForm(const QWidget* w) { return w && w->objectName() == QLatin1String("frmMain"); }
bool isProgress(const QWidget* w) { return w && w->objectName() == QLatin1String("frmProgress"); }

// Each shown form that takes the activation back from the owner it disabled, with that hold.
QHash<const QWidget*, QMetaObject::Connection>& ownerHolds() {
  // The hash is keyed by form pointer and is created on first use.
  static QHash<const QWidget*, QMetaObject::Connection> holds;
  return holds;
}

// Does nothing for a form that has no entry.
void releaseOwner(const QWidget* form) {
  if (auto it = ownerHolds().find(form); it != ownerHolds().end()) {
    QObject::disconnect(*it);
    ownerHolds().erase(it);
  }
}

}  // namespace

void showForm(QWidget* form, QWidget* owner, int& stateMode, int loadTips, std::string_view shortName,
              int disableOwner) {
  if (!form) return;
  Host& h = host();
  // A whole owner window disabled: the form waits over it. It stays above that window, and a click
  // there hands the keyboard back to the form instead of leaving it with a window that takes no key.
  const bool holdsOwner = owner && disableOwner != 0 && !isMainForm(owner);
  // For the main window only its framMain panel is disabled, whatever disableOwner says.
  if (isMainForm(owner)) {
    if (QWidget* panel = h.framMain()) panel->setEnabled(false);
  } else if (holdsOwner) {
    owner->setEnabled(false);
  }
  // Drops a hold left from an earlier show before a new one is added.
  releaseOwner(form);
  if (holdsOwner) {
    // The QPointer turns null once the owner is deleted, so the check never reads a dangling
    // owner.
    ownerHolds().insert(form, takeBackActivation(form, [owner = QPointer<QWidget>(owner)](const QWindow* w) {
                          return isDisabledWindowOf(owner, w);
                        }));
  }
  loadForm(form, stateMode, {}, shortName);
  form->setWindowIcon(h.icon());
  if (h.sMenuOpa()) h.formOpacity(form, false);
  if (!isProgress(form)) h.addForm(form);
  QCoreApplication::processEvents();
  if (loadTips != 0) loadToolTips(form);
  // Dimming needs disableOwner exactly 1, whereas holding the owner accepts any non-zero value.
  if (h.sMenuOpa() && disableOwner == 1 && owner) h.formOpacity(owner, true);
  if (holdsOwner) keepAboveOwner(form, owner);
  form->show();
}

void hideForm(QWidget* form, QWidget* owner, int saveState, int reEnableOwner) {
  if (!form) return;
  Host& h = host();
  // As in showForm, the main window's panel is enabled again whatever reEnableOwner says.
  if (isMainForm(owner)) {
    if (QWidget* panel = h.framMain()) panel->setEnabled(true);
  } else if (owner && reEnableOwner != 0) {
    owner->setEnabled(true);
  }
  form->hide();
  releaseOwner(form);
  if (reEnableOwner == 1 && owner && owner->isVisible()) {
    // Clears only the minimised bit, so a maximised state is kept.
    if (owner->isMinimized()) owner->setWindowState(owner->windowState() & ~Qt::WindowMinimized);
    owner->activateWindow();
    owner->setFocus();
  }
  if (saveState != 0) saveFormState(form, std::string_view{}, saveState);
  if (reEnableOwner != 0 && owner) loadToolTips(owner);
  // The progress window was never added, so it is not removed.
  if (!isProgress(form)) h.remForm(form);
  if (h.sMenuOpa() && reEnableOwner == 1 && owner) h.formOpacity(owner, false);
}

void enableControls(QWidget* form, std::string_view nameText, bool enable) {
  const CoreState& st = coreState();
  for (QObject* o : formControls(form)) {
    // InStr returns 0 only when nameText does not occur in the control's name.
    if (vb::InStr(vb::bs(o->objectName()), nameText) == 0) continue;
    // Actions are not widgets, so they take the enabled state but no colours.
    if (auto* a = qobject_cast<QAction*>(o)) {
      a->setEnabled(enable);
      continue;
    }
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) continue;
    w->setEnabled(enable);
    const std::string prefix = controlPrefix(o);
    // Only text and combo boxes are recoloured; when disabled their fore colour is left unchanged.
    if (prefix == "txt" || prefix == "com") {
      setBackColour(w, enable ? st.backColor : st.disabledColor);
      if (enable) setForeColour(w, st.foreColor);
    }
  }
}

}  // namespace core
