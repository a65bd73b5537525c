#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace pellmora {

// Drive types, numbered as the catalogue's import rules know them.
enum DriveType {
    DRIVE_UNKNOWN = 0,
    DRIVE_NO_ROOT_DIR = 1,
    DRIVE_REMOVABLE = 2,
    DRIVE_FIXED = 3,
    DRIVE_REMOTE = 4,
    DRIVE_CDROM = 5,
    DRIVE_RAMDISK = 6,
};

struct MountEntry {
    QString mountPoint;
    QString fsType;
    QString source;
    QString device;  // "major:minor"
};

// The mounted volumes of the machine, read from the mount table; a "drive" of
// the catalogue is a mounted volume, its "drive letter" the mount point.
class TVolumes {
public:
    // The system's mount table and block-device attributes.
    TVolumes();
    // A given mount table text (mountinfo format) and sysfs folder, for tests.
    TVolumes(const QString& mountInfoText, const QString& sysRoot, bool readable = true);

    void Refresh();
    const QList<MountEntry>& Mounts() const { return mounts_; }

    // The drive type of the volume that holds folder.
    DriveType DriveTypeOf(const QString& folder) const;
    // Mount points of optical volumes, in mount-point order.
    QStringList OpticalMountPoints() const;
    // The mount entry holding path (longest mount point prefix), or null.
    const MountEntry* VolumeOf(const QString& path) const;
    // The machine's mounted local fixed volumes: disks, not memory, network,
    // optical, removable or kernel file systems; one per mount point, in
    // mount-point order.
    QList<MountEntry> FixedVolumes() const;
    // Devices ("major:minor") of the kernel's pseudo file systems (proc, sysfs, ...),
    // which a folder walk never enters.
    QStringList PseudoDevices() const;

    // proc, sysfs, cgroup and the like: file systems made up by the kernel.
    static bool IsPseudoFileSystem(const QString& fsType);

    static DriveType TypeOfEntry(const MountEntry& e, const QString& sysRoot);
    static QList<MountEntry> ParseMountInfo(const QString& text);

private:
    QString mountInfoPath_;
    QString sysRoot_ = "/sys";
    QList<MountEntry> mounts_;
    bool readable_ = true;
};

}  // namespace pellmora
