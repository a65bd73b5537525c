/*
 * Checks that a TSearchIndex, built once for one set of filters and search options, gives the same
 * rows as RunRecordQuery for each text a user could type, and that Fits accepts only the inputs
 * the index was built with. The fixture opens a fresh catalogue and inserts records whose fields
 * overlap by prefix, case and non-ASCII letters. describe flattens a result and its Match/Not
 * flags into one string, so a single string comparison shows any difference in row order,
 * numbering, captions or filter state. Each of eight option sets is built once and then queried
 * with every prefix, a backspace and a cleared text.
 */
#include <gtest/gtest.h>

#include "browser/RecordQuery.h"
#include "catalogue/DataUnit.h"
#include "catalogue/DbEngine.h"
#include "support/CatalogueFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// Records whose titles, alternative titles, keywords and notes share prefixes,
// mix case and reach beyond ASCII; a few are phantoms, in other categories or tagged.
struct TypedSearch : CatalogueFixture {
    // The catalogue has to be open and configured before the inserts, which need MAIN_TABLE.
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
        // Each string is the VALUES list of one insert, in the column order of the statement
        // below; only Stalker has PHANTOM 1, and some CATEGORY values are empty or 'Other'.
        const char* rows[] = {
            // NAME, ALTNAMES, KEYWORDS, NOTES, CATEGORY, TAGS, PHANTOM
            "'Stardust', 'Sternenstaub', 'fantasy', 'seen twice', 'Films', 'fav', 0",
            "'Star Trek', '', 'space, STARship', '', 'Films', '', 0",
            "'stark', 'Straße', 'ÄRGER', 'Über alles', '', '', 0",
            "'Starling', 'stare', '', 'starlight in notes', 'Docs', 'fav', 0",
            "'Stalker', 'STALKER', 'zone', '', 'Films', '', 1",
            "'Städte', 'städte', 'STÄDTE', 'ß', 'Films', 'fav', 0",
            "'', 'no title star', '', '', '', '', 0",
            "'Mississippi', 'missi', 'sip', 'ssi', 'Other', '', 0",
            "'STAR', 'st', 's', 'ar', 'Films', '', 0",
            "'ﬀ stuffed', 'FF', '', '', 'Films', '', 0",
        };
        // The values are pasted into the SQL as text, so the quotes inside each string are the SQL
        // string literals.
        for (const char* r : rows)
            conn().Execute(QString("INSERT INTO MAIN_TABLE (NAME, ALTNAMES, KEYWORDS, NOTES, "
                                   "CATEGORY, TAGS, PHANTOM) VALUES (%1)")
                               .arg(r));
    }

    // The full query's rows as numbers in order, its filter flag and its Match mode.
    static QString describe(const TQueryResult& r, const TFilterState& s) {
        QStringList numbers;
        // Each row becomes number:caption, e.g. "3:stark", so a wrong number, caption or order all
        // change the joined string.
        for (const TListRow& row : r.Rows) numbers << row.Info.Number() + ":" + row.Caption;
        return numbers.join(' ') + QString(" active=%1 match=%2 not=%3")
                                       .arg(r.FilterActive)
                                       .arg(s.ShowMatch)
                                       .arg(s.ShowNot);
    }
};

TEST_F(TypedSearch, EveryPrefixEqualsTheFullSearch) {
    // Typed words, each key a prefix; a backspace and a new word follow the last.
    const QStringList words = {"star",  "STARLIGHT", "städte", "sTRASSE", "straße", "über",
                               "missi", "ssi",       "ff",     "zone",    "q",      "st"};
    // One combination of case sensitivity, checked fields, phantom mode, Match or Not, bar
    // visibility, category scope and required tags.
    struct Options {
        bool caseSensitive, names, altNames, keywords, notes;
        PhantomMode phantoms;
        bool showNot, barVisible, everyCategory;
        QStringList tags;
    };
    // The last case checks no field, so IsActive stays false for every text and both queries
    // should give the plain filtered list.
    const Options cases[] = {
        {false, true, false, false, false, PhantomMode::DontShow, false, false, true, {}},
        {false, true, true, true, true, PhantomMode::DontShow, false, false, true, {}},
        {true, true, true, true, true, PhantomMode::ShowAlso, false, false, true, {}},
        {false, false, true, false, true, PhantomMode::ShowOnly, false, false, true, {}},
        {false, true, true, false, false, PhantomMode::DontShow, true, true, true, {}},
        {false, true, true, true, true, PhantomMode::DontShow, false, false, true, {"fav"}},
        {false, true, false, true, false, PhantomMode::DontShow, true, true, false, {"fav"}},
        {false, false, false, false, false, PhantomMode::DontShow, false, false, true, {}},
    };
    for (const Options& o : cases) {
        TFilterState state;
        // Without every category the list leaves out '' and 'Other', so stark, the untitled record
        // and Mississippi are outside the category filter.
        state.CatList = o.everyCategory ? QStringList{"", "Films", "Docs", "Other"}
                                        : QStringList{"Films", "Docs"};
        SetPhantomMode(state, o.phantoms);
        state.ShowMatch = !o.showNot;
        state.ShowNot = o.showNot;
        TSearchInfo options;
        options.CaseSensitive = o.caseSensitive;
        options.CheckNames = o.names;
        options.CheckAltNames = o.altNames;
        options.CheckKeywords = o.keywords;
        options.CheckNotes = o.notes;
        TSearchIndex index;
        index.Build(dm(), state, options, o.tags, o.everyCategory);
        // The index must accept the very inputs it was built from; otherwise the comparisons would
        // test an index the caller would not use.
        ASSERT_TRUE(index.Fits(state, options, o.tags, o.everyCategory));
        QStringList typed;
        for (const QString& word : words) {
            // For "star" this adds s, st, sta, star, then sta as a backspace and the empty string
            // as a cleared field.
            for (qsizetype n = 1; n <= word.size(); ++n) typed << word.left(n);
            typed << word.left(word.size() - 1) << QString();  // a backspace, then cleared
        }
        for (const QString& text : typed) {
            // Each side gets its own copy of the state because describe prints ShowMatch and
            // ShowNot from the state each query was given.
            TFilterState fullState = state, indexState = state;
            TSearchInfo search = options;
            search.Text = text;
            // A search counts as active only with text and at least one checked field, the same
            // rule for both sides.
            search.IsActive = !text.isEmpty() && (o.names || o.altNames || o.keywords || o.notes);
            const TQueryResult full =
                RunRecordQuery(dm(), fullState, search, o.tags, o.barVisible, {}, o.everyCategory);
            const TQueryResult typedResult = index.Query(text, indexState, o.barVisible);
            EXPECT_EQ(describe(typedResult, indexState).toStdString(),
                      describe(full, fullState).toStdString())
                << "text '" << text.toStdString() << "' case " << (&o - cases);
            // AllCategories is compared on its own because describe does not include it.
            EXPECT_EQ(typedResult.AllCategories, full.AllCategories);
        }
    }
}

TEST_F(TypedSearch, FitsOnlyTheFiltersItWasBuiltFor) {
    TFilterState state;
    state.CatList = {"Films"};
    TSearchInfo options;
    TSearchIndex index;
    // An index that has not been built fits nothing.
    EXPECT_FALSE(index.Fits(state, options, {}, false));
    index.Build(dm(), state, options, {}, false);
    EXPECT_TRUE(index.Fits(state, options, {}, false));
    TFilterState other = state;
    // Match and Not are applied to the rows the index holds, so changing them keeps the index
    // usable.
    other.ShowNot = true;  // Match and Not are applied to the rows it holds
    EXPECT_TRUE(index.Fits(other, options, {}, false));
    // A different category list, checked field or tag list changes which rows are held, so Fits
    // refuses it.
    other.CatList = {"Docs"};
    EXPECT_FALSE(index.Fits(other, options, {}, false));
    TSearchInfo notes = options;
    notes.CheckNotes = true;
    EXPECT_FALSE(index.Fits(state, notes, {}, false));
    EXPECT_FALSE(index.Fits(state, options, {"fav"}, false));
    // After Clear the index is back to its unbuilt state and fits nothing.
    index.Clear();
    EXPECT_FALSE(index.Fits(state, options, {}, false));
}

}  // namespace
