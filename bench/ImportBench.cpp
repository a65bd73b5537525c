// The folder-scan import of real clips against mediainfo and cksum over the same
// files, one after the other, on a warm and on a cold cache.
#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <cstdio>
#include <vector>

#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "bench/BenchSupport.h"
#include "ingest/FolderScan.h"
#include "shell/AppCore.h"

using namespace pellmora;
using bench::TFigures;

namespace {

constexpr int kClips = 300;

// Clips of several containers and codecs, frame sizes and lengths; made once.
QStringList makeClips(const QString& dir) {
    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    if (ffmpeg.isEmpty()) return {};
    QDir().mkpath(dir);
    const char* const kinds[][3] = {{"avi", "mpeg4", "mp2"},   {"mkv", "libx264", "aac"},
                                    {"mp4", "libx264", "aac"}, {"mpg", "mpeg2video", "mp2"},
                                    {"mov", "mpeg4", "aac"},   {"webm", "libvpx", "libvorbis"}};
    QStringList clips;
    for (int i = 0; i < kClips; ++i) {
        const auto& k = kinds[i % 6];
        const QString path = dir + QString("/clip_%1.%2").arg(i, 3, 10, QChar('0')).arg(k[0]);
        if (!QFile::exists(path)) {
            const int w = 160 + 32 * (i % 8), h = 120 + 24 * (i % 6);
            const QString seconds = QString::number(1 + i % 3);
            const QString part = path + ".part." + k[0];
            QProcess p;
            p.start(ffmpeg,
                    {"-v", "error", "-y", "-f", "lavfi", "-i",
                     QString("testsrc=duration=%1:size=%2x%3:rate=25").arg(seconds).arg(w).arg(h),
                     "-f", "lavfi", "-i",
                     QString("sine=frequency=%1:duration=%2").arg(220 + 7 * i).arg(seconds), "-c:v",
                     k[1], "-c:a", k[2], "-shortest", part});
            p.waitForFinished(-1);
            if (p.exitCode() != 0 || !QFile::rename(part, path)) {
                QFile::remove(part);
                continue;
            }
        }
        clips << path;
    }
    return clips;
}

// Pages of the clips leave the cache: written out first, then dropped, for these
// files only (never the whole machine's cache).
void dropFromCache(const QStringList& clips) {
    for (const QString& c : clips) {
        const int fd = ::open(QFile::encodeName(c).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        (void)::fdatasync(fd);
        (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

void readWhole(const QStringList& clips) {
    for (const QString& c : clips) {
        QFile f(c);
        if (f.open(QIODevice::ReadOnly)) f.readAll();
    }
}

// mediainfo, then cksum, over all clips: one process each, as a user's script would.
double referenceSeconds(const QString& mediainfo, const QString& cksum, const QStringList& clips) {
    QElapsedTimer t;
    t.start();
    for (const QString& tool : {mediainfo, cksum}) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(tool, clips);
        p.waitForFinished(-1);
    }
    return t.nsecsElapsed() / 1e9;
}

// The folder-scan window's import of every clip into a new catalogue; seconds, or -1
// when not every clip was stored.
double importSeconds(const QString& dir, const QString& folder, int expected) {
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs catalogueDialogs;
    const QString home = dir + "/import-home";
    QDir().mkpath(home + "/DefDb");
    QFile::remove(home + "/DefDb/CDB.pmc.template");
    QFile::copy(PELLMORA_TEMPLATE, home + "/DefDb/CDB.pmc.template");
    const QString cat = home + "/clips.pmc";
    QFile::remove(cat);
    QFile::copy(PELLMORA_TEMPLATE, cat);
    QFile::setPermissions(cat, QFile::ReadOwner | QFile::WriteOwner);
    TAppContext ctx(AppPaths::portable(home), prompter, editor, catalogueDialogs);
    ctx.config.ConnStr = BuildJetConnectionString(cat);
    if (!ctx.lifecycle.OpenCatalogue(0)) return -1;
    TFolderScan scan(ctx.dm, prompter, ctx.volumes);
    QList<TFoundFile> files;
    QElapsedTimer t;
    t.start();
    if (!scan.TakeSnapshot(0)) return -1;
    scan.ScanEntry(TAliasInfo("clips", false, "*.*", folder), files);
    scan.ReleaseSnapshot();
    scan.BeginImport();
    const int stored = scan.ImportEntry(files);
    scan.EndImport();
    const double s = t.nsecsElapsed() / 1e9;
    ctx.dm.MainADOConnection.Close();
    return stored == expected ? s : -1;
}

}  // namespace

void RunImportBench(const QString& dir, TFigures& f) {
    const QString folder = dir + "/import-clips";
    const QStringList clips = makeClips(folder);
    const QString mediainfo = QStandardPaths::findExecutable("mediainfo");
    const QString cksum = QStandardPaths::findExecutable("cksum");
    if (clips.size() != kClips || mediainfo.isEmpty() || cksum.isEmpty()) {
        std::printf("ffmpeg or mediainfo missing: no import figures (make bench-deps)\n");
        return;
    }
    for (const bool cold : {false, true}) {
        std::vector<double> ours;
        std::vector<double> reference;
        for (int run = 0; run < 3; ++run) {
            cold ? dropFromCache(clips) : readWhole(clips);
            reference.push_back(referenceSeconds(mediainfo, cksum, clips));
            cold ? dropFromCache(clips) : readWhole(clips);
            const double s = importSeconds(dir, folder, int(clips.size()));
            if (s < 0) {
                std::printf("the import did not store every clip: no import figures\n");
                return;
            }
            ours.push_back(s);
        }
        const double oursRate = clips.size() / bench::Median(ours);
        const double refRate = clips.size() / bench::Median(reference);
        const QString suffix = cold ? "_cold" : "";
        f.Note("import_clips" + suffix + "_per_s", oursRate, "files/s");
        f.Note("mediainfo_cksum_clips" + suffix + "_per_s", refRate, "files/s");
        f.Add("import_vs_mediainfo_cksum" + suffix + "_ratio", oursRate / refRate, "ratio", 1.5, -1,
              true);
    }
}
