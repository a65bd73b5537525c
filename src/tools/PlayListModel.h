#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "tools/PlayList.h"

namespace pellmora {

// The entries of one playlist window: "Title" (editable), "Duration", "FileName".
// Rows dragged within the list move; records dragged from the main list are handed on.
class TPlayListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int IconRole = Qt::UserRole + 1;  // the entry's PlayListIcon
    static constexpr const char* kRowsMime = "application/x-pellmora-playlist-rows";
    static constexpr const char* kRecordsMime = "application/x-pellmora-records";

    explicit TPlayListModel(QObject* parent = nullptr);

    const std::vector<TPlayListEntry>& Entries() const { return entries_; }
    void Append(std::vector<TPlayListEntry> entries);
    // Removes the rows (any order, repeats allowed).
    void Remove(std::vector<int> rows);
    // Moves the rows (kept in their order) to stand before row to (rowCount(): the end);
    // returns the new row of the first one moved.
    int Move(std::vector<int> rows, int to);

    // The decoration of an icon number; a window gives it (icons are not the core's).
    std::function<QVariant(int icon)> IconFor;
    // Duration texts sit at the right (time styles 2 and 3).
    bool DurationRight = false;
    // Record numbers dropped from the main list, in its order.
    std::function<void(const QStringList& numbers)> RecordsDropped;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

private:
    bool OwnRows(const QMimeData* data) const;
    std::vector<TPlayListEntry> entries_;
};

}  // namespace pellmora
