/*
 * Holds a playlist's entries for a three-column table view and keeps attached views in step when
 * rows are appended, removed or moved. Append and Remove use the insert and remove notifications.
 * Move rebuilds the vector and points the views' persistent indexes at the new rows under a layout
 * change. Rows dragged out carry this model's own address ahead of their row numbers, so a drop
 * can tell its own rows, which it moves, from another list's. Record numbers dropped from
 * elsewhere are handed to RecordsDropped and are not read here.
 */
#include "tools/PlayListModel.h"

#include <QMimeData>
#include <algorithm>

namespace pellmora {

TPlayListModel::TPlayListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TPlayListModel::Append(std::vector<TPlayListEntry> entries) {
    // An empty batch returns early, since beginInsertRows would otherwise be given a last row one
    // below its first.
    if (entries.empty()) return;
    const int first = rowCount();
    beginInsertRows(QModelIndex(), first, first + int(entries.size()) - 1);
    entries_.insert(entries_.end(), std::make_move_iterator(entries.begin()),
                    std::make_move_iterator(entries.end()));
    endInsertRows();
}

void TPlayListModel::Remove(std::vector<int> rows) {
    // Sorting and dropping repeats turns any order into ascending runs. For example {5, 2, 3, 3}
    // becomes {2, 3, 5}, which is removed as row 5 and then rows 2 to 3. Each erase happens above
    // the rows still to go, so their numbers stay valid.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the end, in runs of neighbouring rows.
    for (auto it = rows.rbegin(); it != rows.rend();) {
        const int last = *it;
        int first = last;
        ++it;
        while (it != rows.rend() && *it == first - 1) first = *it++;
        // A run that reaches outside 0 to rowCount()-1 is skipped as a whole.
        if (first < 0 || last >= rowCount()) continue;
        beginRemoveRows(QModelIndex(), first, last);
        entries_.erase(entries_.begin() + first, entries_.begin() + last + 1);
        endRemoveRows();
    }
}

int TPlayListModel::Move(std::vector<int> rows, int to) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Numbers outside the rows are dropped and to is clamped, so out-of-range input is ignored
    // rather than indexed.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [this](int r) { return r < 0 || r >= rowCount(); }),
               rows.end());
    to = std::clamp(to, 0, rowCount());
    if (rows.empty()) return to;
    std::vector<TPlayListEntry> moved;
    std::vector<TPlayListEntry> rest;
    int before = 0;  // moved rows above the target
    for (int r = 0; r < rowCount(); ++r) {
        const bool isMoved = std::binary_search(rows.begin(), rows.end(), r);
        (isMoved ? moved : rest).push_back(entries_[size_t(r)]);
        if (isMoved && r < to) ++before;
    }
    // at is the target's place among the rows that stay. With rows 0 to 4, moving {1, 3} to 4
    // gives before = 2, rest {0, 2, 4} and at = 2. The result is {0, 2, 1, 3, 4}, and 2 is
    // returned.
    const int at = to - before;
    rest.insert(rest.begin() + at, moved.begin(), moved.end());
    // A layout change keeps the views' persistent indexes where their rows went.
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // newRowOf maps each old row to its new one. In the example above, row 4 is the third kept row
    // (k = 2), which is not below at, so it goes to 2 + 2 = 4. Moved row 3 goes to at + 1 = 3.
    std::vector<int> newRowOf(entries_.size());
    {
        int m = 0, k = 0;
        for (int r = 0; r < rowCount(); ++r) {
            if (std::binary_search(rows.begin(), rows.end(), r))
                newRowOf[size_t(r)] = at + m++;
            else {
                newRowOf[size_t(r)] = k < at ? k : k + int(moved.size());
                ++k;
            }
        }
    }
    entries_ = std::move(rest);
    QModelIndexList from, toList;
    // Each persistent index is pointed at its entry's new row in the same column, so the selection
    // and the current item follow the moved entries.
    for (const QModelIndex& i : persistentIndexList()) {
        from << i;
        toList << index(newRowOf[size_t(i.row())], i.column());
    }
    changePersistentIndexList(from, toList);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    return at;
}

int TPlayListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(entries_.size());
}

int TPlayListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant TPlayListModel::data(const QModelIndex& index, int role) const {
    // Rows past the end give no data. Any column above 1 shows the file name.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TPlayListEntry& e = entries_[size_t(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return index.column() == 0 ? e.title : index.column() == 1 ? e.duration : e.fileName;
        case Qt::DecorationRole:
            // Only the title column carries an icon, and only when the window has set IconFor.
            return index.column() == 0 && IconFor ? IconFor(e.icon) : QVariant();
        case Qt::TextAlignmentRole:
            if (index.column() == 1 && DurationRight)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case IconRole:
            // IconRole gives the raw PlayListIcon number for whichever column is asked.
            return e.icon;
        default:
            return {};
    }
}

bool TPlayListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Only the title takes edits, matching flags(). The new text is stored and the views are told
    // of the change.
    if (!index.isValid() || index.column() != 0 || role != Qt::EditRole) return false;
    entries_[size_t(index.row())].title = value.toString();
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

QVariant TPlayListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const kNames[] = {"Title", "Duration", "FileName"};
    return section >= 0 && section < 3 ? QString(kNames[section]) : QVariant();
}

Qt::ItemFlags TPlayListModel::flags(const QModelIndex& index) const {
    // The empty area below the rows has an invalid index. Making it drop-enabled lets drops land
    // after the last row.
    if (!index.isValid()) return Qt::ItemIsDropEnabled;
    Qt::ItemFlags f =
        Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
    if (index.column() == 0) f |= Qt::ItemIsEditable;
    return f;
}

QStringList TPlayListModel::mimeTypes() const { return {kRowsMime, kRecordsMime}; }

QMimeData* TPlayListModel::mimeData(const QModelIndexList& indexes) const {
    // The rows of this list only: another playlist's rows mean nothing here.
    QStringList rows{QString::number(reinterpret_cast<quintptr>(this))};
    // Only column-0 indexes are counted, so a row selected across all three columns gives its
    // number once. The text is the address number followed by the row numbers, all joined by
    // commas.
    for (const QModelIndex& i : indexes)
        if (i.column() == 0) rows << QString::number(i.row());
    auto* mime = new QMimeData;
    mime->setData(kRowsMime, rows.join(',').toUtf8());
    return mime;
}

// Copy only: a move would have the view remove the dragged rows once more.
Qt::DropActions TPlayListModel::supportedDropActions() const { return Qt::CopyAction; }
// Dragging out offers copy only, matching the drop side.
Qt::DropActions TPlayListModel::supportedDragActions() const { return Qt::CopyAction; }

bool TPlayListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                     const QModelIndex&) const {
    // A drop is accepted only for this model's own rows or for record numbers, so rows from
    // another playlist are refused.
    return data && (OwnRows(data) || data->hasFormat(kRecordsMime));
}

bool TPlayListModel::OwnRows(const QMimeData* data) const {
    const QByteArray rows = data->data(kRowsMime);
    // The part before the first comma must equal this model's address. With no comma, left(-1)
    // takes the whole text, so a drag carrying no rows still counts as its own.
    return data->hasFormat(kRowsMime) &&
           rows.left(rows.indexOf(',')) == QByteArray::number(reinterpret_cast<quintptr>(this));
}

bool TPlayListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                  const QModelIndex& parent) {
    if (!data || action == Qt::IgnoreAction) return false;
    if (OwnRows(data)) {
        std::vector<int> rows;
        const QList<QByteArray> parts = data->data(kRowsMime).split(',');
        // Field 0 is the address, so the row numbers start at index 1.
        for (qsizetype i = 1; i < parts.size(); ++i) rows.push_back(parts[i].toInt());
        // Dropped on a row: before it; below the last row: at the end.
        const int to = parent.isValid() ? parent.row() : row < 0 ? rowCount() : row;
        // Move drops rows no longer in range and clamps the target, so a stale drag cannot index
        // past the end.
        Move(rows, to);
        return true;
    }
    if (data->hasFormat(kRecordsMime)) {
        const QStringList numbers =
            QString::fromUtf8(data->data(kRecordsMime)).split("\r\n", Qt::SkipEmptyParts);
        // The numbers are split on CR LF with empty parts skipped. The drop counts as handled even
        // when no RecordsDropped handler is set.
        if (RecordsDropped) RecordsDropped(numbers);
        return true;
    }
    return false;
}

}  // namespace pellmora
