// Showing and hiding forms against a fake main window: panel and owner enabling, the window
// stack, opacity, saved state and tips; enabling groups of controls and the text-box routines.
#include "core/file_content.h"
#include "core/state.h"
#include "core/widgets/activation_test_support.h"
#include "core/widgets/fake_host.h"
#include "core/widgets/form_loader.h"
#include "core/widgets/form_show.h"
#include "core/widgets/text_controls.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace core;
using core::testing::activateAndSettle;

namespace {

// Builds a parentless top-level widget named name, with a check box "chkSub" and a push button
// "cmdGo" as children. Tip files and name matching in the tests then have known child names to
// find. The children are deleted with the widget the caller owns.
std::unique_ptr<QWidget> makeForm(const char* name) {
  auto f = std::make_unique<QWidget>();
  f->setObjectName(QString::fromLatin1(name));
  auto* chk = new QCheckBox(f.get());
  chk->setObjectName(QStringLiteral("chkSub"));
  auto* cmd = new QPushButton(f.get());
  cmd->setObjectName(QStringLiteral("cmdGo"));
  return f;
}

}  // namespace

// Every test slot runs between init and cleanup, which rebuild the folder, core state, fake host
// and main window. No test sees another's stack, opacity records, tips or state files.
class FormShowTest : public QObject {
  Q_OBJECT
  QTemporaryDir app_;
  // Holds the core state for one test only; its appPath and dataPath are pointed at the temporary
  // folder in init.
  std::unique_ptr<ScopedCoreState> state_;
  std::unique_ptr<FakeHost> fake_;
  // Installs fake_ as the host for the test's duration; built from *fake_, so it is made after
  // fake_ and reset before it.
  std::unique_ptr<ScopedHost> scoped_;
  std::unique_ptr<QWidget> main_;
  // A child of main_, deleted with it; the pointer is only valid between init and cleanup.
  QWidget* panel_ = nullptr;

  // Ends in a slash because the tests build file names by plain concatenation, e.g. appPath() +
  // "frmRen.txt".
  std::string appPath() const { return app_.path().toStdString() + "/"; }

 private Q_SLOTS:
  // The temporary folder keeps one path for the whole run, so it is emptied and recreated here to
  // drop state and tip files written by earlier tests.
  void init() {
    QDir(app_.path()).removeRecursively();
    QDir().mkpath(app_.path());
    state_ = std::make_unique<ScopedCoreState>();
    state_->state().appPath = appPath();
    state_->state().dataPath = appPath();
    fake_ = std::make_unique<FakeHost>();
    scoped_ = std::make_unique<ScopedHost>(*fake_);
    main_ = makeForm("frmMain");
    panel_ = new QWidget(main_.get());
    panel_->setObjectName(QStringLiteral("framMain"));
    fake_->main = main_.get();
    fake_->panel = panel_;
    main_->show();
  }
  // Tears down in the reverse of init's order, so the scoped host is gone before the fake host it
  // was given and the main window before both.
  void cleanup() {
    clearToolTips();
    main_.reset();
    scoped_.reset();
    fake_.reset();
    state_.reset();
  }

  // The owner passed is the main window itself, so the main window stays enabled and only its
  // panel is disabled while the tool is shown.
  void fromMainWindowDisablesOnlyThePanel() {
    auto tool = makeForm("frmRen");
    int mode = 1;
    showForm(tool.get(), main_.get(), mode, 0, {}, 1);
    QVERIFY(tool->isVisible());
    QVERIFY(main_->isEnabled());
    QVERIFY(!panel_->isEnabled());
    QCOMPARE(fake_->stack.size(), size_t(1));
    QCOMPARE(fake_->stack.back(), tool.get());
    QVERIFY(fake_->opacity.empty());  // opacity tick off

    // A saveState argument of 1 makes hiding write frmRen.txt, and the panel is enabled again when
    // the form leaves the stack.
    hideForm(tool.get(), main_.get(), 1, 1);
    QVERIFY(!tool->isVisible());
    QVERIFY(panel_->isEnabled());
    QVERIFY(fake_->stack.empty());
    // The state file was written in the mode asked for.
    QVERIFY(InputBits(appPath() + "frmRen.txt").rfind("qw9ConfigsA_Sep", 0) == 0);
  }

  // With the opacity tick on, showing records two changes in order: the dialog undimmed, then the
  // owner dimmed. Hiding ends with the owner undimmed.
  void ownerDisabledAndDimmedUntilReEnabled() {
    fake_->opacityTick = true;
    auto owner = makeForm("frmRen");
    owner->show();
    auto dialog = makeForm("frmFolder");
    int mode = 0;
    showForm(dialog.get(), owner.get(), mode, 0, {}, 1);
    QVERIFY(!owner->isEnabled());
    QCOMPARE(fake_->opacity.size(), size_t(2));
    QCOMPARE(fake_->opacity[0].window, dialog.get());
    QVERIFY(!fake_->opacity[0].dim);
    QCOMPARE(fake_->opacity[1].window, owner.get());
    QVERIFY(fake_->opacity[1].dim);

    hideForm(dialog.get(), owner.get(), 0, 1);
    QVERIFY(owner->isEnabled());
    QCOMPARE(fake_->opacity.back().window, owner.get());
    QVERIFY(!fake_->opacity.back().dim);
    QVERIFY(!QFile::exists(QString::fromStdString(appPath() + "frmFolder.txt")));  // saveState 0
  }

  // A fourth argument of 2 with the "Progress" text keeps the window off the stack (no add or
  // remove calls). Hiding with a last argument of 0 leaves the owner disabled.
  void progressWindowNeverStackedAndOwnerStaysDisabled() {
    auto op = makeForm("frmRen");
    op->show();
    auto progress = makeForm("frmProgress");
    int mode = 0;
    showForm(progress.get(), op.get(), mode, 2, "Progress", 1);
    QVERIFY(!op->isEnabled());
    QCOMPARE(fake_->addCalls, 0);
    hideForm(progress.get(), op.get(), 0, 0);
    QVERIFY(!op->isEnabled());
    QCOMPARE(fake_->remCalls, 0);
  }

  // Tip files are named "H" + form + language index, here language 0. Only the form on top shows
  // live tips: the dialog's chkSub while it is shown, and the owner's cmdGo after it is hidden.
  void reEnableRestoresMinimisedOwnerAndItsTips() {
    fake_->tipsTick = true;
    QCOMPARE(OutputFile(appPath() + "HfrmRen0.txt", "cmdGoA_DatGo tipA_Sep"), 0);
    QCOMPARE(OutputFile(appPath() + "HfrmFolder0.txt", "chkSubA_DatSub tipA_Sep"), 0);
    auto owner = makeForm("frmRen");
    owner->show();
    auto dialog = makeForm("frmFolder");
    int mode = 0;
    showForm(dialog.get(), owner.get(), mode, 1, {}, 1);
    QCOMPARE(liveTipNames(), std::vector<QString>{QStringLiteral("chkSub")});
    // Minimising the owner checks that hiding the dialog restores the owner from minimised, not
    // only re-enables it.
    owner->showMinimized();
    hideForm(dialog.get(), owner.get(), 0, 1);
    QVERIFY(!(owner->windowState() & Qt::WindowMinimized));
    QCOMPARE(liveTipNames(), std::vector<QString>{QStringLiteral("cmdGo")});
  }

  // Three cases: the form keeps the keyboard only while its owner is disabled and the form is
  // still shown; an owner left enabled, or a form already hidden, lets the owner keep the
  // activation.
  void formOverADisabledOwnerKeepsTheKeyboard_data() {
    QTest::addColumn<int>("disableOwner");
    QTest::addColumn<bool>("hiddenAgain");  // hidden with the owner left disabled
    QTest::addColumn<bool>("formKeepsIt");
    QTest::newRow("owner disabled") << 1 << false << true;
    QTest::newRow("owner left enabled") << 0 << false << false;
    QTest::newRow("form hidden, owner still disabled") << 1 << true << false;
  }
  void formOverADisabledOwnerKeepsTheKeyboard() {
    // A click on the disabled owner's window lets the window manager raise and activate it: the
    // form must stay above it and take the keyboard back, but only while it waits over it.
    QFETCH(int, disableOwner);
    QFETCH(bool, hiddenAgain);
    QFETCH(bool, formKeepsIt);
    auto owner = makeForm("frmRen");
    owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(owner.get()));
    auto form = makeForm("frmFolder");
    auto* field = new QLineEdit(form.get());
    int mode = 0;
    showForm(form.get(), owner.get(), mode, 0, {}, disableOwner);
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // The form is made transient for the owner's window only when the owner is disabled; otherwise
    // it belongs to no window.
    QCOMPARE(form->windowHandle()->transientParent(), disableOwner != 0 ? owner->windowHandle() : nullptr);
    form->activateWindow();
    field->setFocus();
    // The form must really hold the focus before the owner is activated, or the check below would
    // pass without any activation being taken back.
    QVERIFY(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == form->windowHandle(); }, 5000));
    if (hiddenAgain) hideForm(form.get(), owner.get(), 0, 0);

    // activateAndSettle activates the owner and must end with this window holding the activation.
    QWindow* expected = formKeepsIt ? form->windowHandle() : owner->windowHandle();
    QCOMPARE(activateAndSettle(owner.get(), expected), expected);
    if (formKeepsIt) QCOMPARE(QApplication::focusWidget(), field);

    // Hiding with a last argument of 1 re-enables the owner, after which the form no longer takes
    // activation away from it.
    hideForm(form.get(), owner.get(), 0, 1);  // the owner enabled again keeps its activation
    QVERIFY(owner->isEnabled());
    QCOMPARE(activateAndSettle(owner.get(), owner->windowHandle()), owner->windowHandle());
  }

  // The language file holds a language-0 block with the form's title "Rename" and message 1 "one".
  // Showing with "Ren" applies both, and takes the window icon from the host's program icon.
  void showAppliesLanguageAndIcon() {
    QCOMPARE(OutputFile(appPath() + "LfrmRen.bin", "LangA_Dat0\r\nfrmRenA_DatRenameA_Sepmsg1A_DatoneA_SepLangA_Sep"), 0);
    QPixmap px(16, 16);
    px.fill(Qt::red);
    fake_->programIcon = QIcon(px);
    auto tool = makeForm("frmRen");
    int mode = 1;
    showForm(tool.get(), main_.get(), mode, 0, "Ren", 1);
    QCOMPARE(tool->windowTitle(), QStringLiteral("Rename"));
    QCOMPARE(msgForm(1), std::string("one"));
    QVERIFY(!tool->windowIcon().isNull());
    QCOMPARE(mode, 0);  // no state file yet
    hideForm(tool.get(), main_.get(), 0, 1);
  }

  // Only controls whose names contain "Date" are touched: txtDateA and comDateKind, not txtName.
  // Colours are stored with red in the low byte, so backColor 0x0000FF gives red (255,0,0) and
  // foreColor 0x00FF00 gives green.
  void enableControlsByNamePart() {
    state_->state().backColor = 0x0000FF;
    state_->state().foreColor = 0x00FF00;
    QWidget form;
    auto* txtA = new QLineEdit(&form);
    txtA->setObjectName(QStringLiteral("txtDateA"));
    auto* comA = new QComboBox(&form);
    comA->setObjectName(QStringLiteral("comDateKind"));
    auto* other = new QLineEdit(&form);
    other->setObjectName(QStringLiteral("txtName"));
    enableControls(&form, "Date", false);
    QVERIFY(!txtA->isEnabled());
    QVERIFY(!comA->isEnabled());
    QVERIFY(other->isEnabled());
    // Disabled controls get the fixed grey 0xE0E0E0 as their base.
    QCOMPARE(txtA->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
    enableControls(&form, "Date", true);
    QVERIFY(txtA->isEnabled());
    QCOMPARE(comA->palette().color(QPalette::Base), QColor(255, 0, 0));
    QCOMPARE(comA->palette().color(QPalette::Text), QColor(0, 255, 0));
  }

  void enableThenDisableText() {
    state_->state().backColor = 0x0000FF;
    state_->state().foreColor = 0x00FF00;
    QLineEdit box;
    enableText(&box);
    QVERIFY(box.isEnabled());
    QCOMPARE(box.palette().color(QPalette::Base), QColor(255, 0, 0));
    disableText(&box);
    QVERIFY(!box.isEnabled());
    QCOMPARE(box.palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
    // Disabling greys the base but keeps the active text colour at the configured foreColor.
    QCOMPARE(box.palette().color(QPalette::Active, QPalette::Text), QColor(0, 255, 0));
    // Own controls take the colours through their properties.
    QWidget own;
    // A widget of its own kind has no line-edit palette to set, so disableText writes the grey
    // into its BackColor property instead.
    own.setProperty("BackColor", QVariant::fromValue(0u));
    disableText(&own);
    QCOMPARE(own.property("BackColor").toUInt(), 0xE0E0E0u);
  }

  void selectTextSelectsAll() {
    QLineEdit box(QStringLiteral("hello"));
    box.setCursorPosition(2);
    SelectText(&box);
    QCOMPARE(box.selectedText(), QStringLiteral("hello"));
    QComboBox combo;
    combo.setEditable(true);
    combo.setEditText(QStringLiteral("abc"));
    SelectText(&combo);
    QCOMPARE(combo.lineEdit()->selectedText(), QStringLiteral("abc"));
    // A null widget must be accepted without a crash; there is nothing to select.
    SelectText(nullptr);
  }

  void toQColorSwapsChannels() {
    // The low byte becomes red: 0x123456 gives (0x56,0x34,0x12). A value with the top bit set is
    // not split into channels; this one must equal the application palette's button colour.
    QCOMPARE(toQColor(0x123456), QColor(0x56, 0x34, 0x12));
    QCOMPARE(toQColor(0x8000000F), QApplication::palette().color(QPalette::Button));
  }
};

// HOME, the XDG folders and TMPDIR point at a temporary folder before QApplication exists, so
// settings and runtime files from the tests never land in the real home. The folder is removed
// when main returns.
int main(int argc, char** argv) {
  QTemporaryDir home;
  for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "TMPDIR"}) {
    qputenv(var, home.path().toLocal8Bit());
  }
  QApplication app(argc, argv);
  FormShowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "form_show_qtest.moc"
