#include "ui_kit/dialog_run_host.h"

#include "core/vb.h"
#include "core/widgets/tool_form.h"
#include "ui_kit/message_box.h"
#include "ui_kit/progress_window.h"
#include "ui_kit/results_viewer.h"

#include <QApplication>
#include <QWidget>

namespace uikit {

namespace {

// A run gives the path and number of every file it comes to and yields to the window after each.
// A window that took each text and served its events each time would repaint itself for every
// file: ten thousand small files searched took about twenty times as long in the window as the search
// itself. Texts change at a pace one can read and events are served at a pace the eye cannot
// tell from every file, as the main window's listing does; Cancel and Skip act within the pace.
constexpr qint64 kEventPace = 20;  // milliseconds
constexpr qint64 kTextPace = 50;

}  // namespace

QWidget* formWidget(core::ToolForm* form) { return dynamic_cast<QWidget*>(form); }

DialogRunHost::DialogRunHost() { FrmResults::setSaveHost(this); }

DialogRunHost::~DialogRunHost() {
  FrmResults::setSaveHost(nullptr);
  delete progress_.data();
}

void DialogRunHost::setFormEnabled(core::ToolForm* form, bool enabled) {
  if (QWidget* w = formWidget(form)) w->setEnabled(enabled);
}

void DialogRunHost::showProgress(core::ToolForm* owner) {
  if (!progress_) {
    progress_ = new FrmProgress();
    progress_->isCancel = static_cast<std::uint8_t>(cancel_);
  }
  // A new run: its first texts and events are served at once.
  eventsServed_.invalidate();
  textsShown_.invalidate();
  pathWaits_ = fileWaits_ = false;
  showProgressWindow(progress_, formWidget(owner), 2);
}

void DialogRunHost::hideProgress(core::ToolForm* owner, bool reEnableOwner) {
  if (!progress_) return;
  cancel_ = isCancel();
  hideProgressWindow(progress_, formWidget(owner), reEnableOwner ? 1 : 0);
  progress_->deleteLater();
  progress_ = nullptr;
}

void DialogRunHost::setProgressCaption(const std::string& text) {
  if (progress_) progress_->setWindowTitle(vb::qs(text));
  doEvents();
}

void DialogRunHost::setProgressPath(const std::string& text) {
  if (!progress_) return;
  waitingPath_.assign(text);
  pathWaits_ = true;
}

void DialogRunHost::setProgressFile(const std::string& text) {
  if (!progress_) return;
  waitingFile_.assign(text);
  fileWaits_ = true;
}

void DialogRunHost::showWaitingTexts() {
  if (!progress_) return;
  if (pathWaits_) progress_->setPathText(vb::qpath(waitingPath_));
  if (fileWaits_) progress_->setFileText(vb::qs(waitingFile_));
  pathWaits_ = fileWaits_ = false;
  textsShown_.start();
}

void DialogRunHost::setProgressPercent(const std::string& text) {
  if (progress_) progress_->setPercent(vb::qs(text));
}

void DialogRunHost::setProgressBar(int twips) {
  if (progress_) progress_->setBarTwips(twips);
}

void DialogRunHost::showProgressBar(bool shown) {
  if (progress_) progress_->showBar(shown);
}

void DialogRunHost::startBlock() {
  if (progress_) progress_->startBlock();
}

void DialogRunHost::endBlock() {
  if (progress_) progress_->endBlock();
}

void DialogRunHost::showSkip(bool shown) {
  if (progress_) progress_->showSkip(shown);
}

core::CancelState DialogRunHost::isCancel() const {
  if (!progress_) return cancel_;
  // The window's byte is set by its buttons; anything but Cancel and Skip means the run goes on.
  const auto value = static_cast<core::CancelState>(progress_->isCancel);
  return value == core::CancelState::Cancelled || value == core::CancelState::SkipFile ? value
                                                                                         : core::CancelState::Running;
}

void DialogRunHost::setCancel(core::CancelState value) {
  cancel_ = value;
  if (progress_) progress_->isCancel = static_cast<std::uint8_t>(value);
}

core::RespondAnswer DialogRunHost::respond(core::ToolForm* caller, std::string_view style, const std::string& message,
                                           std::string_view title) {
  // Behind the question the window names the file the run is at.
  showWaitingTexts();
  return static_cast<core::RespondAnswer>(uikit::respond(formWidget(caller), style, message, title, ""));
}

void DialogRunHost::showResults(core::ToolForm* referrer, const std::string& text, const std::string& stamp,
                                bool disableOwner) {
  FrmResults::showRun(formWidget(referrer), text, stamp, disableOwner);
}

void DialogRunHost::beep() { QApplication::beep(); }

void DialogRunHost::doEvents() {
  if (progress_) {
    if (eventsServed_.isValid() && eventsServed_.elapsed() < kEventPace) return;
    if ((pathWaits_ || fileWaits_) && (!textsShown_.isValid() || textsShown_.elapsed() >= kTextPace))
      showWaitingTexts();
    eventsServed_.start();
  }
  QApplication::processEvents();
}

}  // namespace uikit
