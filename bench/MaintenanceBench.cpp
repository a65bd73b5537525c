// Timings of the recheck window and the file-operations queue.
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <vector>

#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedOverwriteAsker.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "bench/BenchSupport.h"
#include "fileops/FileOpsList.h"
#include "maintenance/RecheckLogic.h"
#include "maintenance/ui/RecheckUnit.h"
#include "shell/AppCore.h"

using namespace pellmora;

namespace {

// The longest time between two ticks of a 5 ms timer while work runs: how long
// the window went without handling its events.
class StallMeter {
public:
    StallMeter() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
            worst_ = std::max(worst_, since_.nsecsElapsed() / 1e6);
            since_.restart();
        });
    }
    void start() {
        worst_ = 0;
        since_.start();
        timer_.start();
    }
    double stop() {
        timer_.stop();
        return std::max(worst_, since_.nsecsElapsed() / 1e6);
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    double worst_ = 0;
};

void line(const char* what, double value, const char* unit, const char* goal) {
    std::printf("%-52s %10.3f %s   (goal %s)\n", what, value, unit, goal);
    std::fflush(stdout);
}

void evict(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

double copyWithCp(const QString& src, const QString& dst) {
    QFile::remove(dst);
    QElapsedTimer t;
    t.start();
    QProcess::execute("cp", {"--reflink=never", src, dst});
    return t.nsecsElapsed() / 1e9;
}

double copyWithWorker(const QString& src, const QString& dst) {
    QFile::remove(dst);
    test::ScriptedPrompter prompter;
    test::ScriptedOverwriteAsker asker;
    TSimpleCopyFileThread w(false, dst, src, 1);
    w.prompter = &prompter;
    w.overwriteAsker = &asker;
    QElapsedTimer t;
    t.start();
    w.Resume();
    w.Run();
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

void RunRecheckBench(const QString& dir, int records) {
    // Hard-disk records whose files exist, in 100 folders.
    const QString files = dir + QString("/recheck-files-%1").arg(records);
    if (!QDir(files).exists()) {
        for (int i = 0; i < records; ++i) {
            const QString folder = files + QString("/d%1").arg(i % 100);
            if (i < 100) QDir().mkpath(folder);
            QFile f(folder + QString("/film%1.avi").arg(i));
            f.open(QIODevice::WriteOnly);
        }
    }
    const QString cat = dir + "/recheck/recheck.pmc";
    QDir().mkpath(dir + "/recheck/DefDb");
    QFile::remove(dir + "/recheck/DefDb/CDB.pmc.template");
    QFile::copy(PELLMORA_TEMPLATE, dir + "/recheck/DefDb/CDB.pmc.template");
    QFile::remove(cat);
    QFile::copy(PELLMORA_TEMPLATE, cat);
    QFile::setPermissions(cat, QFile::ReadOwner | QFile::WriteOwner);
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs catalogueDialogs;
    TAppContext ctx(AppPaths::portable(dir + "/recheck"), prompter, editor, catalogueDialogs);
    ctx.config.ConnStr = BuildJetConnectionString(cat);
    ctx.lifecycle.OpenCatalogue(0);
    TDbConnection& c = ctx.dm.MainADOConnection;
    const int broken = std::max(1, std::min(10000, records / 10 - 10));
    c.BeginTransaction();
    for (int i = 0; i < records; ++i)
        c.ExecuteCached(
            "INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME) VALUES (?, 1, ?)",
            {QString("Film %1").arg(i), files + QString("/d%1/film%2.avi").arg(i % 100).arg(i)});
    for (int i = 0; i < broken; ++i)
        c.ExecuteCached("INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME) VALUES (?, 1, ?)",
                        {QString("Lost %1").arg(i),
                         QString("/gone/away/film%1.avi").arg(100 * (i / 10) + 90 + i % 10)});
    c.Commit();

    StallMeter stall;
    {
        TfrmRecheck w(ctx.dm, ctx.config, prompter);
        w.show();
        QApplication::processEvents();
        QElapsedTimer t;
        t.start();
        stall.start();
        w.MissingFilesItemClick();
        const double worst = stall.stop();
        std::printf("%-52s %10.3f ms   (goal <= 2000 ms; %d records, %d missing)\n",
                    "missing-files check in the window", t.nsecsElapsed() / 1e6, records + broken,
                    static_cast<int>(w.Logic().Rows().size()));
        line("  longest stall of the window meanwhile", worst, "ms", "<= 100 ms");

        // Each lost file sits in one of the ten folders.
        TRecheckLogic& logic = w.Logic();
        logic.Folders.clear();
        for (int i = 0; i < 10; ++i) logic.Folders << files + QString("/d%1").arg(90 + i);
        t.restart();
        const int fixed = logic.AutoFixAll();
        std::printf("%-52s %10.3f ms   (goal <= 1000 ms; %d of %d fixed)\n",
                    "auto fix all against 10 folders", t.nsecsElapsed() / 1e6, fixed, broken);
        logic.Folders.clear();
    }
}

void RunFileOpsBench(const QString& dir, qint64 copyMb) {
    const QString copyDir = dir + "/copy";
    QDir().mkpath(copyDir);
    const QString src = copyDir + "/source.bin";
    const qint64 size = copyMb * 1024 * 1024;
    if (QFileInfo(src).size() != size) {
        QFile f(src);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < copyMb; ++i) {
            for (int j = 0; j < block.size(); j += 64) block[j] = static_cast<char>(i + j);
            f.write(block);
        }
    }
    // Each copy starts once the one before is on disk: otherwise it shares the disk with
    // the writing back of the earlier copy's gigabytes. Medians of three of each.
    ::sync();
    for (const bool cold : {true, false}) {
        std::vector<double> cps, ourRuns;
        for (int i = 0; i < 3; ++i) {
            if (cold) evict(src);
            cps.push_back(copyWithCp(src, copyDir + "/cp.bin"));
            evict(copyDir + "/cp.bin");
            if (cold) evict(src);
            ourRuns.push_back(copyWithWorker(src, copyDir + "/ours.bin"));
            evict(copyDir + "/ours.bin");
        }
        const double cp = bench::Median(cps);
        const double ours = bench::Median(ourRuns);
        std::printf("%-52s %7.1f MB/s vs cp %7.1f MB/s = %.2f   (goal >= 0.80)\n",
                    cold ? "copy, cold cache" : "copy, warm cache", copyMb / ours, copyMb / cp,
                    cp / ours);
    }
    QFile::remove(copyDir + "/cp.bin");
    QFile::remove(copyDir + "/ours.bin");

    // Many small jobs through the queue, measured from the window's side.
    const int count = 1000;
    const QString small = copyDir + "/small";
    const QString out = copyDir + "/small-out";
    QDir(out).removeRecursively();
    QDir().mkpath(small);
    QDir().mkpath(out);
    for (int i = 0; i < count; ++i) {
        QFile f(small + QString("/f%1.bin").arg(i));
        if (!f.exists() && f.open(QIODevice::WriteOnly)) f.write(QByteArray(4096, 'x'));
    }
    test::ScriptedPrompter prompter;
    test::ScriptedOverwriteAsker asker;
    TFileOpsList list(prompter, asker);
    StallMeter stall;
    QElapsedTimer t;
    t.start();
    stall.start();
    for (int i = 0; i < count; ++i) {
        list.QueueCopy(small + QString("/f%1.bin").arg(i), out + QString("/f%1.bin").arg(i));
        if (i % 50 == 0) QApplication::processEvents();
    }
    while (list.HasJobs()) QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double worst = stall.stop();
    std::printf("%-52s %10.3f ms   (%d jobs)\n", "1,000 small copies queued and done",
                t.nsecsElapsed() / 1e6, count);
    line("  longest stall of the window meanwhile", worst, "ms", "<= 100 ms");
}
