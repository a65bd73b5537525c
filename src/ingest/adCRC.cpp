#include "ingest/adCRC.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/FileUtils.h"

namespace pellmora {

namespace {

// A file descriptor that closes itself.
struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Reads n bytes at pos; fewer only at the end of the file.
ssize_t preadFull(int fd, char* buf, size_t n, qint64 pos) {
    size_t got = 0;
    while (got < n) {
        const ssize_t r = ::pread(fd, buf + got, n - got, static_cast<off_t>(pos + got));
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
    // zlib keeps its register inverted between calls; ours is not.
    uLong c = ~reg & 0xFFFFFFFFu;
    while (len > 0) {
        const uInt n = static_cast<uInt>(std::min<qint64>(len, 1 << 30));
        c = ::crc32(c, reinterpret_cast<const Bytef*>(data), n);
        data += n;
        len -= n;
    }
    return ~static_cast<quint32>(c);
}

TAdaptiveCrc ComputeAdaptiveCrc(const QString& path) {
    const TAdaptiveCrc failed;
    Fd f;
    // Non-blocking open: a FIFO or a device must not hang us; only regular files count.
    f.fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f.fd < 0) return failed;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0 || !S_ISREG(st.st_mode)) return failed;
    // Writers that hold the file locked keep us out, and we keep them out meanwhile.
    if (::flock(f.fd, LOCK_SH | LOCK_NB) != 0) return failed;
    const qint64 size = st.st_size;
    quint32 reg = 0xFFFFFFFFu;
    if (size < 0x20000) {
        // Small files are summed whole, in one read.
        thread_local std::vector<char> whole(0x20000);
        if (preadFull(f.fd, whole.data(), static_cast<size_t>(size), 0) != size) return failed;
        return TAdaptiveCrc{size, ~Crc32Update(reg, whole.data(), size)};
    }
    // A 1 KiB sample every size/16 bytes, then the last 1 KiB; 64-bit, so any size works.
    const qint64 skip = size / 16 - 1024;
    // The disk gets every block at once and may take them in its own order; the reads
    // below then mostly find them waiting. Served from the cache, this costs no I/O.
    for (qint64 pos = 0; pos < size; pos += 1024 + skip)
        (void)::posix_fadvise(f.fd, pos, std::min<qint64>(1024, size - pos), POSIX_FADV_WILLNEED);
    (void)::posix_fadvise(f.fd, size - 1024, 1024, POSIX_FADV_WILLNEED);
    char buf[1024];
    for (qint64 pos = 0; pos < size; pos += 1024 + skip) {
        const qint64 want = std::min<qint64>(1024, size - pos);
        if (preadFull(f.fd, buf, static_cast<size_t>(want), pos) != want) return failed;
        reg = Crc32Update(reg, buf, want);
    }
    if (preadFull(f.fd, buf, 1024, size - 1024) != 1024) return failed;
    reg = Crc32Update(reg, buf, 1024);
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

qint64 FreeSpaceOf(const QString& path) { return freeSpaceOf(path); }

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
