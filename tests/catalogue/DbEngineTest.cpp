/*
 * Tests the database layer directly: TDbConnection's connection strings, share modes, passwords
 * and transactions, TDbTable's cursor, TDbQuery's rewriting of boolean literals, and the creation
 * template's schema and defaults. The Engine fixture opens connection c on a new catalogue for
 * each engine. For a file it rebuilds connStr with a Provider item ahead of the data source, so
 * that form is parsed too. FileEngine runs the cases that need the catalogue file itself, and
 * StorableConnectionString is tested without any catalogue.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DbEngine.h"
#include "catalogue/PasswordItems.h"
#include "support/EngineFixture.h"

using namespace pellmora;
using pellmora::test::EngineFixture;
using pellmora::test::writeFile;

namespace {

// A connection to a new catalogue: a file, or a database on a server.
struct Engine : EngineFixture {
    QString path;  // of a catalogue file
    TDbConnection c;
    void SetUp() override {
        EngineFixture::SetUp();
        PELLMORA_SKIP_WITHOUT_ENGINE();
        if (!server()) {
            path = GetDataSource(connStr);
            connStr = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path;
        }
        c.SetConnectionString(connStr);
        c.Open();
    }
};

// What only the file engine has: its files, their locks and keys.
struct FileEngine : Engine {};

// The template brings version 6, the listed genre numbers, some CD types and an empty MAIN_TABLE
// with 48 fields. Posting a row with only NAME set fills CREATE_DATE with the current time and
// sets LAST_IMPORTED to true. ADAPTIVE_CRC becomes -1, the listed counters and flags become 0, and
// INFO stays null.
TEST_P(Engine, TemplateHoldsSchemaRowsAndDefaults) {
    EXPECT_EQ(c.ScalarValue("SELECT BASE_VERSION FROM VERSION_TABLE").toInt(), 6);
    for (int genre : {0, 1, 2, 6, 8, 15, 18, 24, 25, 34})
        EXPECT_EQ(
            c.ScalarValue("SELECT count(*) FROM GENRE_TABLE WHERE N_GENRE = ?", {genre}).toInt(), 1)
            << genre;
    EXPECT_GT(c.ScalarValue("SELECT count(*) FROM CD_TYPE_TABLE").toInt(), 0);
    EXPECT_EQ(c.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);

    TDbTable t(c, "MAIN_TABLE");
    t.Open();
    EXPECT_EQ(t.FieldCount(), 48);
    t.Append();
    t.FieldByName("NAME").SetAsString("clip");
    t.Post();
    const QDateTime created = t.FieldByName("CREATE_DATE").AsDateTime();
    EXPECT_LT(qAbs(created.secsTo(QDateTime::currentDateTime())), 5);
    EXPECT_TRUE(t.FieldByName("LAST_IMPORTED").AsBoolean());
    EXPECT_EQ(t.FieldByName("ADAPTIVE_CRC").AsInteger(), -1);
    for (const char* zero : {"RATING", "GENRE_ID", "YEAR", "ISON_HDD", "ISON_CD", "ISON_LOCALNET",
                             "ISON_FTP", "PHANTOM"})
        EXPECT_EQ(t.FieldByName(zero).AsInteger(), 0) << zero;
    EXPECT_TRUE(t.FieldByName("INFO").IsNull());
}

// BeforePost runs once per Post. Locate binds its value, so "2 OR 1=1" matches nothing and the
// cursor stays on "b", but a bad field name throws. Setting a field outside Edit or Append throws,
// and Cancel restores the stored values. After Delete the cursor is on the following row.
TEST_P(Engine, TableCursorAppendEditLocateDelete) {
    TDbTable t(c, "MAIN_TABLE");
    t.Open();
    EXPECT_TRUE(t.Eof());
    int posts = 0;
    t.BeforePost = [&](TDbTable&) { ++posts; };
    for (const char* name : {"a", "b", "c"}) {
        t.Append();
        EXPECT_EQ(t.FieldByName("RATING").AsInteger(), 0);  // defaults show while inserting
        t.FieldByName("NAME").SetAsString(name);
        t.Post();
    }
    EXPECT_EQ(posts, 3);
    EXPECT_EQ(t.RecordCount(), 3);
    ASSERT_TRUE(t.Locate("N", "2"));
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "b");
    EXPECT_FALSE(t.Locate("N", "2 OR 1=1"));
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "b");                // position kept
    EXPECT_THROW(t.FieldByName("NAME").SetAsString("x"), EDbError);  // not editing
    t.Edit();
    t.FieldByName("NAME").SetAsString("b2");
    t.FieldByName("FILESIZE").SetAsString("5000000000");
    t.Cancel();
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "b");
    t.Edit();
    t.FieldByName("FILESIZE").SetAsString("5000000000");
    t.Post();
    EXPECT_EQ(t.FieldByName("FILESIZE").AsLargeInt(), 5000000000LL);
    t.Delete();
    EXPECT_EQ(t.FieldByName("NAME").AsString(), "c");  // moved to the next row
    QStringList names;
    for (t.First(); !t.Eof(); t.Next()) names << t.FieldByName("NAME").AsString();
    EXPECT_EQ(names, QStringList({"a", "c"}));
    EXPECT_THROW(t.FieldByName("NO_SUCH"), EDbError);
    EXPECT_THROW(t.Locate("N; DROP TABLE MAIN_TABLE", "1"), EDbError);
    t.Append();
    t.Cancel();
    // An appended row that is cancelled is never written.
    EXPECT_EQ(t.RecordCount(), 2);
}

// True and False become 1 and 0 only outside '...', "..." and [...] and not right after a dot.
// Doubled quotes stay inside the literal, and an unclosed quote protects the rest of the text.
TEST_P(Engine, QueryRewritesBoolLiteralsOutsideQuotes) {
    EXPECT_EQ(RewriteBoolLiterals("WHERE (X=True) AND Y=false AND Z='True' AND [True]=\"False\""),
              "WHERE (X=1) AND Y=0 AND Z='True' AND [True]=\"False\"");
    // A column named so after a table's name stays a column; unclosed quotes run to the end.
    EXPECT_EQ(RewriteBoolLiterals("SELECT t.True, it''s FROM t WHERE a = TRUE AND b = 'x"),
              "SELECT t.True, it''s FROM t WHERE a = 1 AND b = 'x");
    c.Execute("INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME) VALUES ('x', 1, '/f/x.avi')");
    TDbQuery q(c, "SELECT NAME FROM MAIN_TABLE WHERE ISON_HDD=True AND NAME<>'True'");
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("name").AsString(), "x");
    q.Next();
    EXPECT_TRUE(q.Eof());
}

TEST_P(Engine, SavepointsAndImmediateTransactionsMeanWhatTheyMeanInFiles) {
    TDbConnection other;
    other.SetConnectionString(connStr);
    other.BusyTimeoutMs = 100;
    other.Open();
    // Reads through a second connection, so it sees only committed rows.
    const auto seen = [&] { return other.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(); };
    // Outside a transaction a savepoint begins one; its release commits.
    c.ExecuteCached("SAVEPOINT outer_one", {});
    c.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('kept')");
    c.ExecuteCached("SAVEPOINT inner_one", {});
    c.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('dropped')");
    c.ExecuteCached("ROLLBACK TO inner_one", {});
    c.ExecuteCached("RELEASE inner_one", {});
    EXPECT_EQ(seen(), 0);
    c.ExecuteCached("RELEASE outer_one", {});
    EXPECT_EQ(seen(), 1);

    // An immediate transaction keeps other such writers out until it ends.
    c.Execute("BEGIN IMMEDIATE");
    c.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('second')");
    try {
        // With a 100 ms busy timeout, the second BEGIN IMMEDIATE fails with kDbBusy instead of
        // waiting for c.
        other.Execute("BEGIN IMMEDIATE");
        ADD_FAILURE() << "two immediate writers at once";
    } catch (const EDbError& e) {
        EXPECT_EQ(e.code(), kDbBusy) << e.text().toStdString();
    }
    c.Commit();
    other.Execute("BEGIN IMMEDIATE");  // the refused one left nothing open
    other.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('third')");
    other.Commit();
    // The count is 3: 'kept', 'second' and 'third'.
    EXPECT_EQ(c.ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE NAME <> 'dropped'").toInt(), 3);
}

// A new key is one above the current highest. After an explicit N of 100, the next appended row
// gets 101.
TEST_P(Engine, ANewRowIsNumberedAfterTheHighestKey) {
    // The genres come with their numbers; a new one follows them.
    const int highest = c.ScalarValue("SELECT max(N_GENRE) FROM GENRE_TABLE").toInt();
    ASSERT_GT(highest, 30);
    c.Execute("INSERT INTO GENRE_TABLE (GENRE_STR) VALUES ('Mockumentary')");
    EXPECT_EQ(
        c.ScalarValue("SELECT N_GENRE FROM GENRE_TABLE WHERE GENRE_STR = 'Mockumentary'").toInt(),
        highest + 1);
    TDbTable t(c, "MAIN_TABLE");
    t.Open();
    t.Append();
    t.FieldByName("N").SetAsInteger(100);
    t.Post();
    t.Append();
    t.FieldByName("NAME").SetAsString("next");
    t.Post();
    EXPECT_EQ(t.FieldByName("N").AsInteger(), 101);
}

TEST_P(FileEngine, ConnectionStringItems) {
    TDbConnection d;
    // Empty items are skipped. Item names ignore case and surrounding spaces, and a quoted value
    // may hold ";" and "=".
    d.SetConnectionString("Provider=P;;User ID=Admin; Data Source =\"/a;b=c\"");
    EXPECT_EQ(d.Property("data source"), "/a;b=c");  // a quoted value keeps its ";"
    // An item without "=" is rejected, and so is opening without a Data Source.
    EXPECT_THROW(d.SetConnectionString("Provider=P;garbage"), EDbError);
    d.SetConnectionString("Provider=P");
    EXPECT_THROW(d.Open(), EDbError);  // no Data Source
    d.SetProperty(TDbConnection::kPassword, "secret");
    // The password is kept as a property but never shows in ConnectionString.
    EXPECT_FALSE(d.ConnectionString().contains("secret"));
}

// Every item the server engine takes a password from stays out of the stored string.
TEST(StorableConnectionString, KeepsNoPasswordOfAServer) {
    for (const char* name :
         {"Password", "PWD", "pwd", "Jet OLEDB:Database Password", "jet oledb:database password"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(StorableConnectionString(QString("Provider=PostgreSQL;Host=nas;") + name +
                                           "=\"s3;cret\";Database=films"),
                  "Provider=PostgreSQL;Host=nas;Database=films");
    }
    for (const QString& name : PasswordItemNames())
        EXPECT_TRUE(IsPasswordItem(" " + name.toLower() + " ")) << name.toStdString();
    EXPECT_EQ(StorableConnectionString("Data Source=/a.pmc;Password=x"),
              "Data Source=/a.pmc;Password=x");
}

TEST_P(FileEngine, BadFilesFailClearlyAndEncryptedOnesAskForAPassword) {
    c.Close();
    // Returns -1 when Open succeeds, otherwise the EDbError code.
    const auto openError = [](const QString& file, const QString& key = QString()) -> qint64 {
        TDbConnection d;
        d.SetConnectionString("Data Source=" + file);
        d.SetProperty(TDbConnection::kPassword, key);
        try {
            d.Open();
            return -1;
        } catch (const EDbError& e) {
            return e.code();
        }
    };
    const QString text = program.path("text.pmc"), empty = program.path("empty.pmc"),
                  cut = program.path("cut.pmc");
    writeFile(text, QByteArray("just some text, not a catalogue\n").repeated(200));
    writeFile(empty, QByteArray());
    writeFile(cut, test::readFile(path).left(3000));
    // Text, an empty file, a missing file and a truncated catalogue all fail with code 0, not with
    // an authentication error.
    EXPECT_EQ(openError(text), 0);
    EXPECT_EQ(openError(empty), 0);
    EXPECT_EQ(openError(program.path("missing.pmc")), 0);
    EXPECT_EQ(openError(cut), 0);

    const QString enc = newCatalogue("enc.pmc");
    {
        TDbConnection d;
        d.SetConnectionString("Data Source=" + enc);
        // The password change is made with exclusive access, and closing at the end of the block
        // writes the encrypted file.
        d.Mode = ShareMode::Exclusive;
        d.Open();
        d.AlterDatabasePassword(QString("pw"), std::nullopt);
    }
    // Once encrypted, the file no longer starts with the plain header.
    EXPECT_NE(test::readFile(enc).left(15), QByteArray("SQLite format 3"));
    EXPECT_EQ(openError(enc), kDbAuthFailed);
    EXPECT_EQ(openError(enc, "wrong"), kDbAuthFailed);
    EXPECT_EQ(openError(enc, "pw"), -1);
    EXPECT_EQ(openError(path, "ignored"), -1);  // a plain catalogue ignores a password
}

// Two shared opens coexist. An exclusive open fails with kDbFileInUse while another connection
// holds the file, and once it holds the file, a shared open fails too.
TEST_P(FileEngine, ShareModesLockTheFile) {
    TDbConnection other;
    other.SetConnectionString("Data Source=" + path);
    other.Open();  // both shared
    other.Close();
    other.Mode = ShareMode::Exclusive;
    try {
        other.Open();
        FAIL() << "opened exclusively while shared";
    } catch (const EDbError& e) {
        EXPECT_EQ(e.code(), kDbFileInUse);
    }
    c.Close();
    other.Open();
    EXPECT_THROW(c.Open(), EDbError);
}

// Engine's cases run on both engines; FileEngine's cases only on the file engine.
INSTANTIATE_TEST_SUITE_P(Engines, Engine,
                         ::testing::Values(test::Engine::File, test::Engine::Server),
                         test::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, FileEngine, ::testing::Values(test::Engine::File),
                         test::EngineName);

}  // namespace
