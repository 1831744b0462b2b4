/*
 * Runs the one open-or-save file browser that opener windows share, and keeps its recent-file list
 * in nine settings keys. LoadMe reuses or creates the dialog held by openDialog and disables the
 * opener. It fills the type list and the name box from the last saved path or the given name,
 * points the folder tree at the folder and shows the dialog. Start, Enter, a double-clicked file
 * or a recent entry lead to accept. accept either enters a folder or hands the full path to the
 * opener's ToolForm. An answer of 0 records the path and unloads; anything else returns the dialog
 * to the user through refused. unloadWindow re-enables the opener and clears openDialog.
 */
#include "ui_kit/file_dialog.h"

#include "core/file_paths.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/vb.h"
#include "core/widgets/form_loader.h"
#include "core/widgets/host.h"
#include "core/widgets/owned_window.h"
#include "core/widgets/tool_form.h"
#include "ui_kit/ctrl_cmd.h"
#include "ui_kit/ctrl_tree_dir.h"
#include "ui_kit/look.h"
#include "ui_kit/message_box.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <algorithm>

namespace uikit {

namespace {

// The function-local QPointer becomes null by itself when the dialog object is destroyed.
// unloadWindow also clears it.
QPointer<FrmBrowse>& openDialog() {
  static QPointer<FrmBrowse> d;
  return d;
}

// Places are 1-based: place 1 is "lastFile1", up to "lastFile9".
std::string recentKey(int place) { return "lastFile" + std::to_string(place); }

}  // namespace

// An empty path or one of kRecentLimit or more characters leaves the list unchanged. Example with
// a, b, c in places 0 to 2: adding c rotates places 0 to 2 into c, a, b. Adding a new d rotates
// every place right by one, so the last entry falls to place 0 and is overwritten by d.
RecentFiles addRecent(const RecentFiles& list, const std::string& p) {
  if (p.empty() || p.size() >= kRecentLimit) return list;
  RecentFiles out = list;
  auto found = std::find(out.begin(), out.end(), p);
  if (found == out.end()) found = out.end() - 1;
  std::rotate(out.begin(), found, found + 1);
  out[0] = p;
  return out;
}

RecentFiles readRecent() {
  RecentFiles list;
  for (int i = 0; i < 9; ++i) list[static_cast<std::size_t>(i)] = core::getSet(recentKey(i + 1));
  return list;
}

void writeRecent(const RecentFiles& list) {
  for (int i = 0; i < 9; ++i) core::saveSet(recentKey(i + 1), list[static_cast<std::size_t>(i)]);
}

// Example: type entry "*.txt" turns "/home/u/notes" into "/home/u/notes.txt". "/home/u/notes.md"
// stays as it is. An entry whose extension holds * or ? adds nothing, and neither does the
// all-files entry.
std::string withTypeExtension(const std::string& path, const std::string& typeEntry, bool allFiles) {
  if (allFiles) return path;
  const std::string ext = core::RetAftLast(".", typeEntry);
  if (ext.empty() || ext.find_first_of("*?") != std::string::npos) return path;
  const std::size_t slash = path.rfind('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // Any dot in the last path segment counts, including a leading one.
  if (name.find('.') != std::string::npos) return path;
  return path + "." + ext;
}

FrmBrowse* FrmBrowse::current() { return openDialog().data(); }

FrmBrowse::FrmBrowse(QWidget* parent) : UnloadingWindow(parent, true) {
  setObjectName(QStringLiteral("frmBrowse"));
  resize(px(6600), px(5400));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(px(120), px(60), px(120), px(120));
  auto* bar = new QMenuBar(this);
  outer->setMenuBar(bar);
  recentMenu_ = bar->addMenu(QStringLiteral("Recent"));
  recentMenu_->menuAction()->setObjectName(QStringLiteral("menuRecent1"));
  menuClear_ = recentMenu_->addAction(QStringLiteral("Clear"));
  menuClear_->setObjectName(QStringLiteral("menuClear"));
  menuSep_ = recentMenu_->addSeparator();
  menuSep_->setObjectName(QStringLiteral("menuSep"));
  // The nine recent entries are created once and stay hidden. buildRecentMenu later fills their
  // text, data and visibility.
  for (int i = 0; i < 9; ++i) {
    QAction* a = recentMenu_->addAction(QString());
    a->setObjectName(QStringLiteral("menuRecent"));
    a->setVisible(false);
    // The path is taken from data rather than the caption, because the caption has its ampersands
    // doubled.
    connect(a, &QAction::triggered, this, [this, a] { accept(vb::bpath(a->data().toString())); });
    menuRecent_[static_cast<std::size_t>(i)] = a;
  }
  menuDesktop_ = bar->addAction(QStringLiteral("Desktop"));
  menuDesktop_->setObjectName(QStringLiteral("menuDesktop"));
  connect(menuClear_, &QAction::triggered, this, &FrmBrowse::menuClearClick);
  connect(menuDesktop_, &QAction::triggered, this, &FrmBrowse::menuDesktopClick);

  lblFormIs_ = new QLabel(this);
  lblFormIs_->setObjectName(QStringLiteral("lblFormIs"));
  outer->addWidget(lblFormIs_);

  auto* panes = new QHBoxLayout();
  dir1_ = new CtrlTreeDir(this);
  dir1_->setObjectName(QStringLiteral("dir1"));
  panes->addWidget(dir1_, 1);
  auto* framList = new QWidget(this);
  framList->setObjectName(QStringLiteral("framList"));
  auto* listLayout = new QVBoxLayout(framList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  fileBrowse_ = new QListWidget(framList);
  fileBrowse_->setObjectName(QStringLiteral("FileBrowse"));
  listLayout->addWidget(fileBrowse_);
  panes->addWidget(framList, 1);
  outer->addLayout(panes, 1);

  auto* grid = new QGridLayout();
  lbl1_ = new QLabel(QStringLiteral("File Name:"), this);
  lbl1_->setObjectName(QStringLiteral("lbl1"));
  txtFileName_ = new QLineEdit(this);
  txtFileName_->setObjectName(QStringLiteral("txtFileName"));
  txtFileName_->installEventFilter(this);
  auto* framComType = new QWidget(this);
  framComType->setObjectName(QStringLiteral("framComType"));
  auto* typeLayout = new QHBoxLayout(framComType);
  typeLayout->setContentsMargins(0, 0, 0, 0);
  comType_ = new QComboBox(framComType);
  comType_->setObjectName(QStringLiteral("comType"));
  typeLayout->addWidget(comType_);
  cmdStart_ = new CtrlCmd(this);
  cmdStart_->setObjectName(QStringLiteral("cmdStart"));
  cmdStart_->setDesignSize({px(1095), px(375)});
  cmdClose_ = new CtrlCmd(this);
  cmdClose_->setObjectName(QStringLiteral("cmdClose"));
  cmdClose_->setCaption(QStringLiteral("&Close"));
  cmdClose_->setDesignSize({px(1095), px(375)});
  grid->addWidget(lbl1_, 0, 0);
  grid->addWidget(txtFileName_, 0, 1);
  grid->addWidget(cmdStart_, 0, 2);
  grid->addWidget(framComType, 1, 1);
  grid->addWidget(cmdClose_, 1, 2);
  outer->addLayout(grid);

  // accept with no argument builds the path from the tree's folder and the typed name.
  connect(cmdStart_, &CtrlCmd::Click, this, [this] { accept(); });
  connect(cmdClose_, &CtrlCmd::Click, this, &FrmBrowse::unload);
  connect(dir1_, &CtrlTreeDir::Change, this, &FrmBrowse::refreshFiles);
  connect(fileBrowse_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { txtFileName_->setText(item->text()); });
  connect(fileBrowse_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
    txtFileName_->setText(item->text());
    accept();
  });
  // Entry 0 is the all-files entry and means "*". Any other entry's text is used as the pattern.
  connect(comType_, &QComboBox::activated, this, [this](int index) {
    pattern_ = index <= 0 ? QStringLiteral("*") : comType_->itemText(index);
    refreshFiles();
  });
  // A bare name: only "/" cannot be part of a Linux file name.
  connect(txtFileName_, &QLineEdit::textEdited, this, [this](const QString& t) {
    if (t.contains(QLatin1Char('/'))) {
      // The cursor moves one place left, to stay where it was relative to the text. It is clamped
      // at 0.
      const int cursor = txtFileName_->cursorPosition();
      txtFileName_->setText(QString(t).remove(QLatin1Char('/')));
      txtFileName_->setCursorPosition(std::max(0, cursor - 1));
    }
  });
  connect(txtFileName_, &QLineEdit::returnPressed, this, [this] { accept(); });
  // A click on the opener's window, disabled while the dialog is open, must not keep the keyboard.
  core::takeBackActivation(this, [this](const QWindow* w) { return core::isDisabledWindowOf(opener_, w); });
}

FrmBrowse* FrmBrowse::LoadMe(QWidget* myRef, const QString& formType, const QString& fileName,
                             const QString& filePat) {
  // A dialog already open is reused and re-targeted to this opener, its mode and its pattern.
  FrmBrowse* d = openDialog();
  if (!d) {
    d = new FrmBrowse();
    openDialog() = d;
  }
  core::Host& h = core::host();
  // Added on every load. unloadWindow removes it again with remForm.
  h.addForm(d);
  d->mode_ = formType;
  d->setWindowIcon(h.icon());
  d->opener_ = myRef;
  int stateMode = 1;
  core::loadForm(d, stateMode, {}, "Browse");
  d->pattern_ = filePat.isEmpty() ? QStringLiteral("*") : filePat;
  d->comType_->clear();
  // Entry 0, the all-files entry, is always present. The caller's pattern, when given, is entry 1
  // and is selected.
  d->comType_->addItem(vb::qs(core::msgMain(3)));
  if (!filePat.isEmpty()) d->comType_->addItem(filePat);
  d->comType_->setCurrentIndex(filePat.isEmpty() ? 0 : 1);
  // The opener stays disabled until unloadWindow re-enables it.
  if (myRef) myRef->setEnabled(false);

  // mode_ was set above, before this reads it.
  const bool save = d->isSaveMode();
  d->setWindowTitle(vb::qs(core::msgMain(save ? 7 : 4)));
  d->cmdStart_->setCaption(vb::qs(core::msgMain(save ? 8 : 5)));
  d->lblFormIs_->setText(vb::qs(core::msgMain(save ? 9 : 6)));
  // Save and open remember separate last paths. Example: "/home/u/a.txt" gives folder "/home/u/"
  // and name "a.txt". With no slash, both are empty and the folder falls back to the application
  // path.
  const std::string last = core::getSet(save ? "vardlsp" : "vardLast");
  const std::size_t slash = last.rfind('/');
  std::string name = slash == std::string::npos ? std::string() : last.substr(slash + 1);
  std::string folder = slash == std::string::npos ? std::string() : last.substr(0, slash + 1);
  if (folder.empty()) folder = core::coreState().appPath;
  // A given name replaces the remembered one. An absolute name also replaces the folder, split at
  // its last slash.
  if (!fileName.isEmpty()) {
    name = vb::bpath(fileName);
    if (name.front() == '/') {
      const std::size_t cut = name.rfind('/');
      folder = name.substr(0, cut + 1);
      name = name.substr(cut + 1);
    }
  }
  d->txtFileName_->setText(vb::qpath(name));
  d->dir1_->setWords(treeWordsFor("Browse"));
  d->dir1_->setPathBytes(QByteArray::fromStdString(folder));
  d->dir1_->Initialize();
  d->dir1_->setPathBytes(QByteArray::fromStdString(folder));
  d->buildRecentMenu();
  d->refreshFiles();
  if (h.sMenuOpa() && myRef) h.formOpacity(myRef, true);
  // The dialog belongs to this opener's window (it may have served another before).
  core::keepAboveOwner(d, myRef);
  d->show();
  d->raise();
  d->activateWindow();
  // Focusing the name box triggers the event filter below, which selects its text.
  d->txtFileName_->setFocus();
  return d;
}

// Returns empty unless the tree holds an absolute path. AddSlash gives the trailing slash that
// accept appends the name to.
std::string FrmBrowse::folder() const {
  const QByteArray p = dir1_->pathBytes();
  if (p.isEmpty() || p.front() != '/') return {};
  return core::AddSlash(p.toStdString());
}

void FrmBrowse::refreshFiles() {
  fileBrowse_->clear();
  const std::string f = folder();
  if (f.empty()) return;
  QDir dir(vb::qpath(f));
  // A pattern such as "*.txt;*.md" becomes two name filters. With no parts left, it falls back to
  // "*".
  const QStringList patterns = pattern_.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  dir.setNameFilters(patterns.isEmpty() ? QStringList{QStringLiteral("*")} : patterns);
  // Only files are listed, matched case-sensitively and sorted by name.
  dir.setFilter(QDir::Files | QDir::CaseSensitive);
  dir.setSorting(QDir::Name);
  fileBrowse_->addItems(dir.entryList());
}

QAction* FrmBrowse::recentItem(int place) const {
  // Places outside 1 to 9 give nullptr.
  if (place < 1 || place > 9) return nullptr;
  return menuRecent_[static_cast<std::size_t>(place - 1)];
}

void FrmBrowse::buildRecentMenu() {
  RecentFiles list = readRecent();
  bool any = false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    QAction* a = menuRecent_[i];
    // An entry shows only when FileExist is nonzero and PathExist is zero. Other non-empty entries
    // are blanked in settings, so they stay gone.
    const bool shown = !list[i].empty() && core::FileExist(list[i]) != 0 && core::PathExist(list[i]) == 0;
    if (shown) {
      const QString path = vb::qpath(list[i]);
      // The ampersands are doubled so the menu shows them literally instead of as shortcut marks.
      a->setText(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
      a->setData(path);
      any = true;
    } else if (!list[i].empty()) {
      list[i].clear();
      core::saveSet(recentKey(static_cast<int>(i) + 1), "");
    }
    a->setVisible(shown);
  }
  // The separator shows only when at least one recent entry does.
  menuSep_->setVisible(any);
}

void FrmBrowse::menuClearClick() {
  // Nine empty strings are written, so the rebuild hides every entry.
  writeRecent(RecentFiles{});
  buildRecentMenu();
}

void FrmBrowse::menuDesktopClick() {
  const std::string desktop = core::GetDesktop();
  // "A_Err" is GetDesktop's failure value. The message is shown and the tree stays where it was.
  if (desktop == "A_Err") {
    respond(this, "O", core::msgMain(2), "E", "");
    return;
  }
  dir1_->setPathBytes(QByteArray::fromStdString(desktop));
}

void FrmBrowse::accept(const std::string& given) {
  std::string path = given;
  if (path.empty()) {
    const std::string f = folder();
    const std::string name = vb::bpath(txtFileName_->text());
    // With no folder or no name, the request is ignored without a message.
    if (f.empty() || name.empty()) return;
    path = f + name;
  }
  // A folder is entered rather than accepted: the tree moves there, the name is cleared and the
  // list is refilled.
  if (core::PathExist(path) != 0) {
    dir1_->setPathBytes(QByteArray::fromStdString(path));
    txtFileName_->clear();
    refreshFiles();
    return;
  }
  path = withTypeExtension(path, vb::bs(comType_->currentText()), comType_->currentIndex() <= 0);
  auto* form = dynamic_cast<core::ToolForm*>(opener_.data());
  // Without a ToolForm opener, answer stays 1 and the dialog is refused.
  std::uint8_t answer = 1;
  if (isSaveMode()) {
    // The dialog is disabled while the handler runs. In save mode the path is remembered before
    // the handler answers.
    setEnabled(false);
    core::saveSet("vardlsp", path);
    if (form) answer = form->saveHandle(vb::qpath(path));
  } else if (core::FileExist(path) != 0) {
    core::saveSet("vardLast", path);
    setEnabled(false);
    if (form) answer = form->loadHandle(vb::qpath(path));
  } else {
    respond(this, "O", core::msgMain(1) + path, "E", "");
    refused();
    return;
  }
  // Only 0 counts as success: the path goes to the front of the recent list and the dialog
  // unloads.
  if (answer == 0) {
    writeRecent(addRecent(readRecent(), path));
    unload();
    return;
  }
  refused();
}

void FrmBrowse::refused() {
  // A handler that closed or unloaded the dialog leaves nothing to restore.
  if (isUnloading() || !isVisible()) return;
  refreshFiles();
  setEnabled(true);
  activateWindow();
  txtFileName_->setFocus();
}

void FrmBrowse::unloadWindow() {
  core::Host& h = core::host();
  // The opener is re-enabled before the dialog hides, so that it can then be activated.
  if (opener_) opener_->setEnabled(true);
  if (h.sMenuOpa() && opener_) h.formOpacity(opener_, false);
  hide();
  if (opener_ && opener_->isVisible()) {
    opener_->activateWindow();
    opener_->setFocus();
  }
  h.remForm(this);
  (void)core::saveFormState(this, std::string_view{}, 1);
  // The slot is cleared only if it still holds this dialog.
  if (openDialog() == this) openDialog() = nullptr;
}


bool FrmBrowse::eventFilter(QObject* watched, QEvent* e) {
  if (watched == txtFileName_ && e->type() == QEvent::FocusIn) {
    // Queued, so the selection is made after the box has handled its own FocusIn.
    QMetaObject::invokeMethod(txtFileName_, &QLineEdit::selectAll, Qt::QueuedConnection);
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace uikit
