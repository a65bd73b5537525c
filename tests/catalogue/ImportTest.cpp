/*
 * Checks catalogue import, backup and restore against a working catalogue. The Import fixture
 * opens a target catalogue and wraps TCatalogueImporter in one helper that records status lines
 * and returns Start's result. Import tests run once per engine, File and Server, and FileImport
 * tests run on the file engine only, as instantiated at the end. The Backup fixture opens a fresh
 * catalogue holding one row and points the backup folder at a path that does not exist yet. Tests
 * queue the prompter's answers before each call, and the prompter hands them out in order.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "catalogue/BackupRestore.h"
#include "catalogue/CatalogueImport.h"
#include "support/EngineFixture.h"
#include "support/SqlFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;
using pellmora::test::Engine;
using pellmora::test::EngineFixture;

namespace {

// Into a catalogue file, or from a file onto a catalogue server.
struct Import : EngineFixture {
    // Data source read from connStr in SetUp; the self-import test uses it as the source, and the
    // helper process uses it as its target.
    QString target;  // the target's file
    void SetUp() override {
        EngineFixture::SetUp();
        PELLMORA_SKIP_WITHOUT_ENGINE();
        target = GetDataSource(connStr);
        ASSERT_TRUE(openCatalogue());
    }
    // Defaults ask for records, tags and aliases. Statuses are checked only when Start succeeds,
    // because a failed import is judged by its return value and the prompter's message instead.
    bool import(const QString& source,
                TCatalogueImporter::What what = TCatalogueImporter::RecordsAndTags,
                bool aliases = true) {
        TCatalogueImporter importer(dm(), prompter);
        importer.SourcePath = source;
        importer.Choice = what;
        importer.ImportAliases = aliases;
        QStringList statuses;
        // The lambda collects every status line. first() and last() are called only after a
        // successful Start, where the list is expected to be non-empty.
        importer.OnStatus = [&](const QString& s) { statuses << s; };
        const bool ok = importer.Start();
        if (ok) {
            EXPECT_EQ(statuses.first(), "Opening Database...");
            EXPECT_EQ(statuses.last(), "Done.");
        }
        return ok;
    }
    // Runs one scalar query on the target connection and returns its single value.
    QVariant value(const QString& sql) { return conn().ScalarValue(sql); }
    // What a new record's last-import mark is: 1 on a file, the client's own on a server.
    int mark() { return server() ? dm().LastImportMark() : 1; }
    // Builds a catalogue of the given old version from its SQL fixture and saves it as
    // old<version>.pmc in the program folder.
    QString old(int version) {
        const QString path = program.path(QString("old%1.pmc").arg(version));
        test::buildFromSql(path, test::fixture(version));
        return path;
    }
};

// What only a target file has: its own path, its locks, its upgrade.
struct FileImport : Import {};

// Each version from 0 to 5 starts from emptied tables and a cleared prompter, so the counts and
// the single report refer to that version alone.
TEST_P(Import, OlderVersionsAreConvertedColumnByColumn) {
    for (int v = 0; v <= 5; ++v) {
        SCOPED_TRACE(v);
        conn().Execute("DELETE FROM MAIN_TABLE");
        conn().Execute("DELETE FROM TAGS_TABLE");
        conn().Execute("DELETE FROM ALIAS_TABLE");
        prompter.messages.clear();
        ASSERT_TRUE(import(old(v)));
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].text,
                  "Operation done.\rImported:\r  Records:2\r  Tags:1\r  Aliases:1");
        EXPECT_EQ(prompter.messages[0].caption, "Report...");
        const QString first = "FROM MAIN_TABLE WHERE NAME = 'First film'";
        const QString second = "FROM MAIN_TABLE WHERE NAME = 'Second film'";
        // typeof exists only on the file engine; there it shows FILESIZE kept as text, and both
        // engines then compare 734003200 as a string.
        if (!server()) {
            EXPECT_EQ(value("SELECT typeof(FILESIZE) " + first).toString(), "text");
        }
        EXPECT_EQ(value("SELECT FILESIZE " + first).toString(), "734003200");
        EXPECT_EQ(value("SELECT GENRE_ID " + first).toInt(), 34);
        EXPECT_EQ(value("SELECT GENRE_ID " + second).toInt(), 0);
        // Columns that an old version lacks get defaults. The first film's ADAPTIVE_CRC is 12345
        // only from version 4 on and -1 before that. The second film's is 77 from version 3 on.
        EXPECT_EQ(value("SELECT ADAPTIVE_CRC " + first).toInt(), v == 3 ? -1 : v > 3 ? 12345 : -1);
        EXPECT_EQ(value("SELECT ADAPTIVE_CRC " + second).toInt(), v >= 3 ? 77 : -1);
        // CATEGORY arrives from version 2 on; ORIGINAL_NAME and YEAR arrive only from version 5
        // on. Earlier versions leave an empty string or 0.
        EXPECT_EQ(value("SELECT CATEGORY " + first).toString(), v >= 2 ? "Films" : "");
        EXPECT_EQ(value("SELECT ORIGINAL_NAME " + first).toString(), v >= 5 ? "Original" : "");
        EXPECT_EQ(value("SELECT YEAR " + first).toInt(), v >= 5 ? 1999 : 0);
        EXPECT_EQ(value("SELECT CREATE_DATE " + first).toString(), "2003-05-06 07:08:09");
        EXPECT_EQ(value("SELECT INFO " + first).toString(), "Version=0.7\r\nGeneral_Format=AVI");
        // Both imported rows must carry this engine's import mark and a non-null LU_DATE.
        EXPECT_EQ(conn()
                      .ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE LAST_IMPORTED = ? AND "
                                   "LU_DATE IS NOT NULL",
                                   {mark()})
                      .toInt(),
                  2);
        EXPECT_EQ(value("SELECT IMAGE_INDEX FROM TAGS_TABLE WHERE TAG_NAME = 'favourite'").toInt(),
                  3);
        EXPECT_EQ(value("SELECT ALIAS_MASK FROM ALIAS_TABLE WHERE ALIAS_SUBDIRS = 1").toString(),
                  "*.avi");
    }
}

// The source row fills text, large-number, blob, date and multi-line columns. The picture is 10
// header bytes plus 70000 filler bytes, so a large blob has to survive the copy whole.
TEST_P(Import, CurrentVersionCopiesEveryColumnWhole) {
    const QString source = newCatalogue("Source.pmc");
    const QByteArray picture =
        QByteArray::fromHex("89504e470d0a1a0a0000") + QByteArray(70000, '\x01');
    {
        TDbConnection c;
        c.SetConnectionString("Data Source=" + source);
        c.Open();
        c.Execute(
            "INSERT INTO MAIN_TABLE (NAME, FILESIZE, IMG01_MIME, LEADIN_TEXT_MIME, MEDIA_ID, "
            "MOVIE_CREATE_DATE, AUTHORS, LAST_IMPORTED, LU_DATE, PHANTOM, TAGS) VALUES "
            "('Film', '5000000000', ?, ?, 'TAPE-7', '1999-01-02 00:00:00', 'A\r\nB', 0, "
            "'2000-01-01 00:00:00', 1, 'x\r\ny')",
            {picture, QByteArray("lead")});
    }
    // An earlier mark of 1 on a target row shows that importing records clears previous marks.
    conn().Execute("INSERT INTO MAIN_TABLE (NAME, LAST_IMPORTED) VALUES ('existing', 1)");
    ASSERT_TRUE(import(source));

    TDbConnection src;
    src.SetConnectionString("Data Source=" + source);
    src.Open();
    TDbTable a(src, "MAIN_TABLE", true), b(conn(), "MAIN_TABLE", true);
    a.Open();
    b.Open();
    ASSERT_TRUE(b.Locate("NAME", "Film"));
    for (const QString& col : a.FieldNames()) {
        // These three columns are not compared as copies; LAST_IMPORTED and LU_DATE are checked
        // separately below.
        if (col == "N" || col == "LU_DATE" || col == "LAST_IMPORTED") continue;
        EXPECT_EQ(a.FieldByName(col).Value(), b.FieldByName(col).Value()) << col.toStdString();
    }
    // LU_DATE is stamped fresh at import, not copied, so it must differ from the source's
    // 2000-01-01 value.
    EXPECT_TRUE(b.FieldByName("LAST_IMPORTED").AsBoolean());
    EXPECT_NE(b.FieldByName("LU_DATE").AsString(), "2000-01-01 00:00:00");
    EXPECT_EQ(value("SELECT LAST_IMPORTED FROM MAIN_TABLE WHERE NAME = 'existing'").toInt(), 0);
}

// TagsOnly without aliases reports 0 records and 0 aliases and leaves the existing mark at 1.
// Importing tags a second time adds the same name again, giving 2 tags. Only the RecordsOnly run
// clears the existing mark and marks its 2 new rows.
TEST_P(Import, ChoicesDecideWhatIsCopiedAndWhatIsCleared) {
    conn().Execute("INSERT INTO MAIN_TABLE (NAME, LAST_IMPORTED) VALUES ('existing', 1)");
    ASSERT_TRUE(import(old(4), TCatalogueImporter::TagsOnly, false));
    EXPECT_EQ(prompter.messages.last().text,
              "Operation done.\rImported:\r  Records:0\r  Tags:1\r  Aliases:0");
    EXPECT_EQ(value("SELECT LAST_IMPORTED FROM MAIN_TABLE WHERE NAME = 'existing'").toInt(), 1);
    ASSERT_TRUE(import(old(4), TCatalogueImporter::TagsOnly, false));
    EXPECT_EQ(value("SELECT count(*) FROM TAGS_TABLE").toInt(), 2);  // same name added again
    ASSERT_TRUE(import(old(4), TCatalogueImporter::RecordsOnly, false));
    EXPECT_EQ(value("SELECT LAST_IMPORTED FROM MAIN_TABLE WHERE NAME = 'existing'").toInt(), 0);
    EXPECT_EQ(conn()
                  .ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE LAST_IMPORTED = ?", {mark()})
                  .toInt(),
              2);
}

// Each source fails before any row is copied: a version-7 catalogue, a 4800-byte text file (16
// bytes × 300) and a password-protected catalogue. Each must give one error message and leave
// MAIN_TABLE empty.
TEST_P(FileImport, UnusableSourcesCopyNothing) {
    const QString seven = newCatalogue("Seven.pmc");
    patch(seven, {"UPDATE VERSION_TABLE SET BASE_VERSION = 7",
                  "INSERT INTO MAIN_TABLE (NAME) VALUES ('x')"});
    const QString text = program.path("text.pmc");
    test::writeFile(text, QByteArray("not a catalogue\n").repeated(300));
    const QString locked = newCatalogue("Locked.pmc");
    patch(locked, {"INSERT INTO MAIN_TABLE (NAME) VALUES ('x')"});
    {
        TDbConnection c;
        c.SetConnectionString("Data Source=" + locked);
        c.Mode = ShareMode::Exclusive;
        c.Open();
        c.AlterDatabasePassword(QString("pw"), std::nullopt);
    }
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {seven, "Unknown or unsupported DataBase version!"},
        {text, QString("Unrecognized database format '%1'.").arg(text)},
        {locked, "Not a valid password."},
    };
    for (const auto& c : cases) {
        prompter.messages.clear();
        EXPECT_FALSE(import(c.path));
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].text, c.message);
        EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
        EXPECT_EQ(value("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);
    }
}

// Three rows become six: each original is copied once, and rows added while reading are not read
// back and copied again.
TEST_P(FileImport, ImportingTheOpenCatalogueIntoItselfCopiesEachRowOnce) {
    conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('a'), ('b'), ('c')");
    ASSERT_TRUE(import(target, TCatalogueImporter::RecordsOnly, false));
    EXPECT_EQ(value("SELECT count(*) FROM MAIN_TABLE").toInt(), 6);
}

// The server refuses the row through a CHECK constraint. The file engine refuses it through a
// trigger on MAIN_TABLE_ROWS, the table under MAIN_TABLE. The import still succeeds and reports
// Records:1 of the version-2 fixture's two rows.
TEST_P(Import, RowsThatCannotBePostedAreSkippedAndNotCounted) {
    conn().Execute(
        server() ? "ALTER TABLE MAIN_TABLE ADD CONSTRAINT refuse CHECK (NAME <> 'Second film')"
                 : "CREATE TRIGGER refuse BEFORE INSERT ON MAIN_TABLE_ROWS WHEN NEW.NAME = "
                   "'Second film' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_TRUE(import(old(2)));
    EXPECT_EQ(prompter.messages.last().text,
              "Operation done.\rImported:\r  Records:1\r  Tags:1\r  Aliases:1");
    EXPECT_EQ(value("SELECT count(*) FROM MAIN_TABLE").toInt(), 1);
}

// A stop is requested once progress reaches 700 of 5000 rows. Rows are committed in groups of 500,
// so the copied count is a nonzero multiple of 500 below 5000 and equals RecordsImported. Tags
// come after records, so none are copied.
TEST_P(Import, StopEndsAfterTheGroupBeingCopiedAndKeepsWhatWasCommitted) {
    const QString source = newCatalogue("Big.pmc");
    patch(source, {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                   "INSERT INTO MAIN_TABLE (NAME) SELECT 'film ' || i FROM n",
                   "INSERT INTO TAGS_TABLE (TAG_NAME) VALUES ('watched')"});
    TCatalogueImporter importer(dm(), prompter);
    importer.SourcePath = source;
    // The second argument, the total, is ignored; only the running count decides when to stop.
    importer.OnProgress = [&](int done, int) {
        if (done >= 700) importer.RequestStop();
    };
    EXPECT_FALSE(importer.Start());
    EXPECT_TRUE(importer.Stopped());
    const int copied = value("SELECT count(*) FROM MAIN_TABLE").toInt();
    EXPECT_GT(copied, 0);
    EXPECT_LT(copied, 5000);
    EXPECT_EQ(copied % 500, 0);  // whole groups only
    EXPECT_EQ(copied, importer.RecordsImported());
    EXPECT_EQ(value("SELECT count(*) FROM TAGS_TABLE WHERE TAG_NAME = 'watched'").toInt(), 0);
    EXPECT_EQ(
        prompter.messages.last().text,
        QString("Import stopped.\rImported:\r  Records:%1\r  Tags:0\r  Aliases:0").arg(copied));
    // The next import runs whole again.
    importer.OnProgress = nullptr;
    EXPECT_TRUE(importer.Start());
    EXPECT_FALSE(importer.Stopped());
    EXPECT_EQ(value("SELECT count(*) FROM MAIN_TABLE").toInt(), copied + 5000);
}

// The configured name holds a version-3 catalogue. The import hook runs a real importer from the
// request's source path. Opening must upgrade to version 6, move the old file to
// <path>_version_x3_1.pmc and import its 2 rows, 1 tag and 1 alias.
TEST_P(FileImport, OldCatalogueOpensUpgradedWithItsRows) {
    conn().Close();
    const QString path = program.path("Films.pmc");
    test::buildFromSql(path, test::fixture(3));
    catalogueDialogs.onImport = [&](const CatalogueImportRequest& r) {
        TCatalogueImporter importer(dm(), prompter);
        importer.SourcePath = r.sourcePath;
        return importer.Start();
    };
    ASSERT_TRUE(openConfigured(path));
    EXPECT_EQ(dm().ReadCatalogueVersion(), 6);
    EXPECT_EQ(value("SELECT count(*) FROM MAIN_TABLE").toInt(), 2);
    EXPECT_EQ(value("SELECT count(*) FROM TAGS_TABLE").toInt(), 1);
    EXPECT_EQ(value("SELECT count(*) FROM ALIAS_TABLE").toInt(), 1);
    EXPECT_EQ(value("SELECT GENRE_ID FROM MAIN_TABLE WHERE NAME = 'First film'").toInt(), 34);
    EXPECT_EQ(prompter.messages.last().text,
              "Your old Database file moved to:\r\n" + path +
                  "_version_x3_1.pmc\r\nYou can delete it at any time.");
}

// The helper process runs "import-once target source". As root, setpriv switches it to uid and gid
// 65534 with no groups, so the read-only permission really applies.
TEST_P(FileImport, AReadOnlySourceIsReadInSlicesAndNeverWritten) {
    // Root writes everything: the import runs as nobody, for whom the source is read-only.
    const bool root = ::geteuid() == 0;
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (root && setpriv.isEmpty()) GTEST_SKIP() << "setpriv is needed to drop root";
    const QString source = newCatalogue("Source.pmc");
    patch(source, {"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                   "4500) INSERT INTO MAIN_TABLE (NAME, INFO) SELECT 'film ' || i, 'info' FROM n"});
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                     QFile::ExeOther;
    // The folder and target are opened to everyone so the lowered process can write the target and
    // create its journal there. The target loses its execute bits; the source keeps read bits
    // only.
    QFile::setPermissions(program.path(""), all);
    QFile::setPermissions(target, all & ~(QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));
    QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray bytes = test::readFile(source);
    const QDateTime modified = QFileInfo(source).lastModified();

    QStringList args = {"import-once", target, source};
    QString helper = PELLMORA_CATALOGUE_HELPER;
    if (root) {
        args = QStringList({"--reuid=65534", "--regid=65534", "--clear-groups", helper}) + args;
        helper = setpriv;
    }
    QProcess p;
    p.start(helper, args);
    // Waits up to 120 seconds; a timeout fails the test before any output is read.
    ASSERT_TRUE(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(p.readAllStandardOutput()).contains("imported 4500"));
    // Besides the row count, the checks require that the helper never reported reading row by row,
    // that the source's bytes and modification time did not change, and that no journal files were
    // left in the folder.
    EXPECT_FALSE(err.contains("row by row")) << err.toStdString();
    EXPECT_EQ(value("SELECT count(*) FROM MAIN_TABLE").toInt(), 4500);
    EXPECT_EQ(test::readFile(source), bytes);
    EXPECT_EQ(QFileInfo(source).lastModified(), modified);
    EXPECT_EQ(QDir(program.path("")).entryList({"*-mj*", "*-journal"}, QDir::Files), QStringList());
}

// The backup folder is three levels that do not exist yet, so the first backup must create them.
// The single 'kept' row makes films() start at 1.
struct Backup : CatalogueFixture {
    QString path;
    void SetUp() override {
        CatalogueFixture::SetUp();
        path = newCatalogue();
        ASSERT_TRUE(openConfigured(path));
        app->config.DBBackupFolder = program.path("not/yet/there/");
        conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('kept')");
    }
    int films() { return conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(); }
};

// The first question is answered No and creates nothing. messages[0] is that declined question, so
// messages[1] is the same question asked again and answered Yes.
TEST_F(Backup, BackupThenRestore) {
    prompter.answers = {Answer::No};
    BackupDatabase(app->config, dm(), prompter);
    EXPECT_FALSE(QDir(app->config.DBBackupFolder).exists());

    prompter.answers = {Answer::Yes};
    BackupDatabase(app->config, dm(), prompter);
    EXPECT_EQ(prompter.messages[1].text,
              "Old backup will be erazed.\rStill want to backup database?");
    EXPECT_EQ(prompter.messages[1].caption, "Pellmora");
    EXPECT_EQ(prompter.messages.last().text, "Database backup complete.");
    EXPECT_EQ(prompter.messages.last().caption, "Backup...");
    // The backup is a byte-for-byte copy of the catalogue, and the catalogue stays connected
    // afterwards.
    EXPECT_EQ(test::readFile(app->config.DBBackupFolder + "Films.pmc"), test::readFile(path));
    EXPECT_TRUE(conn().Connected());

    // The 'lost' row is added after the backup, so a restore must drop it and leave films() at 1.
    // No partial .part file, hidden or not, may remain in the backup folder.
    conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('lost')");
    prompter.answers = {Answer::Yes};
    EXPECT_TRUE(RestoreDatabase(app->config, dm(), app->lifecycle, prompter));
    EXPECT_EQ(prompter.messages.last().text, "Database restored.");
    EXPECT_TRUE(conn().Connected());
    EXPECT_EQ(films(), 1);
    EXPECT_TRUE(QDir(app->config.DBBackupFolder)
                    .entryList({"*.part"}, QDir::Files | QDir::Hidden)
                    .isEmpty());
}

// With no backup file, RestoreDatabase still returns true but shows an error. The open catalogue
// and its row stay as they were.
TEST_F(Backup, RestoreWithoutBackupKeepsTheCatalogueOpen) {
    prompter.answers = {Answer::Yes};
    EXPECT_TRUE(RestoreDatabase(app->config, dm(), app->lifecycle, prompter));
    EXPECT_EQ(prompter.messages.last().text, "There is nothing to restore.");
    EXPECT_EQ(prompter.messages.last().icon, MsgIcon::Error);
    EXPECT_TRUE(conn().Connected());
    EXPECT_EQ(films(), 1);
}

// The backup's first 15 bytes must not equal the plain "SQLite format 3" header, so the encrypted
// file is copied as it is. Restoring asks for no password because the session already holds it.
TEST_F(Backup, EncryptedCatalogueIsBackedUpAndRestoredAsItIs) {
    ASSERT_EQ(app->lifecycle.SetCataloguePassword("pw"), 0);
    prompter.answers = {Answer::Yes};
    BackupDatabase(app->config, dm(), prompter);
    const QByteArray backup = test::readFile(app->config.DBBackupFolder + "Films.pmc");
    EXPECT_NE(backup.left(15), QByteArray("SQLite format 3"));
    EXPECT_EQ(films(), 1);  // reopened with the password in memory
    prompter.answers = {Answer::Yes};
    EXPECT_TRUE(RestoreDatabase(app->config, dm(), app->lifecycle, prompter));
    EXPECT_TRUE(prompter.passwordPrompts.isEmpty());
    EXPECT_EQ(films(), 1);
}

// Import runs on both engines and FileImport on the file engine only; EngineName gives each
// instance its name.
INSTANTIATE_TEST_SUITE_P(Engines, Import, ::testing::Values(Engine::File, Engine::Server),
                         test::EngineName);
INSTANTIATE_TEST_SUITE_P(Engines, FileImport, ::testing::Values(Engine::File), test::EngineName);

}  // namespace
