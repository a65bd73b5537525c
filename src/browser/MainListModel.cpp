/*
 * Serves the browser's main list as a two-column table model: the title, and one Info property
 * chosen by the info mode. Rows sit in rows_ by slot, with their record numbers mirrored in
 * numbers_, and order_ lists the slots in display order, so every view row goes through it. Full
 * sorts rank titles and texts through TCollationKeys, whose title keys a TKeyMaker thread may
 * build ahead while a query hands rows to Coming. TakeRows, SetRows, sortRows and ApplyRows each
 * join that thread before going on. ApplyRows edits the sorted list row by row, and compact
 * restores a dense, number-ordered rows_ before the next full sort.
 */
#include "browser/MainListModel.h"

#include <QLocale>
#include <QMimeData>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace pellmora {

namespace {

// Indexed by mode numbers 0 to 7; InfoModeCaption gives an empty caption outside that range.
const char* const kInfoCaptions[] = {"Location", "FileSize", "Genre", "Rating",
                                     "Date",     "Category", "Year",  "Country"};

template <typename T>
int cmp(T a, T b) {
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // namespace

QString InfoModeCaption(int mode) {
    return mode >= 0 && mode < 8 ? QString(kInfoCaptions[mode]) : QString();
}

QString InfoText(const TItemInfoRec& info, int mode) {
    switch (mode) {
        case imLocation: {
            static const char* const codes[] = {"???", "HDD", "CDR", "LAN", "FTP"};
            // Location values 0 to 4 have codes; any other value shows as ERR rather than reading
            // past the table.
            return info.Location >= 0 && info.Location <= 4 ? QString(codes[info.Location])
                                                            : QString("ERR");
        }
        case imFileSize:
            return QString::number(info.FileSize);
        case imGenre:
            return info.GenreName;
        case imRating:
            return QString::number(info.Rating);
        case imDate:
            return QLocale().toString(info.Created, QLocale::ShortFormat);
        case imCategory:
            return info.Category;
        case imYear:
            // A year of 0 or less shows blank rather than as a number.
            return info.Year > 0 ? QString::number(info.Year) : QString();
        case imCountry:
            return info.Country;
        default:
            return QString();
    }
}

bool InfoRightAligned(int mode) {
    return mode == imFileSize || mode == imRating || mode == imDate || mode == imYear;
}

QString ListStatusText(int rows, int selected) {
    // With 120 rows, zero or one selected row gives "120 item(s)", and three selected give "3 of
    // 120 item(s) selected".
    if (selected < 2) return QString("%1 item(s)").arg(rows);
    return QString("%1 of %2 item(s) selected").arg(selected).arg(rows);
}

QString CommaText(const QStringList& list) {
    QStringList parts;
    for (const QString& s : list) {
        bool quote = false;
        // A part is quoted when it holds a control character, a space, a comma or a double quote,
        // and inner quotes are doubled. An empty part stays empty, so ["", "Books"] gives
        // ",Books".
        for (const QChar c : s)
            if (c.unicode() <= ' ' || c == ',' || c == '"') quote = true;
        parts << (quote ? "\"" + QString(s).replace("\"", "\"\"") + "\"" : s);
    }
    return parts.join(',');
}

QString NavigatorCaption(QStringList& catList, const QStringList& allCategories,
                         const TLanguage* texts) {
    // Without a language table, the built-in English text is used.
    const auto text = [texts](int id, const char* builtIn) {
        return texts ? texts->TextOr(id, builtIn) : QString(builtIn);
    };
    // The caller's list is sorted in place. An empty entry sorts first, so a leading empty entry
    // is the uncategorised choice, and one entry more than allCategories counts as every category.
    catList.sort(Qt::CaseInsensitive);
    if (catList.size() == allCategories.size() + 1) return text(122059, "All categories");
    if (catList.isEmpty()) return text(122061, "Select categories...");
    if (!catList.first().isEmpty()) return CommaText(catList);
    const QString uncategorised = text(122060, "<uncategorised>");
    if (catList.size() == 1) return uncategorised;
    // The text is joined directly to a list starting with the empty entry: ["", "Books", "Music"]
    // gives "<uncategorised>,Books,Music".
    return uncategorised + CommaText(catList);
}

// Makes the keys of titles handed over in batches, on a thread of its own.
class TMainListModel::TKeyMaker {
public:
    // thread_ is the last member, so the mutex, queue and flag that run uses are built before the
    // thread starts; keys_ must outlive the key maker.
    explicit TKeyMaker(TCollationKeys& keys) : keys_(keys), thread_([this] { run(); }) {}
    ~TKeyMaker() { Finish(); }

    void Add(const TListRow& row) {
        batch_.push_back({row.Info.N, row.Caption});
        // Titles reach the thread in batches of 2048, one lock per batch; a partial batch waits
        // for the next Add or for Finish.
        if (batch_.size() >= 2048) flush();
    }

    // Waits until every handed title has its key.
    void Finish() {
        // Once joined, the thread is no longer joinable, so a second Finish, such as the
        // destructor's after an explicit call, returns at once.
        if (!thread_.joinable()) return;
        // The last partial batch is queued before done_ is set, so the thread still makes its
        // keys.
        flush();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

private:
    using Batch = std::vector<std::pair<qint64, QString>>;

    void flush() {
        if (batch_.empty()) return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(batch_));
        }
        batch_ = Batch();
        wake_.notify_one();
    }

    void run() {
        for (;;) {
            Batch work;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return done_ || !queue_.empty(); });
                // With done_ set, the thread still drains every queued batch, and stops only once
                // the queue is empty.
                if (queue_.empty()) return;
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            // The hinted IdOf stores each key under its record number, which the later sort asks
            // with.
            for (const auto& [number, title] : work) keys_.IdOf(title, number);
        }
    }

    TCollationKeys& keys_;
    Batch batch_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Batch> queue_;
    bool done_ = false;
    std::thread thread_;
};

TMainListModel::TMainListModel(QObject* parent) : QAbstractTableModel(parent) {}

TMainListModel::~TMainListModel() = default;

void TMainListModel::Coming(const TListRow& row) {
    // One core would only take turns with the query.
    static const bool spare = std::thread::hardware_concurrency() > 1;
    if (!spare) return;
    // Made on the first row a query hands in; resetting it elsewhere waits until every handed
    // title has its key.
    if (!keyMaker_) keyMaker_ = std::make_unique<TKeyMaker>(keys_);
    keyMaker_->Add(row);
}

// Hands the rows out and leaves an empty model; with no rows, sortRows returns before it could
// drop the kept keys.
QVector<TListRow> TMainListModel::TakeRows() {
    QVector<TListRow> taken;
    keyMaker_.reset();
    beginResetModel();
    taken.swap(rows_);
    assignRows({});
    endResetModel();
    return taken;
}

void TMainListModel::SetRows(QVector<TListRow> rows) {
    keyMaker_.reset();  // every key it was given is made
    beginResetModel();
    assignRows(std::move(rows));
    endResetModel();
}

// The new rows all become base slots, 0 to base_-1, with none dead and none extra. numbers_ is
// reserved to the rows' capacity, so rows appended later up to that size do not move it.
void TMainListModel::assignRows(QVector<TListRow> rows) {
    rows_ = std::move(rows);
    base_ = static_cast<int>(rows_.size());
    slotsIndexed_ = false;
    dead_.clear();
    extraSlotOf_.clear();
    slotsMoved_ = false;
    numbers_.reserve(static_cast<size_t>(rows_.capacity()));
    numbers_.resize(static_cast<size_t>(rows_.size()));
    for (qsizetype i = 0; i < rows_.size(); ++i) numbers_[static_cast<size_t>(i)] = rows_[i].Info.N;
    // RowOfNumber may binary-search numbers_ only while the numbers ascend.
    numbersAscending_ = std::is_sorted(numbers_.begin(), numbers_.end());
    sortRows();
}

void TMainListModel::Clear() { SetRows({}); }

int TMainListModel::RowOfNumber(qint64 number) const {
    constexpr int kQuickLookups = 16;
    // Up to 16 lookups get a binary search for the slot and a linear scan of order_ for its row,
    // without building an index. Once rows have moved, or the numbers do not ascend, the index is
    // built.
    if (!indexed_ && !slotsMoved_ && numbersAscending_ && quickLookups_ < kQuickLookups) {
        ++quickLookups_;
        const auto it = std::lower_bound(numbers_.begin(), numbers_.end(), number);
        if (it == numbers_.end() || *it != number) return -1;
        const auto slot = static_cast<int>(it - numbers_.begin());
        const auto at = std::find(order_.begin(), order_.end(), slot);
        return at == order_.end() ? -1 : static_cast<int>(at - order_.begin());
    }
    if (!indexed_) {
        // Record numbers are mostly small and dense: a vector serves them.
        rowOfNumber_.clear();
        rowOfLargeNumber_.clear();
        qint64 largest = 0;
        for (const qint64 n : numbers_) largest = std::max(largest, n);
        // The vector serves while the largest number is below four times the row count plus 65536,
        // so 1000 rows allow up to 69535. Otherwise every number goes to the hash, and with the
        // vector so does any negative number. If a number repeats, the later display row wins.
        const bool flat = largest < 4 * static_cast<qint64>(order_.size()) + 65536;
        if (flat) rowOfNumber_.assign(static_cast<size_t>(largest) + 1, -1);
        for (size_t i = 0; i < order_.size(); ++i) {
            const qint64 n = numbers_[static_cast<size_t>(order_[i])];
            if (flat && n >= 0)
                rowOfNumber_[static_cast<size_t>(n)] = static_cast<int>(i);
            else
                rowOfLargeNumber_.insert(n, static_cast<int>(i));
        }
        indexed_ = true;
    }
    if (number >= 0 && static_cast<size_t>(number) < rowOfNumber_.size())
        return rowOfNumber_[static_cast<size_t>(number)];
    return rowOfLargeNumber_.value(number, -1);
}

void TMainListModel::SetInfoMode(int mode) {
    infoMode_ = mode;
    Q_EMIT headerDataChanged(Qt::Horizontal, 1, 1);
    // Only column 1 depends on the mode; an empty list has no range to report.
    if (!order_.empty()) Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, 1));
}

void TMainListModel::HeaderClick(int column) {
    ColumnToSort = column;
    // A click on the same column reverses the direction. A new column starts with SortAsc true,
    // except while the info mode is date, whichever column was clicked.
    if (ColumnToSort == OldColumnToSort)
        SortAsc = !SortAsc;
    else
        SortAsc = infoMode_ != imDate;
    OldColumnToSort = ColumnToSort;
    Resort();
}

void TMainListModel::Resort() {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes, such as the selection, are remembered by record number, because sorting
    // rewrites order_ and may compact rows_. A number not found again maps to row -1, which gives
    // an invalid index.
    const QModelIndexList before = persistentIndexList();
    QVector<qint64> numbers;
    numbers.reserve(before.size());
    for (const QModelIndex& i : before)
        numbers << numbers_[static_cast<size_t>(order_[static_cast<size_t>(i.row())])];
    sortRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k)
        after << index(RowOfNumber(numbers[k]), before[k].column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// The numeric Info properties as one number each; category and country sort by
// collation keys.
qint64 TMainListModel::sortNumber(const TItemInfoRec& x) const {
    switch (infoMode_) {
        case imLocation:
            return x.Location;
        case imFileSize:
            return x.FileSize;
        case imGenre:
            // Genre sorts by its id, not by its name.
            return x.GenreId;
        case imRating:
            return x.Rating;
        // Whole days, later first while ascending.
        case imDate:
            return -x.Created.toJulianDay();
        case imYear:
            return x.Year;
        default:
            return 0;
    }
}

void TMainListModel::sortRows() {
    keyMaker_.reset();  // a refresh cut short may have left it running
    // compact must run first, so the slots are 0 to n-1 and titleIds and textIds below line up
    // with rows_.
    dropIndex();
    compact();
    // Category and country sort by collation rank, other info modes by sortNumber, and column 0 by
    // title alone.
    const bool byText = ColumnToSort == 1 && (infoMode_ == imCategory || infoMode_ == imCountry);
    const bool byInfo = ColumnToSort == 1 && !byText;
    const int n = static_cast<int>(rows_.size());
    order_.resize(static_cast<size_t>(n));
    // An emptied list keeps the keys for the rows that come back at the next refresh.
    if (n == 0) return;
    // Texts kept from earlier lists would only grow: start again when they outnumber it.
    if (keys_.Count() > 3 * n + 4096) keys_.Forget();
    // The limit that drops kept keys is 3n+4096, so 1000 rows allow up to 7096.
    keys_.Reserve(n);
    std::vector<uint32_t> titleIds(static_cast<size_t>(n)), textIds;
    for (int i = 0; i < n; ++i)
        titleIds[static_cast<size_t>(i)] = keys_.IdOf(rows_[i].Caption, rows_[i].Info.N);
    if (byText) {
        // Category and country use the unhinted IdOf, so each distinct text has one shared key.
        textIds.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            textIds[static_cast<size_t>(i)] = keys_.IdOf(
                infoMode_ == imCategory ? rows_[i].Info.Category : rows_[i].Info.Country);
    }
    // Texts compare by their places in the order of all keys: rows sort as numbers.
    // Descending inverts the places, so equal rows still keep their query order.
    const std::vector<uint32_t>& ranks = keys_.Ranks();
    const bool asc = SortAsc;
    // For descending order, a place is the rank inverted in 32 bits: rank 5 becomes 0xFFFFFFFA.
    // Larger ranks then come first, while the row index, compared after the place, still ascends.
    const auto place = [&ranks, asc](uint32_t id) -> uint64_t {
        return asc ? ranks[id] : ~ranks[id] & 0xFFFFFFFFu;
    };
    if (!byText && !byInfo) {
        // Places are small numbers: rows are counted into them, in query order within
        // one place, which is what sorting (place, row) would give.
        const auto places = static_cast<uint32_t>(keys_.Count());
        // Every rank is below keys_.Count(), so one bucket per key is enough; descending maps rank
        // r to places-1-r. With places 3 and title ranks 2, 0, 2 ascending, the starts become 0,
        // 1, 1, 3 and order_ becomes 1, 0, 2.
        std::vector<uint32_t> start(static_cast<size_t>(places) + 1, 0);
        for (uint32_t& id : titleIds) {
            id = asc ? ranks[id] : places - 1 - ranks[id];
            ++start[id + 1];
        }
        // Prefix sums turn the counts into each place's first output position, and the placing
        // loop advances it, so query order holds within a place.
        for (uint32_t p = 0; p < places; ++p) start[p + 1] += start[p];
        for (int i = 0; i < n; ++i) order_[start[titleIds[static_cast<size_t>(i)]]++] = i;
        return;
    }
    if (byText) {
        std::vector<std::pair<uint64_t, uint64_t>> items(static_cast<size_t>(n));
        for (size_t i = 0; i < items.size(); ++i)
            items[i] = {place(textIds[i]) << 32 | place(titleIds[i]), i};
        std::sort(items.begin(), items.end());
        for (size_t i = 0; i < items.size(); ++i) order_[i] = static_cast<int>(items[i].second);
        return;
    }
    struct Item {
        qint64 number;
        uint64_t rest;  // title place, then row
    };
    std::vector<Item> items(static_cast<size_t>(n));
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = {sortNumber(rows_[static_cast<int>(i)].Info), place(titleIds[i]) << 32 | i};
    // Numbers compare directly, reversed for descending. A tie falls to rest, which puts the title
    // place in the high bits and the row index in the low bits.
    std::sort(items.begin(), items.end(), [asc](const Item& a, const Item& b) {
        if (a.number != b.number) return asc ? a.number < b.number : a.number > b.number;
        return a.rest < b.rest;
    });
    for (size_t i = 0; i < items.size(); ++i)
        order_[i] = static_cast<int>(items[i].rest & 0xFFFFFFFFu);
}

int TMainListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int TMainListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TMainListModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || static_cast<size_t>(idx.row()) >= order_.size()) return QVariant();
    const TListRow& r = Row(idx.row());
    switch (role) {
        case Qt::DisplayRole:
            return idx.column() == 0 ? r.Caption : InfoText(r.Info, infoMode_);
        case Qt::ToolTipRole: {
            // TagsOf is an optional callback; without it, or when the tip is empty, the row has no
            // tooltip.
            const QString tip = TagsOf ? TagTipOf(TagsOf(r.Info.N)) : QString();
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        case Qt::TextAlignmentRole:
            if (idx.column() == 1 && InfoRightAligned(infoMode_))
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case NumberRole:
            return r.Info.Number();
        default:
            return QVariant();
    }
}

QVariant TMainListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return QVariant();
    if (section == 0) return titleCaption_;
    // A caption set through SetInfoCaption for the current mode wins over the built-in one.
    return infoCaptions_.value(infoMode_, InfoModeCaption(infoMode_));
}

void TMainListModel::SetInfoCaption(int mode, const QString& caption) {
    infoCaptions_.insert(mode, caption);
    Q_EMIT headerDataChanged(Qt::Horizontal, 1, 1);
}

void TMainListModel::SetTitleCaption(const QString& caption) {
    titleCaption_ = caption;
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 0);
}

Qt::ItemFlags TMainListModel::flags(const QModelIndex& idx) const {
    if (!idx.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

QStringList TMainListModel::mimeTypes() const { return {"application/x-pellmora-records"}; }

QMimeData* TMainListModel::mimeData(const QModelIndexList& indexes) const {
    // Rows travel by record number, in list order.
    std::vector<int> rowsSeen;
    rowsSeen.reserve(indexes.size());
    for (const QModelIndex& i : indexes) rowsSeen.push_back(i.row());
    // Selecting both columns of a row gives two indexes, so the rows are sorted and deduplicated.
    // Each record is sent once, in display order, with numbers joined by CRLF.
    std::sort(rowsSeen.begin(), rowsSeen.end());
    rowsSeen.erase(std::unique(rowsSeen.begin(), rowsSeen.end()), rowsSeen.end());
    QStringList numbers;
    numbers.reserve(static_cast<qsizetype>(rowsSeen.size()));
    for (int r : rowsSeen)
        numbers << QString::number(numbers_[static_cast<size_t>(order_[static_cast<size_t>(r)])]);
    auto* mime = new QMimeData;
    mime->setData("application/x-pellmora-records", numbers.join("\r\n").toUtf8());
    return mime;
}

void TMainListModel::compact() {
    // Does nothing until ApplyRows has removed or appended rows.
    if (!slotsMoved_) return;
    QVector<TListRow> kept;
    kept.reserve(static_cast<qsizetype>(order_.size()) + kListGrowthRoom);
    // Gathering through order_ drops the slots removeSlot emptied. The number sort then restores
    // the state that assignRows builds from an ascending query. sortRows refills order_ right
    // after.
    for (const int slot : order_) kept.push_back(std::move(rows_[slot]));
    // The query lists records by number.
    std::sort(kept.begin(), kept.end(),
              [](const TListRow& a, const TListRow& b) { return a.Info.N < b.Info.N; });
    rows_ = std::move(kept);
    numbers_.resize(static_cast<size_t>(rows_.size()));
    for (qsizetype i = 0; i < rows_.size(); ++i) numbers_[static_cast<size_t>(i)] = rows_[i].Info.N;
    order_.resize(static_cast<size_t>(rows_.size()));
    base_ = static_cast<int>(rows_.size());
    slotsIndexed_ = false;
    dead_.clear();
    extraSlotOf_.clear();
    slotsMoved_ = false;
    numbersAscending_ = true;
}

int TMainListModel::compareSlots(int a, int b) {
    const TListRow& x = rows_[a];
    const TListRow& y = rows_[b];
    // The sort column's key comes first, then the title key, both reversed by SortAsc; the record
    // number, always ascending, decides last.
    const bool byText = ColumnToSort == 1 && (infoMode_ == imCategory || infoMode_ == imCountry);
    const bool byInfo = ColumnToSort == 1 && !byText;
    const int sign = SortAsc ? 1 : -1;
    int c = 0;
    if (byText) {
        const bool cat = infoMode_ == imCategory;
        const uint32_t i = keys_.IdOf(cat ? x.Info.Category : x.Info.Country);
        const uint32_t j = keys_.IdOf(cat ? y.Info.Category : y.Info.Country);
        // Both ids are taken before either KeyOf, because an IdOf that makes a new key can move
        // the key bytes.
        c = TCollationKeys::Compare(keys_.KeyOf(i), keys_.KeyOf(j));
    } else if (byInfo) {
        c = cmp(sortNumber(x.Info), sortNumber(y.Info));
    }
    if (c != 0) return sign * c;
    const uint32_t i = keys_.IdOf(x.Caption, x.Info.N);
    const uint32_t j = keys_.IdOf(y.Caption, y.Info.N);
    c = TCollationKeys::Compare(keys_.KeyOf(i), keys_.KeyOf(j));
    if (c != 0) return sign * c;
    return cmp(x.Info.N, y.Info.N);
}

int TMainListModel::slotOf(qint64 number) const {
    // While the base numbers ascend strictly, a base row is found by binary search and counts only
    // if it is not dead. Rows appended later, or every row of an unsorted base, are found through
    // extraSlotOf_. -1 means the number is not listed.
    if (baseSorted_) {
        const auto first = numbers_.begin(), last = numbers_.begin() + base_;
        const auto it = std::lower_bound(first, last, number);
        if (it != last && *it == number && !dead_[static_cast<size_t>(it - first)])
            return static_cast<int>(it - first);
    }
    const auto it = extraSlotOf_.find(number);
    return it == extraSlotOf_.end() ? -1 : it->second;
}

int TMainListModel::placeOfSlot(int slot) {
    // A binary search with compareSlots, so order_ must already be in compareSlots order. The row
    // in rows_[slot] decides the place, so it must be the one that was placed there.
    const auto it = std::lower_bound(order_.begin(), order_.end(), slot,
                                     [this](int a, int b) { return compareSlots(a, b) < 0; });
    return static_cast<int>(it - order_.begin());
}

void TMainListModel::removeSlot(int slot) {
    const int r = placeOfSlot(slot);
    beginRemoveRows(QModelIndex(), r, r);
    order_.erase(order_.begin() + r);
    // Dead base slots keep their number, so the binary search over the base still holds. In an
    // unsorted base every slot is in extraSlotOf_, so erasing it there is enough.
    if (baseSorted_ && slot < base_)
        dead_[static_cast<size_t>(slot)] = true;
    else
        extraSlotOf_.erase(rows_[slot].Info.N);
    rows_[slot] = TListRow();  // its number stays: the search over the base needs it
    // slotsMoved_ makes the next sortRows compact, and dropping the index is needed because every
    // later row shifts up by one.
    slotsMoved_ = true;
    dropIndex();
    endRemoveRows();
}

void TMainListModel::ApplyRows(const QVector<TListRow>& rows, const QList<qint64>& gone) {
    keyMaker_.reset();
    if (!slotsIndexed_) {
        const auto first = numbers_.begin(), last = numbers_.begin() + base_;
        // adjacent_find with >= finds any equal or falling pair, so base numbers 3, 5, 5 fail the
        // test and 3, 5, 8 pass. This setup runs once after each full sort.
        baseSorted_ = std::adjacent_find(first, last, std::greater_equal<qint64>()) == last;
        dead_.assign(static_cast<size_t>(base_), false);
        if (!baseSorted_)
            for (const int slot : order_) extraSlotOf_.emplace(rows_[slot].Info.N, slot);
        slotsIndexed_ = true;
    }
    // Gone numbers are removed first, so a number in both lists is removed and then inserted again
    // as a new row.
    for (const qint64 n : gone)
        if (const int slot = slotOf(n); slot >= 0) removeSlot(slot);
    for (const TListRow& row : rows) {
        const int listed = slotOf(row.Info.N);
        if (listed < 0) {
            // New rows go to the end of rows_, outside the base, so only extraSlotOf_ finds them.
            const int slot = static_cast<int>(rows_.size());
            rows_.push_back(row);
            numbers_.push_back(row.Info.N);
            slotsMoved_ = true;
            extraSlotOf_.emplace(row.Info.N, slot);
            // The row must already be in rows_, since compareSlots reads it to find its place.
            const int r = placeOfSlot(slot);
            beginInsertRows(QModelIndex(), r, r);
            order_.insert(order_.begin() + r, slot);
            dropIndex();
            endInsertRows();
            continue;
        }
        const int slot = listed;
        // The place is found before the row is overwritten, while compareSlots still sees the
        // values that put it there.
        const int from = placeOfSlot(slot);
        rows_[slot] = row;
        // Its new place among the others: before its old one, after it, or the same.
        const auto less = [this](int a, int b) { return compareSlots(a, b) < 0; };
        int to = from;
        // Checking the two neighbours decides the direction. If the new row sorts before its left
        // neighbour, its place is searched in [0, from); if its right neighbour sorts before it,
        // in (from, end); otherwise it stays.
        if (from > 0 && compareSlots(slot, order_[from - 1]) < 0)
            to = static_cast<int>(
                std::lower_bound(order_.begin(), order_.begin() + from, slot, less) -
                order_.begin());
        else if (from + 1 < static_cast<int>(order_.size()) &&
                 compareSlots(order_[from + 1], slot) < 0)
            to = static_cast<int>(
                std::lower_bound(order_.begin() + from + 1, order_.end(), slot, less) -
                order_.begin());
        if (to != from) {
            // Qt names the destination as a row of the list before the move.
            beginMoveRows(QModelIndex(), from, from, QModelIndex(), to);
            // Moving c from 2 to 5 in [a, b, c, d, e, f] rotates [2, 5) and gives [a, b, d, e, c,
            // f], so a rightward move ends at to-1.
            if (to < from)
                std::rotate(order_.begin() + to, order_.begin() + from, order_.begin() + from + 1);
            else
                std::rotate(order_.begin() + from, order_.begin() + from + 1, order_.begin() + to);
            dropIndex();
            endMoveRows();
        }
        const int now = to > from ? to - 1 : to;
        // The row is reported changed even when it did not move, because its content was replaced.
        Q_EMIT dataChanged(index(now, 0), index(now, 1));
    }
}

}  // namespace pellmora
