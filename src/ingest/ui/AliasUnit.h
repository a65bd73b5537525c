#pragma once

#include <QElapsedTimer>
#include <QTreeView>
#include <QWidget>

#include "ingest/FolderScan.h"
#include "ingest/ui/AliasTreeModel.h"

class QAction;
class QMdiArea;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;
class QToolBar;

namespace pellmora {

class Prompter;
class TIniConfig;
class TMainDataModule;
class TVolumes;

// The tree of the folder-scan window: a click on a file's picture or the
// space bar ticks and unticks it.
class TAliasTreeView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
Q_SIGNALS:
    void iconClicked(const QModelIndex& index);
    void spacePressed(const QModelIndex& index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The services the folder-scan window works with.
struct TFolderScanServices {
    TMainDataModule& dm;
    TIniConfig& config;
    Prompter& prompter;
    const TVolumes& volumes;
    TAliasDialogs& aliasDialogs;
    TFolderScanHost& host;
};

// The folder-scan and import window, in alias mode or for one folder.
class TfrmAlias : public QWidget {
    Q_OBJECT
public:
    enum Mode { AliasMode, SingleFolderMode };

    TfrmAlias(Mode mode, const QString& initialFolder, const TFolderScanServices& services,
              QWidget* parent = nullptr);
    ~TfrmAlias() override;

    Mode WindowMode() const { return mode_; }
    bool Busy() const { return busy_; }
    // Commits the records an import in progress has added so far, so that
    // other work may write to the catalogue.
    void CommitPending();

    TAliasTreeModel Model;
    TAliasTreeView* tvAlias = nullptr;
    QToolBar* ToolBar = nullptr;
    QAction* btnUpdate = nullptr;
    QAction* btnImport = nullptr;
    QAction* btnStop = nullptr;
    QAction* btnEdit = nullptr;
    QMenu* EntryMenu = nullptr;
    QAction* miUpdateItem = nullptr;
    QAction* miImportItem = nullptr;
    QAction* miCheckAll = nullptr;
    QAction* miUncheckAll = nullptr;
    QMenu* FileMenu = nullptr;
    QAction* miOpen = nullptr;
    QAction* miPreview = nullptr;
    QAction* miProperties = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusText = nullptr;
    QLabel* ProblemText = nullptr;
    // While importing: "N of M" files and the time left.
    QProgressBar* ImportBar = nullptr;

    // Builds the tree; a single-folder window asks for its folder first and
    // gives false when that was cancelled (the window then closes).
    bool BuildTree();
    void btnUpdateClick();
    void btnImportClick();
    void btnStopClick();
    void btnEditClick();
    void UpdateThisItem();
    void ImportThisItem();
    void CheckAll(bool ticked);
    void OpenFile();
    void PreviewSelected();
    void ShowProperties();
    // The menu a right click at the node would open: entry, file or none.
    QMenu* MenuFor(const QModelIndex& index);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TAliasTreeModel::Node* selectedEntry() const;
    QModelIndex selectedFile() const;
    QList<TAliasTreeModel::Node*> aliasEntries() const;
    int ImportEntry(TAliasTreeModel::Node* entry);
    void runUpdate(const QList<TAliasTreeModel::Node*>& entries, bool expandRoot);
    void runImport(const QList<TAliasTreeModel::Node*>& entries, bool single);
    void setBusy(bool busy);
    void setStatus(const QString& text);
    void letMessagesRun(bool force = false);
    void onProgress(const TScanProgress& p);
    void showImported(int done);
    // "Now processing: " and the path, shortened in the middle to fit the status line.
    void showProcessing(const QString& path);

    Mode mode_;
    QString initialFolder_;
    TFolderScanServices s_;
    TFolderScan scan_;
    bool pendingScan_ = false;
    bool built_ = false;
    bool busy_ = false;
    bool closePending_ = false;
    TAliasTreeModel::Node* importing_ = nullptr;
    QElapsedTimer sinceMessages_;
    QStringList problems_;
    int importDone_ = 0;
    int importTotal_ = 0;
    QElapsedTimer importClock_;
};

// Opens the folder-scan window in the workspace. "Check Aliases" keeps one
// alias-mode window: an open one is brought to the front. Every single-folder
// opening makes a new window.
TfrmAlias* OpenFolderScanWindow(QMdiArea& area, TfrmAlias::Mode mode, const QString& folder,
                                const TFolderScanServices& services);

}  // namespace pellmora
