// The catalogue on a database server: what only a server has to do.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDirIterator>
#include <QProcess>
#include <QThread>
#include <functional>
#include <random>
#include <thread>

#include "catalogue/BackupRestore.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/CatalogueStorage.h"
#include "catalogue/ChangeLog.h"
#include "catalogue/DBSelectLogic.h"
#include "catalogue/DataUnit.h"
#include "catalogue/PasswordItems.h"
#include "catalogue/PgEngine.h"
#include "catalogue/ServerBackup.h"
#include "support/EngineFixture.h"
#include "support/WaitFor.h"

using namespace pellmora;
using pellmora::test::Engine;
using pellmora::test::EngineFixture;
using pellmora::test::PgTestServer;

namespace {

// Base set-up runs before the skip check. pg() returns the shared PgTestServer instance that the
// tests use to create databases and run admin statements.
struct ServerEngine : EngineFixture {
    void SetUp() override {
        EngineFixture::SetUp();
        PELLMORA_SKIP_WITHOUT_ENGINE();
    }
    PgTestServer& pg() { return *PgTestServer::Instance(); }
};

// Two threads open the same empty database at once, and each must succeed and insert its row.
// Afterwards there are both rows and a single VERSION_TABLE row, so set-up ran once; genre 24
// shows the lookup rows were seeded. Last, each table's column names are compared with those of a
// new catalogue file.
TEST_P(ServerEngine, AnEmptyDatabaseBecomesACatalogueOnceWhenTwoClientsStartAtOnce) {
    // Both open the empty database at the same moment; one sets it up, the other waits.
    QString errors[2];
    std::thread clients[2];
    for (int i = 0; i < 2; ++i)
        clients[i] = std::thread([&, i] {
            try {
                TDbConnection c;
                c.SetConnectionString(connStr);
                c.Open();
                c.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES (?)",
                          {QString("client %1").arg(i)});
            } catch (const EDbError& e) {
                errors[i] = e.text();
            }
        });
    for (auto& t : clients) t.join();
    // An empty string compared through toStdString prints any error message when the check fails.
    EXPECT_EQ(errors[0].toStdString(), "");
    EXPECT_EQ(errors[1].toStdString(), "");

    ASSERT_TRUE(openCatalogue());
    EXPECT_EQ(dm().ReadCatalogueVersion(), kCatalogueVersion);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 2);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM VERSION_TABLE").toInt(), 1);
    EXPECT_EQ(conn().ScalarValue("SELECT GENRE_STR FROM GENRE_TABLE WHERE N_GENRE = 24"),
              QVariant("Science Fiction"));
    // The same tables and columns as a catalogue file.
    TDbConnection file;
    file.SetConnectionString(newCatalogueOf(Engine::File, "Columns.pmc"));
    file.Open();
    for (const char* table : {"MAIN_TABLE", "GENRE_TABLE", "CD_TYPE_TABLE", "TAGS_TABLE",
                              "ALIAS_TABLE", "VERSION_TABLE"}) {
        TDbTable onFile(file, table, true), onServer(conn(), table, true);
        onFile.Open();
        onServer.Open();
        // Field names must match in order, not only as a set.
        EXPECT_EQ(onServer.FieldNames(), onFile.FieldNames()) << table;
    }
}

// A database holding a foreign table must be refused with its name in upper case. The connection
// must be left closed, and no catalogue tables may be created in it.
TEST_P(ServerEngine, ADatabaseWithOtherTablesIsRefusedAndLeftAlone) {
    const QString db = pg().CreateDatabase();
    ASSERT_TRUE(pg().Admin(db, "CREATE TABLE invoices (id int)"));
    TDbConnection c;
    c.SetConnectionString(pg().ConnectionString(db));
    try {
        c.Open();
        FAIL() << "opened a database that is not a catalogue";
    } catch (const EDbError& e) {
        EXPECT_TRUE(e.text().contains("holds other tables (INVOICES)")) << e.text().toStdString();
    }
    EXPECT_FALSE(c.Connected());
    // Nothing of a catalogue was left in it.
    QString why;
    // Admin returns false when the statement fails; the failing query shows main_table was never
    // created. The reason in why is not checked.
    EXPECT_FALSE(pg().Admin(db, "SELECT 1 FROM main_table", &why));
}

TEST_P(ServerEngine, AServerThatIsNotThereFailsWithAClearMessage) {
    // FreePort gives a port with nothing listening, and 0 means none was found.
    const int port = PgTestServer::FreePort();
    ASSERT_NE(port, 0);
    TDbConnection c;
    c.SetConnectionString(
        QString("provider=postgresql;Host=127.0.0.1;Port=%1;Database=films;User ID=anna")
            .arg(port));
    try {
        c.Open();
        FAIL() << "connected to nothing";
    } catch (const EDbError& e) {
        EXPECT_TRUE(e.text().startsWith(
            QString("Cannot connect to the catalogue server 127.0.0.1:%1/films:").arg(port)))
            << e.text().toStdString();
    }
    EXPECT_FALSE(c.Connected());
}

// The odd text holds quotes, a semicolon, a comment marker, ? and $1 placeholders and the word
// True. It must be bound as a value, so the other connection reads it back unchanged, along with a
// blob holding NUL and 0xff. The lowercase LIKE 'o''brien%' matching one row shows LIKE ignores
// case on the server.
TEST_P(ServerEngine, TwoConnectionsSeeEachOthersCommitsAndValuesAreBound) {
    ASSERT_TRUE(openCatalogue());
    TDbConnection other;
    other.SetConnectionString(connStr);
    other.Open();
    // Text that would break a statement it was pasted into arrives as it is.
    const QString odd = "O'Brien \"x\"; DROP TABLE MAIN_TABLE; -- ? $1 True";
    ASSERT_TRUE(dm().ReopenCatalogueTables());
    dm().MainTable.Append();
    dm().MainTable.FieldByName("NAME").SetAsString(odd);
    dm().MainTable.FieldByName("IMG01_MIME").SetAsBlob(QByteArray("\0\x01\xff", 3));
    dm().MainTable.Post();
    // N is assigned by the server on Post and read back here to find the row from the other
    // connection.
    const qint64 n = dm().MainTable.FieldByName("N").AsLargeInt();
    EXPECT_EQ(other.ScalarValue("SELECT NAME FROM MAIN_TABLE WHERE N = ?", {n}).toString(), odd);
    EXPECT_EQ(other.ScalarValue("SELECT IMG01_MIME FROM MAIN_TABLE WHERE N = ?", {n}).toByteArray(),
              QByteArray("\0\x01\xff", 3));
    EXPECT_EQ(
        other.ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE NAME LIKE 'o''brien%'").toInt(),
        1);

    // A transaction of the other is not seen until it commits.
    other.BeginTransaction();
    other.Execute("UPDATE MAIN_TABLE SET RATING = 5 WHERE N = ?", {n});
    // The other connection's update is still uncommitted, so this connection sees RATING 0 until
    // Commit.
    EXPECT_EQ(conn().ScalarValue("SELECT RATING FROM MAIN_TABLE WHERE N = ?", {n}).toInt(), 0);
    other.Commit();
    EXPECT_EQ(conn().ScalarValue("SELECT RATING FROM MAIN_TABLE WHERE N = ?", {n}).toInt(), 5);

    // A walk streams in batches while the connection keeps answering other statements.
    conn().Execute(
        "INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME) SELECT 'film ' || g, 1, "
        "'/films/' || g || '.mkv' FROM generate_series(1, 4500) AS g");
    qint64 seen = 0;
    TDbCursor walk(conn(), "SELECT N, HDD_FULLNAME FROM MAIN_TABLE WHERE ISON_HDD = ? ORDER BY N",
                   {true});
    qint64 previous = 0;
    int wrong = 0;
    while (walk.Next()) {
        ++seen;
        if (seen == 2500) {
            EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 4501);
        }
        // Rows read ahead for that statement come back whole and in order.
        if (walk.Int(0) <= previous || walk.Text(1) != QString("/films/%1.mkv").arg(seen) ||
            walk.Value(0).toLongLong() != walk.Int(0))
            ++wrong;
        previous = walk.Int(0);
    }
    EXPECT_EQ(seen, 4500);
    EXPECT_EQ(wrong, 0);

    // A walk that outlives its connection ends instead of reading a closed one.
    auto early = std::make_unique<TDbCursor>(conn(), "SELECT N FROM MAIN_TABLE ORDER BY N");
    ASSERT_TRUE(early->Next());
    conn().Close();
    int more = 0;
    while (early->Next()) ++more;
    EXPECT_LT(more, 2000);  // what the batch read before held, no more
    early.reset();
}

TEST_P(ServerEngine, ATypedPasswordIsUsedButNeverKept) {
    TDbConnection c;
    c.SetConnectionString(connStr + ";Password=secret;sslmode=disable");
    // The server's trust authentication accepts any password, so Open succeeds whatever is typed.
    c.Open();  // trust authentication ignores it
    // The password is used for Open but removed from the stored connection string and every
    // property. AlterDatabasePassword is refused on a server.
    EXPECT_FALSE(c.ConnectionString().contains("secret"));
    EXPECT_FALSE(c.ConnectionString().contains("Password"));
    for (const auto& [key, value] : c.Properties()) EXPECT_NE(value, "secret") << key.toStdString();
    EXPECT_TRUE(c.IsServer());
    EXPECT_THROW(c.AlterDatabasePassword(QString("new"), std::nullopt), EDbError);
}

// A password added to the configured string opens the catalogue but is kept out of config.ConnStr,
// which still names the database. The saved configuration and every file written under the
// program's folder must lack it. Exactly one file must be in the backup folder.
TEST_P(ServerEngine, APasswordTypedIntoTheConfigurationServesTheRunOnly) {
    connStr += ";Password=s3cret";  // trust authentication lets it in all the same
    ASSERT_TRUE(openCatalogue());
    EXPECT_FALSE(app->config.ConnStr.contains("s3cret"));
    EXPECT_TRUE(app->config.ConnStr.contains("Database=catalogue_"));
    ASSERT_TRUE(app->config.Save());
    // A backup is a file of the catalogue's records: the password stays out of it too.
    prompter.answers = {Answer::Yes};
    BackupDatabase(app->config, dm(), prompter);
    // The first message is the backup's question and the second its completion notice.
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages[1].text, "Database backup complete.");
    QDirIterator files(program.path(), QDir::Files, QDirIterator::Subdirectories);
    int backups = 0;
    while (files.hasNext()) {
        const QString f = files.next();
        // Template files are left out of both the count and the check.
        if (f.endsWith(".pmc.template")) continue;
        // A file counts as a backup when its path lies inside the backup folder.
        backups += f.startsWith(app->config.DBBackupFolder) ? 1 : 0;
        EXPECT_FALSE(test::readFile(f).contains("s3cret")) << f.toStdString();
    }
    EXPECT_EQ(backups, 1);
    // A file backup cannot replace a server catalogue: restore says so and changes nothing.
    prompter.messages.clear();
    // Restoring a file backup onto a server catalogue shows exactly one message saying nothing was
    // changed.
    EXPECT_TRUE(RestoreDatabase(app->config, dm(), app->lifecycle, prompter));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains("nothing was changed"));
    prompter.messages.clear();
    // The catalogue password commands say why they do nothing here.
    EXPECT_EQ(SetPasswordFromDialog(app->lifecycle, prompter, "new"),
              TCatalogueLifecycle::SetPasswordOnServer);
    ClearCataloguePassword(app->lifecycle, prompter);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].text.contains("server's own user accounts protect it"));
    EXPECT_TRUE(conn().Connected());
}

// The cases cover a set-up catalogue, a database that does not exist, an empty database, one with
// a foreign table, and a file's connection string. For each, TestServer must show exactly one
// message starting with the expected text. Strings the logic treats as a server's must form a
// complete choice. The advanced view shows them whole and the simple view shows an empty field.
// Apply must store them in config.ConnStr unchanged.
TEST_P(ServerEngine, TheSelectionDialogTestsAServerAndTakesItsConnectionString) {
    const QString other = pg().CreateDatabase();
    ASSERT_TRUE(pg().Admin(other, "CREATE TABLE invoices (id int)"));
    // QString::replace edits used in place. Renaming its "catalogue_" database to "nothing_" gives
    // a database that was never created, for the "Can't connect" case.
    QString used = pg().ConnectionString(pg().CreateDatabase());
    patch({});  // opening it once sets the catalogue up
    const struct {
        QString connStr;
        const char* says;
    } cases[] = {
        {connStr, "Connected. The database holds a catalogue of version x6."},
        {used.replace("catalogue_", "nothing_"), "Can't connect:"},
        {pg().ConnectionString(pg().CreateDatabase()),
         "Connected. The database is empty: a new catalogue is set up in it when it is used."},
        {pg().ConnectionString(other),
         "Connected, but the database holds other tables (INVOICES) and can't be used"},
        {"Data Source=/films/Films.pmc", "Type a connection string of a PostgreSQL server"},
    };
    for (const auto& c : cases) {
        TDBSelectLogic logic(program.paths(), app->config, app->lifecycle, prompter, 1);
        logic.SetAdvanced(true);
        logic.SetWorkingConnStr(c.connStr);
        logic.SetChoice(TDBSelectLogic::ExistingCatalogue);
        prompter.messages.clear();
        logic.TestServer();
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_TRUE(prompter.messages[0].text.startsWith(c.says))
            << prompter.messages[0].text.toStdString();
        // Only server strings go on to the completeness and Apply checks.
        if (!logic.WorkingIsServer()) continue;
        // A server's string is a complete choice, shown whole as the connection string and
        // never as a file name.
        EXPECT_TRUE(logic.ChoiceComplete());
        EXPECT_EQ(logic.ExistingField(), c.connStr);
        logic.SetAdvanced(false);
        EXPECT_EQ(logic.ExistingField(), "");
        EXPECT_TRUE(logic.ChoiceComplete());
        EXPECT_EQ(logic.Apply(), TDBSelectLogic::Applied);
        EXPECT_EQ(app->config.ConnStr, c.connStr);
    }
    // No set-up, no change: the other tables are still alone.
    QString why;
    // Testing the foreign database must have created nothing in it.
    EXPECT_FALSE(pg().Admin(other, "SELECT 1 FROM main_table", &why));
}

// The admin session on "postgres" ends every other session on this database, excluding itself
// through pg_backend_pid. The next cached statement must fail once with the lost-connection
// message. The one after it must reconnect and succeed, so both "before" and "after" are stored.
TEST_P(ServerEngine, ALostConnectionFailsOnceClearlyAndTheNextStatementReconnects) {
    TDbConnection c;
    c.SetConnectionString(connStr);
    c.Open();
    c.ExecuteCached("INSERT INTO MAIN_TABLE (NAME) VALUES (?)", {QString("before")});
    const QString db = c.ScalarValue("SELECT current_database()").toString();
    // The server ends the session, as a restart or a dropped network would.
    ASSERT_TRUE(pg().Admin("postgres",
                           "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE datname = '" +
                               db + "' AND pid <> pg_backend_pid()"));
    try {
        c.ExecuteCached("INSERT INTO MAIN_TABLE (NAME) VALUES (?)", {QString("lost")});
        ADD_FAILURE() << "wrote through a lost connection";
    } catch (const EDbError& e) {
        EXPECT_TRUE(e.text().contains("The connection to the catalogue server 127.0.0.1:"))
            << e.text().toStdString();
    }
    c.ExecuteCached("INSERT INTO MAIN_TABLE (NAME) VALUES (?)", {QString("after")});
    EXPECT_EQ(
        c.ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE NAME IN ('before', 'after')").toInt(),
        2);
}

TEST_P(ServerEngine, AServerThatWantsAPasswordGetsOneFromPromptOrEnvironment) {
    // Without a password the anna login must fail with kDbAuthFailed, not some other error.
    const QString asAnna = connStr.replace("User ID=pellmora", "User ID=anna");
    TDbConnection c;
    c.SetConnectionString(asAnna);
    try {
        c.Open();
        FAIL() << "opened without a password";
    } catch (const EDbError& e) {
        EXPECT_EQ(e.code(), kDbAuthFailed) << e.text().toStdString();
    }
    // The prompt's answer, as the catalogue's password, opens it and is kept for the run.
    prompter.passwords.push_back(PasswordAnswer{PasswordAnswer::Ok, PgTestServer::kPassword});
    connStr = asAnna;
    ASSERT_TRUE(openCatalogue());
    EXPECT_FALSE(app->config.ConnStr.contains(PgTestServer::kPassword));
    // The engine takes the password under each of its item names.
    for (const QString& item : PasswordItemNames()) {
        TDbConnection typed;
        typed.SetConnectionString(asAnna + ";" + item + "=" + PgTestServer::kPassword);
        EXPECT_NO_THROW(typed.Open()) << item.toStdString();
        EXPECT_FALSE(StorableConnectionString(asAnna + ";" + item + "=" + PgTestServer::kPassword)
                         .contains(PgTestServer::kPassword));
    }
    // libpq's own sources serve as well.
    qputenv("PGPASSWORD", PgTestServer::kPassword);
    TDbConnection fromEnvironment;
    fromEnvironment.SetConnectionString(asAnna);
    EXPECT_NO_THROW(fromEnvironment.Open());
    qunsetenv("PGPASSWORD");
}

// What a listening connection hears of the changes a statement made, all its notices.
TCatalogueChanges heardAfter(TChangeFeed& feed, TDbConnection& listener,
                             const std::function<void()>& change, qsizetype expected) {
    // Notices of one statement may arrive over several reads, so each Read is added to the running
    // total. The wait ends when Everything is set or the expected count is reached. Both lists are
    // then sorted to compare with numbersOf, which orders by N.
    TCatalogueChanges all;
    change();
    test::WaitFor([&] {
        const TCatalogueChanges c = feed.Read(listener);
        all.Everything |= c.Everything;
        all.Changed += c.Changed;
        all.Removed += c.Removed;
        return all.Everything || all.Changed.size() + all.Removed.size() >= expected;
    });
    std::sort(all.Changed.begin(), all.Changed.end());
    std::sort(all.Removed.begin(), all.Removed.end());
    return all;
}

// Returns the N of every MAIN_TABLE row matching where, in ascending order, to match the sorted
// lists from heardAfter.
QList<qint64> numbersOf(TDbConnection& c, const QString& where) {
    QList<qint64> out;
    TDbCursor rows(c, "SELECT N FROM MAIN_TABLE WHERE " + where + " ORDER BY N");
    while (rows.Next()) out << rows.Int(0);
    return out;
}

// The feed is reset on mine, and the other connection makes each change. Inserting 3 rows names
// them changed. The update skips n1, so two rows change. The delete names n2's number as removed.
// A batch of exactly kMostNoticeRows is named row by row. One row more, or a TRUNCATE, is heard
// only as Everything.
TEST_P(ServerEngine, OthersChangesArriveAsNoticesOfTheirRecords) {
    TDbConnection mine, other;
    mine.SetConnectionString(connStr);
    mine.Open();
    other.SetConnectionString(connStr);
    other.Open();
    TChangeFeed feed;
    feed.Reset(mine);
    const auto insert = [&](int count) {
        // count is captured by value, so each case keeps its own row count; other is captured by
        // reference.
        return [&, count] {
            other.Execute(QString("INSERT INTO MAIN_TABLE (NAME) SELECT 'n' || i FROM "
                                  "generate_series(1, %1) AS i")
                              .arg(count));
        };
    };
    const struct {
        const char* what;
        std::function<void()> change;
        qsizetype count;
        const char* changed;  // the records named changed afterwards
        const char* removed;  // the numbers named removed
        bool everything;
    } cases[] = {
        {"insert", insert(3), 3, "NAME LIKE 'n%'", "", false},
        {"update", [&] { other.Execute("UPDATE MAIN_TABLE SET YEAR = 1999 WHERE NAME <> 'n1'"); },
         2, "YEAR = 1999", "", false},
        {"delete", [&] { other.Execute("DELETE FROM MAIN_TABLE WHERE NAME = 'n2'"); }, 1, "", "n2",
         false},
        // Many notices of one statement, each within the server's payload limit.
        {"many", insert(TPgBackend::kMostNoticeRows), TPgBackend::kMostNoticeRows,
         "N > (SELECT max(N) FROM MAIN_TABLE) - 4000", "", false},
        {"more than the notices carry", insert(TPgBackend::kMostNoticeRows + 1), 1, "", "", true},
        {"cleared", [&] { other.Execute("TRUNCATE MAIN_TABLE"); }, 1, "", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QList<qint64> removed;
        // The numbers of rows to be deleted are read before the change removes them.
        if (*c.removed) removed = numbersOf(other, QString("NAME = '%1'").arg(c.removed));
        const TCatalogueChanges heard = heardAfter(feed, mine, c.change, c.count);
        EXPECT_EQ(heard.Everything, c.everything);
        // An Everything notice carries no per-record lists to compare.
        if (c.everything) continue;
        EXPECT_EQ(heard.Changed, *c.changed ? numbersOf(other, c.changed) : QList<qint64>());
        EXPECT_EQ(heard.Removed, removed);
    }
    // Its own commits are heard as soon as they return.
    mine.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('own')");
    // mine's own insert must be reported by OthersCommitted and named by the next Read. A further
    // Read must then be empty.
    EXPECT_TRUE(feed.OthersCommitted(mine));
    EXPECT_EQ(feed.Read(mine).Changed, numbersOf(mine, "NAME = 'own'"));
    // Nothing more is heard when nothing changes.
    EXPECT_TRUE(feed.Read(mine).Empty());
}

// A set-up catalogue has four notice triggers on main_table. Dropping two makes an older
// catalogue. The next Open must restore all four, and an insert by another client must then be
// heard.
TEST_P(ServerEngine, ACatalogueWithoutNoticesGetsThemWhenOpened) {
    TDbConnection first;
    first.SetConnectionString(connStr);
    first.Open();
    const QString triggers =
        "SELECT count(*) FROM pg_trigger WHERE tgrelid = 'main_table'::regclass AND "
        "tgname LIKE 'pellmora_notice%'";
    EXPECT_EQ(first.ScalarValue(triggers).toInt(), 4);
    // As a catalogue set up before notices were sent.
    first.Execute("DROP TRIGGER pellmora_notice_insert ON main_table");
    first.Execute("DROP TRIGGER pellmora_notice_delete ON main_table");
    first.Close();
    TDbConnection mine, other;
    mine.SetConnectionString(connStr);
    mine.Open();
    EXPECT_EQ(mine.ScalarValue(triggers).toInt(), 4);
    other.SetConnectionString(connStr);
    other.Open();
    TChangeFeed feed;
    feed.Reset(mine);
    const TCatalogueChanges heard = heardAfter(
        feed, mine, [&] { other.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('late')"); }, 1);
    EXPECT_EQ(heard.Changed, numbersOf(other, "NAME = 'late'"));
}

// ROW_VERSION starts at 0 and each update adds one. Plain SQL on all rows gives a=1, b=1, and the
// engine posting a gives a=2. A statement setting b's version to 0 still ends at 2, one more than
// its old 1. An update changing no value still adds one to both, giving 3 and 3.
TEST_P(ServerEngine, EveryUpdateOfARecordMovesItsVersionOnByOne) {
    ASSERT_TRUE(openCatalogue());
    TDbConnection other;
    other.SetConnectionString(connStr);
    other.Open();
    const auto version = [&](qint64 n) {
        return other.ScalarValue("SELECT ROW_VERSION FROM MAIN_TABLE WHERE N = ?", {n})
            .toLongLong();
    };
    conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('a'), ('b')");
    const qint64 a = conn().ScalarValue("SELECT min(N) FROM MAIN_TABLE").toLongLong();
    // The two rows come from one insert, so their numbers are taken as consecutive.
    const qint64 b = a + 1;
    EXPECT_EQ(version(a), 0);
    const struct {
        const char* what;
        std::function<void()> update;
        qint64 a, b;  // the versions after it
    } cases[] = {
        {"plain SQL of another client", [&] { other.Execute("UPDATE MAIN_TABLE SET RATING = 2"); },
         1, 1},
        {"a row posted by the engine",
         [&] {
             // A failed ASSERT inside the lambda leaves only the lambda; the checks after the call
             // still run.
             ASSERT_TRUE(dm().ReopenCatalogueTables());
             ASSERT_TRUE(dm().MainTable.Locate("N", QString::number(a)));
             dm().MainTable.Edit();
             dm().MainTable.FieldByName("NAME").SetAsString("a2");
             dm().MainTable.Post();
         },
         2, 1},
        {"a statement that sets the version itself",
         [&] {
             other.Execute("UPDATE MAIN_TABLE SET ROW_VERSION = 0, NAME = 'b2' WHERE N = ?", {b});
         },
         2, 2},
        {"an update that changes no value", [&] { conn().Execute("UPDATE MAIN_TABLE SET N = N"); },
         3, 3},
    };
    for (const auto& c : cases) {
        c.update();
        EXPECT_EQ(version(a), c.a) << c.what;
        EXPECT_EQ(version(b), c.b) << c.what;
    }
    // No list of columns shows it: a catalogue file has no such column.
    TDbConnection file;
    file.SetConnectionString(newCatalogueOf(Engine::File, "Columns.pmc"));
    file.Open();
    const auto names = [](TDbConnection& c) {
        QStringList out;
        TDbQuery info(c, "PRAGMA table_info(MAIN_TABLE)");
        for (info.Open(); !info.Eof(); info.Next()) out << info.FieldByName("name").AsString();
        return out;
    };
    EXPECT_EQ(names(conn()), names(file));
    EXPECT_FALSE(names(conn()).contains("ROW_VERSION"));
}

// Dropping the trigger and the column makes a catalogue from before row versions. Opening must add
// them back: the existing row starts at 0, and one update takes it to 1.
TEST_P(ServerEngine, ACatalogueWithoutRowVersionsGetsThemWhenOpened) {
    TDbConnection first;
    first.SetConnectionString(connStr);
    first.Open();
    first.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('old')");
    // As a catalogue set up before rows had versions.
    first.Execute("DROP TRIGGER pellmora_row_version ON main_table");
    first.Execute("ALTER TABLE main_table DROP COLUMN row_version");
    first.Close();
    ASSERT_TRUE(openCatalogue());
    EXPECT_EQ(conn().ScalarValue("SELECT ROW_VERSION FROM MAIN_TABLE").toLongLong(), 0);
    conn().Execute("UPDATE MAIN_TABLE SET NAME = 'new'");
    EXPECT_EQ(conn().ScalarValue("SELECT ROW_VERSION FROM MAIN_TABLE").toLongLong(), 1);
}

// The owner makes an older catalogue without row versions. bert may read and write every table and
// sequence but cannot alter them. bert's open must still work, with no RowVersion, and PostOver(7)
// must write the row. The owner's next Open adds the column with 0.
TEST_P(ServerEngine, ACatalogueOnlyItsOwnerMayAlterOpensWithoutRowVersionsForOthers) {
    TDbConnection owner;
    owner.SetConnectionString(connStr);
    owner.Open();
    owner.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('old')");
    owner.Execute("DROP TRIGGER pellmora_row_version ON main_table");
    owner.Execute("ALTER TABLE main_table DROP COLUMN row_version");
    owner.Close();
    // Takes the value of the Database= item, up to the next semicolon.
    const QString db = connStr.section("Database=", 1).section(';', 0, 0);
    QString why;
    // The DO block ignores duplicate_object, so the statement also succeeds when the role already
    // exists on the server.
    ASSERT_TRUE(pg().Admin(db,
                           "DO $$ BEGIN CREATE ROLE bert LOGIN; EXCEPTION WHEN duplicate_object "
                           "THEN NULL; END $$",
                           &why))
        << why.toStdString();
    ASSERT_TRUE(pg().Admin(db, "GRANT ALL ON ALL TABLES IN SCHEMA public TO bert", &why));
    ASSERT_TRUE(pg().Admin(db, "GRANT ALL ON ALL SEQUENCES IN SCHEMA public TO bert", &why));

    // A user who may write the records but not alter the table edits as before.
    const QString ownerConnStr = connStr;
    connStr.replace("User ID=pellmora", "User ID=bert");
    ASSERT_TRUE(openCatalogue());
    ASSERT_TRUE(dm().ReopenCatalogueTables());
    TDbTable& t = dm().MainTable;
    EXPECT_EQ(t.RowVersion(), std::nullopt);
    t.Edit();
    t.FieldByName("NAME").SetAsString("by bert");
    t.PostOver(7);
    EXPECT_EQ(conn().ScalarValue("SELECT NAME FROM MAIN_TABLE").toString(), "by bert");
    // The owner's next opening adds them.
    TDbConnection again;
    again.SetConnectionString(ownerConnStr);
    again.Open();
    EXPECT_EQ(again.ScalarValue("SELECT ROW_VERSION FROM MAIN_TABLE").toLongLong(), 0);
}

// Twenty statements in a row are refused as cursors. The same connection must still answer a query
// afterwards, and destroying it must not touch cursors that were never made.
TEST_P(ServerEngine, AWalkTheServerRefusedIsForgottenByItsConnection) {
    auto c = std::make_unique<TDbConnection>();
    c->SetConnectionString(connStr);
    c->Open();
    for (int i = 0; i < 20; ++i)
        EXPECT_THROW(TDbCursor(*c, "SELECT NOTHING FROM NOWHERE"), EDbError);
    EXPECT_EQ(c->ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);
    // Closing it touches none of the walks that never were.
    c.reset();
}

TEST_P(ServerEngine, AReopenedTableFollowsItsShapeAcrossChangesRollbacksAndReconnections) {
    TDbConnection c;
    c.SetConnectionString(connStr);
    c.Open();
    c.Execute("CREATE TABLE SHAPE_TABLE (N integer PRIMARY KEY, A text)");
    TDbTable t(c, "SHAPE_TABLE");
    // Closing and reopening t makes FieldNames show the table's current columns.
    const auto fields = [&t] {
        t.Close();
        t.Open();
        return t.FieldNames();
    };
    EXPECT_EQ(fields(), QStringList({"N", "A"}));
    c.Execute("ALTER TABLE SHAPE_TABLE ADD COLUMN B text");
    EXPECT_EQ(fields(), QStringList({"N", "A", "B"}));
    c.BeginTransaction();
    c.Execute("ALTER TABLE SHAPE_TABLE ADD COLUMN C text");
    // A column added inside the open transaction is seen by this connection before the commit, and
    // the rollback removes it.
    EXPECT_EQ(fields(), QStringList({"N", "A", "B", "C"}));
    c.Rollback();
    EXPECT_EQ(fields(), QStringList({"N", "A", "B"}));
    c.Execute("SAVEPOINT shape");
    c.Execute("ALTER TABLE SHAPE_TABLE DROP COLUMN A");
    EXPECT_EQ(fields(), QStringList({"N", "B"}));
    // Rolling back to the savepoint restores column A, and releasing it leaves B as it was.
    c.Execute("ROLLBACK TO shape");
    c.Execute("RELEASE shape");
    EXPECT_EQ(fields(), QStringList({"N", "A", "B"}));
    // Another client changes it: seen once this connection's session is a new one.
    patch({"ALTER TABLE SHAPE_TABLE ADD COLUMN D text"});
    const QString db = c.ScalarValue("SELECT current_database()").toString();
    ASSERT_TRUE(pg().Admin("postgres",
                           "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                           "WHERE datname = '" +
                               db + "' AND pid <> pg_backend_pid()"));
    EXPECT_THROW(c.Execute("SELECT 1"), EDbError);  // the loss, told once
    EXPECT_EQ(fields(), QStringList({"N", "A", "B", "D"}));
}

// The file engine's SQL is rewritten for the server. True and False become 1 and 0, ? becomes $1,
// $2 in order, and LIKE becomes ILIKE. Identifiers in "" or [] and bare USER become lowercase
// quoted names, and rowid becomes PM_ROW. Text inside quotes is never touched, so 'True' and
// 'it''s ?' stay as they are. For example, "VALUES (True, ?)" becomes "VALUES (1, $1)" with params
// 1.
TEST(ServerDialect, StatementsOfTheFileEngineAreTranslated) {
    const struct {
        const char* file;
        const char* server;
    } cases[] = {
        {"SELECT * FROM T WHERE ( TRUE AND (PHANTOM = FALSE) )",
         "SELECT * FROM T WHERE ( TRUE AND (PHANTOM = 0) )"},
        {"WHERE (((ISON_HDD)=True)) AND X<>false AND True=Y",
         "WHERE (((ISON_HDD)=1)) AND X<>0 AND 1=Y"},
        {"INSERT INTO T (A, B) VALUES (True, ?)", "INSERT INTO T (A, B) VALUES (1, $1)"},
        {"WHERE ( TRUE\r\n\r\n ) AND A IN (True) AND B IN (?, False)",
         "WHERE ( TRUE\r\n\r\n ) AND A IN (1) AND B IN ($1, 0)"},
        {"VALUES (False)", "VALUES (0)"},
        {"SELECT 'True', \"Name\", [USER] FROM T WHERE A = ? AND B LIKE ?",
         "SELECT 'True', \"name\", \"user\" FROM T WHERE A = $1 AND B ILIKE $2"},
        {"SELECT USER, 'it''s ?' FROM TAGS_TABLE ORDER BY rowid",
         "SELECT \"user\", 'it''s ?' FROM TAGS_TABLE ORDER BY PM_ROW"},
    };
    for (const auto& c : cases) {
        int params = -1;
        EXPECT_EQ(TranslateToPg(c.file, &params).toStdString(), c.server);
        // Counting '$' in the expected text gives the parameter count, since none of these strings
        // holds $ for any other use.
        EXPECT_EQ(params, QString(c.server).count('$'));
    }
}

// The catalogue holds an odd name, a blob, 3000 more rows, a gap at N = 7 and a tag. Another
// client's uncommitted row must stay out of the backup. A stopped backup must leave the previous
// file untouched and nothing beside it. The full backup then opens as a file with the same count,
// sum of N and base version. Used as the program's catalogue, it numbers a new record above the
// copied ones.
TEST_P(ServerEngine, ABackupIsOneMomentOfTheCatalogueAsAFileTheFileEngineOpens) {
    ASSERT_TRUE(openCatalogue());
    const QByteArray picture("\0\x01\xff", 3);
    conn().Execute(
        "INSERT INTO MAIN_TABLE (NAME, RATING, ISON_HDD, HDD_FULLNAME, IMG01_MIME) VALUES "
        "(?, 4, 1, ?, ?)",
        {QString("Amélie; 'quoted' \"too\""), QString("/films/a.mkv"), picture});
    conn().Execute(
        "INSERT INTO MAIN_TABLE (NAME, HDD_FULLNAME) SELECT 'film ' || g, '/films/' || g || "
        "'.mkv' FROM generate_series(1, 3000) AS g");
    conn().Execute("DELETE FROM MAIN_TABLE WHERE N = 7");  // numbers keep their gaps
    conn().Execute("INSERT INTO TAGS_TABLE (TAG_NAME) VALUES ('watched')");
    const qint64 records = conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toLongLong();
    const qint64 sum = conn().ScalarValue("SELECT sum(N) FROM MAIN_TABLE").toLongLong();
    // What another client has not committed is not part of the backup.
    TDbConnection other;
    other.SetConnectionString(connStr);
    other.Open();
    other.BeginTransaction();
    other.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('not yet')");

    const QString backup = QDir(app->config.DBBackupFolder).filePath(ServerBackupFileName(conn()));
    ASSERT_TRUE(QDir().mkpath(app->config.DBBackupFolder));
    test::writeFile(backup, "the previous backup");
    // Stopped half-way: the previous backup stays as it was, and nothing is left beside it.
    QString why;
    EXPECT_FALSE(BackupServerCatalogue(
        conn(), backup, [](qint64 done, qint64) { return done < 2000; }, &why));
    EXPECT_EQ(test::readFile(backup), "the previous backup");
    EXPECT_EQ(QDir(app->config.DBBackupFolder).entryList(QDir::Files | QDir::Hidden).size(), 1);

    prompter.answers = {Answer::Yes};
    BackupDatabase(app->config, dm(), prompter);
    ASSERT_EQ(prompter.messages.last().text, "Database backup complete.");
    // The rollback comes only after the backup finishes, so that row stayed uncommitted the whole
    // time and is not in records.
    other.Rollback();

    TDbConnection file;
    file.SetConnectionString(BuildJetConnectionString(backup));
    file.Open();
    EXPECT_TRUE(HasNarrowRows(file));
    EXPECT_EQ(file.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toLongLong(), records);
    // An equal sum of N as well as an equal count shows the numbers were copied as they were, gap
    // included, not renumbered.
    EXPECT_EQ(file.ScalarValue("SELECT sum(N) FROM MAIN_TABLE").toLongLong(), sum);
    EXPECT_EQ(file.ScalarValue("SELECT NAME FROM MAIN_TABLE WHERE RATING = 4").toString(),
              "Amélie; 'quoted' \"too\"");
    EXPECT_EQ(file.ScalarValue("SELECT IMG01_MIME FROM MAIN_TABLE WHERE RATING = 4").toByteArray(),
              picture);
    EXPECT_EQ(
        file.ScalarValue("SELECT count(*) FROM TAGS_TABLE WHERE TAG_NAME = 'watched'").toInt(), 1);
    EXPECT_EQ(file.ScalarValue("SELECT BASE_VERSION FROM VERSION_TABLE").toInt(),
              conn().ScalarValue("SELECT BASE_VERSION FROM VERSION_TABLE").toInt());
    file.Close();

    // The program opens it as its catalogue, and a new record follows the copied numbers.
    conn().Close();
    app->config.ConnStr = BuildJetConnectionString(backup);
    ASSERT_TRUE(app->lifecycle.OpenCatalogue(0));
    EXPECT_FALSE(conn().IsServer());
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toLongLong(), records);
    conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('after')");
    EXPECT_GT(
        conn().ScalarValue("SELECT N FROM MAIN_TABLE WHERE NAME = 'after'").toLongLong(),
        conn().ScalarValue("SELECT max(N) FROM MAIN_TABLE WHERE NAME <> 'after'").toLongLong());
}

// Backups killed at random moments leave their temporaries (and journals) only
// until the next backup into the folder, which is whole.
TEST_P(ServerEngine, KilledBackupsLeaveNothingOnceTheNextOneIsDone) {
    // The catalogue gets 4000 rows, each with a 2000-character INFO value.
    ASSERT_TRUE(openCatalogue());
    conn().Execute(
        "INSERT INTO MAIN_TABLE (NAME, INFO) SELECT 'film ' || g, repeat('x', 2000) FROM "
        "generate_series(1, 4000) AS g");
    const QString folder = app->config.DBBackupFolder;
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString backup = QDir(folder).filePath(ServerBackupFileName(conn()));
    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 random{20261214};
    for (int run = 0; run < 6; ++run) {
        QProcess helper;
        // The helper prints "ready" once it is running. The loop waits for that line or for the
        // process to stop, and stderr is shown if the line is wrong.
        helper.start(PELLMORA_CATALOGUE_HELPER, {"server-backup", connStr, backup});
        ASSERT_TRUE(helper.waitForStarted());
        while (!helper.canReadLine() && helper.state() == QProcess::Running)
            helper.waitForReadyRead(10000);
        ASSERT_EQ(helper.readLine().trimmed(), "ready") << helper.readAllStandardError().data();
        // After a random 50 to 400 ms the helper is killed with SIGKILL, so it can do no clean-up.
        QThread::msleep(std::uniform_int_distribution<unsigned>(50, 400)(random));
        ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
        helper.waitForFinished();
    }
    prompter.answers = {Answer::Yes};
    BackupDatabase(app->config, dm(), prompter);
    ASSERT_EQ(prompter.messages.last().text, "Database backup complete.");
    // After one complete backup the folder must hold only the backup file. Joining the names with
    // spaces shows any leftover in the failure output.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(),
              ServerBackupFileName(conn()).toStdString());
    TDbConnection file;
    file.SetConnectionString(BuildJetConnectionString(backup));
    file.Open();
    EXPECT_EQ(file.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 4000);
}

// A name comes from the Database item, or from User ID when there is none, or is "server" when
// both are missing. Slashes become underscores and a leading dot gets an underscore before it. For
// example, "../../etc/passwd" becomes ".._.._etc_passwd" and then "_.._.._etc_passwd.pmc".
TEST(ServerBackupName, NamesStayInsideTheBackupFolder) {
    const struct {
        const char* connStr;
        const char* name;
    } cases[] = {
        {"Provider=PostgreSQL;Host=nas;Database=films", "films.pmc"},
        {"Provider=PostgreSQL;Database=../../etc/passwd", "_.._.._etc_passwd.pmc"},
        {"Provider=PostgreSQL;Database=.hidden", "_.hidden.pmc"},
        {"Provider=PostgreSQL;User ID=anna", "anna.pmc"},
        {"Provider=PostgreSQL;Host=nas", "server.pmc"},
    };
    for (const auto& c : cases) {
        TDbConnection conn;
        conn.SetConnectionString(c.connStr);
        EXPECT_EQ(ServerBackupFileName(conn), c.name) << c.connStr;
    }
}

// The fixture is run only for Engine::Server, and EngineName names the instance.
INSTANTIATE_TEST_SUITE_P(Engines, ServerEngine, ::testing::Values(Engine::Server),
                         test::EngineName);

}  // namespace
