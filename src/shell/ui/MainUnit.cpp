/*
 * Builds and runs the catalogue program's main window: an MDI area for tool windows, four docked
 * panels, toolbars, a menu bar held inside its own toolbar, an optional tray icon and a float bar.
 * The constructor runs FormCreate, which builds the widgets and the command table, then loads the
 * configuration, wires the panels, applies the language and opens the catalogue. The first show
 * fills the list and, when no catalogue opened, closes the window again. Tool windows are MDI
 * sub-windows tagged with a "windowKind" property, which lets ShowSingleWindow reuse one. exiting_
 * lets a close get past close-to-tray, and the record, scan and report commands reach the list
 * through callbacks set here.
 */
#include "shell/ui/MainUnit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <optional>

#include "app/AppInfo.h"
#include "app/ConfigSave.h"
#include "app/IniUnit.h"
#include "app/LanguageFile.h"
#include "app/Prompter.h"
#include "app/ui/WorkProgress.h"
#include "browser/MainListModel.h"
#include "browser/RecordQuery.h"
#include "browser/ui/ActionPanel.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/DescriptionPanel.h"
#include "browser/ui/DescriptionTree.h"
#include "browser/ui/FDateUnit.h"
#include "browser/ui/FloatUnit.h"
#include "browser/ui/MainAppearance.h"
#include "browser/ui/PreviewPanel.h"
#include "browser/ui/TagEditUnit.h"
#include "browser/ui/TagListView.h"
#include "browser/ui/TagPanel.h"
#include "browser/ui/WindowList.h"
#include "browser/ui/WsChildUnit.h"
#include "catalogue/BackupRestore.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/CatalogueVolumes.h"
#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "catalogue/ui/ImportUnit.h"
#include "catalogue/ui/SetPassUnit.h"
#include "fileops/ui/FOListUnit.h"
#include "ingest/ui/FolderScanCommands.h"
#include "maintenance/ui/RecheckUnit.h"
#include "maintenance/ui/VolumesUnit.h"
#include "net/ui/RecordUnit.h"
#include "platform/VolumesWatch.h"
#include "records/ui/RecordActions.h"
#include "reports/InfoSheet.h"
#include "reports/ui/InfoSheetUnit.h"
#include "reports/ui/ReportCommands.h"
#include "shell/ui/MainCommands.h"

namespace pellmora {

namespace {

// The caption, kept scrambled in the program; the window shows the application title.
[[maybe_unused]] const char kScrambledCaption[] = "\x1f\x2d\x3a\x3c\x3a\x38\x3d\x2b";

}  // namespace

// The language object exists from the start, empty, so FormCreate can hand it to the panels before
// any file is loaded.
TfrmMain::TfrmMain(const TMainServices& services, QWidget* parent)
    : QMainWindow(parent), ctx_(services), language_(std::make_unique<TLanguage>()) {
    setObjectName("frmMain");
    FormCreate();
}

TfrmMain::~TfrmMain() {
    // Shutdown: the appearance, then the float bar (it saves its place), the
    // configuration last. A window never shown has no layout worth keeping.
    if (!firstShow_ && ctx_.config.AutoSaveAppearance) appearance_->SaveAppearance();
    floatBar_.reset();
    windowList_->Shutdown();
    if (TrayIcon) TrayIcon->hide();
    UnwirePanels();
    // The tag list's view style is read back into the configuration here, so the save below writes
    // it.
    ctx_.config.TagListStyle = actionPanel_->TagPanel()->View()->ViewStyle();
    // Child windows go before the services they were given.
    for (QMdiSubWindow* w : MDIClient->subWindowList()) delete w;
    // Saving comes last so that every value written back above is included.
    SaveConfiguration(ctx_.config, ctx_.prompter);
}

bool TfrmMain::NoCatalogue() const { return noCatalogue_; }

// Widgets come before commands: the record and report commands take the data panel's list view,
// and the command table needs the menu bar and toolbars to fill.
void TfrmMain::FormCreate() {
    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName("MDIClient");
    setCentralWidget(MDIClient);
    connect(MDIClient, &QMdiArea::subWindowActivated, this, &TfrmMain::MakeRoomForChild);
    setMinimumSize(620, 460);
    resize(797, 545);
    // The window starts centred on the primary screen, and stays where it is when there is no
    // screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    CreateDocks();
    Menus = new QMenuBar(this);
    Menus->setObjectName("MainMenu");
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName("TrayMenu");
    CreateToolbars();
    CreateRecordCommands();
    commands_ = std::make_unique<TMainCommands>(MainCommandTable(*this));
    commands_->Build(*this, *actionPanel_);
    // FinishMenus, FinishToolbars and FinishList look up menus and actions by object name, so they
    // must run after the command table has been built.
    FinishMenus();
    CreateAppearance();
    FinishToolbars();
    FinishList();

    // The settings are loaded only now; everything after this point (panels, tray, float bar,
    // language, appearance) reads the loaded values.
    ctx_.config.Load();
    WirePanels();
    setWindowTitle(kAppTitle);
    CreateTrayIcon();
    CreateFloatBar();
    ApplyLanguageAtStart();
    findChild<QAction*>("DebugItem")->setVisible(false);
    appearance_->LoadAppearanceAtStart();

    // Failing to open a catalogue only sets noCatalogue_; the window is still shown once and
    // FormShow then closes it.
    if (!ctx_.lifecycle.OpenCatalogue(0))
        noCatalogue_ = true;
    else
        StartVolumeEnrichment();
    // The kernel wakes the watcher on a change of the mount table: nothing runs
    // while the drives stay as they are.
    mountWatcher_ = new TMountWatcher(VolumeRoots(), this);
    connect(mountWatcher_, &TMountWatcher::VolumesChanged, this, [this] { FollowMounts(); });
}

// Does nothing while no catalogue connection is open, since the watcher is created even when no
// catalogue was opened.
void TfrmMain::FollowMounts() {
    if (!ctx_.dm.MainADOConnection.Connected()) return;
    // Notes the volumes, moves their records' paths and looks for the volumes of
    // records that had none, from the mount table as it is now.
    StartVolumeEnrichment();
    dataPanel_->FollowCatalogue();
    // The description is shown again only when a record is shown and its dock is visible.
    if (!shownRecord_.isEmpty() && DockableDiscPanel->isVisible())
        descriptionPanel_->Tree()->ShowDescription(shownRecord_);
}

// The first call creates the enrichment and its timer; later calls reuse both, call Start again
// and restart the timer. Each tick handles up to 250 records every 20 ms, so 1000 records take at
// least four ticks, about 80 ms. Ticking stops when the connection drops or Step returns false.
void TfrmMain::StartVolumeEnrichment() {
    if (!enrichTimer_) {
        enrichment_ = std::make_unique<cataloguevolumes::TEnrichment>(ctx_.dm.MainADOConnection,
                                                                      ctx_.volumes);
        enrichTimer_ = new QTimer(this);
        enrichTimer_->setInterval(20);
        connect(enrichTimer_, &QTimer::timeout, this, [this] {
            // A few hundred records a step: the window stays responsive between them.
            if (!ctx_.dm.MainADOConnection.Connected() || !enrichment_->Step(250))
                enrichTimer_->stop();
        });
    }
    enrichment_->Start();
    enrichTimer_->start();
}

// Builds the four panels and docks them: data and description on the left, actions and preview on
// the right.
void TfrmMain::CreateDocks() {
    setDockNestingEnabled(true);
    const auto dock = [this](const char* name, const QString& title, Qt::DockWidgetArea area,
                             QWidget* content) {
        auto* d = new QDockWidget(title, this);
        d->setObjectName(name);
        d->setWidget(content);
        addDockWidget(area, d);
        return d;
    };
    dataPanel_ = new TDataBasePanel(browser_, ctx_.dm, ctx_.config, ctx_.prompter);
    descriptionPanel_ = new TDescriptionPanel(ctx_.dm);
    descriptionPanel_->Tree()->Volumes = &ctx_.volumes;
    // An editor of the window's own is made only when the services bring none; the window owns it,
    // so the reference given to the action panel stays valid.
    if (!ctx_.tagEditor) ownTagEditor_ = std::make_unique<TQtTagEditor>(this);
    actionPanel_ =
        new TActionPanel(ctx_.dm, ctx_.prompter, ctx_.tagEditor ? *ctx_.tagEditor : *ownTagEditor_);
    actionPanel_->onSearch = [this] { SearchBtnClick(); };
    // Focusing the search field prepares a typed search in the list; each typed change then shows
    // its result.
    actionPanel_->onSearchFocus = [this] {
        dataPanel_->PrepareTypedSearch(actionPanel_->SearchOptions());
    };
    actionPanel_->onTyped = [this] {
        dataPanel_->ShowTypedSearch(actionPanel_->SearchText(), actionPanel_->SearchOptions());
    };
    previewPanel_ = new TPreviewPanel(ctx_.player, ctx_.config, ctx_.prompter);
    DockableDataPanel = dock("DockableDataPanel", "DataBase", Qt::LeftDockWidgetArea, dataPanel_);
    DockableDiscPanel =
        dock("DockableDiscPanel", "Description", Qt::LeftDockWidgetArea, descriptionPanel_);
    DockableActionPanel =
        dock("DockableActionPanel", "Actions", Qt::RightDockWidgetArea, actionPanel_);
    DockableViewPanel =
        dock("DockableViewPanel", "Preview", Qt::RightDockWidgetArea, previewPanel_);
    // The preview dock starts hidden.
    DockableViewPanel->hide();
    // At the start the data dock is 320 pixels wide and the action dock 180.
    resizeDocks({DockableDataPanel, DockableActionPanel}, {320, 180}, Qt::Horizontal);
}

void TfrmMain::CreateRecordCommands() {
    // A finished folder import shows its records through ShowLastImported.
    scans_ = std::make_unique<TFolderScanCommands>(
        *MDIClient, ctx_.dm, ctx_.config, ctx_.prompter, ctx_.volumes,
        [this] { ShowLastImported(); }, this);
    scans_->previewFile = [this](const QString& path) { PreviewFile(path); };
    records_ = new TRecordActions(
        {ctx_.dm, ctx_.prompter, ctx_.sourceDialogs, ctx_.volumes, ctx_.programDir},
        dataPanel_->ListView(), dataPanel_->Model(), this);
    // Record commands change known rows: the change log names them, and only those
    // rows are read again.
    records_->RefreshList = [this] { dataPanel_->FollowCatalogue(); };
    reports_ = new TReportCommands({ctx_.config, ctx_.dm, ctx_.prompter}, dataPanel_->ListView(),
                                   dataPanel_->Model(), this);
    records_->ShowLastImported = [this] { ShowLastImported(); };
    records_->Categories = [this] { return browser_.AllCategories; };
    // Dropped folders and the "Import..." dialog's folder and alias choices.
    records_->OpenFolderScan = [this](const QString& folder) {
        return scans_->ImportFolderContent(folder) != nullptr;
    };
    records_->CheckAliases = [this] { scans_->CheckAliases(); };
    // A folder import in progress holds its records in an open group; nothing
    // else may write while it is open.
    records_->Commands.BeforeWrite = [this] { scans_->CommitPendingImports(); };
    records_->Commands.ShowFileOperations = [this] { FileOperationsWindow(); };
    // A move onto another volume points its record at the new place when the job ends.
    records_->Commands.RecordMoved = [this] { dataPanel_->FollowCatalogue(); };
    // Opens the single file operations window, or reuses it, and queues the job there as a move or
    // a copy.
    records_->Commands.QueueFileJob = [this](bool move, const QString& from, const QString& to) {
        TfrmFOList* list = FileOperationsWindow();
        move ? list->QueueMove(from, to) : list->QueueCopy(from, to);
    };
}

// The list's pop-up follows the selection; files and folders dropped on the list are imported.
void TfrmMain::FinishList() {
    // The records' Operations menu is filled before its shortcuts are added to the window below.
    records_->FillOperationsMenu(findChild<QMenu*>("OperationsMenu"));
    // Its keys are the File menu's, and work as the other menu keys do.
    for (QAction* a : findChild<QMenu*>("OperationsMenu")->actions())
        if (!a->shortcut().isEmpty()) addAction(a);
    QAbstractItemView* list = dataPanel_->ListView();
    auto* popup = findChild<QMenu*>("ListPopup");
    // The pop-up and the enabled commands are brought up to date when the pop-up opens and when
    // the selection changes; calling it once now matches the state at start.
    const auto follow = [this, popup] {
        UpdateListPopup(popup, HasSelectedRows());
        commands_->UpdateEnabled();
    };
    connect(popup, &QMenu::aboutToShow, this, follow);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, follow);
    follow();
    list->setDragDropMode(QAbstractItemView::DragDrop);
    // Files dropped on the list's viewport go to the record actions.
    records_->AcceptFileDrops(list->viewport());
}

// Without a selection model there is no selection.
bool TfrmMain::HasSelectedRows() const {
    const QItemSelectionModel* sel = dataPanel_->ListView()->selectionModel();
    return sel && sel->hasSelection();
}

void TfrmMain::CreateToolbars() {
    const auto bar = [this](const char* name, const QString& title, Qt::ToolBarArea area) {
        auto* t = new QToolBar(title, this);
        t->setObjectName(name);
        // Icons join the captions; they never replace them.
        t->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        addToolBar(area, t);
        return t;
    };
    // The menu bar lives in a toolbar of its own, so that it can be hidden and moved.
    MenuBar = bar("MenuBar", "Menu bar", Qt::TopToolBarArea);
    MenuBar->addWidget(Menus);
    StdToolbar = bar("StdToolbar", "Standart", Qt::TopToolBarArea);
    ToolsToolbar = bar("ToolsToolbar", "Tools", Qt::TopToolBarArea);
    WorkSpaceToolbar = bar("WorkSpaceToolbar", "WorkSpace", Qt::TopToolBarArea);
    TinyMenuToolbar = bar("TinyMenuToolbar", "TinyMenu", Qt::TopToolBarArea);
    StyleToolbar = bar("StyleToolbar", "Style", Qt::TopToolBarArea);
    // Only the window list sits at the bottom.
    WindowListToolbar = bar("WindowListToolbar", "Window list", Qt::BottomToolBarArea);
}

// What the command table does not describe: the marks and lists filled as a menu opens.
void TfrmMain::FinishMenus() {
    const auto menu = [this](const char* name) { return findChild<QMenu*>(name); };
    connect(menu("SecurityMenu"), &QMenu::aboutToShow, this, [this] { UpdateSecurityMenu(); });
    connect(menu("FilterMenu"), &QMenu::aboutToShow, this, [this] {
        findChild<QAction*>("OnlyLastImportedItem")->setChecked(browser_.Filter.OnlyLastImported);
    });
    connect(menu("PhantomMenu"), &QMenu::aboutToShow, this, [this] {
        const PhantomMode m = PhantomModeOf(browser_.Filter);
        findChild<QAction*>("PhantomDontShowItem")->setChecked(m == PhantomMode::DontShow);
        findChild<QAction*>("PhantomOnlyItem")->setChecked(m == PhantomMode::ShowOnly);
        findChild<QAction*>("PhantomAlsoItem")->setChecked(m == PhantomMode::ShowAlso);
    });
    QMenu* windows = menu("WindowMenu");
    // Each opening drops only the actions tagged windowItem and adds one per open sub-window, so
    // the list never repeats and the fixed items stay.
    connect(windows, &QMenu::aboutToShow, this, [this, windows] {
        // The window list follows the fixed items.
        for (QAction* a : windows->actions())
            if (a->property("windowItem").toBool()) windows->removeAction(a), a->deleteLater();
        for (QMdiSubWindow* w : MDIClient->subWindowList()) {
            QAction* a = windows->addAction(w->windowTitle());
            a->setProperty("windowItem", true);
            connect(a, &QAction::triggered, w, [this, w] { MDIClient->setActiveSubWindow(w); });
        }
    });
}

void TfrmMain::FinishToolbars() {
    // The tiny menu button gathers every menu of the menu bar in one pop-up.
    auto* tiny = new QToolButton;
    tiny->setObjectName("TinyMenuButton");
    tiny->setText("Menu");
    tiny->setToolTip("Main menu");
    tiny->setPopupMode(QToolButton::InstantPopup);
    auto* tinyMenu = new QMenu(tiny);
    for (QAction* m : Menus->actions()) tinyMenu->addMenu(m->menu());
    tiny->setMenu(tinyMenu);
    TinyMenuToolbar->addWidget(tiny);
    // The tiny menu, style and workspace toolbars start hidden.
    TinyMenuToolbar->hide();
    StyleToolbar->hide();
    WorkSpaceToolbar->hide();

    auto* newWindow = new QToolButton;
    newWindow->setObjectName("NewWindowButton");
    newWindow->setText("New");
    newWindow->setToolTip("Open new tool window");
    newWindow->setPopupMode(QToolButton::InstantPopup);
    // The New button pops up the Tools menu.
    newWindow->setMenu(findChild<QMenu*>("ToolsMenu"));
    WindowListToolbar->addWidget(newWindow);

    QMenu* toolbars = findChild<QMenu*>("ToolbarsMenu");
    QAction* customize = findChild<QAction*>("CustomizeItem");
    // The window list makes its own show/hide item, after the command table is built.
    toolbars->insertAction(customize, windowList_->ShowItem());
    customize->setVisible(false);
    // A right click on the standard, tools or window list toolbar pops up the Toolbars menu at the
    // cursor.
    for (QToolBar* t : {StdToolbar, ToolsToolbar, WindowListToolbar})
        t->setContextMenuPolicy(Qt::CustomContextMenu),
            connect(t, &QToolBar::customContextMenuRequested, this,
                    [toolbars](const QPoint&) { toolbars->exec(QCursor::pos()); });
}

void TfrmMain::CreateTrayIcon() {
    // Only where the desktop has a tray.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    TrayIcon = new QSystemTrayIcon(QApplication::windowIcon(), this);
    // The tray tooltip is cut to 127 characters.
    TrayIcon->setToolTip(QString(kAppTitle).left(127));
    TrayIcon->setContextMenu(TrayMenu);
    TrayMenu->setDefaultAction(findChild<QAction*>("TrayRestoreItem"));
    connect(TrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason r) {
                // Only a plain click restores the window; other activations are left to the
                // context menu.
                if (r == QSystemTrayIcon::Trigger) RestoreFromTray();
            });
}

// Looks for a sub-window whose windowKind is kind. If it finds one, it restores it from minimised,
// activates it and returns it. make is called only when no such window is open.
QMdiSubWindow* TfrmMain::ShowSingleWindow(const QString& kind,
                                          const std::function<QWidget*()>& make) {
    for (QMdiSubWindow* w : MDIClient->subWindowList()) {
        if (w->property("windowKind").toString() == kind) {
            if (w->isMinimized()) w->showNormal();
            MDIClient->setActiveSubWindow(w);
            return w;
        }
    }
    return ShowNewWindow(kind, make());
}

QMdiSubWindow* TfrmMain::ShowNewWindow(const QString& kind, QWidget* content) {
    QMdiSubWindow* w = MDIClient->addSubWindow(content);
    // Closing a sub-window deletes it along with its content; the kind property is what
    // ShowSingleWindow looks for.
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setProperty("windowKind", kind);
    if (ctx_.config.NewWndMaximize)
        w->showMaximized();
    else
        w->show();
    return w;
}

// There is a password when the session holds a non-empty current password.
bool TfrmMain::HasCataloguePassword() const { return !ctx_.session.currentPassword.isEmpty(); }

bool TfrmMain::CataloguePasswordPossible() const {
    return ctx_.dm.Store().Capabilities().passwordPossible;
}

void TfrmMain::UpdateSecurityMenu() {
    commands_->UpdateEnabled();
    // The disabled items say why when pointed at.
    const QString note = CataloguePasswordPossible() ? QString() : ServerPasswordNote();
    // When a password is possible, each item's tooltip is its own text; otherwise it is the server
    // note. The menu shows tooltips only in the second case.
    for (const char* name : {"SetPassItem", "ClearPassItem"})
        if (auto* a = findChild<QAction*>(name)) a->setToolTip(note.isEmpty() ? a->text() : note);
    if (auto* m = findChild<QMenu*>("SecurityMenu"))
        m->setToolTipsVisible(!CataloguePasswordPossible());
}

// Also runs after the preferences dialog closes; the tray and the float bar are checked for null
// because they may not exist.
void TfrmMain::ApplySettings() {
    dataPanel_->ApplySettings();
    if (TrayIcon) TrayIcon->setVisible(ctx_.config.UseTray);
    if (floatBar_) floatBar_->setVisible(ctx_.config.ShowFloatBar);
    FillAugmentsMenu();
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // FormShow runs once, on the first show only.
    if (firstShow_) {
        firstShow_ = false;
        FormShow();
    }
}

void TfrmMain::FormShow() {
    // Without a catalogue, the categories, tags, history and list are not loaded.
    if (!noCatalogue_) {
        browser_.AllCategories = AllCategoriesOf(ctx_.dm);
        actionPanel_->TagPanel()->Reload();
        browser_.PushHistory();
        dataPanel_->RefreshList();
    }
    ApplySettings();
    appearance_->FillWorkspaceList();
    windowList_->InitialShow();
    dataPanel_->SelectFirstRow();
    // The record keys work at once, without a click into the list first.
    dataPanel_->ListView()->setFocus();
    ctx_.prompter.releaseSplash();
    UpdateSecurityMenu();
    if (noCatalogue_) {
        // The close is put off until the show event has returned, and exiting_ stops it from being
        // turned into close-to-tray.
        exiting_ = true;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // When closing to the tray applies, a close hides the window instead; only paths that set
    // exiting_ end it.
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
    // Minimising hides the window into the tray only when MinToTray is set and the tray icon is
    // visible; the hide waits until the state change has been handled.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && ctx_.config.MinToTray &&
        TrayIcon && TrayIcon->isVisible())
        QTimer::singleShot(0, this, [this] { hide(); });
}

void TfrmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The data panel is checked because a resize may come before it exists.
    if (dataPanel_) dataPanel_->ResizeColumns();
}

void TfrmMain::RestoreFromTray() {
    // Out of the minimised state only: a maximised window stays maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

// The window is hidden while the catalogue dialog runs. On success the enrichment restarts, the
// list refreshes and every open record window is told; on failure the program closes.
void TfrmMain::SelectDBItemClick() {
    hide();
    // "Cancel" in the dialog opens the same catalogue again.
    if (ctx_.lifecycle.OpenCatalogue(-1, true)) {
        StartVolumeEnrichment();
        show();
        UpdateSecurityMenu();
        dataPanel_->RefreshList();
        for (QMdiSubWindow* sub : MDIClient->subWindowList())
            if (auto* record = qobject_cast<TfrmRecord*>(sub->widget())) record->CatalogueOpened();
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
    QCoreApplication::quit();
}

// A password change reopens the catalogue; if that reopen failed, the application quits. The
// security menu is updated either way.
void TfrmMain::EndAfterFailedReopen() {
    if (ctx_.lifecycle.ReopenFailed()) {
        exiting_ = true;
        QCoreApplication::quit();
    }
    UpdateSecurityMenu();
}

void TfrmMain::SetPassItemClick() {
    TfrmSetPass dlg(ctx_.lifecycle, ctx_.prompter, this);
    dlg.exec();
    EndAfterFailedReopen();
}

void TfrmMain::ClearPassItemClick() {
    ClearCataloguePassword(ctx_.lifecycle, ctx_.prompter);
    EndAfterFailedReopen();
}

void TfrmMain::ImportDBItemClick() {
    TfrmImportCatalog dlg(ctx_.dm, ctx_.prompter, nullptr, this);
    // Only an accepted import narrows the list to the last import; the history and the full
    // refresh happen even when it is cancelled.
    if (dlg.exec() == QDialog::Accepted) browser_.Filter.OnlyLastImported = true;
    browser_.PushHistory();
    FullRefresh();
}

void TfrmMain::BackupDBItemClick() {
    // Only a server catalogue reports progress: its records are read one by one. The window
    // comes with the first report, after the user has said yes to the backup.
    std::optional<TWorkProgress> progress;
    // The progress window is built on the first callback and closed only if it was built; each
    // callback returns Step's result to the backup.
    BackupDatabase(ctx_.config, ctx_.dm, ctx_.prompter, [&](qint64 done, qint64 total) {
        if (!progress)
            progress.emplace(this, "Writing the backup...", "Backup...", "BackupProgress");
        return progress->Step(done, total);
    });
    if (progress) progress->Close();
    dataPanel_->RefreshList();
}

void TfrmMain::RestoreDBItemClick() {
    // When the restore fails, the program closes.
    if (!RestoreDatabase(ctx_.config, ctx_.dm, ctx_.lifecycle, ctx_.prompter)) {
        exiting_ = true;
        close();
        return;
    }
    UpdateSecurityMenu();
    dataPanel_->RefreshList();
}

void TfrmMain::NotImplementedYet() {
    ctx_.prompter.message("not implemented yet, see future versions", QString(),
                          MsgIcon::Information);
}

void TfrmMain::CustomizeClick() {
    ctx_.prompter.message("See future versions.", QString(), MsgIcon::Information);
}

// Shows the action dock and switches it to the search page.
void TfrmMain::ShowSearchPage() {
    DockableActionPanel->show();
    actionPanel_->ShowPage(TActionPanel::SearchPage);
}

// The list and its filters.

void TfrmMain::RecheckItemClick() {
    {
        TfrmRecheck dlg(ctx_.dm, ctx_.config, ctx_.prompter, this, &ctx_.volumes);
        dlg.exec();
    }
    // The records recheck changed: row by row, or a whole refresh when they are many.
    dataPanel_->FollowCatalogue();
}

void TfrmMain::VolumesItemClick() {
    TfrmVolumes dlg(ctx_.dm.MainADOConnection, ctx_.volumes, ctx_.prompter, this);
    dlg.exec();
}

TfrmFOList* TfrmMain::FileOperationsWindow() {
    QMdiSubWindow* w = ShowSingleWindow("FileOperations", [this] {
        // Only one file operations window exists at a time; it gets the FTP jobs.
        return new TfrmFOList(ctx_.prompter, ctx_.config, nullptr, nullptr, &FtpJobs());
    });
    return qobject_cast<TfrmFOList*>(w->widget());
}

void TfrmMain::InfoSheetItemClick() {
    // The catalogue tables are reopened before the sheets read them.
    ctx_.dm.ReopenCatalogueTables();
    const QStringList folders = SheetTemplateFolders(ctx_.config.SheetTemplatesFolder,
                                                     ctx_.config.DefSheetTemplatesFolder(),
                                                     ctx_.config.SharedSheetTemplatesFolder());
    QModelIndexList rows = dataPanel_->ListView()->selectionModel()->selectedRows();
    // One info sheet window opens per selected row, in list order; with no selection, none opens.
    std::sort(rows.begin(), rows.end(),
              [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    for (const QModelIndex& row : rows) {
        auto* sheet = new TfrmInfoSheet(ctx_.dm, ctx_.config, ctx_.prompter, folders,
                                        row.data(TMainListModel::NumberRole).toString());
        sheet->ListSelection = [this] { return dataPanel_->SelectedRecordNumber(); };
        ShowNewWindow("InfoSheet", sheet);
    }
}

void TfrmMain::RecordItemClick() {
    // One record window at most; a new one follows the list's selection at once.
    ShowSingleWindow("Record", [this] {
        auto* record = new TfrmRecord(ctx_.config, ctx_.dm, ctx_.prompter);
        record->SelectedRecord = [this] { return dataPanel_->SelectedRecordNumber(); };
        // Only the applied record changed: the list follows it row by row.
        record->RefreshList = [this] { dataPanel_->FollowCatalogue(); };
        record->FollowSelection();
        return record;
    });
}

void TfrmMain::FullRefresh() {
    // Reloads the tags as well as the list.
    actionPanel_->TagPanel()->Reload();
    dataPanel_->RefreshList();
    update();
}

void TfrmMain::SetPhantom(PhantomMode mode) {
    browser_.SetPhantom(mode);
    dataPanel_->RefreshList();
}

void TfrmMain::OnlyLastImportedClick() {
    // The check mark was set from the state when the menu opened; the command inverts it.
    browser_.SetOnlyLastImported(!browser_.Filter.OnlyLastImported);
    // The check mark is set to the new state.
    findChild<QAction*>("OnlyLastImportedItem")->setChecked(browser_.Filter.OnlyLastImported);
    dataPanel_->RefreshList();
}

void TfrmMain::DateFilterClick() {
    // The action has already toggled its mark: it was unchecked before when it is checked now.
    QAction* item = findChild<QAction*>("DateFilterItem");
    if (item->isChecked()) {
        TfrmDateFilter dlg(this);
        if (dlg.exec() == QDialog::Accepted) {
            browser_.SetDateFilter(dlg.IsStart(), dlg.StartDate(), dlg.IsEnd(), dlg.EndDate());
            dataPanel_->RefreshList();
            return;
        }
    }
    // Cancelling the dialog, or unchecking the item, clears the date filter and the mark.
    browser_.ClearDateFilter();
    item->setChecked(false);
    dataPanel_->RefreshList();
}

void TfrmMain::SearchBtnClick() {
    // The list refreshes only when RunSearch returns true.
    if (browser_.RunSearch(actionPanel_->SearchText(), actionPanel_->SearchOptions()))
        dataPanel_->RefreshList();
}

void TfrmMain::ShowLastImported() {
    // The filter and the ticked tags are copied first, because ShowLastImported changes them.
    const TFilterState before = browser_.Filter;
    const QStringList ticked = browser_.TickedTags;
    browser_.ShowLastImported(ctx_.config.ImportCategory);
    // Already on the last import's view: only the import's records changed (the old
    // marks cleared, the new records), and the list follows them row by row.
    const bool sameView =
        before.OnlyLastImported && before.CatList == browser_.Filter.CatList && ticked.isEmpty();
    if (sameView)
        dataPanel_->FollowCatalogue();
    else
        dataPanel_->RefreshList();
}

}  // namespace pellmora
