#include "platform/FileUtils.h"

#include <fcntl.h>
#include <langinfo.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <clocale>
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
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool copyFileAtomic(const QString& src, const QString& dst, bool failIfExists, QString* error) {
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

    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) return fail(in.errorString());
    const QString tmp = info.absolutePath() + "/." + info.fileName() + ".part";
    QFile out(tmp);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return fail(out.errorString());
    QByteArray buf(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(buf.data(), buf.size());
        if (n < 0 || (n > 0 && out.write(buf.constData(), n) != n)) {
            const QString why = n < 0 ? in.errorString() : out.errorString();
            out.close();
            QFile::remove(tmp);
            return fail(why);
        }
        if (n == 0) break;
    }
    if (!out.flush() || ::fsync(out.handle()) != 0) {
        out.close();
        QFile::remove(tmp);
        return fail("Cannot write " + tmp);
    }
    out.close();
    const QByteArray from = QFile::encodeName(tmp);
    const QByteArray to = QFile::encodeName(target);
    if (failIfExists) {
        // link() refuses an existing target, so a file made meanwhile is not replaced.
        const int rc = ::link(from.constData(), to.constData());
        const int err = errno;
        QFile::remove(tmp);
        if (rc != 0) return fail(QString::fromLocal8Bit(std::strerror(err)));
        return true;
    }
    if (::rename(from.constData(), to.constData()) != 0) {
        const int err = errno;
        QFile::remove(tmp);
        return fail(QString::fromLocal8Bit(std::strerror(err)));
    }
    return true;
}

void ensureUtf8CType() {
    const char* current = std::setlocale(LC_CTYPE, "");
    if (current && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
    for (const char* name : {"C.UTF-8", "en_US.UTF-8", "C.utf8"}) {
        if (std::setlocale(LC_CTYPE, name)) return;
    }
}

}  // namespace pellmora
