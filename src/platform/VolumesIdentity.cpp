// Volume identity: which file system a mount is, wherever it is mounted.
#include <blkid/blkid.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

#include "platform/Volumes.h"

namespace pellmora {

namespace {

constexpr int kMaxLabelChars = 255;

// Reads a device's superblock; needs read access to the device node (root).
QHash<QString, QByteArray> blkidProbe(const QString& devicePath) {
    QHash<QString, QByteArray> out;
    blkid_probe pr = blkid_new_probe_from_filename(QFile::encodeName(devicePath).constData());
    if (!pr) return out;
    blkid_probe_enable_superblocks(pr, 1);
    blkid_probe_set_superblocks_flags(pr,
                                      BLKID_SUBLKS_LABEL | BLKID_SUBLKS_UUID | BLKID_SUBLKS_TYPE);
    if (blkid_do_safeprobe(pr) == 0) {
        for (const char* name : {"UUID", "LABEL", "TYPE"}) {
            const char* value = nullptr;
            size_t len = 0;
            if (blkid_probe_lookup_value(pr, name, &value, &len) == 0 && value)
                out.insert(name, QByteArray(value, int(qstrnlen(value, uint(len)))));
        }
    }
    const blkid_loff_t size = blkid_probe_get_size(pr);
    if (size > 0) out.insert("SIZE", QByteArray::number(qint64(size)));
    blkid_free_probe(pr);
    return out;
}

// The kernel's name of the block device behind a mount ("sdb1", "dm-0",
// "loop3"), or empty for mounts of no block device.
QString kernelNameOf(const MountEntry& e, const VolumeRoots& roots) {
    const QFileInfo sysLink(roots.sysRoot + "/dev/block/" + e.device);
    if (sysLink.isSymLink()) return QFileInfo(sysLink.symLinkTarget()).fileName();
    // btrfs and others show an anonymous device number; the source names the device.
    if (!e.source.startsWith("/dev/")) return QString();
    const QString canonical = QFileInfo(e.source).canonicalFilePath();
    return QFileInfo(canonical.isEmpty() ? e.source : canonical).fileName();
}

// The name of the link in dir (udev's by-uuid or by-label) that points at the
// device kernelName, decoded; empty when there is none.
QByteArray linkNameTo(const QString& dir, const QString& kernelName) {
    const QDir d(dir);
    if (dir.isEmpty() || !d.exists()) return QByteArray();
    const QFileInfoList links =
        d.entryInfoList(QDir::Files | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& link : links)
        if (link.isSymLink() && QFileInfo(link.symLinkTarget()).fileName() == kernelName)
            return TVolumes::DecodeUdevName(link.fileName());
    return QByteArray();
}

qint64 readSectors(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    bool ok = false;
    const qint64 sectors = f.readLine(64).trimmed().toLongLong(&ok);
    return ok && sectors > 0 ? sectors * 512 : -1;
}

// "major:minor" of the file system holding path, as the mount table writes it.
QString deviceOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return QString();
    return QString("%1:%2").arg(major(st.st_dev)).arg(minor(st.st_dev));
}

QString absoluteOf(const QString& path) {
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

// The path below the file system's root of path under the mount e.
QString relativeTo(const MountEntry& e, const QString& path) {
    QString rel = path.mid(e.mountPoint == "/" ? 1 : e.mountPoint.size() + 1);
    const QString root = e.root.mid(1);  // without its leading "/"
    if (root.isEmpty()) return rel;
    return rel.isEmpty() ? root : root + '/' + rel;
}

}  // namespace

QString VolumeIdentity::Key() const {
    // A disc's UUID is the time its image was made: copies share it, and a
    // rewritable disc changes it. Discs are known by what the user sees.
    if (!uuid.isEmpty() && driveType != DRIVE_CDROM) return uuid;
    if (label.isEmpty()) return QString();
    return "label:" + label + ":" + QString::number(size);
}

QString TVolumes::CleanLabel(const QByteArray& raw) {
    QString s = QString::fromUtf8(raw.left(qsizetype(4) * kMaxLabelChars));
    for (QChar& c : s)
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator)
            c = ' ';
    s = s.trimmed();
    if (s.size() > kMaxLabelChars) {
        int cut = kMaxLabelChars;
        if (s[cut - 1].isHighSurrogate()) --cut;
        s = s.left(cut).trimmed();
    }
    return s;
}

QByteArray TVolumes::DecodeUdevName(const QString& name) {
    const QByteArray in = QFile::encodeName(name);
    QByteArray out;
    out.reserve(in.size());
    for (int i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int byte = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out += char(byte);
                i += 3;
                continue;
            }
        }
        out += in[i];
    }
    return out;
}

QString TVolumes::IdentityCacheKey(const MountEntry& e) {
    return e.mountId + '|' + e.device + '|' + e.source + '|' + e.mountPoint;
}

VolumeIdentity TVolumes::ReadIdentity(const MountEntry& e) const {
    VolumeIdentity id;
    id.fsType = e.fsType;
    id.mountPoint = e.mountPoint;
    id.driveType = TypeOfEntry(e, sysRoot_);
    if (IsPseudoFileSystem(e.fsType) || id.driveType == DRIVE_REMOTE ||
        id.driveType == DRIVE_RAMDISK)
        return id;
    const QString name = kernelNameOf(e, roots_);
    if (name.isEmpty()) return id;
    id.device = roots_.devDir + '/' + name;
    id.uuid = CleanLabel(linkNameTo(roots_.byUuidDir, name));
    id.label = CleanLabel(linkNameTo(roots_.byLabelDir, name));
    id.size = readSectors(roots_.sysRoot + "/class/block/" + name + "/size");
    if (id.uuid.isEmpty() && id.label.isEmpty()) {
        // No udev (containers, servers): read the superblock.
        const QHash<QString, QByteArray> found =
            roots_.probe ? roots_.probe(id.device) : blkidProbe(id.device);
        id.uuid = CleanLabel(found.value("UUID"));
        id.label = CleanLabel(found.value("LABEL"));
        if (id.size < 0 && found.contains("SIZE")) id.size = found.value("SIZE").toLongLong();
    }
    if (id.size < 0) {
        struct statvfs st {};
        if (::statvfs(QFile::encodeName(e.mountPoint).constData(), &st) == 0 && st.f_blocks > 0)
            id.size = qint64(st.f_blocks) * qint64(st.f_frsize);
    }
    return id;
}

VolumeIdentity TVolumes::IdentityOf(const MountEntry& e) const {
    const QString key = IdentityCacheKey(e);
    {
        const QMutexLocker lock(&cacheLock_);
        const auto it = identities_.constFind(key);
        if (it != identities_.constEnd()) return *it;
    }
    const VolumeIdentity id = ReadIdentity(e);
    const QMutexLocker lock(&cacheLock_);
    identities_.insert(key, id);
    return id;
}

const MountEntry* TVolumes::CurrentEntryOf(const QString& path, bool* stale) const {
    const MountEntry* e = VolumeOf(path);
    if (stale) *stale = false;
    // A table given as text stands for another machine: only the system's own
    // can be checked against the kernel.
    if (!e || mountInfoPath_.isEmpty()) return e;
    const QString device = deviceOf(path);
    if (device.isEmpty() || device == e->device) return e;
    if (stale) *stale = true;
    return nullptr;
}

bool TVolumes::RefreshIfStale(const QString& path) {
    if (path.isEmpty() || mountInfoPath_.isEmpty()) return false;
    bool stale = false;
    const MountEntry* e = CurrentEntryOf(absoluteOf(path), &stale);
    if (e || !stale) return false;
    Refresh();
    return true;
}

std::optional<VolumePath> TVolumes::Locate(const QString& path) const {
    if (path.isEmpty() || !readable_) return std::nullopt;
    const QString p = absoluteOf(path);
    // Never the volume the file was on before a mount covered its folder.
    const MountEntry* e = CurrentEntryOf(p);
    if (!e) return std::nullopt;
    VolumePath out{IdentityOf(*e), relativeTo(*e, p)};
    if (!out.volume.IsKnown()) return std::nullopt;
    return out;
}

QString TVolumes::MountedPathOf(const QString& key, const QString& relativePath) const {
    if (key.isEmpty()) return QString();
    QSet<QString> covered;
    // Later mounts stack over earlier ones on the same mount point.
    for (auto it = mounts_.crbegin(); it != mounts_.crend(); ++it) {
        const MountEntry& e = *it;
        if (covered.contains(e.mountPoint)) continue;
        covered.insert(e.mountPoint);
        if (IsPseudoFileSystem(e.fsType) || IdentityOf(e).Key() != key) continue;
        const QString root = e.root.mid(1);
        QString below = relativePath;
        if (!root.isEmpty()) {
            if (relativePath != root && !relativePath.startsWith(root + '/')) continue;
            below = relativePath.mid(root.size() + 1);
        }
        QString base = e.mountPoint == "/" ? QString() : e.mountPoint;
        return below.isEmpty() ? (base.isEmpty() ? "/" : base) : base + '/' + below;
    }
    return QString();
}

QList<VolumeIdentity> TVolumes::KnownVolumes() const {
    QList<VolumeIdentity> out;
    QSet<QString> covered;
    for (auto it = mounts_.crbegin(); it != mounts_.crend(); ++it) {
        if (covered.contains(it->mountPoint) || IsPseudoFileSystem(it->fsType)) continue;
        covered.insert(it->mountPoint);
        const VolumeIdentity id = IdentityOf(*it);
        if (id.IsKnown()) out << id;
    }
    std::sort(out.begin(), out.end(), [](const VolumeIdentity& a, const VolumeIdentity& b) {
        return a.mountPoint < b.mountPoint;
    });
    return out;
}

}  // namespace pellmora
