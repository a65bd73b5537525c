/*
 * Reads the kernel's mount table and classifies the volume that holds a path as remote, optical,
 * RAM, removable or fixed. ParseMountInfo turns mountinfo text into MountEntry records. VolumeOf
 * finds the deepest mount above a path. TypeOfEntry decides the type from the file-system type,
 * and for block devices from the removable flag in sysfs under sysRoot. Refresh rereads the live
 * table and drops cached identities of vanished mounts under cacheLock_.
 */
#include "platform/Volumes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace pellmora {

namespace {

// mountinfo escapes space, tab, newline and backslash as octal.
QString unescape(const QString& s) {
    QString out;
    for (int i = 0; i < s.size(); ++i) {
        // An escape is a backslash and three octal digits, so "\040" becomes a space; a malformed
        // one is copied unchanged.
        if (s[i] == '\\' && i + 3 < s.size()) {
            bool ok = false;
            const int code = s.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += QChar(code);
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

const QSet<QString>& remoteTypes() {
    static const QSet<QString> types = {
        "nfs",         "nfs4",        "cifs",           "smb3",      "smbfs", "ncpfs",      "afs",
        "9p",          "ceph",        "glusterfs",      "lustre",    "davfs", "fuse.sshfs", "sshfs",
        "fuse.davfs2", "fuse.rclone", "fuse.glusterfs", "fuse.s3fs", "coda",  "gfs2"};
    return types;
}

QString readLine(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return QString();
    return QString::fromLatin1(f.readLine()).trimmed();
}

bool underMount(const QString& path, const QString& mount) {
    // A prefix test plus '/' keeps "/home" from matching "/homework", while the root mount covers
    // every absolute path.
    if (mount == "/") return path.startsWith('/');
    return path == mount || path.startsWith(mount + '/');
}

}  // namespace

QList<MountEntry> TVolumes::ParseMountInfo(const QString& text) {
    QList<MountEntry> out;
    for (const QString& line : text.split('\n', Qt::SkipEmptyParts)) {
        const QStringList f = line.split(' ');
        const int dash = f.indexOf("-");
        // Lines are split at the "-" separator: the fields before it hold the id, the major:minor
        // number, the root and the mount point, and the two after it give the type and source;
        // shorter lines are skipped.
        if (f.size() < 7 || dash < 6 || dash + 2 >= f.size()) continue;
        MountEntry e;
        e.mountId = f[0];
        e.device = f[2];
        e.root = unescape(f[3]);
        e.mountPoint = unescape(f[4]);
        e.fsType = f[dash + 1];
        e.source = unescape(f[dash + 2]);
        out << e;
    }
    return out;
}

TVolumes::TVolumes() : mountInfoPath_("/proc/self/mountinfo") { Refresh(); }

// Built from given text with no mountInfoPath_, so Refresh does nothing and readable_ is taken as
// passed.
TVolumes::TVolumes(const QString& mountInfoText, const QString& sysRoot, bool readable)
    : sysRoot_(sysRoot), mounts_(ParseMountInfo(mountInfoText)), readable_(readable) {
    roots_.sysRoot = sysRoot;
}

TVolumes::TVolumes(const VolumeRoots& roots)
    : mountInfoPath_("/proc/self/mountinfo"), sysRoot_(roots.sysRoot), roots_(roots) {
    Refresh();
}

TVolumes::TVolumes(const QString& mountInfoText, const VolumeRoots& roots)
    : sysRoot_(roots.sysRoot), mounts_(ParseMountInfo(mountInfoText)), roots_(roots) {}

// The mutex and the identity cache are not copied; the copy starts with an empty cache.
TVolumes::TVolumes(const TVolumes& other)
    : mountInfoPath_(other.mountInfoPath_),
      sysRoot_(other.sysRoot_),
      mounts_(other.mounts_),
      readable_(other.readable_),
      roots_(other.roots_) {}

TVolumes& TVolumes::operator=(const TVolumes& other) {
    if (this == &other) return *this;
    mountInfoPath_ = other.mountInfoPath_;
    sysRoot_ = other.sysRoot_;
    mounts_ = other.mounts_;
    readable_ = other.readable_;
    roots_ = other.roots_;
    const QMutexLocker lock(&cacheLock_);
    identities_.clear();
    return *this;
}

void TVolumes::Refresh() {
    if (mountInfoPath_.isEmpty()) return;
    QFile f(mountInfoPath_);
    // An unreadable table leaves no mounts and readable_ false, which makes DriveTypeOf answer
    // DRIVE_UNKNOWN.
    readable_ = f.open(QIODevice::ReadOnly);
    mounts_ = readable_ ? ParseMountInfo(QString::fromUtf8(f.readAll())) : QList<MountEntry>();
    // A mount that is gone takes its identity with it: its device may come back
    // holding another file system.
    QSet<QString> live;
    for (const MountEntry& e : mounts_) live.insert(IdentityCacheKey(e));
    const QMutexLocker lock(&cacheLock_);
    for (auto it = identities_.begin(); it != identities_.end();)
        it = live.contains(it.key()) ? std::next(it) : identities_.erase(it);
}

const MountEntry* TVolumes::VolumeOf(const QString& path) const {
    const MountEntry* best = nullptr;
    // Later entries stack over earlier ones on the same mount point.
    for (const MountEntry& e : mounts_)
        if (underMount(path, e.mountPoint) &&
            (!best || e.mountPoint.size() >= best->mountPoint.size()))
            best = &e;
    return best;
}

DriveType TVolumes::TypeOfEntry(const MountEntry& e, const QString& sysRoot) {
    const QString fs = e.fsType;
    if (remoteTypes().contains(fs) || fs.startsWith("nfs")) return DRIVE_REMOTE;
    if (fs == "iso9660" || fs == "udf") return DRIVE_CDROM;
    if (fs == "tmpfs" || fs == "ramfs") return DRIVE_RAMDISK;
    // A block device the kernel marks removable (a partition asks its disk).
    const QString dev = sysRoot + "/dev/block/" + e.device;
    if (QFileInfo::exists(dev)) {
        QString removable = readLine(dev + "/removable");
        if (removable.isEmpty() && QFileInfo::exists(dev + "/partition"))
            removable = readLine(dev + "/../removable");
        if (removable == "1") return DRIVE_REMOVABLE;
    }
    return DRIVE_FIXED;
}

DriveType TVolumes::DriveTypeOf(const QString& folder) const {
    if (folder.isEmpty()) return DRIVE_NO_ROOT_DIR;
    const QFileInfo fi(folder);
    if (!fi.exists()) return DRIVE_NO_ROOT_DIR;
    if (!readable_) return DRIVE_UNKNOWN;
    // The canonical path resolves symlinks, so the mount found is the one that really holds the
    // data.
    QString path = fi.canonicalFilePath();
    if (path.isEmpty()) return DRIVE_UNKNOWN;
    const MountEntry* e = VolumeOf(path);
    return e ? TypeOfEntry(*e, sysRoot_) : DRIVE_UNKNOWN;
}

bool TVolumes::IsPseudoFileSystem(const QString& fsType) {
    static const QSet<QString> types = {
        "proc",       "sysfs",   "devtmpfs",  "devpts",          "cgroup",      "cgroup2",
        "securityfs", "debugfs", "tracefs",   "configfs",        "fusectl",     "mqueue",
        "hugetlbfs",  "pstore",  "bpf",       "binfmt_misc",     "autofs",      "efivarfs",
        "rpc_pipefs", "nsfs",    "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal", "nfsd"};
    return types.contains(fsType);
}

QList<MountEntry> TVolumes::FixedVolumes() const {
    QList<MountEntry> out;
    QSet<QString> seen;
    for (const MountEntry& e : mounts_) {
        // squashfs holds read-only images (snaps), not the user's disks.
        if (IsPseudoFileSystem(e.fsType) || e.fsType == "squashfs") continue;
        if (TypeOfEntry(e, sysRoot_) != DRIVE_FIXED) continue;
        // Containers bind single files over the mount table.
        if (!QFileInfo(e.mountPoint).isDir() || seen.contains(e.mountPoint)) continue;
        seen.insert(e.mountPoint);
        out << e;
    }
    std::sort(out.begin(), out.end(),
              [](const MountEntry& a, const MountEntry& b) { return a.mountPoint < b.mountPoint; });
    return out;
}

QStringList TVolumes::PseudoDevices() const {
    QStringList out;
    for (const MountEntry& e : mounts_)
        if (IsPseudoFileSystem(e.fsType) && !out.contains(e.device)) out << e.device;
    return out;
}

QStringList TVolumes::OpticalMountPoints() const {
    QStringList out;
    for (const MountEntry& e : mounts_)
        if (TypeOfEntry(e, sysRoot_) == DRIVE_CDROM && !out.contains(e.mountPoint))
            out << e.mountPoint;
    // Duplicates were skipped while collecting, so the sorted list holds each optical mount point
    // once.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace pellmora
