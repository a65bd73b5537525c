/*
 * Builds the playlist window: a toolbar whose save button carries the relative-paths choice in its
 * menu, and a tree view over a TPlayListModel. The view's context-menu actions also work as
 * keyboard shortcuts. Records dropped on the model or passed to AddRecords are read from the
 * catalogue and appended, and the caption follows the entry count through the model's insert and
 * remove signals. Playing an entry that lives on CD asks for the disc first, then hands the
 * address to OpenAddress, and failures are reported through the prompter. Saving passes the
 * current entries and the relative-paths check to SavePlayList.
 */
#include "tools/ui/PlayListUnit.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

#include "app/IniUnit.h"
#include "app/Prompter.h"
#include "catalogue/DataUnit.h"
#include "ingest/MediaLocations.h"
#include "platform/Logging.h"
#include "records/ui/RecordActions.h"
#include "tools/PlayList.h"
#include "tools/PlayListModel.h"

namespace pellmora {

namespace {

// Gives the theme icon for a PlayListIcon value, indexed by that value. A value of 0, or anything
// outside 1 to 4, gives an empty icon.
QIcon LocationIcon(int icon) {
    static const char* const kNames[] = {"", "drive-harddisk", "media-optical", "network-workgroup",
                                         "network-server"};
    return icon > 0 && icon < 5 ? QIcon::fromTheme(kNames[icon]) : QIcon();
}

// Enter plays, as a double click does; Enter while a title is edited ends the edit.
class PlayListTree : public QTreeView {
public:
    using QTreeView::QTreeView;
    std::function<void()> onEnter;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        // Return or Enter outside an edit runs onEnter and goes no further. During an edit, or
        // when no onEnter is set, the key goes to the tree as usual.
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
            state() != QAbstractItemView::EditingState && onEnter) {
            onEnter();
            return;
        }
        QTreeView::keyPressEvent(e);
    }
};

}  // namespace

TfrmPlayList::TfrmPlayList(const TPlayListServices& services, QWidget* parent)
    : QWidget(parent), s_(services) {
    setObjectName("frmPlayList");
    // By default, an address whose scheme has two or more letters goes to the desktop as a URL. A
    // one-letter scheme, which is how a drive letter parses, and a plain path are both opened as a
    // file by their absolute path.
    OpenAddress = [this](const QString& address) {
        const QUrl url(address);
        if (url.scheme().size() > 1) return QDesktopServices::openUrl(url);
        const QString absolute = QFileInfo(address).absoluteFilePath();
        // The failure callback captures the absolute path by value, so it can still name the file
        // if the opener reports later.
        return OpenWithDesktop(absolute, this, [this, absolute](const QString& reason) {
            PlayFailed(absolute, reason);
        });
    };

    model_ = new TPlayListModel(this);
    model_->IconFor = [](int icon) { return QVariant(LocationIcon(icon)); };
    // Time styles 2 and 3 right-align durations and get a narrower column below.
    model_->DurationRight = s_.config.TimeFormatStyle >= 2;
    // Records dropped from the main list go through AddRecords, so they are read the same way as
    // records added directly.
    model_->RecordsDropped = [this](const QStringList& numbers) { AddRecords(numbers); };

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName("ToolBar");
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* saveMenu = new QMenu(this);
    RelativePathsItem = saveMenu->addAction("Relative paths");
    RelativePathsItem->setObjectName("RelativePathsItem");
    RelativePathsItem->setCheckable(true);
    // Relative paths are on by default. The check is read afresh on each save.
    RelativePathsItem->setChecked(true);
    SaveBtn = new QToolButton(ToolBar);
    SaveBtn->setObjectName("SaveBtn");
    SaveBtn->setText("Save...");
    SaveBtn->setIcon(QIcon::fromTheme("document-save"));
    SaveBtn->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // With MenuButtonPopup, the button's face saves and its arrow opens the menu holding the
    // relative-paths choice.
    SaveBtn->setPopupMode(QToolButton::MenuButtonPopup);
    SaveBtn->setMenu(saveMenu);
    connect(SaveBtn, &QToolButton::clicked, this, &TfrmPlayList::SaveBtnClick);
    ToolBar->addWidget(SaveBtn);

    auto* tree = new PlayListTree(this);
    tree->onEnter = [this] { PlayItemClick(); };
    PlayListView = tree;
    PlayListView->setObjectName("PlayListView");
    PlayListView->setModel(model_);
    PlayListView->setRootIsDecorated(false);
    PlayListView->setUniformRowHeights(true);
    PlayListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    PlayListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Only the edit key starts an edit, so a double click plays the entry instead of renaming it.
    PlayListView->setEditTriggers(QAbstractItemView::EditKeyPressed);
    PlayListView->setDragDropMode(QAbstractItemView::DragDrop);
    // Drops default to copy because the model offers no move action. Reordering is done by the
    // model's own Move.
    PlayListView->setDefaultDropAction(Qt::CopyAction);
    PlayListView->setDropIndicatorShown(true);
    PlayListView->setContextMenuPolicy(Qt::CustomContextMenu);
    PlayListView->setColumnWidth(0, 200);
    // Styles 0 and 1 are long texts, 2 and 3 short clock times.
    PlayListView->setColumnWidth(1, model_->DurationRight ? 65 : 80);
    PlayListView->setColumnWidth(2, 200);
    PlayListView->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(PlayListView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { PlayItemClick(); });

    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName("PopupMenu");
    // Each action is added both to the popup menu and to the view, so its shortcut works while the
    // view or a child has focus, without the menu being open.
    const auto item = [this](const char* name, const QString& caption, const QKeySequence& keys,
                             void (TfrmPlayList::*handler)()) {
        QAction* a = PopupMenu->addAction(caption);
        a->setObjectName(name);
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        connect(a, &QAction::triggered, this, handler);
        PlayListView->addAction(a);
        return a;
    };
    PlayItem = item("PlayItem", "Play", {}, &TfrmPlayList::PlayItemClick);
    SelectAllItem = item("SelectAllItem", "Select All", QKeySequence("Ctrl+A"),
                         &TfrmPlayList::SelectAllItemClick);
    InvertSelectionItem = item("InvertSelectionItem", "Invert selection", {},
                               &TfrmPlayList::InvertSelectionItemClick);
    RenameItem = item("RenameItem", "Rename", QKeySequence("F2"), &TfrmPlayList::RenameItemClick);
    RemoveSelectedItem = item("RemoveSelectedItem", "Remove selected", QKeySequence("Del"),
                              &TfrmPlayList::RemoveSelectedItemClick);
    CropSelectedItem = item("CropSelectedItem", "Crop selected", QKeySequence("Ctrl+Del"),
                            &TfrmPlayList::CropSelectedItemClick);
    // The menu opens at the click point, mapped from viewport coordinates to the screen.
    connect(PlayListView, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        PopupMenu->popup(PlayListView->viewport()->mapToGlobal(p));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(PlayListView);

    // Only inserts and removals change the count, so a move leaves the caption as it is.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { UpdateCaption(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { UpdateCaption(); });
    UpdateCaption();
    resize(560, 360);
}

TfrmPlayList::~TfrmPlayList() = default;

void TfrmPlayList::AddRecords(const QStringList& numbers) {
    try {
        // The tables are reopened before reading. Any exception is logged and leaves the list
        // unchanged.
        s_.dm.ReopenCatalogueTables();
        model_->Append(ReadPlayListEntries(s_.dm, numbers, s_.config.TimeFormatStyle));
    } catch (const std::exception& e) {
        qCWarning(lcTools) << "adding records to a playlist failed:" << e.what();
    }
}

void TfrmPlayList::UpdateCaption() { setWindowTitle(PlayListCaption(model_->rowCount())); }

int TfrmPlayList::FocusedRow() const {
    const QModelIndex current = PlayListView->currentIndex();
    // The current row counts only when it is also selected. Otherwise the first row the selection
    // model lists is used, or -1 when nothing is selected.
    if (current.isValid() && PlayListView->selectionModel()->isRowSelected(current.row()))
        return current.row();
    const QModelIndexList rows = PlayListView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TfrmPlayList::PlayItemClick() {
    const int row = FocusedRow();
    if (row < 0) return;
    const TPlayListEntry& e = model_->Entries()[size_t(row)];
    QString address = e.fileName;
    // For a CD entry, the user is asked to insert the disc first. Cancelling returns without
    // playing, and the address found on the disc replaces the stored one.
    if (e.icon == PlIconCd) {
        QString found;
        if (!WaitForDisc(s_.sourceDialogs, s_.volumes, address,
                         "Plaese insert CD with \r\n" + address, found))
            return;
        address = found;
    }
    // A false return means the opener could not even start. When OpenAddress is not set, nothing
    // happens.
    if (OpenAddress && !OpenAddress(address)) PlayFailed(address, NoOpenerReason());
}

void TfrmPlayList::PlayFailed(const QString& address, const QString& reason) {
    qCWarning(lcTools) << "the desktop could not open a playlist entry";
    s_.prompter.message("Cannot open the file:\r\n" + address + "\r\n\r\n" + reason, "Caution...",
                        MsgIcon::Warning);
}

void TfrmPlayList::SelectAllItemClick() { PlayListView->selectAll(); }

void TfrmPlayList::InvertSelectionItemClick() {
    if (model_->rowCount() == 0) return;
    // Toggling the whole rectangle of cells flips every cell, so selected rows become unselected
    // and the rest become selected.
    const QItemSelection all(model_->index(0, 0),
                             model_->index(model_->rowCount() - 1, model_->columnCount() - 1));
    PlayListView->selectionModel()->select(all, QItemSelectionModel::Toggle);
}

void TfrmPlayList::RenameItemClick() {
    const int row = FocusedRow();
    if (row < 0) return;
    const QModelIndex title = model_->index(row, 0);
    PlayListView->setCurrentIndex(title);
    PlayListView->edit(title);
}

void TfrmPlayList::RemoveSelectedItemClick() {
    std::vector<int> rows;
    for (const QModelIndex& i : PlayListView->selectionModel()->selectedRows())
        rows.push_back(i.row());
    if (rows.empty()) return;
    std::sort(rows.begin(), rows.end());
    // The entry after the last one removed takes the selection, or the one before it.
    const int next = rows.back() + 1 - int(rows.size());
    model_->Remove(rows);
    PlayListView->selectionModel()->clearSelection();
    if (model_->rowCount() == 0) return;
    // When the removal reached the end, the new last row is taken instead. Removing {6, 7} of 8
    // gives next = 6, which is clamped to 5.
    const int row = std::min(next, model_->rowCount() - 1);
    PlayListView->selectionModel()->setCurrentIndex(
        model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TfrmPlayList::CropSelectedItemClick() {
    // With nothing selected, the inversion selects every row, so cropping then removes them all.
    InvertSelectionItemClick();
    RemoveSelectedItemClick();
}

void TfrmPlayList::SaveBtnClick() {
    SavePlayList(s_.prompter, model_->Entries(), RelativePathsItem->isChecked(), s_.volumes);
}

void TfrmPlayList::closeEvent(QCloseEvent* event) {
    // In the main window the frame around this widget is what the user maximises.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    // The maximised state is stored in NewWndMaximize, and the close is always accepted.
    s_.config.NewWndMaximize = frame ? frame->isMaximized() : isMaximized();
    event->accept();
}

}  // namespace pellmora
