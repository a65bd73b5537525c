// How MAIN_TABLE is stored: narrow rows with the long texts apart, the wide
// table of earlier builds, and the conversion from one to the other.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <random>

#include "catalogue/BackupRestore.h"
#include "catalogue/CatalogueImport.h"
#include "catalogue/StorageLayout.h"
#include "platform/FileUtils.h"
#include "support/CatalogueFixture.h"
#include "support/SqlFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

enum class Layout { Narrow, Wide };

// Gives both the trace label and the file name, so each layout gets its own catalogue file in the
// first test.
QString nameOf(Layout l) { return l == Layout::Narrow ? "narrow" : "wide"; }

// A value of every kind a column may hold, long texts among them.
QMap<QString, QVariant> everyColumn(int seed) {
    // INFO is 120 CRLF-separated lines whose values are multiplied by the seed, so different seeds
    // give different long texts of the same shape.
    QString info;
    for (int i = 0; i < 120; ++i) info += QString("V0_Key%1=value %2\r\n").arg(i).arg(i * seed);
    // A short header followed by 5000 zero bytes, so the blob carries embedded zeros that a text
    // path would cut off.
    QByteArray picture = QByteArray::fromHex("89504e470d0a1a0a00") + QByteArray(5000, '\0');
    // Every seventh byte is overwritten from the seed; with seed 0 the blob stays all zeros after
    // the header.
    for (int i = 0; i < picture.size(); i += 7) picture[i] = static_cast<char>(i * seed);
    // Mixes strings, integers and byte arrays, including an empty byte array (IMG02_MIME) that
    // must stay distinct from NULL. It also holds a null QString (AUTHORS), which add() skips so
    // the column keeps NULL.
    return {
        {"NAME", QString("Film %1 é").arg(seed)},
        {"ORIGINAL_NAME", QString("Original")},
        {"FILESIZE", QString("5000000000")},
        {"GENRE_ID", qlonglong(34)},
        {"RATING", qlonglong(4)},
        {"ISON_HDD", qlonglong(1)},
        {"HDD_FULLNAME", QString("/films/a.avi")},
        {"CD_TYPE", qlonglong(2)},
        {"LOCALNET_CON_INFO", QByteArray("\x01\x02", 2)},
        {"FTP_CON_INFO", qlonglong(77)},
        {"CREATE_DATE", QString("2001-02-03 04:05:06")},
        {"CATEGORY", QString("Films")},
        {"ADAPTIVE_CRC", qlonglong(-123456)},
        {"LAST_IMPORTED", qlonglong(0)},
        {"YEAR", qlonglong(1999)},
        {"USER", QString("reserved")},
        {"MOVIE_CREATE_DATE", QString("1999-01-02 00:00:00")},
        {"TAGS", QString("hd\r\nwatched\r\n")},
        {"ALTNAMES", QString("a.avi\r\nb.avi")},
        {"NOTES", QString("notes")},
        {"DESCRIPTION", QString("short")},
        {"ACTORS", QString("Anna Berg\r\n").repeated(20)},
        {"AUTHORS", QString()},  // stays NULL
        {"URLS", QString("http://example.org/")},
        {"INFO", info},
        {"IMG01_MIME", picture},
        {"IMG02_MIME", QByteArray("")},
        {"SUBTITLES_MIME",
         QByteArray("1\r\n00:00:01,000 --> 00:00:02,000\r\nHello\r\n").repeated(9)},
        {"OFFSCREEN_TEXT_MIME", qlonglong(5)},
        {"LEADIN_TEXT_MIME", QByteArray("lead")},
    };
}

// Each test starts from this fixture; path is the catalogue file that openDirect last created.
struct Storage : CatalogueFixture {
    QString path;

    // A catalogue of that layout, open in the data module without any conversion.
    void openDirect(Layout layout, const QString& name = "Films.pmc") {
        // The current file is closed first so it can be replaced or recreated under the same name.
        conn().Close();
        path = program.path(name);
        // A leftover rollback journal from an earlier run would be rolled back into the new file
        // by SQLite on its next open, so it is removed.
        QFile::remove(path + "-journal");
        if (layout == Layout::Narrow)
            newCatalogue(name);
        else
            test::buildWideCatalogue(path);
        // Reopening by a bare connection string skips the configured opening, so a wide file stays
        // wide and no conversion runs.
        conn().Close();
        conn().SetConnectionString("Data Source=" + path);
        conn().Open();
    }
    // The narrow layout presents MAIN_TABLE as a view over separate tables; the wide one stores it
    // as a real table.
    bool narrow() {
        return conn().ScalarValue("SELECT type FROM sqlite_master WHERE name = 'MAIN_TABLE'") ==
               "view";
    }
    // Appends one record through the data module's table cursor and returns the number the
    // catalogue assigned to it in N.
    qint64 add(const QMap<QString, QVariant>& values) {
        TDbTable& t = dm().MainTable;
        // The cursor is reopened first, because openDirect may have swapped the file behind it.
        EXPECT_TRUE(dm().ReopenCatalogueTables());
        t.Append();
        // Null strings are left unset, so those columns keep whatever default the layout gives a
        // posted row.
        for (auto it = values.begin(); it != values.end(); ++it)
            if (!(it->typeId() == QMetaType::QString && it->toString().isNull()))
                t.FieldByName(it.key()).SetValue(*it);
        t.Post();
        return t.FieldByName("N").AsLargeInt();
    }
    // Every row with every column as the engine gives it, with its type.
    QList<QVariantList> dump(TDbConnection& c) {
        QList<QVariantList> rows;
        TDbCursor q(c, "SELECT * FROM MAIN_TABLE ORDER BY N");
        while (q.Next()) {
            QVariantList row;
            for (int i = 0; i < q.ColumnCount(); ++i) row << q.Value(i);
            rows << row;
        }
        return rows;
    }
    QList<QVariantList> dump() { return dump(conn()); }
    // Tests index dump rows by these names, which relies on SELECT * and the table listing columns
    // in the same order.
    QStringList columnNames() {
        TDbTable t(conn(), "MAIN_TABLE", true);
        t.Open();
        return t.FieldNames();
    }
};

// Each layout goes through the same sequence of writes, reads, defaults, edits and deletes.
// Afterwards the two layouts must show the same columns and the same rows.
TEST_F(Storage, EveryColumnComesBackAsWrittenInBothLayouts) {
    // Slot 0 holds the narrow result and slot 1 the wide one.
    QStringList names[2];
    QList<QVariantList> dumps[2];
    for (Layout layout : {Layout::Narrow, Layout::Wide}) {
        SCOPED_TRACE(nameOf(layout).toStdString());
        openDirect(layout, nameOf(layout) + ".pmc");
        EXPECT_EQ(narrow(), layout == Layout::Narrow);
        const QMap<QString, QVariant> values = everyColumn(3);
        const qint64 n = add(values);
        TDbTable& t = dm().MainTable;
        ASSERT_TRUE(t.Locate("N", QString::number(n)));
        for (auto it = values.begin(); it != values.end(); ++it) {
            const bool null = it->typeId() == QMetaType::QString && it->toString().isNull();
            const QVariant expected = null ? QVariant() : *it;
            EXPECT_EQ(t.FieldByName(it.key()).Value(), expected) << it.key().toStdString();
        }
        // Defaults of a row that leaves columns out, through the cursor and through SQL.
        const qint64 blank = add({{"NAME", QString("blank")}});
        // In the narrow layout this insert goes through the view rather than the cursor, so both
        // paths must fill in the same defaults.
        conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('by statement')");
        // The expected "1-100001" is LAST_IMPORTED 1, ADAPTIVE_CRC -1, RATING, GENRE_ID, YEAR and
        // PHANTOM each 0, and 1 for a CREATE_DATE that was filled in.
        for (const QString& where :
             {QString("N = %1").arg(blank), QString("NAME = 'by statement'")})
            EXPECT_EQ(conn()
                          .ScalarValue("SELECT LAST_IMPORTED || ADAPTIVE_CRC || RATING || "
                                       "GENRE_ID || YEAR || PHANTOM || (CREATE_DATE IS NOT NULL) "
                                       "FROM MAIN_TABLE WHERE " +
                                       where)
                          .toString(),
                      "1-100001")
                << where.toStdString();
        // Changes of a long text alone, of a row column alone, and through SQL.
        ASSERT_TRUE(t.Locate("N", QString::number(blank)));
        // The long text and the row column are posted in separate edits, so each side of the
        // record is updated on its own.
        t.Edit();
        t.FieldByName("INFO").SetAsString(QString("Format=AVI\r\n").repeated(30));
        t.Post();
        t.Edit();
        t.FieldByName("RATING").SetAsInteger(5);
        t.Post();
        // One statement changes two columns at once, checking that an UPDATE through MAIN_TABLE
        // reaches every column it names.
        conn().Execute("UPDATE MAIN_TABLE SET DESCRIPTION = 'told', TAGS = 'x' WHERE N = ?",
                       {blank});
        EXPECT_EQ(conn().ScalarValue("SELECT INFO FROM MAIN_TABLE WHERE N = ?", {blank}),
                  QString("Format=AVI\r\n").repeated(30));
        EXPECT_EQ(conn().ScalarValue("SELECT RATING || DESCRIPTION || TAGS FROM MAIN_TABLE "
                                     "WHERE N = ?",
                                     {blank}),
                  "5toldx");
        // Captured before the deletes, so the layouts are compared with the blank and by-statement
        // rows still present.
        names[layout == Layout::Narrow ? 0 : 1] = columnNames();
        dumps[layout == Layout::Narrow ? 0 : 1] = dump();
        // A deleted record takes its texts with it.
        ASSERT_TRUE(dm().DeleteRecord(QString::number(n)));
        conn().Execute("DELETE FROM MAIN_TABLE WHERE N = ?", {blank});
        EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 1);
        // The remaining row has no long texts, and the text table is empty. So a record stores no
        // text row when all its texts are NULL, and each delete removed its own text row.
        if (layout == Layout::Narrow) {
            EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE_TEXT").toInt(), 0);
        }
    }
    // CREATE_DATE and LU_DATE are skipped because they can be filled in at write time and so
    // differ between the two passes.
    EXPECT_EQ(names[0], names[1]);
    ASSERT_EQ(dumps[0].size(), dumps[1].size());
    for (int r = 0; r < dumps[0].size(); ++r)
        for (int c = 0; c < names[0].size(); ++c)
            if (names[0][c] != "CREATE_DATE" && names[0][c] != "LU_DATE") {
                EXPECT_EQ(dumps[0][r][c], dumps[1][r][c]) << names[0][c].toStdString();
            }
}

// Querying the list columns must not join the long-text table, so showing the list never reads the
// texts.
TEST_F(Storage, TheListsColumnsAreReadWithoutTouchingTheTexts) {
    openDirect(Layout::Narrow);
    add(everyColumn(1));
    QStringList plan;
    TDbCursor q(conn(),
                "EXPLAIN QUERY PLAN SELECT N, NAME, ISON_HDD, ISON_CD, ISON_LOCALNET, ISON_FTP, "
                "FILESIZE, GENRE_ID, RATING, CREATE_DATE, CATEGORY, YEAR, COUNTRY, TAGS, "
                "LAST_IMPORTED, ALTNAMES, KEYWORDS, NOTES FROM MAIN_TABLE WHERE PHANTOM = 0");
    while (q.Next()) plan << q.Text(3);
    // The whole plan is joined so that a failure prints every step.
    EXPECT_FALSE(plan.join('|').contains("MAIN_TABLE_TEXT")) << plan.join('|').toStdString();
    // The long texts are stored packed: much smaller than written.
    EXPECT_LT(conn().ScalarValue("SELECT length(INFO) FROM MAIN_TABLE_TEXT").toInt() * 3,
              conn().ScalarValue("SELECT length(INFO) FROM MAIN_TABLE").toInt());
}

// before holds the wide catalogue's dump just before conversion. lastNumber is the highest N it
// ever assigned, including the deleted row.
struct Conversion : Storage {
    QList<QVariantList> before;
    qint64 lastNumber = 0;

    // A wide catalogue with rows of every kind, the last ones deleted.
    void makeWide(int rows = 30) {
        openDirect(Layout::Wide);
        // One transaction around all the appends keeps building a large catalogue quick.
        conn().BeginTransaction();
        for (int i = 0; i < rows; ++i) add(everyColumn(i));
        conn().Commit();
        lastNumber = conn().ScalarValue("SELECT max(N) FROM MAIN_TABLE").toLongLong();
        // Deleting the highest-numbered row means the next number cannot be derived from max(N);
        // the conversion must carry the stored counter over.
        conn().Execute("DELETE FROM MAIN_TABLE WHERE N = ?", {lastNumber});
        before = dump();
        // Closed so that the next configured opening is the one that converts.
        conn().Close();
    }
    void expectConvertedWithSameContent() {
        ASSERT_TRUE(conn().Connected());
        EXPECT_TRUE(narrow());
        // Enough records to train on: their texts are packed with a dictionary too.
        EXPECT_EQ(conn().ScalarValue("PRAGMA user_version").toInt(),
                  before.size() >= 1000 ? layout::kDictionaryRows : layout::kNarrowRows);
        EXPECT_EQ(conn().ScalarValue("PRAGMA integrity_check").toString(), "ok");
        // No free pages may remain after the wide table is dropped, so the conversion must leave
        // the file compacted.
        EXPECT_EQ(conn().ScalarValue("PRAGMA freelist_count").toInt(), 0);
        EXPECT_EQ(dump(), before);
        // Numbers are not given again, and the indexes came along.
        EXPECT_GT(add({{"NAME", QString("new")}}), lastNumber);
        // The two indexes of the wide table must exist again on the narrow row table.
        EXPECT_EQ(conn()
                      .ScalarValue("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                   "tbl_name = 'MAIN_TABLE_ROWS'")
                      .toInt(),
                  2);
    }
};

TEST_F(Conversion, OpeningConvertsWithProgressAndKeepsEveryValue) {
    makeWide();
    // The size is read while the file is still wide, to check afterwards that conversion shrank
    // it.
    const qint64 wideSize = QFileInfo(path).size();
    ASSERT_TRUE(openConfigured(path));
    expectConvertedWithSameContent();
    EXPECT_LT(QFileInfo(path).size(), wideSize);
    // The last progress report must be full: done equals total, and total equals the rows left
    // before conversion (29 for makeWide(30)).
    ASSERT_FALSE(catalogueDialogs.storageProgress.isEmpty());
    EXPECT_EQ(catalogueDialogs.storageProgress.last().first,
              catalogueDialogs.storageProgress.last().second);
    EXPECT_EQ(catalogueDialogs.storageProgress.last().second, before.size());
    // The progress dialog is closed exactly once.
    EXPECT_EQ(catalogueDialogs.storageProgressEnds, 1);
    EXPECT_TRUE(prompter.messages.isEmpty());
    // A later opening has nothing left to do.
    conn().Close();
    catalogueDialogs.storageProgress.clear();
    ASSERT_TRUE(openConfigured(path));
    EXPECT_TRUE(catalogueDialogs.storageProgress.isEmpty());
}

TEST_F(Conversion, AFailedConversionLeavesTheFileAsItWasAndWorking) {
    // Five rows are written and the last is deleted, leaving four; hence the final progress of (4,
    // 4).
    makeWide(5);
    // A trigger with the name of one of the view's makes the conversion fail at its
    // very end, every row copied and the wide table dropped.
    test::CatalogueFixture::patch(path, {"CREATE TRIGGER MAIN_TABLE_INSERT AFTER INSERT ON "
                                         "TAGS_TABLE BEGIN SELECT 1; END"});
    // Snapshot taken after the patch, so the file can be checked byte for byte once the failed
    // conversion is rolled back.
    const QByteArray bytes = test::readFile(path);
    ASSERT_TRUE(openConfigured(path));
    ASSERT_FALSE(catalogueDialogs.storageProgress.isEmpty());
    EXPECT_EQ(catalogueDialogs.storageProgress.last(), qMakePair(qint64(4), qint64(4)));
    EXPECT_EQ(catalogueDialogs.storageProgressEnds, 1);
    // The failure is silent: the user gets no message and the catalogue opens in its wide layout.
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_FALSE(narrow());
    EXPECT_EQ(dump(), before);
    conn().Close();
    EXPECT_EQ(test::readFile(path), bytes);
    // The old layout must still accept new records and clear the import marks after the failed
    // attempt.
    ASSERT_TRUE(openConfigured(path));
    add({{"NAME", QString("still works")}});
    EXPECT_TRUE(dm().ClearLastImported());
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), before.size() + 1);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE LAST_IMPORTED").toInt(), 0);
}

TEST_F(Conversion, AHeldCatalogueWorksInItsOldLayoutAndConvertsLater) {
    makeWide(5);
    // The helper holds the catalogue open in another process and prints "ready" once it does.
    QProcess helper;
    helper.start(PELLMORA_CATALOGUE_HELPER, {"hold", path});
    ASSERT_TRUE(helper.waitForStarted());
    // Waits until the helper prints a line or exits, up to ten seconds per wait.
    while (!helper.canReadLine() && helper.state() == QProcess::Running)
        helper.waitForReadyRead(10000);
    ASSERT_EQ(helper.readLine().trimmed(), "ready");
    ASSERT_TRUE(openConfigured(path));
    // While the file is held elsewhere, opening neither converts nor shows progress; the wide
    // layout is used as it is.
    EXPECT_FALSE(narrow());
    EXPECT_TRUE(catalogueDialogs.storageProgress.isEmpty());
    // The usual work goes on: a record added, the import mark cleared.
    add({{"NAME", QString("while held")}, {"INFO", QString("held")}});
    EXPECT_TRUE(dm().ClearLastImported());
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE LAST_IMPORTED").toInt(), 0);
    // The helper is expected to finish once its input closes, releasing the file.
    helper.closeWriteChannel();
    ASSERT_TRUE(helper.waitForFinished(30000));
    EXPECT_EQ(helper.exitCode(), 0);
    before = dump();
    conn().Close();
    ASSERT_TRUE(openConfigured(path));
    EXPECT_TRUE(narrow());
    EXPECT_EQ(dump(), before);
    // Only 'while held' is written in this test, so 'before' and 'after' come from the helper
    // around the time it holds the file.
    EXPECT_EQ(conn()
                  .ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE NAME IN ('before', "
                               "'after', 'while held')")
                  .toInt(),
              3);
}

TEST_F(Conversion, AKillDuringTheConversionLeavesAUsableCatalogue) {
    // A fixed seed makes the kill delays the same on every run.
    std::mt19937 random(20261213);
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        // 4000 rows make the conversion long enough to be killed partway through, and large enough
        // to end in the dictionary layout.
        makeWide(4000);
        QProcess helper;
        helper.start(PELLMORA_CATALOGUE_HELPER, {"convert", path});
        ASSERT_TRUE(helper.waitForStarted());
        while (!helper.canReadLine() && helper.state() == QProcess::Running)
            helper.waitForReadyRead(10000);
        ASSERT_EQ(helper.readLine().trimmed(), "ready") << helper.readAllStandardError().data();
        // The helper is killed 0 to 150 ms after reporting ready, at a different point in each
        // run.
        QThread::msleep(std::uniform_int_distribution<unsigned>(0, 150)(random));
        ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
        helper.waitForFinished();
        // Whatever the kill left behind, a normal opening must finish the conversion with every
        // value intact.
        ASSERT_TRUE(openConfigured(path));
        expectConvertedWithSameContent();
        conn().Close();
        // Hidden files are listed too, and none may be a leftover of the interrupted work.
        for (const QString& n : QDir(program.path("")).entryList(QDir::Files | QDir::Hidden))
            EXPECT_FALSE(isLeftoverName(n)) << n.toStdString();
    }
}

// A narrow catalogue of enough records to train a dictionary on: rows of every kind
// and media texts that share most of their words but not their values.
struct Dictionary : Conversion {
    // 10 full rows plus 1200 generated ones make 1210 records, above the 1000 needed to train a
    // dictionary.
    void makeNarrow() {
        openDirect(Layout::Narrow);
        conn().BeginTransaction();
        for (int i = 0; i < 10; ++i) add(everyColumn(i));
        // Each x from 1 to 1200 gets a shared INFO template with values taken from x. For x = 3:
        // Duration 23757 mod 10800 = 2157, width 640 + 3·160 = 1120, language the two letters from
        // position 7, 'it'. DESCRIPTION is set only when x is a multiple of 3 and is NULL
        // otherwise.
        conn().Execute(
            "WITH RECURSIVE k(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM k WHERE x < 1200) "
            "INSERT INTO MAIN_TABLE (NAME, INFO, DESCRIPTION) SELECT 'clip ' || x, "
            "'General' || char(13, 10) || 'Format=Matroska' || char(13, 10) || "
            "'Duration=' || (x * 7919 % 10800) || ' s' || char(13, 10) || "
            "'Video0_Width=' || (640 + x % 7 * 160) || char(13, 10) || "
            "'Video0_BitRate=' || (x * 104729 % 9000000) || char(13, 10) || "
            "'Audio0_Language=' || substr('deenfritesnl', 1 + x % 6 * 2, 2) || char(13, 10) || "
            "'Encoded_Library=x264 core ' || (140 + x % 25), "
            "CASE WHEN x % 3 = 0 THEN 'A film about ' || x || ' things.' END FROM k");
        conn().Commit();
        // Dumped while narrow and unpacked; closed so that the configured opening does the
        // packing.
        before = dump();
        conn().Close();
    }
    // The kinds of the stored INFO values: the first byte of each packed value.
    QMap<int, int> packedKinds() {
        QMap<int, int> kinds;
        TDbCursor q(conn(),
                    "SELECT substr(INFO, 1, 1) FROM MAIN_TABLE_TEXT WHERE INFO IS NOT NULL");
        while (q.Next()) {
            // The raw stored bytes are read, not a decoded string, so the marker byte is seen as
            // written.
            const std::string_view b = q.Utf8(0);
            ++kinds[b.empty() ? -1 : static_cast<unsigned char>(b[0])];
        }
        return kinds;
    }
};

TEST_F(Dictionary, OpeningPacksWithADictionaryAndKeepsEveryValue) {
    makeNarrow();
    ASSERT_TRUE(openConfigured(path));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(conn().ScalarValue("PRAGMA user_version").toInt(), layout::kDictionaryRows);
    // Exactly one dictionary is trained at the first packing.
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE_DICT").toInt(), 1);
    EXPECT_EQ(conn().ScalarValue("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(dump(), before);
    // Every one of the 1210 INFO values must carry kind 3, the marker for dictionary packing.
    EXPECT_EQ(packedKinds().value(3), before.size());  // every INFO, with the dictionary
    ASSERT_FALSE(catalogueDialogs.storageProgress.isEmpty());
    EXPECT_EQ(catalogueDialogs.storageProgressEnds, 1);

    // A newer dictionary packs what is written from now on; values packed with the
    // older one stay readable.
    // The same dictionary under another id (bytes 4 to 7 of its header).
    QByteArray newer = conn().ScalarValue("SELECT DICT FROM MAIN_TABLE_DICT").toByteArray();
    // Bytes 4 to 7 are replaced with 01 02 03 04, giving the dictionary a distinct id.
    newer.replace(4, 4, QByteArray::fromHex("01020304"));
    conn().Execute("INSERT INTO MAIN_TABLE_DICT (DICT) VALUES (?)", {newer});
    conn().Close();
    ASSERT_TRUE(openConfigured(path));
    QMap<QString, QVariant> row = everyColumn(99);
    const qint64 n = add(row);
    // A new value is stored as marker 3 followed by the id 01020304. So writes use the most
    // recently added dictionary.
    EXPECT_EQ(
        conn()
            .ScalarValue("SELECT hex(substr(INFO, 1, 5)) FROM MAIN_TABLE_TEXT WHERE N = ?", {n})
            .toString()
            .toStdString(),
        "0301020304");
    EXPECT_EQ(conn().ScalarValue("SELECT INFO FROM MAIN_TABLE WHERE N = ?", {n}).toString(),
              row["INFO"].toString());
    // Dropping the newly added record, the rest must read back unchanged: older values stay
    // readable with the first dictionary.
    QList<QVariantList> now = dump();
    now.removeLast();
    EXPECT_EQ(now, before);
    // A later opening has nothing left to do.
    conn().Close();
    catalogueDialogs.storageProgress.clear();
    // Two dictionaries are no reason to repack; the opening finds nothing to do.
    ASSERT_TRUE(openConfigured(path));
    EXPECT_TRUE(catalogueDialogs.storageProgress.isEmpty());
}

TEST_F(Dictionary, AKillDuringThePackingLeavesTheOldOrTheNewLayoutWhole) {
    std::mt19937 random(20261214);
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        makeNarrow();
        QProcess helper;
        helper.start(PELLMORA_CATALOGUE_HELPER, {"pack", path});
        ASSERT_TRUE(helper.waitForStarted());
        while (!helper.canReadLine() && helper.state() == QProcess::Running)
            helper.waitForReadyRead(10000);
        ASSERT_EQ(helper.readLine().trimmed(), "ready") << helper.readAllStandardError().data();
        QThread::msleep(std::uniform_int_distribution<unsigned>(0, 300)(random));
        ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
        helper.waitForFinished();
        // As the kill left it, before any opening finishes the work.
        conn().Close();
        conn().SetConnectionString("Data Source=" + path);
        conn().Open();
        const int version = conn().ScalarValue("PRAGMA user_version").toInt();
        const int dictionaries =
            conn()
                .ScalarValue("SELECT count(*) FROM sqlite_master WHERE name = 'MAIN_TABLE_DICT'")
                .toInt();
        // Either the packing finished, with a dictionary table and every INFO marked 3, or nothing
        // of it shows. No mixed state is allowed.
        EXPECT_EQ(dictionaries, version == layout::kDictionaryRows ? 1 : 0);
        EXPECT_EQ(packedKinds().value(3), version == layout::kDictionaryRows ? before.size() : 0);
        EXPECT_EQ(conn().ScalarValue("PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(dump(), before);
        conn().Close();
        // The configured opening then completes any unfinished packing.
        ASSERT_TRUE(openConfigured(path));
        EXPECT_EQ(conn().ScalarValue("PRAGMA user_version").toInt(), layout::kDictionaryRows);
        EXPECT_EQ(dump(), before);
        conn().Close();
    }
}

TEST_F(Dictionary, AnImportBetweenCataloguesOfTheirOwnDictionariesKeepsEveryText) {
    makeNarrow();
    ASSERT_TRUE(openConfigured(path));
    const QList<QVariantList> source = dump();
    conn().Close();
    // Moved aside so that makeNarrow can build the target under the same file name.
    ASSERT_TRUE(QFile::rename(path, program.path("source.pmc")));
    // A target whose dictionary was trained on other texts.
    makeNarrow();
    // makeNarrow closed the connection, which still points at the new file.
    conn().Open();
    // Each INFO gets a prefix and its own number, so the target's dictionary is trained on texts
    // unlike the source's.
    conn().Execute("UPDATE MAIN_TABLE SET INFO = 'Other' || char(13, 10) || INFO || N");
    before = dump();
    conn().Close();
    ASSERT_TRUE(openConfigured(path));
    ASSERT_EQ(conn().ScalarValue("PRAGMA user_version").toInt(), layout::kDictionaryRows);
    TCatalogueImporter importer(dm(), prompter);
    importer.SourcePath = program.path("source.pmc");
    ASSERT_TRUE(importer.Start());
    EXPECT_EQ(importer.RecordsImported(), source.size());
    const QList<QVariantList> after = dump();
    ASSERT_EQ(after.size(), before.size() + source.size());
    const int info = static_cast<int>(columnNames().indexOf("INFO"));
    // Imported rows follow the existing ones in N order. Their INFO must match the source, so
    // texts packed with the source's dictionary arrive readable in the target.
    for (int r = 0; r < source.size(); ++r)
        EXPECT_EQ(after[before.size() + r][info], source[r][info]) << "row " << r;
    for (int r = 0; r < before.size(); ++r)
        EXPECT_EQ(after[r][info], before[r][info]) << "row " << r;
}

TEST_F(Storage, ACatalogueOfANewerLayoutIsRefusedWithItsReason) {
    openDirect(Layout::Narrow);
    add(everyColumn(1));
    conn().Close();
    // Sets a layout number above the highest this build knows (2, as the message states).
    test::CatalogueFixture::patch(path, {"PRAGMA user_version = 3"});
    const QByteArray bytes = test::readFile(path);
    // The catalogue is refused: the connection stays closed, one explaining message is shown, and
    // the file is not touched.
    EXPECT_FALSE(openConfigured(path));
    EXPECT_FALSE(conn().Connected());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              "This catalogue was saved by a newer version of Pellmora, which stores it in a way "
              "this version does not know (layout 3; this version knows layouts up to 2). Open "
              "it with the newer version.");
    EXPECT_EQ(test::readFile(path), bytes);
}

TEST_F(Storage, ImportCopiesEveryColumnBetweenBothLayouts) {
    // Covers all four combinations of source and target layout.
    for (Layout from : {Layout::Narrow, Layout::Wide}) {
        for (Layout into : {Layout::Narrow, Layout::Wide}) {
            SCOPED_TRACE((nameOf(from) + " into " + nameOf(into)).toStdString());
            openDirect(from, "source.pmc");
            conn().BeginTransaction();
            for (int i = 0; i < 5; ++i) add(everyColumn(i));
            // One record has its checksum set to NULL by SQL, to see what the import does with a
            // missing value.
            add({{"NAME", QString("no checksum")}});
            conn().Execute("UPDATE MAIN_TABLE SET ADAPTIVE_CRC = NULL WHERE NAME = 'no checksum'");
            conn().Commit();
            const QList<QVariantList> source = dump();
            const QStringList names = columnNames();
            openDirect(into, "target.pmc");
            // A target record marked as last imported, to check that an import clears earlier
            // marks.
            conn().Execute("INSERT INTO MAIN_TABLE (NAME, LAST_IMPORTED) VALUES ('kept', 1)");
            QList<QPair<int, int>> progress;
            TCatalogueImporter importer(dm(), prompter);
            importer.SourcePath = program.path("source.pmc");
            importer.OnProgress = [&](int done, int total) { progress.append({done, total}); };
            ASSERT_TRUE(importer.Start());
            EXPECT_EQ(importer.RecordsImported(), source.size());
            ASSERT_FALSE(progress.isEmpty());
            // The records' progress ends full (the tags and aliases follow it).
            EXPECT_TRUE(progress.contains(qMakePair(int(source.size()), int(source.size()))));
            QList<QVariantList> target = dump();
            ASSERT_EQ(target.size(), source.size() + 1);
            // The pre-existing record's import mark is cleared to 0.
            EXPECT_EQ(target[0][names.indexOf("LAST_IMPORTED")], qlonglong(0));
            target.removeFirst();
            for (int r = 0; r < source.size(); ++r) {
                // 'kept' is record 1, so the imported rows get 2, 3 and onward in source order,
                // whatever their source numbers were.
                EXPECT_EQ(target[r][0], qlonglong(r + 2));  // numbered anew, in order
                EXPECT_EQ(target[r][names.indexOf("LAST_IMPORTED")], qlonglong(1));
                for (int c = 1; c < names.size(); ++c) {
                    const QString col = names[c];
                    // LU_DATE can change on write and LAST_IMPORTED was checked above, so both are
                    // skipped in the column-by-column comparison.
                    if (col == "LU_DATE" || col == "LAST_IMPORTED") continue;
                    // A value left out takes the catalogue's default, as a posted row does.
                    const QVariant expected = col == "ADAPTIVE_CRC" && source[r][c].isNull()
                                                  ? QVariant(qlonglong(-1))
                                                  : source[r][c];
                    EXPECT_EQ(target[r][c], expected) << col.toStdString() << " row " << r;
                }
            }
            conn().Close();
        }
    }
}

TEST_F(Storage, ARowThatCannotGoInIsSkippedInABulkImport) {
    openDirect(Layout::Narrow, "source.pmc");
    for (const char* name : {"First", "Second", "Third"}) add({{"NAME", QString(name)}});
    openDirect(Layout::Narrow, "target.pmc");
    // The trigger aborts only the insert of 'Second', on the narrow layout's row table.
    conn().Execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON MAIN_TABLE_ROWS WHEN NEW.NAME = 'Second' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    TCatalogueImporter importer(dm(), prompter);
    importer.SourcePath = program.path("source.pmc");
    ASSERT_TRUE(importer.Start());
    // The refused row is skipped and the import carries on: two records imported, in their
    // original order.
    EXPECT_EQ(importer.RecordsImported(), 2);
    EXPECT_EQ(conn().ScalarValue("SELECT group_concat(NAME) FROM MAIN_TABLE").toString(),
              "First,Third");
}

TEST_F(Storage, BackupAndRestoreOfBothLayouts) {
    app->config.DBBackupFolder = program.path("backups/");
    // A backup of a wide catalogue, restored over its converted self.
    openDirect(Layout::Wide);
    conn().Execute("INSERT INTO MAIN_TABLE (NAME, INFO) VALUES ('wide', 'info')");
    // Yes answers the confirmation that the backup asks for.
    prompter.answers = {Answer::Yes};
    BackupDatabase(app->config, dm(), prompter);
    EXPECT_EQ(prompter.messages.last().text, "Database backup complete.");
    // The backup of a wide catalogue is a byte-for-byte copy of its file.
    EXPECT_EQ(test::readFile(app->config.DBBackupFolder + "Films.pmc"), test::readFile(path));
    conn().Close();
    // This opening converts the live file, so the restore below goes over a narrow catalogue.
    ASSERT_TRUE(openConfigured(path));
    ASSERT_TRUE(narrow());
    conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('lost')");
    prompter.answers = {Answer::Yes};
    // Restoring the wide backup brings the 'lost' record's removal with it. The restored file
    // reopens narrow again.
    EXPECT_TRUE(RestoreDatabase(app->config, dm(), app->lifecycle, prompter));
    EXPECT_EQ(prompter.messages.last().text, "Database restored.");
    EXPECT_TRUE(narrow());
    EXPECT_EQ(conn().ScalarValue("SELECT group_concat(NAME || INFO) FROM MAIN_TABLE").toString(),
              "wideinfo");
    // A backup of the narrow catalogue comes back whole.
    prompter.answers = {Answer::Yes};
    BackupDatabase(app->config, dm(), prompter);
    // Every row is deleted, so only the restore can bring 'wideinfo' back.
    conn().Execute("DELETE FROM MAIN_TABLE");
    prompter.answers = {Answer::Yes};
    EXPECT_TRUE(RestoreDatabase(app->config, dm(), app->lifecycle, prompter));
    EXPECT_EQ(conn().ScalarValue("SELECT group_concat(NAME || INFO) FROM MAIN_TABLE").toString(),
              "wideinfo");
}

TEST_F(Conversion, PasswordsKeepTheLayoutAndEncryptedCataloguesConvert) {
    makeWide(5);
    {
        TDbConnection c;
        c.SetConnectionString("Data Source=" + path);
        // The password is changed on an exclusive connection.
        c.Mode = ShareMode::Exclusive;
        c.Open();
        c.AlterDatabasePassword(QString("pw"), std::nullopt);
    }
    app->config.ConnStr = BuildJetConnectionString(path) + ";" + TDbConnection::kPassword + "=pw";
    // An encrypted wide catalogue converts on opening like a plain one.
    ASSERT_TRUE(app->lifecycle.OpenCatalogue(0));
    expectConvertedWithSameContent();
    before = dump();
    // A new password and none again: the narrow rows stay as they are.
    for (const QString& pw : {QString("other"), QString()}) {
        SCOPED_TRACE(pw.toStdString());
        EXPECT_EQ(app->lifecycle.SetCataloguePassword(pw), TCatalogueLifecycle::SetPasswordDone);
        ASSERT_TRUE(conn().Connected());
        EXPECT_TRUE(narrow());
        // The version stays 1 through both password changes: five rows are too few for a
        // dictionary, and changing the password does not rebuild the layout.
        EXPECT_EQ(conn().ScalarValue("PRAGMA user_version").toInt(), 1);
        EXPECT_EQ(dump(), before);
    }
    // An encrypted catalogue takes records from a plain one.
    EXPECT_EQ(app->lifecycle.SetCataloguePassword("pw"), TCatalogueLifecycle::SetPasswordDone);
    const QString source = newCatalogue("Source.pmc");
    // The source is a plain catalogue written straight by SQL, so the importer reads an
    // unencrypted file into an encrypted one.
    test::CatalogueFixture::patch(
        source, {"INSERT INTO MAIN_TABLE (NAME, INFO) VALUES ('from plain', 'plain info')"});
    TCatalogueImporter importer(dm(), prompter);
    importer.SourcePath = source;
    ASSERT_TRUE(importer.Start());
    EXPECT_EQ(importer.RecordsImported(), 1);
    EXPECT_EQ(
        conn().ScalarValue("SELECT INFO FROM MAIN_TABLE WHERE NAME = 'from plain'").toString(),
        "plain info");
}

}  // namespace
