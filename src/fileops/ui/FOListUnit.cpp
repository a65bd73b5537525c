/*
 * Shows the file-operations queue: a table model over TFileOpsList rows and a window holding the
 * list, a toolbar, the view and a log. The model passes the list's row signals on as Qt insert,
 * remove and change notices. Go, Pause and Cancel act on the selected row, and the toolbar's state
 * is then read back from the list through ToolbarFor. The log takes a line from each jobEnded
 * signal and from each move reported through SetMoveLog. The window refuses to close while the
 * list still has jobs.
 */
#include "fileops/ui/FOListUnit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "app/ui/FittingColumns.h"
#include "fileops/FtpAddress.h"
#include "fileops/ui/OverFileUnit.h"

namespace pellmora {

namespace {

// Indexed by column number, in the same order as kWidths and the switch in data.
const char* const kColumns[] = {"Name", "Status", "Speed", "Start time", "End time", "Description"};
// Starting widths in pixels, one per column.
const int kWidths[] = {100, 80, 90, 60, 60, 244};

}  // namespace

TFileOpsModel::TFileOpsModel(TFileOpsList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
    // The list tells which row changed; the model passes it on to the view.
    connect(&list_, &TFileOpsList::rowAboutToBeAdded, this,
            [this](int row) { beginInsertRows(QModelIndex(), row, row); });
    connect(&list_, &TFileOpsList::rowAdded, this, [this] { endInsertRows(); });
    connect(&list_, &TFileOpsList::rowAboutToBeRemoved, this,
            [this](int row) { beginRemoveRows(QModelIndex(), row, row); });
    connect(&list_, &TFileOpsList::rowRemoved, this, [this] { endRemoveRows(); });
    // A changed row is repainted across all six columns.
    connect(&list_, &TFileOpsList::rowChanged, this,
            [this](int row) { Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1)); });
}

int TFileOpsModel::rowCount(const QModelIndex& parent) const {
    // A flat table: an item never has children.
    return parent.isValid() ? 0 : static_cast<int>(list_.Rows().size());
}

int TFileOpsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 6; }

QVariant TFileOpsModel::data(const QModelIndex& index, int role) const {
    // Rows beyond the list's current size give no data.
    if (!index.isValid() || index.row() >= list_.Rows().size()) return {};
    const TFileOpRow& r = list_.Rows()[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
            case 0:
                return r.name;
            case 1:
                return r.status;
            case 2:
                return r.speed;
            case 3:
                return r.startTime;
            case 4:
                return r.endTime;
            case 5:
                return r.description;
        }
    }
    // Speed is right-aligned so its values line up.
    if (role == Qt::TextAlignmentRole && index.column() == 2)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role == Qt::DecorationRole && index.column() == 0) {
        QStyle* s = QApplication::style();
        // Only the Name column has an icon; any kind other than copy, move or download falls to
        // the up arrow.
        switch (r.icon) {
            case kIconCopy:
                return s->standardIcon(QStyle::SP_FileIcon);
            case kIconMove:
                return s->standardIcon(QStyle::SP_ArrowRight);
            case kIconFtpDownload:
                return s->standardIcon(QStyle::SP_ArrowDown);
            default:
                return s->standardIcon(QStyle::SP_ArrowUp);
        }
    }
    return {};
}

QVariant TFileOpsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only sections 0 to 5 of the horizontal header have titles; vertical headers get none.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 6)
        return QString(kColumns[section]);
    return {};
}

TfrmFOList::TfrmFOList(Prompter& prompter, TIniConfig& config, TOverwriteAsker* asker,
                       QWidget* parent, TFtpJobMaker* ftpJobs)
    : QWidget(parent), prompter_(prompter), config_(config) {
    setObjectName("frmFOList");
    setWindowTitle("File operations...");
    // Without a given asker, the window builds a dialog asker and owns it in ownAsker_, which is
    // declared before list_ and so is destroyed after it.
    if (!asker) {
        ownAsker_ = std::make_unique<TQtOverwriteAsker>(prompter_, this);
        asker = ownAsker_.get();
    }
    // list_ must exist before model_, whose constructor connects to its signals.
    list_ = std::make_unique<TFileOpsList>(prompter_, *asker);
    list_->FtpJobs = ftpJobs;
    model_ = new TFileOpsModel(*list_, this);

    ToolBar = new QToolBar;
    AddOperationMenu = new QMenu("Add operation", this);
    CopyFileItem = AddOperationMenu->addAction("Copy file");
    RemoveFileItem = AddOperationMenu->addAction("Remove file");
    DeleteFileItem = AddOperationMenu->addAction("Delete file");
    FtpDownloadItem = AddOperationMenu->addAction("FTP Download");
    FtpUploadItem = AddOperationMenu->addAction("FTP Upload");
    // Without a maker the FTP commands cannot be chosen.
    FtpDownloadItem->setEnabled(ftpJobs != nullptr);
    FtpUploadItem->setEnabled(ftpJobs != nullptr);
    AddOperationBtn = new QToolButton;
    AddOperationBtn->setText("Add operation");
    AddOperationBtn->setMenu(AddOperationMenu);
    AddOperationBtn->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addWidget(AddOperationBtn);
    GoBtn = ToolBar->addAction(style()->standardIcon(QStyle::SP_MediaPlay), "Go");
    PauseBtn = ToolBar->addAction(style()->standardIcon(QStyle::SP_MediaPause), "Pause");
    // Checkable, but its checked state is set from ToolbarFor in UpdateToolbar.
    PauseBtn->setCheckable(true);
    CancelBtn = ToolBar->addAction(style()->standardIcon(QStyle::SP_MediaStop), "Cancel operation");
    auto* options = new QMenu("Options", this);
    AutoDeleteItem = options->addAction("Auto delete done operations");
    AutoDeleteItem->setCheckable(true);
    auto* optionsBtn = new QToolButton;
    optionsBtn->setText("Options");
    optionsBtn->setMenu(options);
    optionsBtn->setPopupMode(QToolButton::InstantPopup);
    ToolBar->addWidget(optionsBtn);
    ShowLogBtn = ToolBar->addAction("Show/Hide Log");

    ListView1 = new QTreeView;
    ListView1->setModel(model_);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setUniformRowHeights(true);
    // One width per column, six in all, matching columnCount.
    for (int i = 0; i < 6; ++i) ListView1->setColumnWidth(i, kWidths[i]);
    // The widths above are the least; names, states and times are shown whole
    // (Description, the last column, takes the rest).
    new TFittingColumns(ListView1, {0, 1, 2, 3, 4}, 40 * fontMetrics().averageCharWidth());

    LogPanel = new QTabWidget;
    LogPanel->setTabPosition(QTabWidget::South);
    auto* logPage = new QWidget;
    LogMemo = new QPlainTextEdit;
    LogMemo->setReadOnly(true);
    SaveLogBtn = new QPushButton("Save to file...");
    auto* logLayout = new QVBoxLayout(logPage);
    logLayout->addWidget(LogMemo);
    logLayout->addWidget(SaveLogBtn, 0, Qt::AlignLeft);
    LogPanel->addTab(logPage, "Log");
    LogPanel->addTab(new QLabel("There is no options for this item"), "Options");
    // Hidden until "Show/Hide Log" is pressed.
    LogPanel->setVisible(false);

    auto* split = new QSplitter(Qt::Vertical);
    split->addWidget(ListView1);
    split->addWidget(LogPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar);
    // Stretch 1 gives the splitter all the height below the toolbar.
    layout->addWidget(split, 1);

    connect(CopyFileItem, &QAction::triggered, this, [this] { CopyFileItemClick(); });
    connect(RemoveFileItem, &QAction::triggered, this, [this] { RemoveFileItemClick(); });
    connect(DeleteFileItem, &QAction::triggered, this, [this] { DeleteFileItemClick(); });
    connect(FtpDownloadItem, &QAction::triggered, this, [this] { FtpDownloadItemClick(); });
    connect(FtpUploadItem, &QAction::triggered, this, [this] { FtpUploadItemClick(); });
    connect(GoBtn, &QAction::triggered, this, [this] {
        // SelectedRow gives -1 when nothing is selected; the toolbar is refreshed because the
        // job's state may have changed.
        list_->Go(SelectedRow());
        UpdateToolbar();
    });
    connect(PauseBtn, &QAction::triggered, this, [this] {
        list_->Pause(SelectedRow());
        UpdateToolbar();
    });
    connect(CancelBtn, &QAction::triggered, this, [this] {
        list_->CancelOperation(SelectedRow());
        UpdateToolbar();
    });
    connect(AutoDeleteItem, &QAction::toggled, this,
            [this](bool on) { list_->SetAutoDeleteDone(on); });
    connect(ShowLogBtn, &QAction::triggered, this,
            [this] { LogPanel->setVisible(!LogPanel->isVisible()); });
    connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { UpdateToolbar(); });
    // A job starting or ending outside a click also refreshes the buttons.
    connect(list_.get(), &TFileOpsList::jobsChanged, this, [this] { UpdateToolbar(); });
    // The log keeps every job's outcome, also after its row is removed.
    connect(list_.get(), &TFileOpsList::jobEnded, this, [this](const TFileOpRow& r) {
        // One line per job: end time, status and description, separated by two spaces.
        LogMemo->appendPlainText(r.endTime + "  " + r.status + "  " + r.description);
    });
    connect(SaveLogBtn, &QPushButton::clicked, this, [this] { SaveLogBtnClick(); });
    // Moves within a volume are renames done at once: no job, but a line all the same.
    SetMoveLog(this,
               [this](const TMoveDone& move) { LogMemo->appendPlainText(MoveLogLine(move)); });
    UpdateToolbar();
}

TfrmFOList::~TfrmFOList() {
    ClearMoveLog(this);
    // The view goes before the list it shows.
    delete ListView1;
    ListView1 = nullptr;
    // The model is a child of this window, so Qt would delete it only after list_ is gone;
    // deleting it here drops its reference and connections while the list still exists.
    delete model_;
    model_ = nullptr;
}

int TfrmFOList::SelectedRow() const {
    // ListView1 is null once the destructor has run, and the selection then reads as none.
    if (!ListView1) return -1;
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    // Single selection: the first selected row, or -1.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrmFOList::SelectRow(int row) {
    // Replaces any selection with the whole given row.
    ListView1->selectionModel()->select(
        model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmFOList::UpdateToolbar() {
    const TFileOpsToolbar t = list_->ToolbarFor(SelectedRow());
    PauseBtn->setChecked(t.pauseChecked);
    PauseBtn->setEnabled(t.pauseEnabled);
    GoBtn->setEnabled(t.goEnabled);
    CancelBtn->setEnabled(t.cancelEnabled);
}

void TfrmFOList::addOperation(bool move) {
    // With move true, the "Remove..." captions are shown and a move is queued.
    const QString file = move ? prompter_.selectFile("Remove...", "Specify file to remove", "")
                              : prompter_.selectFile("Copy...", "Specify file to copy", "");
    if (file.isEmpty()) return;
    QString folder = prompter_.selectFolder("Destination...", "Specify destintion folder");
    if (folder.isEmpty()) return;
    // Example: folder "/tmp" and file "/a/b.txt" give target "/tmp/b.txt".
    if (!folder.endsWith('/')) folder += '/';
    const QString target = folder + QFileInfo(file).fileName();
    if (move)
        list_->QueueMove(file, target);
    else
        list_->QueueCopy(file, target);
}

void TfrmFOList::CopyFileItemClick() { addOperation(false); }

void TfrmFOList::RemoveFileItemClick() { addOperation(true); }

void TfrmFOList::DeleteFileItemClick() {
    const QString file = prompter_.selectFile("Delete...", "Specify file to delete", "");
    if (!file.isEmpty()) list_->DeleteFileNow(file);
}

void TfrmFOList::FtpDownloadItemClick() {
    const QString url = prompter_.selectFile("FTP download...", "Specify file to dowmload", "");
    if (url.isEmpty()) return;
    QString folder = prompter_.selectFolder("Destination...", "Specify destintion folder");
    if (folder.isEmpty()) return;
    if (!folder.endsWith('/')) folder += '/';
    // The local name is the URL's document; with folder "/tmp" and document "x.zip" the target is
    // "/tmp/x.zip".
    list_->QueueFtpDownload(url, folder + SplitFtpAddress(url).document);
}

void TfrmFOList::FtpUploadItemClick() {
    const QString file = prompter_.selectFile("FTP upload...", "Specify file to upload", "");
    if (file.isEmpty()) return;
    // An FTP address ending in "/" is expected: nothing is added between.
    const QString target = prompter_.selectFolder("Destination...", "Specify destintion folder");
    if (target.isEmpty()) return;
    list_->QueueFtpUpload(file, target + QFileInfo(file).fileName());
}

void TfrmFOList::SaveLogBtnClick() {
    FileDialogRequest r;
    r.mode = FileDialogRequest::SaveFile;
    r.caption = "Save to file...";
    r.fileName = "FileOperations.log";
    r.filter = "Log files (*.log *.txt);;All files (*)";
    const QStringList chosen = prompter_.askFiles(r);
    // A cancelled dialog returns no name or an empty one; nothing is written then.
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    QSaveFile f(chosen.first());
    // Lines end in CRLF, with one more after the last: "a\nb" becomes "a\r\nb\r\n", encoded as
    // UTF-8.
    const QByteArray data = LogMemo->toPlainText().replace('\n', "\r\n").toUtf8() + "\r\n";
    // QSaveFile replaces the target only on commit, so a failed open or a short write leaves an
    // existing file as it was and shows the error.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        prompter_.message(f.errorString(), "Error...", MsgIcon::Error);
}

void TfrmFOList::closeEvent(QCloseEvent* event) {
    // Workers report to this window: it stays while any job lives.
    if (list_->HasJobs()) {
        // Ignoring the event keeps the window open.
        event->ignore();
        return;
    }
    // In the main window the frame around this widget is what the user maximises.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // Kept in the config: the MDI frame's maximised state when there is one, else this widget's
    // own.
    config_.NewWndMaximize = frame ? frame->isMaximized() : isMaximized();
    event->accept();
}

void TfrmFOList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The state may have changed while the window was hidden.
    UpdateToolbar();
}

}  // namespace pellmora
