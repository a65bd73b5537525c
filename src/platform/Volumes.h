#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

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
    QString device;      // "major:minor"
    QString root = "/";  // the folder of the file system mounted here ("/" unless a bind mount)
    QString mountId = QString();
};

// What names a file system wherever it is mounted: its UUID and label as the
// system reports them, its type and size.
struct VolumeIdentity {
    QString uuid;  // empty when the file system has none or it cannot be read
    QString label;
    QString fsType;
    qint64 size = -1;  // bytes, -1 when unknown
    DriveType driveType = DRIVE_UNKNOWN;
    QString mountPoint;  // where it is mounted now
    QString device;      // the block device node, e.g. "/dev/sdb1"

    // The text that finds the volume again: the UUID; for optical discs (whose
    // UUIDs are build dates) and volumes without one, the label and size.
    // Empty when neither is known.
    QString Key() const;
    bool IsKnown() const { return !Key().isEmpty(); }
};

// A file's place by volume: the volume and the path below the file system's
// root, "/"-separated without a leading "/".
struct VolumePath {
    VolumeIdentity volume;
    QString relativePath;
};

// Where the system describes its block devices; tests point these at fixtures.
struct VolumeRoots {
    QString sysRoot = "/sys";
    QString byUuidDir = "/dev/disk/by-uuid";
    QString byLabelDir = "/dev/disk/by-label";
    QString devDir = "/dev";
    // Reads UUID, LABEL and TYPE (and SIZE in bytes) from a device node; the
    // default asks libblkid, which can only read devices as root.
    std::function<QHash<QString, QByteArray>(const QString& devicePath)> probe;
};

// The mounted volumes of the machine, read from the mount table; a "drive" of
// the catalogue is a mounted volume, its "drive letter" the mount point.
class TVolumes {
public:
    // The system's mount table and block-device attributes.
    TVolumes();
    // A given mount table text (mountinfo format) and sysfs folder, for tests.
    TVolumes(const QString& mountInfoText, const QString& sysRoot, bool readable = true);
    // The system's mount table with the given device folders.
    explicit TVolumes(const VolumeRoots& roots);
    // A given mount table text with the given device folders, for tests.
    TVolumes(const QString& mountInfoText, const VolumeRoots& roots);
    TVolumes(const TVolumes& other);
    TVolumes& operator=(const TVolumes& other);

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

    // Reads the system's mount table again when it no longer holds the file at
    // path where the kernel has it (a drive mounted since); true when it did.
    bool RefreshIfStale(const QString& path);

    // The identity of the volume mounted by e; probed once per mount.
    VolumeIdentity IdentityOf(const MountEntry& e) const;
    // The volume that holds path and the path below its root, or nothing when
    // path lies on no mounted block-device volume (memory, network, kernel), or
    // when the system's table read last is older than the file's mount.
    std::optional<VolumePath> Locate(const QString& path) const;
    // Where the file at relativePath on the volume with key is reachable now,
    // or empty when that volume is not mounted (or not that part of it).
    QString MountedPathOf(const QString& key, const QString& relativePath) const;
    // Every mounted volume that has an identity, one per mount point, in
    // mount-point order.
    QList<VolumeIdentity> KnownVolumes() const;

    // A label or UUID as shown and stored: valid UTF-8, no control characters,
    // at most 255 characters.
    static QString CleanLabel(const QByteArray& raw);
    // A name of /dev/disk/by-label, whose unsafe bytes udev writes as "\xNN".
    static QByteArray DecodeUdevName(const QString& name);

    // proc, sysfs, cgroup and the like: file systems made up by the kernel.
    static bool IsPseudoFileSystem(const QString& fsType);

    static DriveType TypeOfEntry(const MountEntry& e, const QString& sysRoot);
    static QList<MountEntry> ParseMountInfo(const QString& text);

private:
    static QString IdentityCacheKey(const MountEntry& e);
    // The mount entry of the existing file at path (canonical) when the table
    // is the system's and is current for it; the given table's entry otherwise.
    const MountEntry* CurrentEntryOf(const QString& path, bool* stale = nullptr) const;
    VolumeIdentity ReadIdentity(const MountEntry& e) const;

    QString mountInfoPath_;
    QString sysRoot_ = "/sys";
    QList<MountEntry> mounts_;
    bool readable_ = true;
    VolumeRoots roots_;
    // Identities by mount, kept while the mount stays.
    mutable QMutex cacheLock_;
    mutable QHash<QString, VolumeIdentity> identities_;
};

}  // namespace pellmora
