#pragma once

#include <QDate>
#include <QStringList>

#include "browser/RecordQuery.h"

namespace pellmora {

// The filter state of the main window, its search settings and history, and
// the filter commands that change them. The window refreshes after each.
class TBrowserState {
public:
    TFilterState Filter;
    TSearchInfo Search;
    THistory History;
    QStringList AllCategories;
    QStringList TickedTags;  // names of the ticked tags of the tag panel
    bool FilterBarVisible = false;
    bool AllCategoriesShowAll = true;

    void PushHistory();
    void RestoreHistory();
    bool Back();  // true when the list is to be refreshed
    bool Forward();

    // Filter menu and list toolbar.
    void ShowAll();
    void SetOnlyLastImported(bool on);
    void SetDateFilter(bool isStart, const QDate& start, bool isEnd, const QDate& end);
    void ClearDateFilter();
    void SetPhantom(PhantomMode mode) { SetPhantomMode(Filter, mode); }
    // The Search button; false when nothing happens (empty text, no field ticked).
    bool RunSearch(const QString& text, const TSearchInfo& options);
    // The list a search for the text typed so far gives, answered by index (built anew
    // when it does not fit the filters and options); the search settings follow the
    // text, and no history is written until the search is run.
    TQueryResult TypedQuery(TMainDataModule& dm, TSearchIndex& index, const QString& text,
                            const TSearchInfo& options);
    // Builds index for the current filters and options unless it fits them already.
    void PrepareTypedQuery(TMainDataModule& dm, TSearchIndex& index, const TSearchInfo& options);
    // The end of every import from files.
    void ShowLastImported(const QString& importCategory);

    // Category navigator.
    void SelectAllCategories();
    void SelectUncategorised();
    void SelectCategory(const QString& category);

    // Match and Not of the filter bar.
    void SetShowMatch(bool on) { Filter.ShowMatch = on; }
    void SetShowNot(bool on) { Filter.ShowNot = on; }

    // Runs the record query with this state; updates the bar and the categories.
    // listed and storage: as RunRecordQuery's.
    TQueryResult Query(TMainDataModule& dm, const std::function<void(const TListRow&)>& listed = {},
                       QVector<TListRow> storage = {});
    // The rows of these records as the current filters show them (see ReadListRows).
    QVector<TListRow> Rows(TMainDataModule& dm, const QList<qint64>& numbers) const;
};

// Days of a month, leap years included.
int DaysInMonth(int year, int month);
// The date dialog's check: empty when the range is fine, else its message
// ("" and ok=false when a date cannot be formed).
QString ValidateDateRange(bool isStart, int sy, int sm, int sd, bool isEnd, int ey, int em, int ed,
                          bool* ok);

}  // namespace pellmora
