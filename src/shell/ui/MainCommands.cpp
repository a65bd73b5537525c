#include "shell/ui/MainCommands.h"

#include <QMenu>
#include <algorithm>
#include <iterator>

#include "browser/BrowserState.h"
#include "browser/ui/DataBasePanel.h"
#include "browser/ui/MainAppearance.h"
#include "browser/ui/WindowList.h"
#include "ingest/ui/FolderScanCommands.h"
#include "records/ui/RecordActions.h"
#include "reports/ui/ReportCommands.h"
#include "shell/ui/MainUnit.h"

namespace pellmora {

namespace {

using C = TCommand;
using R = TRecordActions;
using Handler = std::function<void()>;

C sep(const char* menu) { return C{.kind = C::Separator, .menu = menu}; }

C sub(const char* name, const char* menu, const char* caption) {
    return C{.kind = C::Submenu, .name = name, .menu = menu, .caption = caption};
}

// A toolbar button or action-panel link for the command of the row named name.
C button(const char* toolbar, const char* caption, const char* name) {
    return C{.toolbar = {toolbar, caption}, .runs = name};
}
C link(const char* page, const char* caption, const char* name) {
    return C{.link = {page, caption}, .runs = name};
}

// Handlers on the objects that own the commands. The owner is looked up when the
// command runs: some are made after the table is built.
struct Owners {
    TfrmMain& w;

    Handler records(void (TRecordActions::*h)()) const {
        return [&w = w, h] { (w.Records().*h)(); };
    }
    Handler dataBase(void (TDataBasePanel::*h)()) const {
        return [&w = w, h] { (w.DataBase().*h)(); };
    }
    Handler appearance(void (TMainAppearance::*h)()) const {
        return [&w = w, h] { (w.Appearance().*h)(); };
    }
    Handler windows(void (TWindowList::*h)()) const {
        return [&w = w, h] { (w.WindowList()->*h)(); };
    }
    Handler reports(void (TReportCommands::*h)()) const {
        return [&w = w, h] { (w.Reports().*h)(); };
    }
    std::function<bool()> selected() const {
        return [&w = w] { return w.HasSelectedRows(); };
    }
};

std::vector<C> FileRows(const Owners& o) {
    TfrmMain& w = o.w;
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
         .handler = o.records(&R::ImportFileClick)},
        {.name = "ImportFolderItem",
         .menu = "FileMenu",
         .caption = "Import &folder content...",
         .keys = "Ctrl+F",
         .icon = "folder",
         .handler = [&w] { w.FolderScans().ImportFolderContent(); }},
        {.name = "ImportCDItem",
         .menu = "FileMenu",
         .caption = "Import Compact &Disk...",
         .keys = "Ctrl+Shift+I",
         .icon = "media-optical",
         .handler = [&w] { w.NotImplementedYet(); }},
        sep("FileMenu"),
        {.name = "OpenItem",
         .menu = "FileMenu",
         .caption = "Open in default player",
         .keys = "Ctrl+O",
         .icon = "media-playback-start",
         .handler = o.records(&R::OpenClick)},
        // Filled by the record commands.
        {.kind = C::Submenu,
         .name = "OperationsMenu",
         .menu = "FileMenu",
         .caption = "&Operations",
         .enabled = o.selected()},
        {.name = "GSpotItem",
         .menu = "FileMenu",
         .caption = "GSpot Codec Information",
         .icon = "dialog-information",
         .handler = o.records(&R::CodecInfoClick)},
        sep("FileMenu"),
        {.name = "DevCenterItem",
         .menu = "FileMenu",
         .caption = "Dev Center...",
         .icon = "applications-engineering"},
        {.name = "DebugItem", .menu = "FileMenu", .caption = "Debug"},
        {.name = "ExitItem",
         .menu = "FileMenu",
         .caption = "E&xit",
         .keys = "Alt+X",
         .icon = "application-exit",
         .handler = [&w] { w.ExitItemClick(); }},
    };
}

std::vector<C> ViewRows(const Owners& o) {
    TfrmMain& w = o.w;
    const auto toolbarToggle = [](const char* toolbar, const char* caption, const char* keys = "") {
        return C{.menu = "ToolbarsMenu",
                 .caption = caption,
                 .keys = keys,
                 .windowKeys = true,
                 .shows = toolbar};
    };
    return {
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
         .handler = o.appearance(&TMainAppearance::ToggleAll)},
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
    };
}

std::vector<C> DataRows(const Owners& o) {
    TfrmMain& w = o.w;
    return {
        sub("DataMenu", "MainMenu", "&Data"),
        {.name = "RecordItem", .menu = "DataMenu", .caption = "Record...", .icon = "document-new"},
        {.name = "SearchInDBItem",
         .menu = "DataMenu",
         .caption = "Search in database",
         .keys = "F3",
         .icon = "edit-find",
         .handler = [&w] { w.ShowSearchPage(); }},
        {.name = "CheckAliasesItem",
         .menu = "DataMenu",
         .caption = "Check &Aliases...",
         .keys = "Ctrl+Shift+A",
         .icon = "tools-check-spelling",
         .handler = [&w] { w.FolderScans().CheckAliases(); }},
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
         .handler = o.reports(&TReportCommands::ExportHtmlItemClick)},
        {.name = "ExportFilteredItem",
         .menu = "ExportMenu",
         .caption = "&HTML file (only filtered)",
         .icon = "text-html",
         .handler = o.reports(&TReportCommands::ExportFilteredItemClick)},
        {.name = "InfoSheetItem",
         .menu = "ExportMenu",
         .caption = "&Info Sheet",
         .icon = "x-office-document",
         .handler = [&w] { w.InfoSheetItemClick(); }},
        sep("DataMenu"),
        {.name = "RecheckItem",
         .menu = "DataMenu",
         .caption = "Recheck records...",
         .handler = [&w] { w.RecheckItemClick(); }},
        {.name = "StatisticsItem",
         .menu = "DataMenu",
         .caption = "Statistics...",
         .icon = "x-office-spreadsheet",
         .handler = o.reports(&TReportCommands::StatisticsItemClick)},
        {.name = "InformationItem",
         .menu = "DataMenu",
         .caption = "Information...",
         .icon = "document-properties",
         .handler = o.reports(&TReportCommands::InformationItemClick)},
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
         .handler = [&w] { w.FullRefresh(); }},
    };
}

std::vector<C> FilterRows(const Owners& o) {
    TfrmMain& w = o.w;
    const auto phantom = [&w](PhantomMode m) { return [&w, m] { w.SetPhantom(m); }; };
    return {
        sub("FilterMenu", "MainMenu", "&Filter"),
        {.name = "ShowAllItem",
         .menu = "FilterMenu",
         .caption = "Show all",
         .handler = o.dataBase(&TDataBasePanel::ShowAllClick)},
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
    };
}

std::vector<C> ToolsRows(const Owners& o) {
    TfrmMain& w = o.w;
    return {
        sub("ToolsMenu", "MainMenu", "&Tools"),
        sub("AugmentsMenu", "ToolsMenu", "&Augments"),
        {.name = "NewPlayListItem",
         .menu = "ToolsMenu",
         .caption = "New &PlayList",
         .keys = "F6",
         .icon = "multimedia-player"},
        {.name = "NewBrowserItem",
         .menu = "ToolsMenu",
         .caption = "New &Browser",
         .keys = "F7",
         .icon = "web-browser",
         .handler = [&w] { w.NewBrowserItemClick(); }},
        {.name = "NewFtpClientItem",
         .menu = "ToolsMenu",
         .caption = "New &FTP Client",
         .keys = "F8",
         .icon = "network-transmit-receive",
         .handler = [&w] { w.NewFtpClientItemClick(); }},
        {.name = "FileOperationsItem",
         .menu = "ToolsMenu",
         .caption = "File &operations...",
         .icon = "system-file-manager",
         .handler = [&w] { w.FileOperationsWindow(); }},
        {.name = "CodecListItem",
         .menu = "ToolsMenu",
         .caption = "&Codec list...",
         .handler = [&w] { w.CodecListItemClick(); }},
    };
}

std::vector<C> ConfigRows(const Owners& o) {
    using A = TMainAppearance;
    return {
        sub("ConfigMenu", "MainMenu", "&Config"),
        {.name = "SaveWorkspaceItem",
         .menu = "ConfigMenu",
         .caption = "Save as new workspace",
         .handler = o.appearance(&A::SaveAsNewWorkspaceClick)},
        {.name = "DeleteWorkspaceItem",
         .menu = "ConfigMenu",
         .caption = "Delete current workspace",
         .handler = o.appearance(&A::DeleteWorkspaceClick)},
        sub("WorkSpaceMenu", "ConfigMenu", "WorkSpace"),
        {.name = "SaveAppearanceItem",
         .menu = "ConfigMenu",
         .caption = "Save appearance",
         .handler = o.appearance(&A::SaveAppearance)},
        sep("ConfigMenu"),
        {.name = "PreferencesItem",
         .menu = "ConfigMenu",
         .caption = "&Preferences",
         .keys = "Ctrl+P",
         .icon = "preferences-system"},
    };
}

std::vector<C> WindowRows(const Owners& o) {
    using L = TWindowList;
    return {
        sub("WindowMenu", "MainMenu", "&Window"),
        {.name = "CycleItem",
         .menu = "WindowMenu",
         .caption = "Cycle &windows",
         .keys = "Ctrl+End",
         .handler = o.windows(&L::CycleWindows)},
        sep("WindowMenu"),
        {.name = "CascadeItem",
         .menu = "WindowMenu",
         .caption = "&Cascade",
         .handler = o.windows(&L::CascadeWindows)},
        {.name = "TileHItem",
         .menu = "WindowMenu",
         .caption = "Tile &Horizontally",
         .handler = o.windows(&L::TileHorizontally)},
        {.name = "TileVItem",
         .menu = "WindowMenu",
         .caption = "Tile &Vertically",
         .handler = o.windows(&L::TileVertically)},
        {.name = "ArrangeItem",
         .menu = "WindowMenu",
         .caption = "&Arrange Icons",
         .handler = o.windows(&L::ArrangeWindows)},
        {.name = "MinimizeAllItem",
         .menu = "WindowMenu",
         .caption = "&Minimize All",
         .handler = o.windows(&L::MinimizeAllWindows)},
    };
}

std::vector<C> HelpRows() {
    return {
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
    };
}

// The list's popup menu; its keys work while the list has the focus.
std::vector<C> ListPopupRows(const Owners& o) {
    TfrmMain& w = o.w;
    return {
        {.name = "PopupOpenItem",
         .menu = "ListPopup",
         .caption = "Open",
         .icon = "media-playback-start",
         .enabled = o.selected(),
         .handler = o.records(&R::OpenClick)},
        {.name = "PopupPreviewItem",
         .menu = "ListPopup",
         .caption = "Preview",
         .enabled = o.selected(),
         .handler = [&w] { w.PreviewItemClick(); }},
        {.name = "PopupRenameItem",
         .menu = "ListPopup",
         .caption = "Rename",
         .keys = "F2",
         .keysOn = "MainListView",
         .enabled = o.selected(),
         .handler = o.records(&R::RenameClick)},
        {.name = "PopupEditItem",
         .menu = "ListPopup",
         .caption = "Edit record(s)...",
         .keys = "F4",
         .icon = "document-properties",
         .keysOn = "MainListView",
         .enabled = o.selected(),
         .handler = o.records(&R::EditClick)},
        {.name = "PopupDeleteItem",
         .menu = "ListPopup",
         .caption = "Delete record(s)",
         .keys = "Del",
         .icon = "edit-delete",
         .keysOn = "MainListView",
         .enabled = o.selected(),
         .handler = o.records(&R::DeleteClick)},
        {.name = "PopupCopyItem",
         .menu = "ListPopup",
         .caption = "Copy titles",
         .keys = "Ctrl+C",
         .icon = "edit-copy",
         .keysOn = "MainListView",
         .enabled = o.selected(),
         .handler = o.records(&R::CopyTitlesClick)},
        {.name = "PopupRefreshItem",
         .menu = "ListPopup",
         .caption = "Refresh",
         .keys = "F5",
         .icon = "view-refresh",
         .keysOn = "MainListView",
         .handler = o.dataBase(&TDataBasePanel::RefreshList)},
        {.name = "PopupSelectAllItem",
         .menu = "ListPopup",
         .caption = "Select All",
         .keys = "Ctrl+A",
         .icon = "edit-select-all",
         .keysOn = "MainListView",
         .handler = o.records(&R::SelectAllClick)},
        {.name = "PopupInvertItem",
         .menu = "ListPopup",
         .caption = "Invert selection",
         .handler = o.records(&R::InvertClick)},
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
         .enabled = o.selected()},
        {.menu = "ListPopup", .caption = "Selected -> Playlist"},
        {.name = "PopupHtmlListItem",
         .menu = "ListPopup",
         .caption = "Selected -> HTML list",
         .handler = o.reports(&TReportCommands::SelectedToHtmlClick)},
        // Filled by the tag menus as they open.
        sub("PopupTagsMenu", "ListPopup", "Tags"),
        sub("PopupAttachTagMenu", "ListPopup", "Attach tag"),
        sub("PopupRemoveTagMenu", "ListPopup", "Remove tag"),
    };
}

// The toolbars' buttons, each toolbar's in its order.
std::vector<C> ToolbarRows(const Owners& o) {
    TfrmMain& w = o.w;
    return {
        button("StdToolbar", "DevCenter", "DevCenterItem"),
        button("StdToolbar", "Execute", "OpenItem"),
        button("StdToolbar", "Search", "SearchInDBItem"),
        button("StdToolbar", "Import folder", "ImportFolderItem"),
        button("StdToolbar", "Check Aliases", "CheckAliasesItem"),
        button("StdToolbar", "Refresh", "RefreshItem"),
        // The Export submenu's commands, from a drop-down button.
        {.kind = C::Submenu,
         .name = "ExportButtonMenu",
         .toolbar = {"StdToolbar", "Export"},
         .button = "ExportButton"},
        {.menu = "ExportButtonMenu", .caption = "&HTML file", .runs = "ExportHtmlItem"},
        {.menu = "ExportButtonMenu",
         .caption = "&HTML file (only filtered)",
         .runs = "ExportFilteredItem"},
        {.menu = "ExportButtonMenu", .caption = "&Info Sheet", .runs = "InfoSheetItem"},

        {.toolbar = {"ToolsToolbar", "Augments"}},
        button("ToolsToolbar", "PlayList", "NewPlayListItem"),
        button("ToolsToolbar", "Browser", "NewBrowserItem"),
        button("ToolsToolbar", "FTP Client", "NewFtpClientItem"),
        button("ToolsToolbar", "File operations", "FileOperationsItem"),

        // Where the DataBase panel's toolbar marks their place.
        {.name = "AddItem",
         .hint = "Add blank/file/folder",
         .toolbar = {"DataBaseToolbar", "Add..."},
         .handler = o.records(&R::AddClick)},
        button("DataBaseToolbar", "Edit...", "PopupEditItem"),
        button("DataBaseToolbar", "Delete", "PopupDeleteItem"),

        {.name = "AttachItem",
         .hint = "Attach to menu",
         .toolbar = {"WindowListToolbar", "Attach"},
         .handler = [&w] { w.WindowList()->SetAttached(true); }},
        {.name = "DetachItem",
         .hint = "Detach from menu",
         .toolbar = {"MenuBar", "Detach"},
         .handler = [&w] { w.WindowList()->SetAttached(false); }},
        {.name = "SaveWorkspaceBtn",
         .hint = "Save current workspace layout",
         .toolbar = {"WorkSpaceToolbar", "Save"},
         .handler = o.appearance(&TMainAppearance::SaveWorkspaceClick)},
        {.name = "XPStyleBtn",
         .hint = "Toggle Windows XP styles",
         .toolbar = {"StyleToolbar", "XP Style"},
         .checkable = true,
         .handler = o.appearance(&TMainAppearance::ToggleXPStyles)},
    };
}

// The action panel's links, each page's in its order.
std::vector<C> LinkRows() {
    return {
        link("Actions", "GSpot Codec Information", "GSpotItem"),
        link("Actions", "Open in associated player", "OpenItem"),
        link("Import", "Add file to database", "ImportFileItem"),
        link("Import", "Import folder content", "ImportFolderItem"),
        link("Import", "Import Compact Disk", "ImportCDItem"),
        link("Import", "Check aliases", "CheckAliasesItem"),
        link("Export", "Export list to HTML", "ExportHtmlItem"),
        link("Export", "Export filtered list to HTML", "ExportFilteredItem"),
        link("Export", "Show Info Sheet", "InfoSheetItem"),
    };
}

std::vector<C> TrayRows(const Owners& o) {
    TfrmMain& w = o.w;
    return {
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

}  // namespace

std::vector<TCommand> MainCommandTable(TfrmMain& w) {
    const Owners o{w};
    std::vector<C> rows;
    for (std::vector<C> part :
         {FileRows(o), ViewRows(o), DataRows(o), FilterRows(o), ToolsRows(o), ConfigRows(o),
          WindowRows(o), HelpRows(), ListPopupRows(o), ToolbarRows(o), LinkRows(), TrayRows(o)})
        std::move(part.begin(), part.end(), std::back_inserter(rows));
    return rows;
}

}  // namespace pellmora
