/*
 * Exercises TMainDataModule (reached through dm()) on each engine that EngineFixture provides:
 * adding, editing, deleting, import marks, update stamps, list builders and the catalogue version.
 * SetUp replaces FillRecordFromFile, so adding a file only takes the title from its name, and the
 * outcome depends on whether the path is a regular file. The fake editor records every edit
 * request and runs onEdit when one is set. The count and add helpers work on the same catalogue
 * through plain SQL on conn(), so they check what the module committed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

#include "support/EngineFixture.h"

using namespace pellmora;
using pellmora::test::Engine;
using pellmora::test::EngineFixture;

namespace {

// Runs on a catalogue file and on a catalogue server alike.
struct DataModule : EngineFixture {
    // Tests are skipped when the engine under test is not available.
    void SetUp() override {
        EngineFixture::SetUp();
        PELLMORA_SKIP_WITHOUT_ENGINE();
        ASSERT_TRUE(openCatalogue());
        // Stands in for the file import: the title from the file name.
        dm().FillRecordFromFile = [](TMainDataModule& m, const QString& file) {
            m.MainTable.FieldByName("NAME").SetAsString(QFileInfo(file).completeBaseName());
            m.MainTable.FieldByName("ISON_HDD").SetAsBoolean(true);
            m.MainTable.FieldByName("HDD_FULLNAME").SetAsString(file);
            return QFileInfo(file).isFile();
        };
    }
    // where is spliced into the SQL as it stands, and only the tests' own literals are passed.
    qint64 count(const QString& where = "1 = 1") {
        return conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE " + where).toLongLong();
    }
    // Returns the new row's key as max(N). This relies on nothing else inserting rows meanwhile.
    QString add(const QString& name) {
        conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES (?)", {name});
        return conn().ScalarValue("SELECT max(N) FROM MAIN_TABLE").toString();
    }
};

// With true as the second argument no editor request is made, and the row is posted at once. With
// false the editor is asked: a cancelled edit still returns true but keeps no row. An empty path
// starts a blank record named "untitled movie".
TEST_P(DataModule, AddRecordPathsAndOutcomes) {
    EXPECT_FALSE(dm().AddRecord(program.path(), true));  // a folder
    EXPECT_EQ(count(), 0);
    EXPECT_FALSE(dm().AddRecord(program.path("missing.avi"), true));
    EXPECT_EQ(count(), 0);

    const QString clip = program.path("My Clip.avi");
    test::writeFile(clip, "data");
    EXPECT_TRUE(dm().AddRecord(clip, true));
    EXPECT_TRUE(editor.edits.isEmpty());
    EXPECT_EQ(count("NAME = 'My Clip' AND LU_DATE IS NOT NULL"), 1);

    EXPECT_TRUE(dm().AddRecord(clip, false));  // dialog cancelled
    EXPECT_EQ(editor.edits.size(), 1);
    EXPECT_EQ(count(), 1);

    EXPECT_TRUE(dm().AddRecord(QString(), false));  // blank record, cancelled
    EXPECT_EQ(count(), 1);
    editor.onEdit = [](TMainDataModule& m, const EditRecordsRequest& r) {
        EXPECT_FALSE(r.several);
        EXPECT_EQ(m.MainTable.FieldByName("NAME").AsString(), "untitled movie");
        return true;
    };
    EXPECT_TRUE(dm().AddRecord(QString(), false));
    EXPECT_EQ(count("NAME = 'untitled movie'"), 1);
}

// Another program reading the catalogue keeps our commit from going through.
struct Reader {
    TDbConnection c;
    explicit Reader(const QString& path) {
        c.SetConnectionString("Data Source=" + path);
        c.Open();
        c.Execute("BEGIN");
        c.ScalarValue("SELECT count(*) FROM MAIN_TABLE");
    }
    void end() { c.Execute("COMMIT"); }
};

// The file engine's lock: a reader keeps a writer out.
struct FileDataModule : DataModule {};

TEST_P(FileDataModule, AWriteTheCatalogueRefusesFailsAndLeavesNoTransactionBehind) {
    const QString path = GetDataSource(connStr);
    conn().Close();
    // The close and reopen apply the 100 ms busy timeout, so the refused commits fail quickly.
    conn().BusyTimeoutMs = 100;
    conn().Open();
    const QString clip = program.path("Refused.avi");
    const QString later = program.path("Later.avi");
    test::writeFile(clip, "data");
    test::writeFile(later, "data");
    const QString kept = add("kept");
    editor.onEdit = [](TMainDataModule& m, const EditRecordsRequest&) {
        if (m.MainTable.State() == DataSetState::Browse) m.MainTable.Edit();
        m.MainTable.FieldByName("NAME").SetAsString("edited");
        return true;
    };

    Reader reader(path);
    // All three writes must fail while the reader is open. Each must also leave no transaction
    // open, or the add after reader.end() would not be visible to a new connection.
    EXPECT_FALSE(dm().AddRecord(clip, true));
    EXPECT_FALSE(dm().AddRecord(QString(), false));
    EXPECT_FALSE(dm().EditRecord(kept));
    reader.end();

    // The next add commits by itself: a second connection sees it at once.
    EXPECT_TRUE(dm().AddRecord(later, true));
    TDbConnection other;
    other.SetConnectionString("Data Source=" + path);
    other.Open();
    // Two rows: "kept" and "Later". The refused adds left nothing behind, and the refused edit did
    // not rename "kept".
    EXPECT_EQ(other.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 2);
    EXPECT_EQ(other.ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE NAME = 'Later'").toInt(), 1);
    EXPECT_EQ(other.ScalarValue("SELECT NAME FROM MAIN_TABLE WHERE N = ?", {kept}).toString(),
              "kept");
}

// ClearLastImported resets LAST_IMPORTED only on rows that had it and stamps their LU_DATE.
// Records added from files afterwards carry the mark again.
TEST_P(DataModule, LastImportedMarksOnlyTheLatestImport) {
    add("old1");
    add("old2");
    conn().Execute(
        "UPDATE MAIN_TABLE SET LAST_IMPORTED = 0, LU_DATE = '2001-01-01 00:00:00' "
        "WHERE NAME = 'old2'");
    EXPECT_TRUE(dm().ClearLastImported());
    EXPECT_EQ(count("LAST_IMPORTED <> 0"), 0);
    // A row that was not marked does not change.
    EXPECT_EQ(count("NAME = 'old2' AND LU_DATE = '2001-01-01 00:00:00'"), 1);
    EXPECT_EQ(count("NAME = 'old1' AND LU_DATE IS NOT NULL"), 1);

    for (const char* n : {"a.avi", "b.avi"}) {
        test::writeFile(program.path(n), "x");
        ASSERT_TRUE(dm().AddRecord(program.path(n), true));
    }
    EXPECT_EQ(count("LAST_IMPORTED <> 0"), 2);
    EXPECT_EQ(count("LAST_IMPORTED <> 0 AND NAME IN ('a', 'b')"), 2);
}

// Post writes the current time into LU_DATE. Here it goes from null to within 5 s of now.
TEST_P(DataModule, EveryPostStampsTheUpdateDate) {
    const QString n = add("film");
    ASSERT_TRUE(dm().ReopenCatalogueTables());
    ASSERT_TRUE(dm().MainTable.Locate("N", n));
    EXPECT_TRUE(dm().MainTable.FieldByName("LU_DATE").IsNull());
    dm().MainTable.Edit();
    dm().MainTable.FieldByName("RATING").SetAsInteger(4);
    dm().MainTable.Post();
    EXPECT_LT(qAbs(dm().MainTable.FieldByName("LU_DATE").AsDateTime().secsTo(
                  QDateTime::currentDateTime())),
              5);
}

// EditRecords takes keys separated by CRLF, and a trailing separator is allowed. An empty list
// returns false. The request lists (name, key) pairs in the given order. DeleteRecord returns
// false for a key that is already gone.
TEST_P(DataModule, EditDeleteAndChangesFromElsewhere) {
    const QString a = add("alpha"), b = add("beta");
    EXPECT_FALSE(dm().EditRecord("999"));
    editor.onEdit = [](TMainDataModule& m, const EditRecordsRequest&) {
        m.MainTable.Edit();
        m.MainTable.FieldByName("NOTES").SetAsString("seen");
        return true;
    };
    EXPECT_TRUE(dm().EditRecord(b));
    EXPECT_EQ(count("NOTES = 'seen' AND NAME = 'beta'"), 1);

    EXPECT_FALSE(dm().EditRecords(QString()));
    editor.onEdit = nullptr;
    EXPECT_TRUE(dm().EditRecords(a + "\r\n" + b + "\r\n"));
    ASSERT_EQ(editor.edits.size(), 2);
    const EditRecordsRequest& r = editor.edits.last();
    EXPECT_TRUE(r.several);
    ASSERT_EQ(r.entries.size(), 2);
    EXPECT_EQ(r.entries[0], qMakePair(QString("alpha"), a));
    EXPECT_EQ(r.entries[1], qMakePair(QString("beta"), b));

    // Another connection changes and deletes rows; a reopen shows it.
    patch({"UPDATE MAIN_TABLE SET NAME = 'gamma' WHERE N = " + a});
    ASSERT_TRUE(dm().ReopenCatalogueTables());
    EXPECT_EQ(dm().MainTable.FieldByName("NAME").AsString(), "gamma");
    EXPECT_TRUE(dm().DeleteRecord(a));
    EXPECT_FALSE(dm().DeleteRecord(a));
    EXPECT_EQ(count(), 1);
}

// ListDistinctValues replaces the list's old content. An empty table still yields one empty
// string, and field names match in any case. Text that is not a plain field name throws EDbError.
TEST_P(DataModule, ListBuilders) {
    QStringList list{"stale"};
    dm().ListDistinctValues("COUNTRY", list);
    EXPECT_EQ(list, QStringList({""}));
    conn().Execute(
        "INSERT INTO MAIN_TABLE (COUNTRY, ISON_HDD, HDD_FULLNAME, ISON_FTP, FTP_URL, "
        "ADAPTIVE_CRC, FILESIZE) VALUES ('Peru', 1, '/m/a.avi', 1, 'ftp://h/a.avi', 7, '100')");
    conn().Execute(
        "INSERT INTO MAIN_TABLE (COUNTRY, ISON_CD, CD_FILENAME, ADAPTIVE_CRC, FILESIZE) "
        "VALUES ('Chile', 1, '/media/cd/b.avi', -1, '100')");
    conn().Execute(
        "INSERT INTO MAIN_TABLE (COUNTRY, ISON_LOCALNET, LOCALNET_URL) VALUES ('', 1, "
        "'//srv/c.avi')");
    for (const char* size : {"", "0", "-5", "abc", "5000000000"})
        conn().Execute("INSERT INTO MAIN_TABLE (ADAPTIVE_CRC, FILESIZE) VALUES (-123, ?)",
                       {QString(size)});
    dm().ListDistinctValues("country", list);
    EXPECT_EQ(list, QStringList({"", "Chile", "Peru"}));
    EXPECT_THROW(dm().ListDistinctValues("COUNTRY FROM MAIN_TABLE; --", list), EDbError);

    QStringList files;
    dm().ListKnownFiles(files);
    // Files come grouped by place rather than by row: disk, CD, local network, then FTP.
    EXPECT_EQ(files, QStringList({"/m/a.avi", "/media/cd/b.avi", "//srv/c.avi", "ftp://h/a.avi"}));

    QList<TFingerprint> prints;
    dm().ListKnownFingerprints(prints);
    ASSERT_EQ(prints.size(), 2);
    EXPECT_EQ(prints[0], TFingerprint(100, 7));
    // Only rows with an ADAPTIVE_CRC other than -1 and a size that parses as positive count.
    // Empty, zero, negative and non-numeric sizes are skipped, and 5000000000 shows sizes beyond
    // 32 bits.
    EXPECT_EQ(prints[1], TFingerprint(5000000000LL, -123));

    int calls = 0;
    dm().ListKnownAltNames([&](const QStringList&) { ++calls; });
    // Called once per row, and the table holds eight rows here.
    EXPECT_EQ(calls, 8);
}

TEST_P(DataModule, CatalogueVersion) {
    // A new catalogue is version 6. Without VERSION_TABLE the version reads as 0 instead of
    // throwing.
    EXPECT_EQ(dm().ReadCatalogueVersion(), 6);
    conn().Execute("DROP TABLE VERSION_TABLE");
    EXPECT_EQ(dm().ReadCatalogueVersion(), 0);
}

// DataModule runs on both engines, and FileDataModule only on the file engine, where a reader's
// lock applies.
INSTANTIATE_TEST_SUITE_P(Engines, DataModule, ::testing::Values(Engine::File, Engine::Server),
                         test::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, FileDataModule, ::testing::Values(Engine::File),
                         test::EngineName);

}  // namespace
