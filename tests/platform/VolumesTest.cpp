/*
 * Checks the parts of TVolumes below identity: drive type from the file-system type and a sysfs
 * removable mark, mount-table parsing with longest-prefix lookup, and classification against the
 * machine's own table.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/Volumes.h"
#include "support/Fixtures.h"

using namespace pellmora;

namespace {

TEST(Volumes, DriveTypeByFileSystemAndRemovableMark) {
    QTemporaryDir sys;
    QDir(sys.path()).mkpath("dev/block/8:30");
    // Only 8:30 has a removable file reading 1, so vfat there is removable while ext4 on 8:2 stays
    // fixed.
    test::writeFile(sys.path() + "/dev/block/8:30/removable", "1\n");
    const struct {
        const char* fsType;
        const char* device;
        DriveType type;
    } cases[] = {
        {"ext4", "8:2", DRIVE_FIXED},         {"btrfs", "0:40", DRIVE_FIXED},
        {"nfs4", "0:50", DRIVE_REMOTE},       {"cifs", "0:51", DRIVE_REMOTE},
        {"fuse.sshfs", "0:52", DRIVE_REMOTE}, {"iso9660", "11:0", DRIVE_CDROM},
        {"udf", "11:1", DRIVE_CDROM},         {"tmpfs", "0:30", DRIVE_RAMDISK},
        {"vfat", "8:30", DRIVE_REMOVABLE},
    };
    for (const auto& c : cases) {
        const MountEntry e{"/mnt/x", c.fsType, "src", c.device};
        EXPECT_EQ(TVolumes::TypeOfEntry(e, sys.path()), c.type) << c.fsType;
    }
}

TEST(Volumes, MountTableLongestPrefixAndEscapedNames) {
    const TVolumes v(
        "1 0 8:1 / / rw - ext4 /dev/sda1 rw\n"
        "2 1 0:30 / /media/My\\040Films rw - nfs4 srv:/films rw\n"
        "3 1 0:4 / /proc rw - proc proc rw\n",
        "/nonexistent-sys");
    ASSERT_EQ(v.Mounts().size(), 3);
    EXPECT_EQ(v.Mounts()[1].mountPoint, "/media/My Films");
    EXPECT_EQ(v.VolumeOf("/media/My Films/a.avi")->fsType, "nfs4");
    // A prefix must end at a path separator: /media/My Filmsx falls back to the root mount.
    EXPECT_EQ(v.VolumeOf("/media/My Filmsx/a.avi")->mountPoint, "/");
    // Only the proc row counts as a pseudo file system here; the nfs4 mount, also on a 0:x number,
    // does not.
    EXPECT_EQ(v.PseudoDevices(), QStringList({"0:4"}));
    EXPECT_TRUE(TVolumes::IsPseudoFileSystem("sysfs"));
    EXPECT_FALSE(TVolumes::IsPseudoFileSystem("ext4"));
}

TEST(Volumes, TheMachinesOwnTableClassifiesARealFolder) {
    QTemporaryDir dir;
    EXPECT_NE(TVolumes().DriveTypeOf(dir.path()), DRIVE_UNKNOWN);
    // With an empty table the same folder has no known type.
    const TVolumes unreadable("", "/sys", false);
    EXPECT_EQ(unreadable.DriveTypeOf(dir.path()), DRIVE_UNKNOWN);
}

}  // namespace
