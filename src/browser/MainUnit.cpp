/*
 * The program's frame window: construction builds the MDI area and the menus, loads the
 * configuration, sets up a tray icon where the desktop has one, resolves the language file path
 * and opens a catalogue. The first show applies the settings, releases the splash and closes the
 * window again when no catalogue could be opened. Menu actions go to handlers that call catalogue
 * services through the shared context, then refresh the Clear password item. The flag exiting_
 * tells a real exit from a close that, with CloseToTray, only hides the window to the tray. The
 * destructor hides the tray icon and saves the configuration.
 */
#include "browser/MainUnit.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include "app/AppCore.h"
#include "app/Prompter.h"
#include "catalogue/BackupRestore.h"
#include "catalogue/ImportUnit.h"
#include "catalogue/SetPassUnit.h"

namespace pellmora {

namespace {

// The caption, kept scrambled in the program; the window shows the application title.
[[maybe_unused]] const char kScrambledCaption[] = "\x1f\x2d\x3a\x3c\x3a\x38\x3d\x2b";

}  // namespace

// FormCreate runs inside the constructor, so the catalogue is already opened (or found missing)
// before anyone can show the window or ask NoCatalogue.
TfrmMain::TfrmMain(TAppContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
    setObjectName("frmMain");
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // Shutdown: the configuration is written last, after the window's own state.
    if (TrayIcon) TrayIcon->hide();
    // Saved on every destruction, whichever way the program ended.
    ctx_.config.Save();
}

bool TfrmMain::NoCatalogue() const { return ctx_.noCatalogue; }

// OpenCatalogue is called with 0 here and with -1 in SelectDBItemClick; a failure only sets
// noCatalogue, and FormShow then closes the window.
void TfrmMain::FormCreate() {
    // b. internal lists and the frame
    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName("MDIClient");
    setCentralWidget(MDIClient);
    setMinimumSize(620, 460);
    resize(797, 545);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Must come before the tray icon and before DebugItem is hidden: both TrayMenu and DebugItem
    // are created here.
    CreateMenus();

    // e. configuration
    ctx_.config.Load();
    // f. caption
    setWindowTitle(kAppTitle);

    // g. tray icon, where the desktop has a tray
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Without a system tray TrayIcon stays null, and every later use (ApplySettings,
        // closeEvent, changeEvent, the destructor) checks for that.
        TrayIcon = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveCDIcon), this);
        TrayIcon->setToolTip(kAppTitle);
        TrayIcon->setContextMenu(TrayMenu);
        connect(TrayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason r) {
                    // Only a plain click restores the window; other activation reasons are
                    // ignored.
                    if (r == QSystemTrayIcon::Trigger) RestoreFromTray();
                });
    }

    // k. the language file (its texts are applied once language files are supported)
    langFilePath_ = ResolveLangFilePath(ctx_.config.LangFile, ctx_.config.LanguagesFolder);

    // l. the debug menu item is hidden
    DebugItem->setVisible(false);

    // o. the catalogue
    if (!ctx_.lifecycle.OpenCatalogue(0)) ctx_.noCatalogue = true;
}

void TfrmMain::CreateMenus() {
    FileMenu = menuBar()->addMenu("&File");
    FileMenu->setObjectName("FileMenu");
    SelectDBItem = FileMenu->addAction("Select Database...");
    SelectDBItem->setObjectName("SelectDBItem");
    FileMenu->addSeparator();
    DebugItem = FileMenu->addAction("Debug");
    DebugItem->setObjectName("DebugItem");
    ExitItem = FileMenu->addAction("E&xit");
    ExitItem->setObjectName("ExitItem");
    ExitItem->setShortcut(QKeySequence(Qt::ALT | Qt::Key_X));

    DataMenu = menuBar()->addMenu("&Data");
    DataMenu->setObjectName("DataMenu");
    ImportDBItem = DataMenu->addAction("&Import DataBase...");
    ImportDBItem->setObjectName("ImportDBItem");
    SecurityMenu = DataMenu->addMenu("&Security");
    SecurityMenu->setObjectName("SecurityMenu");
    SetPassItem = SecurityMenu->addAction("Set password...");
    SetPassItem->setObjectName("SetPassItem");
    ClearPassItem = SecurityMenu->addAction("Clear password");
    ClearPassItem->setObjectName("ClearPassItem");

    BackupMenu = DataMenu->addMenu("&Backup");
    BackupMenu->setObjectName("BackupMenu");
    BackupDBItem = BackupMenu->addAction("Backup Database");
    BackupDBItem->setObjectName("BackupDBItem");
    RestoreDBItem = BackupMenu->addAction("Restore Database");
    RestoreDBItem->setObjectName("RestoreDBItem");

    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName("TrayMenu");
    TrayRestoreItem = TrayMenu->addAction("&Restore");
    TrayExitItem = TrayMenu->addAction("E&xit");

    connect(SelectDBItem, &QAction::triggered, this, [this] { SelectDBItemClick(); });
    connect(ExitItem, &QAction::triggered, this, [this] { ExitItemClick(); });
    connect(SetPassItem, &QAction::triggered, this, [this] { SetPassItemClick(); });
    connect(ClearPassItem, &QAction::triggered, this, [this] { ClearPassItemClick(); });
    connect(ImportDBItem, &QAction::triggered, this, [this] { ImportDBItemClick(); });
    connect(BackupDBItem, &QAction::triggered, this, [this] { BackupDBItemClick(); });
    connect(RestoreDBItem, &QAction::triggered, this, [this] { RestoreDBItemClick(); });
    // Refreshed each time the menu opens, as the password can change by other paths, such as a
    // restore.
    connect(SecurityMenu, &QMenu::aboutToShow, this, [this] { UpdateSecurityMenu(); });
    connect(TrayRestoreItem, &QAction::triggered, this, [this] { RestoreFromTray(); });
    connect(TrayExitItem, &QAction::triggered, this, [this] { TrayExitItemClick(); });
    // Sets the item's starting state before the first show.
    UpdateSecurityMenu();
}

void TfrmMain::UpdateSecurityMenu() {
    // Clear password is enabled only while the session holds a non-empty password.
    ClearPassItem->setEnabled(!ctx_.session.currentPassword.isEmpty());
}

void TfrmMain::ApplySettings() {
    if (TrayIcon) TrayIcon->setVisible(ctx_.config.UseTray);
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow runs on the first show only; later shows, e.g. a restore from the tray, skip it.
    if (firstShow_) {
        firstShow_ = false;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    ApplySettings();
    ctx_.prompter.releaseSplash();
    UpdateSecurityMenu();
    if (ctx_.noCatalogue) {
        exiting_ = true;
        // Deferred to the event loop because the show is still in progress; exiting_ is set first
        // so closeEvent closes rather than hiding to the tray.
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // Only a close that is not a deliberate exit, with CloseToTray set and a tray icon present, is
    // turned into minimise and hide.
    if (ctx_.config.CloseToTray && !exiting_ && TrayIcon) {
        event->ignore();
        showMinimized();
        hide();
        return;
    }
    QMainWindow::closeEvent(event);
}

void TfrmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Hides the window only when it was minimised, MinToTray is set and the tray icon is visible,
    // so the window can be got back from the tray; the hide is queued until after this state
    // change.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && ctx_.config.MinToTray &&
        TrayIcon && TrayIcon->isVisible())
        QTimer::singleShot(0, this, [this] { hide(); });
}

void TfrmMain::RestoreFromTray() {
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::SelectDBItemClick() {
    // Hidden while another catalogue is chosen; when none opens, the program exits.
    hide();
    if (ctx_.lifecycle.OpenCatalogue(-1)) {
        show();
        UpdateSecurityMenu();
    } else {
        exiting_ = true;
        close();
    }
}

void TfrmMain::ExitItemClick() {
    exiting_ = true;
    close();
}

void TfrmMain::TrayExitItemClick() {
    exiting_ = true;
    // Quits the application directly instead of closing the window; exiting_ is set so no close
    // that follows is diverted to the tray.
    QCoreApplication::quit();
}

void TfrmMain::EndAfterFailedReopen() {
    // A password change reopens the catalogue; when that reopen failed, the program ends.
    if (ctx_.lifecycle.ReopenFailed()) {
        exiting_ = true;
        QCoreApplication::quit();
    }
    UpdateSecurityMenu();
}

void TfrmMain::SetPassItemClick() {
    TfrmSetPass dlg(ctx_.lifecycle, ctx_.prompter, this);
    dlg.exec();
    // Runs whatever the dialog returned.
    EndAfterFailedReopen();
}

void TfrmMain::ClearPassItemClick() {
    ClearCataloguePassword(ctx_.lifecycle, ctx_.prompter);
    EndAfterFailedReopen();
}

}  // namespace pellmora

namespace pellmora {

void TfrmMain::ImportDBItemClick() {
    TfrmImportCatalog dlg(ctx_.dm, ctx_.prompter, nullptr, this);
    // Only an accepted import sets the flag.
    if (dlg.exec() == QDialog::Accepted) {
        // The list switches to the imported records once the browser is in place.
        ctx_.onlyLastImported = true;
    }
}

void TfrmMain::BackupDBItemClick() { BackupDatabase(ctx_.config, ctx_.dm, ctx_.prompter); }

void TfrmMain::RestoreDBItemClick() {
    // A failed restore ends the program; the security menu is refreshed in either case.
    if (!RestoreDatabase(ctx_.config, ctx_.dm, ctx_.lifecycle, ctx_.prompter)) {
        exiting_ = true;
        close();
    }
    UpdateSecurityMenu();
}

}  // namespace pellmora
