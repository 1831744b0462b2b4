/*
 * Connects the core's host interfaces to the main window. MainHost answers message boxes and tips
 * through ui_kit, and passes window-stack, menu-tick and icon requests to the MainForm it refers
 * to. MainRunHost adds to the shared dialog run host a RunScope, held from the first showProgress
 * until hideProgress, and serves folder listings, counts and refreshes from the form's file list.
 * A file-scope pointer, set by setMainPipelineOwner, lets mainPipeline reach the main window's
 * pipeline from anywhere.
 */
#include "main_window/widgets/main_host.h"

#include "main_window/widgets/file_list_controller.h"
#include "main_window/widgets/filter_panel.h"
#include "main_window/widgets/main_form.h"
#include "main_window/widgets/window_stack.h"
#include "ui_kit/ctrl_tree_dir.h"
#include "ui_kit/message_box.h"
#include "ui_kit/tool_tip.h"

#include <QAction>
#include <QApplication>

namespace mainwin {

namespace {

// Set only by setMainPipelineOwner; mainPipeline returns nullptr while it is null.
MainForm* g_main = nullptr;

// Wraps a ui_kit tool tip so makeTip can hand the core an owning core::TipObject; the tip lives as
// long as this object does.
class ToolTipObject : public core::TipObject {
 public:
  ToolTipObject() : tip_(std::make_unique<uikit::clsToolTip>()) {}
  uikit::clsToolTip& tip() { return *tip_; }

 private:
  std::unique_ptr<uikit::clsToolTip> tip_;
};

}  // namespace

// ------------------------------------------------------------------ core::Host

int MainHost::respond(QWidget* caller, std::string_view style, std::string_view text, std::string_view title,
                      std::string_view dontAskKey) {
  return uikit::respond(caller, style, text, title, dontAskKey);
}

std::unique_ptr<core::TipObject> MainHost::makeTip(QWidget* control, QWidget* form, std::string_view tip,
                                                   std::uint32_t foreColour, std::uint32_t backColour,
                                                   std::string_view fontName) {
  // With neither a control nor a form to attach to, the core gets nullptr rather than an empty tip
  // object.
  if (!control && !form) return nullptr;
  auto t = std::make_unique<ToolTipObject>();
  // A string_view need not end in a null, so its data and size go to fromUtf8 together.
  t->tip().makeTip(control, form, QString::fromUtf8(tip.data(), static_cast<int>(tip.size())), foreColour,
                   backColour, QString::fromUtf8(fontName.data(), static_cast<int>(fontName.size())));
  return t;
}

void MainHost::setTreeHiddenColour(QWidget* folderTree, std::uint32_t colour) {
  // Any other widget type is ignored, since qobject_cast yields null unless the tree is a
  // CtrlTreeDir.
  if (auto* tree = qobject_cast<uikit::CtrlTreeDir*>(folderTree)) tree->setHiddenColor(colour);
}

QWidget* MainHost::mainForm() { return &form_; }
// The stack's result is dropped because this Host call returns nothing.
void MainHost::addForm(QWidget* form) { (void)form_.stack().addForm(form); }
void MainHost::remForm(QWidget* form) { form_.stack().remForm(form); }
QWidget* MainHost::getForm() { return form_.stack().getForm(); }
void MainHost::minForm() { form_.stack().minForm(); }

bool MainHost::sMenuOpa() {
  // A missing action counts as unticked, the same as an action that is present but unchecked.
  QAction* a = form_.action(QStringLiteral("sMenuOpa"));
  return a && a->isChecked();
}

bool MainHost::sMenuAuto() {
  QAction* a = form_.action(QStringLiteral("sMenuAuto"));
  return a && a->isChecked();
}

QWidget* MainHost::framMain() { return form_.framMain(); }

QIcon MainHost::icon() {
  const QIcon own = form_.windowIcon();
  // Falls back to the application icon when the form has none of its own.
  return own.isNull() ? QApplication::windowIcon() : own;
}

// ------------------------------------------------------------------ core::RunHost

void MainRunHost::showProgress(core::ToolForm* owner) {
  // Only the first show creates the scope; a later show while it is up keeps the same one, so a
  // single hide ends it.
  if (!progressRun_) progressRun_.emplace(form_);
  uikit::DialogRunHost::showProgress(owner);
}

void MainRunHost::hideProgress(core::ToolForm* owner, bool reEnableOwner) {
  uikit::DialogRunHost::hideProgress(owner, reEnableOwner);
  // Resetting an empty optional does nothing, so a hide with no scope held leaves it unchanged.
  progressRun_.reset();
}

void MainRunHost::endOfStart(core::ToolForm* owner) {
  // Acts only when a progress window is still up at the end of Start, and re-enables the owner as
  // it closes it.
  if (progressRun_) hideProgress(owner, true);
}

core::UpdateFilesResult MainRunHost::updateFiles(bool visibleList, const std::string& folder) {
  // The list's result is cast straight to the core enum, so the two must keep matching values.
  return static_cast<core::UpdateFilesResult>(form_.list().updateFiles(visibleList, folder));
}

const std::vector<core::ListEntry>& MainRunHost::listViewRoot() const { return form_.list().jobEntries(); }

core::JobListing MainRunHost::jobListing() { return form_.list().jobListing(); }

int MainRunHost::listCount() const { return static_cast<int>(form_.list().listCount()); }

std::string MainRunHost::dir1() const { return form_.currentFolder(); }

void MainRunHost::refreshMain(core::RefreshMode mode) {
  // ListAndTree passes 1 to Wendle and ListOnly passes 0; any other mode refreshes nothing.
  if (mode == core::RefreshMode::ListAndTree) {
    (void)form_.Wendle(1);
  } else if (mode == core::RefreshMode::ListOnly) {
    (void)form_.Wendle(0);
  }
}

void MainRunHost::addExt() { form_.panel()->addExt(); }

core::Pipeline* mainPipeline() { return g_main ? &g_main->pipeline() : nullptr; }

void setMainPipelineOwner(MainForm* form) { g_main = form; }

}  // namespace mainwin
