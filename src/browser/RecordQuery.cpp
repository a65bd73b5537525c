#include "browser/RecordQuery.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "catalogue/DataUnit.h"

namespace pellmora {

namespace {

// Columns the list and the filters may need, in this order; the long texts stay on disk.
const char* const kListColumns[] = {"N",        "NAME",     "ISON_HDD", "ISON_CD", "ISON_LOCALNET",
                                    "ISON_FTP", "FILESIZE", "GENRE_ID", "RATING",  "CREATE_DATE",
                                    "CATEGORY", "YEAR",     "COUNTRY",  "TAGS",    "LAST_IMPORTED",
                                    "ALTNAMES", "KEYWORDS", "NOTES",    "PHANTOM"};
enum Col {
    cN,
    cName,
    cHdd,
    cCd,
    cNet,
    cFtp,
    cSize,
    cGenre,
    cRating,
    cCreated,
    cCategory,
    cYear,
    cCountry,
    cTags,
    cLastImported,
    cAltNames,
    cKeywords,
    cNotes,
    cPhantom,
    cColumns
};

// The statement's columns: those a filter does not use are left out, so the engine
// never reads a row's tags or notes (often on overflow pages) for nothing.
class TColumns {
public:
    void Use(Col c) { used_[c] = true; }
    // The column list, and each used column's place in it.
    QString List() {
        QStringList names;
        for (int c = 0; c < cColumns; ++c)
            if (used_[c]) {
                at_[c] = static_cast<int>(names.size());
                names << kListColumns[c];
            }
        return names.join(", ");
    }
    int operator[](Col c) const { return at_[c]; }

private:
    bool used_[cColumns] = {};
    int at_[cColumns] = {};
};

const QRegularExpression& lineBreaks() {
    static const QRegularExpression re("\r\n|\r|\n");
    return re;
}

int digits(const QString& s, int at, int n) {
    int v = 0;
    for (int i = at; i < at + n; ++i) {
        const ushort c = s[i].unicode();
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "YYYY-MM-DD HH:MM:SS" read by hand: parsing every row's date through
// QDateTime would cost more than the whole query.
void parseDate(const QString& s, QDate& date, QTime& time) {
    date = QDate();
    time = QTime();
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return;
    date = QDate(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
    if (s.size() >= 19) time = QTime(digits(s, 11, 2), digits(s, 14, 2), digits(s, 17, 2));
}

bool isAscii(std::string_view s) {
    for (const char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

QString textOf(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// Whether text is s, for texts of ASCII alone; false for anything else, so the
// caller makes the string again.
bool sameAsciiText(const QString& text, std::string_view s) {
    if (static_cast<size_t>(text.size()) != s.size()) return false;
    const char16_t* t = reinterpret_cast<const char16_t*>(text.utf16());
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c >= 0x80 || t[i] != c) return false;
    }
    return true;
}

int digits(std::string_view s, size_t at, size_t n) {
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return -1;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// The same, on the stored bytes; texts that are not plain ASCII take the text way,
// where a character is not a byte.
void parseDate(std::string_view s, QDate& date, QTime& time) {
    if (!isAscii(s.substr(0, 19))) return parseDate(textOf(s), date, time);
    date = QDate();
    time = QTime();
    if (s.size() < 10 || s[4] != '-' || s[7] != '-') return;
    date = QDate(digits(s, 0, 4), digits(s, 5, 2), digits(s, 8, 2));
    if (s.size() >= 19) time = QTime(digits(s, 11, 2), digits(s, 14, 2), digits(s, 17, 2));
}

// FILESIZE as a 64-bit number, -1 when it is none; plain digits are read directly.
qint64 fileSizeOf(std::string_view s) {
    if (!s.empty() && s.size() <= 18 &&
        std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        qint64 v = 0;
        for (const char c : s) v = v * 10 + (c - '0');
        return v;
    }
    bool ok = false;
    const qint64 v = textOf(s).trimmed().toLongLong(&ok);
    return ok ? v : -1;
}

// The search of one column. An ASCII column is searched as bytes: upper-casing it
// keeps it ASCII, so only an ASCII search text can occur in it.
class TColumnSearch {
public:
    TColumnSearch(const QString& text, bool caseSensitive)
        : text_(text), caseSensitive_(caseSensitive) {
        asciiText_ =
            std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
        if (asciiText_) needle_ = text.toLatin1().toStdString();
    }

    bool Matches(std::string_view column) {
        if (!isAscii(column)) {
            const QString v = textOf(column);
            return (caseSensitive_ ? v : v.toUpper()).contains(text_);
        }
        if (!asciiText_) return false;
        if (needle_.empty()) return true;
        if (caseSensitive_) return column.find(needle_) != std::string_view::npos;
        upper_.assign(column);
        for (char& c : upper_)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        return upper_.find(needle_) != std::string::npos;
    }

private:
    QString text_;
    bool caseSensitive_;
    bool asciiText_ = false;
    std::string needle_;
    std::string upper_;
};

// Texts that repeat over the rows (categories, countries), looked up by their bytes:
// each distinct one is made into a string once and shared by its rows.
template <typename Value>
class TByBytes {
public:
    template <typename Make>
    const Value& Get(std::string_view bytes, Make make) {
        if (const auto it = map_.find(bytes); it != map_.end()) return it->second;
        return map_.emplace(std::string(bytes), make(textOf(bytes))).first->second;
    }
    template <typename Visit>
    void ForEach(Visit visit) const {
        for (const auto& [bytes, value] : map_) visit(bytes, value);
    }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> map_;
};

}  // namespace

PhantomMode PhantomModeOf(const TFilterState& s) {
    if (s.OnlyPHANTOM) return PhantomMode::ShowOnly;
    if (s.AlsoPHANTOM) return PhantomMode::ShowAlso;
    return PhantomMode::DontShow;
}

void SetPhantomMode(TFilterState& s, PhantomMode mode) {
    s.OnlyPHANTOM = mode == PhantomMode::ShowOnly;
    s.AlsoPHANTOM = mode == PhantomMode::ShowAlso;
}

void THistory::Push(const THistoryItem& item) {
    while (index_ >= 0 && index_ < items_.size() - 1) items_.removeLast();
    if (items_.size() >= kMax) {
        items_.removeFirst();
        --index_;
    }
    items_.append(item);
    index_ = static_cast<int>(items_.size()) - 1;
}

bool THistory::Back() {
    if (!CanBack()) return false;
    --index_;
    return true;
}

bool THistory::Forward() {
    if (!CanForward()) return false;
    ++index_;
    return true;
}

QString RecordQuerySql(const TFilterState& state) {
    QStringList lines = {"SELECT * FROM MAIN_TABLE ", "WHERE ( TRUE"};
    switch (PhantomModeOf(state)) {
        case PhantomMode::ShowOnly:
            lines << " AND (PHANTOM = TRUE) ";
            break;
        case PhantomMode::DontShow:
            lines << " AND (PHANTOM = FALSE) ";
            break;
        case PhantomMode::ShowAlso:
            break;
    }
    lines << ""
          << " ) ";
    return lines.join("\r\n") + "\r\n";
}

QString TagTipOf(const QString& tags) {
    QString t = tags;
    if (t.size() > 1 && t.endsWith("\r\n")) t.chop(2);
    return t.isEmpty() ? t : "Tags:\r\n" + t;
}

QStringList AllCategoriesOf(TMainDataModule& dm) {
    // Categories are matched without regard to case, so "Films" and "films" are one entry:
    // the first spelling the catalogue gives.
    QStringList all;
    QSet<QString> folded;
    dm.CatQuery.Close();
    // Straight from the rows table: through the view the engine would read every row
    // instead of the category index.
    dm.CatQuery.SQL =
        "SELECT CATEGORY FROM " + dm.MainRowsTable() + " GROUP BY CATEGORY ORDER BY CATEGORY";
    for (dm.CatQuery.Open(); !dm.CatQuery.Eof(); dm.CatQuery.Next()) {
        const QString c = dm.CatQuery.Fields(0).AsString();
        if (!c.isEmpty() && !folded.contains(c.toCaseFolded())) {
            folded.insert(c.toCaseFolded());
            all << c;
        }
    }
    dm.CatQuery.Close();
    all.sort(Qt::CaseInsensitive);
    return all;
}

struct TListRowReader::Data {
    const TFilterState& state;
    const TSearchInfo& search;
    const QStringList& tickedTags;
    bool everyCategory;
    QHash<qint64, QString> genres;
    QSet<QString> categories;  // case-folded
    struct TCategory {
        QString text;
        bool inSet;
    };
    TByBytes<TCategory> categoryOf;  // category values repeat: fold each once
    TByBytes<QString> countryOf;
    TColumnSearch searchText;
    bool checks[4];
    bool tagFilter;
    TColumns col;
    QString columns;
    const QString untitled{"<untitled>"};
    PhantomMode phantoms = PhantomMode::ShowAlso;
    std::function<void()> firstShown{};
    qint32 lastImportMark = 0;  // on a server: this client's marks only
    // What admit found of the row, for fill.
    const TCategory* category = nullptr;
    QDate created{};
    QTime createdTime{};
};

namespace {
const Col kSearched[4] = {cName, cAltNames, cKeywords, cNotes};
}

TListRowReader::TListRowReader(TMainDataModule& dm, const TFilterState& state,
                               const TSearchInfo& search, const QStringList& tickedTags,
                               bool everyCategory)
    : d_(new Data{
          state,
          search,
          tickedTags,
          everyCategory,
          {},
          {},
          {},
          {},
          TColumnSearch(search.Text, search.CaseSensitive),
          {search.CheckNames, search.CheckAltNames, search.CheckKeywords, search.CheckNotes},
          !tickedTags.isEmpty(),
          {},
          {}}) {
    for (dm.GenreTable.First(); dm.GenreTable.Active() && !dm.GenreTable.Eof();
         dm.GenreTable.Next())
        d_->genres.insert(dm.GenreTable.Fields(0).AsLargeInt(), dm.GenreTable.Fields(1).AsString());
    for (const QString& c : state.CatList) d_->categories.insert(c.toCaseFolded());
    TColumns& col = d_->col;
    for (const Col c : {cN, cName, cHdd, cCd, cNet, cFtp, cSize, cGenre, cRating, cCreated,
                        cCategory, cYear, cCountry})
        col.Use(c);
    // The phantom switch is read here rather than asked of the engine: the walk then
    // sees every row, and with it every category the navigator lists.
    d_->phantoms = PhantomModeOf(state);
    if (d_->phantoms != PhantomMode::ShowAlso) col.Use(cPhantom);
    if (d_->tagFilter) col.Use(cTags);
    if (state.OnlyLastImported) {
        col.Use(cLastImported);
        d_->lastImportMark = dm.LastImportMark();
    }
    if (search.IsActive)
        for (int i = 0; i < 4; ++i)
            if (d_->checks[i]) col.Use(kSearched[i]);
    d_->columns = col.List();
}

TListRowReader::~TListRowReader() = default;

QString TListRowReader::Sql(const QString& more) const {
    TFilterState every = d_->state;
    SetPhantomMode(every, PhantomMode::ShowAlso);
    QString sql =
        RecordQuerySql(every).replace("SELECT * ", QString("SELECT %1 ").arg(d_->columns));
    if (!more.isEmpty()) sql += " AND (" + more + ")";
    return sql;
}

bool TListRowReader::FilterActive() const {
    return d_->tagFilter || d_->search.IsActive || d_->state.IsStDate || d_->state.IsEndDate ||
           d_->state.OnlyLastImported;
}

void TListRowReader::OnFirstShown(std::function<void()> first) {
    d_->firstShown = std::move(first);
}

QStringList TListRowReader::CategoriesSeen() const {
    // One entry per category without regard to case: its smallest spelling by bytes,
    // as the catalogue's own order of the column gives it first.
    QHash<QString, std::string_view> byFolded;
    d_->categoryOf.ForEach([&](const std::string& bytes, const Data::TCategory& c) {
        if (bytes.empty()) return;
        auto it = byFolded.find(c.text.toCaseFolded());
        if (it == byFolded.end())
            byFolded.insert(c.text.toCaseFolded(), bytes);
        else if (std::string_view(bytes) < *it)
            *it = bytes;
    });
    QStringList all;
    all.reserve(byFolded.size());
    for (const std::string_view b : std::as_const(byFolded)) all << textOf(b);
    all.sort(Qt::CaseInsensitive);
    return all;
}

bool TListRowReader::admit(const TDbCursor& rows, bool& others) {
    Data& d = *d_;
    const TFilterState& state = d.state;
    const TColumns& col = d.col;
    const Data::TCategory& category =
        d.categoryOf.Get(rows.Utf8(col[cCategory]), [&](const QString& c) {
            return Data::TCategory{c, d.everyCategory || d.categories.contains(c.toCaseFolded())};
        });
    // As "PHANTOM = TRUE" and "PHANTOM = FALSE" would: a row without a value is neither.
    if (d.phantoms != PhantomMode::ShowAlso &&
        (rows.IsNull(col[cPhantom]) ||
         rows.Int(col[cPhantom]) != (d.phantoms == PhantomMode::ShowOnly ? 1 : 0)))
        return false;
    if (d.firstShown) std::exchange(d.firstShown, nullptr)();
    if (!category.inSet) return false;  // never shown, whatever the other filters say
    d.category = &category;
    bool t = true;
    if (d.tagFilter) {
        const QStringList lines = rows.Text(col[cTags]).split(lineBreaks());
        t = std::any_of(d.tickedTags.begin(), d.tickedTags.end(),
                        [&](const QString& tag) { return lines.contains(tag); });
    }
    parseDate(rows.Utf8(col[cCreated]), d.created, d.createdTime);
    bool dates = true;
    if (state.IsStDate) dates = d.created >= state.StDate;
    if (state.IsEndDate) dates = dates && !(d.created > state.EndDate);
    if (state.OnlyLastImported) {
        const qint64 mark = rows.Int(col[cLastImported]);
        dates = dates && (d.lastImportMark != 0 ? mark == d.lastImportMark : mark != 0);
    }
    others = t && dates;
    return true;
}

bool TListRowReader::Read(const TDbCursor& rows, TListRow& row) {
    Data& d = *d_;
    bool others = false;
    if (!admit(rows, others)) return false;
    bool m = others;
    if (d.search.IsActive && m) {
        bool match = false;
        for (int i = 0; i < 4 && !match; ++i)
            if (d.checks[i]) match = d.searchText.Matches(rows.Utf8(d.col[kSearched[i]]));
        m = match;
    }
    if (FilterActive()) m = (d.state.ShowMatch && m) || (d.state.ShowNot && !m);
    if (!m) return false;
    fill(rows, row);
    return true;
}

bool TListRowReader::ReadForSearch(const TDbCursor& rows, TListRow& row, bool& others,
                                   std::string& texts) {
    Data& d = *d_;
    if (!admit(rows, others)) return false;
    for (int i = 0; i < 4; ++i) {
        if (!d.checks[i]) continue;
        const std::string_view column = rows.Utf8(d.col[kSearched[i]]);
        if (isAscii(column)) {
            const size_t at = texts.size();
            texts.append(column);
            if (!d.search.CaseSensitive)
                for (size_t j = at; j < texts.size(); ++j)
                    if (texts[j] >= 'a' && texts[j] <= 'z')
                        texts[j] = static_cast<char>(texts[j] - 'a' + 'A');
        } else {
            // Compared as the full query compares it: as text, upper-cased as text.
            const QString v = textOf(column);
            texts.append((d.search.CaseSensitive ? v : v.toUpper()).toStdString());
        }
        texts.push_back('\0');  // no typed text holds it: a match never spans two columns
    }
    fill(rows, row);
    return true;
}

bool TListRowReader::OthersActive() const {
    return d_->tagFilter || d_->state.IsStDate || d_->state.IsEndDate || d_->state.OnlyLastImported;
}

void TListRowReader::fill(const TDbCursor& rows, TListRow& row) {
    Data& d = *d_;
    const TColumns& col = d.col;
    // row may hold another record's row: every field is set.
    TItemInfoRec& info = row.Info;
    info = TItemInfoRec();
    info.N = rows.Int(col[cN]);
    info.Location = rows.Int(col[cHdd])   ? 1
                    : rows.Int(col[cCd])  ? 2
                    : rows.Int(col[cNet]) ? 3
                    : rows.Int(col[cFtp]) ? 4
                                          : 0;
    info.FileSize = fileSizeOf(rows.Utf8(col[cSize]));
    info.GenreId = static_cast<int>(rows.Int(col[cGenre]));
    info.GenreName = d.genres.value(info.GenreId);
    info.Rating = static_cast<int>(rows.Int(col[cRating]));
    info.Created = d.created;
    info.CreatedTime = d.createdTime;
    info.Category = d.category->text;  // rows of one category share one string
    info.Year = static_cast<int>(rows.Int(col[cYear]));
    info.Country = d.countryOf.Get(rows.Utf8(col[cCountry]), [](const QString& c) { return c; });
    const std::string_view name = rows.Utf8(col[cName]);
    if (name.empty())
        row.Caption = d.untitled;
    else if (!sameAsciiText(row.Caption, name))
        row.Caption = textOf(name);
}

TQueryResult RunRecordQuery(TMainDataModule& dm, TFilterState& state, TSearchInfo& search,
                            const QStringList& tickedTags, bool filterBarVisible,
                            const std::function<void(const TListRow&)>& listed, bool everyCategory,
                            QVector<TListRow> storage) {
    dm.ReopenCatalogueTables();
    TQueryResult result;
    // The rows of the list before are overwritten in place: their pages are the
    // process's already, and a title that did not change keeps its string.
    result.Rows = std::move(storage);
    const qsizetype before = result.Rows.size();
    dm.MainQuery.Close();
    dm.MainQuery.SQL = RecordQuerySql(state);
    if (search.IsActive && !search.CaseSensitive) search.Text = search.Text.toUpper();
    TListRowReader reader(dm, state, search, tickedTags, everyCategory);
    const bool filter = reader.FilterActive();

    bool anyRow = false;
    // Sized once: growing a vector of 100,000 rows step by step moves them many times.
    result.Rows.reserve(
        dm.MainADOConnection.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toLongLong() +
        kListGrowthRoom);
    TDbCursor rows(dm.MainADOConnection, reader.Sql());
    TListRow row;
    qsizetype count = 0;
    reader.OnFirstShown([&] {
        if (filter && !filterBarVisible) {
            // A filter that has just become active starts in "Match" mode.
            state.ShowMatch = true;
            state.ShowNot = false;
        }
        anyRow = true;
    });
    while (rows.Next()) {
        const bool reuse = count < before;
        if (!reader.Read(rows, reuse ? result.Rows[count] : row)) continue;
        if (!reuse) {
            result.Rows.push_back(std::move(row));
            row = TListRow();
        }
        if (listed) listed(result.Rows[count]);
        ++count;
    }
    result.Rows.resize(count);
    result.FilterActive = anyRow && filter;
    result.AllCategories = reader.CategoriesSeen();
    dm.MainTable.Close();
    return result;
}

QVector<TListRow> ReadListRows(TMainDataModule& dm, const TFilterState& state,
                               const TSearchInfo& search, const QStringList& tickedTags,
                               const QList<qint64>& numbers, bool everyCategory) {
    QVector<TListRow> rows;
    if (numbers.isEmpty()) return rows;
    TSearchInfo q = search;
    if (q.IsActive && !q.CaseSensitive) q.Text = q.Text.toUpper();
    // The full query's own reader: the same columns, filters and rows.
    TListRowReader reader(dm, state, q, tickedTags, everyCategory);
    // Keyed reads in slices: one statement per record would cost more than the reading.
    constexpr qsizetype kSlice = 500;
    TListRow row;
    for (qsizetype at = 0; at < numbers.size(); at += kSlice) {
        QStringList only;
        for (qsizetype i = at; i < std::min(numbers.size(), at + kSlice); ++i)
            only << QString::number(numbers[i]);
        TDbCursor cursor(dm.MainADOConnection, reader.Sql("N IN (" + only.join(',') + ")"));
        while (cursor.Next()) {
            if (!reader.Read(cursor, row)) continue;
            rows.push_back(std::move(row));
            row = TListRow();
        }
    }
    return rows;
}

}  // namespace pellmora
