#include "ingest/adCRC.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <array>
#include <cerrno>

#include "platform/FileUtils.h"

namespace pellmora {

namespace {

constexpr std::array<quint32, 256> makeTable() {
    std::array<quint32, 256> t{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<quint32, 256> kTable = makeTable();

// A file descriptor that closes itself.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

ssize_t readFull(int fd, char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, buf + got, n - got);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (r == 0) break;
        got += static_cast<size_t>(r);
    }
    return static_cast<ssize_t>(got);
}

QString withUnit(qint64 whole, qint64 rest, const char* unit) {
    return QString::number(whole) + "," + QString::number(rest).rightJustified(3, '0') + " " + unit;
}

}  // namespace

quint32 Crc32Update(quint32 reg, const char* data, qint64 len) {
    for (qint64 i = 0; i < len; ++i)
        reg = kTable[(reg ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (reg >> 8);
    return reg;
}

TAdaptiveCrc ComputeAdaptiveCrc(const QString& path) {
    const TAdaptiveCrc failed;
    if (!fileExists(path)) return failed;
    Fd f;
    // Non-blocking open: a FIFO or a device must not hang us; only regular files count.
    f.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) return failed;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return failed;
    // Writers that hold the file locked keep us out, and we keep them out meanwhile.
    if (::flock(f.fd, LOCK_SH | LOCK_NB) != 0) return failed;
    const qint64 size = st.st_size;
    const qint64 skip = size < 0x20000 ? 0 : size / 16 - 1024;  // 64-bit: any size works
    char buf[1024];
    quint32 reg = 0xFFFFFFFFu;
    qint64 pos = 0;
    for (;;) {
        if (::lseek(f.fd, pos, SEEK_SET) < 0) return failed;
        const ssize_t n = readFull(f.fd, buf, sizeof buf);
        if (n < 0) return failed;
        if (n == 0) break;
        reg = Crc32Update(reg, buf, n);
        pos += n + skip;
    }
    if (skip != 0) {
        if (::lseek(f.fd, size - 1024, SEEK_SET) < 0) return failed;
        if (readFull(f.fd, buf, sizeof buf) != 1024) return failed;
        reg = Crc32Update(reg, buf, 1024);
    }
    return TAdaptiveCrc{size, ~reg};
}

qint32 AdaptiveCrcOf(const QString& path) {
    const TAdaptiveCrc r = ComputeAdaptiveCrc(path);
    return r.size == -1 ? -1 : static_cast<qint32>(r.crc);
}

QString AdaptiveCrcText(qint32 crc) {
    return "$" + QString::number(static_cast<quint32>(crc), 16).toUpper().rightJustified(8, '0');
}

bool FileSizeOf(const QString& path, qint64& size) {
    Fd f;
    f.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (f.fd < 0 || ::fstat(f.fd, &st) != 0) return false;
    size = st.st_size;
    return true;
}

QDateTime FileDateOf(const QString& path) { return fileModifiedTime(path); }

qint64 FreeSpaceOf(const QString& path) {
    struct statvfs s {};
    if (path.isEmpty()) return -1;
    // The path itself may not exist yet (a copy target): ask its nearest folder.
    QString p = QFileInfo(path).absoluteFilePath();
    while (!QFileInfo::exists(p)) {
        const QString up = QFileInfo(p).absolutePath();
        if (up == p) return -1;
        p = up;
    }
    if (::statvfs(QFile::encodeName(p).constData(), &s) != 0) return -1;
    return static_cast<qint64>(s.f_bavail) * static_cast<qint64>(s.f_frsize);
}

QString NewTempFileName(const QString& prefix) {
    QTemporaryFile f(tempFolder() + prefix + "XXXXXX.tmp");
    f.setAutoRemove(false);
    if (!f.open()) return QString();
    return f.fileName();
}

QString FormatSizeShort(qint64 s) {
    const qint64 K = 1024, M = K * K, G = M * K, T = G * K;
    if (s < K) return QString::number(s) + " b";
    if (s < M) return QString::number(s / K) + " Kb";
    if (s < G) return QString::number(s / M) + " Mb";
    if (s < T) return QString::number(s / G) + " Gb";
    return QString::number(s / T) + " Tb";
}

QString FormatSizeLong(qint64 s) {
    const qint64 K = 1024, M = K * K, G = M * K, T = G * K;
    if (s < K) return QString::number(s) + " B";
    if (s < M) return withUnit(s / K, s % K, "KB");
    if (s < G) return withUnit(s / M, (s % M) / K, "MB");
    if (s < T) return withUnit(s / G, (s % G) / M, "GB");
    return withUnit(s / T, (s % T) / G, "TB");
}

QString FormatDuration(qint64 t, int style) {
    const qint64 h = t / 3600, m = (t % 3600) / 60, s = t % 60;
    const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, '0'); };
    switch (style) {
        case 0:
            return (h ? QString::number(h) + "h " : QString()) + two(m) + "m " + two(s) + "s";
        case 1:
            return (h ? QString::number(h) + "h " : QString()) + QString::number(m) + "m " +
                   QString::number(s) + "s";
        case 2:
            return (h ? QString::number(h) + ":" : QString()) + two(m) + ":" + two(s);
        case 3:
            return (h ? two(h) + ":" : QString()) + two(m) + ":" + two(s);
        case 4:
            return two(h * 60 + m) + "' " + two(s) + "\"";
        default:
            return QString::number(t);
    }
}

}  // namespace pellmora
