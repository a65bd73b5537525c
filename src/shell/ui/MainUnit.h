#pragma once

#include <QMainWindow>
#include <QMap>
#include <QPair>
#include <QSize>
#include <functional>
#include <memory>

#include "app/ui/AboutUnit.h"
#include "browser/BrowserState.h"
#include "browser/ui/LanguageTexts.h"
#include "browser/ui/WindowLayout.h"
#include "platform/AppPaths.h"

class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QSystemTrayIcon;
class QTimer;
class QToolBar;

namespace pellmora {

namespace cataloguevolumes {
class TEnrichment;
}
class TActionPanel;
class Prompter;
class TCatalogueLifecycle;
class TIniConfig;
class TLanguage;
class TMainDataModule;
struct CatalogueSession;
class TDataBasePanel;
class TDescriptionPanel;
class TFolderScanCommands;
class TMainCommands;
class TMainListModel;
class TPreviewPanel;
class TPreviewPlayer;
class TTagEditor;
class TTagMenus;
class TTagPanel;
class TRecordActions;
class TReportCommands;
class TSourceDialogs;
class TVolumes;
class TMountWatcher;
class TMainAppearance;
class TWindowList;
class TfrmFloatBar;
struct TAppearance;

// What the main window works with.
struct TMainServices {
    TIniConfig& config;
    TMainDataModule& dm;
    TCatalogueLifecycle& lifecycle;
    CatalogueSession& session;
    Prompter& prompter;
    // Where a record's file is: the location choice and the insert-disc prompt.
    TSourceDialogs& sourceDialogs;
    const TVolumes& volumes;
    QString programDir;  // where the tools beside the program live
    // The program's one player, for the Preview panel and the folder scan.
    TPreviewPlayer& player;
    // The tag dialog; the window shows its own when none is given.
    TTagEditor* tagEditor = nullptr;
    // The program's folders (tips, developer centre); a portable copy in programDir when none.
    const AppPaths* paths = nullptr;
};

// The program's frame window: docks, toolbars, start-up and shutdown, child windows.
// Its construction runs the start-up sequence; its commands come from MainCommands.
class TfrmFOList;
class TfrmPlayList;
class TfrmDevCenter;
class TAugmentCommands;
class TFtpJobMaker;
class TFtpPasswordAsker;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(const TMainServices& services, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The least room a child window is given to work in.
    static constexpr QSize kChildRoom{640, 480};

    // No catalogue could be opened: the window is not to be shown.
    bool NoCatalogue() const;
    QString LangFilePath() const { return langFilePath_; }
    // The language file read at start-up (empty when there is none).
    const TLanguage& Language() const { return *language_; }
    // Every text of the window that a language file may replace (MainTexts.cpp).
    std::vector<TTextSlot> TextSlots();
    TBrowserState& Browser() { return browser_; }
    // The DataBase panel: the list, its toolbar and its commands.
    TDataBasePanel& DataBase() const { return *dataPanel_; }

    void ApplySettings();
    void FullRefresh();
    void ShowLastImported();
    bool HasCataloguePassword() const;
    // The open catalogue can take a password of its own (a file can, a server cannot).
    bool CataloguePasswordPossible() const;
    bool HasSelectedRows() const;

    // The commands on the list's records, and the folder-scan windows.
    TRecordActions& Records() const { return *records_; }
    TFolderScanCommands& FolderScans() const { return *scans_; }
    // The list export, statistics and the database information page.
    TReportCommands& Reports() const { return *reports_; }

    // Child windows: a single-window kind is brought to the front when open;
    // a new-window kind opens again on every use. Both open maximised when
    // NewWndMaximize is set.
    QMdiSubWindow* ShowSingleWindow(const QString& kind, const std::function<QWidget*()>& make);
    QMdiSubWindow* ShowNewWindow(const QString& kind, QWidget* content);

    // The one file-operations window, made when it is not open; jobs queue there.
    TfrmFOList* FileOperationsWindow();
    // One info sheet for each selected record, in list order.
    void InfoSheetItemClick();
    // The one record window, bound to the list's selected record.
    void RecordItemClick();
    // The FTP client, the file browser and the codec list (MainNetWindows.cpp).
    void NewFtpClientItemClick();
    void NewBrowserItemClick();
    void CodecListItemClick();

    // Command handlers of the window itself; the others are the panels' and the
    // subsystems' own.
    void SelectDBItemClick();
    void RecheckItemClick();
    void VolumesItemClick();
    void ExitItemClick();
    void TrayExitItemClick();
    void RestoreFromTray();
    void SetPassItemClick();
    void ClearPassItemClick();
    void ImportDBItemClick();
    void BackupDBItemClick();
    void RestoreDBItemClick();
    void OnlyLastImportedClick();
    void DateFilterClick();
    void SetPhantom(PhantomMode mode);
    void ShowSearchPage();
    void SearchBtnClick();
    void NotImplementedYet();
    void CustomizeClick();
    // The preferences dialog; the window applies the settings afterwards, confirmed or not.
    void PreferencesItemClick();

    // The stored look; the float bar and the window list.
    TMainAppearance& Appearance() const { return *appearance_; }
    TfrmFloatBar* FloatBar() const { return floatBar_.get(); }
    TWindowList* WindowList() const { return windowList_; }
    // What the window keeps of the appearance itself.
    void CaptureViewState(TAppearance& a) const;
    void ApplyViewState(const TAppearance& a);
    // The list's "Preview" command: the panel shows and the record loads at once.
    void PreviewItemClick();
    // A file from elsewhere (the folder scan) in the Preview panel.
    void PreviewFile(const QString& path);

    // Playlists, augments and the program's own windows (MainTools.cpp).
    TfrmPlayList* NewPlayListItemClick();
    void SelectedToPlayListClick();
    // The Tools menu's "&Augments", rebuilt whenever the settings are applied.
    TAugmentCommands& Augments();
    void FillAugmentsMenu();
    void AugmentsBtnClick();
    // The "?" menu, the developer centre and the tips guide.
    void AboutItemClick();
    void HomepageItemClick();
    void DevCenterItemClick();
    void CheckUpdatesItemClick();
    void ShowGuide();
    // How the program's windows reach the desktop's browser and mail program.
    TDesktopLinks DesktopLinks = TDesktopLinks::Desktop();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FormCreate();
    void FormShow();
    void CreateDocks();
    void CreateToolbars();
    void FinishMenus();
    void FinishToolbars();
    void CreateTrayIcon();
    void CreateRecordCommands();
    void FinishList();
    void UpdateSecurityMenu();
    void EndAfterFailedReopen();
    // Finds the volumes of the opened catalogue's records between the window's events.
    void StartVolumeEnrichment();
    // A volume was plugged in, moved or unplugged: its records' paths follow and
    // the shown description says whether the file is there, without a full refresh.
    void FollowMounts();
    void CreateAppearance();
    void CreateFloatBar();
    // Reads the configured language file and puts its texts in place.
    void ApplyLanguageAtStart();
    // The panels that follow the list's selection, and the tag menus (MainPanels.cpp).
    void WirePanels();
    // The docks and the list hide as the window goes: they no longer call in.
    void UnwirePanels();
    void SelectedRecordChanged();
    // Open info sheets learn of every selection, whatever panels show.
    void FollowInfoSheets();
    // The list was read anew: the panels show the selected record as stored now.
    void SelectedRecordRefreshed();
    // The Preview panel takes the record's file unless it holds it already.
    void FollowPreview(const QString& number);
    // Shows the Preview panel; shown from hidden, it gets room for a picture.
    void ShowPreviewPanel();
    void GivePreviewRoom();
    // A child window opened: the side panels give way so that it has kChildRoom at least;
    // the last one closed, they get their sizes back (MainPanels.cpp).
    void MakeRoomForChild(QMdiSubWindow* child);
    void GiveDockRoomBack(const QObject* gone);
    void PlayKey();

    TMainServices ctx_;
    bool noCatalogue_ = false;
    TBrowserState browser_;
    std::unique_ptr<TMainCommands> commands_;
    std::unique_ptr<cataloguevolumes::TEnrichment> enrichment_;
    QTimer* enrichTimer_ = nullptr;
    TMountWatcher* mountWatcher_ = nullptr;
    std::unique_ptr<TFolderScanCommands> scans_;
    TRecordActions* records_ = nullptr;
    TReportCommands* reports_ = nullptr;
    QString langFilePath_;
    std::unique_ptr<TLanguage> language_;
    bool exiting_ = false;
    bool firstShow_ = true;
    std::unique_ptr<TMainAppearance> appearance_;
    std::unique_ptr<TfrmFloatBar> floatBar_;  // a window of its own on the desktop
    TWindowList* windowList_ = nullptr;
    // The panels' sizes before child windows took room, and what they were given.
    QMap<Qt::Orientation, QPair<TDockSizes, QList<int>>> roomGiven_;

    QMdiArea* MDIClient = nullptr;
    QDockWidget* DockableDataPanel = nullptr;
    QDockWidget* DockableDiscPanel = nullptr;
    QDockWidget* DockableActionPanel = nullptr;
    QDockWidget* DockableViewPanel = nullptr;
    QMenuBar* Menus = nullptr;
    QMenu* TrayMenu = nullptr;
    QSystemTrayIcon* TrayIcon = nullptr;
    QToolBar* MenuBar = nullptr;
    QToolBar* StdToolbar = nullptr;
    QToolBar* ToolsToolbar = nullptr;
    QToolBar* WorkSpaceToolbar = nullptr;
    QToolBar* TinyMenuToolbar = nullptr;
    QToolBar* StyleToolbar = nullptr;
    QToolBar* WindowListToolbar = nullptr;
    TDataBasePanel* dataPanel_ = nullptr;
    TActionPanel* actionPanel_ = nullptr;
    TDescriptionPanel* descriptionPanel_ = nullptr;
    TPreviewPanel* previewPanel_ = nullptr;
    std::unique_ptr<TTagEditor> ownTagEditor_;
    TTagMenus* tagMenus_ = nullptr;
    QString shownRecord_;  // the record the panels last followed
    std::unique_ptr<TAugmentCommands> augments_;
    TfrmDevCenter* OpenDevCenter(bool download);
    // The FTP password prompt and the makers of FTP jobs (MainNetWindows.cpp).
    TFtpPasswordAsker& FtpPasswords();
    TFtpJobMaker& FtpJobs();
    std::shared_ptr<TFtpPasswordAsker> ftpPasswords_;
    std::shared_ptr<TFtpJobMaker> ftpJobs_;
};

}  // namespace pellmora
