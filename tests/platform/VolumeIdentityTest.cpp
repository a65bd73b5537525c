/*
 * Checks how TVolumes gives each mounted file system a lasting identity and finds it again.
 * DeviceFixture builds a fake machine in a temporary folder: sysfs device links and sizes, udev
 * by-uuid and by-label links, and a dev folder. These are passed in as VolumeRoots along with a
 * mountinfo text. Locate maps a path to a volume identity plus a path below the file system's
 * root, and MountedPathOf turns that pair back into a path under whatever mount shows it now.
 * Where udev links are absent, the identity comes from the probe callback.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "platform/Volumes.h"
#include "support/Fixtures.h"

using namespace pellmora;

namespace {

// A machine's device folders in a temporary directory: sysfs names the device
// behind each "major:minor", udev links name the file systems.
class DeviceFixture {
public:
    DeviceFixture() {
        for (const char* d : {"sys/dev/block", "by-uuid", "by-label", "dev"})
            QDir(dir.path()).mkpath(d);
    }
    void device(const QString& majMin, const QString& name, qint64 sectors) {
        // The major:minor entry is a relative link whose last component names the device, and the
        // size file holds its sector count, which the tests expect multiplied by 512.
        QFile::link("../../devices/pci0/block/" + name, path("sys/dev/block/" + majMin));
        QDir(dir.path()).mkpath("sys/class/block/" + name);
        test::writeFile(path("sys/class/block/" + name + "/size"), QByteArray::number(sectors));
    }
    void udevLink(const QString& folder, const QString& name, const QString& device) {
        QFile::link("../../" + device, path(folder + "/" + name));
    }
    VolumeRoots roots() const {
        VolumeRoots r;
        r.sysRoot = path("sys");
        r.byUuidDir = path("by-uuid");
        r.byLabelDir = path("by-label");
        r.devDir = path("dev");
        return r;
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }

    QTemporaryDir dir;
};

// Rows follow the /proc/self/mountinfo layout: mount id, parent id, major:minor, root inside the
// file system, mount point and options, then, after the dash, type, source and super options. \040
// is the octal escape for a space, so the first mount point is /media/u/Archive 3. The tmpfs, nfs4
// and proc rows get no identity.
const char* const kMounts =
    "20 1 8:17 / /media/u/Archive\\0403 rw - ext4 /dev/sdb1 rw\n"
    "21 1 8:33 /films /srv/films rw - xfs /dev/sdc1 rw\n"
    "22 1 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
    "23 1 0:30 / /tmp rw - tmpfs tmpfs rw\n"
    "24 1 0:40 / /mnt/nas rw - nfs4 srv:/x rw\n"
    "25 1 0:4 / /proc rw - proc proc rw\n";

TEST(VolumeIdentity, UdevLinksNameEachMountedFileSystem) {
    DeviceFixture fx;
    fx.device("8:17", "sdb1", 1000);
    fx.device("8:33", "sdc1", 2000);
    fx.device("11:0", "sr0", 3000);
    fx.udevLink("by-uuid", "1234-ABCD", "sdb1");
    fx.udevLink("by-uuid", "c0ffee00-0000-4000-8000-000000000001", "sdc1");
    fx.udevLink("by-uuid", "2020-01-01-00-00-00-00", "sr0");
    fx.udevLink("by-label", "Archive\\x203", "sdb1");
    fx.udevLink("by-label", "Caf\\xc3\\xa9\\x0aNew", "sdc1");
    fx.udevLink("by-label", "MOVIE_DISC", "sr0");
    VolumeRoots roots = fx.roots();
    // Where udev answers, the superblock is not read: a probe would show here.
    roots.probe = [](const QString&) {
        return QHash<QString, QByteArray>{{"UUID", "probed"}, {"LABEL", "probed"}};
    };
    const TVolumes v(kMounts, roots);

    const auto a = v.Locate("/media/u/Archive 3/films/a b.avi");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->volume.uuid, "1234-ABCD");
    EXPECT_EQ(a->volume.label, "Archive 3");
    EXPECT_EQ(a->volume.fsType, "ext4");
    // Size is the sysfs sector count times 512: 1000 sectors give 512000 bytes.
    EXPECT_EQ(a->volume.size, 1000 * 512);
    EXPECT_EQ(a->volume.mountPoint, "/media/u/Archive 3");
    EXPECT_EQ(a->volume.device, fx.path("dev/sdb1"));
    EXPECT_EQ(a->volume.Key(), "1234-ABCD");
    EXPECT_EQ(a->relativePath, "films/a b.avi");

    // A mount of a folder of the file system: paths are below the file system's root.
    const auto c = v.Locate("/srv/films/x/../y.mkv");
    ASSERT_TRUE(c);
    // The udev escapes become UTF-8 bytes, and the escaped line break is cleaned to a space.
    EXPECT_EQ(c->volume.label, "Café New");
    // Mount 21 shows the folder /films, so /srv/films/x/../y.mkv normalises to /srv/films/y.mkv
    // and becomes films/y.mkv below the file-system root.
    EXPECT_EQ(c->relativePath, "films/y.mkv");

    // A disc is known by its label and size; its UUID is only shown.
    const auto d = v.Locate("/media/cdrom/VIDEO_TS/VTS_01_1.VOB");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->volume.driveType, DRIVE_CDROM);
    EXPECT_EQ(d->volume.uuid, "2020-01-01-00-00-00-00");
    // 3000 sectors times 512 give 1536000, the size part of the label key.
    EXPECT_EQ(d->volume.Key(), "label:MOVIE_DISC:1536000");

    for (const char* none : {"/tmp/a.avi", "/mnt/nas/a.avi", "/proc/1/x"})
        EXPECT_FALSE(v.Locate(none)) << none;

    QStringList mounted;
    for (const VolumeIdentity& id : v.KnownVolumes()) mounted << id.mountPoint;
    // Only the three block-device mounts are listed, in mount-point order rather than table order.
    EXPECT_EQ(mounted, QStringList({"/media/cdrom", "/media/u/Archive 3", "/srv/films"}));
}

TEST(VolumeIdentity, AVolumeIsFoundWhereverItIsMountedNow) {
    DeviceFixture fx;
    fx.device("8:17", "sdb1", 1000);
    fx.device("8:49", "sdd1", 1000);
    fx.udevLink("by-uuid", "1234-ABCD", "sdb1");
    fx.udevLink("by-uuid", "5678-EF00", "sdd1");
    // In kMounts only 8:17 of these two devices is mounted; sdd1 at 8:49 exists in the fixture but
    // not in that table.
    const TVolumes before(kMounts, fx.roots());
    const auto at = before.Locate("/media/u/Archive 3/films/a.avi");
    ASSERT_TRUE(at);
    // Plugged in again: another device name, another mount point; one mount
    // shows only a folder of it, another is covered by a later mount.
    const TVolumes after(
        "30 1 8:49 / /run/media/other/5678 rw - ext4 /dev/sdd1 rw\n"
        "31 1 8:17 /films /mnt/films rw - ext4 /dev/sdb1 rw\n"
        "32 1 8:17 / /mnt/whole rw - ext4 /dev/sdb1 rw\n"
        "33 1 0:30 / /mnt/whole rw - tmpfs tmpfs rw\n",
        fx.roots());
    // An empty expected path means no current mount reaches the file: an unknown or empty key, or
    // a file only under a mount that a later mount at the same point hides.
    const struct {
        const char* key;
        const char* relative;
        const char* expected;
    } cases[] = {
        {"1234-ABCD", "films/a.avi", "/mnt/films/a.avi"},
        {"1234-ABCD", "films", "/mnt/films"},
        {"1234-ABCD", "other/b.avi", ""},  // only under the covered whole mount
        {"5678-EF00", "c.avi", "/run/media/other/5678/c.avi"},
        {"0000-0000", "c.avi", ""},
        {"", "c.avi", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(after.MountedPathOf(c.key, c.relative), c.expected) << c.key << " " << c.relative;
    // The pair Locate gave on the old table resolves on the new one, although both device name and
    // mount point differ.
    EXPECT_EQ(after.MountedPathOf(at->volume.Key(), at->relativePath), "/mnt/films/a.avi");
    EXPECT_EQ(before.MountedPathOf("5678-EF00", "c.avi"), "");
}

TEST(VolumeIdentity, WithoutUdevTheSuperblockNamesTheVolume) {
    DeviceFixture fx;
    QDir(fx.path("by-uuid")).removeRecursively();
    QDir(fx.path("by-label")).removeRecursively();
    const QByteArray hostile =
        "Films\r\nrm -rf /\t\x1b[31m" + QByteArray(4096, 'x') + "\xe2\x80\xa8tail";
    VolumeRoots roots = fx.roots();
    // Answers by device file name; an empty hash means the device gave nothing readable, as for
    // sdf1.
    roots.probe = [&](const QString& dev) -> QHash<QString, QByteArray> {
        const QString name = QFileInfo(dev).fileName();
        if (name == "sdb1") return {{"UUID", "u-1"}, {"LABEL", "Films"}, {"SIZE", "4096"}};
        if (name == "sdc1") return {{"UUID", "u-2"}, {"LABEL", "Films"}, {"SIZE", "4096"}};
        if (name == "sdd1") return {{"LABEL", "NoUuid"}, {"SIZE", "8192"}};
        if (name == "sde1") return {{"UUID", "u-5"}, {"LABEL", hostile}};
        if (name == "sdg2") return {{"UUID", "u-7"}};
        return {};  // unreadable: not root
    };
    // The btrfs row carries an anonymous 0:45 number, so only its /dev/sdg2 source can lead to the
    // probe.
    const TVolumes v(
        "1 0 8:17 / /a rw - ext4 /dev/sdb1 rw\n"
        "2 0 8:33 / /b rw - ext4 /dev/sdc1 rw\n"
        "3 0 8:49 / /c rw - vfat /dev/sdd1 rw\n"
        "4 0 8:65 / /e rw - ext4 /dev/sde1 rw\n"
        "5 0 8:81 / /f rw - ext4 /dev/sdf1 rw\n"
        "6 0 0:45 / /g rw - btrfs /dev/sdg2 rw\n",
        roots);
    // Two volumes of one label stay two volumes.
    EXPECT_EQ(v.Locate("/a/x.avi")->volume.Key(), "u-1");
    EXPECT_EQ(v.Locate("/b/x.avi")->volume.Key(), "u-2");
    EXPECT_EQ(v.Locate("/a/x.avi")->volume.size, 4096);
    // Without a UUID, the label and size.
    EXPECT_EQ(v.Locate("/c/x.avi")->volume.Key(), "label:NoUuid:8192");
    // Nothing readable: no identity (the path is all that is known).
    EXPECT_FALSE(v.Locate("/f/x.avi"));
    // btrfs shows an anonymous device number; its source names the device.
    EXPECT_EQ(v.Locate("/g/x.avi")->volume.Key(), "u-7");
    const auto e = v.Locate("/e/x.avi");
    ASSERT_TRUE(e);
    // Each control character becomes one space rather than being dropped or merged, which is why
    // the CR LF pair gives two spaces.
    EXPECT_TRUE(e->volume.label.startsWith("Films  rm -rf /  [31mxxx"))
        << e->volume.label.toStdString();
    // Cut at 255 characters, well inside the run of 4096 x.
    EXPECT_EQ(e->volume.label.size(), 255);
    for (const QChar ch : e->volume.label) EXPECT_TRUE(ch.isPrint()) << int(ch.unicode());
}

// libblkid reads the superblocks of real file systems; an image file stands
// for the device, which only root could open.
TEST(VolumeIdentity, SuperblocksOfRealImagesAreRead) {
    // With by-uuid removed, by-label empty and no probe set in the roots, UUIDs and labels can
    // only come from the images themselves.
    DeviceFixture fx;
    QDir(fx.path("by-uuid")).removeRecursively();
    const struct {
        const char* fsType;
        QStringList mkfs;
        const char* uuid;
        const char* label;
    } cases[] = {
        {"ext4",
         {"-q", "-F", "-U", "0b5e1a7c-3f00-4d2e-9a61-2c1e5a7b9d10", "-L", "Line\nBreak"},
         "0b5e1a7c-3f00-4d2e-9a61-2c1e5a7b9d10",
         "Line Break"},  // a line break in a real label
        {"vfat", {"-i", "1A2B3C4D", "-n", "FILMS 2"}, "1A2B-3C4D", "FILMS 2"},
    };
    QString mounts;
    for (const auto& c : cases) {
        const QString image = fx.path(QString(c.fsType) + ".img");
        QFile f(image);
        // 8 << 20 is 8388608 bytes, the size the test expects back for each volume.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(8 << 20));
        f.close();
        QProcess mkfs;
        mkfs.setProcessChannelMode(QProcess::MergedChannels);
        mkfs.start(QString("/sbin/mkfs.") + c.fsType, c.mkfs + QStringList{image});
        ASSERT_TRUE(mkfs.waitForFinished(60000) && mkfs.exitCode() == 0)
            << c.fsType << mkfs.readAll().toStdString();
        // The dev link points at the image, so reading the device path reads the image file.
        QFile::link(image, fx.path("dev/loop_") + c.fsType);
        // Minor numbers count the rows already written plus 90, giving 7:90 and 7:91, so the two
        // entries stay distinct.
        mounts += QString("1 0 7:%1 / /mnt/%2 rw - %2 /dev/loop_%2 rw\n")
                      .arg(mounts.count('\n') + 90)
                      .arg(c.fsType);
    }
    const TVolumes v(mounts, fx.roots());
    for (const auto& c : cases) {
        const auto at = v.Locate(QString("/mnt/") + c.fsType + "/a.avi");
        ASSERT_TRUE(at) << c.fsType;
        EXPECT_EQ(at->volume.uuid, c.uuid);
        EXPECT_EQ(at->volume.label, c.label);
        EXPECT_EQ(at->volume.size, 8 << 20);
    }
}

TEST(VolumeIdentity, LabelsAreCleanedAndUdevNamesDecoded) {
    const struct {
        QByteArray raw;
        const char* clean;
    } cases[] = {
        {"Archive 3", "Archive 3"},
        {"  Line\nBreak\r\n", "Line Break"},
        {"Bad\xff\xfeUtf8", "Bad\xef\xbf\xbd\xef\xbf\xbdUtf8"},
        {QByteArray("Nul\0Inside", 10), "Nul Inside"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TVolumes::CleanLabel(c.raw), QString::fromUtf8(c.clean)) << c.raw.toStdString();
    // A cut never splits a character that needs two UTF-16 units.
    const QString emoji = TVolumes::CleanLabel(QByteArray(254, 'a') + "\xf0\x9f\x8e\xac");
    EXPECT_EQ(emoji, QString(254, 'a'));

    EXPECT_EQ(TVolumes::DecodeUdevName("My\\x20Films\\x2fOld"), "My Films/Old");
    EXPECT_EQ(TVolumes::DecodeUdevName("odd\\xZZ\\x4"), "odd\\xZZ\\x4");
}

}  // namespace
