/*
 * Builds the main window's command table as one flat vector of TCommand rows. Each row is a menu
 * item, submenu, separator, toolbar button, action-panel link or tray item, and it names its
 * parent menu or toolbar by string. Rows refer to each other by name: a submenu row's name is what
 * its children put in .menu, buttons and links reuse another row's command through .runs, and
 * toggles name the widget they show through .shows. Handlers hold a reference to the TfrmMain and
 * reach the object that owns each action through it. MainCommandTable concatenates the groups in a
 * fixed order, and each submenu defined here comes before the rows that name it.
 */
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

// A nameless divider placed in the named menu; every other field keeps TCommand's defaults.
C sep(const char* menu) { return C{.kind = C::Separator, .menu = menu}; }

// textId defaults to 0, which rows without a language-file entry also keep.
C sub(const char* name, const char* menu, const char* caption, int textId = 0) {
    return C{.kind = C::Submenu, .name = name, .menu = menu, .caption = caption, .textId = textId};
}

// A toolbar button or action-panel link for the command of the row named name.
// textId and hintId: the caption's and hint's identifiers in language files.
C button(const char* toolbar, const char* caption, const char* name, int textId = 0,
         int hintId = 0) {
    // Designated initializers must follow TCommand's member order, which is why hintId is written
    // before toolbar. The button row has no name of its own and acts only through the command it
    // runs.
    return C{.hintId = hintId, .toolbar = {toolbar, caption, textId}, .runs = name};
}
// Like button, the link row is nameless and carries no handler; clicking it runs the row named
// name.
C link(const char* page, const char* caption, const char* name, int textId = 0) {
    return C{.link = {page, caption, textId}, .runs = name};
}

// Handlers on the objects that own the commands. The owner is looked up when the
// command runs: some are made after the table is built.
struct Owners {
    // Only a reference is held, so copying Owners never copies the window.
    TfrmMain& w;

    Handler records(void (TRecordActions::*h)()) const {
        // The init-capture binds the window itself rather than this Owners object, so the handler
        // stays valid after the local Owners in MainCommandTable is gone. The member pointer h is
        // captured by value.
        return [&w = w, h] { (w.Records().*h)(); };
    }
    Handler dataBase(void (TDataBasePanel::*h)()) const {
        return [&w = w, h] { (w.DataBase().*h)(); };
    }
    Handler appearance(void (TMainAppearance::*h)()) const {
        return [&w = w, h] { (w.Appearance().*h)(); };
    }
    Handler windows(void (TWindowList::*h)()) const {
        // WindowList() is reached with ->*, so it yields a pointer, and that pointer is fetched
        // again on each run.
        return [&w = w, h] { (w.WindowList()->*h)(); };
    }
    Handler reports(void (TReportCommands::*h)()) const {
        return [&w = w, h] { (w.Reports().*h)(); };
    }
    // Used as .enabled on rows that act on the selection, so they grey out when nothing is
    // selected.
    std::function<bool()> selected() const {
        return [&w = w] { return w.HasSelectedRows(); };
    }
};

// ImportFileItem and OpenItem go through TRecordActions, and the rest call TfrmMain directly.
// OperationsMenu gets no children here. ListPopupRows later finds it by its object name
// "OperationsMenu", so renaming it breaks the popup's Operations entry.
std::vector<C> FileRows(const Owners& o) {
    // The [&w] lambdas below reach the window through this alias.
    TfrmMain& w = o.w;
    return {
        sub("FileMenu", "MainMenu", "&File", 110001),
        {.name = "SelectDBItem",
         .menu = "FileMenu",
         .caption = "Select Database...",
         .textId = 110002,
         .icon = "document-open",
         .handler = [&w] { w.SelectDBItemClick(); }},
        sep("FileMenu"),
        {.name = "ImportFileItem",
         .menu = "FileMenu",
         .caption = "&Import file...",
         .textId = 110003,
         .keys = "Ctrl+I",
         .icon = "list-add",
         .handler = o.records(&R::ImportFileClick)},
        {.name = "ImportFolderItem",
         .menu = "FileMenu",
         .caption = "Import &folder content...",
         .textId = 110004,
         .keys = "Ctrl+F",
         .icon = "folder",
         .handler = [&w] { w.FolderScans().ImportFolderContent(); }},
        {.name = "ImportCDItem",
         .menu = "FileMenu",
         .caption = "Import Compact &Disk...",
         .textId = 110005,
         .keys = "Ctrl+Shift+I",
         .icon = "media-optical",
         .handler = [&w] { w.NotImplementedYet(); }},
        sep("FileMenu"),
        {.name = "OpenItem",
         .menu = "FileMenu",
         .caption = "Open in default player",
         .textId = 110006,
         .keys = "Ctrl+O",
         .icon = "media-playback-start",
         .handler = o.records(&R::OpenClick)},
        // Filled by the record commands.
        {.kind = C::Submenu,
         .name = "OperationsMenu",
         .menu = "FileMenu",
         .caption = "&Operations",
         .textId = 110007,
         .enabled = o.selected()},
        {.name = "GSpotItem",
         .menu = "FileMenu",
         .caption = "GSpot Codec Information",
         .textId = 110008,
         .icon = "dialog-information",
         .handler = o.records(&R::CodecInfoClick)},
        sep("FileMenu"),
        {.name = "DevCenterItem",
         .menu = "FileMenu",
         .caption = "Dev Center...",
         .textId = 110009,
         .icon = "applications-engineering",
         .handler = [&w] { w.DevCenterItemClick(); }},
        {.name = "DebugItem", .menu = "FileMenu", .caption = "Debug"},
        {.name = "ExitItem",
         .menu = "FileMenu",
         .caption = "E&xit",
         .textId = 110010,
         .keys = "Alt+X",
         .icon = "application-exit",
         .handler = [&w] { w.ExitItemClick(); }},
    };
}

// The panel rows here have no name and no handler; they act only by naming a dock panel in .shows.
// Only ToggleAllItem calls code, through TMainAppearance.
std::vector<C> ViewRows(const Owners& o) {
    TfrmMain& w = o.w;
    // Builds one row in ToolbarsMenu that shows or hides the named toolbar, with windowKeys always
    // set. For example, toolbarToggle("StdToolbar", "Standart", 110020) gives a row with empty
    // keys, while the MenuBar toggle passes "Ctrl+M".
    const auto toolbarToggle = [](const char* toolbar, const char* caption, int textId,
                                  const char* keys = "") {
        return C{.menu = "ToolbarsMenu",
                 .caption = caption,
                 .textId = textId,
                 .keys = keys,
                 .windowKeys = true,
                 .shows = toolbar};
    };
    return {
        sub("ViewMenu", "MainMenu", "&View", 110011),
        {.menu = "ViewMenu",
         .caption = "&Database",
         .textId = 110012,
         .shows = "DockableDataPanel"},
        {.menu = "ViewMenu",
         .caption = "&Actions",
         .textId = 110013,
         .keys = "Shift+A",
         .shows = "DockableActionPanel"},
        {.menu = "ViewMenu",
         .caption = "Description",
         .textId = 110014,
         .shows = "DockableDiscPanel"},
        {.menu = "ViewMenu",
         .caption = "Preview",
         .textId = 110015,
         .keys = "Shift+W",
         .shows = "DockableViewPanel"},
        {.name = "ToggleAllItem",
         .menu = "ViewMenu",
         .caption = "Toogle all",
         .textId = 110016,
         .keys = "Shift+`",
         .handler = o.appearance(&TMainAppearance::ToggleAll)},
        sub("ToolbarsMenu", "ViewMenu", "Toolbars", 110017),
        // The shortcut works while the menu bar is hidden.
        toolbarToggle("MenuBar", "&Menu bar", 110018, "Ctrl+M"),
        toolbarToggle("TinyMenuToolbar", "TinyMenu", 110019),
        toolbarToggle("StdToolbar", "Standart", 110020),
        toolbarToggle("ToolsToolbar", "Tools", 110021),
        toolbarToggle("StyleToolbar", "Style", 110022),
        toolbarToggle("WorkSpaceToolbar", "WorkSpace", 110023),
        {.name = "CustomizeItem",
         .menu = "ToolbarsMenu",
         .caption = "Customize...",
         .textId = 110024,
         .icon = "preferences-desktop",
         .handler = [&w] { w.CustomizeClick(); }},
    };
}

// VolumesItem carries no textId, so it keeps the default 0. The export items go through
// TReportCommands, while InfoSheetItem calls the window directly.
std::vector<C> DataRows(const Owners& o) {
    TfrmMain& w = o.w;
    return {
        sub("DataMenu", "MainMenu", "&Data", 110025),
        {.name = "RecordItem",
         .menu = "DataMenu",
         .caption = "Record...",
         .textId = 110026,
         .icon = "document-new",
         .handler = [&w] { w.RecordItemClick(); }},
        {.name = "SearchInDBItem",
         .menu = "DataMenu",
         .caption = "Search in database",
         .textId = 110027,
         .keys = "F3",
         .icon = "edit-find",
         .handler = [&w] { w.ShowSearchPage(); }},
        {.name = "CheckAliasesItem",
         .menu = "DataMenu",
         .caption = "Check &Aliases...",
         .textId = 110028,
         .keys = "Ctrl+Shift+A",
         .icon = "tools-check-spelling",
         .handler = [&w] { w.FolderScans().CheckAliases(); }},
        {.name = "ImportDBItem",
         .menu = "DataMenu",
         .caption = "&Import DataBase...",
         .textId = 110029,
         .icon = "document-revert",
         .handler = [&w] { w.ImportDBItemClick(); }},
        sub("ExportMenu", "DataMenu", "&Export", 110030),
        {.name = "ExportHtmlItem",
         .menu = "ExportMenu",
         .caption = "&HTML file",
         .textId = 110031,
         .icon = "text-html",
         .handler = o.reports(&TReportCommands::ExportHtmlItemClick)},
        {.name = "ExportFilteredItem",
         .menu = "ExportMenu",
         .caption = "&HTML file (only filtered)",
         .textId = 110032,
         .icon = "text-html",
         .handler = o.reports(&TReportCommands::ExportFilteredItemClick)},
        {.name = "InfoSheetItem",
         .menu = "ExportMenu",
         .caption = "&Info Sheet",
         .textId = 110033,
         .icon = "x-office-document",
         .handler = [&w] { w.InfoSheetItemClick(); }},
        sep("DataMenu"),
        {.name = "RecheckItem",
         .menu = "DataMenu",
         .caption = "Recheck records...",
         .textId = 110034,
         .handler = [&w] { w.RecheckItemClick(); }},
        {.name = "VolumesItem",
         .menu = "DataMenu",
         .caption = "&Volumes...",
         .icon = "drive-harddisk",
         .handler = [&w] { w.VolumesItemClick(); }},
        {.name = "StatisticsItem",
         .menu = "DataMenu",
         .caption = "Statistics...",
         .textId = 110035,
         .icon = "x-office-spreadsheet",
         .handler = o.reports(&TReportCommands::StatisticsItemClick)},
        {.name = "InformationItem",
         .menu = "DataMenu",
         .caption = "Information...",
         .textId = 110036,
         .icon = "document-properties",
         .handler = o.reports(&TReportCommands::InformationItemClick)},
        sub("SecurityMenu", "DataMenu", "&Security", 110037),
        {.name = "SetPassItem",
         .menu = "SecurityMenu",
         .caption = "Set password...",
         .textId = 110038,
         .icon = "dialog-password",
         .enabled = [&w] { return w.CataloguePasswordPossible(); },
         .handler = [&w] { w.SetPassItemClick(); }},
        {.name = "ClearPassItem",
         .menu = "SecurityMenu",
         .caption = "Clear password",
         .textId = 110039,
         .icon = "edit-clear",
         .enabled = [&w] { return w.HasCataloguePassword() && w.CataloguePasswordPossible(); },
         .handler = [&w] { w.ClearPassItemClick(); }},
        sub("BackupMenu", "DataMenu", "&Backup", 110040),
        {.name = "BackupDBItem",
         .menu = "BackupMenu",
         .caption = "Backup Database",
         .textId = 110041,
         .icon = "document-save-as",
         .handler = [&w] { w.BackupDBItemClick(); }},
        {.name = "RestoreDBItem",
         .menu = "BackupMenu",
         .caption = "Restore Database",
         .textId = 110042,
         .icon = "document-revert",
         .handler = [&w] { w.RestoreDBItemClick(); }},
        sep("DataMenu"),
        {.name = "RefreshItem",
         .menu = "DataMenu",
         .caption = "&Refresh",
         .textId = 110043,
         .keys = "Ctrl+R",
         .icon = "view-refresh",
         .handler = [&w] { w.FullRefresh(); }},
    };
}

// OnlyLastImportedItem and DateFilterItem are checkable without a group, so they toggle
// independently. The three PHANTOM rows share PhantomGroup, which groups their three modes.
std::vector<C> FilterRows(const Owners& o) {
    TfrmMain& w = o.w;
    // A factory that returns a handler with the mode copied in. For example,
    // phantom(PhantomMode::ShowOnly) yields a lambda that calls
    // w.SetPhantom(PhantomMode::ShowOnly) on each click.
    const auto phantom = [&w](PhantomMode m) { return [&w, m] { w.SetPhantom(m); }; };
    return {
        sub("FilterMenu", "MainMenu", "&Filter", 110044),
        {.name = "ShowAllItem",
         .menu = "FilterMenu",
         .caption = "Show all",
         .textId = 110045,
         .handler = o.dataBase(&TDataBasePanel::ShowAllClick)},
        {.name = "OnlyLastImportedItem",
         .menu = "FilterMenu",
         .caption = "Only last imported",
         .textId = 110046,
         .checkable = true,
         .handler = [&w] { w.OnlyLastImportedClick(); }},
        {.name = "DateFilterItem",
         .menu = "FilterMenu",
         .caption = "Date filter",
         .textId = 110047,
         .checkable = true,
         .handler = [&w] { w.DateFilterClick(); }},
        sub("PhantomMenu", "FilterMenu", "PHANTOM", 110048),
        {.name = "PhantomDontShowItem",
         .menu = "PhantomMenu",
         .caption = "Don't show PHANTOM records",
         .textId = 110049,
         .checkable = true,
         .group = "PhantomGroup",
         .handler = phantom(PhantomMode::DontShow)},
        {.name = "PhantomOnlyItem",
         .menu = "PhantomMenu",
         .caption = "Show only PHANTOM records",
         .textId = 110050,
         .checkable = true,
         .group = "PhantomGroup",
         .handler = phantom(PhantomMode::ShowOnly)},
        {.name = "PhantomAlsoItem",
         .menu = "PhantomMenu",
         .caption = "Show also PHANTOM records",
         .textId = 110051,
         .checkable = true,
         .group = "PhantomGroup",
         .handler = phantom(PhantomMode::ShowAlso)},
    };
}

// AugmentsMenu gets no children in this table. The New… rows give their hints as plain text in
// .hint with no hintId.
std::vector<C> ToolsRows(const Owners& o) {
    TfrmMain& w = o.w;
    return {
        sub("ToolsMenu", "MainMenu", "&Tools", 110052),
        sub("AugmentsMenu", "ToolsMenu", "&Augments", 110053),
        {.name = "NewPlayListItem",
         .menu = "ToolsMenu",
         .caption = "New &PlayList",
         .textId = 110054,
         .keys = "F6",
         .hint = "Open new playlist",
         .icon = "multimedia-player",
         .handler = [&w] { w.NewPlayListItemClick(); }},
        {.name = "NewBrowserItem",
         .menu = "ToolsMenu",
         .caption = "New &Browser",
         .textId = 110055,
         .keys = "F7",
         .hint = "Open new browser",
         .icon = "web-browser",
         .handler = [&w] { w.NewBrowserItemClick(); }},
        {.name = "NewFtpClientItem",
         .menu = "ToolsMenu",
         .caption = "New &FTP Client",
         .textId = 110056,
         .keys = "F8",
         .hint = "Open new FTP client",
         .icon = "network-transmit-receive",
         .handler = [&w] { w.NewFtpClientItemClick(); }},
        {.name = "FileOperationsItem",
         .menu = "ToolsMenu",
         .caption = "File &operations...",
         .textId = 110057,
         .icon = "system-file-manager",
         .handler = [&w] { w.FileOperationsWindow(); }},
        {.name = "CodecListItem",
         .menu = "ToolsMenu",
         .caption = "&Codec list...",
         .textId = 110058,
         .handler = [&w] { w.CodecListItemClick(); }},
    };
}

// There is no local w here: only PreferencesItem calls the window, and it init-captures o.w. The
// other rows go through TMainAppearance. WorkSpaceMenu gets no children in this table.
std::vector<C> ConfigRows(const Owners& o) {
    using A = TMainAppearance;
    return {
        sub("ConfigMenu", "MainMenu", "&Config", 110059),
        {.name = "SaveWorkspaceItem",
         .menu = "ConfigMenu",
         .caption = "Save as new workspace",
         .textId = 110060,
         .handler = o.appearance(&A::SaveAsNewWorkspaceClick)},
        {.name = "DeleteWorkspaceItem",
         .menu = "ConfigMenu",
         .caption = "Delete current workspace",
         .textId = 110061,
         .handler = o.appearance(&A::DeleteWorkspaceClick)},
        sub("WorkSpaceMenu", "ConfigMenu", "WorkSpace", 110062),
        {.name = "SaveAppearanceItem",
         .menu = "ConfigMenu",
         .caption = "Save appearance",
         .textId = 110063,
         .handler = o.appearance(&A::SaveAppearance)},
        sep("ConfigMenu"),
        {.name = "PreferencesItem",
         .menu = "ConfigMenu",
         .caption = "&Preferences",
         .textId = 110064,
         .keys = "Ctrl+P",
         .icon = "preferences-system",
         .handler = [&w = o.w] { w.PreferencesItemClick(); }},
    };
}

// Every row except the separator calls TWindowList, so the window list is looked up anew at each
// click.
std::vector<C> WindowRows(const Owners& o) {
    using L = TWindowList;
    return {
        sub("WindowMenu", "MainMenu", "&Window", 110065),
        {.name = "CycleItem",
         .menu = "WindowMenu",
         .caption = "Cycle &windows",
         .textId = 110066,
         .keys = "Ctrl+End",
         .handler = o.windows(&L::CycleWindows)},
        sep("WindowMenu"),
        {.name = "CascadeItem",
         .menu = "WindowMenu",
         .caption = "&Cascade",
         .textId = 110067,
         .handler = o.windows(&L::CascadeWindows)},
        {.name = "TileHItem",
         .menu = "WindowMenu",
         .caption = "Tile &Horizontally",
         .textId = 110068,
         .handler = o.windows(&L::TileHorizontally)},
        {.name = "TileVItem",
         .menu = "WindowMenu",
         .caption = "Tile &Vertically",
         .textId = 110069,
         .handler = o.windows(&L::TileVertically)},
        {.name = "ArrangeItem",
         .menu = "WindowMenu",
         .caption = "&Arrange Icons",
         .textId = 110070,
         .handler = o.windows(&L::ArrangeWindows)},
        {.name = "MinimizeAllItem",
         .menu = "WindowMenu",
         .caption = "&Minimize All",
         .textId = 110071,
         .handler = o.windows(&L::MinimizeAllWindows)},
    };
}

// All three items call the window directly and have neither keys nor an enabled predicate.
std::vector<C> HelpRows(const Owners& o) {
    TfrmMain& w = o.w;
    return {
        sub("HelpMenu", "MainMenu", "?", 110072),
        {.name = "HomepageItem",
         .menu = "HelpMenu",
         .caption = "Visit homepage",
         .textId = 110073,
         .icon = "go-home",
         .handler = [&w] { w.HomepageItemClick(); }},
        {.name = "CheckUpdatesItem",
         .menu = "HelpMenu",
         .caption = "Check updates...",
         .textId = 110074,
         .icon = "software-update-available",
         .handler = [&w] { w.CheckUpdatesItemClick(); }},
        {.name = "AboutItem",
         .menu = "HelpMenu",
         .caption = "About...",
         .textId = 110075,
         .icon = "help-about",
         .handler = [&w] { w.AboutItemClick(); }},
    };
}

// The list's popup menu; its keys work while the list has the focus.
std::vector<C> ListPopupRows(const Owners& o) {
    // The [&w] lambdas below reach the window through this alias.
    TfrmMain& w = o.w;
    // Rows that act on records carry o.selected(). PopupRefreshItem, PopupSelectAllItem and
    // PopupInvertItem do not, so they stay usable with an empty selection. The submenu rows supply
    // a lambda in .submenu, so the QMenu is fetched from TRecordActions, or found by name, when
    // the lambda is called.
    return {
        {.name = "PopupOpenItem",
         .menu = "ListPopup",
         .caption = "Open",
         .textId = 122035,
         .icon = "media-playback-start",
         .enabled = o.selected(),
         .handler = o.records(&R::OpenClick)},
        {.name = "PopupPreviewItem",
         .menu = "ListPopup",
         .caption = "Preview",
         .textId = 122036,
         .enabled = o.selected(),
         .handler = [&w] { w.PreviewItemClick(); }},
        {.name = "PopupRenameItem",
         .menu = "ListPopup",
         .caption = "Rename",
         .textId = 122037,
         .keys = "F2",
         .keysOn = "MainListView",
         .enabled = o.selected(),
         .handler = o.records(&R::RenameClick)},
        {.name = "PopupEditItem",
         .menu = "ListPopup",
         .caption = "Edit record(s)...",
         .textId = 122038,
         .keys = "F4",
         .icon = "document-properties",
         .keysOn = "MainListView",
         .enabled = o.selected(),
         .handler = o.records(&R::EditClick)},
        {.name = "PopupDeleteItem",
         .menu = "ListPopup",
         .caption = "Delete record(s)",
         .textId = 122039,
         .keys = "Del",
         .icon = "edit-delete",
         .keysOn = "MainListView",
         .enabled = o.selected(),
         .handler = o.records(&R::DeleteClick)},
        {.name = "PopupCopyItem",
         .menu = "ListPopup",
         .caption = "Copy titles",
         .textId = 122040,
         .keys = "Ctrl+C",
         .icon = "edit-copy",
         .keysOn = "MainListView",
         .enabled = o.selected(),
         .handler = o.records(&R::CopyTitlesClick)},
        {.name = "PopupRefreshItem",
         .menu = "ListPopup",
         .caption = "Refresh",
         .textId = 122041,
         .keys = "F5",
         .icon = "view-refresh",
         .keysOn = "MainListView",
         .handler = o.dataBase(&TDataBasePanel::RefreshList)},
        {.name = "PopupSelectAllItem",
         .menu = "ListPopup",
         .caption = "Select All",
         .textId = 122042,
         .keys = "Ctrl+A",
         .icon = "edit-select-all",
         .keysOn = "MainListView",
         .handler = o.records(&R::SelectAllClick)},
        {.name = "PopupInvertItem",
         .menu = "ListPopup",
         .caption = "Invert selection",
         .textId = 122043,
         .handler = o.records(&R::InvertClick)},
        {.kind = C::Separator, .name = "PopupRatingSeparator", .menu = "ListPopup"},
        {.kind = C::Submenu,
         .name = "PopupRatingItem",
         .menu = "ListPopup",
         .caption = "Set rating",
         .textId = 122044,
         .submenu = [&w] { return w.Records().RatingMenu; }},
        {.kind = C::Submenu,
         .name = "PopupGenreItem",
         .menu = "ListPopup",
         .caption = "Set genre",
         .textId = 122045,
         .submenu = [&w] { return w.Records().GenreMenu; }},
        {.kind = C::Submenu,
         .name = "PopupCategoryItem",
         .menu = "ListPopup",
         .caption = "Set category",
         .textId = 122046,
         .submenu = [&w] { return w.Records().CategoryMenu; }},
        {.kind = C::Submenu,
         .name = "PopupOperationsItem",
         .menu = "ListPopup",
         .caption = "Operations",
         .textId = 122047,
         .submenu = [&w] { return w.findChild<QMenu*>("OperationsMenu"); },
         .enabled = o.selected()},
        {.name = "PopupPlayListItem",
         .menu = "ListPopup",
         .caption = "Selected -> Playlist",
         .textId = 122048,
         .handler = [&w] { w.SelectedToPlayListClick(); }},
        {.name = "PopupHtmlListItem",
         .menu = "ListPopup",
         .caption = "Selected -> HTML list",
         .textId = 122049,
         .handler = o.reports(&TReportCommands::SelectedToHtmlClick)},
        // Filled by the tag menus as they open.
        sub("PopupTagsMenu", "ListPopup", "Tags", 122050),
        sub("PopupAttachTagMenu", "ListPopup", "Attach tag", 122051),
        sub("PopupRemoveTagMenu", "ListPopup", "Remove tag", 122052),
    };
}

// The toolbars' buttons, each toolbar's in its order.
std::vector<C> ToolbarRows(const Owners& o) {
    // Buttons made with button() run existing menu commands by name. AugmentsBtn, AddItem,
    // AttachItem, DetachItem, SaveWorkspaceBtn and XPStyleBtn have their own names and handlers.
    // ExportButtonMenu is a drop-down whose three children run the Export submenu's rows, so the
    // same command is reached from both places. Attach and Detach sit on different toolbars and
    // differ only in the value passed to SetAttached. XPStyleBtn is checkable.
    TfrmMain& w = o.w;
    return {
        button("StdToolbar", "DevCenter", "DevCenterItem", 130101, 130111),
        button("StdToolbar", "Execute", "OpenItem", 130102, 130112),
        button("StdToolbar", "Search", "SearchInDBItem", 130103, 130113),
        button("StdToolbar", "Import folder", "ImportFolderItem", 130104, 130114),
        button("StdToolbar", "Check Aliases", "CheckAliasesItem", 130105, 130115),
        button("StdToolbar", "Refresh", "RefreshItem", 130106),
        // The Export submenu's commands, from a drop-down button.
        {.kind = C::Submenu,
         .name = "ExportButtonMenu",
         .toolbar = {"StdToolbar", "Export", 130107},
         .button = "ExportButton"},
        {.menu = "ExportButtonMenu",
         .caption = "&HTML file",
         .textId = 130108,
         .runs = "ExportHtmlItem"},
        {.menu = "ExportButtonMenu",
         .caption = "&HTML file (only filtered)",
         .textId = 130109,
         .runs = "ExportFilteredItem"},
        {.menu = "ExportButtonMenu",
         .caption = "&Info Sheet",
         .textId = 130110,
         .runs = "InfoSheetItem"},

        {.name = "AugmentsBtn",
         .hint = "Installed augments",
         .hintId = 130206,
         .toolbar = {"ToolsToolbar", "Augments", 130201},
         .handler = [&w] { w.AugmentsBtnClick(); }},
        button("ToolsToolbar", "PlayList", "NewPlayListItem", 130202, 130207),
        button("ToolsToolbar", "Browser", "NewBrowserItem", 130203, 130208),
        button("ToolsToolbar", "FTP Client", "NewFtpClientItem", 130204, 130209),
        button("ToolsToolbar", "File operations", "FileOperationsItem", 130205, 130210),

        // Where the DataBase panel's toolbar marks their place.
        {.name = "AddItem",
         .hint = "Add blank/file/folder",
         .hintId = 122021,
         .toolbar = {"DataBaseToolbar", "Add...", 122020},
         .handler = o.records(&R::AddClick)},
        button("DataBaseToolbar", "Edit...", "PopupEditItem", 122022),
        button("DataBaseToolbar", "Delete", "PopupDeleteItem", 122023),

        {.name = "AttachItem",
         .hint = "Attach to menu",
         .hintId = 130502,
         .toolbar = {"WindowListToolbar", "Attach", 130501},
         .handler = [&w] { w.WindowList()->SetAttached(true); }},
        {.name = "DetachItem",
         .hint = "Detach from menu",
         .hintId = 130002,
         .toolbar = {"MenuBar", "Detach", 130001},
         .handler = [&w] { w.WindowList()->SetAttached(false); }},
        {.name = "SaveWorkspaceBtn",
         .hint = "Save current workspace layout",
         .hintId = 130402,
         .toolbar = {"WorkSpaceToolbar", "Save", 130401},
         .handler = o.appearance(&TMainAppearance::SaveWorkspaceClick)},
        {.name = "XPStyleBtn",
         .hint = "Toggle Windows XP styles",
         .hintId = 130302,
         .toolbar = {"StyleToolbar", "XP Style", 130301},
         .checkable = true,
         .handler = o.appearance(&TMainAppearance::ToggleXPStyles)},
    };
}

// The action panel's links, each page's in its order.
std::vector<C> LinkRows() {
    // Every link runs a command already defined in FileRows or DataRows, so this group needs no
    // Owners and no handlers.
    return {
        link("Actions", "GSpot Codec Information", "GSpotItem", 123007),
        link("Actions", "Open in associated player", "OpenItem", 123008),
        link("Import", "Add file to database", "ImportFileItem", 123009),
        link("Import", "Import folder content", "ImportFolderItem", 123010),
        link("Import", "Import Compact Disk", "ImportCDItem", 123011),
        link("Import", "Check aliases", "CheckAliasesItem", 123012),
        link("Export", "Export list to HTML", "ExportHtmlItem", 123013),
        link("Export", "Export filtered list to HTML", "ExportFilteredItem", 123014),
        link("Export", "Show Info Sheet", "InfoSheetItem", 123015),
    };
}

// Neither tray row has a textId, so both keep the default 0.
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

// o is a local, but no handler captures it, since every lambda binds the window itself. The rows
// therefore outlive this call.
std::vector<TCommand> MainCommandTable(TfrmMain& w) {
    const Owners o{w};
    std::vector<C> rows;
    // Elements of an initializer_list are const, so each group is copied into part, and that copy
    // is what can be moved from. The list order fixes the row order: menus, then the list popup,
    // toolbars, links and tray.
    for (std::vector<C> part :
         {FileRows(o), ViewRows(o), DataRows(o), FilterRows(o), ToolsRows(o), ConfigRows(o),
          WindowRows(o), HelpRows(o), ListPopupRows(o), ToolbarRows(o), LinkRows(), TrayRows(o)})
        std::move(part.begin(), part.end(), std::back_inserter(rows));
    return rows;
}

}  // namespace pellmora
