/*
 * Declares the program's frame window, a QMainWindow that holds the browser state by value, a
 * pointer to the list model and a reference to the application context. Its frame, dock, panel,
 * menu and tray widgets are public pointers so that other code can reach them directly. Each of
 * those pointers starts as nullptr and stays null until something assigns it. Menu and toolbar
 * commands arrive at the public handler methods, and child windows open inside the MDI area
 * through ShowSingleWindow or ShowNewWindow.
 */
#pragma once

#include <QHash>
#include <QMainWindow>
#include <functional>

#include "browser/BrowserState.h"

// Only pointers to these Qt classes appear below, so forward declarations are enough and their
// headers stay out of every file that includes this one.
class QAction;
class QActionGroup;
class QCheckBox;
class QDockWidget;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QStackedWidget;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QListWidget;

namespace pellmora {

// TAppContext is used only by reference and TMainListModel only by pointer, so neither needs its
// full definition here.
class TAppContext;
class TMainListModel;

// The program's frame window. Its construction runs the start-up sequence.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    // The context is kept as the reference ctx_, so it must outlive the window.
    explicit TfrmMain(TAppContext& ctx, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // No catalogue could be opened: the window is not to be shown.
    bool NoCatalogue() const;
    // Returns a copy of langFilePath_; changing the result does not change the window.
    QString LangFilePath() const { return langFilePath_; }
    // Hands out a mutable reference, so callers change the window's own browser state in place
    // rather than a copy.
    TBrowserState& Browser() { return browser_; }
    // Returns model_, which is nullptr until it is assigned.
    TMainListModel* ListModel() const { return model_; }

    void ApplySettings();
    void RefreshList();
    void FullRefresh();
    void FillInfoColumn();
    void UpdateStatus();
    QString SelectedRecordNumber() const;
    void SetInfoMode(int mode);
    void NavigatorCaptionUpdate();
    void ShowLastImported();

    // Frame.
    QMdiArea* MDIClient = nullptr;
    QToolBar* StdToolbar = nullptr;
    QToolBar* MenuBar = nullptr;
    QToolBar* ToolsToolbar = nullptr;
    QToolBar* WorkSpaceToolbar = nullptr;
    QToolBar* TinyMenuToolbar = nullptr;
    QToolBar* StyleToolbar = nullptr;
    QToolBar* WindowListToolbar = nullptr;
    QDockWidget* DockableDataPanel = nullptr;
    QDockWidget* DockableDiscPanel = nullptr;
    QDockWidget* DockableActionPanel = nullptr;
    QDockWidget* DockableViewPanel = nullptr;

    // DataBase panel.
    QToolBar* DataBaseToolbar = nullptr;
    QToolBar* NavToolbar = nullptr;
    QToolBar* FilterToolbar = nullptr;
    QToolButton* NavItem = nullptr;
    QCheckBox* MatchCheck = nullptr;
    QCheckBox* NotCheck = nullptr;
    QTreeView* MainListView = nullptr;
    QLabel* StatusLabel = nullptr;
    QAction* BackItem = nullptr;
    QAction* ForwardItem = nullptr;
    QAction* ShowAllBtn = nullptr;
    QAction* ShowAllAllItem = nullptr;
    QAction* ShowAllCurrentItem = nullptr;
    QAction* ListRefreshItem = nullptr;
    QMenu* InfoMenu = nullptr;
    QActionGroup* InfoGroup = nullptr;

    // Description, action and preview panels.
    QTreeWidget* DescTree = nullptr;
    QToolBar* ActionsToolbar = nullptr;
    QStackedWidget* ActionPages = nullptr;
    QActionGroup* PageGroup = nullptr;
    QListWidget* TagListView = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QMenu* SearchOptionsMenu = nullptr;
    QAction* SearchCaseItem = nullptr;
    QAction* SearchWholeWordsItem = nullptr;
    QAction* SearchTitlesItem = nullptr;
    QAction* SearchAltTitlesItem = nullptr;
    QAction* SearchKeywordsItem = nullptr;
    QAction* SearchNotesItem = nullptr;

    // Menus and the commands of this build.
    QMenuBar* Menus = nullptr;
    QMenu* FileMenu = nullptr;
    QAction* SelectDBItem = nullptr;
    QAction* ImportCDItem = nullptr;
    QMenu* OperationsMenu = nullptr;
    QAction* ExitItem = nullptr;
    QMenu* ViewMenu = nullptr;
    QMenu* ToolbarsMenu = nullptr;
    QAction* CustomizeItem = nullptr;
    QMenu* DataMenu = nullptr;
    QAction* SearchInDBItem = nullptr;
    QAction* ImportDBItem = nullptr;
    QAction* RefreshItem = nullptr;
    QMenu* SecurityMenu = nullptr;
    QAction* SetPassItem = nullptr;
    QAction* ClearPassItem = nullptr;
    QMenu* BackupMenu = nullptr;
    QAction* BackupDBItem = nullptr;
    QAction* RestoreDBItem = nullptr;
    QMenu* FilterMenu = nullptr;
    QAction* ShowAllItem = nullptr;
    QAction* OnlyLastImportedItem = nullptr;
    QAction* DateFilterItem = nullptr;
    QMenu* PhantomMenu = nullptr;
    QAction* PhantomDontShowItem = nullptr;
    QAction* PhantomOnlyItem = nullptr;
    QAction* PhantomAlsoItem = nullptr;
    QMenu* ToolsMenu = nullptr;
    QMenu* ConfigMenu = nullptr;
    QMenu* WindowMenu = nullptr;
    QMenu* HelpMenu = nullptr;
    QAction* DebugItem = nullptr;
    QMenu* ListPopup = nullptr;
    QMenu* TrayMenu = nullptr;
    QAction* TrayRestoreItem = nullptr;
    QAction* TrayExitItem = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;

    // Child windows: a single-window kind is brought to the front when open;
    // a new-window kind opens again on every use. Both open maximised when
    // NewWndMaximize is set.
    QMdiSubWindow* ShowSingleWindow(const QString& kind, const std::function<QWidget*()>& make);
    QMdiSubWindow* ShowNewWindow(const QString& kind, QWidget* content);

    // Handlers.
    void SelectDBItemClick();
    void ExitItemClick();
    void TrayExitItemClick();
    void SetPassItemClick();
    void ClearPassItemClick();
    void ImportDBItemClick();
    void BackupDBItemClick();
    void RestoreDBItemClick();
    void ShowAllClick();
    void OnlyLastImportedClick();
    void DateFilterClick();
    void SearchBtnClick();
    void BackClick();
    void ForwardClick();
    // column is the index of the header section that was clicked.
    void MainListViewHeaderClick(int column);
    void MainListViewDblClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Receives events for every object that installs this window as its event filter; returning
    // true stops the event there.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void CreateDocks();
    void CreateDataPanel();
    void CreateActionPanel();
    void CreateMenus();
    void CreateToolbars();
    void UpdateSecurityMenu();
    void RestoreFromTray();
    void EndAfterFailedReopen();
    void ResizeColumns();
    void ShowActionPage(int page);
    void RebuildNavigator();
    void UpdateFilterBar();
    // enabled defaults to false, so a call that leaves it out asks for a disabled command.
    QAction* command(QMenu* menu, const char* name, const QString& caption,
                     const QKeySequence& shortcut = QKeySequence(), bool enabled = false);

    // A reference member: the window cannot be reseated to another context and does not own this
    // one.
    TAppContext& ctx_;
    // Held by value, so the browser state lives and dies with the window.
    TBrowserState browser_;
    TMainListModel* model_ = nullptr;
    QString langFilePath_;
    bool exiting_ = false;
    bool firstShow_ = true;
    bool updating_ = false;
    // Eight widths, all zero until they are set.
    int infoWidths_[8] = {};
    // Starts at -1, which no real widget width can equal.
    int lastSearchPageWidth_ = -1;
};

}  // namespace pellmora
