/*
 * Holds the main window's filter, search and tag state and applies filter commands to it. Most
 * commands change the state and then PushHistory, which stores a snapshot. Back and Forward move
 * through the history and copy the snapshot back. Queries detect "all categories" by a list one
 * longer than AllCategories, the extra entry being the empty uncategorised name. After each query
 * they refresh AllCategories and widen the selection again.
 */
#include "browser/BrowserState.h"

#include "catalogue/DataUnit.h"

namespace pellmora {

void TBrowserState::PushHistory() {
    THistoryItem item;
    item.State = Filter;
    item.Search = Search;
    item.TickedTags = TickedTags;
    History.Push(item);
}

void TBrowserState::RestoreHistory() {
    // Nothing to restore before the first push.
    if (History.Index() < 0) return;
    const THistoryItem& item = History.Current();
    Filter = item.State;
    Search = item.Search;
    TickedTags = item.TickedTags;
}

bool TBrowserState::Back() {
    if (!History.Back()) return false;
    RestoreHistory();
    return true;
}

bool TBrowserState::Forward() {
    if (!History.Forward()) return false;
    RestoreHistory();
    return true;
}

// ShowMatch, ShowNot and the search text stay. The category list is reset only when
// AllCategoriesShowAll is set.
void TBrowserState::ShowAll() {
    Filter.OnlyLastImported = Filter.IsStDate = Filter.IsEndDate = false;
    Filter.OnlyPHANTOM = Filter.AlsoPHANTOM = false;
    Search.IsActive = false;
    if (AllCategoriesShowAll) SelectAllCategories();
    TickedTags.clear();
    PushHistory();
}

void TBrowserState::SetOnlyLastImported(bool on) {
    Filter.OnlyLastImported = on;
    PushHistory();
}

void TBrowserState::SetDateFilter(bool isStart, const QDate& start, bool isEnd, const QDate& end) {
    Filter.IsStDate = isStart;
    Filter.StDate = start;
    Filter.IsEndDate = isEnd;
    Filter.EndDate = end;
    PushHistory();
}

void TBrowserState::ClearDateFilter() {
    Filter.IsStDate = Filter.IsEndDate = false;
    PushHistory();
}

bool TBrowserState::RunSearch(const QString& text, const TSearchInfo& options) {
    if (text.isEmpty()) return false;
    Search.Text = text;
    Search.CaseSensitive = options.CaseSensitive;
    Search.WholeWords = options.WholeWords;
    Search.CheckNames = options.CheckNames;
    Search.CheckAltNames = options.CheckAltNames;
    Search.CheckKeywords = options.CheckKeywords;
    Search.CheckNotes = options.CheckNotes;
    // The text and options are already stored when this returns false. A search with no field
    // ticked thus changes Search without activating it or writing history.
    if (!Search.CheckNames && !Search.CheckAltNames && !Search.CheckKeywords && !Search.CheckNotes)
        return false;
    Search.IsActive = true;
    PushHistory();
    return true;
}

void TBrowserState::ShowLastImported(const QString& importCategory) {
    Filter.OnlyLastImported = true;
    Filter.CatList = {importCategory};
    TickedTags.clear();
    PushHistory();
}

// Three categories give four entries, the last empty for uncategorised. The queries' "all" test
// relies on that size.
void TBrowserState::SelectAllCategories() {
    Filter.CatList = AllCategories;
    Filter.CatList << QString("");
}

void TBrowserState::SelectUncategorised() { Filter.CatList = {QString("")}; }

void TBrowserState::SelectCategory(const QString& category) { Filter.CatList = {category}; }

void TBrowserState::PrepareTypedQuery(TMainDataModule& dm, TSearchIndex& index,
                                      const TSearchInfo& options) {
    if (Filter.CatList.isEmpty()) Filter.CatList << QString("");
    // Example: with 3 categories, a list of 4 counts as all. After the query, SelectAllCategories
    // widens it to the new category list.
    const bool all = Filter.CatList.size() == AllCategories.size() + 1;
    if (!index.Fits(Filter, options, TickedTags, all))
        index.Build(dm, Filter, options, TickedTags, all);
}

TQueryResult TBrowserState::TypedQuery(TMainDataModule& dm, TSearchIndex& index,
                                       const QString& text, const TSearchInfo& options) {
    PrepareTypedQuery(dm, index, options);
    const bool all = Filter.CatList.size() == AllCategories.size() + 1;
    Search.CaseSensitive = options.CaseSensitive;
    Search.WholeWords = options.WholeWords;
    Search.CheckNames = options.CheckNames;
    Search.CheckAltNames = options.CheckAltNames;
    Search.CheckKeywords = options.CheckKeywords;
    Search.CheckNotes = options.CheckNotes;
    Search.IsActive = !text.isEmpty() && (Search.CheckNames || Search.CheckAltNames ||
                                          Search.CheckKeywords || Search.CheckNotes);
    // As the full query leaves it.
    Search.Text = Search.IsActive && !Search.CaseSensitive ? text.toUpper() : text;
    // The filter bar's previous visibility goes in, and the result's FilterActive becomes the new
    // one.
    TQueryResult r = index.Query(text, Filter, FilterBarVisible);
    FilterBarVisible = r.FilterActive;
    AllCategories = r.AllCategories;
    if (all) SelectAllCategories();
    return r;
}

TQueryResult TBrowserState::Query(TMainDataModule& dm,
                                  const std::function<void(const TListRow&)>& listed,
                                  QVector<TListRow> storage) {
    if (Filter.CatList.isEmpty()) Filter.CatList << QString("");
    // "All categories" (as the navigator reads it) stays all categories when an edit
    // has made a new one or emptied an old one.
    const bool all = Filter.CatList.size() == AllCategories.size() + 1;
    TQueryResult r = RunRecordQuery(dm, Filter, Search, TickedTags, FilterBarVisible, listed, all,
                                    std::move(storage));
    FilterBarVisible = r.FilterActive;
    AllCategories = r.AllCategories;
    if (all) SelectAllCategories();
    return r;
}

QVector<TListRow> TBrowserState::Rows(TMainDataModule& dm, const QList<qint64>& numbers) const {
    const bool all = Filter.CatList.size() == AllCategories.size() + 1;
    return ReadListRows(dm, Filter, Search, TickedTags, numbers, all);
}

// 2000 is a leap year and 1900 is not, so February has 29 and 28 days. A month outside 1..12 gives
// 0.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// QDate decides validity, so 2023-02-29 gives ok false with an empty message. A date whose flag is
// off is not checked. Equal start and end pass.
QString ValidateDateRange(bool isStart, int sy, int sm, int sd, bool isEnd, int ey, int em, int ed,
                          bool* ok) {
    const QDate start(sy, sm, sd), end(ey, em, ed);
    if ((isStart && !start.isValid()) || (isEnd && !end.isValid())) {
        *ok = false;
        return QString();
    }
    if (isStart && isEnd && start > end) {
        *ok = false;
        return "The start date cannot be greater than end date";
    }
    *ok = true;
    return QString();
}

}  // namespace pellmora
