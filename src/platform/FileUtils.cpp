/*
 * Wraps POSIX and Qt file calls for path helpers, atomic copies, leftover cleanup, durable renames
 * and name escaping. A copy goes through TempSibling: it creates a locked, owner-only temporary
 * beside the target, the caller writes through fd(), and commit() flushes it, sets its mode,
 * renames or links it into place and syncs the folder. If the object is destroyed without a
 * commit, the temporary is unlinked. sweepLeftovers later removes temporaries whose lock no live
 * TempSibling holds.
 */
#include "platform/FileUtils.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>

namespace pellmora {

bool fileExists(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir();
}

QString documentsFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (dir.isEmpty()) dir = QDir::homePath();
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    // Trailing slashes are stripped but a lone "/" is kept, so "/home/u//" gives "/home/u".
    return dir;
}

QString tempFolder() {
    QString dir = QDir::tempPath();
    if (!dir.endsWith('/')) dir += '/';
    return dir;
}

QDateTime fileModifiedTime(const QString& path) {
    const QFileInfo fi(path);
    return fi.exists() && !fi.isDir() ? fi.lastModified().toLocalTime() : QDateTime();
}

QString fullPath(const QString& path) {
    if (path.isEmpty()) return path;
    // cleanPath works on the string only, so symlinks stay unresolved; "a/../b" run from /home/u
    // becomes "/home/u/b".
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

qint64 freeSpaceOf(const QString& path) {
    struct statvfs s {};
    if (path.isEmpty()) return -1;
    // The path itself may not exist yet (a copy target): ask its nearest folder.
    QString p = QFileInfo(path).absoluteFilePath();
    // Walks up one folder at a time: for /mnt/x/new/f.db where only /mnt/x exists, statvfs runs on
    // /mnt/x; a root that does not exist returns itself and gives -1.
    while (!QFileInfo::exists(p)) {
        const QString up = QFileInfo(p).absolutePath();
        if (up == p) return -1;
        p = up;
    }
    if (::statvfs(QFile::encodeName(p).constData(), &s) != 0) return -1;
    // f_bavail leaves out blocks reserved for root; multiplying by the fragment size turns blocks
    // into bytes.
    return static_cast<qint64>(s.f_bavail) * static_cast<qint64>(s.f_frsize);
}

namespace {

// Both the TempSibling constructor and isLeftoverName build names around this mark, so changing it
// leaves earlier temporaries unrecognised.
const char kLeftoverMark[] = ".pellmora-";

QString errnoText(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

// A file that some live TempSibling holds is locked; anything else is a leftover.
bool removeIfUnlocked(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // O_NOFOLLOW makes open fail on a symlink, so a link with a leftover-like name is skipped and
    // counts as not removed.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    bool removed = false;
    // A non-blocking try: while a live TempSibling holds the lock, flock fails and the file is
    // kept.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) removed = ::unlink(name.constData()) == 0;
    ::close(fd);
    return removed;
}

}  // namespace

TempSibling::TempSibling(const QString& target) : target_(fullPath(target)) {
    const QFileInfo info(target_);
    // For target /d/a.db the template is /d/.a.db.pellmora-XXXXXX.tmp, which keeps the later
    // rename inside one folder and one file system.
    QByteArray templ =
        QFile::encodeName(info.absolutePath() + "/." + info.fileName() + kLeftoverMark) +
        "XXXXXX.tmp";
    // mkostemps creates the file with mode 0600.
    fd_ = ::mkostemps(templ.data(), 4, O_CLOEXEC);
    // The 4 passed to mkostemps is the length of the ".tmp" suffix left after the six X's; errno
    // text is kept for commit() to report.
    if (fd_ < 0) {
        error_ = errnoText(errno);
        return;
    }
    path_ = QFile::decodeName(templ);
    ::flock(fd_, LOCK_EX | LOCK_NB);
}

TempSibling::~TempSibling() { discard(); }

void TempSibling::unlock() {
    if (fd_ >= 0) ::flock(fd_, LOCK_UN);
}

void TempSibling::discard() {
    // The name is unlinked before close releases the lock, so a sweep never finds it present and
    // unlocked.
    if (fd_ < 0) return;
    ::unlink(QFile::encodeName(path_).constData());
    ::close(fd_);
    fd_ = -1;
}

bool TempSibling::commit(unsigned mode, bool failIfExists, QString* error) {
    // Every failure discards the temporary, and the target is only changed by a successful rename
    // or link.
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        discard();
        return false;
    };
    if (fd_ < 0) return fail(error_);
    // fsync runs before the name is moved, so the data is on disk before the target name points to
    // it.
    if (::fchmod(fd_, mode & 07777) != 0 || ::fsync(fd_) != 0) return fail(errnoText(errno));
    const QByteArray from = QFile::encodeName(path_);
    const QByteArray to = QFile::encodeName(target_);
    if (failIfExists) {
        // link() refuses an existing target, so a file made meanwhile is not replaced.
        if (::link(from.constData(), to.constData()) != 0) return fail(errnoText(errno));
        // After link the target and the temporary share one inode; discard() drops only the
        // temporary name and closes the descriptor.
        discard();
    } else {
        if (::rename(from.constData(), to.constData()) != 0) return fail(errnoText(errno));
        ::close(fd_);
        fd_ = -1;
    }
    // The file is in place under its name; only its survival of a power cut is less sure.
    (void)syncFolderOf(target_);
    return true;
}

bool isLeftoverName(const QString& fileName, const QString& forName) {
    if (!fileName.startsWith('.')) return false;
    if (!forName.isEmpty()) {
        // With forName "a.db" this matches ".a.db.pellmora-Ab12Cd.tmp", its "-journal" companion
        // and ".a.db.part".
        const QString ours = "." + forName + kLeftoverMark;
        return (fileName.startsWith(ours) &&
                (fileName.endsWith(".tmp") || fileName.endsWith(".tmp-journal"))) ||
               fileName == "." + forName + ".part";
    }
    return (fileName.contains(kLeftoverMark) &&
            (fileName.endsWith(".tmp") || fileName.endsWith(".tmp-journal"))) ||
           fileName.endsWith(".part");
}

int sweepLeftovers(const QString& folder, const QString& forName) {
    if (folder.isEmpty()) return 0;
    const QDir dir(folder);
    int removed = 0;
    // Hidden entries must be asked for, since every leftover name starts with a dot.
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    // Copies first: a journal goes only with its copy (or when the copy is gone).
    for (const QString& n : names)
        if (!n.endsWith("-journal") && isLeftoverName(n, forName) &&
            removeIfUnlocked(dir.filePath(n)))
            ++removed;
    for (const QString& n : names) {
        if (!n.endsWith("-journal") || !isLeftoverName(n, forName)) continue;
        // chopped(8) removes "-journal": ".x.tmp-journal" stays while ".x.tmp" still exists.
        if (QFileInfo::exists(dir.filePath(n.chopped(8)))) continue;
        if (QFile::remove(dir.filePath(n))) ++removed;
    }
    return removed;
}

bool syncFolderOf(const QString& path) {
    const QByteArray dir = QFile::encodeName(QFileInfo(fullPath(path)).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool renameDurably(const QString& from, const QString& to) {
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return false;
    // The rename is done; a folder that cannot be synced only makes it less durable.
    (void)syncFolderOf(to);
    // A move between folders changes two folder entries, so the source folder is synced too.
    if (QFileInfo(from).absolutePath() != QFileInfo(to).absolutePath()) (void)syncFolderOf(from);
    return true;
}

int filePermissionBits(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 07777);
}

bool copyDescriptorAtomic(int srcFd, const QString& dst, bool failIfExists, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QString target = fullPath(dst);
    if (target.isEmpty()) return fail("No target file name");
    const QFileInfo info(target);
    if (!QDir().mkpath(info.absolutePath()))
        return fail("Cannot create folder " + info.absolutePath());
    if (failIfExists && QFileInfo::exists(target)) return fail("File exists: " + target);

    struct stat st {};
    if (::fstat(srcFd, &st) != 0) return fail(errnoText(errno));
    // A 0755 source over an existing 0640 target gives 0755 & 0640 = 0640; with no target 0755 is
    // kept.
    unsigned mode = st.st_mode & 0777;
    // A copy never opens up what the file it replaces kept closed.
    const int existing = filePermissionBits(target);
    if (existing >= 0) mode &= static_cast<unsigned>(existing);

    // An early return below destroys tmp, and its destructor removes the partial copy.
    TempSibling tmp(target);
    if (!tmp.ok()) return fail(tmp.error());
    QByteArray buf(1 << 20, Qt::Uninitialized);
    off_t at = 0;
    for (;;) {
        // pread uses an explicit offset, so the caller's descriptor position is left unchanged.
        const ssize_t n = ::pread(srcFd, buf.data(), static_cast<size_t>(buf.size()), at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errnoText(errno));
        }
        if (n == 0) break;
        // write may take fewer bytes than asked; this loop resumes at done and retries on EINTR.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w =
                ::write(tmp.fd(), buf.constData() + done, static_cast<size_t>(n - done));
            if (w < 0) {
                if (errno == EINTR) continue;
                return fail(errnoText(errno));
            }
            done += w;
        }
        at += n;
    }
    return tmp.commit(mode, failIfExists, error);
}

bool copyFileAtomic(const QString& src, const QString& dst, bool failIfExists, QString* error) {
    const int fd = ::open(QFile::encodeName(src).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = errnoText(errno);
        return false;
    }
    const bool ok = copyDescriptorAtomic(fd, dst, failIfExists, error);
    ::close(fd);
    return ok;
}

bool nameRepresentable(const QString& path) {
    // Undecodable name bytes show up as U+FFFD; if the path still exists, that character is really
    // in the name.
    if (!path.contains(QChar::ReplacementCharacter)) return true;
    // The name may hold the character itself, validly encoded.
    return QFileInfo::exists(path);
}

namespace {

// Valid UTF-8 sequences are kept; every other byte is shown as \xNN.
QString escapeInvalidUtf8(const QByteArray& raw) {
    QString out;
    for (qsizetype i = 0; i < raw.size();) {
        const auto c = static_cast<unsigned char>(raw[i]);
        // Length from the lead byte: 110xxxxx gives 2, 1110xxxx 3, 11110xxx 4; a stray
        // continuation byte gives 0 and is escaped.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = len > 0 && i + len <= raw.size();
        for (int k = 1; valid && k < len; ++k)
            valid = (static_cast<unsigned char>(raw[i + k]) & 0xC0) == 0x80;
        // fromUtf8 still rejects overlong forms, so C0 80 passes the shape check but comes out as
        // \xc0\x80.
        if (valid && len > 1) {
            const QString decoded = QString::fromUtf8(raw.constData() + i, len);
            valid = !decoded.contains(QChar::ReplacementCharacter);
            if (valid) out += decoded;
        } else if (valid) {
            out += QChar(c);
        }
        if (!valid) {
            out += QString("\\x%1").arg(c, 2, 16, QChar('0'));
            // Only one byte is consumed after an escape: for C3 41, C3 becomes \xc3 and 41 stays
            // 'A'.
            len = 1;
        }
        i += len;
    }
    return out;
}

}  // namespace

QString escapedFileName(const QString& path) {
    const QFileInfo info(path);
    const QString wanted = info.fileName();
    DIR* dir = ::opendir(QFile::encodeName(info.absolutePath()).constData());
    if (!dir) return wanted;
    QString found;
    while (dirent* e = ::readdir(dir)) {
        const QByteArray raw(e->d_name);
        // Entries are matched by their decoded form, the same lossy decoding that produced wanted.
        if (QFile::decodeName(raw) == wanted) {
            found = escapeInvalidUtf8(raw);
            break;
        }
    }
    ::closedir(dir);
    return found.isEmpty() ? wanted : found;
}

void ensureUtf8CType() {
    const char* current = std::setlocale(LC_CTYPE, "");
    if (current && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    // When the environment's codeset is not UTF-8, the first installed locale here is used; if
    // none is installed, LC_CTYPE stays as the environment set it.
    for (const char* name : {"C.UTF-8", "en_US.UTF-8", "C.utf8"}) {
        if (std::setlocale(LC_CTYPE, name)) return;
    }
}

}  // namespace pellmora
