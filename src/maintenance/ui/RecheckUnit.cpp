/*
 * Runs one of two checks over the catalogue through TRecheckLogic and lists its rows through
 * TRecheckModel, a table model that reads the logic's rows by reference and keeps only the mode it
 * was last rebuilt for. Each check and Apply follow one order: Freeze the model so the view reads
 * no rows, beginLongWork disables the controls, the logic runs with progressStep as its callback,
 * endLongWork enables the controls again, then showList resets the model. Row actions change the
 * logic's rows in place and only call showState, which repaints the existing rows, the status line
 * and the pending-changes flag. Closing passes through CloseQuery, which keeps the window open
 * while work runs and offers to apply pending changes.
 */
#include "maintenance/ui/RecheckUnit.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "app/ui/FittingColumns.h"
#include "maintenance/ui/DirListUnit.h"

namespace pellmora {

namespace {

// Longest time the window goes without handling its events during long work.
constexpr int kEventSliceMs = 40;

// Picks a standard style icon for a row's icon code, read against the missing-files constants or
// the CRC constants by mode; a code outside the listed cases gets a warning icon in the
// missing-files check and a plain file icon otherwise.
QIcon rowIcon(RecheckMode mode, int icon) {
    QStyle* s = QApplication::style();
    if (mode == RecheckMode::MissingFiles) {
        switch (icon) {
            case kFixed:
                return s->standardIcon(QStyle::SP_DialogApplyButton);
            case kToDelete:
                return s->standardIcon(QStyle::SP_TrashIcon);
            case kApplied:
                return s->standardIcon(QStyle::SP_DialogYesButton);
            case kToPhantom:
                return s->standardIcon(QStyle::SP_FileDialogInfoView);
            default:
                return s->standardIcon(QStyle::SP_MessageBoxWarning);
        }
    }
    switch (icon) {
        case kCrcComputed:
            return s->standardIcon(QStyle::SP_DialogApplyButton);
        case kCrcMissing:
            return s->standardIcon(QStyle::SP_MessageBoxWarning);
        case kCrcApplied:
            return s->standardIcon(QStyle::SP_DialogYesButton);
        default:
            return s->standardIcon(QStyle::SP_FileIcon);
    }
}

}  // namespace

// Keeps only a reference to the logic and copies no rows, so every query reads the logic's rows as
// they are at that moment.
TRecheckModel::TRecheckModel(const TRecheckLogic& logic, QObject* parent)
    : QAbstractTableModel(parent), logic_(logic) {}

// Zero while the mode is None, so a frozen model never hands the view a row of a list the logic is
// rebuilding; a valid parent has no children, as the table is flat.
int TRecheckModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || mode_ == RecheckMode::None ? 0
                                                          : static_cast<int>(logic_.Rows().size());
}

// Also three in None mode, which keeps headerData in range while the model is frozen.
int TRecheckModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return mode_ == RecheckMode::UnknownCrc ? 4 : 3;
}

QVariant TRecheckModel::data(const QModelIndex& index, int role) const {
    // Checking against rowCount rather than the logic's size makes a frozen model answer nothing,
    // even for an index the view still holds.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TRecheckRow& r = logic_.Rows()[index.row()];
    // Only the first column carries the row's icon.
    if (role == Qt::DecorationRole && index.column() == 0) return rowIcon(mode_, r.icon);
    // A path cut to the column's width is whole in its tip.
    if (role == Qt::ToolTipRole &&
        (index.column() == 1 || (index.column() == 2 && mode_ == RecheckMode::MissingFiles))) {
        // Column 1 holds the record's path and, in the missing-files check, column 2 the new link;
        // an empty text gives no tip rather than an empty one.
        const QString path = index.column() == 1 ? r.path : r.fixedLink;
        return path.isEmpty() ? QVariant() : QVariant(path);
    }
    // Size and CRC columns of the CRC check are right-aligned, like numbers.
    if (role == Qt::TextAlignmentRole && mode_ == RecheckMode::UnknownCrc && index.column() >= 2)
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole) return {};
    switch (index.column()) {
        case 0:
            return r.name;
        case 1:
            return r.path;
        case 2:
            // Column 2 depends on the check: file size in the CRC check, new link in the
            // missing-files check.
            return mode_ == RecheckMode::UnknownCrc ? r.sizeText : r.fixedLink;
        case 3:
            return r.crcText;
    }
    return {};
}

QVariant TRecheckModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const missing[] = {"Name", "Broken link", "Fixed link"};
    static const char* const crc[] = {"Name", "Filename", "File size", "adaptive CRC"};
    // Keeps the section within the chosen array; for example section 3 in the missing-files check,
    // where columnCount is 3, returns nothing instead of reading past the three names.
    if (section < 0 || section >= columnCount()) return {};
    return QString(mode_ == RecheckMode::UnknownCrc ? crc[section] : missing[section]);
}

// Must come before the logic rebuilds its rows, with Rebuild after; the reset makes the view drop
// its rows and selection.
void TRecheckModel::Freeze() {
    beginResetModel();
    mode_ = RecheckMode::None;
    endResetModel();
}

// Takes the logic's current mode, so the reset makes the view ask again for the column count, the
// headers and every row.
void TRecheckModel::Rebuild() {
    beginResetModel();
    mode_ = logic_.Mode();
    endResetModel();
}

// Repaints every cell without a reset, so the selection and scroll position stay; it serves edits
// that keep the number of rows, and emits nothing on an empty list, where index(-1, ...) would be
// invalid.
void TRecheckModel::RowsChanged() {
    if (rowCount() > 0) Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The window starts with no check chosen: the Operations and Options menus and both toolbar
// buttons stay hidden until a check item is picked.
TfrmRecheck::TfrmRecheck(TMainDataModule& dm, TIniConfig& config, Prompter& prompter,
                         QWidget* parent, const TVolumes* volumes)
    : QDialog(parent), dm_(dm), config_(config), prompter_(prompter) {
    setObjectName("frmRecheck");
    setWindowTitle("Recheck records...");
    setModal(true);
    resize(640, 420);
    logic_ = std::make_unique<TRecheckLogic>(dm_, config_, volumes);
    model_ = new TRecheckModel(*logic_, this);

    MenuBar = new QMenuBar(this);
    RecheckMenu = MenuBar->addMenu("Recheck");
    // The group makes the two check items exclusive, so the chosen check shows as the only checked
    // one.
    auto* checks = new QActionGroup(this);
    MissingFilesItem = RecheckMenu->addAction("Missing files on hard disk");
    UnknownCrcItem = RecheckMenu->addAction("Unknown adaptive CRC on hard disk");
    for (QAction* a : {MissingFilesItem, UnknownCrcItem}) {
        a->setCheckable(true);
        checks->addAction(a);
    }
    OperationsMenu = MenuBar->addMenu("Operations");
    EditDirListItem = OperationsMenu->addAction("Edit directory list...");
    AutoFixAllItem = OperationsMenu->addAction("Auto fix all");
    AutoFixAllItem->setShortcut(QKeySequence("Ctrl+Shift+F"));
    BrokenDeleteItem = OperationsMenu->addAction("Broken -> Delete");
    BrokenPhantomItem = OperationsMenu->addAction("Broken -> PHANTOM");
    RecordMenu = OperationsMenu->addMenu("Record");
    ManualFixItem = RecordMenu->addAction("Manual link fix");
    ManualFixItem->setShortcut(QKeySequence(Qt::Key_Return));
    RecordMenu->setDefaultAction(ManualFixItem);
    AutoFixItem = RecordMenu->addAction("Auto fix link");
    AutoFixItem->setShortcut(QKeySequence("Ctrl+F"));
    DeleteRecordItem = RecordMenu->addAction("Delete this record");
    DeleteRecordItem->setShortcut(QKeySequence(Qt::Key_Delete));
    MakePhantomItem = RecordMenu->addAction("Make PHANTOM");
    MakePhantomItem->setShortcut(QKeySequence("Ctrl+Del"));
    UndoRecordItem = RecordMenu->addAction("Undo this record");
    UndoRecordItem->setShortcut(QKeySequence("Ctrl+Z"));
    OptionsMenu = MenuBar->addMenu("Options");
    AutoAddFoldersItem = OptionsMenu->addAction("Auto add folders");
    AutoAddFoldersItem->setCheckable(true);
    AutoAddFoldersItem->setChecked(true);
    ShowPhantomItem = OptionsMenu->addAction("Show here also PHANTOM records");
    ShowPhantomItem->setCheckable(true);

    // The toolbar gets its parent when the layout below takes it.
    ToolBar = new QToolBar;
    CalcCrcBtn = ToolBar->addAction(style()->standardIcon(QStyle::SP_BrowserReload),
                                    "Calculate adaptive CRC");
    AutoFixAllBtn =
        ToolBar->addAction(style()->standardIcon(QStyle::SP_DialogApplyButton), "Auto fix all");

    CrcPopup = new QMenu(this);
    CalcCrcPopupItem = CrcPopup->addAction("Calculate adaptive CRC");
    CalcCrcPopupItem->setShortcut(QKeySequence(Qt::Key_Return));
    CrcPopup->setDefaultAction(CalcCrcPopupItem);
    SelectAllItem = CrcPopup->addAction("Select all");
    SelectAllItem->setShortcut(QKeySequence("Ctrl+A"));
    DeselectItem = CrcPopup->addAction("Deselect");
    DeselectItem->setShortcut(QKeySequence("Ctrl+D"));

    ReListView = new QTreeView;
    ReListView->setModel(model_);
    ReListView->setRootIsDecorated(false);
    ReListView->setUniformRowHeights(true);
    ReListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ReListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ReListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // Cut paths keep their file names.
    ReListView->setTextElideMode(Qt::ElideMiddle);
    fitting_ = new TFittingColumns(ReListView, {}, 60 * fontMetrics().averageCharWidth());
    // Row keys act where the list has the focus; the menus show them.
    for (QAction* a : {ManualFixItem, AutoFixItem, DeleteRecordItem, MakePhantomItem,
                       UndoRecordItem, CalcCrcPopupItem, SelectAllItem, DeselectItem}) {
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        ReListView->addAction(a);
    }

    StatusLabel = new QLabel;
    StatusLabel->setWordWrap(true);
    ApplyFlag = new QLabel;
    // Shown by showState only while the logic reports changes not yet applied.
    ApplyFlag->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    ApplyFlag->setToolTip("Changes not applied");
    Progress = new QProgressBar;
    StopBtn = new QPushButton("Stop");
    ApplyBtn = new QPushButton("&Apply");
    // Enter outside the list presses Apply; on the list the row actions take it.
    ApplyBtn->setDefault(true);
    CloseBtn = new QPushButton("&Close");
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(StatusLabel, 1);
    bottom->addWidget(Progress);
    bottom->addWidget(StopBtn);
    bottom->addWidget(ApplyFlag);
    bottom->addWidget(ApplyBtn);
    bottom->addWidget(CloseBtn);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MenuBar);
    layout->addWidget(ToolBar);
    layout->addWidget(ReListView, 1);
    layout->addLayout(bottom);

    StatusLabel->setText(logic_->Status());
    for (QAction* a : {CalcCrcBtn, AutoFixAllBtn}) {
        a->setVisible(false);
        a->setEnabled(false);
    }
    for (QMenu* m : {OperationsMenu, OptionsMenu}) {
        m->menuAction()->setVisible(false);
        m->setEnabled(false);
    }
    ApplyFlag->setVisible(false);
    // With the row actions enabled, Manual link and the CRC popup item are then disabled, so Enter
    // on the list does nothing until a check has run.
    setRowKeys(true);
    for (QAction* a : {ManualFixItem, CalcCrcPopupItem}) a->setEnabled(false);
    Progress->setVisible(false);
    StopBtn->setVisible(false);

    connect(MissingFilesItem, &QAction::triggered, this, [this] { MissingFilesItemClick(); });
    connect(UnknownCrcItem, &QAction::triggered, this, [this] { UnknownCrcItemClick(); });
    connect(EditDirListItem, &QAction::triggered, this, [this] { EditDirListClick(); });
    connect(AutoFixAllItem, &QAction::triggered, this, [this] { AutoFixAllClick(); });
    connect(AutoFixAllBtn, &QAction::triggered, this, [this] { AutoFixAllClick(); });
    connect(BrokenDeleteItem, &QAction::triggered, this, [this] { BrokenDeleteClick(); });
    connect(BrokenPhantomItem, &QAction::triggered, this, [this] { BrokenPhantomClick(); });
    connect(ManualFixItem, &QAction::triggered, this, [this] { ManualFixItemClick(); });
    connect(AutoFixItem, &QAction::triggered, this, [this] { AutoFixItemClick(); });
    connect(DeleteRecordItem, &QAction::triggered, this, [this] { DeleteRecordClick(); });
    connect(MakePhantomItem, &QAction::triggered, this, [this] { MakePhantomClick(); });
    connect(UndoRecordItem, &QAction::triggered, this, [this] { UndoRecordClick(); });
    // Toggling the option runs the missing-files check again, so the list follows the new setting
    // at once.
    connect(ShowPhantomItem, &QAction::toggled, this, [this] { MissingFilesItemClick(); });
    // It has no action and cannot be unchecked.
    connect(AutoAddFoldersItem, &QAction::toggled, this,
            [this] { AutoAddFoldersItem->setChecked(true); });
    connect(CalcCrcBtn, &QAction::triggered, this, [this] { CalcCrcClick(); });
    connect(CalcCrcPopupItem, &QAction::triggered, this, [this] { CalcCrcClick(); });
    connect(SelectAllItem, &QAction::triggered, this, [this] { ReListView->selectAll(); });
    connect(DeselectItem, &QAction::triggered, this, [this] { ReListView->clearSelection(); });
    // Opening the Operations menu enables its record actions by the current selection, as the
    // popup does.
    connect(OperationsMenu, &QMenu::aboutToShow, this, [this] { RecordMenuPopup(); });
    // The popup depends on the check: the record menu for missing files, the CRC menu for the CRC
    // check, none before a check.
    connect(ReListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QPoint at = ReListView->viewport()->mapToGlobal(pos);
        if (logic_->Mode() == RecheckMode::MissingFiles) {
            RecordMenuPopup();
            RecordMenu->popup(at);
        } else if (logic_->Mode() == RecheckMode::UnknownCrc) {
            CrcPopup->popup(at);
        }
    });
    connect(ReListView, &QAbstractItemView::doubleClicked, this, [this] { doubleClicked(); });
    connect(ReListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { crcSelectionChanged(); });
    // Only sets the flag; progressStep handles events during the work, which lets this click
    // arrive, and returns the flag to the running logic.
    connect(StopBtn, &QPushButton::clicked, this, [this] { stopRequested_ = true; });
    connect(ApplyBtn, &QPushButton::clicked, this, [this] { ApplyBtnClick(); });
    // Close goes through reject, so it too passes CloseQuery.
    connect(CloseBtn, &QPushButton::clicked, this, [this] { reject(); });
}

// The view is deleted in the body, while logic_ still exists; otherwise it would go with the
// dialog's children, after the members, logic_ among them, are destroyed.
TfrmRecheck::~TfrmRecheck() {
    delete ReListView;
    ReListView = nullptr;
}

// -1 unless exactly one row is selected; for example two rows picked in the CRC check give -1, so
// single-row actions do nothing.
int TfrmRecheck::SelectedRow() const {
    const QList<int> rows = SelectedRows();
    return rows.size() == 1 ? rows.first() : -1;
}

// One entry per fully selected row, sorted ascending whatever order the rows were clicked in.
QList<int> TfrmRecheck::SelectedRows() const {
    QList<int> out;
    for (const QModelIndex& i : ReListView->selectionModel()->selectedRows()) out << i.row();
    std::sort(out.begin(), out.end());
    return out;
}

// Replaces the selection with the given rows, each selected across all its columns.
void TfrmRecheck::SelectRows(const QList<int>& rows) {
    ReListView->clearSelection();
    for (int r : rows)
        ReListView->selectionModel()->select(
            model_->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// Updates everything that row edits can change without altering the number of rows.
void TfrmRecheck::showState() {
    StatusLabel->setText(logic_->Status());
    ApplyFlag->setVisible(logic_->Pending());
    model_->RowsChanged();
}

// Follows a check or Apply: resets the model, sizes columns when the check changed, sets the
// selection mode and updates status and buttons.
void TfrmRecheck::showList() {
    model_->Rebuild();
    const bool crc = logic_->Mode() == RecheckMode::UnknownCrc;
    // The same check run again keeps the widths the columns have; the widths below
    // are the least, the last column takes the rest.
    if (columnsOf_ != logic_->Mode()) {
        columnsOf_ = logic_->Mode();
        // The fourth width is used only by the CRC check, which has four columns.
        const int widths[] = {120, 220, crc ? 90 : 220, 90};
        for (int i = 0; i < model_->columnCount(); ++i) ReListView->setColumnWidth(i, widths[i]);
        fitting_->Restart(crc ? QList<int>{0, 1, 2} : QList<int>{0, 1});
    }
    fitting_->Fit();
    // Several rows can be chosen only for CRC calculation; the missing-files actions work on one
    // row.
    ReListView->setSelectionMode(crc ? QAbstractItemView::ExtendedSelection
                                     : QAbstractItemView::SingleSelection);
    // Enables Calculate for the new list and selection.
    crcSelectionChanged();
    showState();
}

// Disables every control that could start other work while processEvents runs; busy_ also turns
// away paths that stay reachable, such as the window's close box. A 0..0 range shows a busy bar
// until progressStep sets a real range.
void TfrmRecheck::beginLongWork() {
    busy_ = true;
    stopRequested_ = false;
    for (QWidget* w : {static_cast<QWidget*>(MenuBar), static_cast<QWidget*>(ToolBar),
                       static_cast<QWidget*>(ReListView), static_cast<QWidget*>(ApplyBtn),
                       static_cast<QWidget*>(CloseBtn)})
        w->setEnabled(false);
    Progress->setRange(0, 0);
    Progress->setVisible(true);
    StopBtn->setVisible(true);
    sinceEvents_.start();
}

void TfrmRecheck::endLongWork() {
    busy_ = false;
    for (QWidget* w : {static_cast<QWidget*>(MenuBar), static_cast<QWidget*>(ToolBar),
                       static_cast<QWidget*>(ReListView), static_cast<QWidget*>(ApplyBtn),
                       static_cast<QWidget*>(CloseBtn)})
        w->setEnabled(true);
    Progress->setVisible(false);
    StopBtn->setVisible(false);
}

// Handles events at most once per kEventSliceMs; for example done 250 of total 1000 shows 250 on
// the 0..1000 bar, and a total of 0 shows 0. The logic is expected to stop once this returns
// false, after Stop was pressed.
bool TfrmRecheck::progressStep(qint64 done, qint64 total) {
    if (sinceEvents_.elapsed() >= kEventSliceMs) {
        // Scaled, so that a count beyond the range of int still shows.
        Progress->setRange(0, 1000);
        Progress->setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
        QCoreApplication::processEvents();
        sinceEvents_.restart();
    }
    return !stopRequested_;
}

// Enables the missing-files row actions or the CRC list actions, never both, so Enter on the list
// reaches one action only.
void TfrmRecheck::setRowKeys(bool missingFiles) {
    // Both checks use Enter on the list: only the chosen check's actions take keys.
    for (QAction* a :
         {ManualFixItem, AutoFixItem, DeleteRecordItem, MakePhantomItem, UndoRecordItem})
        a->setEnabled(missingFiles);
    for (QAction* a : {CalcCrcPopupItem, SelectAllItem, DeselectItem}) a->setEnabled(!missingFiles);
}

// Ignored while work runs; otherwise shows the missing-files menus and button, hides Calculate and
// runs the check.
void TfrmRecheck::MissingFilesItemClick() {
    if (busy_) return;
    setRowKeys(true);
    MissingFilesItem->setChecked(true);
    AutoFixAllBtn->setVisible(true);
    AutoFixAllBtn->setEnabled(true);
    for (QMenu* m : {OperationsMenu, OptionsMenu}) {
        m->menuAction()->setVisible(true);
        m->setEnabled(true);
    }
    CalcCrcBtn->setVisible(false);
    CalcCrcBtn->setEnabled(false);
    ApplyFlag->setVisible(false);
    // The option is handed to the logic before the run, since it decides which records the check
    // lists.
    logic_->ShowPhantom = ShowPhantomItem->isChecked();
    model_->Freeze();
    beginLongWork();
    logic_->RunMissingFilesCheck([this](qint64 d, qint64 t) { return progressStep(d, t); });
    endLongWork();
    showList();
}

// Ignored while work runs; hides the missing-files menus and button, shows Calculate and runs the
// check.
void TfrmRecheck::UnknownCrcItemClick() {
    if (busy_) return;
    setRowKeys(false);
    UnknownCrcItem->setChecked(true);
    CalcCrcBtn->setVisible(true);
    CalcCrcBtn->setEnabled(true);
    AutoFixAllBtn->setVisible(false);
    AutoFixAllBtn->setEnabled(false);
    for (QMenu* m : {OperationsMenu, OptionsMenu}) {
        m->menuAction()->setVisible(false);
        m->setEnabled(false);
    }
    ApplyFlag->setVisible(false);
    model_->Freeze();
    beginLongWork();
    logic_->RunUnknownCrcCheck([this](qint64 d, qint64 t) { return progressStep(d, t); });
    endLongWork();
    showList();
}

// Calculate is enabled only with at least one selected row, and only in the CRC check.
void TfrmRecheck::crcSelectionChanged() {
    if (logic_->Mode() == RecheckMode::UnknownCrc)
        CalcCrcBtn->setEnabled(!SelectedRows().isEmpty());
}

void TfrmRecheck::doubleClicked() {
    if (logic_->Mode() == RecheckMode::MissingFiles)
        ManualFixItemClick();
    else if (logic_->Mode() == RecheckMode::UnknownCrc)
        CalcCrcClick();
}

// Manual link, Delete and Undo need exactly one selected row; the other record actions keep the
// state setRowKeys gave them.
void TfrmRecheck::RecordMenuPopup() {
    const bool selected = SelectedRow() >= 0;
    ManualFixItem->setEnabled(selected);
    DeleteRecordItem->setEnabled(selected);
    UndoRecordItem->setEnabled(selected);
}

// The file dialog is described by the logic for that row; no choice, or an empty first file,
// leaves the row as it was.
void TfrmRecheck::ManualFixItemClick() {
    const int row = SelectedRow();
    if (logic_->Mode() != RecheckMode::MissingFiles || row < 0) return;
    const QStringList chosen = prompter_.askFiles(logic_->ManualFixRequest(row));
    if (chosen.isEmpty() || chosen.first().isEmpty()) return;
    logic_->ManualLinkFix(row, chosen.first());
    showState();
}

void TfrmRecheck::AutoFixItemClick() {
    const int row = SelectedRow();
    if (logic_->Mode() != RecheckMode::MissingFiles || row < 0) return;
    // A failure is told by the status line that showState() puts up.
    (void)logic_->AutoFixRow(row);
    showState();
}

// Works only in the missing-files check, whose rows it changes.
void TfrmRecheck::AutoFixAllClick() {
    if (logic_->Mode() != RecheckMode::MissingFiles) return;
    logic_->AutoFixAll();
    showState();
}

// Marks the broken records for deletion in the logic; nothing is written until Apply.
void TfrmRecheck::BrokenDeleteClick() {
    logic_->BrokenToDelete();
    showState();
}

void TfrmRecheck::BrokenPhantomClick() {
    logic_->BrokenToPhantom();
    showState();
}

// Each single-row action does nothing unless exactly one row is selected.
void TfrmRecheck::DeleteRecordClick() {
    if (SelectedRow() < 0) return;
    logic_->DeleteRow(SelectedRow());
    showState();
}

void TfrmRecheck::MakePhantomClick() {
    if (SelectedRow() < 0) return;
    logic_->MakePhantom(SelectedRow());
    showState();
}

void TfrmRecheck::UndoRecordClick() {
    if (SelectedRow() < 0) return;
    logic_->UndoRow(SelectedRow());
    showState();
}

// No Freeze here: the rows stay while CRCs are computed and are repainted by showState, then the
// same rows are selected again.
void TfrmRecheck::CalcCrcClick() {
    if (logic_->Mode() != RecheckMode::UnknownCrc || busy_) return;
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty()) return;
    beginLongWork();
    logic_->CalculateCrc(rows, [this](qint64 d, qint64 t) { return progressStep(d, t); });
    endLongWork();
    showState();
    SelectRows(rows);
}

// Edits the logic's folder list in place; the list changes only when the dialog is accepted, so
// the result needs no check.
void TfrmRecheck::EditDirListClick() { TfrmDirList::Edit(logic_->Folders, prompter_, this); }

// Ignored while work runs or before any check; the model is frozen because applying rebuilds the
// logic's rows, and showList shows them afresh.
void TfrmRecheck::ApplyBtnClick() {
    if (busy_ || logic_->Mode() == RecheckMode::None) return;
    model_->Freeze();
    beginLongWork();
    logic_->Apply([this](qint64 d, qint64 t) { return progressStep(d, t); });
    endLongWork();
    showList();
}

// While work runs this only asks it to stop and keeps the window; with nothing pending it closes;
// Yes applies then closes, No closes without applying, Cancel keeps the window.
bool TfrmRecheck::CloseQuery() {
    if (busy_) {
        stopRequested_ = true;
        return false;
    }
    if (!logic_->Pending()) return true;
    const Answer a =
        prompter_.message("Modifications not applyed. Do you wont to apply modifications now?",
                          "Question...", MsgIcon::Question, MsgButtons::YesNoCancel);
    if (a == Answer::Cancel) return false;
    if (a == Answer::Yes) ApplyBtnClick();
    return true;
}

// Escape, Close and the close box end here; the dialog stays open when CloseQuery says no.
void TfrmRecheck::reject() {
    if (CloseQuery()) QDialog::reject();
}

}  // namespace pellmora
