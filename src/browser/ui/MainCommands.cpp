/*
 * Describes each command of the main window in one table and turns it into Qt objects: menu items,
 * submenus, separators, toolbar buttons, drop-down buttons and action panel links. Each row says
 * where it goes: a menu, a toolbar with an order number, an action panel section with an order
 * number, or a button. BuildAll builds the rows in a fixed order (buttons, menus, toolbars, links)
 * and records what each row produced in built_ at the row's own index. UpdateEnabled then asks
 * each row's predicate and handler whether to enable all that was built for it. Handlers hold the
 * main window by reference, so it must outlive the actions they serve.
 */
#include "browser/ui/MainCommands.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStandardPaths>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>

#include "browser/BrowserState.h"
#include "browser/ui/ActionPanel.h"
#include "browser/ui/MainUnit.h"
#include "records/ui/RecordActions.h"

namespace pellmora {

// Order in the table matters: a row whose menu is a submenu must follow the row that makes that
// submenu, and items land in their menu in table order. records wraps a TRecordActions member so
// that w.Records() is looked up each time the handler runs, not when the table is made.
std::vector<TCommand> MainCommandTable(TfrmMain& w) {
    using C = TCommand;
    const auto sep = [](const char* menu) { return C{.kind = C::Separator, .menu = menu}; };
    const auto sub = [](const char* name, const char* menu, const char* caption) {
        return C{.kind = C::Submenu, .name = name, .menu = menu, .caption = caption};
    };
    // Shared predicate for the commands that act on the list's selected rows.
    const auto selected = [&w] { return w.HasSelectedRows(); };
    const auto records = [&w](void (TRecordActions::*handler)()) {
        return [&w, handler] { (w.Records().*handler)(); };
    };
    using R = TRecordActions;
    const auto phantom = [&w](PhantomMode m) { return [&w, m] { w.SetPhantom(m); }; };
    // Items of the Toolbars menu that show or hide a toolbar by name. windowKeys makes BuildMenus
    // add them to the window too, which is how the menu bar's own shortcut keeps working once the
    // bar is hidden.
    const auto toolbarToggle = [](const char* toolbar, const char* caption, const char* keys = "") {
        return C{.menu = "ToolbarsMenu",
                 .caption = caption,
                 .keys = keys,
                 .windowKeys = true,
                 .shows = toolbar};
    };
    // Rows without a handler, such as DevCenterItem or StatisticsItem, are still built but stay
    // disabled, because IsEnabled asks for a handler on every row that is not a submenu.
    return {
        sub("FileMenu", "MainMenu", "&File"),
        {.name = "SelectDBItem",
         .menu = "FileMenu",
         .caption = "Select Database...",
         .icon = "document-open",
         .handler = [&w] { w.SelectDBItemClick(); }},
        sep("FileMenu"),
        {.name = "ImportFileItem",
         .menu = "FileMenu",
         .caption = "&Import file...",
         .keys = "Ctrl+I",
         .icon = "list-add",
         .link = {"Import", "Add file to database", 0},
         .handler = records(&R::ImportFileClick)},
        {.name = "ImportFolderItem",
         .menu = "FileMenu",
         .caption = "Import &folder content...",
         .keys = "Ctrl+F",
         .icon = "folder",
         .toolbar = {"StdToolbar", "Import folder", 3},
         .link = {"Import", "Import folder content", 1},
         .handler = [&w] { w.ImportFolderItemClick(); }},
        {.name = "ImportCDItem",
         .menu = "FileMenu",
         .caption = "Import Compact &Disk...",
         .keys = "Ctrl+Shift+I",
         .icon = "media-optical",
         .link = {"Import", "Import Compact Disk", 2},
         .handler = [&w] { w.NotImplementedYet(); }},
        sep("FileMenu"),
        {.name = "OpenItem",
         .menu = "FileMenu",
         .caption = "Open in default player",
         .keys = "Ctrl+O",
         .icon = "media-playback-start",
         .toolbar = {"StdToolbar", "Execute", 1},
         .link = {"Actions", "Open in associated player", 1},
         .handler = records(&R::OpenClick)},
        // Filled by the record commands.
        {.kind = C::Submenu,
         .name = "OperationsMenu",
         .menu = "FileMenu",
         .caption = "&Operations",
         .enabled = selected},
        {.name = "GSpotItem",
         .menu = "FileMenu",
         .caption = "GSpot Codec Information",
         .icon = "dialog-information",
         .link = {"Actions", "GSpot Codec Information", 0},
         .handler = records(&R::CodecInfoClick)},
        sep("FileMenu"),
        {.name = "DevCenterItem",
         .menu = "FileMenu",
         .caption = "Dev Center...",
         .icon = "applications-engineering",
         .toolbar = {"StdToolbar", "DevCenter", 0}},
        {.name = "DebugItem", .menu = "FileMenu", .caption = "Debug"},
        {.name = "ExitItem",
         .menu = "FileMenu",
         .caption = "E&xit",
         .keys = "Alt+X",
         .icon = "application-exit",
         .handler = [&w] { w.ExitItemClick(); }},

        sub("ViewMenu", "MainMenu", "&View"),
        {.menu = "ViewMenu", .caption = "&Database", .shows = "DockableDataPanel"},
        {.menu = "ViewMenu",
         .caption = "&Actions",
         .keys = "Shift+A",
         .shows = "DockableActionPanel"},
        {.menu = "ViewMenu", .caption = "Description", .shows = "DockableDiscPanel"},
        {.menu = "ViewMenu", .caption = "Preview", .keys = "Shift+W", .shows = "DockableViewPanel"},
        {.name = "ToggleAllItem",
         .menu = "ViewMenu",
         .caption = "Toogle all",
         .keys = "Shift+`",
         .handler = [&w] { w.ToggleAllClick(); }},
        sub("ToolbarsMenu", "ViewMenu", "Toolbars"),
        // The shortcut works while the menu bar is hidden.
        toolbarToggle("MenuBar", "&Menu bar", "Ctrl+M"),
        toolbarToggle("TinyMenuToolbar", "TinyMenu"),
        toolbarToggle("StdToolbar", "Standart"),
        toolbarToggle("ToolsToolbar", "Tools"),
        toolbarToggle("StyleToolbar", "Style"),
        toolbarToggle("WorkSpaceToolbar", "WorkSpace"),
        {.name = "CustomizeItem",
         .menu = "ToolbarsMenu",
         .caption = "Customize...",
         .icon = "preferences-desktop",
         .handler = [&w] { w.CustomizeClick(); }},

        sub("DataMenu", "MainMenu", "&Data"),
        {.name = "RecordItem", .menu = "DataMenu", .caption = "Record...", .icon = "document-new"},
        {.name = "SearchInDBItem",
         .menu = "DataMenu",
         .caption = "Search in database",
         .keys = "F3",
         .icon = "edit-find",
         .toolbar = {"StdToolbar", "Search", 2},
         .handler = [&w] { w.ShowSearchPage(); }},
        {.name = "CheckAliasesItem",
         .menu = "DataMenu",
         .caption = "Check &Aliases...",
         .keys = "Ctrl+Shift+A",
         .icon = "tools-check-spelling",
         .toolbar = {"StdToolbar", "Check Aliases", 4},
         .link = {"Import", "Check aliases", 3},
         .handler = [&w] { w.CheckAliasesItemClick(); }},
        {.name = "ImportDBItem",
         .menu = "DataMenu",
         .caption = "&Import DataBase...",
         .icon = "document-revert",
         .handler = [&w] { w.ImportDBItemClick(); }},
        sub("ExportMenu", "DataMenu", "&Export"),
        {.name = "ExportHtmlItem",
         .menu = "ExportMenu",
         .caption = "&HTML file",
         .icon = "text-html",
         .link = {"Export", "Export list to HTML", 0}},
        {.name = "ExportFilteredItem",
         .menu = "ExportMenu",
         .caption = "&HTML file (only filtered)",
         .icon = "text-html",
         .link = {"Export", "Export filtered list to HTML", 1}},
        {.name = "InfoSheetItem",
         .menu = "ExportMenu",
         .caption = "&Info Sheet",
         .icon = "x-office-document",
         .link = {"Export", "Show Info Sheet", 2}},
        sep("DataMenu"),
        {.name = "RecheckItem",
         .menu = "DataMenu",
         .caption = "Recheck records...",
         .handler = [&w] { w.RecheckItemClick(); }},
        {.name = "StatisticsItem",
         .menu = "DataMenu",
         .caption = "Statistics...",
         .icon = "x-office-spreadsheet"},
        {.name = "InformationItem",
         .menu = "DataMenu",
         .caption = "Information...",
         .icon = "document-properties"},
        sub("SecurityMenu", "DataMenu", "&Security"),
        {.name = "SetPassItem",
         .menu = "SecurityMenu",
         .caption = "Set password...",
         .icon = "dialog-password",
         .handler = [&w] { w.SetPassItemClick(); }},
        {.name = "ClearPassItem",
         .menu = "SecurityMenu",
         .caption = "Clear password",
         .icon = "edit-clear",
         .enabled = [&w] { return w.HasCataloguePassword(); },
         .handler = [&w] { w.ClearPassItemClick(); }},
        sub("BackupMenu", "DataMenu", "&Backup"),
        {.name = "BackupDBItem",
         .menu = "BackupMenu",
         .caption = "Backup Database",
         .icon = "document-save-as",
         .handler = [&w] { w.BackupDBItemClick(); }},
        {.name = "RestoreDBItem",
         .menu = "BackupMenu",
         .caption = "Restore Database",
         .icon = "document-revert",
         .handler = [&w] { w.RestoreDBItemClick(); }},
        sep("DataMenu"),
        {.name = "RefreshItem",
         .menu = "DataMenu",
         .caption = "&Refresh",
         .keys = "Ctrl+R",
         .icon = "view-refresh",
         .toolbar = {"StdToolbar", "Refresh", 5},
         .handler = [&w] { w.FullRefresh(); }},

        sub("FilterMenu", "MainMenu", "&Filter"),
        {.name = "ShowAllItem",
         .menu = "FilterMenu",
         .caption = "Show all",
         .handler = [&w] { w.ShowAllClick(); }},
        {.name = "OnlyLastImportedItem",
         .menu = "FilterMenu",
         .caption = "Only last imported",
         .checkable = true,
         .handler = [&w] { w.OnlyLastImportedClick(); }},
        {.name = "DateFilterItem",
         .menu = "FilterMenu",
         .caption = "Date filter",
         .checkable = true,
         .handler = [&w] { w.DateFilterClick(); }},
        sub("PhantomMenu", "FilterMenu", "PHANTOM"),
        {.name = "PhantomDontShowItem",
         .menu = "PhantomMenu",
         .caption = "Don't show PHANTOM records",
         .checkable = true,
         .group = "PhantomGroup",
         .handler = phantom(PhantomMode::DontShow)},
        {.name = "PhantomOnlyItem",
         .menu = "PhantomMenu",
         .caption = "Show only PHANTOM records",
         .checkable = true,
         .group = "PhantomGroup",
         .handler = phantom(PhantomMode::ShowOnly)},
        {.name = "PhantomAlsoItem",
         .menu = "PhantomMenu",
         .caption = "Show also PHANTOM records",
         .checkable = true,
         .group = "PhantomGroup",
         .handler = phantom(PhantomMode::ShowAlso)},

        sub("ToolsMenu", "MainMenu", "&Tools"),
        sub("AugmentsMenu", "ToolsMenu", "&Augments"),
        {.name = "NewPlayListItem",
         .menu = "ToolsMenu",
         .caption = "New &PlayList",
         .keys = "F6",
         .icon = "multimedia-player",
         .toolbar = {"ToolsToolbar", "PlayList", 1}},
        {.name = "NewBrowserItem",
         .menu = "ToolsMenu",
         .caption = "New &Browser",
         .keys = "F7",
         .icon = "web-browser",
         .toolbar = {"ToolsToolbar", "Browser", 2}},
        {.name = "NewFtpClientItem",
         .menu = "ToolsMenu",
         .caption = "New &FTP Client",
         .keys = "F8",
         .icon = "network-transmit-receive",
         .toolbar = {"ToolsToolbar", "FTP Client", 3}},
        {.name = "FileOperationsItem",
         .menu = "ToolsMenu",
         .caption = "File &operations...",
         .icon = "system-file-manager",
         .toolbar = {"ToolsToolbar", "File operations", 4},
         .handler = [&w] { w.FileOperationsWindow(); }},
        {.name = "CodecListItem", .menu = "ToolsMenu", .caption = "&Codec list..."},

        sub("ConfigMenu", "MainMenu", "&Config"),
        {.name = "SaveWorkspaceItem",
         .menu = "ConfigMenu",
         .caption = "Save as new workspace",
         .handler = [&w] { w.SaveAsNewWorkspaceClick(); }},
        {.name = "DeleteWorkspaceItem",
         .menu = "ConfigMenu",
         .caption = "Delete current workspace",
         .handler = [&w] { w.DeleteWorkspaceClick(); }},
        sub("WorkSpaceMenu", "ConfigMenu", "WorkSpace"),
        {.name = "SaveAppearanceItem",
         .menu = "ConfigMenu",
         .caption = "Save appearance",
         .handler = [&w] { w.SaveAppearanceClick(); }},
        sep("ConfigMenu"),
        {.name = "PreferencesItem",
         .menu = "ConfigMenu",
         .caption = "&Preferences",
         .keys = "Ctrl+P",
         .icon = "preferences-system"},

        sub("WindowMenu", "MainMenu", "&Window"),
        {.name = "CycleItem",
         .menu = "WindowMenu",
         .caption = "Cycle &windows",
         .keys = "Ctrl+End",
         .handler = [&w] { w.CycleWindows(); }},
        sep("WindowMenu"),
        {.name = "CascadeItem",
         .menu = "WindowMenu",
         .caption = "&Cascade",
         .handler = [&w] { w.CascadeWindows(); }},
        {.name = "TileHItem",
         .menu = "WindowMenu",
         .caption = "Tile &Horizontally",
         .handler = [&w] { w.TileHorizontally(); }},
        {.name = "TileVItem",
         .menu = "WindowMenu",
         .caption = "Tile &Vertically",
         .handler = [&w] { w.TileVertically(); }},
        {.name = "ArrangeItem",
         .menu = "WindowMenu",
         .caption = "&Arrange Icons",
         .handler = [&w] { w.ArrangeWindows(); }},
        {.name = "MinimizeAllItem",
         .menu = "WindowMenu",
         .caption = "&Minimize All",
         .handler = [&w] { w.MinimizeAllWindows(); }},

        sub("HelpMenu", "MainMenu", "?"),
        {.name = "HomepageItem",
         .menu = "HelpMenu",
         .caption = "Visit homepage",
         .icon = "go-home"},
        {.name = "CheckUpdatesItem",
         .menu = "HelpMenu",
         .caption = "Check updates...",
         .icon = "software-update-available"},
        {.name = "AboutItem", .menu = "HelpMenu", .caption = "About...", .icon = "help-about"},

        // The list's popup menu; its keys work while the list has the focus.
        {.name = "PopupOpenItem",
         .menu = "ListPopup",
         .caption = "Open",
         .icon = "media-playback-start",
         .enabled = selected,
         .handler = records(&R::OpenClick)},
        {.name = "PopupPreviewItem",
         .menu = "ListPopup",
         .caption = "Preview",
         .enabled = selected,
         .handler = [&w] { w.PreviewItemClick(); }},
        {.name = "PopupRenameItem",
         .menu = "ListPopup",
         .caption = "Rename",
         .keys = "F2",
         .keysOn = "MainListView",
         .enabled = selected,
         .handler = records(&R::RenameClick)},
        {.name = "PopupEditItem",
         .menu = "ListPopup",
         .caption = "Edit record(s)...",
         .keys = "F4",
         .icon = "document-properties",
         .toolbar = {"DataBaseToolbar", "Edit...", 1},
         .keysOn = "MainListView",
         .enabled = selected,
         .handler = records(&R::EditClick)},
        {.name = "PopupDeleteItem",
         .menu = "ListPopup",
         .caption = "Delete record(s)",
         .keys = "Del",
         .icon = "edit-delete",
         .toolbar = {"DataBaseToolbar", "Delete", 2},
         .keysOn = "MainListView",
         .enabled = selected,
         .handler = records(&R::DeleteClick)},
        {.name = "PopupCopyItem",
         .menu = "ListPopup",
         .caption = "Copy titles",
         .keys = "Ctrl+C",
         .icon = "edit-copy",
         .keysOn = "MainListView",
         .enabled = selected,
         .handler = records(&R::CopyTitlesClick)},
        {.name = "PopupRefreshItem",
         .menu = "ListPopup",
         .caption = "Refresh",
         .keys = "F5",
         .icon = "view-refresh",
         .keysOn = "MainListView",
         .handler = [&w] { w.RefreshList(); }},
        {.name = "PopupSelectAllItem",
         .menu = "ListPopup",
         .caption = "Select All",
         .keys = "Ctrl+A",
         .icon = "edit-select-all",
         .keysOn = "MainListView",
         .handler = records(&R::SelectAllClick)},
        {.name = "PopupInvertItem",
         .menu = "ListPopup",
         .caption = "Invert selection",
         .handler = records(&R::InvertClick)},
        {.kind = C::Separator, .name = "PopupRatingSeparator", .menu = "ListPopup"},
        {.kind = C::Submenu,
         .name = "PopupRatingItem",
         .menu = "ListPopup",
         .caption = "Set rating",
         .submenu = [&w] { return w.Records().RatingMenu; }},
        {.kind = C::Submenu,
         .name = "PopupGenreItem",
         .menu = "ListPopup",
         .caption = "Set genre",
         .submenu = [&w] { return w.Records().GenreMenu; }},
        {.kind = C::Submenu,
         .name = "PopupCategoryItem",
         .menu = "ListPopup",
         .caption = "Set category",
         .submenu = [&w] { return w.Records().CategoryMenu; }},
        {.kind = C::Submenu,
         .name = "PopupOperationsItem",
         .menu = "ListPopup",
         .caption = "Operations",
         .submenu = [&w] { return w.findChild<QMenu*>("OperationsMenu"); },
         .enabled = selected},
        {.menu = "ListPopup", .caption = "Selected -> Playlist"},
        {.menu = "ListPopup", .caption = "Selected -> HTML list"},
        // Filled by the tag menus as they open.
        sub("PopupTagsMenu", "ListPopup", "Tags"),
        sub("PopupAttachTagMenu", "ListPopup", "Attach tag"),
        sub("PopupRemoveTagMenu", "ListPopup", "Remove tag"),

        // Toolbar buttons of their own.
        {.name = "AddItem",
         .hint = "Add blank/file/folder",
         .toolbar = {"DataBaseToolbar", "Add...", 0},
         .handler = records(&R::AddClick)},
        {.toolbar = {"StdToolbar", "Export", 6}},
        {.toolbar = {"ToolsToolbar", "Augments", 0}},
        {.name = "AttachItem",
         .hint = "Attach to menu",
         .toolbar = {"WindowListToolbar", "Attach", 0},
         .handler = [&w] { w.AttachWindowList(true); }},
        {.name = "DetachItem",
         .hint = "Detach from menu",
         .toolbar = {"MenuBar", "Detach", 0},
         .handler = [&w] { w.AttachWindowList(false); }},
        {.name = "SaveWorkspaceBtn",
         .hint = "Save current workspace layout",
         .toolbar = {"WorkSpaceToolbar", "Save", 0},
         .handler = [&w] { w.SaveWorkspaceClick(); }},
        {.name = "XPStyleBtn",
         .hint = "Toggle Windows XP styles",
         .toolbar = {"StyleToolbar", "XP Style", 0},
         .checkable = true,
         .handler = [&w] { w.XPStyleClick(); }},

        {.name = "TrayRestoreItem",
         .menu = "TrayMenu",
         .caption = "&Restore",
         .handler = [&w] { w.RestoreFromTray(); }},
        {.name = "TrayExitItem",
         .menu = "TrayMenu",
         .caption = "E&xit",
         .icon = "application-exit",
         .handler = [&w] { w.TrayExitItemClick(); }},
    };
}

// Submenus have no handler, so only their predicate counts, and one without a predicate is always
// enabled. Other rows need a handler and, if they have a predicate, a true result: ImportCDItem is
// enabled, StatisticsItem is not.
bool TMainCommands::IsEnabled(const TCommand& c) {
    if (c.kind == TCommand::Submenu) return !c.enabled || c.enabled();
    return c.handler && (!c.enabled || c.enabled());
}

void TMainCommands::Build(QMainWindow& window, TActionPanel& actionPanel) {
    BuildAll(window, &actionPanel);
}

// Without an action panel no links are built; everything else is built under the given widget.
void TMainCommands::Build(QWidget& panel) { BuildAll(panel, nullptr); }

void TMainCommands::BuildAll(QWidget& root, TActionPanel* actionPanel) {
    // Icons come from the desktop's theme; a bare machine still has the theme that
    // make deps installs, so the program looks the same everywhere.
    if (QIcon::fallbackThemeName() != kIconFallbackTheme)
        QIcon::setFallbackThemeName(kIconFallbackTheme);
    // Without a desktop (no platform theme) neither the theme nor the system's icon
    // folders are known: the fallback becomes the theme, looked up where XDG keeps icons.
    QStringList searchPaths = QIcon::themeSearchPaths();
    // Each XDG data folder's icons directory is appended only if missing, so the paths already
    // known keep their priority.
    for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                        "icons", QStandardPaths::LocateDirectory))
        if (!searchPaths.contains(dir)) searchPaths << dir;
    QIcon::setThemeSearchPaths(searchPaths);
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(kIconFallbackTheme);
    // One empty slot per row, replacing any entries from an earlier build, so slot i always
    // belongs to rows_[i].
    built_.assign(rows_.size(), {});
    // Buttons first, so later rows can fill their menus. Menus before toolbars, so a row with both
    // keeps its name on the menu item. UpdateEnabled runs once at the end, so the first state
    // matches the predicates.
    BuildButtons();
    BuildMenus(root);
    BuildToolbars(root);
    if (actionPanel) BuildLinks(*actionPanel);
    UpdateEnabled();
}

// Drop-down buttons and their menus come first: rows after them fill the menus.
void TMainCommands::BuildButtons() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TCommand& c = rows_[i];
        // An empty button name means no button; only the first character is tested.
        if (!*c.button) continue;
        // Made without a parent; BuildToolbars later inserts it into its toolbar.
        auto* b = new QToolButton;
        b->setObjectName(c.button);
        auto* menu = new QMenu(b);
        // A submenu row's menu takes the row's name, any other row's takes its popup name; later
        // rows find the menu by that name through FindMenu.
        menu->setObjectName(c.kind == TCommand::Submenu ? c.name : c.popup);
        // A submenu row gives a plain drop-down that opens at once. Any other row gets a default
        // action that runs the handler, with the menu behind the arrow.
        if (c.kind == TCommand::Submenu) {
            b->setText(c.toolbar.caption);
            b->setPopupMode(QToolButton::InstantPopup);
        } else {
            auto* a = new QAction(c.toolbar.caption, b);
            if (*c.hint) a->setToolTip(c.hint);
            if (*c.icon) a->setIcon(QIcon::fromTheme(c.icon));
            if (c.handler) QObject::connect(a, &QAction::triggered, a, [h = c.handler] { h(); });
            b->setDefaultAction(a);
            b->setPopupMode(QToolButton::MenuButtonPopup);
            // Recorded so UpdateEnabled can enable the button's action with the row.
            built_[i].actions << a;
        }
        b->setMenu(menu);
        // Kept apart because an unparented button's menu is not under the root yet, so findChild
        // could not reach it.
        buttonMenus_ << menu;
        built_[i].button = b;
    }
}

// Button menus are checked first; otherwise any QMenu below the root with the name, or null. For
// "MainMenu" this gives null, as that is a QMenuBar.
QMenu* TMainCommands::FindMenu(QWidget& root, const QString& name) const {
    for (QMenu* m : buttonMenus_)
        if (m->objectName() == name) return m;
    return root.findChild<QMenu*>(name);
}

// Groups are found or made as direct children of the root by name, so each row naming the same
// group joins one QActionGroup. Its default exclusive mode makes the PHANTOM items act as one
// choice.
void TMainCommands::JoinGroup(QWidget& root, const TCommand& c, QAction* a) {
    if (!*c.group) return;
    auto* group = root.findChild<QActionGroup*>(c.group, Qt::FindDirectChildrenOnly);
    if (!group) {
        group = new QActionGroup(&root);
        group->setObjectName(c.group);
    }
    group->addAction(a);
}

void TMainCommands::BuildMenus(QWidget& root) {
    auto* bar = root.findChild<QMenuBar*>("MainMenu");
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TCommand& c = rows_[i];
        if (!*c.menu) continue;
        QMenu* menu = FindMenu(root, c.menu);
        // A submenu supplied by a provider is placed into the parent menu as it is; the provider
        // runs now. PopupOperationsItem gets the OperationsMenu that an earlier row of this same
        // pass has made.
        if (c.kind == TCommand::Submenu && c.submenu) {
            QAction* a = menu->addMenu(c.submenu());
            if (*c.name) a->setObjectName(c.name);
            built_[i].actions << a;
            continue;
        }
        if (c.kind == TCommand::Submenu) {
            QMenu* sub =
                QString(c.menu) == "MainMenu" ? bar->addMenu(c.caption) : menu->addMenu(c.caption);
            sub->setObjectName(c.name);
            // The submenu's own action is recorded, so the whole submenu can be disabled at once,
            // as OperationsMenu is without a selection.
            built_[i].actions << sub->menuAction();
            continue;
        }
        Q_ASSERT_X(menu, c.menu, "a command's menu must exist before the commands are built");
        if (c.kind == TCommand::Separator) {
            QAction* s = menu->addSeparator();
            if (*c.name) s->setObjectName(c.name);
            continue;
        }
        if (*c.shows) {
            // A dock's or toolbar's own show/hide item; it follows the widget by itself.
            QAction* a = nullptr;
            if (auto* dock = root.findChild<QDockWidget*>(c.shows))
                a = dock->toggleViewAction();
            else if (auto* toolbar = root.findChild<QToolBar*>(c.shows))
                a = toolbar->toggleViewAction();
            Q_ASSERT_X(a, c.shows, "a show/hide item needs its dock or toolbar");
            // The caption replaces the title text on the dock's or toolbar's own toggle action.
            a->setText(c.caption);
            if (*c.keys) a->setShortcut(QKeySequence(c.keys));
            menu->addAction(a);
            if (c.windowKeys || *c.keys) root.addAction(a);
            continue;
        }
        QAction* a = menu->addAction(c.caption);
        a->setObjectName(c.name);
        if (*c.keys) a->setShortcut(QKeySequence(c.keys));
        if (*c.hint) a->setStatusTip(c.hint), a->setToolTip(c.hint);
        if (*c.icon) a->setIcon(QIcon::fromTheme(c.icon));
        // Any row in a group is made checkable, whether or not checkable is set.
        a->setCheckable(c.checkable || *c.group);
        JoinGroup(root, c, a);
        if (c.handler) QObject::connect(a, &QAction::triggered, a, [h = c.handler] { h(); });
        // The action is added to the named widget with a widget shortcut, so F2, Del or Ctrl+C
        // fire only while that widget has the focus. When the widget is missing the action is not
        // added to the root either.
        if (*c.keysOn) {
            if (auto* on = root.findChild<QWidget*>(c.keysOn)) {
                on->addAction(a);
                a->setShortcutContext(Qt::WidgetShortcut);
            }
        }
        // Menu keys work wherever the focus is in the window, as long as it is active,
        // not only while their menu can be reached.
        if (c.windowKeys || (*c.keys && !*c.keysOn)) root.addAction(a);
        // Recorded for UpdateEnabled; separators and dock or toolbar toggles are not recorded.
        built_[i].actions << a;
    }
}

void TMainCommands::BuildToolbars(QWidget& root) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (*rows_[i].toolbar.where) order.push_back(i);
    // Rows are taken in ascending order number across all toolbars; stable_sort keeps table order
    // for equal numbers. On StdToolbar that gives DevCenter 0, Execute 1, Search 2, Import folder
    // 3, Check Aliases 4, Refresh 5, Export 6.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return rows_[a].toolbar.order < rows_[b].toolbar.order;
    });
    // Everything this pass inserts, so a marker this table has just made is not taken as a place
    // left by another table.
    QList<QAction*> mine;
    for (std::size_t i : order) {
        const TCommand& c = rows_[i];
        auto* bar = root.findChild<QToolBar*>(c.toolbar.where);
        Q_ASSERT_X(bar, c.toolbar.where, "a command's toolbar must exist before the build");
        // A toolbar that holds another table's buttons marks where this table's go.
        QAction* place = nullptr;
        // The last foreign marker wins. With none, place stays null and each insert call appends
        // at the end.
        for (QAction* x : bar->actions())
            if (x->objectName() == kCommandPlace && !mine.contains(x)) place = x;
        if (c.kind == TCommand::Separator) {
            QAction* s = bar->insertSeparator(place);
            if (*c.name) s->setObjectName(c.name);
            // A separator named as the marker stays invisible and only keeps a position.
            if (QString(c.name) == kCommandPlace) s->setVisible(false);
            mine << s;
            continue;
        }
        if (QToolButton* b = built_[i].button) {
            // The drop-down button goes in as a widget; its default action was recorded when it
            // was made.
            mine << bar->insertWidget(place, b);
            continue;
        }
        // A new action beside any menu item, so its caption can differ; it runs the same handler
        // and shares the menu item's enabled state through built_.
        auto* a = new QAction(c.toolbar.caption, bar);
        bar->insertAction(place, a);
        mine << a;
        // The menu item, when there is one, carries the command's name.
        if (!*c.menu) a->setObjectName(c.name);
        if (*c.hint) a->setToolTip(c.hint);
        if (*c.icon) a->setIcon(QIcon::fromTheme(c.icon));
        if (c.handler) QObject::connect(a, &QAction::triggered, a, [h = c.handler] { h(); });
        built_[i].actions << a;
    }
}

void TMainCommands::BuildLinks(TActionPanel& actionPanel) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (*rows_[i].link.where) order.push_back(i);
    // Links sort by order across all sections, as toolbar rows do. In Import that gives Add file
    // 0, Import folder 1, Import Compact Disk 2, Check aliases 3.
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return rows_[a].link.order < rows_[b].link.order;
    });
    for (std::size_t i : order) {
        const TCommand& c = rows_[i];
        QLabel* l = actionPanel.AddLink(c.link.where, c.link.caption);
        // A link without a handler does nothing when clicked, and UpdateEnabled disables it, as it
        // does the Export links.
        if (c.handler) QObject::connect(l, &QLabel::linkActivated, l, [h = c.handler] { h(); });
        built_[i].links << l;
    }
}

// Separators are skipped. All that was built for a row (menu and toolbar actions, a button's
// action, links) gets the same state. The state changes only when this runs, so a new selection is
// reflected only after another call.
void TMainCommands::UpdateEnabled() {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].kind == TCommand::Separator) continue;
        const bool on = IsEnabled(rows_[i]);
        for (QAction* a : built_[i].actions)
            if (a) a->setEnabled(on);
        for (QLabel* l : built_[i].links)
            if (l) l->setEnabled(on);
    }
}

}  // namespace pellmora
