#pragma once

#include <QWidget>
#include <functional>

class QAction;
class QMenu;
class QToolBar;
class QToolButton;
class QTreeView;

namespace pellmora {

class Prompter;
class TIniConfig;
class TMainDataModule;
class TPlayListModel;
class TSourceDialogs;
class TVolumes;

// What a playlist window works with.
struct TPlayListServices {
    TMainDataModule& dm;
    TIniConfig& config;
    Prompter& prompter;
    TSourceDialogs& sourceDialogs;  // the insert-disc prompt
    const TVolumes& volumes;
};

// A playlist: records to play, in the user's order, saved as PLS, M3U or text.
class TfrmPlayList : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPlayList(const TPlayListServices& services, QWidget* parent = nullptr);
    ~TfrmPlayList() override;

    TPlayListModel& Model() const { return *model_; }
    // Appends an entry for each record found, in the order given (the tables are reopened first).
    void AddRecords(const QStringList& numbers);
    QSize sizeHint() const override { return {560, 360}; }

    // Opens an address in the desktop's program for it; false when it could not even begin,
    // which the window tells. The default runs the desktop's opener and tells its failures.
    std::function<bool(const QString& address)> OpenAddress;

    QToolBar* ToolBar = nullptr;
    QToolButton* SaveBtn = nullptr;
    QAction* RelativePathsItem = nullptr;
    QTreeView* PlayListView = nullptr;
    QMenu* PopupMenu = nullptr;
    QAction* PlayItem = nullptr;
    QAction* SelectAllItem = nullptr;
    QAction* InvertSelectionItem = nullptr;
    QAction* RenameItem = nullptr;
    QAction* RemoveSelectedItem = nullptr;
    QAction* CropSelectedItem = nullptr;

    void PlayItemClick();
    void SelectAllItemClick();
    void InvertSelectionItemClick();
    void RenameItemClick();
    void RemoveSelectedItemClick();
    void CropSelectedItemClick();
    void SaveBtnClick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // A file or address the desktop did not open, told with the reason.
    void PlayFailed(const QString& address, const QString& reason);

    void UpdateCaption();
    int FocusedRow() const;

    TPlayListServices s_;
    TPlayListModel* model_ = nullptr;
};

}  // namespace pellmora
