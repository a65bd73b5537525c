/*
 * Checks how media addresses are recognised and classified, and how a catalogue record's stored
 * locations become one openable path. The first two tests call the free functions directly. They
 * use a fake volume table built from a temporary directory and a fake sysfs tree. The Resolve
 * fixture rewrites the single MAIN_TABLE row before each case and reopens the tables so
 * ResolveRecordFile sees it. Scripted source dialogs supply the user's choice of location and the
 * polling for a disc, and the tests inspect what those dialogs were shown.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "ingest/MediaLocations.h"
#include "support/CatalogueFixture.h"
#include "support/FakeVolumes.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

TEST(Locations, FtpAddressesAndFileNames) {
    // An address counts as FTP only when the scheme stands at the very start, in any letter case;
    // a leading space or the scheme later in a path is refused.
    EXPECT_TRUE(IsFtpAddress("ftp://host/a.avi"));
    EXPECT_TRUE(IsFtpAddress("FTP:/films/My_Film.avi"));
    EXPECT_FALSE(IsFtpAddress(" ftp://host/a.avi"));
    EXPECT_FALSE(IsFtpAddress("/home/FTP:/a.avi"));
    // FtpFileName gives the text after the last slash of an FTP address, and an empty string for a
    // directory address, a bare scheme or a plain path; FileNameOf works for FTP addresses, plain
    // paths and bare names alike.
    EXPECT_EQ(FtpFileName("FTP:/films/My_Film.avi"), "My_Film.avi");
    EXPECT_EQ(FtpFileName("ftp://user@host/dir/"), "");
    EXPECT_EQ(FtpFileName("FTP:"), "");
    EXPECT_EQ(FtpFileName("/films/a.avi"), "");
    EXPECT_EQ(FileNameOf("ftp://h/x/y.mpg"), "y.mpg");
    EXPECT_EQ(FileNameOf("/films/dir/a b.avi"), "a b.avi");
    EXPECT_EQ(FileNameOf("a.avi"), "a.avi");
}

TEST(Locations, ClassificationByVolume) {
    QTemporaryDir dir;
    // Each subfolder plays one mounted volume; "disk" gets no entry in the fake table and is
    // expected to classify as a hard disk.
    for (const char* d : {"net", "cd", "ram", "usb", "odd", "disk"}) QDir(dir.path()).mkpath(d);
    // A removable stick: the kernel marks its block device removable.
    QTemporaryDir sys;
    QDir(sys.path()).mkpath("dev/block/8:21");
    test::writeFile(sys.path() + "/dev/block/8:21/removable", "1\n");
    // The filesystem type picks the class: nfs4 and fuse.sshfs are expected as local network,
    // iso9660 as CD, tmpfs is refused as a RAM drive, and vfat on the removable device is accepted
    // as a hard disk.
    const TVolumes volumes = test::fakeVolumes({{dir.filePath("net"), "nfs4"},
                                                {dir.filePath("cd"), "iso9660"},
                                                {dir.filePath("ram"), "tmpfs"},
                                                {dir.filePath("usb"), "vfat"},
                                                {dir.filePath("odd"), "fuse.sshfs"}},
                                               sys.path());
    // Folds accepted and refused into one int so each expectation fits one line: the kind as an
    // int, or -1 when the path is refused.
    const auto kindOf = [&](const QString& p) {
        const ImportPathClass c = ClassifyImportPath(p, volumes);
        return c.accepted ? int(c.kind) : -1;
    };
    EXPECT_EQ(kindOf(dir.filePath("disk/a.avi")), LocHdd);
    // A removable drive is catalogued like a fixed one.
    EXPECT_EQ(kindOf(dir.filePath("usb/a.avi")), LocHdd);
    // An accepted removable drive carries no error text.
    EXPECT_EQ(ClassifyImportPath(dir.filePath("usb/a.avi"), volumes).error, "");
    EXPECT_EQ(kindOf(dir.filePath("net/a.avi")), LocLocalNet);
    EXPECT_EQ(kindOf(dir.filePath("odd/a.avi")), LocLocalNet);
    EXPECT_EQ(kindOf(dir.filePath("cd/a.avi")), LocCd);
    EXPECT_EQ(kindOf("ftp://h/a.avi"), LocFtp);
    // Refused paths with their exact messages, whose parts are split by a bare carriage return;
    // the HTTP check ignores case and needs no slashes, and a path under a folder that does not
    // exist is quoted whole in the message.
    const struct {
        QString path;
        QString error;
    } refused[] = {
        {"http://h/a.avi",
         "HTTP protocol is currently unsupported.\rTry the FTP connection if available."},
        {"Http:x", "HTTP protocol is currently unsupported.\rTry the FTP connection if available."},
        {dir.filePath("ram/a.avi"),
         "RAM drives are currently unsupported.\rYou can copy the file to hard disk and try "
         "again."},
        {dir.filePath("gone/a.avi"),
         "The root directory does not exist:\r\"" + dir.filePath("gone/a.avi") + "\""},
    };
    for (const auto& r : refused) {
        const ImportPathClass c = ClassifyImportPath(r.path, volumes);
        EXPECT_FALSE(c.accepted) << r.path.toStdString();
        EXPECT_EQ(c.error, r.error);
    }
    // A table built from empty mount text with false as its last argument is expected to refuse
    // even an existing path, because its drive type cannot be told.
    const TVolumes unreadable("", "/sys", false);
    EXPECT_EQ(ClassifyImportPath(dir.filePath("disk/a.avi"), unreadable).error,
              "The drive type cannot be determined:\r\"" + dir.filePath("disk/a.avi") + "\"");
}

// A fresh configured catalogue with a scratch media tree; cdE, cdF and cdG serve as optical
// volumes in the disc test.
struct Resolve : CatalogueFixture {
    QTemporaryDir media;
    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
        for (const char* d : {"disk", "cdE/films", "cdF/films", "cdG"})
            QDir(media.path()).mkpath(d);
    }
    // Replaces the table's rows with one row from the given SQL value list, in the order HDD flag,
    // HDD path, CD flag, CD file name, network flag, network URL, FTP flag, FTP URL, then reopens
    // the tables so dm().MainTable reflects the new row.
    void record(const QString& values) {
        conn().Execute("DELETE FROM MAIN_TABLE");
        conn().Execute(
            "INSERT INTO MAIN_TABLE (ISON_HDD, HDD_FULLNAME, ISON_CD, CD_FILENAME, "
            "ISON_LOCALNET, LOCALNET_URL, ISON_FTP, FTP_URL) VALUES (" +
            values + ")");
        ASSERT_TRUE(dm().ReopenCatalogueTables());
    }
    // Wraps text in single quotes as an SQL string literal.
    QString q(const QString& s) { return "'" + s + "'"; }
};

TEST_F(Resolve, ChoiceOfLocationAndTheSourceDialog) {
    const TVolumes volumes = test::fakeVolumes({});
    const QString hdd = media.filePath("disk/a.avi");
    test::writeFile(hdd, "x");
    QString path;
    // HDD and CD are flagged, network and FTP are not; the scripted dialog answers LocHdd, so the
    // existing hard disk file is returned.
    record("1, " + q(hdd) + ", 1, '/media/cd/a.avi', 0, '//srv/a.avi', 0, ''");
    sourceDialogs.sources = {LocHdd};
    EXPECT_TRUE(ResolveRecordFile(dm().MainTable, 7, path, sourceDialogs, volumes));
    EXPECT_EQ(path, hdd);
    // One choice was offered: the checked entry is the HDD, flagged locations show their stored
    // path in the caption, and the unflagged network and FTP entries are disabled.
    ASSERT_EQ(sourceDialogs.sourceChoices.size(), 1);
    const SourceChoice& c = sourceDialogs.sourceChoices[0];
    EXPECT_EQ(c.checked, LocHdd);
    EXPECT_EQ(c.captions[0], "Hard Disk Drive (" + hdd + ")");
    EXPECT_EQ(c.captions[1], "Compact Disk (/media/cd/a.avi)");
    EXPECT_EQ(c.captions[2], "Local Network");
    EXPECT_FALSE(c.enabled[2]);
    EXPECT_FALSE(c.enabled[3]);
    // A -1 answer from the dialog makes the call return false.
    sourceDialogs.sources = {-1};
    EXPECT_FALSE(ResolveRecordFile(dm().MainTable, 7, path, sourceDialogs, volumes));

    record("0, '', 0, '', 0, '', 1, 'ftp://h/a.avi'");
    sourceDialogs.sourceChoices.clear();
    // With only FTP flagged, passing 7 returns false and clears path, while 15 returns the FTP
    // address; no source choice is recorded for either call.
    EXPECT_FALSE(ResolveRecordFile(dm().MainTable, 7, path, sourceDialogs, volumes));
    EXPECT_TRUE(path.isEmpty());
    EXPECT_TRUE(ResolveRecordFile(dm().MainTable, 15, path, sourceDialogs, volumes));
    EXPECT_EQ(path, "ftp://h/a.avi");
    EXPECT_TRUE(sourceDialogs.sourceChoices.isEmpty());

    // A network flag with an empty URL gives false and an empty path.
    record("0, '', 0, '', 1, '', 0, ''");
    EXPECT_FALSE(ResolveRecordFile(dm().MainTable, 7, path, sourceDialogs, volumes));
    EXPECT_TRUE(path.isEmpty());

    // A file on a volume that is gone: false at once, the address handed back.
    record("1, '/mnt/unplugged/film.avi', 0, '', 0, '', 0, ''");
    // The stored address is still handed back in path, and nothing is shown through the prompter.
    EXPECT_FALSE(ResolveRecordFile(dm().MainTable, 7, path, sourceDialogs, volumes));
    EXPECT_EQ(path, "/mnt/unplugged/film.avi");
    EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(Resolve, DiscFoundOnAnotherOpticalVolume) {
    // Three optical volumes; the file exists only on cdF, under the same relative folder as the
    // recorded cdE path.
    const TVolumes volumes = test::fakeVolumes({{media.filePath("cdE"), "iso9660"},
                                                {media.filePath("cdF"), "udf"},
                                                {media.filePath("cdG"), "iso9660"}});
    const QString recorded = media.filePath("cdE/films/a.avi");
    const QString onF = media.filePath("cdF/films/a.avi");
    test::writeFile(onF, "film");
    record("0, '', 1, " + q(recorded) + ", 0, '', 0, ''");
    QString path;
    // The resolver prompts once for the disc with the recorded path, then finds the copy at the
    // same relative path on another optical volume.
    EXPECT_TRUE(ResolveRecordFile(dm().MainTable, 7, path, sourceDialogs, volumes));
    EXPECT_EQ(path, onF);
    EXPECT_EQ(sourceDialogs.discPrompts, QStringList({"Plaese insert CD with \r\n" + recorded}));

    // Present at its own place and on a later optical volume: the later one wins.
    test::writeFile(recorded, "film");
    // Poll returns true once a matching file is present, and Found gives its path.
    TDiscWaiter waiter(recorded, "m", volumes);
    EXPECT_TRUE(waiter.Poll());
    EXPECT_EQ(waiter.Found(), onF);

    // Recorded under a mount point that is gone: the disc is found by its folders.
    TDiscWaiter moved("\"/media/OLD_LABEL/films/a.avi\"", "m", volumes);
    EXPECT_EQ(moved.Expected(), "/media/OLD_LABEL/films/a.avi");
    EXPECT_TRUE(moved.Poll());
    EXPECT_EQ(moved.Found(), onF);

    QFile::remove(onF);
    QFile::remove(recorded);
    // With no copy anywhere, the scripted dialog polls three times, and then the call gives up
    // with an empty path.
    sourceDialogs.discPolls = 3;
    EXPECT_FALSE(ResolveRecordFile(dm().MainTable, 7, path, sourceDialogs, volumes));
    EXPECT_TRUE(path.isEmpty());
}

}  // namespace
