#include <gtest/gtest.h>

#include "catalogue/ChangeLog.h"
#include "catalogue/DataUnit.h"
#include "support/CatalogueFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

struct ChangeLog : CatalogueFixture {
    QString path;
    TDbConnection other;  // another program on the same catalogue

    void SetUp() override {
        CatalogueFixture::SetUp();
        path = newCatalogue();
        patch(path, {"INSERT INTO MAIN_TABLE (NAME, LAST_IMPORTED) VALUES ('a', 1), ('b', 1), "
                     "('c', 0)"});
        ASSERT_TRUE(openConfigured(path));
        other.SetConnectionString("Data Source=" + path);
        other.Open();
    }

    static QList<qint64> sorted(QList<qint64> l) {
        std::sort(l.begin(), l.end());
        return l;
    }
};

// Inserts, updates and deletes another connection commits are noticed through
// data_version and named by the log: each record once, by its last state.
TEST_F(ChangeLog, AnotherConnectionsChangesAreSeen) {
    ASSERT_TRUE(changelog::Present(conn()));
    TChangeFeed feed;
    feed.Reset(conn());
    EXPECT_FALSE(feed.OthersCommitted(conn()));
    other.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('d')");
    other.Execute("UPDATE MAIN_TABLE SET RATING = 5 WHERE N = 1");
    other.Execute("UPDATE MAIN_TABLE SET RATING = 6 WHERE N = 1");
    other.Execute("UPDATE MAIN_TABLE SET RATING = 6 WHERE N = 2");
    other.Execute("DELETE FROM MAIN_TABLE WHERE N = 2");
    EXPECT_TRUE(feed.OthersCommitted(conn()));
    EXPECT_FALSE(feed.OthersCommitted(conn()));
    const TCatalogueChanges c = feed.Read(conn());
    EXPECT_FALSE(c.Everything);
    EXPECT_EQ(sorted(c.Changed), (QList<qint64>{1, 4}));
    EXPECT_EQ(c.Removed, (QList<qint64>{2}));
    EXPECT_TRUE(feed.Read(conn()).Empty());
    // This connection's own writes are in the log too.
    conn().Execute("UPDATE MAIN_TABLE SET NAME = 'x' WHERE N = 3");
    EXPECT_EQ(feed.Read(conn()).Changed, (QList<qint64>{3}));
}

// When the log cannot say what changed, the answer is "everything".
TEST_F(ChangeLog, FallsBackToEverything) {
    const struct {
        const char* name;
        QStringList statements;  // run by the other connection after the feed's reset
    } cases[] = {
        {"pruned past the last read",
         {"UPDATE MAIN_TABLE SET RATING = 1", "UPDATE MAIN_TABLE SET RATING = 2",
          "DELETE FROM PELLMORA_CHANGES WHERE SEQ < (SELECT max(SEQ) FROM PELLMORA_CHANGES)"}},
        {"log dropped by an older copy", {"DROP TABLE PELLMORA_CHANGES"}},
        {"whole-catalogue mark", {"INSERT INTO PELLMORA_CHANGES (N, KIND) VALUES (0, 0)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(changelog::Ensure(conn()));
        TChangeFeed feed;
        feed.Reset(conn());
        for (const QString& s : c.statements) other.Execute(s);
        EXPECT_TRUE(feed.Read(conn()).Everything);
    }
}

// Clearing the import marks logs a few cleared rows one by one; clearing many
// writes one "everything" mark, and the pause it takes is never left behind.
TEST_F(ChangeLog, ClearingImportMarksLogsRowsOrOneMark) {
    TChangeFeed feed;
    feed.Reset(conn());
    ASSERT_TRUE(dm().ClearLastImported());
    TCatalogueChanges c = feed.Read(conn());
    EXPECT_FALSE(c.Everything);
    EXPECT_EQ(sorted(c.Changed), (QList<qint64>{1, 2}));

    other.Execute(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 2500) "
        "INSERT INTO MAIN_TABLE (NAME, LAST_IMPORTED) SELECT 'n' || i, 1 FROM k");
    feed.Reset(conn());
    const qint64 before = changelog::Position(conn());
    ASSERT_TRUE(dm().ClearLastImported());
    EXPECT_EQ(changelog::Position(conn()), before + 1);
    EXPECT_TRUE(feed.Read(conn()).Everything);
    other.Execute("UPDATE MAIN_TABLE SET RATING = 3 WHERE N = 3");
    EXPECT_EQ(feed.Read(conn()).Changed, (QList<qint64>{3}));
}

}  // namespace
