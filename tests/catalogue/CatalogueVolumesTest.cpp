/*
 * Checks that an imported file's volume is stored beside its record and used to find the file
 * again. Each test builds a TVolumes from mount-table text plus a VolumeRoots probe, or from the
 * live system, then imports files or patches rows into MAIN_TABLE. It then reads the stored
 * volumes back through cataloguevolumes::VolumeOfRecord and Volumes. Further cases cover older
 * catalogues gaining the volume tables, a real loop disk remounted elsewhere, and TEnrichment
 * filling in volumes step by step, with FollowMounted rewriting HDD_FULLNAME and the change feed
 * reporting those records.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>

#include "catalogue/CatalogueVolumes.h"
#include "catalogue/ChangeLog.h"
#include "support/CatalogueFixture.h"
#include "support/LoopImage.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

// SetUp opens a fresh configured catalogue for every test; media is a temporary folder whose
// subfolders serve as mount points.
struct CatalogueVolumes : CatalogueFixture {
    QTemporaryDir media;
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
    }
    // Imports a copy of the test clip at path, as the import command does.
    qint64 import(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(QFile::copy(kClip, path));
        // The record number is read from MainTable's current row, so this relies on AddRecord
        // leaving the table positioned on the new record.
        EXPECT_TRUE(dm().AddRecord(path, true));
        return dm().MainTable.FieldByName("N").AsLargeInt();
    }
    QString media_(const QString& name) const { return media.path() + "/" + name; }
};

TEST_F(CatalogueVolumes, AnImportedFileIsKeptWithItsVolumeBesideTheRecord) {
    // Two disks of one label, one without a UUID, and a folder on no known volume.
    const QString hostile = "Films\n" + QString(300, 'x');
    VolumeRoots roots;
    roots.byUuidDir = roots.byLabelDir = QString();
    // Devices are told apart by the end of their name; any other device, such as sde1, gets no
    // attributes at all.
    roots.probe = [&](const QString& dev) -> QHash<QString, QByteArray> {
        if (dev.endsWith("sdb1")) return {{"UUID", "u-1"}, {"LABEL", "Films"}, {"SIZE", "1000"}};
        if (dev.endsWith("sdc1")) return {{"UUID", "u-2"}, {"LABEL", "Films"}, {"SIZE", "2000"}};
        if (dev.endsWith("sdd1")) return {{"LABEL", hostile.toUtf8()}, {"SIZE", "3000"}};
        return {};
    };
    QString table;
    int id = 1;
    for (const char* m : {"one sdb1", "two sdc1", "three sdd1", "four sde1"}) {
        const QStringList parts = QString(m).split(' ');
        QDir().mkpath(media_(parts[0]));
        // Each line follows the mount-table layout: id, parent, major:minor, root, mount point,
        // options, separator, type, device. For example, id 1 gives "1 0 8:17 / <media>/one rw -
        // ext4 /dev/sdb1 rw".
        table += QString("%1 0 8:%2 / %3 rw - ext4 /dev/%4 rw\n")
                     .arg(id)
                     .arg(16 * id + 1)
                     .arg(media_(parts[0]), parts[1]);
        ++id;
    }
    app->volumes = TVolumes(table, roots);

    const qint64 a = import(media_("one/films/A Day.avi"));
    const qint64 b = import(media_("two/b.avi"));
    const qint64 c = import(media_("three/c.avi"));
    const qint64 d = import(media_("four/d.avi"));
    // The record itself stays as it always was.
    ASSERT_TRUE(dm().MainTable.Locate("N", QString::number(a)));
    EXPECT_EQ(dm().MainTable.FieldByName("HDD_FULLNAME").AsString(), media_("one/films/A Day.avi"));
    EXPECT_TRUE(dm().MainTable.FieldByName("ISON_HDD").AsBoolean());

    const auto onA = cataloguevolumes::VolumeOfRecord(conn(), a);
    ASSERT_TRUE(onA);
    EXPECT_EQ(onA->relativePath, "films/A Day.avi");
    EXPECT_EQ(onA->volume.key, "u-1");
    EXPECT_EQ(onA->volume.label, "Films");
    EXPECT_EQ(onA->volume.fsType, "ext4");
    EXPECT_EQ(onA->volume.size, 1000);
    EXPECT_EQ(onA->volume.lastMountPoint, media_("one"));
    EXPECT_TRUE(onA->volume.lastSeen.isValid());
    EXPECT_EQ(cataloguevolumes::VolumeOfRecord(conn(), b)->volume.key, "u-2");
    const auto onC = cataloguevolumes::VolumeOfRecord(conn(), c);
    ASSERT_TRUE(onC);
    // The newline in the label is expected to become a space and the 300 x's to be cut to 249,
    // giving 255 characters with "Films ".
    EXPECT_EQ(onC->volume.label, "Films " + QString(249, 'x'));
    // Without a UUID the key is expected to fall back to "label:", the label, and the size.
    EXPECT_EQ(onC->volume.key, "label:" + onC->volume.label + ":3000");
    // d lies on sde1, which the probe does not know, so no volume is kept for it.
    EXPECT_FALSE(cataloguevolumes::VolumeOfRecord(conn(), d));

    // A deleted record no longer counts for its volume.
    ASSERT_TRUE(dm().MainTable.Locate("N", QString::number(b)));
    dm().MainTable.Delete();
    QStringList seen;
    for (const auto& v : cataloguevolumes::Volumes(conn()))
        seen << v.label.left(8) + "/" + v.key.left(8) + "/" + QString::number(v.records);
    // The u-2 volume is still listed after its only record is deleted, now with a count of 0.
    EXPECT_EQ(seen, QStringList({"Films/u-1/1", "Films/u-2/0", "Films xx/label:Fi/1"}));
}

TEST_F(CatalogueVolumes, OlderCataloguesGetTheTablesAndKeepTheirRecordsTable) {
    const QString path = newCatalogue("Old.pmc");
    const auto columnsOf = [](TDbConnection& c) {
        QStringList out;
        TDbCursor rows(c, "PRAGMA table_info(MAIN_TABLE)");
        while (rows.Next()) out << rows.Text(1);
        return out;
    };
    const QString tables =
        "SELECT count(*) FROM sqlite_master WHERE name IN ('PELLMORA_VOLUMES', "
        "'PELLMORA_RECORD_VOLUMES')";
    TDbConnection raw;
    raw.SetConnectionString("Data Source=" + path);
    raw.Open();
    const QStringList before = columnsOf(raw);
    const int version = raw.ScalarValue("PRAGMA user_version").toInt();
    EXPECT_EQ(raw.ScalarValue(tables).toInt(), 0);
    raw.Close();

    // The catalogue was created before makeApp runs again, so opening it goes through the path an
    // existing catalogue takes.
    app = makeApp();  // a new start of the program, on the older catalogue
    ASSERT_TRUE(openConfigured(path));
    ASSERT_EQ(conn().FileName(), path);
    // Both volume tables now exist, while MAIN_TABLE's columns and user_version are unchanged.
    EXPECT_EQ(conn().ScalarValue(tables).toInt(), 2);
    EXPECT_EQ(columnsOf(conn()), before);
    EXPECT_EQ(conn().ScalarValue("PRAGMA user_version").toInt(), version);
}

// A real file system: imported, unplugged, plugged in at another place.
TEST_F(CatalogueVolumes, ARecordOnAnUnpluggedDiskKeepsItsVolumeAndFindsItAgain) {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A real file system with a fresh UUID; the test is skipped when it cannot be mounted.
    test::LoopImage disk(media.path(), "ext4", uuid, "Archive-3");
    // Plugged in while the program runs: the mount table it read at start is old.
    app->volumes = TVolumes();
    if (!disk.MountAt(media_("first"))) GTEST_SKIP() << disk.Error().toStdString();
    const qint64 n = import(media_("first/films/a.avi"));
    disk.Unmount();

    // The mount table is read again after unmounting, so the disk is no longer seen.
    app->volumes = TVolumes();
    const auto stored = cataloguevolumes::VolumeOfRecord(conn(), n);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->volume.key, uuid);
    EXPECT_EQ(stored->volume.label, "Archive-3");
    // 8 << 20 is 8388608 bytes, the size expected for the loop image.
    EXPECT_EQ(stored->volume.size, 8 << 20);
    EXPECT_EQ(stored->relativePath, "films/a.avi");
    // An empty path means the volume is not mounted anywhere right now.
    EXPECT_EQ(app->volumes.MountedPathOf(stored->volume.key, stored->relativePath), "");
    ASSERT_TRUE(dm().MainTable.Locate("N", QString::number(n)));
    EXPECT_EQ(dm().MainTable.FieldByName("HDD_FULLNAME").AsString(), media_("first/films/a.avi"));

    ASSERT_TRUE(disk.MountAt(media_("second"))) << disk.Error().toStdString();
    app->volumes = TVolumes();
    const QString now = app->volumes.MountedPathOf(stored->volume.key, stored->relativePath);
    EXPECT_EQ(now, media_("second/films/a.avi"));
    EXPECT_EQ(QFileInfo(now).size(), QFileInfo(kClip).size());
    // The record follows it there.
    EXPECT_EQ(cataloguevolumes::FollowMounted(conn(), app->volumes), 1);
    ASSERT_TRUE(dm().MainTable.Locate("N", QString::number(n)));
    EXPECT_EQ(dm().MainTable.FieldByName("HDD_FULLNAME").AsString(), now);
    EXPECT_EQ(cataloguevolumes::FollowMounted(conn(), app->volumes), 0);
}

}  // namespace

namespace {

// A catalogue from before volumes were kept: its reachable records get theirs.
TEST_F(CatalogueVolumes, RecordsOfAnOlderCatalogueGetTheVolumesOfTheFilesThatAreThere) {
    const QString path = newCatalogue("Old.pmc");
    VolumeRoots roots;
    roots.byUuidDir = roots.byLabelDir = QString();
    roots.probe = [](const QString& dev) -> QHash<QString, QByteArray> {
        if (dev.endsWith("sdb1")) return {{"UUID", "u-1"}, {"LABEL", "One"}, {"TYPE", "ext4"}};
        return {};
    };
    QDir().mkpath(media_("one/films"));
    const QString table = QString("1 0 8:17 / %1 rw - ext4 /dev/sdb1 rw\n").arg(media_("one"));
    QStringList rows;
    // With N = i + 1, files f2 and f5 (records 3 and 6) are never written, and record 7 (f6) is
    // stored with ISON_HDD 0.
    for (int i = 0; i < 7; ++i) {
        const QString file = media_(QString("one/films/f%1.avi").arg(i));
        // Every third file is gone; record 6 is not on a hard disk.
        if (i % 3 != 2) test::writeFile(file, "x");
        rows << QString(
                    "INSERT INTO MAIN_TABLE (N, NAME, HDD_FULLNAME, ISON_HDD) VALUES "
                    "(%1, 'f%1', '%2', %3)")
                    .arg(i + 1)
                    .arg(file)
                    .arg(i == 6 ? 0 : 1);
    }
    patch(path, rows);
    app = makeApp();  // a new start of the program
    ASSERT_TRUE(openConfigured(path));
    app->volumes = TVolumes(table, roots);

    cataloguevolumes::TEnrichment enrichment(conn(), app->volumes);
    enrichment.Start();
    int steps = 0;
    while (enrichment.Step(2)) ++steps;
    EXPECT_EQ(steps, 3);
    QStringList found;
    for (qint64 n = 1; n <= 7; ++n)
        if (const auto v = cataloguevolumes::VolumeOfRecord(conn(), n))
            found << QString::number(n) + ":" + v->volume.key + ":" + v->relativePath;
    // Only the records whose file exists on disk and that are marked as on a hard disk get a
    // volume.
    EXPECT_EQ(found, QStringList({"1:u-1:films/f0.avi", "2:u-1:films/f1.avi", "4:u-1:films/f3.avi",
                                  "5:u-1:films/f4.avi"}));

    // Mounted elsewhere since: noted when the catalogue is opened again.
    QDir().mkpath(media_("two/films"));
    app->volumes =
        TVolumes(QString("1 0 8:17 / %1 rw - ext4 /dev/sdb1 rw\n").arg(media_("two")), roots);
    TChangeFeed feed;
    // The feed is reset just before the second enrichment, so Read below sees only what that pass
    // changed.
    feed.Reset(conn());
    cataloguevolumes::TEnrichment again(conn(), app->volumes);
    again.Start();
    while (again.Step(100)) {
    }
    const auto volumes = cataloguevolumes::Volumes(conn());
    ASSERT_EQ(volumes.size(), 1);
    EXPECT_EQ(volumes[0].lastMountPoint, media_("two"));
    // The volume keeps its four records and records its new mount point.
    EXPECT_EQ(volumes[0].records, 4);
    // Its records' paths followed without a rescan; the list learns of them
    // as changed records.
    const auto paths = [&] {
        QStringList out;
        // MainTable is reopened when the enrichment left it closed, so Locate can work.
        if (!dm().MainTable.Active()) dm().ReopenCatalogueTables();
        for (qint64 n = 1; n <= 7; ++n) {
            EXPECT_TRUE(dm().MainTable.Locate("N", QString::number(n)));
            // The temporary folder's prefix is cut off so that the expected paths stay fixed.
            out << dm().MainTable.FieldByName("HDD_FULLNAME").AsString().mid(media.path().size());
        }
        return out;
    };
    // Records 3 and 6 (files missing) and 7 (not on a hard disk) keep their old /one paths.
    EXPECT_EQ(paths(), QStringList({"/two/films/f0.avi", "/two/films/f1.avi", "/one/films/f2.avi",
                                    "/two/films/f3.avi", "/two/films/f4.avi", "/one/films/f5.avi",
                                    "/one/films/f6.avi"}));
    const TCatalogueChanges changes = feed.Read(conn());
    EXPECT_FALSE(changes.Everything);
    QList<qint64> changed = changes.Changed;
    // The changed numbers are sorted so that the comparison does not depend on the order the feed
    // returns them in.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, QList<qint64>({1, 2, 4, 5}));

    // Unplugged, or mounted at a second place besides the current one: the
    // paths stay as they are.
    const QString both = QString(
                             "1 0 8:17 / %1 rw - ext4 /dev/sdb1 rw\n"
                             "2 0 8:17 / %2 rw - ext4 /dev/sdb1 rw\n")
                             .arg(media_("three"), media_("two"));
    // An empty table means the disk is unplugged; both means it is mounted at /three as well as at
    // its current /two. Neither case moves any path.
    for (const QString& t : {QString(), both})
        EXPECT_EQ(cataloguevolumes::FollowMounted(conn(), TVolumes(t, roots)), 0);
    EXPECT_EQ(paths()[0], "/two/films/f0.avi");
}

}  // namespace
