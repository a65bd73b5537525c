#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QProcess>
#include <QScopeGuard>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <random>

#include "browser/BrowserState.h"
#include "browser/MainListModel.h"
#include "browser/PreviewPlayer.h"
#include "browser/ui/DataBasePanel.h"
#include "catalogue/ChangeLog.h"
#include "catalogue/PgEngine.h"
#include "catalogue/ServerBackup.h"
#include "records/ui/RecordActions.h"
#include "shell/ui/MainUnit.h"
#include "support/CatalogueFixture.h"
#include "support/NullPlayer.h"
#include "support/PgTestServer.h"
#include "support/WaitFor.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// A record as another program would write it.
QString insertOf(int i) {
    static const char* const names[] = {"Alpha", "beta", "Gamma", "delta", "Alpha", "Épée", "zeta"};
    static const char* const categories[] = {"", "Drama", "Comedy", "drama"};
    static const char* const tags[] = {"", "red\r\n", "blue\r\n", "red\r\nblue\r\n"};
    return QString(
               "INSERT INTO MAIN_TABLE (NAME, CATEGORY, RATING, YEAR, FILESIZE, COUNTRY, "
               "GENRE_ID, CREATE_DATE, PHANTOM, LAST_IMPORTED, TAGS, NOTES) VALUES "
               "('%1', '%2', %3, %4, '%5', '%6', %7, '2024-0%8-1%9 10:00:00', %10, %11, '%12', "
               "'%13')")
        .arg(names[i % 7])
        .arg(categories[i % 4])
        .arg(i % 5)
        .arg(1990 + i % 3)
        .arg(1000 * (i % 6))
        .arg(i % 2 ? "France" : "Italy")
        .arg(i % 3)
        .arg(1 + i % 9)
        .arg(i % 10)
        .arg(i % 9 == 0 ? 1 : 0)
        .arg(i % 3 == 0 ? 1 : 0)
        .arg(tags[i % 4])
        .arg(i % 4 == 0 ? "has a note" : "");
}

struct Follow : CatalogueFixture {
    TPreviewPlayer player{test::NullPlayerOptions()};
    std::unique_ptr<TfrmMain> w;
    QString path;
    std::unique_ptr<TDbConnection> other;  // another program on the same catalogue
    bool readOnly = false;                 // the window cannot write the catalogue
    bool onServer = false;                 // a catalogue of the test server, not a file
    QString connStr;

    void SetUp() override {
        CatalogueFixture::SetUp();
        QStringList rows;
        for (int i = 0; i < 40; ++i) rows << insertOf(i);
        if (onServer) {
            QString why;
            test::PgTestServer* pg = test::PgTestServer::Instance(&why);
            if (!pg) {
                if (qEnvironmentVariableIsSet("PELLMORA_REQUIRE_PG"))
                    ADD_FAILURE() << "no PostgreSQL server: " << why.toStdString();
                GTEST_SKIP() << "no PostgreSQL server here: " << why.toStdString();
            }
            connStr = pg->ConnectionString(pg->CreateDatabase());
            TDbConnection c;
            c.SetConnectionString(connStr);
            c.Open();
            for (const QString& row : rows) c.Execute(row);
        } else {
            path = newCatalogue();
            patch(path, rows);
            connStr = "Data Source=" + path;
        }
        app->config.ConnStr = onServer ? connStr : BuildJetConnectionString(path);
        ASSERT_TRUE(app->config.Save());
        // The window's connection of a read-only catalogue stays read-only; others write.
        if (readOnly) QFile::setPermissions(path, QFile::ReadOwner);
        w = std::make_unique<TfrmMain>(
            TMainServices{app->config, app->dm, app->lifecycle, app->session, app->prompter,
                          sourceDialogs, app->volumes, app->paths.programDir(), player});
        ASSERT_FALSE(w->NoCatalogue());
        ASSERT_EQ(changelog::Present(conn()), !readOnly && !onServer);
        // As the window's first showing reads them.
        w->Browser().AllCategories = AllCategoriesOf(dm());
        w->Browser().SelectAllCategories();
        if (readOnly) QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        other = std::make_unique<TDbConnection>();
        other->SetConnectionString(connStr);
        other->Open();
    }
    void TearDown() override {
        other.reset();
        w.reset();
    }

    TDataBasePanel& panel() { return w->DataBase(); }
    TMainListModel& model() { return *panel().Model(); }

    // A row as the list keeps it, every field.
    static QString rowText(const TListRow& r) {
        const TItemInfoRec& i = r.Info;
        return QString("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11|%12")
            .arg(i.N)
            .arg(r.Caption)
            .arg(i.Location)
            .arg(i.FileSize)
            .arg(i.GenreId)
            .arg(i.GenreName)
            .arg(i.Rating)
            .arg(i.Created.toString(Qt::ISODate) + i.CreatedTime.toString())
            .arg(i.Category)
            .arg(i.Year)
            .arg(i.Country)
            .arg(r.Info.Number());
    }
    QStringList shown() {
        QStringList out;
        for (int i = 0; i < model().rowCount(); ++i) out << rowText(model().Row(i));
        return out;
    }
    // What a full refresh shows now, sorted as the list is, without touching the list.
    QStringList fresh() {
        TBrowserState& b = w->Browser();
        TFilterState f = b.Filter;
        TSearchInfo s = b.Search;
        const bool all = f.CatList.size() == b.AllCategories.size() + 1;
        TQueryResult r = RunRecordQuery(dm(), f, s, b.TickedTags, b.FilterBarVisible, {}, all);
        TMainListModel m;
        m.SetInfoMode(model().InfoColumnId());
        m.SortAsc = model().SortAsc;
        m.ColumnToSort = model().ColumnToSort;
        m.SetRows(r.Rows);
        QStringList out;
        for (int i = 0; i < m.rowCount(); ++i) out << rowText(m.Row(i));
        return out;
    }
    void sortBy(int infoMode, bool byInfo, bool asc) {
        panel().SetInfoMode(infoMode);
        model().ColumnToSort = byInfo ? 1 : 0;
        model().SortAsc = asc;
        model().Resort();
    }
    QList<qint64> selectedNumbers() {
        QList<qint64> out;
        auto* view = qobject_cast<QTreeView*>(panel().ListView());
        for (const QModelIndex& i : view->selectionModel()->selectedRows())
            out << model().Row(i.row()).Info.N;
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Filters × sort × change: after each change another program commits, the list
// read through the change log shows what a full refresh shows, in its order.
TEST_F(Follow, IncrementalUpdateMatchesFullRefresh) {
    const struct {
        const char* name;
        std::function<void(TBrowserState&)> filter;
    } filters[] = {{"all", [](TBrowserState&) {}},
                   {"category", [](TBrowserState& b) { b.Filter.CatList = {"Drama"}; }},
                   {"uncategorised", [](TBrowserState& b) { b.SelectUncategorised(); }},
                   {"phantom also", [](TBrowserState& b) { b.SetPhantom(PhantomMode::ShowAlso); }},
                   {"phantom only", [](TBrowserState& b) { b.SetPhantom(PhantomMode::ShowOnly); }},
                   {"last imported", [](TBrowserState& b) { b.Filter.OnlyLastImported = true; }},
                   {"search names",
                    [](TBrowserState& b) {
                        b.Search.IsActive = true;
                        b.Search.Text = "ALPHA";
                    }},
                   {"search notes, not",
                    [](TBrowserState& b) {
                        b.Search.IsActive = true;
                        b.Search.CheckNames = false;
                        b.Search.CheckNotes = true;
                        b.Search.Text = "NOTE";
                        b.Filter.ShowMatch = false;
                        b.Filter.ShowNot = true;
                    }},
                   {"tag", [](TBrowserState& b) { b.TickedTags = {"red"}; }},
                   {"dates", [](TBrowserState& b) {
                        b.Filter.IsStDate = true;
                        b.Filter.StDate = QDate(2024, 3, 1);
                    }}};
    const struct {
        int mode;
        bool byInfo;
        bool asc;
    } sorts[] = {{imLocation, false, true},
                 {imRating, true, false},
                 {imCategory, true, true},
                 {imFileSize, true, true},
                 {imDate, true, false}};
    const QStringList changes[] = {
        {"UPDATE MAIN_TABLE SET RATING = 9 WHERE N = 3"},
        {"UPDATE MAIN_TABLE SET NAME = 'aardvark' WHERE N = 8"},
        {"UPDATE MAIN_TABLE SET CATEGORY = 'Drama', TAGS = 'red' WHERE N = 1"},
        {"UPDATE MAIN_TABLE SET PHANTOM = 1 - PHANTOM WHERE N IN (2, 10)"},
        {"UPDATE MAIN_TABLE SET LAST_IMPORTED = 0 WHERE N = 4"},
        {"UPDATE MAIN_TABLE SET NOTES = 'a note' WHERE N = 6"},
        {insertOf(41), insertOf(44), insertOf(45)},
        {"DELETE FROM MAIN_TABLE WHERE N IN (5, 12, 9999)"},
        {"UPDATE MAIN_TABLE SET CREATE_DATE = '2023-01-01 00:00:00', FILESIZE = '77' "
         "WHERE N = 14"},
    };
    QAbstractItemModelTester tester(&model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (const auto& f : filters) {
        for (const auto& s : sorts) {
            // Each case starts from the same catalogue.
            other->Execute("DELETE FROM MAIN_TABLE");
            other->Execute("DELETE FROM sqlite_sequence WHERE name = 'MAIN_TABLE_ROWS'");
            for (int i = 0; i < 40; ++i) other->Execute(insertOf(i));
            TBrowserState& b = w->Browser();
            b.Filter = TFilterState();
            b.Search = TSearchInfo();
            b.TickedTags.clear();
            b.FilterBarVisible = false;
            b.SelectAllCategories();
            f.filter(b);
            sortBy(s.mode, s.byInfo, s.asc);
            panel().RefreshList();
            for (const QStringList& change : changes) {
                SCOPED_TRACE(QString("%1, mode %2, %3")
                                 .arg(f.name)
                                 .arg(s.mode)
                                 .arg(change.first())
                                 .toStdString());
                for (const QString& sql : change) other->Execute(sql);
                panel().FollowCatalogue();
                ASSERT_EQ(shown(), fresh());
            }
        }
    }
}

// A few hundred random changes by another program, read through the log in small
// batches: the list never drifts from a full refresh.
TEST_F(Follow, RandomChangesKeepTheListEqualToAFullRefresh) {
    QAbstractItemModelTester tester(&model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    std::mt19937 random(2026);
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const struct {
        int mode;
        bool byInfo;
        bool asc;
    } sorts[] = {{imRating, true, true}, {imLocation, false, false}, {imCountry, true, false}};
    int made = 40;
    for (const auto& s : sorts) {
        sortBy(s.mode, s.byInfo, s.asc);
        panel().RefreshList();
        for (int step = 0; step < 100; ++step) {
            const int burst = 1 + pick(4);
            for (int k = 0; k < burst; ++k) {
                const int n = 1 + pick(made + 5);
                switch (pick(5)) {
                    case 0:
                        other->Execute(insertOf(made++));
                        break;
                    case 1:
                        other->Execute("DELETE FROM MAIN_TABLE WHERE N = ?", {n});
                        break;
                    case 2:
                        other->Execute("UPDATE MAIN_TABLE SET RATING = ? WHERE N = ?",
                                       {pick(10), n});
                        break;
                    case 3:
                        other->Execute("UPDATE MAIN_TABLE SET NAME = ?, COUNTRY = ? WHERE N = ?",
                                       {QString("t%1").arg(pick(7)), pick(2) ? "Peru" : "", n});
                        break;
                    default:
                        other->Execute("UPDATE MAIN_TABLE SET PHANTOM = ? WHERE N = ?",
                                       {pick(2), n});
                }
            }
            panel().FollowCatalogue();
            ASSERT_EQ(shown(), fresh()) << "step " << step;
        }
    }
}

// Selection and the current row stay on their records while rows move, come and go.
TEST_F(Follow, SelectionAndCurrentRowFollowTheirRecords) {
    sortBy(imRating, true, true);
    panel().RefreshList();
    auto* view = qobject_cast<QTreeView*>(panel().ListView());
    QItemSelection sel;
    for (const qint64 n : {3, 7, 20}) {
        const int r = model().RowOfNumber(n);
        sel.select(model().index(r, 0), model().index(r, 1));
    }
    view->selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    view->selectionModel()->setCurrentIndex(model().index(model().RowOfNumber(7), 0),
                                            QItemSelectionModel::NoUpdate);
    other->Execute("UPDATE MAIN_TABLE SET RATING = 9 WHERE N = 7");
    other->Execute("UPDATE MAIN_TABLE SET RATING = 0, NAME = '0' WHERE N = 20");
    other->Execute(insertOf(50));
    other->Execute("DELETE FROM MAIN_TABLE WHERE N IN (1, 2)");
    panel().FollowCatalogue();
    ASSERT_EQ(shown(), fresh());
    EXPECT_EQ(selectedNumbers(), (QList<qint64>{3, 7, 20}));
    EXPECT_EQ(model().Row(view->currentIndex().row()).Info.N, 7);
    EXPECT_EQ(view->currentIndex().row(), model().rowCount() - 1);  // the highest rating now
}

// The record commands of this window go the same way: a changed rating, genre,
// category or title moves the row to its sorted place without a full refresh,
// the list still equals one, and selection and focus stay on the record.
TEST_F(Follow, OwnCommandMovesTheRowInPlace) {
    const struct {
        const char* name;
        int mode;
        bool byInfo;
        std::function<void()> run;
    } cases[] = {
        {"rating", imRating, true, [&] { w->Records().RatingClick(5); }},
        {"genre", imGenre, true, [&] { w->Records().GenreClick(30); }},
        {"category", imCategory, true, [&] { w->Records().CategoryClick(2, "Western"); }},
        {"rename", imLocation, false,
         [&] {
             prompter.queryAnswers.push_back(QString("0 first"));
             w->Records().RenameClick();
         }},
    };
    auto* view = qobject_cast<QTreeView*>(panel().ListView());
    int resets = 0;
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sortBy(c.mode, c.byInfo, false);
        panel().RefreshList();
        const int r = model().RowOfNumber(11);
        view->selectionModel()->setCurrentIndex(
            model().index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        resets = 0;
        c.run();
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(shown(), fresh());
        EXPECT_EQ(model().Row(view->currentIndex().row()).Info.N, 11);
        EXPECT_EQ(selectedNumbers(), (QList<qint64>{11}));
    }
}

}  // namespace

namespace {

// A burst of thousands of changes is one full refresh, not thousands of row moves;
// past what the log is read for, too.
TEST_F(Follow, ABurstOfChangesIsOneRefresh) {
    int resets = 0, inserts = 0;
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    for (const int burst : {2500, 10001}) {
        SCOPED_TRACE(burst);
        panel().RefreshList();
        resets = inserts = 0;
        const int before = model().rowCount();
        other->Execute(QString("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                               "WHERE i < %1) INSERT INTO MAIN_TABLE (NAME, CATEGORY) "
                               "SELECT 'burst ' || i, '' FROM k")
                           .arg(burst));
        panel().FollowCatalogue();
        EXPECT_GT(resets, 0);
        EXPECT_EQ(inserts, 0);
        EXPECT_EQ(shown(), fresh());
        EXPECT_EQ(model().rowCount(), before + burst);
    }
}

}  // namespace

namespace {

// A category first seen in a changed row joins the navigator's list, and "All
// categories" takes it in.
TEST_F(Follow, ANewCategoryJoinsTheNavigator) {
    w->Browser().SelectAllCategories();
    panel().RefreshList();
    other->Execute("UPDATE MAIN_TABLE SET CATEGORY = 'Western' WHERE N = 7");
    panel().FollowCatalogue();
    EXPECT_TRUE(w->Browser().AllCategories.contains("Western"));
    EXPECT_TRUE(w->Browser().Filter.CatList.contains("Western"));
    EXPECT_GE(model().RowOfNumber(7), 0);
    EXPECT_EQ(shown(), fresh());
}

}  // namespace

namespace {

// The navigator's categories, as its menu offers them.
QStringList navigatorCategories(TfrmMain& w) {
    QMenu* menu = w.findChild<QToolButton*>("NavItem")->menu();
    Q_EMIT menu->aboutToShow();
    QStringList out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out << a->text();
    // "All categories", "<uncategorised>" and "Select categories..." frame them.
    return out.mid(2, out.size() - 3);
}

// A category that lost its last record leaves the navigator row by row: its last
// record changed or deleted, seen in the list or hidden by the filter, by another
// program or by a command here. Another spelling of it keeps it.
TEST_F(Follow, ACategoryLeftWithoutRecordsLeavesTheNavigator) {
    // The rows carry "", "Drama", "Comedy" and "drama", one of each four.
    const auto comedyRows = [this] {
        auto* view = qobject_cast<QTreeView*>(panel().ListView());
        view->clearSelection();
        for (int r = 0; r < model().rowCount(); ++r)
            if (model().Row(r).Info.Category == "Comedy")
                view->selectionModel()->select(
                    model().index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    };
    const struct {
        const char* name;
        QStringList shownCategories;  // empty: all
        std::function<void()> change;
        QStringList left;
    } cases[] = {
        {"changed by another program",
         {},
         [&] {
             other->Execute("UPDATE MAIN_TABLE SET CATEGORY = 'Drama' WHERE CATEGORY = 'Comedy'");
         },
         {"Drama"}},
        {"deleted by another program",
         {},
         [&] { other->Execute("DELETE FROM MAIN_TABLE WHERE CATEGORY = 'Comedy'"); },
         {"Drama"}},
        {"hidden by the filter",
         {"Drama"},
         [&] { other->Execute("UPDATE MAIN_TABLE SET CATEGORY = '' WHERE CATEGORY = 'Comedy'"); },
         {"Drama"}},
        {"one spelling gone",
         {},
         [&] {
             other->Execute("UPDATE MAIN_TABLE SET CATEGORY = 'Comedy' WHERE CATEGORY = 'Drama'");
         },
         {"Comedy", "drama"}},
        {"set here",
         {},
         [&] {
             // The one Comedy record the list hides (a phantom) goes first.
             other->Execute("DELETE FROM MAIN_TABLE WHERE CATEGORY = 'Comedy' AND PHANTOM <> 0");
             comedyRows();
             w->Records().CategoryClick(1, QString());
         },
         {"Drama"}},
    };
    QAbstractItemModelTester tester(&model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    int resets = 0;
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        other->Execute("DELETE FROM MAIN_TABLE");
        for (int i = 0; i < 40; ++i) other->Execute(insertOf(i));
        TBrowserState& b = w->Browser();
        b.AllCategories = AllCategoriesOf(dm());
        ASSERT_EQ(b.AllCategories, QStringList({"Comedy", "Drama"}));
        b.SelectAllCategories();
        if (!c.shownCategories.isEmpty()) b.Filter.CatList = c.shownCategories;
        panel().RefreshList();
        resets = 0;
        c.change();
        panel().FollowCatalogue();
        EXPECT_EQ(resets, 0);
        EXPECT_EQ(b.AllCategories.join('|').toStdString(), c.left.join('|').toStdString());
        EXPECT_EQ(navigatorCategories(*w).join('|').toStdString(), c.left.join('|').toStdString());
        QStringList chosen = b.Filter.CatList;
        chosen.sort();
        QStringList expected =
            c.shownCategories.isEmpty() ? c.left + QStringList{QString()} : c.shownCategories;
        expected.sort();
        EXPECT_EQ(chosen.join('|').toStdString(), expected.join('|').toStdString());
        EXPECT_TRUE(shown() == fresh());
    }
}

// An import shown on the view of the last import (its own category, no tag) moves
// only the import's rows: the old marks leave, the new record comes. From another
// view the list switches to that view, a filter change, with one full refresh.
TEST_F(Follow, AnImportOnTheLastImportViewFollowsRowByRow) {
    const QString film = program.path("New film.avi");
    ASSERT_TRUE(QFile::copy(PELLMORA_TEST_DIR "/ingest/media/clip_av.avi", film));
    editor.onEdit = [](TMainDataModule&, const EditRecordsRequest&) { return true; };
    const struct {
        const char* name;
        bool onLastImport;
        bool fullRefresh;
    } cases[] = {{"on the last import", true, false}, {"on all records", false, true}};
    int resets = 0;
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TBrowserState& b = w->Browser();
        b.Filter = TFilterState();
        b.SelectAllCategories();
        if (c.onLastImport)
            w->ShowLastImported();
        else
            panel().RefreshList();
        const int before = model().rowCount();
        ASSERT_GT(before, 1);
        resets = 0;
        prompter.fileAnswers = {film};
        w->Records().ImportFileClick();
        EXPECT_EQ(resets > 0, c.fullRefresh);
        EXPECT_TRUE(b.Filter.OnlyLastImported);
        EXPECT_EQ(b.Filter.CatList, QStringList({QString()}));
        ASSERT_EQ(model().rowCount(), 1);
        EXPECT_EQ(model().Row(0).Caption, "New film");
        EXPECT_EQ(shown(), fresh());
    }
}

// Log entries for records that are gone, never were, or that the list never
// showed change nothing in the list and cost no full refresh.
TEST_F(Follow, LogEntriesOfRecordsTheListDoesNotShowAreIgnored) {
    w->Browser().Filter.CatList = {"Comedy"};
    panel().RefreshList();
    const QStringList before = shown();
    ASSERT_FALSE(before.isEmpty());
    int resets = 0;
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QAbstractItemModelTester tester(&model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    other->Execute(QString("INSERT INTO %1 (N, KIND) VALUES (9999, 2), (9998, 3), (9997, 1), "
                           "(-5, 2)")
                       .arg(changelog::kTable));
    other->Execute("UPDATE MAIN_TABLE SET RATING = 4 WHERE N = 2");  // a Drama record
    other->Execute("DELETE FROM MAIN_TABLE WHERE N = 4");            // a drama one
    panel().FollowCatalogue();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(shown().join('\n').toStdString(), before.join('\n').toStdString());
    EXPECT_TRUE(shown() == fresh());
}

// Opened by a user who cannot write it, the catalogue gets no log: what another
// program commits shows through a full refresh once the window notices it.
struct ReadOnlyFollow : Follow {
    void SetUp() override {
        if (geteuid() == 0) GTEST_SKIP() << "run without root by ReadOnlyFollowCases";
        readOnly = true;
        Follow::SetUp();
    }
};

TEST_F(ReadOnlyFollow, OthersCommitsShowThroughAFullRefresh) {
    panel().RefreshList();
    ASSERT_GT(model().rowCount(), 0);
    int resets = 0;
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    other->Execute(insertOf(41));
    other->Execute("UPDATE MAIN_TABLE SET RATING = 4, NAME = 'aardvark' WHERE N = 3");
    other->Execute("DELETE FROM MAIN_TABLE WHERE N = 5");
    // The idle check notices the commit by itself.
    ASSERT_TRUE(test::WaitFor([&] { return resets > 0; }));
    EXPECT_FALSE(changelog::Present(conn()));
    EXPECT_EQ(model().RowOfNumber(5), -1);
    EXPECT_GE(model().RowOfNumber(41), 0);
    EXPECT_EQ(shown(), fresh());
}

// On a server catalogue the rows' triggers notify every client of the records a
// statement changed.
struct ServerFollow : Follow {
    void SetUp() override {
        onServer = true;
        Follow::SetUp();
    }
    // Lets the window's idle check run n times.
    void idleChecks(int n) {
        QTimer* check = nullptr;
        for (QTimer* t : panel().findChildren<QTimer*>())
            if (t->interval() == 1000) check = t;
        ASSERT_NE(check, nullptr);
        int ticks = 0;
        const auto c = QObject::connect(check, &QTimer::timeout, [&] { ++ticks; });
        EXPECT_TRUE(test::WaitFor([&] { return ticks >= n; }));
        QObject::disconnect(c);
    }
};

TEST_F(ServerFollow, OthersChangesAppearRowByRowWithinTheIdleCheck) {
    panel().RefreshList();
    ASSERT_GT(model().rowCount(), 0);
    int resets = 0;
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const QString changes[] = {insertOf(41),
                               "UPDATE MAIN_TABLE SET RATING = 4, NAME = 'aardvark' WHERE N = 3",
                               "DELETE FROM MAIN_TABLE WHERE N = 5",
                               "UPDATE MAIN_TABLE SET NAME = 'Zorro' WHERE N IN (7, 8)"};
    for (const QString& change : changes) {
        SCOPED_TRACE(change.toStdString());
        const QStringList before = shown();
        other->Execute(change);
        // The idle check brings it in by itself.
        ASSERT_TRUE(test::WaitFor([&] { return shown() != before; }));
        EXPECT_EQ(shown(), fresh());
    }
    EXPECT_EQ(model().RowOfNumber(5), -1);
    // Its own command is followed as soon as it returns.
    conn().Execute("UPDATE MAIN_TABLE SET NAME = 'aaa first' WHERE N = 9");
    panel().FollowCatalogue();
    EXPECT_EQ(shown(), fresh());
    EXPECT_EQ(resets, 0);
}

TEST_F(ServerFollow, ABurstBeyondTheNoticesIsOneFullRefresh) {
    panel().RefreshList();
    int resets = 0, inserts = 0;
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(&model(), &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    const int before = model().rowCount();
    other->Execute(QString("INSERT INTO MAIN_TABLE (NAME, CATEGORY) SELECT 'burst ' || i, '' "
                           "FROM generate_series(1, %1) AS i")
                       .arg(TPgBackend::kMostNoticeRows + 1));
    ASSERT_TRUE(test::WaitFor([&] { return resets > 0; }));
    EXPECT_EQ(inserts, 0);
    EXPECT_EQ(model().rowCount(), before + TPgBackend::kMostNoticeRows + 1);
    EXPECT_EQ(shown(), fresh());
}

TEST_F(ServerFollow, PasswordItemsSayWhyTheyAreOffAndBackupWritesACatalogueFile) {
    Q_EMIT w->findChild<QMenu*>("SecurityMenu")->aboutToShow();
    for (const char* item : {"SetPassItem", "ClearPassItem"}) {
        const QAction* a = w->findChild<QAction*>(item);
        EXPECT_FALSE(a->isEnabled()) << item;
        EXPECT_TRUE(a->toolTip().contains("server's own user accounts protect it")) << item;
    }
    prompter.answers = {Answer::Yes};
    w->findChild<QAction*>("BackupDBItem")->trigger();
    ASSERT_EQ(prompter.messages.last().text, "Database backup complete.");
    const QString backup = QDir(app->config.DBBackupFolder).filePath(ServerBackupFileName(conn()));
    TDbConnection file;
    file.SetConnectionString(BuildJetConnectionString(backup));
    file.Open();
    EXPECT_EQ(file.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 40);
    EXPECT_EQ(shown(), fresh());
}

TEST_F(ServerFollow, ALostConnectionIsReconnectedByTheIdleCheckWithOneFullRefresh) {
    panel().RefreshList();
    int resets = 0;
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const QVariant pid = conn().ScalarValue("SELECT pg_backend_pid()");
    EXPECT_EQ(other->ScalarValue("SELECT pg_terminate_backend(?)", {pid}).toInt(), 1);
    other->Execute(insertOf(41));
    // The idle check meets the lost connection and connects again by itself; what
    // was missed meanwhile comes as one full refresh.
    ASSERT_TRUE(test::WaitFor([&] { return resets > 0; }));
    idleChecks(2);
    EXPECT_EQ(resets, 2);  // one full refresh: the old rows go, the new ones come
    EXPECT_TRUE(panel().RowsCurrent());
    EXPECT_EQ(shown(), fresh());
    EXPECT_GE(model().RowOfNumber(41), 0);
    EXPECT_NE(conn().ScalarValue("SELECT pg_backend_pid()"), pid);
}

// The window stays idle while the server restarts: its rows stay, marked as not
// current, and it follows again once the server is back.
TEST_F(ServerFollow, AServerRestartKeepsTheRowsAndIsFollowedAfterwards) {
    panel().RefreshList();
    const QStringList before = shown();
    const QString count = QString::number(before.size());
    EXPECT_EQ(panel().StatusText(), count + " item(s)");
    int resets = 0;
    QObject::connect(&model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    other.reset();
    test::PgTestServer* pg = test::PgTestServer::Instance();
    pg->Halt();
    // A restart takes as long as it takes: the window is told whenever it is back.
    const auto resume = qScopeGuard([pg] {
        QString why;
        if (!pg->Resume(&why)) ADD_FAILURE() << why.toStdString();
    });
    ASSERT_TRUE(test::WaitFor([&] { return !panel().RowsCurrent(); }));
    EXPECT_EQ(shown(), before);
    EXPECT_TRUE(panel().StatusText().startsWith(
        "The catalogue server cannot be reached (trying again, next in "))
        << panel().StatusText().toStdString();
    EXPECT_TRUE(
        panel().StatusText().endsWith("the " + count + " item(s) shown may be out of date."));
    // Asked for, a refresh without the server keeps the rows too, and says nothing else.
    panel().RefreshList();
    EXPECT_EQ(shown(), before);
    EXPECT_FALSE(panel().RowsCurrent());
    EXPECT_TRUE(prompter.messages.isEmpty());
    idleChecks(2);
    EXPECT_EQ(resets, 0);

    QString why;
    ASSERT_TRUE(pg->Resume(&why)) << why.toStdString();
    other = std::make_unique<TDbConnection>();
    other->SetConnectionString(connStr);
    other->Open();
    other->Execute(insertOf(41));
    ASSERT_TRUE(test::WaitFor([&] { return model().RowOfNumber(41) >= 0; }, 90000));
    EXPECT_TRUE(panel().RowsCurrent());
    EXPECT_EQ(panel().StatusText(), QString("%1 item(s)").arg(before.size() + 1));
    EXPECT_EQ(resets, 2);
    EXPECT_EQ(shown(), fresh());
    // And row by row from then on.
    other->Execute("UPDATE MAIN_TABLE SET NAME = 'after the restart' WHERE N = 3");
    ASSERT_TRUE(test::WaitFor([&] { return shown() == fresh(); }));
    EXPECT_EQ(resets, 2);
}

TEST(ReadOnlyFollowCases, InAChildWithoutRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "not root: the case runs directly";
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("setpriv",
                {"--reuid=65534", "--regid=65534", "--clear-groups",
                 QCoreApplication::applicationFilePath(), "--gtest_filter=ReadOnlyFollow.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.constData();
}

}  // namespace
