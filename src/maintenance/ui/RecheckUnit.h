#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QElapsedTimer>
#include <memory>

#include "maintenance/RecheckLogic.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QToolBar;
class QTreeView;

namespace pellmora {

class TVolumes;

class TFittingColumns;

class Prompter;
class TIniConfig;
class TMainDataModule;

// The rows of the current check for the recheck window's list.
class TRecheckModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TRecheckModel(const TRecheckLogic& logic, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    // Shows no rows while the logic rebuilds them.
    void Freeze();
    void Rebuild();
    void RowsChanged();

private:
    const TRecheckLogic& logic_;
    RecheckMode mode_ = RecheckMode::None;
};

// "Recheck records...": records whose files are gone, and records without a fingerprint.
class TfrmRecheck : public QDialog {
    Q_OBJECT
public:
    // With the machine's volumes, records on a drive that is not plugged in
    // are not listed as missing.
    TfrmRecheck(TMainDataModule& dm, TIniConfig& config, Prompter& prompter,
                QWidget* parent = nullptr, const TVolumes* volumes = nullptr);
    ~TfrmRecheck() override;

    TRecheckLogic& Logic() { return *logic_; }

    QMenuBar* MenuBar = nullptr;
    QMenu* RecheckMenu = nullptr;
    QAction* MissingFilesItem = nullptr;
    QAction* UnknownCrcItem = nullptr;
    QMenu* OperationsMenu = nullptr;
    QAction* EditDirListItem = nullptr;
    QAction* AutoFixAllItem = nullptr;
    QAction* BrokenDeleteItem = nullptr;
    QAction* BrokenPhantomItem = nullptr;
    QMenu* RecordMenu = nullptr;
    QAction* ManualFixItem = nullptr;
    QAction* AutoFixItem = nullptr;
    QAction* DeleteRecordItem = nullptr;
    QAction* MakePhantomItem = nullptr;
    QAction* UndoRecordItem = nullptr;
    QMenu* OptionsMenu = nullptr;
    QAction* AutoAddFoldersItem = nullptr;
    QAction* ShowPhantomItem = nullptr;
    QToolBar* ToolBar = nullptr;
    QAction* CalcCrcBtn = nullptr;
    QAction* AutoFixAllBtn = nullptr;
    QMenu* CrcPopup = nullptr;
    QAction* CalcCrcPopupItem = nullptr;
    QAction* SelectAllItem = nullptr;
    QAction* DeselectItem = nullptr;
    QTreeView* ReListView = nullptr;
    QLabel* StatusLabel = nullptr;
    QLabel* ApplyFlag = nullptr;
    QProgressBar* Progress = nullptr;
    QPushButton* StopBtn = nullptr;
    QPushButton* ApplyBtn = nullptr;
    QPushButton* CloseBtn = nullptr;

    void MissingFilesItemClick();
    void UnknownCrcItemClick();
    void ManualFixItemClick();
    void AutoFixItemClick();
    void AutoFixAllClick();
    void BrokenDeleteClick();
    void BrokenPhantomClick();
    void DeleteRecordClick();
    void MakePhantomClick();
    void UndoRecordClick();
    void CalcCrcClick();
    void EditDirListClick();
    void ApplyBtnClick();
    // What the popup and the "Operations" menu do when they open.
    void RecordMenuPopup();
    // "&Close", Escape and the window's close box; false when the window stays.
    bool CloseQuery();
    void reject() override;
    int SelectedRow() const;
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int>& rows);

private:
    void setRowKeys(bool missingFiles);
    void showState();
    void beginLongWork();
    void endLongWork();
    bool progressStep(qint64 done, qint64 total);
    void showList();
    void crcSelectionChanged();
    void doubleClicked();

    TMainDataModule& dm_;
    TIniConfig& config_;
    Prompter& prompter_;
    std::unique_ptr<TRecheckLogic> logic_;
    TRecheckModel* model_ = nullptr;
    TFittingColumns* fitting_ = nullptr;
    RecheckMode columnsOf_ = RecheckMode::None;  // the check the columns were sized for
    bool busy_ = false;
    bool stopRequested_ = false;
    QElapsedTimer sinceEvents_;
};

}  // namespace pellmora
