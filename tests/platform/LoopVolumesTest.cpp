// Real file systems in loop-mounted images: these need root and a kernel that
// allows loop mounts, and skip themselves with the reason where either is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <functional>

#include "platform/Volumes.h"
#include "platform/VolumesWatch.h"
#include "support/Fixtures.h"
#include "support/LoopImage.h"

using namespace pellmora;
using pellmora::test::LoopImage;

namespace {

// Polls done for up to 60 s. Between checks it processes events for up to 100 ms, so watcher
// signals are delivered, and then sleeps 10 ms.
bool waitUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        QThread::msleep(10);
    }
    return true;
}

class LoopVolumes : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed temporary folder would make every path below point nowhere.
        ASSERT_TRUE(dir.isValid());
        // Unprivileged children reach the mounts through here.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                              QFile::ReadOther | QFile::ExeOther);
    }
    QString path(const QString& name) const { return dir.path() + "/" + name; }

    // A fresh UUID for each test keeps the images from matching any volume already on the machine.
    const QString extUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // vfat serials are eight hex digits, shown as two groups of four.
    const QString fatUuid = extUuid.left(4).toUpper() + "-" + extUuid.mid(4, 4).toUpper();
    QTemporaryDir dir;
};

TEST_F(LoopVolumes, Ext4AndVfatImagesAreKnownByUuidAndLabel) {
    const struct {
        const char* fsType;
        QString uuid;
        const char* label;
    } cases[] = {
        {"ext4", extUuid, "Pellmora Ext"},
        {"vfat", fatUuid, "PMVFAT"},
    };
    // Collects the mount errors, so the test skips only after trying both file systems, and
    // reports every reason.
    QString refused;
    for (const auto& c : cases) {
        LoopImage image(dir.path(), c.fsType, c.uuid, c.label);
        const QString at = path(c.fsType);
        if (!image.MountAt(at)) {
            refused += image.Error() + "\n";
            continue;
        }
        QDir().mkpath(at + "/films");
        test::writeFile(at + "/films/a b.avi", "video");
        const auto found = TVolumes().Locate(at + "/films/a b.avi");
        ASSERT_TRUE(found) << c.fsType;
        EXPECT_EQ(found->volume.uuid, c.uuid) << c.fsType;
        EXPECT_EQ(found->volume.Key(), c.uuid) << c.fsType;
        EXPECT_EQ(found->volume.label, c.label) << c.fsType;
        EXPECT_EQ(found->volume.fsType, c.fsType);
        // 8 << 20 is 8 MiB.
        EXPECT_EQ(found->volume.size, 8 << 20) << c.fsType;
        EXPECT_EQ(found->volume.mountPoint, at);
        // The relative path is taken from the mount point, not from the temporary folder.
        EXPECT_EQ(found->relativePath, "films/a b.avi");
    }
    if (!refused.isEmpty()) GTEST_SKIP() << refused.toStdString();
}

TEST_F(LoopVolumes, AVolumeMountedAtAnotherPlaceIsFoundThere) {
    LoopImage ext(dir.path(), "ext4", extUuid, "Archive-3");
    if (!ext.MountAt(path("first"))) GTEST_SKIP() << ext.Error().toStdString();
    QDir().mkpath(path("first/films"));
    test::writeFile(path("first/films/a.avi"), "video");
    const auto at = TVolumes().Locate(path("first/films/a.avi"));
    ASSERT_TRUE(at);

    ext.Unmount();
    TVolumes before;
    // Once unmounted, the volume's key maps to no path at all.
    EXPECT_EQ(before.MountedPathOf(at->volume.Key(), at->relativePath), "");
    ASSERT_TRUE(ext.MountAt(path("second"))) << ext.Error().toStdString();
    // A table read before the mount never names the folder's old volume.
    EXPECT_FALSE(before.Locate(path("second/films/a.avi")));
    // Returns true because the path lies on a volume the old table does not know, and it rereads
    // the table; a second call returns false because the table is now current.
    EXPECT_TRUE(before.RefreshIfStale(path("second/films/a.avi")));
    EXPECT_EQ(before.Locate(path("second/films/a.avi"))->volume.Key(), at->volume.Key());
    EXPECT_FALSE(before.RefreshIfStale(path("second/films/a.avi")));
    // A freshly read table finds the file at its new mount point.
    const QString now = TVolumes().MountedPathOf(at->volume.Key(), at->relativePath);
    EXPECT_EQ(now, path("second/films/a.avi"));
    EXPECT_EQ(test::readFile(now), "video");
}

TEST_F(LoopVolumes, MountsAndUnmountsAreNoticedAsTheyHappen) {
    LoopImage ext(dir.path(), "ext4", extUuid, "Watched");
    // Skips before building the watcher when the image itself could not be made.
    if (!ext.Error().isEmpty()) GTEST_SKIP() << ext.Error().toStdString();
    TMountWatcher watcher;
    ASSERT_TRUE(watcher.IsWatching());
    QStringList appeared, gone;
    // Records "key@mount point" for each volume that appears or disappears.
    QObject::connect(&watcher, &TMountWatcher::VolumesChanged,
                     [&](const QList<VolumeIdentity>& in, const QList<VolumeIdentity>& out) {
                         for (const VolumeIdentity& v : in)
                             appeared << v.Key() + "@" + v.mountPoint;
                         for (const VolumeIdentity& v : out) gone << v.Key() + "@" + v.mountPoint;
                     });
    if (!ext.MountAt(path("w"))) GTEST_SKIP() << ext.Error().toStdString();
    const QString here = extUuid + "@" + path("w");
    EXPECT_TRUE(waitUntil([&] { return appeared.contains(here); }))
        << appeared.join(' ').toStdString();
    EXPECT_FALSE(gone.contains(here));
    bool inKnown = false;
    // The watcher's known set includes the new volume as well as having signalled it.
    for (const VolumeIdentity& v : watcher.Known()) inKnown |= v.Key() == extUuid;
    EXPECT_TRUE(inKnown);

    ext.Unmount();
    EXPECT_TRUE(waitUntil([&] { return gone.contains(here); })) << gone.join(' ').toStdString();
    // After the unmount, no known volume still carries the image's key.
    for (const VolumeIdentity& v : watcher.Known()) EXPECT_NE(v.Key(), extUuid);
}

// Without root and without udev's links the device cannot be read: the file
// is on no known volume, and nothing fails.
TEST(LoopVolumesChild, UnprivilegedLocate) {
    const QString file = qEnvironmentVariable("PELLMORA_CHILD_FILE");
    // Runs only when the parent test sets the variable; otherwise it skips.
    if (file.isEmpty()) GTEST_SKIP() << "run by LoopVolumes.WithoutRootNoVolumeIsClaimed";
    ASSERT_NE(::geteuid(), 0u);
    ASSERT_EQ(test::readFile(file), "video");
    VolumeRoots roots;
    // Clearing both link folders keeps the lookup from reaching the device through udev's links.
    roots.byUuidDir = roots.byLabelDir = QString();
    EXPECT_FALSE(TVolumes(roots).Locate(file));
}

TEST_F(LoopVolumes, WithoutRootNoVolumeIsClaimed) {
    LoopImage ext(dir.path(), "ext4", extUuid, "Private");
    if (!ext.MountAt(path("p"))) GTEST_SKIP() << ext.Error().toStdString();
    test::writeFile(path("p/a.avi"), "video");
    // Other users may enter the folder and read the file, so the unprivileged child reaches it.
    QFile::setPermissions(path("p"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                         QFile::ReadOther | QFile::ExeOther);
    QFile::setPermissions(path("p/a.avi"), QFile::ReadOwner | QFile::ReadOther);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PELLMORA_CHILD_FILE", path("p/a.avi"));
    p.setProcessEnvironment(env);
    // setpriv reruns this test binary as uid and gid 65534 with no supplementary groups, filtered
    // to the child test.
    p.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups",
                        QCoreApplication::applicationFilePath(),
                        "--gtest_filter=LoopVolumesChild.UnprivilegedLocate"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    // Exit code 0 also results from a skip, so the OK line is checked to show the child actually
    // ran.
    EXPECT_TRUE(out.contains("[       OK ] LoopVolumesChild.UnprivilegedLocate"))
        << out.toStdString();
    // Root reads the same device.
    EXPECT_TRUE(TVolumes().Locate(path("p/a.avi")));
}

}  // namespace
