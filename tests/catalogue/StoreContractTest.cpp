// What every catalogue engine's store promises, one table of cases per operation,
// run on a catalogue file and on a catalogue server alike.
#include <gtest/gtest.h>

#include <algorithm>

#include "catalogue/DataUnit.h"
#include "catalogue/Store.h"
#include "support/EngineFixture.h"

using namespace pellmora;
using pellmora::test::Engine;
using pellmora::test::EngineFixture;

namespace {

// Fixture that gives each test a catalogue holding four records. The numbers of those records are
// kept in alpha to delta, so cases can name records without knowing which numbers the engine
// assigned.
struct StoreContract : EngineFixture {
    // Record numbers of the fixture's four records.
    qint64 alpha = 0, beta = 0, gamma = 0, delta = 0;

    // The catalogue is opened before the raw inserts. The catalogue tables are reopened after
    // them, before any test reads through the store.
    void SetUp() override {
        EngineFixture::SetUp();
        PELLMORA_SKIP_WITHOUT_ENGINE();
        ASSERT_TRUE(openCatalogue());
        // Genres, ratings and phantom flags are chosen so that filters split the set. Records
        // alpha and gamma are genre 1 and not phantoms; beta and delta are phantoms. Only alpha
        // and gamma carry tags.
        alpha = add("Alpha", "Drama", 1, 3, 0, "Drama\r\n");
        beta = add("Beta", "Drama", 2, 0, 1, QString());
        gamma = add("Gamma", "Art", 1, 5, 0, "Drama\r\nWar\r\n");
        delta = add("Delta", "Comedy", 0, 0, 1, QString());
        ASSERT_TRUE(dm().ReopenCatalogueTables());
    }
    TCatalogueStore& store() { return dm().Store(); }
    // Inserts through the bare connection, bypassing the store, with a fixed FILESIZE. The largest
    // N is taken as the new record's number.
    qint64 add(const QString& name, const QVariant& category, int genre, int rating, int phantom,
               const QVariant& tags) {
        conn().Execute(
            "INSERT INTO MAIN_TABLE (NAME, CATEGORY, GENRE_ID, RATING, PHANTOM, TAGS, "
            "FILESIZE) VALUES (?, ?, ?, ?, ?, ?, '1000')",
            {name, category, genre, rating, phantom, tags});
        return conn().ScalarValue("SELECT max(N) FROM MAIN_TABLE").toLongLong();
    }
    // Reads a value straight from the table, bypassing the store, so that store writes can be
    // checked independently. The column name is pasted into the SQL.
    QString column(qint64 n, const QString& c) {
        return conn().ScalarValue("SELECT " + c + " FROM MAIN_TABLE WHERE N = ?", {n}).toString();
    }
    // Collects N in the order ListRows visits the rows. The visitor returns true so that the walk
    // continues to the end.
    QList<qint64> numbersOf(const TRowFilter& f) {
        QList<qint64> out;
        store().ListRows({"N", "NAME"}, f, [&](const TStoreRow& r) {
            out << r.Int(0);
            return true;
        });
        return out;
    }
};

// A file allows a password and file backup, while a server has versioned rows. ROW_VERSION is not
// offered as a record column, even though Read still reports a version on a server.
TEST_P(StoreContract, CapabilitiesFollowTheEngine) {
    const TStoreCapabilities c = store().Capabilities();
    EXPECT_EQ(c.passwordPossible, !server());
    EXPECT_EQ(c.fileBackup, !server());
    EXPECT_EQ(c.versionedRows, server());
    const QStringList columns = store().RecordColumns();
    EXPECT_EQ(columns.first(), "N");
    EXPECT_TRUE(columns.contains("LEADIN_TEXT_MIME"));
    EXPECT_FALSE(columns.contains("ROW_VERSION"));
}

TEST_P(StoreContract, ReadGivesTheColumnsAskedFor) {
    struct Case {
        const char* what;
        QStringList columns;
        const char* column;
        QString expected;
    };
    // ADAPTIVE_CRC is never set by add, so -1 must come from the table's default. A lower-case
    // request is answered under the upper-case name. An empty column list reads every column.
    const QList<Case> cases = {
        {"one text", {"NAME"}, "NAME", "Alpha"},
        {"a number", {"RATING", "NAME"}, "RATING", "3"},
        {"a template default", {"ADAPTIVE_CRC"}, "ADAPTIVE_CRC", "-1"},
        {"any letter case", {"category"}, "CATEGORY", "Drama"},
        {"every column", {}, "TAGS", "Drama\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<TRecord> r = store().Read(alpha, c.columns);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Number(), alpha);
        EXPECT_EQ(r->Text(c.column), c.expected);
        EXPECT_EQ(r->Version().has_value(), server());
    }
    // A number past the last record yields no record. A column that was not requested reads as
    // empty text rather than failing.
    EXPECT_FALSE(store().Read(delta + 100, {"NAME"}));
    EXPECT_TRUE(store().Read(beta, {}).value().Flag("PHANTOM"));
    EXPECT_EQ(store().Read(delta, {"NAME"})->Text("CATEGORY"), "");  // not read
}

TEST_P(StoreContract, StoreWritesThePatchAndStampsTheRow) {
    struct Case {
        const char* column;
        QVariant value;
        QString expected;
    };
    // The 5000-character NOTES value checks that long text survives the round trip.
    const QList<Case> cases = {
        {"NAME", "Alpha II", "Alpha II"},
        {"RATING", 4, "4"},
        {"PHANTOM", 1, "1"},
        {"HDD_FULLNAME", "/films/a.avi", "/films/a.avi"},
        {"NOTES", QString(5000, 'n'), QString(5000, 'n')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        // LU_DATE is cleared before each store, so a non-empty value afterwards proves that this
        // Store stamped the row.
        conn().Execute("UPDATE MAIN_TABLE SET LU_DATE = NULL WHERE N = ?", {gamma});
        TRecordPatch p;
        p.number = gamma;
        p.Set(c.column, c.value);
        EXPECT_EQ(store().Store(p), TStoreResult::Stored);
        EXPECT_EQ(column(gamma, c.column), c.expected);
        EXPECT_FALSE(column(gamma, "LU_DATE").isEmpty());
        EXPECT_EQ(column(gamma, "CATEGORY"), "Art");  // the other columns stay
        EXPECT_EQ(column(alpha, "NAME"), "Alpha");    // and the other records
    }
    // Storing to a number that holds no record reports Gone instead of inserting a row.
    TRecordPatch gone;
    gone.number = delta + 100;
    gone.Set("NAME", "x");
    EXPECT_EQ(store().Store(gone), TStoreResult::Gone);
}

// The version is read first and the row is then changed outside the store. On a server, the stale
// version must make Store refuse, leaving NAME untouched while the other change stays.
TEST_P(StoreContract, StoreChecksTheVersionReadWhereRowsHaveOne) {
    const std::optional<TRecord> read = store().Read(beta, {"NAME"});
    ASSERT_TRUE(read);
    // Another client changes the record after it was read.
    patch(QStringList{QString("UPDATE MAIN_TABLE SET NOTES = 'theirs' WHERE N = %1").arg(beta)});
    TRecordPatch p;
    p.number = beta;
    p.versionRead = read->Version();
    p.Set("NAME", "Mine");
    // A file keeps no versions: the last store wins there.
    EXPECT_EQ(store().Store(p), server() ? TStoreResult::Changed : TStoreResult::Stored);
    EXPECT_EQ(column(beta, "NAME"), server() ? "Beta" : "Mine");
    EXPECT_EQ(column(beta, "NOTES"), "theirs");
    // Re-reading takes the current version, so the same patch succeeds on both engines.
    p.versionRead = store().Read(beta, {"NAME"})->Version();
    EXPECT_EQ(store().Store(p), TStoreResult::Stored);
    EXPECT_EQ(column(beta, "NAME"), "Mine");
}

TEST_P(StoreContract, ListRowsAndCountCoverTheFilter) {
    struct Case {
        const char* what;
        TRowFilter filter;
        QList<qint64> expected;
    };
    // The numbers are given out of order, with alpha twice and one absent number. The expected
    // result is alpha then delta: record order, each once, the absent number dropped.
    TRowFilter some;
    some.numbers = QList<qint64>{delta, alpha, delta + 100, alpha};
    TRowFilter somePhantoms = TRowFilter().Where("PHANTOM", 1);
    // The number list and the column condition combine. Of alpha and delta, only delta is a
    // phantom, so only delta remains.
    somePhantoms.numbers = QList<qint64>{alpha, delta};
    TRowFilter many;
    many.numbers = QList<qint64>();
    // The case expects all four records, so it relies on their numbers lying below 1200.
    for (qint64 n = 0; n < 1200; ++n) many.numbers->append(n);
    const QList<Case> cases = {
        {"all", TRowFilter(), {alpha, beta, gamma, delta}},
        {"without phantoms", TRowFilter::WithoutPhantoms(), {alpha, gamma}},
        {"two columns", TRowFilter().Where("GENRE_ID", 1).Where("RATING", 5), {gamma}},
        {"numbers, each once, in order", some, {alpha, delta}},
        {"numbers and a column", somePhantoms, {delta}},
        {"more numbers than one statement binds", many, {alpha, beta, gamma, delta}},
        {"none", TRowFilter().Where("NAME", "Omega"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(numbersOf(c.filter), c.expected);
        // Count must agree with the rows ListRows visits, for every filter.
        EXPECT_EQ(store().Count(c.filter), c.expected.size());
    }
    // A visit that says stop ends the walk.
    int seen = 0;
    // The first visit returns true with seen at 1, and the second returns false with seen at 2.
    // ListRows then reports false and makes no third visit.
    EXPECT_FALSE(store().ListRows({"N"}, {}, [&](const TStoreRow&) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);
    // Column names of another shape never reach the engine.
    EXPECT_THROW(store().Count(TRowFilter().Where("N = N OR 1", 1)), EDbError);
    EXPECT_THROW(store().CountBy("NAME; DROP TABLE MAIN_TABLE", {}, false), EDbError);
}

TEST_P(StoreContract, CountsByColumnAndByGenre) {
    using Groups = QList<QPair<QString, qint64>>;
    struct Case {
        const char* column;
        TRowFilter filter;
        bool descending;
        Groups expected;
    };
    // Groups are keyed by the column's text. Without phantoms, beta (Drama) and delta (Comedy)
    // drop out, leaving Art 1 and Drama 1. By RATING descending, beta and delta share 0, so that
    // group counts 2 and comes last.
    const QList<Case> cases = {
        {"CATEGORY", TRowFilter(), false, {{"Art", 1}, {"Comedy", 1}, {"Drama", 2}}},
        {"CATEGORY", TRowFilter::WithoutPhantoms(), false, {{"Art", 1}, {"Drama", 1}}},
        {"RATING", TRowFilter(), true, {{"5", 1}, {"3", 1}, {"0", 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(store().CountBy(c.column, c.filter, c.descending), c.expected);
    }
    // Genre 1 holds alpha and gamma, the only genre with two records, and is expected first. Both
    // records are non-phantoms, so it stays at 2 without phantoms.
    const QString first = *store().GenreName(1);
    const Groups genres = store().CountByGenre({});
    ASSERT_GE(genres.size(), 2);
    EXPECT_EQ(genres[0], qMakePair(first, qint64(2)));
    EXPECT_EQ(store().CountByGenre(TRowFilter::WithoutPhantoms()).value(0),
              qMakePair(first, qint64(2)));
    // An unknown genre number gives no name.
    EXPECT_FALSE(store().GenreName(987654));
    const QList<QPair<QString, int>> all = store().Genres();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all[0].second, 0);  // by number: the no-genre entry first
    EXPECT_TRUE(all.contains(qMakePair(first, 1)));
    const QList<QPair<QString, int>> discs = store().DiscTypes();
    // Every row of CD_TYPE_TABLE is listed, in non-decreasing number order.
    EXPECT_EQ(discs.size(), conn().ScalarValue("SELECT count(*) FROM CD_TYPE_TABLE").toInt());
    EXPECT_TRUE(std::is_sorted(discs.begin(), discs.end(),
                               [](const auto& a, const auto& b) { return a.second < b.second; }));
}

TEST_P(StoreContract, CategoriesCarriedAndNot) {
    struct Case {
        const char* what;
        QStringList asked;
        QStringList notCarried;
    };
    // Matching is case-sensitive, so "drama" is not carried. The duplicate "Horror" is reported
    // once and the empty name not at all. Results are sorted before comparing because no order is
    // required.
    const QList<Case> cases = {
        {"all carried", {"Drama", "Art"}, {}},
        {"exact spelling", {"drama", "Drama", "Horror", "Horror", ""}, {"Horror", "drama"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList got = store().CategoriesNotCarried(c.asked);
        got.sort();
        EXPECT_EQ(got, c.notCarried);
    }
    // Alpha and beta both give Drama once, and the absent number contributes nothing.
    QStringList of = store().CategoriesOf({alpha, beta, delta, delta + 100});
    of.sort();
    EXPECT_EQ(of, (QStringList{"Comedy", "Drama"}));
}

TEST_P(StoreContract, TransactionsCommitNestAndUndo) {
    // ASSERT_EQ inside the lambda returns only from the lambda, not from the test.
    const auto rename = [&](qint64 n, const QString& name) {
        TRecordPatch p;
        p.number = n;
        p.Set("NAME", name);
        ASSERT_EQ(store().Store(p), TStoreResult::Stored);
    };
    {
        // The inner rollback undoes only beta's rename. Gamma's inner commit takes effect once the
        // outer transaction commits.
        TCatalogueStore::Transaction outer(store());
        rename(alpha, "A1");
        {
            TCatalogueStore::Transaction inner(store());
            rename(beta, "B1");
            inner.Rollback();
        }
        {
            TCatalogueStore::Transaction inner(store());
            rename(gamma, "G1");
            inner.Commit();
        }
        outer.Commit();
    }
    EXPECT_EQ(column(alpha, "NAME"), "A1");
    EXPECT_EQ(column(beta, "NAME"), "Beta");
    EXPECT_EQ(column(gamma, "NAME"), "G1");
    {
        // Leaving the scope without Commit undoes both the rename and the delete, so four records
        // remain.
        TCatalogueStore::Transaction dropped(store());
        rename(delta, "D1");
        EXPECT_TRUE(store().Delete(alpha));
    }  // never committed
    EXPECT_EQ(column(delta, "NAME"), "Delta");
    EXPECT_EQ(store().Count(), 4);
    // Delete reports true only when a record was actually removed.
    EXPECT_TRUE(store().Delete(alpha));
    EXPECT_FALSE(store().Delete(alpha));
    EXPECT_EQ(store().Count(), 3);
}

TEST_P(StoreContract, RewriteColumnWritesOnlyWhatChanges) {
    // LU_DATE is cleared everywhere, so afterwards only rows that were really rewritten carry a
    // stamp.
    conn().Execute("UPDATE MAIN_TABLE SET LU_DATE = NULL");
    // Returning nullopt leaves gamma untouched. The absent number is skipped, and delta is not
    // listed at all. Beta's NULL tags reach the function as empty text, giving "New\r\n".
    store().RewriteColumn("TAGS", {alpha, beta, delta + 100, gamma},
                          [](const QString& tags) -> std::optional<QString> {
                              if (tags.contains("War")) return std::nullopt;
                              return tags + "New\r\n";
                          });
    EXPECT_EQ(column(alpha, "TAGS"), "Drama\r\nNew\r\n");
    EXPECT_EQ(column(beta, "TAGS"), "New\r\n");
    EXPECT_EQ(column(gamma, "TAGS"), "Drama\r\nWar\r\n");
    EXPECT_FALSE(column(alpha, "LU_DATE").isEmpty());
    EXPECT_TRUE(column(gamma, "LU_DATE").isEmpty());
    EXPECT_TRUE(column(delta, "LU_DATE").isEmpty());
}

TEST_P(StoreContract, TagsAndAliasesKeepTheirRows) {
    struct TagCase {
        TTagRow saved;
        int rows;
    };
    // The row count goes 1, 2, 2, 3: saving "Drama" again replaces its row, while "drama" adds a
    // new one.
    const QList<TagCase> tags = {
        {{"Drama", "Sad", 3}, 1},
        {{"Action", "", 0}, 2},
        {{"Drama", "Tears", 5}, 2},  // the same name replaces
        {{"drama", "", 1}, 3},       // names match exactly
    };
    for (const TagCase& c : tags) {
        store().SaveTag(c.saved);
        EXPECT_EQ(store().Tags().size(), c.rows);
    }
    // The replaced row carries the later description and image.
    EXPECT_EQ(store().Tags()[0].description, "Tears");
    EXPECT_EQ(store().Tags()[0].image, 5);
    // A second delete of the same name finds nothing. The count falls to 2 because "drama" is a
    // different name.
    EXPECT_TRUE(store().DeleteTag("Drama"));
    EXPECT_FALSE(store().DeleteTag("Drama"));
    EXPECT_EQ(store().Tags().size(), 2);

    // The number is left empty, so each alias is added as a new row.
    EXPECT_TRUE(store().SaveAlias({{}, "Films", "/films", "*.avi", true}));
    EXPECT_TRUE(store().SaveAlias({{}, "Clips", "/clips", "*.*", false}));
    QList<TAliasRow> aliases = store().Aliases();
    ASSERT_EQ(aliases.size(), 2);
    EXPECT_EQ(aliases[0].name, "Films");
    EXPECT_TRUE(aliases[0].subfolders);
    EXPECT_FALSE(aliases[1].subfolders);
    TAliasRow changed = aliases[1];
    changed.mask = "*.mkv";
    // Saving with an existing number changes that alias in place.
    EXPECT_TRUE(store().SaveAlias(changed));
    EXPECT_EQ(store().Aliases()[1].mask, "*.mkv");
    EXPECT_TRUE(store().RemoveAlias(aliases[0].number));
    EXPECT_FALSE(store().RemoveAlias(aliases[0].number));
    changed.number = aliases[0].number;
    // Saving under a removed alias's number fails rather than re-adding it, so one alias remains.
    EXPECT_FALSE(store().SaveAlias(changed));  // gone
    EXPECT_EQ(store().Aliases().size(), 1);
}

// Every test runs once per engine, and EngineName labels the instances.
INSTANTIATE_TEST_SUITE_P(Engines, StoreContract, ::testing::Values(Engine::File, Engine::Server),
                         pellmora::test::EngineName);

}  // namespace
