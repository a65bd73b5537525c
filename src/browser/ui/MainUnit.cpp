/*
 * Builds and runs the main window: the constructor calls FormCreate, which creates the MDI area,
 * the docks, the menus and the toolbars in a fixed order, then loads the configuration, adds a
 * tray icon and opens the catalogue. The first showEvent runs FormShow once, which fills the list
 * and applies the settings, or closes the window when no catalogue is open. Menu actions are wired
 * to the *Click handlers, which call the services held in ctx_ and then refresh the list or the
 * security menu. The exiting_ flag separates a real exit from a close or minimise that only sends
 * the window to the tray. Sub-windows in the MDI area carry a "windowKind" property, so each kind
 * can be found again and shown only once.
 */
#include "browser/ui/MainUnit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDockWidget>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include "app/Prompter.h"
#include "browser/MainListModel.h"
#include "catalogue/BackupRestore.h"
#include "catalogue/ui/ImportUnit.h"
#include "catalogue/ui/SetPassUnit.h"
#include "shell/AppCore.h"

namespace pellmora {

namespace {

// The caption, kept scrambled in the program; the window shows the application title.
[[maybe_unused]] const char kScrambledCaption[] = "\x1f\x2d\x3a\x3c\x3a\x38\x3d\x2b";

}  // namespace

// The object name is set before FormCreate; all widgets are built and wired inside FormCreate.
TfrmMain::TfrmMain(TAppContext& ctx, QWidget* parent) : QMainWindow(parent), ctx_(ctx) {
    setObjectName("frmMain");
    FormCreate();
}

// Runs when the window is destroyed, not when it is closed; with close-to-tray a close only hides
// the window, so the settings are saved here.
TfrmMain::~TfrmMain() {
    // Shutdown: the configuration is written last, after the window's own state.
    if (TrayIcon) TrayIcon->hide();
    ctx_.config.Save();
}

// The flag is set in FormCreate when the catalogue fails to open; FormShow then closes the window.
bool TfrmMain::NoCatalogue() const { return ctx_.noCatalogue; }

void TfrmMain::FormCreate() {
    // b. the frame, its panels and lists
    MDIClient = new QMdiArea(this);
    MDIClient->setObjectName("MDIClient");
    setCentralWidget(MDIClient);
    // The window is centred on the primary screen after resizing; for a 1920x1040 available area
    // the centre is (959,519) and rect() gives (398,272), so it moves to (561,247).
    setMinimumSize(620, 460);
    resize(797, 545);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Order matters: the View menu takes the docks' toggle actions, and the toolbars find menu
    // actions by object name and use Menus and ToolbarsMenu.
    CreateDocks();
    CreateMenus();
    CreateToolbars();

    // e. configuration
    ctx_.config.Load();
    // f. caption
    setWindowTitle(kAppTitle);

    // g. tray icon, where the desktop has a tray
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        // Created only when the desktop has a tray; TrayMenu already exists because CreateMenus
        // ran earlier.
        TrayIcon = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_DriveCDIcon), this);
        TrayIcon->setToolTip(kAppTitle);
        TrayIcon->setContextMenu(TrayMenu);
        connect(TrayIcon, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason r) {
                    // Only a single-click activation restores the window; a double click or a
                    // context-menu request does nothing here.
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

// Creates four docks, with data and description on the left and actions and preview on the right;
// dock nesting lets docks that share an area be split side by side.
void TfrmMain::CreateDocks() {
    setDockNestingEnabled(true);
    const auto dock = [this](const char* name, const QString& title, Qt::DockWidgetArea area) {
        auto* d = new QDockWidget(title, this);
        d->setObjectName(name);
        addDockWidget(area, d);
        return d;
    };
    DockableDataPanel = dock("DockableDataPanel", "DataBase", Qt::LeftDockWidgetArea);
    DockableDiscPanel = dock("DockableDiscPanel", "Description", Qt::LeftDockWidgetArea);
    DockableActionPanel = dock("DockableActionPanel", "Actions", Qt::RightDockWidgetArea);
    DockableViewPanel = dock("DockableViewPanel", "Preview", Qt::RightDockWidgetArea);
    CreateDataPanel();
    DescTree = new QTreeWidget;
    DescTree->setObjectName("DescTree");
    DescTree->setHeaderHidden(true);
    DockableDiscPanel->setWidget(DescTree);
    auto* preview = new QLabel;
    preview->setObjectName("PreviewArea");
    preview->setAlignment(Qt::AlignCenter);
    preview->setStyleSheet("background: black;");
    DockableViewPanel->setWidget(preview);
    // The preview dock starts hidden, so it appears only through View > Preview (Shift+W) or other
    // code that shows it.
    DockableViewPanel->hide();
    CreateActionPanel();
    // Sets the starting widths of the left and right columns to 320 and 180 pixels.
    resizeDocks({DockableDataPanel, DockableActionPanel}, {320, 180}, Qt::Horizontal);
}

// Adds a menu action with an object name, so that findChild can locate it later, as CreateToolbars
// does; an empty key sequence leaves the action without a shortcut.
QAction* TfrmMain::command(QMenu* menu, const char* name, const QString& caption,
                           const QKeySequence& shortcut, bool enabled) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    // Commands whose windows are not part of this build stay visible and disabled.
    a->setEnabled(enabled);
    return a;
}

void TfrmMain::CreateMenus() {
    Menus = new QMenuBar(this);
    Menus->setObjectName("MainMenu");
    const auto menu = [this](const char* name, const QString& title) {
        QMenu* m = Menus->addMenu(title);
        m->setObjectName(name);
        return m;
    };
    FileMenu = menu("FileMenu", "&File");
    SelectDBItem = command(FileMenu, "SelectDBItem", "Select Database...", {}, true);
    FileMenu->addSeparator();
    command(FileMenu, "ImportFileItem", "&Import file...", QKeySequence("Ctrl+I"));
    command(FileMenu, "ImportFolderItem", "Import &folder content...", QKeySequence("Ctrl+F"));
    ImportCDItem = command(FileMenu, "ImportCDItem", "Import Compact &Disk...",
                           QKeySequence("Ctrl+Shift+I"), true);
    FileMenu->addSeparator();
    command(FileMenu, "OpenItem", "Open in default player", QKeySequence("Ctrl+O"));
    OperationsMenu = FileMenu->addMenu("&Operations");
    OperationsMenu->setObjectName("OperationsMenu");
    OperationsMenu->menuAction()->setEnabled(false);
    command(FileMenu, "GSpotItem", "GSpot Codec Information");
    FileMenu->addSeparator();
    command(FileMenu, "DevCenterItem", "Dev Center...");
    DebugItem = command(FileMenu, "DebugItem", "Debug");
    ExitItem = command(FileMenu, "ExitItem", "E&xit", QKeySequence("Alt+X"), true);

    ViewMenu = menu("ViewMenu", "&View");
    // Each dock's own toggleViewAction is used, so the check mark always follows the dock's real
    // visibility, whether it is changed from the menu or by closing the dock.
    const struct {
        QDockWidget* dock;
        const char* caption;
        const char* keys;
    } panels[] = {{DockableDataPanel, "&Database", ""},
                  {DockableActionPanel, "&Actions", "Shift+A"},
                  {DockableDiscPanel, "Description", ""},
                  {DockableViewPanel, "Preview", "Shift+W"}};
    for (const auto& p : panels) {
        QAction* a = p.dock->toggleViewAction();
        a->setText(p.caption);
        // An empty keys string has a zero first character, which means the action gets no
        // shortcut.
        if (*p.keys) a->setShortcut(QKeySequence(p.keys));
        ViewMenu->addAction(a);
    }
    // The shortcut is Shift plus the backquote key.
    command(ViewMenu, "ToggleAllItem", "Toogle all", QKeySequence(Qt::SHIFT | Qt::Key_QuoteLeft));
    ToolbarsMenu = ViewMenu->addMenu("Toolbars");
    ToolbarsMenu->setObjectName("ToolbarsMenu");

    DataMenu = menu("DataMenu", "&Data");
    command(DataMenu, "RecordItem", "Record...");
    SearchInDBItem =
        command(DataMenu, "SearchInDBItem", "Search in database", QKeySequence("F3"), true);
    command(DataMenu, "CheckAliasesItem", "Check &Aliases...", QKeySequence("Ctrl+Shift+A"));
    ImportDBItem = command(DataMenu, "ImportDBItem", "&Import DataBase...", {}, true);
    QMenu* exportMenu = DataMenu->addMenu("&Export");
    exportMenu->setObjectName("ExportMenu");
    command(exportMenu, "ExportHtmlItem", "&HTML file");
    command(exportMenu, "ExportFilteredItem", "&HTML file (only filtered)");
    command(exportMenu, "InfoSheetItem", "&Info Sheet");
    DataMenu->addSeparator();
    command(DataMenu, "RecheckItem", "Recheck records...");
    command(DataMenu, "StatisticsItem", "Statistics...");
    command(DataMenu, "InformationItem", "Information...");
    SecurityMenu = DataMenu->addMenu("&Security");
    SecurityMenu->setObjectName("SecurityMenu");
    SetPassItem = command(SecurityMenu, "SetPassItem", "Set password...", {}, true);
    ClearPassItem = command(SecurityMenu, "ClearPassItem", "Clear password", {}, true);
    BackupMenu = DataMenu->addMenu("&Backup");
    BackupMenu->setObjectName("BackupMenu");
    BackupDBItem = command(BackupMenu, "BackupDBItem", "Backup Database", {}, true);
    RestoreDBItem = command(BackupMenu, "RestoreDBItem", "Restore Database", {}, true);
    DataMenu->addSeparator();
    RefreshItem = command(DataMenu, "RefreshItem", "&Refresh", QKeySequence("Ctrl+R"), true);

    FilterMenu = menu("FilterMenu", "&Filter");
    ShowAllItem = command(FilterMenu, "ShowAllItem", "Show all", {}, true);
    OnlyLastImportedItem =
        command(FilterMenu, "OnlyLastImportedItem", "Only last imported", {}, true);
    OnlyLastImportedItem->setCheckable(true);
    DateFilterItem = command(FilterMenu, "DateFilterItem", "Date filter", {}, true);
    DateFilterItem->setCheckable(true);
    PhantomMenu = FilterMenu->addMenu("PHANTOM");
    PhantomMenu->setObjectName("PhantomMenu");
    // A QActionGroup is exclusive by default, so checking one PHANTOM mode unchecks the other two.
    auto* phantoms = new QActionGroup(this);
    PhantomDontShowItem =
        command(PhantomMenu, "PhantomDontShowItem", "Don't show PHANTOM records", {}, true);
    PhantomOnlyItem =
        command(PhantomMenu, "PhantomOnlyItem", "Show only PHANTOM records", {}, true);
    PhantomAlsoItem =
        command(PhantomMenu, "PhantomAlsoItem", "Show also PHANTOM records", {}, true);
    for (QAction* a : {PhantomDontShowItem, PhantomOnlyItem, PhantomAlsoItem}) {
        a->setCheckable(true);
        phantoms->addAction(a);
    }

    ToolsMenu = menu("ToolsMenu", "&Tools");
    QMenu* augments = ToolsMenu->addMenu("&Augments");
    augments->setObjectName("AugmentsMenu");
    command(ToolsMenu, "NewPlayListItem", "New &PlayList", QKeySequence("F6"));
    command(ToolsMenu, "NewBrowserItem", "New &Browser", QKeySequence("F7"));
    command(ToolsMenu, "NewFtpClientItem", "New &FTP Client", QKeySequence("F8"));
    command(ToolsMenu, "FileOperationsItem", "File &operations...");
    command(ToolsMenu, "CodecListItem", "&Codec list...");

    ConfigMenu = menu("ConfigMenu", "&Config");
    command(ConfigMenu, "SaveWorkspaceItem", "Save as new workspace");
    command(ConfigMenu, "DeleteWorkspaceItem", "Delete current workspace");
    QMenu* workspaces = ConfigMenu->addMenu("WorkSpace");
    workspaces->setObjectName("WorkSpaceMenu");
    command(ConfigMenu, "SaveAppearanceItem", "Save appearance");
    ConfigMenu->addSeparator();
    command(ConfigMenu, "PreferencesItem", "&Preferences", QKeySequence("Ctrl+P"));

    WindowMenu = menu("WindowMenu", "&Window");
    QAction* cycle =
        command(WindowMenu, "CycleItem", "Cycle &windows", QKeySequence("Ctrl+End"), true);
    WindowMenu->addSeparator();
    QAction* cascade = command(WindowMenu, "CascadeItem", "&Cascade", {}, true);
    QAction* tileH = command(WindowMenu, "TileHItem", "Tile &Horizontally", {}, true);
    QAction* tileV = command(WindowMenu, "TileVItem", "Tile &Vertically", {}, true);
    QAction* arrange = command(WindowMenu, "ArrangeItem", "&Arrange Icons", {}, true);
    QAction* minimizeAll = command(WindowMenu, "MinimizeAllItem", "&Minimize All", {}, true);
    connect(cycle, &QAction::triggered, MDIClient, &QMdiArea::activateNextSubWindow);
    connect(cascade, &QAction::triggered, MDIClient, &QMdiArea::cascadeSubWindows);
    connect(arrange, &QAction::triggered, MDIClient, &QMdiArea::tileSubWindows);
    connect(tileH, &QAction::triggered, this, [this] {
        // Side by side, one above the other.
        const QList<QMdiSubWindow*> wins = MDIClient->subWindowList();
        // The viewport height is split evenly; with 3 windows in 600 pixels, h is 200 and they sit
        // at y = 0, 200 and 400. Integer division leaves any remainder unused below the last
        // window, and an empty list gives 0 without dividing.
        const int h = wins.isEmpty() ? 0 : MDIClient->viewport()->height() / int(wins.size());
        for (int i = 0; i < wins.size(); ++i)
            wins[i]->setGeometry(0, i * h, MDIClient->viewport()->width(), h);
    });
    connect(tileV, &QAction::triggered, this, [this] {
        const QList<QMdiSubWindow*> wins = MDIClient->subWindowList();
        // Same split across the width; 4 windows in 810 pixels get 202 each, at x = 0, 202, 404
        // and 606.
        const int w = wins.isEmpty() ? 0 : MDIClient->viewport()->width() / int(wins.size());
        for (int i = 0; i < wins.size(); ++i)
            wins[i]->setGeometry(i * w, 0, w, MDIClient->viewport()->height());
    });
    connect(minimizeAll, &QAction::triggered, this, [this] {
        for (QMdiSubWindow* w : MDIClient->subWindowList()) w->showMinimized();
    });
    // The window list is rebuilt each time the menu opens, so it always matches the current
    // sub-windows.
    connect(WindowMenu, &QMenu::aboutToShow, this, [this] {
        // The window list follows the fixed items.
        for (QAction* a : WindowMenu->actions())
            if (a->property("windowItem").toBool()) WindowMenu->removeAction(a), a->deleteLater();
        for (QMdiSubWindow* w : MDIClient->subWindowList()) {
            QAction* a = WindowMenu->addAction(w->windowTitle());
            a->setProperty("windowItem", true);
            // The sub-window is the connection's context, so the connection ends when that window
            // is destroyed.
            connect(a, &QAction::triggered, w, [this, w] { MDIClient->setActiveSubWindow(w); });
        }
    });

    HelpMenu = menu("HelpMenu", "?");
    command(HelpMenu, "HomepageItem", "Visit homepage");
    command(HelpMenu, "CheckUpdatesItem", "Check updates...");
    command(HelpMenu, "AboutItem", "About...");

    // Built here so that FormCreate can attach it to the tray icon; it exists even when no tray is
    // available.
    TrayMenu = new QMenu(this);
    TrayMenu->setObjectName("TrayMenu");
    TrayRestoreItem = TrayMenu->addAction("&Restore");
    TrayExitItem = TrayMenu->addAction("E&xit");

    connect(SelectDBItem, &QAction::triggered, this, [this] { SelectDBItemClick(); });
    connect(ImportCDItem, &QAction::triggered, this, [this] {
        ctx_.prompter.message("not implemented yet, see future versions", QString(),
                              MsgIcon::Information);
    });
    connect(ExitItem, &QAction::triggered, this, [this] { ExitItemClick(); });
    connect(SearchInDBItem, &QAction::triggered, this, [this] {
        // The action dock is shown first, so the page it switches to can be seen.
        DockableActionPanel->show();
        ShowActionPage(4);
    });
    connect(ImportDBItem, &QAction::triggered, this, [this] { ImportDBItemClick(); });
    connect(RefreshItem, &QAction::triggered, this, [this] { FullRefresh(); });
    connect(SetPassItem, &QAction::triggered, this, [this] { SetPassItemClick(); });
    connect(ClearPassItem, &QAction::triggered, this, [this] { ClearPassItemClick(); });
    connect(SecurityMenu, &QMenu::aboutToShow, this, [this] { UpdateSecurityMenu(); });
    connect(BackupDBItem, &QAction::triggered, this, [this] { BackupDBItemClick(); });
    connect(RestoreDBItem, &QAction::triggered, this, [this] { RestoreDBItemClick(); });
    connect(ShowAllItem, &QAction::triggered, this, [this] { ShowAllClick(); });
    connect(OnlyLastImportedItem, &QAction::triggered, this, [this] { OnlyLastImportedClick(); });
    connect(DateFilterItem, &QAction::triggered, this, [this] { DateFilterClick(); });
    connect(FilterMenu, &QMenu::aboutToShow, this,
            [this] { OnlyLastImportedItem->setChecked(browser_.Filter.OnlyLastImported); });
    // The three radio items are re-checked from the filter's current mode on every opening, for
    // the same reason.
    connect(PhantomMenu, &QMenu::aboutToShow, this, [this] {
        const PhantomMode m = PhantomModeOf(browser_.Filter);
        PhantomDontShowItem->setChecked(m == PhantomMode::DontShow);
        PhantomOnlyItem->setChecked(m == PhantomMode::ShowOnly);
        PhantomAlsoItem->setChecked(m == PhantomMode::ShowAlso);
    });
    // Each connection captures its own mode by value, so every item sets its own mode and then
    // refreshes the list.
    const auto phantom = [this](QAction* a, PhantomMode m) {
        connect(a, &QAction::triggered, this, [this, m] {
            browser_.SetPhantom(m);
            RefreshList();
        });
    };
    phantom(PhantomDontShowItem, PhantomMode::DontShow);
    phantom(PhantomOnlyItem, PhantomMode::ShowOnly);
    phantom(PhantomAlsoItem, PhantomMode::ShowAlso);
    connect(TrayRestoreItem, &QAction::triggered, this, [this] { RestoreFromTray(); });
    connect(TrayExitItem, &QAction::triggered, this, [this] { TrayExitItemClick(); });
    // Sets the starting state of Clear password before the menu is ever opened.
    UpdateSecurityMenu();
}

void TfrmMain::CreateToolbars() {
    const auto bar = [this](const char* name, const QString& title, Qt::ToolBarArea area) {
        auto* t = new QToolBar(title, this);
        t->setObjectName(name);
        addToolBar(area, t);
        return t;
    };
    // The menu bar lives in a toolbar of its own, so that it can be hidden and moved.
    MenuBar = bar("MenuBar", "Menu bar", Qt::TopToolBarArea);
    // The menu bar is placed as a widget inside this toolbar instead of being installed with
    // setMenuBar.
    MenuBar->addWidget(Menus);
    QAction* detach = MenuBar->addAction("Detach");
    detach->setObjectName("DetachItem");
    detach->setEnabled(false);

    StdToolbar = bar("StdToolbar", "Standart", Qt::TopToolBarArea);
    // Adds a toolbar button that forwards its trigger to the matching menu action; the enabled
    // state is copied only once, here. A null action gives a disabled button with no connection.
    const auto same = [](QToolBar* t, const QString& caption, QAction* as) {
        QAction* a = t->addAction(caption);
        a->setEnabled(as ? as->isEnabled() : false);
        if (as) QObject::connect(a, &QAction::triggered, as, &QAction::trigger);
        return a;
    };
    // Returns null when no action has that name, and same then makes a disabled button.
    const auto find = [this](const char* name) { return findChild<QAction*>(name); };
    same(StdToolbar, "DevCenter", find("DevCenterItem"));
    same(StdToolbar, "Execute", find("OpenItem"));
    same(StdToolbar, "Search", SearchInDBItem);
    same(StdToolbar, "Import folder", find("ImportFolderItem"));
    same(StdToolbar, "Check Aliases", find("CheckAliasesItem"));
    same(StdToolbar, "Refresh", RefreshItem);
    same(StdToolbar, "Export", nullptr);

    ToolsToolbar = bar("ToolsToolbar", "Tools", Qt::TopToolBarArea);
    same(ToolsToolbar, "Augments", nullptr);
    same(ToolsToolbar, "PlayList", find("NewPlayListItem"));
    same(ToolsToolbar, "Browser", find("NewBrowserItem"));
    same(ToolsToolbar, "FTP Client", find("NewFtpClientItem"));
    same(ToolsToolbar, "File operations", find("FileOperationsItem"));

    WorkSpaceToolbar = bar("WorkSpaceToolbar", "WorkSpace", Qt::TopToolBarArea);
    TinyMenuToolbar = bar("TinyMenuToolbar", "TinyMenu", Qt::TopToolBarArea);
    // One button whose popup holds the same eight top-level menu objects, so the whole menu can be
    // reached from a small toolbar.
    auto* tiny = new QToolButton;
    tiny->setText("Menu");
    tiny->setPopupMode(QToolButton::InstantPopup);
    auto* tinyMenu = new QMenu(tiny);
    for (QMenu* m :
         {FileMenu, ViewMenu, DataMenu, FilterMenu, ToolsMenu, ConfigMenu, WindowMenu, HelpMenu})
        tinyMenu->addMenu(m);
    tiny->setMenu(tinyMenu);
    TinyMenuToolbar->addWidget(tiny);
    // The tiny menu, style and workspace toolbars start hidden; each can be shown from View >
    // Toolbars.
    TinyMenuToolbar->hide();
    StyleToolbar = bar("StyleToolbar", "Style", Qt::TopToolBarArea);
    StyleToolbar->hide();
    WorkSpaceToolbar->hide();

    WindowListToolbar = bar("WindowListToolbar", "Window list", Qt::BottomToolBarArea);
    same(WindowListToolbar, "Attach", nullptr);
    auto* newWindow = new QToolButton;
    newWindow->setText("New");
    newWindow->setPopupMode(QToolButton::InstantPopup);
    // The New button pops up the Tools menu itself, so its items are shared with the menu bar.
    newWindow->setMenu(ToolsMenu);
    WindowListToolbar->addWidget(newWindow);

    const struct {
        QToolBar* toolbar;
        const char* caption;
        const char* keys;
    } toggles[] = {{MenuBar, "&Menu bar", "Ctrl+M"}, {TinyMenuToolbar, "TinyMenu", ""},
                   {StdToolbar, "Standart", ""},     {ToolsToolbar, "Tools", ""},
                   {StyleToolbar, "Style", ""},      {WorkSpaceToolbar, "WorkSpace", ""}};
    for (const auto& t : toggles) {
        QAction* a = t.toolbar->toggleViewAction();
        a->setText(t.caption);
        if (*t.keys) a->setShortcut(QKeySequence(t.keys));
        ToolbarsMenu->addAction(a);
        addAction(a);  // the shortcut works while the menu bar is hidden
    }
    // The window-list toggle goes only into the menu; it has no shortcut and is not added to the
    // window.
    QAction* windowList = WindowListToolbar->toggleViewAction();
    windowList->setText("Window list");
    ToolbarsMenu->addAction(windowList);
    CustomizeItem = command(ToolbarsMenu, "CustomizeItem", "Customize...", {}, true);
    // The Customize item exists and is wired, but stays hidden.
    CustomizeItem->setVisible(false);
    connect(CustomizeItem, &QAction::triggered, this, [this] {
        ctx_.prompter.message("See future versions.", QString(), MsgIcon::Information);
    });
    // A right-click on any of these three toolbars opens the Toolbars menu at the cursor.
    for (QToolBar* t : {StdToolbar, ToolsToolbar, WindowListToolbar})
        t->setContextMenuPolicy(Qt::CustomContextMenu),
            connect(t, &QToolBar::customContextMenuRequested, this,
                    [this](const QPoint&) { ToolbarsMenu->exec(QCursor::pos()); });
}

// Looks for an existing sub-window with the same kind; if one is found it is restored when
// minimised, activated and returned, and make is never called. Otherwise make builds new content
// for ShowNewWindow.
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

// Delete-on-close removes a closed window from subWindowList, so the next ShowSingleWindow for
// that kind builds a new one.
QMdiSubWindow* TfrmMain::ShowNewWindow(const QString& kind, QWidget* content) {
    QMdiSubWindow* w = MDIClient->addSubWindow(content);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setProperty("windowKind", kind);
    // The NewWndMaximize setting decides whether each new sub-window opens maximised or at its
    // normal size.
    if (ctx_.config.NewWndMaximize)
        w->showMaximized();
    else
        w->show();
    return w;
}

// Clear password is enabled only while the session holds a non-empty password; this runs at
// start-up, whenever the Security menu opens and after each password or catalogue change.
void TfrmMain::UpdateSecurityMenu() {
    ClearPassItem->setEnabled(!ctx_.session.currentPassword.isEmpty());
}

// Both the list view and the list popup may be null, so each is checked before its settings are
// applied; the tray icon's visibility follows UseTray.
void TfrmMain::ApplySettings() {
    if (MainListView)
        MainListView->viewport()->setCursor(ctx_.config.HandCursorInList ? Qt::PointingHandCursor
                                                                         : Qt::ArrowCursor);
    if (TrayIcon) TrayIcon->setVisible(ctx_.config.UseTray);
    QFont font(ctx_.config.List_Font_Name, ctx_.config.List_Font_Size);
    const int style = ctx_.config.List_Font_Style;
    // The font style is a set of bit flags, so several can apply at once, for example bold
    // together with underline.
    font.setBold(style & fsBold);
    font.setItalic(style & fsItalic);
    font.setUnderline(style & fsUnderline);
    font.setStrikeOut(style & fsStrikeOut);
    if (MainListView) {
        MainListView->setFont(font);
        QPalette pal = MainListView->palette();
        // A Windows colour value is 0x00BBGGRR.
        const int c = ctx_.config.List_Font_Color;
        // Example: c = 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
        pal.setColor(QPalette::Text, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
        MainListView->setPalette(pal);
    }
    if (ListPopup) {
        const char* names[] = {"PopupEditItem", "PopupOpenItem", "PopupPreviewItem"};
        // Values 1 and 2 keep their index, and any other value maps to 0, so exactly one of the
        // three popup items is made bold; for example, 2 bolds PopupPreviewItem.
        const int chosen = ctx_.config.DblClickAction == 1   ? 1
                           : ctx_.config.DblClickAction == 2 ? 2
                                                             : 0;
        for (int i = 0; i < 3; ++i)
            if (QAction* a = ListPopup->findChild<QAction*>(names[i])) {
                QFont f = a->font();
                f.setBold(i == chosen);
                a->setFont(f);
            }
    }
}

void TfrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // The flag is cleared before FormShow runs, so showing the window again later, for example
    // from the tray, does not repeat it.
    if (firstShow_) {
        firstShow_ = false;
        FormShow();
    }
}

// The list is filled before ApplySettings and before the first row is selected, so the font,
// colours and current row apply to the loaded rows. Without a catalogue, exiting_ is set so the
// close is not sent to the tray, and the timer runs close only after the show has finished.
void TfrmMain::FormShow() {
    if (!ctx_.noCatalogue) {
        browser_.AllCategories = AllCategoriesOf(ctx_.dm);
        browser_.PushHistory();
        RefreshList();
    }
    ApplySettings();
    if (model_ && model_->rowCount() > 0) MainListView->setCurrentIndex(model_->index(0, 0));
    ctx_.prompter.releaseSplash();
    UpdateSecurityMenu();
    if (ctx_.noCatalogue) {
        exiting_ = true;
        QTimer::singleShot(0, this, [this] { close(); });
    }
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    // With CloseToTray set, a close that is not an exit is ignored and the window is minimised and
    // hidden; each exit path sets exiting_ first so that it gets past this check.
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
    // Hiding is moved to a zero-delay timer, so it runs after the state change has been handled;
    // it needs MinToTray and a visible tray icon, so the window can always be restored.
    if (event->type() == QEvent::WindowStateChange && isMinimized() && ctx_.config.MinToTray &&
        TrayIcon && TrayIcon->isVisible())
        QTimer::singleShot(0, this, [this] { hide(); });
}

// Returns the window from minimised or hidden to its normal state and brings it to the front with
// focus.
void TfrmMain::RestoreFromTray() {
    showNormal();
    raise();
    activateWindow();
}

void TfrmMain::SelectDBItemClick() {
    // The window stays hidden while another catalogue is chosen; on success it comes back with a
    // refreshed list and security menu, and on failure the application closes for good.
    hide();
    if (ctx_.lifecycle.OpenCatalogue(-1)) {
        show();
        UpdateSecurityMenu();
        RefreshList();
    } else {
        exiting_ = true;
        close();
    }
}

// Setting exiting_ makes closeEvent accept the close instead of sending the window to the tray.
void TfrmMain::ExitItemClick() {
    exiting_ = true;
    close();
}

void TfrmMain::TrayExitItemClick() {
    exiting_ = true;
    // Quits the application directly, without going through the window's close.
    QCoreApplication::quit();
}

// When reopening the catalogue failed, the application quits; in every case the security menu is
// updated to the new password state.
void TfrmMain::EndAfterFailedReopen() {
    if (ctx_.lifecycle.ReopenFailed()) {
        exiting_ = true;
        QCoreApplication::quit();
    }
    UpdateSecurityMenu();
}

void TfrmMain::SetPassItemClick() {
    TfrmSetPass dlg(ctx_.lifecycle, ctx_.prompter, this);
    // The dialog is modal; the check after it runs once the dialog closes.
    dlg.exec();
    EndAfterFailedReopen();
}

void TfrmMain::ClearPassItemClick() {
    ClearCataloguePassword(ctx_.lifecycle, ctx_.prompter);
    EndAfterFailedReopen();
}

void TfrmMain::ImportDBItemClick() {
    TfrmImportCatalog dlg(ctx_.dm, ctx_.prompter, nullptr, this);
    // Only an accepted import turns on the last-imported filter, so the refresh shows just the new
    // records; the history push and the full refresh run in every case.
    if (dlg.exec() == QDialog::Accepted) browser_.Filter.OnlyLastImported = true;
    browser_.PushHistory();
    FullRefresh();
}

void TfrmMain::BackupDBItemClick() {
    BackupDatabase(ctx_.config, ctx_.dm, ctx_.prompter);
    // The list is refreshed after the backup.
    RefreshList();
}

void TfrmMain::RestoreDBItemClick() {
    // A failed restore closes the application, with exiting_ set so the close is not sent to the
    // tray.
    if (!RestoreDatabase(ctx_.config, ctx_.dm, ctx_.lifecycle, ctx_.prompter)) {
        exiting_ = true;
        close();
        return;
    }
    UpdateSecurityMenu();
    RefreshList();
}

}  // namespace pellmora
