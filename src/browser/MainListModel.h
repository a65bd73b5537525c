#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QVector>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "app/LanguageFile.h"
#include "browser/CollationKeys.h"
#include "browser/RecordQuery.h"

namespace pellmora {

// Info modes of the list's second column.
enum InfoMode { imLocation, imFileSize, imGenre, imRating, imDate, imCategory, imYear, imCountry };

QString InfoModeCaption(int mode);
// The Info cell of a row in a mode.
QString InfoText(const TItemInfoRec& info, int mode);
bool InfoRightAligned(int mode);

// "%d item(s)" or "%d of %d item(s) selected".
QString ListStatusText(int rows, int selected);
// The category navigator's caption for a category set (sorted in place).
// texts: the language's composed texts; null for the built-in ones.
QString NavigatorCaption(QStringList& catList, const QStringList& allCategories,
                         const TLanguage* texts = nullptr);
// Entries joined by commas, quoted where they hold a space, comma, quote or control character.
QString CommaText(const QStringList& list);

// The rows of the main list: one per record, never one object per cell.
class TMainListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int NumberRole = Qt::UserRole + 1;

    explicit TMainListModel(QObject* parent = nullptr);
    ~TMainListModel() override;

    // The TAGS text of a record, for its tag tip.
    std::function<QString(qint64 number)> TagsOf;

    // Rows the next SetRows will bring, seen as the query lists them: their
    // titles' keys are made meanwhile on a second thread.
    void Coming(const TListRow& row);
    void SetRows(QVector<TListRow> rows);
    void Clear();
    // Empties the list and hands over its rows, e.g. as the next query's storage.
    QVector<TListRow> TakeRows();
    // Puts the given rows at their sorted places (inserted, or moved and updated
    // when listed) and removes the rows of the gone numbers; numbers never listed
    // are ignored. Row signals keep selection and current row on their records.
    void ApplyRows(const QVector<TListRow>& rows, const QList<qint64>& gone);
    const TListRow& Row(int r) const { return rows_.at(order_.at(static_cast<size_t>(r))); }
    // The row of a record number, -1 when it is not listed.
    int RowOfNumber(const QString& number) const {
        bool ok = false;
        const qint64 n = number.toLongLong(&ok);
        return ok ? RowOfNumber(n) : -1;
    }
    int RowOfNumber(qint64 number) const;

    int InfoColumnId() const { return infoMode_; }
    void SetInfoMode(int mode);  // FillInfoColumn: the cells follow the mode
    // The first column's title ("Title" unless a language file names it).
    void SetTitleCaption(const QString& caption);
    // The Info column's title in one mode (InfoModeCaption unless a language file names it).
    void SetInfoCaption(int mode, const QString& caption);

    // Sort state, as a header click changes it.
    bool SortAsc = true;
    int ColumnToSort = 0;
    int OldColumnToSort = 0;
    void HeaderClick(int column);
    void Resort();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;

private:
    QString titleCaption_ = QStringLiteral("Title");
    QHash<int, QString> infoCaptions_;
    void assignRows(QVector<TListRow> rows);  // inside a reset
    void sortRows();
    // Order of two rows (by slot in rows_) as the sort shows them; ties by number.
    int compareSlots(int a, int b);
    int placeOfSlot(int slot);  // its shown row; the slot is listed
    void removeSlot(int slot);
    // Free slots dropped and rows_ back in query order, as sortRows expects.
    void compact();
    qint64 sortNumber(const TItemInfoRec& info) const;

    // The rows in the order the query gave them; order_ lists them as shown.
    QVector<TListRow> rows_;
    std::vector<int> order_;
    std::vector<qint64> numbers_;  // the rows' record numbers, close together
    // The slot in rows_ of a listed number, -1 when it is not listed.
    int slotOf(qint64 number) const;
    // Rows as the query gave them sit in record number order: found by a binary
    // search of numbers_. Rows added since are appended and found by a map; removed
    // ones stay in place, marked dead, until the next sort compacts rows_.
    int base_ = 0;
    bool baseSorted_ = false;
    bool slotsIndexed_ = false;
    std::vector<bool> dead_;
    std::unordered_map<qint64, int> extraSlotOf_;
    bool slotsMoved_ = false;  // rows_ holds dead or appended slots
    // Shown row by record number, made when first asked for after a change.
    mutable std::vector<int> rowOfNumber_;
    mutable QHash<qint64, int> rowOfLargeNumber_;
    mutable bool indexed_ = false;
    // A few lookups after a change search instead of indexing a million rows.
    mutable int quickLookups_ = 0;
    bool numbersAscending_ = false;  // numbers_ as the query gave them is ascending
    void dropIndex() {
        indexed_ = false;
        quickLookups_ = 0;
    }
    int infoMode_ = imLocation;
    // Collation keys by text: refreshes and re-sorts reuse them.
    TCollationKeys keys_;
    class TKeyMaker;
    std::unique_ptr<TKeyMaker> keyMaker_;  // while it runs, only it touches keys_
};

}  // namespace pellmora
