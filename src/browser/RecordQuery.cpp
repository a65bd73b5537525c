#include "browser/RecordQuery.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include "catalogue/DataUnit.h"

namespace pellmora {

namespace {

// Columns the list and the filters need; the long texts stay on disk.
const char kListColumns[] =
    "N, NAME, ISON_HDD, ISON_CD, ISON_LOCALNET, ISON_FTP, FILESIZE, GENRE_ID, RATING, "
    "CREATE_DATE, CATEGORY, YEAR, COUNTRY, TAGS, LAST_IMPORTED, ALTNAMES, KEYWORDS, NOTES";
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
    cNotes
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

TQueryResult RunRecordQuery(TMainDataModule& dm, TFilterState& state, TSearchInfo& search,
                            const QStringList& tickedTags, bool filterBarVisible) {
    dm.ReopenCatalogueTables();
    TQueryResult result;
    const QString sql = RecordQuerySql(state);
    dm.MainQuery.Close();
    dm.MainQuery.SQL = sql;

    QHash<qint64, QString> genres;
    for (dm.GenreTable.First(); dm.GenreTable.Active() && !dm.GenreTable.Eof();
         dm.GenreTable.Next())
        genres.insert(dm.GenreTable.Fields(0).AsLargeInt(), dm.GenreTable.Fields(1).AsString());

    QSet<QString> categories;
    for (const QString& c : state.CatList) categories.insert(c.toCaseFolded());
    QHash<QString, bool> inCategorySet;  // category values repeat: fold each once
    QHash<QString, QString> countries;
    const bool tagFilter = !tickedTags.isEmpty();
    const bool filter =
        tagFilter || search.IsActive || state.IsStDate || state.IsEndDate || state.OnlyLastImported;
    if (search.IsActive && !search.CaseSensitive) search.Text = search.Text.toUpper();

    bool anyRow = false;
    // Sized once: growing a vector of 100,000 rows step by step moves them many times.
    result.Rows.reserve(
        dm.MainADOConnection.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toLongLong());
    // The same query, narrowed to the columns the list needs.
    TDbCursor rows(dm.MainADOConnection,
                   QString(sql).replace("SELECT * ", QString("SELECT %1 ").arg(kListColumns)));
    while (rows.Next()) {
        if (!anyRow && filter && !filterBarVisible) {
            // A filter that has just become active starts in "Match" mode.
            state.ShowMatch = true;
            state.ShowNot = false;
        }
        anyRow = true;
        QString category = rows.Text(cCategory);
        auto known = inCategorySet.constFind(category);
        if (known == inCategorySet.cend())
            known = inCategorySet.insert(category, categories.contains(category.toCaseFolded()));
        const bool c = known.value();
        category = known.key();  // rows of one category share one string
        if (!c) continue;        // never shown, whatever the other filters say
        bool t = true;
        if (tagFilter) {
            const QStringList lines = rows.Text(cTags).split(lineBreaks());
            t = std::any_of(tickedTags.begin(), tickedTags.end(),
                            [&](const QString& tag) { return lines.contains(tag); });
        }
        if (search.IsActive) {
            const bool checks[4] = {search.CheckNames, search.CheckAltNames, search.CheckKeywords,
                                    search.CheckNotes};
            const int cols[4] = {cName, cAltNames, cKeywords, cNotes};
            bool match = false;
            for (int i = 0; i < 4 && !match; ++i) {
                if (!checks[i]) continue;
                const QString v = rows.Text(cols[i]);
                match = (search.CaseSensitive ? v : v.toUpper()).contains(search.Text);
            }
            t = t && match;
        }
        QDate created;
        QTime createdTime;
        parseDate(rows.Text(cCreated), created, createdTime);
        bool d = true;
        if (state.IsStDate) d = created >= state.StDate;
        if (state.IsEndDate) d = d && !(created > state.EndDate);
        if (state.OnlyLastImported) d = d && rows.Int(cLastImported) != 0;
        bool m = t && d;
        if (filter) m = (state.ShowMatch && m) || (state.ShowNot && !m);
        if (!m) continue;

        TListRow row;
        TItemInfoRec& info = row.Info;
        info.N = rows.Int(cN);
        info.Location = rows.Int(cHdd)   ? 1
                        : rows.Int(cCd)  ? 2
                        : rows.Int(cNet) ? 3
                        : rows.Int(cFtp) ? 4
                                         : 0;
        bool ok = false;
        info.FileSize = rows.Text(cSize).trimmed().toLongLong(&ok);
        if (!ok) info.FileSize = -1;
        info.GenreId = static_cast<int>(rows.Int(cGenre));
        info.GenreName = genres.value(info.GenreId);
        info.Rating = static_cast<int>(rows.Int(cRating));
        info.Created = created;
        info.CreatedTime = createdTime;
        info.Category = category;
        info.Year = static_cast<int>(rows.Int(cYear));
        const QString country = rows.Text(cCountry);
        auto known_country = countries.constFind(country);
        if (known_country == countries.cend()) known_country = countries.insert(country, country);
        info.Country = *known_country;
        const QString name = rows.Text(cName);
        row.Caption = name.isEmpty() ? QString("<untitled>") : name;
        result.Rows.append(std::move(row));
    }
    result.FilterActive = anyRow && filter;
    result.AllCategories = AllCategoriesOf(dm);
    dm.MainTable.Close();
    return result;
}

}  // namespace pellmora
