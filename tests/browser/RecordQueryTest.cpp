/*
 * Tests the browser's record list. THistory's bounds come first, then RunRecordQuery's filters
 * over a small catalogue set up in the Filters fixture: categories, phantom modes, tags, text
 * search, dates, the last import and the match/not bar. Next come the row info it reads and how it
 * parses stored texts, refreshes that reuse the previous rows, and single rows read through
 * TListRowReader. The last tests cover the list's status and navigator texts, TMainListModel's
 * lookup by record number and its sorting, and last-import marks on a file catalogue against a
 * server one.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QHash>
#include <algorithm>

#include "browser/MainListModel.h"
#include "browser/RecordQuery.h"
#include "catalogue/DataUnit.h"
#include "catalogue/DbEngine.h"
#include "shell/AppCore.h"
#include "support/CatalogueFixture.h"
#include "support/EngineFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// Of 150 pushes, 100 are kept: the oldest 50 are dropped, leaving "50" to "149". Back succeeds 99
// times and reaches "50". Forward moves to "51", and pushing there drops everything after it,
// leaving "50", "51", "new".
TEST(History, BoundedAndTruncatedAfterBack) {
    THistory h;
    for (int i = 0; i < 150; ++i) {
        THistoryItem item;
        item.Search.Text = QString::number(i);
        h.Push(item);
    }
    EXPECT_EQ(h.Count(), 100);
    int steps = 0;
    while (h.Back()) ++steps;
    EXPECT_EQ(steps, 99);
    EXPECT_EQ(h.Current().Search.Text, "50");
    h.Forward();
    THistoryItem item;
    item.Search.Text = "new";
    h.Push(item);
    EXPECT_EQ(h.Count(), 3);
    EXPECT_FALSE(h.CanForward());
    EXPECT_EQ(h.Current().Search.Text, "new");
}

// Five records: a nameless one, listed as "<untitled>", and a phantom, ghost. Drama appears in two
// spellings, and alpha ABC has the empty category. CatList starts with all three categories
// chosen.
struct Filters : CatalogueFixture {
    TFilterState state;
    TSearchInfo search;
    QStringList ticked;
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
        const char* rows[] = {
            // NAME, CATEGORY, TAGS, CREATE_DATE, LAST_IMPORTED, PHANTOM, NOTES
            "'alpha ABC', '', 'Drama\r\nfavourite\r\n', '2020-01-10 08:00:00', 0, 0, ''",
            "'beta', 'Drama', 'kids', '2020-01-20 23:59:00', 1, 0, 'seen abc'",
            "'gamma', 'drama', '', '2020-01-21 00:00:00', 0, 0, ''",
            "'ghost', 'Drama', '', '2020-01-15 12:00:00', 0, 1, ''",
            "'', 'Comedy', 'favourite', '2019-05-05 05:05:05', 1, 0, ''",
        };
        for (const char* r : rows)
            conn().Execute(QString("INSERT INTO MAIN_TABLE (NAME, CATEGORY, TAGS, CREATE_DATE, "
                                   "LAST_IMPORTED, PHANTOM, NOTES) VALUES (%1)")
                               .arg(r));
        state.CatList = {"", "Drama", "Comedy"};
    }
    // The captions are sorted, so expectations do not depend on the order the query returns them
    // in.
    QStringList shown(bool barVisible = false, bool* active = nullptr) {
        const TQueryResult r = RunRecordQuery(dm(), state, search, ticked, barVisible);
        if (active) *active = r.FilterActive;
        QStringList names;
        for (const TListRow& row : r.Rows) names << row.Caption;
        names.sort();
        return names;
    }
};

// SetPhantomMode sets the two flags, and PhantomModeOf gives the mode back from them. DontShow
// clears both, ShowOnly sets OnlyPHANTOM and ShowAlso sets AlsoPHANTOM.
TEST_F(Filters, PhantomModesChooseTheRowsThatComeBack) {
    const struct {
        PhantomMode mode;
        bool only, also;
        QStringList rows;
    } cases[] = {
        {PhantomMode::DontShow, false, false, {"<untitled>", "alpha ABC", "beta", "gamma"}},
        {PhantomMode::ShowOnly, true, false, {"ghost"}},
        {PhantomMode::ShowAlso, false, true, {"<untitled>", "alpha ABC", "beta", "gamma", "ghost"}},
    };
    for (const auto& c : cases) {
        SetPhantomMode(state, c.mode);
        EXPECT_EQ(PhantomModeOf(state), c.mode);
        EXPECT_EQ(state.OnlyPHANTOM, c.only);
        EXPECT_EQ(state.AlsoPHANTOM, c.also);
        EXPECT_EQ(shown(), c.rows) << int(c.mode);
    }
}

// The empty category alone leaves alpha ABC, since the nameless record is Comedy.
TEST_F(Filters, CategoriesTagsSearchDatesAndPhantoms) {
    bool active = true;
    EXPECT_EQ(shown(false, &active), QStringList({"<untitled>", "alpha ABC", "beta", "gamma"}));
    EXPECT_FALSE(active);  // categories and phantom mode never make the filter active
    state.CatList = {""};
    EXPECT_EQ(shown(), QStringList({"alpha ABC"}));
    state.CatList = {"DRAMA"};  // both spellings of the category
    EXPECT_EQ(shown(), QStringList({"beta", "gamma"}));
    SetPhantomMode(state, PhantomMode::ShowAlso);
    EXPECT_EQ(shown(), QStringList({"beta", "gamma", "ghost"}));
    SetPhantomMode(state, PhantomMode::ShowOnly);
    EXPECT_EQ(shown(), QStringList({"ghost"}));
    SetPhantomMode(state, PhantomMode::DontShow);

    state.CatList = {"", "Drama", "Comedy"};
    // Tags are stored one per line with CRLF endings, and a record passes if any ticked tag is
    // among them.
    ticked = {"kids", "favourite"};  // either tag
    EXPECT_EQ(shown(false, &active), QStringList({"<untitled>", "alpha ABC", "beta"}));
    EXPECT_TRUE(active);
    ticked = {"drama"};  // tags compare case-sensitively
    EXPECT_EQ(shown(), QStringList());
    ticked.clear();

    // The search text is upper-cased in place. Names match case-insensitively, and ticking
    // CheckNotes adds beta through its notes "seen abc". Case-sensitive "abc" no longer matches
    // the name "alpha ABC", but still matches beta's notes.
    search.IsActive = true;
    search.Text = "abc";
    EXPECT_EQ(shown(), QStringList({"alpha ABC"}));
    EXPECT_EQ(search.Text, "ABC");  // kept upper-cased
    search.CheckNotes = true;
    EXPECT_EQ(shown(), QStringList({"alpha ABC", "beta"}));
    search.CaseSensitive = true;
    search.Text = "abc";
    EXPECT_EQ(shown(), QStringList({"beta"}));
    search = TSearchInfo();

    // The end date covers its whole day: beta at 23:59 on 20 January passes, and gamma at 00:00 on
    // the 21st does not. A start of 10 January then drops the 2019 record. The last-imported flag
    // alone keeps the two records marked 1.
    state.IsEndDate = true;
    state.EndDate = QDate(2020, 1, 20);  // 23:59 on the end day passes
    EXPECT_EQ(shown(), QStringList({"<untitled>", "alpha ABC", "beta"}));
    state.IsStDate = true;
    state.StDate = QDate(2020, 1, 10);
    EXPECT_EQ(shown(), QStringList({"alpha ABC", "beta"}));
    state.IsStDate = state.IsEndDate = false;
    state.OnlyLastImported = true;
    EXPECT_EQ(shown(), QStringList({"<untitled>", "beta"}));
}

// Not, with the bar shown, lists the complement of the filter within the categories and phantom
// mode: alpha ABC and gamma. Match and Not together list both halves, and neither lists nothing.
TEST_F(Filters, MatchNotAndTheFilterBar) {
    state.OnlyLastImported = true;
    state.ShowMatch = false;
    state.ShowNot = true;
    // The bar was hidden: a filter that just became active starts in Match mode.
    EXPECT_EQ(shown(false), QStringList({"<untitled>", "beta"}));
    EXPECT_TRUE(state.ShowMatch);
    EXPECT_FALSE(state.ShowNot);
    state.ShowMatch = false;
    state.ShowNot = true;
    EXPECT_EQ(shown(true), QStringList({"alpha ABC", "gamma"}));
    state.ShowMatch = true;
    EXPECT_EQ(shown(true), QStringList({"<untitled>", "alpha ABC", "beta", "gamma"}));
    state.ShowMatch = state.ShowNot = false;
    EXPECT_EQ(shown(true), QStringList());
    // No row at all: the bar stays hidden whatever filters are set.
    SetPhantomMode(state, PhantomMode::ShowOnly);
    state.CatList = {"nothing"};
    conn().Execute("DELETE FROM MAIN_TABLE WHERE PHANTOM = 1");
    bool active = true;
    shown(true, &active);
    EXPECT_FALSE(active);
}

TEST_F(Filters, ListRowsAndTheirInfo) {
    conn().Execute(
        "INSERT INTO MAIN_TABLE (NAME, CATEGORY, ISON_HDD, ISON_CD, FILESIZE, GENRE_ID, "
        "YEAR, COUNTRY) VALUES ('big', '', 1, 1, '5000000000', 6, 1999, 'Peru')");
    conn().Execute("INSERT INTO MAIN_TABLE (NAME, CATEGORY, FILESIZE) VALUES ('odd', '', 'n/a')");
    const TQueryResult r = RunRecordQuery(dm(), state, search, ticked, false);
    const auto row = [&](const QString& caption) {
        for (const TListRow& x : r.Rows)
            if (x.Caption == caption) return x;
        return TListRow();
    };
    EXPECT_EQ(InfoText(row("big").Info, imLocation), "HDD");
    EXPECT_EQ(InfoText(row("big").Info, imFileSize), "5000000000");
    EXPECT_EQ(InfoText(row("big").Info, imGenre), "Comedy");
    EXPECT_EQ(InfoText(row("big").Info, imYear), "1999");
    EXPECT_EQ(InfoText(row("big").Info, imCountry), "Peru");
    EXPECT_EQ(InfoText(row("odd").Info, imFileSize), "-1");
    EXPECT_EQ(InfoText(row("odd").Info, imLocation), "???");
    EXPECT_EQ(InfoText(row("odd").Info, imYear), "");
    // Tooltips ask TagsOf for the record's tags. The trailing line break is dropped, and a record
    // with no tags has no tooltip at all.
    TMainListModel model;
    model.TagsOf = [this](qint64 n) {
        return conn().ScalarValue("SELECT TAGS FROM MAIN_TABLE WHERE N = ?", {n}).toString();
    };
    model.SetRows(r.Rows);
    const auto tip = [&](const QString& caption) {
        for (int i = 0; i < model.rowCount(); ++i)
            if (model.Row(i).Caption == caption)
                return model.data(model.index(i, 0), Qt::ToolTipRole);
        return QVariant();
    };
    EXPECT_EQ(tip("alpha ABC").toString(), "Tags:\r\nDrama\r\nfavourite");
    EXPECT_FALSE(tip("gamma").isValid());
    EXPECT_EQ(TagTipOf("x"), "Tags:\r\nx");
    EXPECT_EQ(TagTipOf("\r\n"), "");
    // "Drama" and "drama" are one category: listed once, under the first spelling stored.
    EXPECT_EQ(r.AllCategories, QStringList({"Comedy", "Drama"}));
    QStringList every = {"", "Comedy", "Drama"};
    EXPECT_EQ(NavigatorCaption(every, r.AllCategories), "All categories");
}

// A refresh builds its rows in the room of the list before: whatever changed in
// between, it gives what a refresh from nothing gives, and the navigator's categories
// are those of every row, phantoms and rows without a phantom mark included.
TEST_F(Filters, ARefreshInTheListsOldRoomGivesWhatAFreshOneGives) {
    // Flattens every compared field of each row into one string, so the two lists compare field by
    // field and in order.
    const auto text = [](const TQueryResult& r) {
        QStringList out;
        for (const TListRow& x : r.Rows) {
            const TItemInfoRec& i = x.Info;
            out << QString("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11")
                       .arg(i.N)
                       .arg(x.Caption)
                       .arg(i.Location)
                       .arg(i.FileSize)
                       .arg(i.GenreName)
                       .arg(i.Rating)
                       .arg(i.Created.toString(Qt::ISODate) + i.CreatedTime.toString())
                       .arg(i.Category)
                       .arg(i.Year)
                       .arg(i.Country)
                       .arg(i.GenreId);
        }
        return out;
    };
    // Each step changes the table, then sets the categories and phantom mode used to list it.
    const struct {
        const char* change;
        QStringList categories;  // the list, empty for all three
        PhantomMode phantoms;
    } steps[] = {
        {"UPDATE MAIN_TABLE SET NAME = 'bete' WHERE NAME = 'beta'", {}, PhantomMode::DontShow},
        {"UPDATE MAIN_TABLE SET NAME = 'gämma', RATING = 4 WHERE NAME = 'gamma'",
         {},
         PhantomMode::DontShow},
        {"UPDATE MAIN_TABLE SET NAME = 'alpha abc', YEAR = 2001 WHERE NAME = 'alpha ABC'",
         {},
         PhantomMode::DontShow},
        {"INSERT INTO MAIN_TABLE (NAME, CATEGORY, PHANTOM) VALUES ('spook', 'Horror', 1)",
         {},
         PhantomMode::DontShow},
        {"INSERT INTO MAIN_TABLE (NAME, CATEGORY, PHANTOM) VALUES ('unmarked', 'Drama', NULL)",
         {},
         PhantomMode::ShowOnly},
        {"DELETE FROM MAIN_TABLE WHERE NAME = 'bete'", {}, PhantomMode::ShowAlso},
        {"UPDATE MAIN_TABLE SET CATEGORY = 'COMEDY' WHERE NAME = 'gämma'",
         {"Comedy"},
         PhantomMode::DontShow},
        {"UPDATE MAIN_TABLE SET NAME = 'x' WHERE NAME = 'ghost'", {}, PhantomMode::ShowAlso},
        {"DELETE FROM MAIN_TABLE WHERE NAME <> 'x'", {}, PhantomMode::DontShow},
    };
    // The rows of each step become the previous rows of the next, so the changes build on one
    // another.
    QVector<TListRow> before = RunRecordQuery(dm(), state, search, ticked, false).Rows;
    for (const auto& step : steps) {
        conn().Execute(step.change);
        state.CatList =
            step.categories.isEmpty() ? QStringList({"", "Drama", "Comedy"}) : step.categories;
        SetPhantomMode(state, step.phantoms);
        const TQueryResult fresh = RunRecordQuery(dm(), state, search, ticked, false);
        // The reused query gets the previous rows as its last argument; it must match the fresh
        // query row for row, and both must report the same categories as AllCategoriesOf.
        const TQueryResult reused =
            RunRecordQuery(dm(), state, search, ticked, false, {}, false, before);
        EXPECT_EQ(text(reused), text(fresh)) << step.change;
        EXPECT_EQ(reused.AllCategories, AllCategoriesOf(dm())) << step.change;
        EXPECT_EQ(fresh.AllCategories, AllCategoriesOf(dm())) << step.change;
        before = reused.Rows;
    }
    // A row without a phantom mark is neither a phantom nor not one, as the engine's
    // comparisons have it.
    conn().Execute("INSERT INTO MAIN_TABLE (NAME, CATEGORY) VALUES ('odd', '')");
    conn().Execute("UPDATE MAIN_TABLE SET PHANTOM = NULL WHERE NAME = 'odd'");
    ASSERT_TRUE(conn().ScalarValue("SELECT PHANTOM FROM MAIN_TABLE WHERE NAME = 'odd'").isNull());
    state.CatList = {""};
    for (const PhantomMode m :
         {PhantomMode::DontShow, PhantomMode::ShowOnly, PhantomMode::ShowAlso}) {
        SetPhantomMode(state, m);
        EXPECT_EQ(shown().contains("odd"), m == PhantomMode::ShowAlso) << int(m);
    }
}

// The statement reads only the columns the filters in use need: each searched column
// counts when, and only when, its box is ticked.
TEST_F(Filters, EachSearchedColumnCountsOnlyWhenTicked) {
    // Each of the four searched columns holds its own marker, zz0 to zz3. Only on the diagonal,
    // the column searched with its own box ticked, should the record be found.
    conn().Execute(
        "INSERT INTO MAIN_TABLE (NAME, CATEGORY, ALTNAMES, KEYWORDS, NOTES) "
        "VALUES ('texts zz0', '', 'other zz1', 'word zz2', 'note zz3')");
    bool TSearchInfo::*boxes[] = {&TSearchInfo::CheckNames, &TSearchInfo::CheckAltNames,
                                  &TSearchInfo::CheckKeywords, &TSearchInfo::CheckNotes};
    for (int column = 0; column < 4; ++column)
        for (int box = 0; box < 4; ++box) {
            search = TSearchInfo();
            search.IsActive = true;
            // CheckNames is cleared explicitly, so the box set on the next line is the only one
            // ticked.
            search.CheckNames = false;
            search.*boxes[box] = true;
            search.Text = QString("zz%1").arg(column);
            EXPECT_EQ(shown(true), column == box ? QStringList({"texts zz0"}) : QStringList())
                << "text in column " << column << ", box " << box;
        }
}

// A row read again by its number, as single changes are, comes back as the whole
// list has it, and a row the filters leave out does not come back.
TEST_F(Filters, ARowReadByItsNumberIsItsRowInTheList) {
    // full fills every column the info modes show, and it is the Drama record whose fields are
    // compared below.
    conn().Execute(
        "INSERT INTO MAIN_TABLE (NAME, CATEGORY, ISON_CD, FILESIZE, GENRE_ID, RATING, YEAR, "
        "COUNTRY, CREATE_DATE) VALUES ('full', 'Drama', 1, '123', 6, 7, 2001, 'Peru', "
        "'2021-02-03 04:05:06')");
    state.CatList = {"Drama"};
    const TQueryResult r = RunRecordQuery(dm(), state, search, ticked, false);
    ASSERT_FALSE(r.Rows.isEmpty());
    // The reader is built with the same filters as the list. For each record number, its SQL with
    // "N = ?" either reads the row the list has or fails for a record the list leaves out, such as
    // ghost or a record of another category.
    TListRowReader reader(dm(), state, search, ticked, false);
    // group_concat joins every N with commas into one text, which is split back here.
    const QStringList numbers =
        conn().ScalarValue("SELECT group_concat(N) FROM MAIN_TABLE").toString().split(',');
    for (const QString& number : numbers) {
        const qint64 n = number.toLongLong();
        TDbCursor c(conn(), reader.Sql("N = ?"), {n});
        TListRow row;
        const bool read = c.Next() && reader.Read(c, row);
        const auto listed = std::find_if(r.Rows.cbegin(), r.Rows.cend(),
                                         [&](const TListRow& x) { return x.Info.N == n; });
        ASSERT_EQ(read, listed != r.Rows.cend()) << "record " << n;
        if (!read) continue;
        EXPECT_EQ(row.Caption, listed->Caption);
        for (int mode = imLocation; mode <= imCountry; ++mode)
            EXPECT_EQ(InfoText(row.Info, mode), InfoText(listed->Info, mode)) << mode;
        EXPECT_EQ(row.Info.CreatedTime, listed->Info.CreatedTime);
    }
}

// Columns are read as stored bytes; every text form must still read as the text would.
TEST_F(Filters, StoredTextsReadAsTheirText) {
    // Leading zeros, surrounding spaces and a plus sign are accepted, as is any value up to the
    // largest 64-bit integer. Overflow, units, words, an empty text and non-ASCII digits all give
    // -1. The lookup's default of -2 tells a missing record apart from a size of -1.
    conn().Execute("DELETE FROM MAIN_TABLE");
    const struct {
        const char* size;
        qint64 expected;
    } kSizes[] = {{"123", 123},
                  {"007", 7},
                  {" 42 ", 42},
                  {"+7", 7},
                  {"-3", -3},
                  {"5000000000", 5000000000},
                  {"999999999999999999", 999999999999999999},
                  {"9223372036854775807", 9223372036854775807},
                  {"99999999999999999999", -1},
                  {"12 MB", -1},
                  {"n/a", -1},
                  {"", -1},
                  {"\xef\xbc\x91\xef\xbc\x92", -1}};  // full-width digits
    for (const auto& c : kSizes)
        conn().Execute(
            "INSERT INTO MAIN_TABLE (NAME, CATEGORY, FILESIZE) VALUES (?, '', ?)",
            {QString("size %1").arg(QString::fromUtf8(c.size)), QString::fromUtf8(c.size)});
    // A NULL size also reads as -1, and a size stored as an integer reads as that number.
    conn().Execute(
        "INSERT INTO MAIN_TABLE (NAME, CATEGORY, FILESIZE) VALUES ('null size', '', NULL)");
    conn().Execute("INSERT INTO MAIN_TABLE (NAME, CATEGORY, FILESIZE) VALUES ('int size', '', 77)");
    const TQueryResult r = RunRecordQuery(dm(), state, search, ticked, false);
    QHash<QString, qint64> sizes;
    for (const TListRow& row : r.Rows) sizes.insert(row.Caption, row.Info.FileSize);
    for (const auto& c : kSizes)
        EXPECT_EQ(sizes.value(QString("size %1").arg(QString::fromUtf8(c.size)), -2), c.expected)
            << c.size;
    EXPECT_EQ(sizes.value("null size", -2), -1);
    EXPECT_EQ(sizes.value("int size", -2), 77);

    // Creation dates: the day and time of the stored text; anything else is no date.
    conn().Execute("DELETE FROM MAIN_TABLE");
    // The day and the time are parsed apart. An impossible day, 30 February, keeps its valid
    // 10:00, and a bad character in the time keeps its valid day.
    const struct {
        const char* created;
        QDate day;
        QTime time;
    } kDates[] = {{"2020-01-20 23:59:00", QDate(2020, 1, 20), QTime(23, 59)},
                  {"2020-01-20", QDate(2020, 1, 20), QTime()},
                  {"2020-02-30 10:00:00", QDate(), QTime(10, 0)},
                  {"20-01-2020", QDate(), QTime()},
                  {"", QDate(), QTime()},
                  {"2020-01-2\xc3\xa9 10:00:00", QDate(), QTime(10, 0)},
                  {"2020-01-05 08:00:0\xc3\xa9", QDate(2020, 1, 5), QTime()}};
    // The "|" gives even the empty date text a non-empty, unique name; an empty name would list as
    // "<untitled>".
    for (const auto& c : kDates)
        conn().Execute("INSERT INTO MAIN_TABLE (NAME, CATEGORY, CREATE_DATE) VALUES (?, '', ?)",
                       {QString::fromUtf8(c.created) + "|", QString::fromUtf8(c.created)});
    const TQueryResult d = RunRecordQuery(dm(), state, search, ticked, false);
    for (const auto& c : kDates) {
        const auto it = std::find_if(d.Rows.begin(), d.Rows.end(), [&](const TListRow& row) {
            return row.Caption == QString::fromUtf8(c.created) + "|";
        });
        ASSERT_NE(it, d.Rows.end()) << c.created;
        EXPECT_EQ(it->Info.Created, c.day) << c.created;
        EXPECT_EQ(it->Info.CreatedTime, c.time) << c.created;
    }
}

// The search compares upper-cased texts as text, whatever the characters.
TEST_F(Filters, SearchOverAsciiAndOtherTexts) {
    // Upper-casing uses full Unicode mapping: ß becomes SS, the ligature ﬁ becomes FI, and dotless
    // ı becomes I. That is how "strasse", "file" and "id" find those titles. Case-sensitive
    // searches compare the characters as stored, so "é" finds Café.
    conn().Execute("DELETE FROM MAIN_TABLE");
    const char* titles[] = {"Straße", "ABC def", "abc", "Café",
                            "Cafe",   "ﬁle",     "ıd",  "x\xe2\x80\x94y"};
    for (const char* t : titles)
        conn().Execute("INSERT INTO MAIN_TABLE (NAME, CATEGORY) VALUES (?, '')",
                       {QString::fromUtf8(t)});
    const struct {
        const char* text;
        bool caseSensitive;
        QStringList found;
    } kCases[] = {
        {"strasse", false, {"Straße"}}, {"SS", false, {"Straße"}},
        {"c d", false, {"ABC def"}},    {"abc", false, {"ABC def", "abc"}},
        {"abc", true, {"abc"}},         {"ABC", true, {"ABC def"}},
        {"café", false, {"Café"}},      {"caf", false, {"Café", "Cafe"}},
        {"Cafe", true, {"Cafe"}},       {"file", false, {"ﬁle"}},
        {"id", false, {"ıd"}},          {"\xe2\x80\x94", true, {"x\xe2\x80\x94y"}},
        {"é", true, {"Café"}},          {"zzz", false, {}},
    };
    for (const auto& c : kCases) {
        search = TSearchInfo();
        search.IsActive = true;
        search.CaseSensitive = c.caseSensitive;
        search.Text = QString::fromUtf8(c.text);
        QStringList expected;
        for (const QString& f : c.found) expected << f;
        expected.sort();
        EXPECT_EQ(shown(true), expected) << c.text << (c.caseSensitive ? " (case)" : "");
    }
}

// Only more than one selected item gives the "of" form. The empty category is listed first as
// "<uncategorised>", and names are sorted. A name with a space is quoted, and no choice at all
// asks for one. CommaText quotes an item holding a quote or a comma and doubles the quotes inside.
TEST(ListTexts, StatusNavigatorAndCommaText) {
    EXPECT_EQ(ListStatusText(40, 2), "2 of 40 item(s) selected");
    EXPECT_EQ(ListStatusText(40, 1), "40 item(s)");
    EXPECT_EQ(ListStatusText(0, 0), "0 item(s)");
    QStringList cats = {""};
    EXPECT_EQ(NavigatorCaption(cats, {}), "All categories");
    cats = {"Drama", ""};
    EXPECT_EQ(NavigatorCaption(cats, {"Drama", "Comedy"}), "<uncategorised>,Drama");
    cats = {""};
    EXPECT_EQ(NavigatorCaption(cats, {"Drama"}), "<uncategorised>");
    cats = {};
    EXPECT_EQ(NavigatorCaption(cats, {"Drama"}), "Select categories...");
    cats = {"Sci Fi", "Drama"};
    EXPECT_EQ(NavigatorCaption(cats, {"Drama", "Sci Fi", "X"}), "Drama,\"Sci Fi\"");
    EXPECT_EQ(CommaText({"a\"b", "c,d", "e"}), "\"a\"\"b\",\"c,d\",e");
}

// Fills only the fields that the lookup and sorting tests read.
TListRow makeRow(qint64 n, const QString& title, QDate created = {}, int year = 0) {
    TListRow r;
    r.Info.N = n;
    r.Caption = title;
    r.Info.Created = created;
    r.Info.Year = year;
    return r;
}

QStringList titles(const TMainListModel& m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i) out << m.Row(i).Caption;
    return out;
}

// Rows are found by record number whether the numbers are small and dense or far apart,
// before and after a re-sort.
TEST(MainListModel, RowsFoundByRecordNumber) {
    // The sets are small and dense, unordered, far apart up to 2^40 + 1, starting at 0, and empty.
    // Titles count down from 'z' as the numbers go on, so sorting by title reverses their order.
    QList<QList<qint64>> kNumberSets = {
        {1, 2, 3, 4}, {7, 3, 5}, {5, 1000000000000, 3, (qint64(1) << 40) + 1}, {0, 9000000}, {}};
    // Ascending, as a query gives them, and more than a few: the first lookups search,
    // the later ones use an index.
    QList<qint64> many;
    // 1, 4, 7 … 118: 40 ascending numbers, none of them 42.
    for (int i = 0; i < 40; ++i) many << 3 * i + 1;
    kNumberSets << many;
    for (const QList<qint64>& numbers : kNumberSets) {
        TMainListModel model;
        QVector<TListRow> rows;
        for (int i = 0; i < numbers.size(); ++i)
            rows << makeRow(numbers[i], QString(QChar('z' - i)), QDate(2020, 1, 1 + i), i);
        model.SetRows(rows);
        for (const bool resort : {false, true}) {
            if (resort) model.HeaderClick(0);
            for (int r = 0; r < model.rowCount(); ++r)
                EXPECT_EQ(model.RowOfNumber(model.Row(r).Info.N), r) << numbers.size() << resort;
            // Numbers in no row, including -1, and an empty text all give -1.
            EXPECT_EQ(model.RowOfNumber(qint64(42)), -1);
            EXPECT_EQ(model.RowOfNumber(qint64(-1)), -1);
            EXPECT_EQ(model.RowOfNumber(QString("")), -1);
        }
    }
}

// The tester checks the model's invariants on every change and fails at once on a breach. SetRows
// sorts by title ascending regardless of case, which puts "C" between "b" and "d"; a second click
// on the same column reverses the order.
TEST(MainListModel, SortingRulesAndTester) {
    TMainListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetRows({makeRow(1, "b", QDate(2020, 1, 2), 0), makeRow(2, "a", QDate(2020, 1, 2), 2001),
                   makeRow(3, "C", QDate(2019, 5, 1), 1), makeRow(4, "d", QDate(2021, 1, 1), 0)});
    EXPECT_EQ(titles(model), QStringList({"a", "b", "C", "d"}));
    model.HeaderClick(0);  // same column again: descending
    EXPECT_EQ(titles(model), QStringList({"d", "C", "b", "a"}));

    model.SetInfoMode(imDate);
    model.HeaderClick(1);  // first click in Date mode: oldest first, same day by title Z to A
    EXPECT_FALSE(model.SortAsc);
    EXPECT_EQ(titles(model), QStringList({"C", "b", "a", "d"}));
    model.HeaderClick(1);
    EXPECT_EQ(titles(model), QStringList({"d", "a", "b", "C"}));

    // In year mode, ascending puts year 0 first, with b and d in title order, then C's 1 and a's
    // 2001.
    model.SetInfoMode(imYear);
    model.HeaderClick(0);
    model.HeaderClick(1);
    EXPECT_TRUE(model.SortAsc);
    EXPECT_EQ(titles(model), QStringList({"b", "d", "C", "a"}));  // empty years first
    // A record number given as text finds its row too, and NumberRole gives it back as text.
    EXPECT_EQ(model.RowOfNumber("2"), 3);
    EXPECT_EQ(model.data(model.index(3, 0), TMainListModel::NumberRole).toString(), "2");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Year");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
}

// Two programs on one catalogue, each importing in turn: on a file every import
// is the catalogue's last one; on a server each client keeps its own.
struct LastImport : test::EngineFixture {};

// A second program with its own folder opens the same catalogue through the same connection
// string. On a file catalogue its import clears every mark, so both programs see only b1; on a
// server each program's marks survive the other's import.
TEST_P(LastImport, OnAServerEachClientKeepsItsOwnLastImport) {
    PELLMORA_SKIP_WITHOUT_ENGINE();
    ASSERT_TRUE(openCatalogue());
    test::ProgramDir otherProgram;
    TAppContext other(otherProgram.paths(), prompter, editor, catalogueDialogs);
    other.config.ConnStr = connStr;
    ASSERT_TRUE(other.lifecycle.OpenCatalogue(0));

    // Clears the program's previous marks, then appends each name as a record with the empty
    // category.
    const auto import = [](TMainDataModule& m, const QStringList& names) {
        ASSERT_TRUE(m.ClearLastImported());
        for (const QString& name : names) {
            m.ReopenCatalogueTables();
            m.MainTable.Append();
            m.MainTable.FieldByName("NAME").SetAsString(name);
            m.MainTable.FieldByName("CATEGORY").SetAsString("");
            m.MainTable.Post();
        }
    };
    // Lists only the records of the program's last import, in all categories.
    const auto lastImported = [](TMainDataModule& m) {
        TFilterState state;
        state.CatList = {""};
        state.OnlyLastImported = true;
        TSearchInfo search;
        QStringList names;
        for (const TListRow& row : RunRecordQuery(m, state, search, {}, false).Rows)
            names << row.Caption;
        names.sort();
        return names;
    };
    // A mark of an older build belongs to nobody: the next import clears it.
    conn().Execute("INSERT INTO MAIN_TABLE (NAME, CATEGORY, LAST_IMPORTED) VALUES ('old', '', 1)");
    import(dm(), {"a1", "a2"});
    // The record marked 1 before either program imported has been cleared by the first import.
    EXPECT_EQ(conn().ScalarValue("SELECT LAST_IMPORTED FROM MAIN_TABLE WHERE NAME = 'old'").toInt(),
              0);
    import(other.dm, {"b1"});
    if (server()) {
        EXPECT_EQ(lastImported(dm()), QStringList({"a1", "a2"}));
        EXPECT_EQ(lastImported(other.dm), QStringList({"b1"}));
        // A new import of its own replaces only its own.
        import(dm(), {"a3"});
        EXPECT_EQ(lastImported(dm()), QStringList({"a3"}));
        EXPECT_EQ(lastImported(other.dm), QStringList({"b1"}));
        // Cleared marks are 0 as ever: b1's and a3's remain.
        EXPECT_EQ(
            conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE LAST_IMPORTED <> 0").toInt(),
            2);
    } else {
        EXPECT_EQ(lastImported(dm()), QStringList({"b1"}));
        EXPECT_EQ(lastImported(other.dm), QStringList({"b1"}));
        EXPECT_EQ(
            conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE LAST_IMPORTED = 1").toInt(),
            1);
    }
}

// Runs the suite once on a file catalogue and once on a server, naming each run by its engine.
INSTANTIATE_TEST_SUITE_P(Engines, LastImport,
                         ::testing::Values(test::Engine::File, test::Engine::Server),
                         test::EngineName);

}  // namespace
