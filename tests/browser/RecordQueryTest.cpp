#include <gtest/gtest.h>

#include <QAbstractItemModelTester>

#include "browser/MainListModel.h"
#include "browser/RecordQuery.h"
#include "support/CatalogueFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

TEST(RecordQuerySql, PhantomModes) {
    TFilterState s;
    EXPECT_EQ(
        RecordQuerySql(s),
        "SELECT * FROM MAIN_TABLE \r\nWHERE ( TRUE\r\n AND (PHANTOM = FALSE) \r\n\r\n ) \r\n");
    SetPhantomMode(s, PhantomMode::ShowOnly);
    EXPECT_EQ(RecordQuerySql(s),
              "SELECT * FROM MAIN_TABLE \r\nWHERE ( TRUE\r\n AND (PHANTOM = TRUE) \r\n\r\n ) \r\n");
    SetPhantomMode(s, PhantomMode::ShowAlso);
    EXPECT_TRUE(s.AlsoPHANTOM);
    EXPECT_FALSE(s.OnlyPHANTOM);
    EXPECT_EQ(RecordQuerySql(s), "SELECT * FROM MAIN_TABLE \r\nWHERE ( TRUE\r\n\r\n ) \r\n");
}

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
    QStringList shown(bool barVisible = false, bool* active = nullptr) {
        const TQueryResult r = RunRecordQuery(dm(), state, search, ticked, barVisible);
        if (active) *active = r.FilterActive;
        QStringList names;
        for (const TListRow& row : r.Rows) names << row.Caption;
        names.sort();
        return names;
    }
};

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
    ticked = {"kids", "favourite"};  // either tag
    EXPECT_EQ(shown(false, &active), QStringList({"<untitled>", "alpha ABC", "beta"}));
    EXPECT_TRUE(active);
    ticked = {"drama"};  // tags compare case-sensitively
    EXPECT_EQ(shown(), QStringList());
    ticked.clear();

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

    model.SetInfoMode(imYear);
    model.HeaderClick(0);
    model.HeaderClick(1);
    EXPECT_TRUE(model.SortAsc);
    EXPECT_EQ(titles(model), QStringList({"b", "d", "C", "a"}));  // empty years first
    EXPECT_EQ(model.RowOfNumber("2"), 3);
    EXPECT_EQ(model.data(model.index(3, 0), TMainListModel::NumberRole).toString(), "2");
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Year");
    EXPECT_EQ(model.data(model.index(0, 1), Qt::TextAlignmentRole).toInt() & Qt::AlignRight,
              Qt::AlignRight);
}

}  // namespace
