/*
 * Keeps the tags in TTagListModel and shows them through TTagListView, which stacks a two-column
 * tree view and an icon view over that one model and one shared selection model, so switching
 * style keeps the selection and the ticks. The model holds the tags sorted by name, a tick flag
 * for each row and the row under the mouse. The view sets that hot row from mouse tracking, and
 * the model underlines it. Tick edits come out as ticksChanged, selection changes and resets as
 * selectionChanged, and drags carry the tag name under kTagMimeType.
 */
#include "browser/ui/TagListView.h"

#include <QCollator>
#include <QEvent>
#include <QFont>
#include <QHeaderView>
#include <QListView>
#include <QMimeData>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ui/FittingColumns.h"
#include "browser/ui/TagPictures.h"

namespace pellmora {

// Everything is replaced inside one reset, so no dataChanged or ticksChanged is sent. The sort is
// case-insensitive in the collator's locale order and stable, so names that compare equal keep
// their given order. ticked_ is rebuilt to the same length, so row i's tick stays at index i.
void TTagListModel::SetTags(const QList<TTagItem>& tags) {
    beginResetModel();
    tags_ = tags;
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(tags_.begin(), tags_.end(), [&](const TTagItem& a, const TTagItem& b) {
        return collator.compare(a.Name, b.Name) < 0;
    });
    ticked_ = QList<bool>(tags_.size(), false);
    hot_ = -1;
    endResetModel();
}

// Names come out in sorted row order, not in the order they were ticked.
QStringList TTagListModel::TickedNames() const {
    QStringList names;
    for (int i = 0; i < tags_.size(); ++i)
        if (ticked_[i]) names << tags_[i].Name;
    return names;
}

// The old and the new hot row are both repainted so the underline moves. A value of -1, or a row
// outside the list, is skipped. Both columns are named because data underlines every column of the
// hot row.
void TTagListModel::SetHotRow(int row) {
    if (row == hot_) return;
    const int old = hot_;
    hot_ = row;
    for (int r : {old, row})
        if (r >= 0 && r < tags_.size())
            Q_EMIT dataChanged(index(r, 0), index(r, 1), {Qt::FontRole});
}

int TTagListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(tags_.size());
}

int TTagListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : 2; }

QVariant TTagListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= tags_.size()) return {};
    const TTagItem& t = tags_.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
            return index.column() == 0 ? t.Name : t.Description;
        case Qt::DecorationRole:
            if (index.column() == 0) return TagPicture(t.ImageIndex);
            return {};
        case Qt::CheckStateRole:
            if (index.column() == 0) return ticked_.at(index.row()) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::ToolTipRole:
            return t.Description.isEmpty() ? QVariant() : QVariant(t.Description);
        // Only the hot row gets a font; every other row keeps the view's font.
        case Qt::FontRole:
            if (index.row() == hot_) {
                QFont f;
                f.setUnderline(true);
                return f;
            }
            return {};
        default:
            return {};
    }
}

// Only column 0's tick box can change. Setting a tick to the state it already has returns true but
// sends no signal, so ticksChanged fires only on a real change.
bool TTagListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.row() >= tags_.size() || role != Qt::CheckStateRole ||
        index.column() != 0)
        return false;
    const bool on = value.toInt() == Qt::Checked;
    if (ticked_[index.row()] == on) return true;
    ticked_[index.row()] = on;
    Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
    Q_EMIT ticksChanged();
    return true;
}

Qt::ItemFlags TTagListModel::flags(const QModelIndex& index) const {
    if (!index.isValid() || index.row() >= tags_.size()) return Qt::NoItemFlags;
    // Every row can be dragged, but only the name column has a tick box, matching what data and
    // setData serve.
    Qt::ItemFlags f =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
    if (index.column() == 0) f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant TTagListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    if (section == 0) return QStringLiteral("Name");
    if (section == 1) return QStringLiteral("Description");
    return {};
}

QStringList TTagListModel::mimeTypes() const { return {kTagMimeType}; }

// Only the first valid index is used, so a drag carries one tag name even though row selection
// passes both columns. With no valid index there is nothing to drag.
QMimeData* TTagListModel::mimeData(const QModelIndexList& indexes) const {
    for (const QModelIndex& i : indexes) {
        if (!i.isValid()) continue;
        auto* m = new QMimeData;
        m->setData(kTagMimeType, tags_.at(i.row()).Name.toUtf8());
        return m;
    }
    return nullptr;
}

TTagListView::TTagListView(QWidget* parent)
    : QWidget(parent),
      model_(new TTagListModel(this)),
      selection_(new QItemSelectionModel(model_, this)),
      stack_(new QStackedWidget(this)),
      list_(new QTreeView),
      icons_(new QListView) {
    setObjectName("TagListView");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    list_->setModel(model_);
    list_->setSelectionModel(selection_);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setIconSize(QSize(16, 16));
    list_->header()->setStretchLastSection(true);
    // Names are shown whole; the description takes the rest.
    new TFittingColumns(list_, {0}, 40 * fontMetrics().averageCharWidth());
    icons_->setModel(model_);
    icons_->setSelectionModel(selection_);
    icons_->setViewMode(QListView::IconMode);
    icons_->setIconSize(QSize(16, 16));
    icons_->setFlow(QListView::LeftToRight);
    icons_->setWrapping(true);
    icons_->setResizeMode(QListView::Adjust);
    icons_->setMovement(QListView::Static);
    // Both views get the same settings: one row at a time and copy-only drags. Their context-menu
    // point is mapped from the viewport to global coordinates before it is passed on.
    for (QAbstractItemView* v :
         {static_cast<QAbstractItemView*>(list_), static_cast<QAbstractItemView*>(icons_)}) {
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setDragEnabled(true);
        v->setDragDropMode(QAbstractItemView::DragOnly);
        v->setDefaultDropAction(Qt::CopyAction);
        v->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& p) {
            Q_EMIT contextMenuRequested(v->viewport()->mapToGlobal(p));
        });
        setupHotTracking(v);
        stack_->addWidget(v);
    }
    connect(model_, &TTagListModel::ticksChanged, this, &TTagListView::ticksChanged);
    connect(selection_, &QItemSelectionModel::selectionChanged, this,
            &TTagListView::selectionChanged);
    // A reset clears the selection model without a selectionChanged from it, so listeners are told
    // here.
    connect(model_, &QAbstractItemModel::modelReset, this, &TTagListView::selectionChanged);
    SetViewStyle(ListStyle);
}

// Three signals drive the hot row. entered marks the row under the mouse and shows a hand cursor.
// viewportEntered clears it over empty space. The Leave event seen by eventFilter clears it when
// the mouse leaves the viewport. Mouse tracking lets entered fire without a button held.
void TTagListView::setupHotTracking(QAbstractItemView* view) {
    view->setMouseTracking(true);
    connect(view, &QAbstractItemView::entered, this, [this, view](const QModelIndex& i) {
        model_->SetHotRow(i.row());
        view->viewport()->setCursor(Qt::PointingHandCursor);
    });
    connect(view, &QAbstractItemView::viewportEntered, this, [this, view] {
        model_->SetHotRow(-1);
        view->viewport()->unsetCursor();
    });
    view->viewport()->installEventFilter(this);
}

// The event is only watched, never consumed, so the viewport still gets it.
bool TTagListView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Leave) model_->SetHotRow(-1);
    return QWidget::eventFilter(watched, event);
}

int TTagListView::SelectedRow() const {
    const QModelIndexList rows = selection_->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

QString TTagListView::SelectedName() const {
    const int r = SelectedRow();
    return r < 0 ? QString() : model_->Tag(r).Name;
}

// Any row outside 0..Count()-1, such as -1, clears the selection. The current index moves with
// NoUpdate, so keyboard navigation starts from the selected row without selecting again.
void TTagListView::SelectRow(int row) {
    if (row < 0 || row >= Count()) {
        selection_->clearSelection();
        return;
    }
    selection_->select(model_->index(row, 0),
                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection_->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
}

void TTagListView::SetViewStyle(Style style) {
    style_ = style;
    stack_->setCurrentWidget(style == IconStyle ? static_cast<QWidget*>(icons_)
                                                : static_cast<QWidget*>(list_));
}

void TTagListView::ToggleViewStyle() { SetViewStyle(style_ == ListStyle ? IconStyle : ListStyle); }

}  // namespace pellmora
