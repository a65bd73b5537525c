#pragma once

#include <QDateTime>
#include <QString>

namespace pellmora {

// A regular file (not a folder) exists at path.
bool fileExists(const QString& path);

// The user's documents folder, without a trailing separator.
QString documentsFolder();
// The system's temporary folder, with a trailing separator.
QString tempFolder();

// Local last-write time of a file; invalid for a folder or a missing file.
QDateTime fileModifiedTime(const QString& path);

// Copies src to dst through a temporary file in dst's folder and a rename, so
// that dst is either untouched or a whole copy. With failIfExists an existing
// dst is left alone and the result is false. Missing parent folders are made.
// The copy gets src's permission bits, narrowed by those of a dst it replaces.
[[nodiscard]] bool copyFileAtomic(const QString& src, const QString& dst, bool failIfExists,
                                  QString* error = nullptr);
// The same from an open file descriptor (read with pread, never closed here).
[[nodiscard]] bool copyDescriptorAtomic(int srcFd, const QString& dst, bool failIfExists,
                                        QString* error = nullptr);

// A temporary file beside target, named ".<target name>.pellmora-XXXXXX.tmp",
// readable by its owner only and locked while this object lives, so that
// sweepLeftovers never takes one that is still being written. Removed on
// destruction unless committed.
class TempSibling {
public:
    explicit TempSibling(const QString& target);
    ~TempSibling();
    TempSibling(const TempSibling&) = delete;
    TempSibling& operator=(const TempSibling&) = delete;

    bool ok() const { return fd_ >= 0; }
    QString path() const { return path_; }
    int fd() const { return fd_; }
    QString error() const { return error_; }
    // Flushes the file, gives it mode, moves it over the target (or, with
    // failIfExists, beside a missing target only) and syncs the folder.
    [[nodiscard]] bool commit(unsigned mode, bool failIfExists, QString* error = nullptr);
    void discard();
    // Gives up this object's lock so that another handle of the process can lock
    // the file; that handle's lock then keeps sweeps away from it.
    void unlock();

private:
    QString target_;
    QString path_;
    QString error_;
    int fd_ = -1;
};

// True for the names TempSibling gives (and the ".part" copies of older versions).
bool isLeftoverName(const QString& fileName, const QString& forName = QString());
// Removes Pellmora's own temporary copies in folder that nobody is writing any
// more; with forName only those made for that file name. Returns how many went.
int sweepLeftovers(const QString& folder, const QString& forName = QString());

// Makes a rename or a new file in the folder of path durable.
[[nodiscard]] bool syncFolderOf(const QString& path);
// Renames and then syncs the folder; false (errno set) when the rename fails.
[[nodiscard]] bool renameDurably(const QString& from, const QString& to);

// Permission bits of a file, or -1 when it cannot be read.
int filePermissionBits(const QString& path);

// False for a path whose name on disk is not valid in the file-name encoding,
// so that it cannot be opened by this QString.
bool nameRepresentable(const QString& path);
// The file name of path as it is on disk, with bytes that are not valid UTF-8
// shown as \xNN; the name as given when it cannot be found.
QString escapedFileName(const QString& path);

// Bytes free to the user on the volume that holds path (or would hold it, for a
// path not made yet); -1 when the system cannot tell.
qint64 freeSpaceOf(const QString& path);

// Absolute, clean form of a path; symlinks are not resolved.
QString fullPath(const QString& path);

// LC_CTYPE must be a UTF-8 locale for libraries that open files by narrow names.
void ensureUtf8CType();

}  // namespace pellmora
