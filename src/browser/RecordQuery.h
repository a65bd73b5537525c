#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pellmora {

class TMainDataModule;

// Which records the main list shows, apart from the search settings.
struct TFilterState {
    bool ShowMatch = true;
    bool ShowNot = false;
    bool OnlyLastImported = false;
    bool OnlyPHANTOM = false;
    bool AlsoPHANTOM = false;
    QStringList CatList;  // "" stands for records without a category
    bool IsStDate = false;
    QDate StDate;
    bool IsEndDate = false;
    QDate EndDate;
};

struct TSearchInfo {
    bool IsActive = false;
    bool CaseSensitive = false;
    bool WholeWords = false;  // kept, never used by the comparison
    bool CheckNames = true;
    bool CheckAltNames = false;
    bool CheckKeywords = false;
    bool CheckNotes = false;
    QString Text;
};

enum class PhantomMode { DontShow, ShowOnly, ShowAlso };
PhantomMode PhantomModeOf(const TFilterState& s);
void SetPhantomMode(TFilterState& s, PhantomMode mode);

struct THistoryItem {
    TFilterState State;
    TSearchInfo Search;
    QStringList TickedTags;
};

// The bounded filter history walked by Back and Forward.
class THistory {
public:
    static constexpr int kMax = 100;
    void Push(const THistoryItem& item);
    bool CanBack() const { return index_ > 0; }
    bool CanForward() const { return index_ >= 0 && index_ < items_.size() - 1; }
    bool Back();
    bool Forward();
    const THistoryItem& Current() const { return items_.at(index_); }
    int Index() const { return index_; }
    int Count() const { return static_cast<int>(items_.size()); }

private:
    QList<THistoryItem> items_;
    int index_ = -1;
};

// What a list row keeps of its record. Wide members first: a million rows, twice
// over during a refresh, pay for every byte of padding.
struct TItemInfoRec {
    qint64 N = 0;  // the record number; its decimal text is what commands pass around
    QString Number() const { return QString::number(N); }
    qint64 FileSize = -1;
    QDate Created;  // CREATE_DATE, as day and time
    QString GenreName;
    QString Category;
    QString Country;
    int Location = 0;
    int GenreId = 0;
    int Rating = 0;
    QTime CreatedTime;
    int Year = 0;
};

// Room a full query leaves behind its rows for records that join the list later:
// the pages are not touched until used, and growing a million rows would copy them all.
constexpr qsizetype kListGrowthRoom = 4096;

// A list row; its tag tip is read when a tip is asked for, not kept per row.
struct TListRow {
    TItemInfoRec Info;
    QString Caption;
};
static_assert(sizeof(TListRow) <= 144, "a list row grew: mind the padding");

struct TQueryResult {
    QVector<TListRow> Rows;
    bool FilterActive = false;  // the filter bar is shown
    QStringList AllCategories;
};

// The record query text for the filter state.
QString RecordQuerySql(const TFilterState& state);

class TDbCursor;

// Makes list rows from statements over the list's columns, for the whole list and
// for rows read again by key alike: evaluates the filters and builds the row. Texts
// that repeat over the rows (categories, countries, genre names) are made once.
// state, search and tickedTags must outlive it; search's text as RunRecordQuery
// prepares it (upper-cased when the search ignores case).
class TListRowReader {
public:
    TListRowReader(TMainDataModule& dm, const TFilterState& state, const TSearchInfo& search,
                   const QStringList& tickedTags, bool everyCategory);
    ~TListRowReader();
    TListRowReader(const TListRowReader&) = delete;
    TListRowReader& operator=(const TListRowReader&) = delete;

    // The record query over the columns the row and the filters read; more, when
    // given, is a further condition ("N = ?").
    QString Sql(const QString& more = QString()) const;
    // A filter besides the category set is on: rows are listed by Match and Not.
    bool FilterActive() const;
    // Whether the cursor's current row is listed; row is filled when it is.
    bool Read(const TDbCursor& rows, TListRow& row);
    // For a search index: whether the phantom switch and the category set let the row
    // through; if so, row is filled, others tells the tag, date and import filters'
    // verdict, and texts gets each searched column as the search compares it (upper-cased
    // unless the search minds case), each ended by a zero byte.
    bool ReadForSearch(const TDbCursor& rows, TListRow& row, bool& others, std::string& texts);
    // A filter other than the search is on.
    bool OthersActive() const;
    // Runs once, at the first row the phantom switch lets through (before its filters).
    void OnFirstShown(std::function<void()> first);
    // Every category of the rows read so far, one per spelling without regard to
    // case, sorted as the navigator lists them.
    QStringList CategoriesSeen() const;

private:
    bool admit(const TDbCursor& rows, bool& others);
    void fill(const TDbCursor& rows, TListRow& row);
    struct Data;
    std::unique_ptr<Data> d_;
};

// Runs the record query and the filters. state and search may change (Match
// mode is reset when a filter becomes active; the search text is upper-cased
// when the search ignores case). filterBarVisible: whether the bar was shown.
// listed, when given, sees each row as it is added to the result. storage: a list's
// rows no longer needed, whose room the result reuses. everyCategory:
// the category set stands for every category, also those it does not list yet.
TQueryResult RunRecordQuery(TMainDataModule& dm, TFilterState& state, TSearchInfo& search,
                            const QStringList& tickedTags, bool filterBarVisible,
                            const std::function<void(const TListRow&)>& listed = {},
                            bool everyCategory = false, QVector<TListRow> storage = {});

// The rows of the given records that the filters show (the query's own filters,
// narrowed by number), as a full query would build them; records that are gone
// or filtered out are left out. The state is not changed.
QVector<TListRow> ReadListRows(TMainDataModule& dm, const TFilterState& state,
                               const TSearchInfo& search, const QStringList& tickedTags,
                               const QList<qint64>& numbers, bool everyCategory);

// The rows one walk of the catalogue gives for a set of filters, with the texts the
// search compares, held in memory: a search typed key by key is answered from it, a
// longer text from the matches of the shorter one, without walking the catalogue.
class TSearchIndex {
public:
    // Walks the catalogue as RunRecordQuery would for these filters and search options.
    void Build(TMainDataModule& dm, const TFilterState& state, const TSearchInfo& options,
               const QStringList& tickedTags, bool everyCategory);
    // Whether it was built, and for these filters and options (Match and Not aside).
    bool Fits(const TFilterState& state, const TSearchInfo& options, const QStringList& tickedTags,
              bool everyCategory) const;
    bool Built() const { return built_; }
    void Clear();
    // What RunRecordQuery gives with a search for text (none when it is empty), state's
    // Match mode changed as it would change it.
    TQueryResult Query(const QString& text, TFilterState& state, bool filterBarVisible);

private:
    bool built_ = false;
    TFilterState state_;
    TSearchInfo options_;
    QStringList tickedTags_;
    bool everyCategory_ = false;
    bool othersActive_ = false;
    bool anyRow_ = false;  // a row passed the phantom switch
    QStringList categories_;
    QVector<TListRow> rows_;  // in the query's order
    std::vector<char> others_;
    std::string texts_;
    std::vector<size_t> starts_;  // row i's texts begin at starts_[i]; one past the last too
    // The last search, and the rows (by index) it matched among those the others let by.
    std::string lastNeedle_;
    std::vector<int> lastMatches_;
    bool lastValid_ = false;
};

// Every non-empty category of the catalogue, sorted without regard to case.
QStringList AllCategoriesOf(TMainDataModule& dm);

// The tag tip of a TAGS text.
QString TagTipOf(const QString& tags);

}  // namespace pellmora
