/*
 * Keeps in memory one walk of the catalogue under fixed filters and search options, so that
 * searches can be answered without the database. Build clears the index, saves the filters, and
 * walks the record query through a TListRowReader. For each row that passes the phantom switch and
 * the category set, it keeps the row, the other filters' verdict in others_, and the searched
 * texts packed end to end in texts_, with starts_ marking where each row's texts begin. Query
 * tests the needle against each row's slice and then applies the Match and Not modes.
 */
#include <algorithm>
#include <string_view>

#include "browser/RecordQuery.h"
#include "catalogue/DataUnit.h"

namespace pellmora {

namespace {

// ShowMatch and ShowNot are left out of the comparison, so switching modes keeps the index; Query
// applies them itself.
bool sameFilters(const TFilterState& a, const TFilterState& b) {
    return a.OnlyLastImported == b.OnlyLastImported && a.OnlyPHANTOM == b.OnlyPHANTOM &&
           a.AlsoPHANTOM == b.AlsoPHANTOM && a.CatList == b.CatList && a.IsStDate == b.IsStDate &&
           a.StDate == b.StDate && a.IsEndDate == b.IsEndDate && a.EndDate == b.EndDate;
}

// With no searched column, a typed text does not make the search active.
bool anyColumn(const TSearchInfo& s) {
    return s.CheckNames || s.CheckAltNames || s.CheckKeywords || s.CheckNotes;
}

}  // namespace

void TSearchIndex::Clear() {
    built_ = false;
    rows_ = {};
    others_ = {};
    texts_ = {};
    starts_ = {};
    categories_.clear();
    // lastNeedle_ may keep its text, but with lastValid_ false the next Query scans every row.
    lastValid_ = false;
    lastMatches_ = {};
}

bool TSearchIndex::Fits(const TFilterState& state, const TSearchInfo& options,
                        const QStringList& tickedTags, bool everyCategory) const {
    // The search text, IsActive and WholeWords are not compared, because one index serves every
    // text.
    return built_ && sameFilters(state_, state) && tickedTags_ == tickedTags &&
           everyCategory_ == everyCategory && options_.CaseSensitive == options.CaseSensitive &&
           options_.CheckNames == options.CheckNames &&
           options_.CheckAltNames == options.CheckAltNames &&
           options_.CheckKeywords == options.CheckKeywords &&
           options_.CheckNotes == options.CheckNotes;
}

void TSearchIndex::Build(TMainDataModule& dm, const TFilterState& state, const TSearchInfo& options,
                         const QStringList& tickedTags, bool everyCategory) {
    Clear();
    state_ = state;
    // An empty category set becomes the single "" entry that stands for records without a
    // category.
    if (state_.CatList.isEmpty()) state_.CatList << QString("");
    options_ = options;
    // The text is dropped because Query receives each text separately.
    options_.Text.clear();
    tickedTags_ = tickedTags;
    everyCategory_ = everyCategory;
    // Active, so that the reader reads the searched columns.
    TSearchInfo reading = options_;
    reading.IsActive = true;
    dm.ReopenCatalogueTables();
    TListRowReader reader(dm, state_, reading, tickedTags_, everyCategory_);
    othersActive_ = reader.OthersActive();
    anyRow_ = false;
    // anyRow_ stays false when no row passes the phantom switch; Query then neither resets the
    // mode nor reports the filter bar.
    reader.OnFirstShown([this] { anyRow_ = true; });
    const qint64 count =
        dm.MainADOConnection.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toLongLong();
    // The record count is an upper bound on kept rows, so reserving it avoids regrowth while the
    // walk runs.
    rows_.reserve(count);
    others_.reserve(static_cast<size_t>(count));
    starts_.reserve(static_cast<size_t>(count) + 1);
    TDbCursor cursor(dm.MainADOConnection, reader.Sql());
    TListRow row;
    bool others = false;
    // With the leading 0, row i's texts are [starts_[i], starts_[i+1]), and the last row gets its
    // end too.
    starts_.push_back(0);
    while (cursor.Next()) {
        if (!reader.ReadForSearch(cursor, row, others, texts_)) continue;
        rows_.push_back(std::move(row));
        // The moved-from row is reset so the next read starts from empty fields.
        row = TListRow();
        others_.push_back(others ? 1 : 0);
        starts_.push_back(texts_.size());
    }
    texts_.shrink_to_fit();
    categories_ = reader.CategoriesSeen();
    dm.MainTable.Close();
    built_ = true;
}

TQueryResult TSearchIndex::Query(const QString& text, TFilterState& state, bool filterBarVisible) {
    TQueryResult result;
    // An empty text, or no searched column, leaves only the other filters in force.
    const bool active = !text.isEmpty() && anyColumn(options_);
    const bool filter = othersActive_ || active;
    // A filter that has just become active starts in "Match" mode, as a full query does.
    if (filter && anyRow_ && !filterBarVisible) {
        state.ShowMatch = true;
        state.ShowNot = false;
    }
    const int n = static_cast<int>(rows_.size());
    std::vector<char> matched;
    if (active) {
        const std::string needle =
            (options_.CaseSensitive ? text : text.toUpper()).toUtf8().toStdString();
        const auto matches = [&](int i) {
            const std::string_view texts(
                texts_.data() + starts_[static_cast<size_t>(i)],
                starts_[static_cast<size_t>(i) + 1] - starts_[static_cast<size_t>(i)]);
            return texts.find(needle) != std::string_view::npos;
        };
        // A text that holds the last one matches only rows that matched it.
        std::vector<int> found;
        // A needle that contains the last one can only match rows that matched it. For example,
        // after "ab" only the rows containing "ab" are tested for "abc". lastMatches_ already
        // passed others_.
        if (lastValid_ && needle.find(lastNeedle_) != std::string::npos) {
            for (const int i : lastMatches_)
                if (matches(i)) found.push_back(i);
        } else {
            for (int i = 0; i < n; ++i)
                if (others_[static_cast<size_t>(i)] && matches(i)) found.push_back(i);
        }
        matched.assign(static_cast<size_t>(n), 0);
        for (const int i : found) matched[static_cast<size_t>(i)] = 1;
        lastNeedle_ = needle;
        lastMatches_ = std::move(found);
        lastValid_ = true;
    } else {
        lastValid_ = false;
    }
    const qsizetype listed =
        active && !state.ShowNot ? static_cast<qsizetype>(lastMatches_.size()) : n;
    result.Rows.reserve(listed + kListGrowthRoom);
    for (int i = 0; i < n; ++i) {
        bool m = others_[static_cast<size_t>(i)] && (!active || matched[static_cast<size_t>(i)]);
        // With both modes on every row is listed, and with both off none is; with Not alone, rows
        // that fail the others or the search are listed.
        if (filter) m = (state.ShowMatch && m) || (state.ShowNot && !m);
        if (m) result.Rows.push_back(rows_[i]);
    }
    result.FilterActive = anyRow_ && filter;
    result.AllCategories = categories_;
    return result;
}

}  // namespace pellmora
