#pragma once

#include <QMainWindow>

class QAbstractItemView;
class QAction;
class QActionGroup;
class QCloseEvent;
class QComboBox;
class QDockWidget;
class QFileSystemModel;
class QListView;
class QStackedWidget;
class QToolBar;
class QTreeView;

namespace pellmora {

class TIniConfig;

// "Browser": a file browser with an address box, a "Folders" tree and a file
// list in four views, all showing the same place. Files and folders drag out
// as a list of file URLs (onto the main list they are imported).
class TfrmBrowser : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmBrowser(TIniConfig& config, const QString& startFolder = QString(),
                         QWidget* parent = nullptr);

    enum ViewStyle { Icons, List, SmallIcons, Report };

    QToolBar* AddressBar = nullptr;
    QComboBox* AddressBox = nullptr;
    QToolBar* ToolBar = nullptr;
    QAction* UpBtn = nullptr;
    QAction* RefreshBtn = nullptr;
    QAction* FoldersBtn = nullptr;
    QAction* IconsItem = nullptr;
    QAction* ListItem = nullptr;
    QAction* SmallIconsItem = nullptr;
    QAction* ReportItem = nullptr;
    QDockWidget* FoldersPanel = nullptr;
    QTreeView* FolderTree = nullptr;
    QListView* FileList = nullptr;    // Icons, List and Small Icons
    QTreeView* FileReport = nullptr;  // Report
    QFileSystemModel* FileModel = nullptr;

    QString Location() const { return location_; }
    // Shows a folder in all three views.
    void SetLocation(const QString& folder);
    void UpBtnClick();
    void RefreshBtnClick();
    void SetViewStyle(ViewStyle style);
    ViewStyle CurrentViewStyle() const { return style_; }
    // The view that shows the files now.
    QAbstractItemView* FileView() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void openIndex(const QModelIndex& index);

    TIniConfig& config_;
    QFileSystemModel* folderModel_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QString location_;
    ViewStyle style_ = Icons;
};

}  // namespace pellmora
