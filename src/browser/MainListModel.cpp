#include "browser/MainListModel.h"

#include <QLocale>
#include <QMimeData>
#include <algorithm>
#include <numeric>
#include <vector>

namespace pellmora {

namespace {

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
    if (selected < 2) return QString("%1 item(s)").arg(rows);
    return QString("%1 of %2 item(s) selected").arg(selected).arg(rows);
}

QString CommaText(const QStringList& list) {
    QStringList parts;
    for (const QString& s : list) {
        bool quote = false;
        for (const QChar c : s)
            if (c.unicode() <= ' ' || c == ',' || c == '"') quote = true;
        parts << (quote ? "\"" + QString(s).replace("\"", "\"\"") + "\"" : s);
    }
    return parts.join(',');
}

QString NavigatorCaption(QStringList& catList, const QStringList& allCategories) {
    catList.sort(Qt::CaseInsensitive);
    if (catList.size() == allCategories.size() + 1) return "All categories";
    if (catList.isEmpty()) return "Select categories...";
    if (!catList.first().isEmpty()) return CommaText(catList);
    if (catList.size() == 1) return "<uncategorised>";
    return "<uncategorised>" + CommaText(catList);
}

TMainListModel::TMainListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TMainListModel::SetRows(QVector<TListRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    sortRows();
    rebuildIndex();
    endResetModel();
}

void TMainListModel::Clear() { SetRows({}); }

void TMainListModel::rebuildIndex() {
    index_.clear();
    index_.reserve(rows_.size());
    for (int i = 0; i < rows_.size(); ++i) index_.insert(rows_[i].Info.N, i);
}

void TMainListModel::SetInfoMode(int mode) {
    infoMode_ = mode;
    Q_EMIT headerDataChanged(Qt::Horizontal, 1, 1);
    if (!rows_.isEmpty()) Q_EMIT dataChanged(index(0, 1), index(rowCount() - 1, 1));
}

void TMainListModel::HeaderClick(int column) {
    ColumnToSort = column;
    if (ColumnToSort == OldColumnToSort)
        SortAsc = !SortAsc;
    else
        SortAsc = infoMode_ != imDate;
    OldColumnToSort = ColumnToSort;
    Resort();
}

void TMainListModel::Resort() {
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QVector<qint64> numbers;
    numbers.reserve(before.size());
    for (const QModelIndex& i : before) numbers << rows_[i.row()].Info.N;
    sortRows();
    rebuildIndex();
    QModelIndexList after;
    after.reserve(before.size());
    for (int k = 0; k < before.size(); ++k)
        after << index(index_.value(numbers[k]), before[k].column());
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
    const bool byText = ColumnToSort == 1 && (infoMode_ == imCategory || infoMode_ == imCountry);
    const bool byInfo = ColumnToSort == 1 && !byText;
    const int n = static_cast<int>(rows_.size());
    // An emptied list keeps the keys for the rows that come back at the next refresh.
    if (n == 0) return;
    // Texts kept from earlier lists would only grow: start again when they outnumber it.
    if (keys_.Count() > 3 * n + 4096) keys_.Forget();
    std::vector<uint32_t> titleIds(static_cast<size_t>(n)), textIds;
    for (int i = 0; i < n; ++i)
        titleIds[static_cast<size_t>(i)] = keys_.IdOf(rows_[i].Caption, rows_[i].Info.N);
    if (byText) {
        textIds.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            textIds[static_cast<size_t>(i)] = keys_.IdOf(
                infoMode_ == imCategory ? rows_[i].Info.Category : rows_[i].Info.Country);
    }
    // Small items with the keys' addresses, taken once every key exists.
    struct Item {
        TCollationKeys::Key title;
        TCollationKeys::Key text;
        qint64 number;
        int row;
    };
    std::vector<Item> items(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        Item& it = items[static_cast<size_t>(i)];
        it.title = keys_.KeyOf(titleIds[static_cast<size_t>(i)]);
        it.text = byText ? keys_.KeyOf(textIds[static_cast<size_t>(i)]) : TCollationKeys::Key{};
        it.number = byInfo ? sortNumber(rows_[i].Info) : 0;
        it.row = i;
    }
    // Equal rows keep their order: the row index breaks the last tie.
    const bool asc = SortAsc;
    std::sort(items.begin(), items.end(), [byText, byInfo, asc](const Item& a, const Item& b) {
        int c = byText   ? TCollationKeys::Compare(a.text, b.text)
                : byInfo ? cmp(a.number, b.number)
                         : 0;
        if (c == 0) c = TCollationKeys::Compare(a.title, b.title);
        if (c != 0) return asc ? c < 0 : c > 0;
        return a.row < b.row;
    });
    QVector<TListRow> sorted;
    sorted.reserve(rows_.size());
    for (const Item& it : items) sorted.append(std::move(rows_[it.row]));
    rows_ = std::move(sorted);
}

int TMainListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TMainListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

QVariant TMainListModel::data(const QModelIndex& idx, int role) const {
    if (!idx.isValid() || idx.row() >= rows_.size()) return QVariant();
    const TListRow& r = rows_[idx.row()];
    switch (role) {
        case Qt::DisplayRole:
            return idx.column() == 0 ? r.Caption : InfoText(r.Info, infoMode_);
        case Qt::ToolTipRole: {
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
    return section == 0 ? QString("Title") : InfoModeCaption(infoMode_);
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
    std::sort(rowsSeen.begin(), rowsSeen.end());
    rowsSeen.erase(std::unique(rowsSeen.begin(), rowsSeen.end()), rowsSeen.end());
    QStringList numbers;
    numbers.reserve(static_cast<qsizetype>(rowsSeen.size()));
    for (int r : rowsSeen) numbers << rows_[r].Info.Number();
    auto* mime = new QMimeData;
    mime->setData("application/x-pellmora-records", numbers.join("\r\n").toUtf8());
    return mime;
}

}  // namespace pellmora
