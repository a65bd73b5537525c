// Fingerprinting against the bare reads it needs, and silent file import of real clips.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <cstdio>
#include <vector>

#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "bench/BenchSupport.h"
#include "ingest/adCRC.h"
#include "shell/AppCore.h"

using namespace pellmora;
using bench::TFigures;

namespace {

// The offsets and lengths the adaptive CRC samples in a file of that size.
std::vector<std::pair<qint64, qint64>> samplesOf(qint64 size) {
    if (size < 0x20000) return {{0, size}};
    std::vector<std::pair<qint64, qint64>> s;
    const qint64 skip = size / 16 - 1024;
    for (qint64 pos = 0; pos < size; pos += 1024 + skip)
        s.push_back({pos, std::min<qint64>(1024, size - pos)});
    s.push_back({size - 1024, 1024});
    return s;
}

// Sparse files of many sizes (none a multiple of 16) with real bytes where they are sampled.
QStringList makeCrcFiles(const QString& dir, int count) {
    QDir().mkpath(dir);
    QRandomGenerator rng(7);
    QStringList files;
    std::vector<char> block(0x20000);
    for (int i = 0; i < count; ++i) {
        qint64 size = i % 10 == 0 ? rng.bounded(1000, 0x20000)
                                  : rng.bounded(qint64(0x20000), qint64(40'000'000'000LL));
        if (size % 16 == 0) ++size;
        const QString path = dir + QString("/f%1.bin").arg(i);
        files << path;
        if (QFileInfo(path).size() == size) continue;
        const int fd =
            ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) continue;
        if (::ftruncate(fd, size) != 0) std::fprintf(stderr, "cannot size %s\n", qPrintable(path));
        QRandomGenerator bytes{quint32(i)};  // the sizes' sequence stays the same when files exist
        for (auto [pos, len] : samplesOf(size)) {
            for (qint64 k = 0; k < len; ++k) block[size_t(k)] = char(bytes.generate());
            if (::pwrite(fd, block.data(), size_t(len), pos) != len) break;
        }
        ::close(fd);
    }
    return files;
}

// Open, the same positioned reads, zlib's CRC: the least work a fingerprint needs.
void bareCrc(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    ::fstat(fd, &st);
    thread_local std::vector<char> buf(0x20000);
    uLong c = ::crc32(0, nullptr, 0);
    for (auto [pos, len] : samplesOf(st.st_size))
        if (::pread(fd, buf.data(), size_t(len), pos) == len)
            c = ::crc32(c, reinterpret_cast<const Bytef*>(buf.data()), uInt(len));
    ::close(fd);
}

// Clips of varied length, frame size and container, made once with ffmpeg.
QStringList makeClips(const QString& dir, int count) {
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) return {};
    QDir().mkpath(dir);
    const char* const kinds[][3] = {{"avi", "mpeg4", "mp2"},
                                    {"mkv", "libx264", "aac"},
                                    {"mp4", "libx264", "aac"},
                                    {"mpg", "mpeg2video", "mp2"}};
    QStringList clips;
    for (int i = 0; i < count; ++i) {
        const auto& k = kinds[i % 4];
        const QString path = dir + QString("/clip_%1.%2").arg(i).arg(k[0]);
        if (!QFile::exists(path)) {
            const int w = 160 + 32 * (i % 8), h = 120 + 24 * (i % 6);
            const QString seconds = QString::number(1 + i % 4);
            QProcess p;
            p.start(ffmpeg,
                    {"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("testsrc=duration=%1:size=%2x%3:rate=25").arg(seconds).arg(w).arg(h),
                     "-f", "lavfi", "-i",
                     QString("sine=frequency=%1:duration=%2").arg(220 + 40 * i).arg(seconds),
                     "-c:v", k[1], "-c:a", k[2], "-shortest", path});
            p.waitForFinished(-1);
            if (p.exitCode() != 0) continue;
        }
        clips << path;
    }
    return clips;
}

}  // namespace

void RunIngestBench(const QString& dir, TFigures& f) {
    const QStringList files = makeCrcFiles(dir + "/crc-files", 3000);
    for (const QString& p : files) AdaptiveCrcOf(p);  // warm
    const double crc = bench::MedianSeconds(3, [&] {
        for (const QString& p : files) AdaptiveCrcOf(p);
    });
    const double bare = bench::MedianSeconds(3, [&] {
        for (const QString& p : files) bareCrc(p);
    });
    f.Note("crc_files_per_s", files.size() / crc, "files/s");
    f.Note("crc_bare_reads_files_per_s", files.size() / bare, "files/s");
    f.Add("crc_throughput_ratio", bare / crc, "ratio", 0.7, -1, true);

    const QStringList clips = makeClips(dir + "/clips", 40);
    if (clips.isEmpty()) {
        std::printf("ffmpeg not found: no clips, no file import figure (make bench installs it)\n");
        return;
    }
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs catalogueDialogs;
    std::vector<double> rates;
    for (int run = 0; run < 3; ++run) {
        const QString home = dir + "/ingest";
        QDir().mkpath(home + "/DefDb");
        QFile::remove(home + "/DefDb/CDB.pmc.template");
        QFile::copy(PELLMORA_TEMPLATE, home + "/DefDb/CDB.pmc.template");
        const QString cat = home + "/clips.pmc";
        QFile::remove(cat);
        QFile::copy(PELLMORA_TEMPLATE, cat);
        QFile::setPermissions(cat, QFile::ReadOwner | QFile::WriteOwner);
        TAppContext ctx(AppPaths::portable(home), prompter, editor, catalogueDialogs);
        ctx.config.ConnStr = BuildJetConnectionString(cat);
        ctx.lifecycle.OpenCatalogue(0);
        QElapsedTimer t;
        t.start();
        int ok = 0;
        for (const QString& clip : clips) ok += ctx.dm.AddRecord(clip, true);
        rates.push_back(ok / (t.nsecsElapsed() / 1e9));
        ctx.dm.MainADOConnection.Close();
    }
    f.Note("add_record_silent_files_per_s", bench::Median(rates), "files/s");
}
