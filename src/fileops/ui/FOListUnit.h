/*
 * Declares the table model over a TFileOpsList and the window that owns the list, the model and
 * the widgets. The window builds all its widgets in its constructor and keeps them in public
 * pointers. Its Queue methods pass calls straight to the list and return the list's values.
 */
#pragma once

#include <QAbstractTableModel>
#include <QWidget>
#include <memory>

#include "fileops/FileOpsList.h"

// Forward declarations keep Qt widget headers out of files that include this one.
class QAction;
class QCloseEvent;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;
class QTreeView;

namespace pellmora {

class Prompter;
class TIniConfig;

// The rows of the file-operations list for its view.
class TFileOpsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TFileOpsModel(TFileOpsList& list, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    // A reference, so the list must outlive the model; the window deletes the model before its
    // list goes.
    TFileOpsList& list_;
};

// "File operations...": the queue of copy and move jobs.
class TfrmFOList : public QWidget {
    Q_OBJECT
public:
    // asker: the overwrite question; the real dialog when none is given.
    // ftpJobs: makes FTP workers; without it the FTP commands stay disabled.
    TfrmFOList(Prompter& prompter, TIniConfig& config, TOverwriteAsker* asker = nullptr,
               QWidget* parent = nullptr, TFtpJobMaker* ftpJobs = nullptr);
    ~TfrmFOList() override;

    // Direct access to the queue, for callers that need more than the forwarders below.
    TFileOpsList& List() { return *list_; }
    // The forwarders return whatever the list's methods return, unchanged.
    int QueueCopy(const QString& source, const QString& destination) {
        return list_->QueueCopy(source, destination);
    }
    int QueueMove(const QString& source, const QString& destination) {
        return list_->QueueMove(source, destination);
    }
    int QueueFtpDownload(const QString& url, const QString& destination) {
        return list_->QueueFtpDownload(url, destination);
    }
    int QueueFtpUpload(const QString& source, const QString& url) {
        return list_->QueueFtpUpload(source, url);
    }
    void DeleteFileNow(const QString& path) { list_->DeleteFileNow(path); }

    // All null until the constructor runs; ListView1 is null again once the destructor has run.
    QToolBar* ToolBar = nullptr;
    QToolButton* AddOperationBtn = nullptr;
    QMenu* AddOperationMenu = nullptr;
    QAction* CopyFileItem = nullptr;
    QAction* RemoveFileItem = nullptr;
    QAction* DeleteFileItem = nullptr;
    QAction* FtpDownloadItem = nullptr;
    QAction* FtpUploadItem = nullptr;
    QAction* GoBtn = nullptr;
    QAction* PauseBtn = nullptr;
    QAction* CancelBtn = nullptr;
    QAction* AutoDeleteItem = nullptr;
    QAction* ShowLogBtn = nullptr;
    QTreeView* ListView1 = nullptr;
    QTabWidget* LogPanel = nullptr;
    QPlainTextEdit* LogMemo = nullptr;
    QPushButton* SaveLogBtn = nullptr;

    // -1 when no row is selected or the view is gone.
    int SelectedRow() const;
    void SelectRow(int row);
    // Sets Go, Pause and Cancel from the list's state for the selected row.
    void UpdateToolbar();
    void CopyFileItemClick();
    void RemoveFileItemClick();
    void DeleteFileItemClick();
    void FtpDownloadItemClick();
    void FtpUploadItemClick();
    // Writes the log's lines to a file the user names.
    void SaveLogBtnClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void addOperation(bool move);

    Prompter& prompter_;
    TIniConfig& config_;
    // Declared before list_ so that it is destroyed after the list that was given a reference to
    // it.
    std::unique_ptr<TOverwriteAsker> ownAsker_;
    std::unique_ptr<TFileOpsList> list_;
    // A child of the window, but deleted explicitly in the destructor.
    TFileOpsModel* model_ = nullptr;
};

}  // namespace pellmora
