/*
 * Tests walking folders for media files and importing them in bulk. MaskMatches tests a name
 * against one wildcard mask. TFolderScan walks an alias entry (name, subfolders flag, mask, path)
 * into paths or TFoundFile rows. A snapshot taken at a sensitivity level decides which found files
 * the catalogue already knows; the rest stay ticked. Scanning runs TakeSnapshot, ScanEntry,
 * ReleaseSnapshot, and storing runs BeginImport, ImportEntry, EndImport, where ImportEntry returns
 * the count stored or -1. The fixture writes files under a temporary tree and inserts catalogue
 * rows by SQL, and several tests open a second connection to act as another program on the same
 * catalogue.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <functional>

#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/ChangeLog.h"
#include "ingest/Aliases.h"
#include "ingest/FolderScan.h"
#include "ingest/adCRC.h"
#include "support/CatalogueFixture.h"
#include "support/FakeVolumes.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;
using pellmora::test::writeFile;

namespace {

// Two sample media files under the test data directory, an AVI and an MKV, copied into the tree by
// the import tests.
const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";
const QString kMkv = PELLMORA_TEST_DIR "/ingest/media/clip_2audio.mkv";

// The mask must match the whole name, ignoring case; ? takes exactly one character and * any run.
// A semicolon list is not split, so it matches nothing here, and an empty mask matches no name.
TEST(MaskMatches, Table) {
    const struct {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.avi", "film.avi", true},
        {"*.avi", "FILM.AVI", true},
        {"*.avi", "film.avi.part", false},
        {"*.*", "noext", true},
        {"film?.mkv", "film1.mkv", true},
        {"film?.mkv", "film12.mkv", false},
        {"*.avi;*.mpg", "film.avi", false},
        {"a*b*c", "aXXbYYc", true},
        {"", "film.avi", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskMatches(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

struct FolderScan : CatalogueFixture {
    QTemporaryDir tree;
    std::unique_ptr<TFolderScan> scan;

    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
        // The scanner uses the application's real volumes, unlike the fake mount table built in
        // FixedVolumeEntriesStayOnTheirVolume.
        scan = std::make_unique<TFolderScan>(dm(), prompter, app->volumes);
    }
    QString at(const QString& rel) const { return tree.filePath(rel); }
    // Parent folders are made first; the one-byte default content keeps the file from being empty.
    void file(const QString& rel, const QByteArray& bytes = "x") {
        QDir().mkpath(QFileInfo(at(rel)).path());
        writeFile(at(rel), bytes);
    }
    // Wraps ScanFolder with an alias named "e"; a failed walk is reported but the collected paths
    // are still returned.
    QStringList walk(const QString& path, const QString& mask, bool subfolders) {
        QStringList out;
        EXPECT_TRUE(scan->ScanFolder(TAliasInfo("e", subfolders, mask, path), out));
        return out;
    }
    // Inserts a row marked as on the hard disk. A size and CRC of -1 are the defaults, and the
    // size is bound as text.
    void record(const QString& path, const QString& altNames = QString(), qint64 size = -1,
                qint32 crc = -1) {
        conn().Execute(
            "INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME, ALTNAMES, FILESIZE, "
            "ADAPTIVE_CRC) VALUES ('r', 1, ?, ?, ?, ?)",
            {path, altNames, QString::number(size), crc});
    }
};

TEST_F(FolderScan, WalkListsSubfolderFilesBeforeTheFolderOwnAndMatchesTheMask) {
    file("Films/top.avi");
    file("Films/top.txt");
    file("Films/sub/deep/inner.AVI");
    file("Films/sub/mid.avi");
    file("Films/.hidden/secret.avi");
    file("Films/.dotfile.avi");
    ASSERT_EQ(::mkfifo(at("Films/pipe.avi").toLocal8Bit().constData(), 0600), 0);
    // A link to the parent folder makes a loop the walk must detect and leave.
    ASSERT_EQ(::symlink("..", at("Films/sub/up").toLocal8Bit().constData()), 0);
    // A link to nothing is no file and no unreadable folder.
    ASSERT_EQ(::symlink("gone.avi", at("Films/dangling.avi").toLocal8Bit().constData()), 0);

    // Matching: sub/deep/inner.AVI by case, sub/mid.avi, top.avi and .dotfile.avi. The text file,
    // the hidden folder's file, the FIFO and the dangling link are not taken.
    const QStringList found = walk(at("Films"), "*.avi", true);
    // Own files after the subfolders' files; the hidden folder is not walked, the
    // hidden file is listed; the FIFO is never taken; the link loop ends.
    ASSERT_EQ(found.size(), 4);
    // Within sub, the files of its subfolder deep also come before sub's own; the order of a
    // folder's own files is not fixed, hence contains() below.
    EXPECT_EQ(found.mid(0, 2),
              QStringList({at("Films/sub/deep/inner.AVI"), at("Films/sub/mid.avi")}));
    EXPECT_TRUE(found.mid(2).contains(at("Films/top.avi")));
    EXPECT_TRUE(found.mid(2).contains(at("Films/.dotfile.avi")));
    // The single loop counted is the up link, and the dangling link is not reported as unreadable.
    EXPECT_EQ(scan->LastWalk().loops, 1);
    EXPECT_TRUE(scan->LastWalk().unreadable.isEmpty());

    // A folder given with or without its trailing separator walks the same subfolders.
    EXPECT_EQ(walk(at("Films") + "/", "*.avi", true), found);
    // Without subfolders only the folder's own files.
    EXPECT_EQ(walk(at("Films"), "*.avi", false).size(), 2);
}

// A missing folder is reported as unreadable with a status line. A path that names a plain file
// yields nothing and is not reported as unreadable.
TEST_F(FolderScan, MissingFoldersAndPlainFilesYieldNothing) {
    file("plain.avi");
    EXPECT_TRUE(walk(at("nowhere"), "*.*", true).isEmpty());
    EXPECT_EQ(scan->LastWalk().unreadable, QStringList({at("nowhere")}));
    EXPECT_FALSE(scan->LastWalk().StatusLine().isEmpty());
    EXPECT_TRUE(walk(at("plain.avi"), "*.*", true).isEmpty());
    EXPECT_TRUE(scan->LastWalk().unreadable.isEmpty());
}

TEST_F(FolderScan, NamesThatAreNotTextAreReportedAndSkipped) {
    file("ok.avi");
    // The name is built from raw bytes that do not decode as text, and the file is made with
    // open() because a QString path could not carry them.
    const QByteArray bad = QFile::encodeName(at("")) + "/bad\xff\xfe.avi";
    const int fd = ::open(bad.constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The temporary folder cannot remove a name it cannot decode.
    const auto removeBad = qScopeGuard([&] { ::unlink(bad.constData()); });
    const QStringList found = walk(tree.path(), "*.avi", false);
    EXPECT_TRUE(found.contains(at("ok.avi")));
    // The skipped name is reported with each undecodable byte written as a backslash escape.
    EXPECT_EQ(scan->LastWalk().skippedNames, QStringList({at("bad\\xff\\xfe.avi")}));
}

TEST_F(FolderScan, StopEndsTheWalkAtTheNextEntry) {
    for (int i = 0; i < 50; ++i) file(QString("many/f%1.avi").arg(i));
    int seen = 0;
    // Stop is called from inside the third progress callback; the walk must then return false and
    // hold no more than three paths.
    scan->OnProgress = [&](const TScanProgress&) {
        if (++seen == 3) scan->Stop();
    };
    QStringList out;
    EXPECT_FALSE(scan->ScanFolder(TAliasInfo("e", true, "*.*", at("many")), out));
    EXPECT_EQ(seen, 3);
    EXPECT_LE(out.size(), 3);
}

// Each level adds one test to those below it.
TEST_F(FolderScan, ImportSensitivityLevels) {
    // Six files against five rows. At level 1 the exact path is known. Level 2 adds a file name
    // stored elsewhere in other case, level 3 an alternative name, and level 4 size plus adaptive
    // CRC. empty.avi stays new at every level even though a record with size 0 and CRC 0 exists.
    file("disk/exact.avi");
    file("disk/other/FILM.avi");
    file("disk/renamed.avi");
    const QByteArray content(200000, 'c');
    file("disk/copy-of-catalogued.avi", content);
    file("disk/empty.avi", "");
    file("disk/fresh.avi", "fresh");
    // The fingerprint of the 200000-byte file is stored on a record at another path, so only the
    // size-and-CRC test can link the two.
    const TAdaptiveCrc fp = ComputeAdaptiveCrc(at("disk/copy-of-catalogued.avi"));
    record(at("disk/exact.avi"));
    record("/elsewhere/film.AVI");
    record("/elsewhere/now-called.avi", "old.avi\r\nRENAMED.AVI");
    record("/gone/original.avi", QString(), fp.size, static_cast<qint32>(fp.crc));
    record("/gone/zero-size.avi", QString(), 0, 0);

    const QStringList names = {"exact.avi", "FILM.avi", "renamed.avi", "copy-of-catalogued.avi",
                               "empty.avi", "fresh.avi"};
    const struct {
        int level;
        QStringList known;
    } levels[] = {
        {0, {}},
        {1, {"exact.avi"}},
        {2, {"exact.avi", "FILM.avi"}},
        {3, {"exact.avi", "FILM.avi", "renamed.avi"}},
        {4, {"exact.avi", "FILM.avi", "renamed.avi", "copy-of-catalogued.avi"}},
    };
    for (const auto& l : levels) {
        ASSERT_TRUE(scan->TakeSnapshot(l.level));
        QList<TFoundFile> files;
        // ScanEntry returns the count of ticked files, which must equal the six names minus those
        // the level knows.
        const int fresh = scan->ScanEntry(TAliasInfo("disk", true, "*.avi", at("disk")), files);
        scan->ReleaseSnapshot();
        ASSERT_EQ(files.size(), names.size());
        QStringList known;
        for (const TFoundFile& f : files)
            if (!f.ticked) known << QFileInfo(f.path).fileName();
        known.sort();
        QStringList expected = l.known;
        expected.sort();
        EXPECT_EQ(known, expected) << "level " << l.level;
        EXPECT_EQ(fresh, names.size() - l.known.size()) << "level " << l.level;
    }
}

// Every medium's address counts, spelt in any case, letters outside ASCII included
// (a capital may be longer than its letter); a medium that is off does not.
// A rescan keeps the catalogue's addresses, fingerprints and the CRCs of walked files
// from the scan before; after each change on disk or in the catalogue it must find
// what a scan that reads everything afresh finds.
TEST_F(FolderScan, ARescanFindsWhatAFullScanFinds) {
    // Initially a.avi is known by its path, b.avi by the fingerprint of a copy elsewhere and c.avi
    // by the name C.AVI; d.avi and sub/e.avi are new. b.avi has 150000 bytes plus a tail, so its
    // fingerprint covers a large file.
    const QByteArray b = QByteArray(150000, 'b') + "tail of b";
    file("t/a.avi", "alpha");
    file("t/b.avi", b);
    file("t/c.avi", "gamma");
    file("t/d.avi", "delta");
    file("t/sub/e.avi", "epsilon");
    record(at("t/a.avi"));
    record("/elsewhere/copy of b.avi", QString(), b.size(), AdaptiveCrcOf(at("t/b.avi")));
    record("/other/C.AVI");
    // The scan index lives beside the catalogue file and is written by the first snapshot, as
    // checked after the first scan.
    const QString index = conn().Property(TDbConnection::kDataSource) + ".scan-index";
    const auto verdicts = [&] {
        QStringList out;
        EXPECT_TRUE(scan->TakeSnapshot(SensAdaptiveCrc));
        QList<TFoundFile> files;
        scan->ScanEntry(TAliasInfo("t", true, "*.avi", at("t")), files);
        scan->ReleaseSnapshot();
        for (const TFoundFile& f : files)
            out << QString(f.ticked ? "new " : "known ") + f.path.mid(tree.path().size());
        out.sort();
        return out;
    };
    const auto setTime = [](const QString& path, const QDateTime& t) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    };
    EXPECT_EQ(verdicts(), QStringList({"known /t/a.avi", "known /t/b.avi", "known /t/c.avi",
                                       "new /t/d.avi", "new /t/sub/e.avi"}));
    ASSERT_TRUE(QFile::exists(index));

    // A second connection changes the catalogue behind the scanner's back. The steps build on each
    // other, and after each, a rescan that may use the index must equal a scan run after the index
    // is deleted.
    TDbConnection other;  // another program writing the catalogue
    other.SetConnectionString("Data Source=" + conn().Property(TDbConnection::kDataSource));
    other.Open();
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"record's alternative names changed",
         [&] {
             // Adds E.AVI as an alternative name on another record, which concerns sub/e.avi.
             other.Execute("UPDATE MAIN_TABLE SET ALTNAMES = ? WHERE HDD_FULLNAME = '/other/C.AVI'",
                           {"x.avi\r\nE.AVI\r\n"});
         }},
        {"file touched",
         [&] { setTime(at("t/a.avi"), QDateTime::currentDateTime().addSecs(100)); }},
        {"file renamed", [&] { ASSERT_TRUE(QFile::rename(at("t/d.avi"), at("t/d2.avi"))); }},
        {"file replaced by a copy of a catalogued one",
         [&] {
             QFile::remove(at("t/d2.avi"));
             file("t/d2.avi", b);
         }},
        {"file replaced, its size and time kept",
         [&] {
             // b.avi is replaced by a file of the same size with a different first byte. Its
             // access and modification times are copied and it is renamed into place, so neither
             // size nor time shows the change.
             struct stat was {};
             ASSERT_EQ(::stat(QFile::encodeName(at("t/b.avi")).constData(), &was), 0);
             QByteArray other = b;
             other[0] = 'x';
             file("t/new b.tmp", other);
             // utimensat takes the access time first, then the modification time.
             const timespec times[2] = {was.st_atim, was.st_mtim};
             ASSERT_EQ(
                 ::utimensat(AT_FDCWD, QFile::encodeName(at("t/new b.tmp")).constData(), times, 0),
                 0);
             ::rename(QFile::encodeName(at("t/new b.tmp")).constData(),
                      QFile::encodeName(at("t/b.avi")).constData());
         }},
        {"file deleted", [&] { QFile::remove(at("t/sub/e.avi")); }},
        {"index cut short",
         [&] { ASSERT_TRUE(QFile::resize(index, QFileInfo(index).size() / 2)); }},
        {"record added elsewhere",
         [&] {
             // A record with the name E.avi at another path, in other case, while sub/e.avi
             // reappears with new content.
             other.Execute(
                 "INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME) "
                 "VALUES ('e', 1, '/films/SUB/E.avi')");
             file("t/sub/e.avi", "epsilon again");
         }},
        {"record's address changed",
         [&] {
             other.Execute(
                 "UPDATE MAIN_TABLE SET HDD_FULLNAME = '/moved.avi' "
                 "WHERE HDD_FULLNAME = ?",
                 {at("t/a.avi")});
         }},
        {"record deleted",
         [&] { other.Execute("DELETE FROM MAIN_TABLE WHERE HDD_FULLNAME LIKE '%copy of b%'"); }},
        {"whole catalogue rewritten",
         [&] {
             // The change is made on the scanner's own connection under changelog::TPause; the
             // rescan must still agree with a full scan.
             changelog::TPause pause(conn());
             conn().Execute("UPDATE MAIN_TABLE SET HDD_FULLNAME = ? WHERE HDD_FULLNAME = ?",
                            {at("t/d2.avi"), "/moved.avi"});
         }},
    };
    for (const auto& step : steps) {
        step.change();
        const QStringList rescan = verdicts();
        // Removing the index makes the second verdicts read everything afresh; the lists are
        // joined to strings so a mismatch prints whole.
        ASSERT_TRUE(QFile::remove(index));
        EXPECT_EQ(rescan.join(", ").toStdString(), verdicts().join(", ").toStdString())
            << step.name;
    }
    other.Close();
}

// Before the password the snapshot writes the index. Once the catalogue has a password, a snapshot
// must still know a.avi but leave no index file.
TEST_F(FolderScan, ACatalogueWithAPasswordKeepsNoIndexInClear) {
    file("t/a.avi");
    record(at("t/a.avi"));
    const QString index = conn().Property(TDbConnection::kDataSource) + ".scan-index";
    ASSERT_TRUE(scan->TakeSnapshot(SensFileName));
    scan->ReleaseSnapshot();
    ASSERT_TRUE(QFile::exists(index));
    ASSERT_EQ(app->lifecycle.SetCataloguePassword("s3cret"), TCatalogueLifecycle::SetPasswordDone);
    ASSERT_TRUE(scan->TakeSnapshot(SensFileName));
    EXPECT_TRUE(scan->IsKnown(at("t/a.avi")));
    scan->ReleaseSnapshot();
    EXPECT_FALSE(QFile::exists(index));
}

// Each case names the scanned file, the medium flag and column where the catalogue stores it, and
// the first level that knows it. The hard-disk paths differ only in case, Greek and accented
// letters included, and match from level 1. CD, network and FTP addresses match by file name from
// level 2, including an FTP address with no slashes. off.avi has a path but no medium flag, so it
// stays new; fresh.avi has no row.
TEST_F(FolderScan, AddressesOfEveryMediumCompareWithoutRegardToCase) {
    const struct {
        const char* found;  // the file in the scanned folder
        const char* flag;   // where the catalogue has it
        const char* column;
        QString stored;
        int knownFrom;  // the first level that knows it, 0 for none
    } cases[] = {
        {"été.avi", "ISON_HDD", "HDD_FULLNAME", at("disk/été.avi").toUpper(), 1},
        {"ωmega.avi", "ISON_HDD", "HDD_FULLNAME", at("disk/Ωmega.avi"), 1},
        {"straße.avi", "ISON_CD", "CD_FILENAME", "/media/cd/STRASSE.AVI", 2},
        {"lan.avi", "ISON_LOCALNET", "LOCALNET_URL", "//srv/share/LAN.avi", 2},
        {"ftpname.avi", "ISON_FTP", "FTP_URL", "ftp:FtpName.avi", 2},
        {"nested.avi", "ISON_FTP", "FTP_URL", "ftp://host/dir/NESTED.avi", 2},
        {"off.avi", "", "HDD_FULLNAME", at("disk/off.avi"), 0},
        {"fresh.avi", "", "", QString(), 0},
    };
    for (const auto& c : cases) {
        file(QString("disk/") + c.found);
        // An empty flag string skips the flag column; an empty column string inserts nothing.
        if (*c.flag)
            conn().Execute(QString("INSERT INTO MAIN_TABLE (NAME, %1, %2) VALUES ('r', 1, ?)")
                               .arg(c.flag, c.column),
                           {c.stored});
        else if (*c.column)
            conn().Execute(
                QString("INSERT INTO MAIN_TABLE (NAME, %1) VALUES ('r', ?)").arg(c.column),
                {c.stored});
    }
    for (const int level : {1, 2}) {
        ASSERT_TRUE(scan->TakeSnapshot(level));
        QList<TFoundFile> files;
        scan->ScanEntry(TAliasInfo("disk", false, "*.avi", at("disk")), files);
        scan->ReleaseSnapshot();
        ASSERT_EQ(files.size(), std::size(cases));
        for (const auto& c : cases) {
            const auto f = std::find_if(files.cbegin(), files.cend(), [&](const TFoundFile& x) {
                return QFileInfo(x.path).fileName() == QString(c.found);
            });
            ASSERT_NE(f, files.cend()) << c.found;
            const bool known = c.knownFrom > 0 && level >= c.knownFrom;
            EXPECT_EQ(!f->ticked, known) << c.found << " at level " << level;
        }
    }
}

// The old row already carries LAST_IMPORTED. After importing two of three files, only the two new
// rows carry it, and the returned count is 2.
TEST_F(FolderScan, ImportAddsTheTickedFilesAsTheWindowDoesAndTheNextScanKnowsThem) {
    ASSERT_TRUE(QDir().mkpath(at("in")));
    ASSERT_TRUE(QFile::copy(kClip, at("in/first_clip.avi")));
    ASSERT_TRUE(QFile::copy(kMkv, at("in/second.mkv")));
    ASSERT_TRUE(QFile::copy(kClip, at("in/unticked.avi")));
    app->config.ImportCategory = "Imported";
    record("/old/kept.avi");
    conn().Execute("UPDATE MAIN_TABLE SET LAST_IMPORTED = 1");

    ASSERT_TRUE(scan->TakeSnapshot(2));
    QList<TFoundFile> files;
    EXPECT_EQ(scan->ScanEntry(TAliasInfo("in", false, "*.*", at("in")), files), 3);
    scan->ReleaseSnapshot();
    for (TFoundFile& f : files)
        if (f.path.endsWith("unticked.avi")) f.ticked = false;

    scan->BeginImport();
    EXPECT_EQ(scan->ImportEntry(files), 2);
    scan->EndImport();

    // Committed: another connection sees the records.
    TDbConnection other;
    other.SetConnectionString("Data Source=" + conn().Property(TDbConnection::kDataSource));
    other.Open();
    // Read through another connection, so the rows must be committed by EndImport.
    EXPECT_EQ(other.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 3);
    EXPECT_EQ(other.ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE LAST_IMPORTED = 1").toInt(),
              2);
    // The name comes from the file name with its extension dropped and its underscore turned into
    // a space.
    EXPECT_EQ(other
                  .ScalarValue("SELECT NAME FROM MAIN_TABLE WHERE HDD_FULLNAME = ?",
                               {at("in/first_clip.avi")})
                  .toString(),
              "first clip");
    EXPECT_EQ(other
                  .ScalarValue("SELECT CATEGORY FROM MAIN_TABLE WHERE HDD_FULLNAME = ?",
                               {at("in/second.mkv")})
                  .toString(),
              "Imported");
    EXPECT_FALSE(other
                     .ScalarValue("SELECT INFO FROM MAIN_TABLE WHERE HDD_FULLNAME = ?",
                                  {at("in/second.mkv")})
                     .toString()
                     .isEmpty());
    other.Close();
    // Imported files are unticked, and the file unticked by hand stays so.
    for (const TFoundFile& f : files) EXPECT_FALSE(f.ticked);

    ASSERT_TRUE(scan->TakeSnapshot(2));
    // The rescan finds only the file left out as new.
    EXPECT_EQ(scan->ScanEntry(TAliasInfo("in", false, "*.*", at("in")), files), 1);
    scan->ReleaseSnapshot();
}

TEST_F(FolderScan, StopEndsAnImportAtTheNextFile) {
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(QFile::copy(kClip, at(QString("c%1.avi").arg(i))));
    ASSERT_TRUE(scan->TakeSnapshot(2));
    QList<TFoundFile> files;
    EXPECT_EQ(scan->ScanEntry(TAliasInfo("t", false, "*.avi", tree.path()), files), 5);
    // Stop is asked for once two files are done in the Importing phase; the import then returns 2
    // and exactly two rows exist.
    scan->OnProgress = [&](const TScanProgress& p) {
        if (p.phase == TScanProgress::Importing && p.done == 2) scan->Stop();
    };
    scan->BeginImport();
    EXPECT_EQ(scan->ImportEntry(files), 2);
    scan->EndImport();
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 2);
}

TEST_F(FolderScan, AFileThatCannotBeImportedStopsTheRunWithTheMessage) {
    ASSERT_TRUE(QFile::copy(kClip, at("a.avi")));
    ASSERT_TRUE(QFile::copy(kClip, at("b.avi")));
    QList<TFoundFile> files;
    ASSERT_TRUE(scan->TakeSnapshot(0));
    scan->ScanEntry(TAliasInfo("t", false, "*.avi", tree.path()), files);
    ASSERT_EQ(files.size(), 2);
    // The second file is removed after the scan. The import then returns -1 and reports that one
    // item was stored, and the first file's row stays.
    QFile::remove(files[1].path);
    scan->BeginImport();
    EXPECT_EQ(scan->ImportEntry(files), -1);
    scan->EndImport();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              "Operation failed.\rImported only 1 items.\rProcess stopped.");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 1);
}

// Every column of every row, in record order, but the number and the times of storing.
QList<QStringList> storedRows(TDbConnection& c) {
    QList<QStringList> rows;
    TDbCursor cur(c, "SELECT * FROM MAIN_TABLE ORDER BY N");
    while (cur.Next()) {
        QStringList row;
        for (int i = 0; i < cur.ColumnCount(); ++i) {
            const QString name = cur.ColumnName(i);
            if (name == "N" || name == "CREATE_DATE" || name == "LU_DATE") continue;
            row << name + "=" + (cur.IsNull(i) ? QString("(null)") : cur.Text(i));
        }
        rows << row;
    }
    return rows;
}

// Eleven files: every third copy is the MKV, plus an empty file and 300000 bytes of one repeated
// byte. The serial run stores them by AddRecord one after another; the rows are then deleted and
// the same list goes through ImportEntry, and both sets must agree row for row.
TEST_F(FolderScan, APipelinedImportStoresWhatTheSerialImportStores) {
    QDir().mkpath(at("in"));
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(QFile::copy(i % 3 ? kClip : kMkv,
                                at(QString("in/Film_%1.%2").arg(i).arg(i % 3 ? "avi" : "mkv"))));
    file("in/empty.avi", "");
    file("in/noise.avi", QByteArray(300000, '\x5a'));
    app->config.ImportCategory = "Imported";
    ASSERT_TRUE(scan->TakeSnapshot(0));
    QList<TFoundFile> files;
    ASSERT_EQ(scan->ScanEntry(TAliasInfo("in", false, "*.*", at("in")), files), 11);
    scan->ReleaseSnapshot();

    // One file after another, nothing read ahead.
    ASSERT_TRUE(dm().ClearLastImported());
    for (const TFoundFile& f : files) ASSERT_TRUE(dm().AddRecord(f.path, true));
    const QList<QStringList> serial = storedRows(conn());
    conn().Execute("DELETE FROM MAIN_TABLE");

    scan->BeginImport();
    ASSERT_EQ(scan->ImportEntry(files), 11);
    scan->EndImport();
    const QList<QStringList> pipelined = storedRows(conn());
    ASSERT_EQ(serial.size(), 11);
    ASSERT_EQ(pipelined.size(), 11);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(pipelined[i].join('|'), serial[i].join('|'));
}

TEST_F(FolderScan, AGroupTheCatalogueRefusesIsNotCountedAndTheFilesStayTicked) {
    // The busy timeout is set before reopening so a blocked write gives up after 100 ms.
    conn().Close();
    conn().BusyTimeoutMs = 100;
    conn().Open();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(QFile::copy(kClip, at(QString("c%1.avi").arg(i))));
    ASSERT_TRUE(scan->TakeSnapshot(2));
    QList<TFoundFile> files;
    ASSERT_EQ(scan->ScanEntry(TAliasInfo("t", false, "*.avi", tree.path()), files), 3);
    scan->ReleaseSnapshot();

    // Another program reads the catalogue through the whole import.
    TDbConnection reader;
    reader.SetConnectionString("Data Source=" + conn().Property(TDbConnection::kDataSource));
    reader.Open();
    // The open transaction with a read held through the whole import makes the catalogue refuse
    // the group's writes.
    reader.Execute("BEGIN");
    reader.ScalarValue("SELECT count(*) FROM MAIN_TABLE");
    scan->BeginImport();
    EXPECT_EQ(scan->ImportEntry(files), -1);
    scan->EndImport();
    // The refused group yields -1, a message counting 0 items, and files still ticked and not
    // imported.
    EXPECT_TRUE(scan->ImportRefused());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              "Operation failed.\rImported only 0 items.\rProcess stopped.");
    for (const TFoundFile& f : files) EXPECT_TRUE(f.ticked && !f.imported) << f.path.toStdString();
    reader.Execute("COMMIT");
    // After the reader commits it still sees no rows, so nothing of the refused group was stored.
    EXPECT_EQ(reader.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);

    // Nothing was left open: the next run stores the files, seen from elsewhere.
    scan->BeginImport();
    EXPECT_EQ(scan->ImportEntry(files), 3);
    scan->EndImport();
    EXPECT_EQ(reader.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 3);
}

// Snapshot at level 2, so a name stored anywhere counts. Another connection then stores b.avi by
// its path and C.AVI elsewhere. The import must store only a.avi and d.avi, unticking b.avi and
// c.avi without a message.
TEST_F(FolderScan, FilesAnotherProgramAddedSinceTheScanAreNotImportedTwice) {
    for (const char* name : {"a.avi", "b.avi", "c.avi"}) ASSERT_TRUE(QFile::copy(kClip, at(name)));
    ASSERT_TRUE(QDir().mkpath(at("elsewhere")));
    ASSERT_TRUE(QFile::copy(kClip, at("elsewhere/d.avi")));
    QList<TFoundFile> files;
    QList<TFoundFile> more;
    ASSERT_TRUE(scan->TakeSnapshot(2));
    ASSERT_EQ(scan->ScanEntry(TAliasInfo("t", false, "*.avi", tree.path()), files), 3);
    ASSERT_EQ(scan->ScanEntry(TAliasInfo("e", false, "*.avi", at("elsewhere")), more), 1);
    scan->ReleaseSnapshot();

    // Meanwhile another import stores b.avi (by its path) and a file named c.avi.
    TDbConnection other;
    other.SetConnectionString("Data Source=" + conn().Property(TDbConnection::kDataSource));
    other.Open();
    other.Execute("INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME) VALUES ('b', 1, ?)",
                  {at("b.avi")});
    other.Execute("INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME) VALUES ('c', 1, ?)",
                  {"/other/disk/C.AVI"});

    scan->BeginImport();
    EXPECT_EQ(scan->ImportEntry(files), 1);
    EXPECT_EQ(scan->ImportEntry(more), 1);
    scan->EndImport();
    for (const TFoundFile& f : files) EXPECT_FALSE(f.ticked);
    // Two rows from the other connection plus the two imported ones; b.avi appears once.
    EXPECT_EQ(other.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 4);
    EXPECT_EQ(
        other.ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE HDD_FULLNAME = ?", {at("b.avi")})
            .toInt(),
        1);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// With 14 levels of two links each, 16384 link paths reach deep.avi. It must be found once, and
// links to a folder already walked are not counted as loops.
TEST_F(FolderScan, EveryRealFolderIsWalkedOnceHoweverManyLinksLeadThere) {
    // Each level links twice to the next: 2^depth paths, one real tree.
    const int depth = 14;
    for (int i = 0; i <= depth; ++i) ASSERT_TRUE(QDir().mkpath(at(QString("l%1").arg(i))));
    for (int i = 0; i < depth; ++i) {
        const QString next = at(QString("l%1").arg(i + 1));
        ASSERT_TRUE(QFile::link(next, at(QString("l%1/x").arg(i))));
        ASSERT_TRUE(QFile::link(next, at(QString("l%1/y").arg(i))));
    }
    file(QString("l%1/deep.avi").arg(depth));
    const QStringList found = walk(at("l0"), "*.avi", true);
    ASSERT_EQ(found.size(), 1);
    EXPECT_TRUE(found[0].endsWith("/deep.avi"));
    EXPECT_EQ(scan->LastWalk().loops, 0);
}

TEST_F(FolderScan, FixedVolumeEntriesStayOnTheirVolume) {
    // Only the local disks: no kernel, memory, network or optical file systems.
    ASSERT_TRUE(QDir().mkpath(at("data")));
    ASSERT_TRUE(QDir().mkpath(at("nfs")));
    // Mount table lines in the kernel's mountinfo format. Only the ext4 root and the xfs data
    // folder must become entries. proc, sysfs, tmpfs and nfs4 are left out, and so is a bind mount
    // whose target is a plain file.
    const QString text = QString(
                             "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "2 1 0:5 / /proc rw - proc proc rw\n"
                             "3 1 0:6 / /sys rw - sysfs sysfs rw\n"
                             "4 1 8:2 / %1 rw - xfs /dev/sda2 rw\n"
                             "5 1 0:40 / %2 rw - nfs4 srv:/x rw\n"
                             "6 1 0:41 / /run rw - tmpfs tmpfs rw\n"
                             "7 1 8:1 /etc/hosts %3 rw - ext4 /dev/sda1 rw\n")
                             .arg(at("data"), at("nfs"), at("data/../plain"));
    file("plain");
    // The second argument names a system folder that does not exist, so the mount table text here
    // is the only source used.
    const TVolumes volumes(text, "/nonexistent-sys");
    const QList<TAliasInfo> entries = FixedVolumeEntries(volumes);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].path, "/");
    EXPECT_EQ(entries[1].path, at("data"));
    for (const TAliasInfo& e : entries) {
        EXPECT_EQ(e.mask, "*.avi");
        EXPECT_TRUE(e.subfolders);
        EXPECT_TRUE(e.sameVolume);
        EXPECT_TRUE(e.number.isEmpty());
    }
    // Only the proc and sysfs devices count as pseudo devices; tmpfs and nfs4 do not.
    EXPECT_EQ(volumes.PseudoDevices(), QStringList({"0:5", "0:6"}));
}

TEST_F(FolderScan, AliasesAreStoredUpdatedAndRemoved) {
    QList<TAliasInfo> rows = {TAliasInfo("Films", true, "*.avi", "/films"),
                              TAliasInfo("Clips", false, "*.mkv", "/clips")};
    // The third argument lists the numbers of aliases to delete; new aliases get a number once
    // stored.
    SaveAliases(dm(), rows, {});
    QList<TAliasInfo> loaded;
    ASSERT_TRUE(LoadAliases(dm(), loaded));
    ASSERT_EQ(loaded.size(), 2);
    EXPECT_FALSE(loaded[0].number.isEmpty());
    EXPECT_EQ(loaded[1].mask, "*.mkv");
    EXPECT_FALSE(loaded[1].subfolders);

    loaded[0].path = "/films2";
    const QString removed = loaded[1].number;
    loaded.removeAt(1);
    // An alias added and removed before it was stored has an empty number.
    SaveAliases(dm(), loaded, {removed, QString()});
    QList<TAliasInfo> again;
    ASSERT_TRUE(LoadAliases(dm(), again));
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(again[0].number, loaded[0].number);
    EXPECT_EQ(again[0].path, "/films2");
}

}  // namespace
