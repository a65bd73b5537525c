// Timings of the folder scan, the grouped import and "Stop".
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "../tests/support/ScriptedAliasDialogs.h"
#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "bench/BenchSupport.h"
#include "catalogue/CatalogueLifecycle.h"
#include "ingest/FolderScan.h"
#include "ingest/MediaInfoDll6.h"
#include "ingest/adCRC.h"
#include "ingest/ui/AliasUnit.h"
#include "shell/AppCore.h"

using namespace pellmora;

namespace {

// files empty clips in files / 100 folders, made once and kept. The mark of a
// finished tree lies beside it: inside, every scan would count it as a file.
QString makeTree(const QString& dir, int files) {
    const QString tree = dir + QString("/scan-tree-%1").arg(files);
    const QString done = tree + ".done";
    QFile::remove(tree + "/done");  // where earlier builds left the mark
    if (QFile::exists(done)) return tree;
    const int folders = qMax(1, files / 100);
    for (int f = 0; f < folders; ++f) {
        const QString folder = tree + QString("/d%1").arg(f, 4, 10, QChar('0'));
        QDir().mkpath(folder);
        for (int i = f; i < files; i += folders)
            QFile(folder + QString("/film%1.avi").arg(i)).open(QIODevice::WriteOnly);
    }
    QFile(done).open(QIODevice::WriteOnly);
    return tree;
}

QString freshCatalogue(const QString& from, const QString& to) {
    QFile::remove(to);
    QFile::copy(from, to);
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
    return to;
}

struct TChildRun {
    double seconds = -1;
    qint64 peakBytes = 0;  // the child's peak resident size
};

// Runs a program with its output thrown away; its seconds and peak come from a small
// go-between that forks it and waits with wait4. A child spawned by this process would
// share or copy its memory map up to the exec, and the kernel keeps that map's high-water
// mark as the child's peak: the bench's own peak would be reported.
TChildRun runChild(const QString& program, const QStringList& args) {
    static const char kRunner[] =
        "import os, sys, time\n"
        "t = time.monotonic()\n"
        "pid = os.fork()\n"
        "if pid == 0:\n"
        "    null = os.open('/dev/null', os.O_WRONLY)\n"
        "    os.dup2(null, 1)\n"
        "    os.dup2(null, 2)\n"
        "    try:\n"
        "        os.execvp(sys.argv[1], sys.argv[1:])\n"
        "    finally:\n"
        "        os._exit(127)\n"
        "_, status, usage = os.wait4(pid, 0)\n"
        "print(time.monotonic() - t, usage.ru_maxrss, os.waitstatus_to_exitcode(status))\n";
    TChildRun run;
    QProcess p;
    p.start("/usr/bin/python3", QStringList{"-c", kRunner, program} + args);
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "the runner of %s failed\n", qPrintable(program));
        return run;
    }
    const QList<QByteArray> fields = p.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 3) return run;
    if (fields[2].toInt() != 0)
        std::fprintf(stderr, "%s ended with status %s\n", qPrintable(program),
                     fields[2].constData());
    run.seconds = fields[0].toDouble();
    run.peakBytes = fields[1].toLongLong() * 1024;
    return run;
}

void line(const char* what, double value, const char* unit, const QString& goal) {
    std::printf("%-52s %10.1f %-7s (%s)\n", what, value, unit, goal.toLocal8Bit().constData());
}

}  // namespace

void RunFolderScanBench(const QString& dir, const QString& catalogue, int files,
                        const QString& clip) {
    const QString tree = makeTree(dir, files);
    const QString scanCatalogue = freshCatalogue(catalogue, dir + "/scan.pmc");

    // find over the same tree, for comparison.
    QElapsedTimer t;
    QProcess find;
    for (int pass = 0; pass < 2; ++pass) {  // the first pass warms the cache
        t.start();
        find.start("find", {tree, "-name", "*.avi"});
        find.waitForFinished(-1);
    }
    const qsizetype found = find.readAllStandardOutput().count('\n');
    line("find FOLDER -name '*.avi' | wc -l", t.nsecsElapsed() / 1e6, "ms",
         QString("%1 files").arg(found));

    const QStringList cliArgs = {"scan",   tree, "--subdirs",   "--mask",     "*.avi",
                                 "--sens", "2",  "--catalogue", scanCatalogue};
    QProcess cli;
    for (int pass = 0; pass < 2; ++pass) {
        t.start();
        cli.start(PELLMORA_CLI, cliArgs);
        cli.waitForFinished(-1);
    }
    line("pellmora-cli scan, ImportSens 2", t.nsecsElapsed() / 1e6, "ms",
         QString("goal <= 1000 ms; %1 lines").arg(cli.readAllStandardOutput().count('\n')));

    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs catalogueDialogs;
    test::ScriptedAliasDialogs dialogs;
    test::ScriptedFolderScanHost host;
    TAppContext ctx(AppPaths::portable(dir, "bench"), prompter, editor, catalogueDialogs);
    ctx.config.ConnStr = BuildJetConnectionString(scanCatalogue);
    ctx.lifecycle.OpenCatalogue(0);
    ctx.config.ImportSens = 2;
    ctx.config.NewWndMaximize = false;
    const TFolderScanServices services{ctx.dm, ctx.config, prompter, ctx.volumes, dialogs, host};
    {
        prompter.folderSubfolders = true;
        prompter.fileAnswers << tree;
        TfrmAlias w(TfrmAlias::SingleFolderMode, QString(), services);
        w.BuildTree();
        w.show();
        t.start();
        w.btnUpdateClick();
        QApplication::processEvents();
        line("window: filled tree after \"Update\"", t.nsecsElapsed() / 1e6, "ms",
             "goal <= 2000 ms; " + w.StatusText->text());

        // "Stop" pressed 50 ms into a scan.
        qint64 stopAt = 0;
        QTimer::singleShot(50, &w, [&] {
            stopAt = t.nsecsElapsed();
            w.btnStopClick();
        });
        t.start();
        w.btnUpdateClick();
        line("window: \"Stop\" until the scan has ended", (t.nsecsElapsed() - stopAt) / 1e6, "ms",
             "goal <= 200 ms");
    }

    // Import of small clips, against reading the same information without a catalogue.
    bool distinct = false;
    const QStringList clips = bench::MakeClips(dir + "/import-clips", clip, 100, distinct);
    t.start();
    for (const QString& c : clips) {
        QStringList lines;
        ReadMediaInfo(c, lines);
        qint64 size = 0;
        FileSizeOf(c, size);
        AdaptiveCrcOf(c);
    }
    const double readRate = clips.size() / (t.nsecsElapsed() / 1e9);
    ctx.dm.MainADOConnection.Close();
    ctx.config.ConnStr =
        BuildJetConnectionString(freshCatalogue(PELLMORA_TEMPLATE, dir + "/import.pmc"));
    ctx.lifecycle.OpenCatalogue(0);
    TFolderScan scan(ctx.dm, prompter, ctx.volumes);
    if (!scan.TakeSnapshot(0)) qFatal("the catalogue snapshot cannot be taken");
    QList<TFoundFile> clipFiles;
    scan.ScanEntry(TAliasInfo("clips", false, "*.*", dir + "/import-clips"), clipFiles);
    scan.ReleaseSnapshot();
    t.start();
    scan.BeginImport();
    const int imported = scan.ImportEntry(clipFiles);
    scan.EndImport();
    const double importRate = imported / (t.nsecsElapsed() / 1e9);
    line("reading information and adaptive CRC, no catalogue", readRate, "files/s",
         distinct ? "ffmpeg clips" : "copies of the test clips: ffmpeg missing");
    line("import of small clips, grouped commits", importRate, "files/s",
         QString("goal >= 150 and >= 0.7 x reading: %1 x").arg(importRate / readRate, 0, 'f', 2));
}

void RunScanFigures(const QString& dir, const QString& catalogue, int files,
                    bench::TFigures& figures) {
    const QString tree = makeTree(dir, files);
    const QString scanCatalogue = freshCatalogue(catalogue, dir + "/scan.pmc");
    const QString tag = bench::SizeTag(files);
    const QStringList cliArgs = {"scan",   tree, "--subdirs",   "--mask",     "*.avi",
                                 "--sens", "2",  "--catalogue", scanCatalogue};
    // One warming run each, then three timed ones, each after the writes are flushed.
    runChild("find", {tree, "-name", "*.avi"});
    runChild(PELLMORA_CLI, cliArgs);
    std::vector<double> finds, scans, peaks;
    for (int i = 0; i < 3; ++i) {
        ::sync();
        finds.push_back(runChild("find", {tree, "-name", "*.avi"}).seconds);
        ::sync();
        const TChildRun scan = runChild(PELLMORA_CLI, cliArgs);
        scans.push_back(scan.seconds);
        peaks.push_back(static_cast<double>(scan.peakBytes));
    }
    const double find = bench::Median(finds);
    figures.Note("scan_find_" + tag + "_s", find, "s");
    figures.Add("scan_" + tag + "_sens2_s", bench::Median(scans), "s", 4 * find, find);
    // A rescan of an unchanged tree against a walk of it: the catalogue's side is kept
    // between runs (the warming run made it).
    figures.Add("scan_" + tag + "_sens2_find_ratio", bench::Median(scans) / find, "ratio", 2.0);
    figures.Add("scan_" + tag + "_sens2_peak_bytes", *std::max_element(peaks.begin(), peaks.end()),
                "bytes", 64.0 * 1024 * 1024);
}
