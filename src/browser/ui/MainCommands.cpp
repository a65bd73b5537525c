#include "browser/ui/MainCommands.h"

#include <QAction>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <algorithm>

#include "browser/BrowserState.h"
#include "browser/ui/ActionPanel.h"
#include "browser/ui/MainUnit.h"

namespace pellmora {

std::vector<TCommand> MainCommandTable(TfrmMain& w) {
    using C = TCommand;
    const auto sep = [](const char* menu) { return C{.kind = C::Separator, .menu = menu}; };
    const auto sub = [](const char* name, const char* menu, const char* caption) {
        return C{.kind = C::Submenu, .name = name, .menu = menu, .caption = caption};
    };
    const auto never = [] { return false; };
    const auto phantom = [&w](PhantomMode m) { return [&w, m] { w.SetPhantom(m); }; };
    return {
        sub("FileMenu", "MainMenu", "&File"),
        {.name = "SelectDBItem",
         .menu = "FileMenu",
         .caption = "Select Database...",
         .handler = [&w] { w.SelectDBItemClick(); }},
        sep("FileMenu"),
        {.name = "ImportFileItem",
         .menu = "FileMenu",
         .caption = "&Import file...",
         .keys = "Ctrl+I",
         .link = {"Import", "Add file to database", 0}},
        {.name = "ImportFolderItem",
         .menu = "FileMenu",
         .caption = "Import &folder content...",
         .keys = "Ctrl+F",
         .toolbar = {"StdToolbar", "Import folder", 3},
         .link = {"Import", "Import folder content", 1}},
        {.name = "ImportCDItem",
         .menu = "FileMenu",
         .caption = "Import Compact &Disk...",
         .keys = "Ctrl+Shift+I",
         .link = {"Import", "Import Compact Disk", 2},
         .handler = [&w] { w.NotImplementedYet(); }},
        sep("FileMenu"),
        {.name = "OpenItem",
         .menu = "FileMenu",
         .caption = "Open in default player",
         .keys = "Ctrl+O",
         .toolbar = {"StdToolbar", "Execute", 1},
         .link = {"Actions", "Open in associated player", 1}},
        // Its commands come with the file operations.
        {.kind = C::Submenu,
         .name = "OperationsMenu",
         .menu = "FileMenu",
         .caption = "&Operations",
         .enabled = never},
        {.name = "GSpotItem",
         .menu = "FileMenu",
         .caption = "GSpot Codec Information",
         .link = {"Actions", "GSpot Codec Information", 0}},
        sep("FileMenu"),
        {.name = "DevCenterItem",
         .menu = "FileMenu",
         .caption = "Dev Center...",
         .toolbar = {"StdToolbar", "DevCenter", 0}},
        {.name = "DebugItem", .menu = "FileMenu", .caption = "Debug"},
        {.name = "ExitItem",
         .menu = "FileMenu",
         .caption = "E&xit",
         .keys = "Alt+X",
         .handler = [&w] { w.ExitItemClick(); }},

        sub("ViewMenu", "MainMenu", "&View"),
        {.name = "ToggleAllItem", .menu = "ViewMenu", .caption = "Toogle all", .keys = "Shift+`"},
        sub("ToolbarsMenu", "ViewMenu", "Toolbars"),
        {.name = "CustomizeItem",
         .menu = "ToolbarsMenu",
         .caption = "Customize...",
         .handler = [&w] { w.CustomizeClick(); }},

        sub("DataMenu", "MainMenu", "&Data"),
        {.name = "RecordItem", .menu = "DataMenu", .caption = "Record..."},
        {.name = "SearchInDBItem",
         .menu = "DataMenu",
         .caption = "Search in database",
         .keys = "F3",
         .toolbar = {"StdToolbar", "Search", 2},
         .handler = [&w] { w.ShowSearchPage(); }},
        {.name = "CheckAliasesItem",
         .menu = "DataMenu",
         .caption = "Check &Aliases...",
         .keys = "Ctrl+Shift+A",
         .toolbar = {"StdToolbar", "Check Aliases", 4},
         .link = {"Import", "Check aliases", 3}},
        {.name = "ImportDBItem",
         .menu = "DataMenu",
         .caption = "&Import DataBase...",
         .handler = [&w] { w.ImportDBItemClick(); }},
        sub("ExportMenu", "DataMenu", "&Export"),
        {.name = "ExportHtmlItem",
         .menu = "ExportMenu",
         .caption = "&HTML file",
         .link = {"Export", "Export list to HTML", 0}},
        {.name = "ExportFilteredItem",
         .menu = "ExportMenu",
         .caption = "&HTML file (only filtered)",
         .link = {"Export", "Export filtered list to HTML", 1}},
        {.name = "InfoSheetItem",
         .menu = "ExportMenu",
         .caption = "&Info Sheet",
         .link = {"Export", "Show Info Sheet", 2}},
        sep("DataMenu"),
        {.name = "RecheckItem",
         .menu = "DataMenu",
         .caption = "Recheck records...",
         .handler = [&w] { w.RecheckItemClick(); }},
        {.name = "StatisticsItem", .menu = "DataMenu", .caption = "Statistics..."},
        {.name = "InformationItem", .menu = "DataMenu", .caption = "Information..."},
        sub("SecurityMenu", "DataMenu", "&Security"),
        {.name = "SetPassItem",
         .menu = "SecurityMenu",
         .caption = "Set password...",
         .handler = [&w] { w.SetPassItemClick(); }},
        {.name = "ClearPassItem",
         .menu = "SecurityMenu",
         .caption = "Clear password",
         .enabled = [&w] { return w.HasCataloguePassword(); },
         .handler = [&w] { w.ClearPassItemClick(); }},
        sub("BackupMenu", "DataMenu", "&Backup"),
        {.name = "BackupDBItem",
         .menu = "BackupMenu",
         .caption = "Backup Database",
         .handler = [&w] { w.BackupDBItemClick(); }},
        {.name = "RestoreDBItem",
         .menu = "BackupMenu",
         .caption = "Restore Database",
         .handler = [&w] { w.RestoreDBItemClick(); }},
        sep("DataMenu"),
        {.name = "RefreshItem",
         .menu = "DataMenu",
         .caption = "&Refresh",
         .keys = "Ctrl+R",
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
         .handler = phantom(PhantomMode::DontShow)},
        {.name = "PhantomOnlyItem",
         .menu = "PhantomMenu",
         .caption = "Show only PHANTOM records",
         .checkable = true,
         .handler = phantom(PhantomMode::ShowOnly)},
        {.name = "PhantomAlsoItem",
         .menu = "PhantomMenu",
         .caption = "Show also PHANTOM records",
         .checkable = true,
         .handler = phantom(PhantomMode::ShowAlso)},

        sub("ToolsMenu", "MainMenu", "&Tools"),
        sub("AugmentsMenu", "ToolsMenu", "&Augments"),
        {.name = "NewPlayListItem",
         .menu = "ToolsMenu",
         .caption = "New &PlayList",
         .keys = "F6",
         .toolbar = {"ToolsToolbar", "PlayList", 1}},
        {.name = "NewBrowserItem",
         .menu = "ToolsMenu",
         .caption = "New &Browser",
         .keys = "F7",
         .toolbar = {"ToolsToolbar", "Browser", 2}},
        {.name = "NewFtpClientItem",
         .menu = "ToolsMenu",
         .caption = "New &FTP Client",
         .keys = "F8",
         .toolbar = {"ToolsToolbar", "FTP Client", 3}},
        {.name = "FileOperationsItem",
         .menu = "ToolsMenu",
         .caption = "File &operations...",
         .toolbar = {"ToolsToolbar", "File operations", 4},
         .handler = [&w] { w.FileOperationsWindow(); }},
        {.name = "CodecListItem", .menu = "ToolsMenu", .caption = "&Codec list..."},

        sub("ConfigMenu", "MainMenu", "&Config"),
        {.name = "SaveWorkspaceItem", .menu = "ConfigMenu", .caption = "Save as new workspace"},
        {.name = "DeleteWorkspaceItem",
         .menu = "ConfigMenu",
         .caption = "Delete current workspace"},
        sub("WorkSpaceMenu", "ConfigMenu", "WorkSpace"),
        {.name = "SaveAppearanceItem", .menu = "ConfigMenu", .caption = "Save appearance"},
        sep("ConfigMenu"),
        {.name = "PreferencesItem",
         .menu = "ConfigMenu",
         .caption = "&Preferences",
         .keys = "Ctrl+P"},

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
        {.name = "HomepageItem", .menu = "HelpMenu", .caption = "Visit homepage"},
        {.name = "CheckUpdatesItem", .menu = "HelpMenu", .caption = "Check updates..."},
        {.name = "AboutItem", .menu = "HelpMenu", .caption = "About..."},

        // The list's popup menu; its keys work while the list has the focus.
        {.name = "PopupOpenItem", .menu = "ListPopup", .caption = "Open"},
        {.name = "PopupPreviewItem",
         .menu = "ListPopup",
         .caption = "Preview",
         .handler = [&w] { w.PreviewItemClick(); }},
        {.name = "PopupRenameItem", .menu = "ListPopup", .caption = "Rename", .keys = "F2"},
        {.name = "PopupEditItem",
         .menu = "ListPopup",
         .caption = "Edit record(s)...",
         .keys = "F4"},
        {.name = "PopupDeleteItem",
         .menu = "ListPopup",
         .caption = "Delete record(s)",
         .keys = "Del"},
        {.name = "PopupCopyItem", .menu = "ListPopup", .caption = "Copy titles", .keys = "Ctrl+C"},
        {.name = "PopupRefreshItem",
         .menu = "ListPopup",
         .caption = "Refresh",
         .keys = "F5",
         .keysOn = "MainListView",
         .handler = [&w] { w.RefreshList(); }},
        {.name = "PopupSelectAllItem",
         .menu = "ListPopup",
         .caption = "Select All",
         .keys = "Ctrl+A",
         .keysOn = "MainListView",
         .handler = [&w] { w.SelectAllRows(); }},
        {.name = "PopupInvertItem",
         .menu = "ListPopup",
         .caption = "Invert selection",
         .handler = [&w] { w.InvertSelection(); }},
        {.menu = "ListPopup", .caption = "Set rating"},
        {.menu = "ListPopup", .caption = "Set genre"},
        {.menu = "ListPopup", .caption = "Set category"},
        {.menu = "ListPopup", .caption = "Operations"},
        {.menu = "ListPopup", .caption = "Selected -> Playlist"},
        {.menu = "ListPopup", .caption = "Selected -> HTML list"},
        // Filled by the tag menus as they open.
        sub("PopupTagsMenu", "ListPopup", "Tags"),
        sub("PopupAttachTagMenu", "ListPopup", "Attach tag"),
        sub("PopupRemoveTagMenu", "ListPopup", "Remove tag"),

        // Toolbar buttons of their own.
        {.toolbar = {"StdToolbar", "Export", 6}},
        {.toolbar = {"ToolsToolbar", "Augments", 0}},
        {.toolbar = {"WindowListToolbar", "Attach", 0}},
        {.name = "DetachItem", .toolbar = {"MenuBar", "Detach", 0}},

        {.name = "TrayRestoreItem",
         .menu = "TrayMenu",
         .caption = "&Restore",
         .handler = [&w] { w.RestoreFromTray(); }},
        {.name = "TrayExitItem",
         .menu = "TrayMenu",
         .caption = "E&xit",
         .handler = [&w] { w.TrayExitItemClick(); }},
    };
}

bool TMainCommands::IsEnabled(const TCommand& c) {
    if (c.kind == TCommand::Submenu) return !c.enabled || c.enabled();
    return c.handler && (!c.enabled || c.enabled());
}

void TMainCommands::Build(QMainWindow& window, TActionPanel& actionPanel) {
    built_.assign(rows_.size(), {});
    BuildMenus(window);
    BuildToolbars(window);
    BuildLinks(actionPanel);
    UpdateEnabled();
}

void TMainCommands::BuildMenus(QMainWindow& window) {
    auto* bar = window.findChild<QMenuBar*>("MainMenu");
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TCommand& c = rows_[i];
        if (!*c.menu) continue;
        QMenu* menu = window.findChild<QMenu*>(c.menu);
        if (c.kind == TCommand::Submenu) {
            QMenu* sub =
                QString(c.menu) == "MainMenu" ? bar->addMenu(c.caption) : menu->addMenu(c.caption);
            sub->setObjectName(c.name);
            built_[i].actions << sub->menuAction();
            continue;
        }
        Q_ASSERT_X(menu, c.menu, "a command's menu must exist before the commands are built");
        if (c.kind == TCommand::Separator) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(c.caption);
        a->setObjectName(c.name);
        if (*c.keys) a->setShortcut(QKeySequence(c.keys));
        if (*c.hint) a->setStatusTip(c.hint), a->setToolTip(c.hint);
        if (*c.icon) a->setIcon(QIcon::fromTheme(c.icon));
        a->setCheckable(c.checkable);
        if (c.handler) QObject::connect(a, &QAction::triggered, a, [h = c.handler] { h(); });
        if (*c.keysOn) {
            if (auto* on = window.findChild<QWidget*>(c.keysOn)) {
                on->addAction(a);
                a->setShortcutContext(Qt::WidgetShortcut);
            }
        }
        built_[i].actions << a;
    }
}

void TMainCommands::BuildToolbars(QMainWindow& window) {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < rows_.size(); ++i)
        if (*rows_[i].toolbar.where) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return rows_[a].toolbar.order < rows_[b].toolbar.order;
    });
    for (std::size_t i : order) {
        const TCommand& c = rows_[i];
        auto* bar = window.findChild<QToolBar*>(c.toolbar.where);
        Q_ASSERT_X(bar, c.toolbar.where, "a command's toolbar must exist before the build");
        QAction* a = bar->addAction(c.toolbar.caption);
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
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
        return rows_[a].link.order < rows_[b].link.order;
    });
    for (std::size_t i : order) {
        const TCommand& c = rows_[i];
        QLabel* l = actionPanel.AddLink(c.link.where, c.link.caption);
        if (c.handler) QObject::connect(l, &QLabel::linkActivated, l, [h = c.handler] { h(); });
        built_[i].links << l;
    }
}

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
