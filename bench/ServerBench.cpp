// The server catalogue against the file one, in the same run: a server started as the
// tests start theirs, the generated catalogue moved onto it by the catalogue import.
#include "bench/ServerBench.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <cstdio>
#include <vector>

#include "../tests/support/PgTestServer.h"
#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "catalogue/CatalogueImport.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DataUnit.h"
#include "ingest/FolderScan.h"
#include "shell/AppCore.h"

using namespace pellmora;
using bench::TFigures;

namespace {

// This many copies of the clip are made for the folder-import comparison between engines.
constexpr int kClips = 100;

// Clips imported per second by the folder import into the catalogue, the median of three
// runs, each into a new, empty catalogue that make() gives.
double importRate(const QString& dir, const QStringList& clips,
                  const std::function<QString()>& make) {
    // One set of scripted dialogs serves all three runs.
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs dialogs;
    std::vector<double> rates;
    for (int run = 0; run < 3; ++run) {
        // A new context per run opens the empty catalogue whose connection string make() returns.
        TAppContext ctx(AppPaths::portable(dir, "bench"), prompter, editor, dialogs);
        ctx.config.ConnStr = make();
        if (!ctx.lifecycle.OpenCatalogue(0)) qFatal("the import's catalogue did not open");
        TFolderScan scan(ctx.dm, prompter, ctx.volumes);
        QList<TFoundFile> files;
        for (const QString& c : clips) files.append({c, true, false});
        QElapsedTimer t;
        t.start();
        // The steps run in this order: lock, snapshot with SensExactPath, release, begin, import,
        // end, unlock. If the lock or the snapshot fails, qFatal ends the whole benchmark.
        if (!scan.LockImports() || !scan.TakeSnapshot(SensExactPath))
            qFatal("the import could not begin");
        scan.ReleaseSnapshot();
        scan.BeginImport();
        const int imported = scan.ImportEntry(files);
        scan.EndImport();
        scan.UnlockImports();
        // The rate is clips stored per second, so 100 clips in 0.5 s gives 200 clips/s. A run that
        // stores fewer clips still counts, with only a warning.
        rates.push_back(imported / (t.nsecsElapsed() / 1e9));
        if (imported != clips.size())
            std::printf("warning: the import stored %d of %lld clips\n", imported,
                        static_cast<long long>(clips.size()));
    }
    return bench::Median(rates);
}

}  // namespace

// Times the catalogue import onto PostgreSQL against pg_restore of the same data. It then collects
// the window's figures for the file and server catalogues in turns, then the folder-import rate of
// each engine, writing all of them into f.
void RunServerBench(const QString& dir, const QString& master, int records, const QString& clip,
                    const ServerWindowChild& window, TFigures& f) {
    QString why;
    // Figures of a server as users run it, not of the tests' fast one.
    test::PgTestServer::KeepDefaultDurability();
    // When no server can be had, Instance returns null, the reason is left in why, and the
    // benchmark is skipped.
    test::PgTestServer* pg = test::PgTestServer::Instance(&why);
    if (!pg) {
        std::printf("server bench skipped: no PostgreSQL server can be started here (%s)\n",
                    qPrintable(why));
        return;
    }
    const QString tag = bench::SizeTag(records);
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs dialogs;
    // The catalogue moved onto the server three times, each into a new database; the
    // first stays for the window's figures. Against it: pg_restore of the same records
    // into an empty catalogue (the same tables, indexes and triggers), as the fastest
    // a server takes them.
    const QString first = pg->CreateDatabase();
    const QString server = pg->ConnectionString(first);
    // An empty catalogue of the server's schema in database db.
    const auto prepare = [&](const QString& db) {
        TAppContext ctx(AppPaths::portable(dir, "bench"), prompter, editor, dialogs);
        ctx.config.ConnStr = pg->ConnectionString(db);
        if (!ctx.lifecycle.OpenCatalogue(0)) qFatal("the server catalogue did not open");
    };
    std::vector<double> imports, restores;
    for (int run = 0; run < 3; ++run) {
        std::printf("moving %d records onto the server (%d of 3)...\n", records, run + 1);
        std::fflush(stdout);
        TAppContext ctx(AppPaths::portable(dir, "bench"), prompter, editor, dialogs);
        // Run 0 imports into first, which is kept for the window's figures. Runs 1 and 2 each get
        // a new database.
        ctx.config.ConnStr = run == 0 ? server : pg->ConnectionString(pg->CreateDatabase());
        if (!ctx.lifecycle.OpenCatalogue(0)) qFatal("the server catalogue did not open");
        TCatalogueImporter importer(ctx.dm, prompter);
        importer.SourcePath = master;
        QElapsedTimer t;
        t.start();
        // A failed or short import only prints a warning. Its time is still recorded.
        if (!importer.Start() || importer.RecordsImported() != records)
            std::printf("warning: the server took %d of %d records\n", importer.RecordsImported(),
                        records);
        imports.push_back(t.nsecsElapsed() / 1e9);
        // Only the kept database is analysed, so the planner has statistics for the later window
        // measurements.
        if (run == 0) ctx.dm.MainADOConnection.Execute("ANALYZE");
    }
    const QString dump = dir + "/server-bench.dump";
    const QString bin = test::PgTestServer::BinDir();
    // These connection arguments are shared by pg_dump and every pg_restore.
    const QStringList at = {"-h", "127.0.0.1",
                            "-p", QString::number(pg->Port()),
                            "-U", test::PgTestServer::Superuser()};
    QProcess dumper;
    // Makes a custom-format, data-only dump of main_table from first. The -1 waits with no time
    // limit.
    dumper.start(bin + "/pg_dump",
                 at + QStringList{"-Fc", "--data-only", "-t", "main_table", "-f", dump, first});
    if (!dumper.waitForFinished(-1) || dumper.exitCode() != 0) {
        std::printf("warning: pg_dump failed: %s\n", dumper.readAllStandardError().constData());
    } else {
        for (int run = 0; run < 3; ++run) {
            const QString db = pg->CreateDatabase();
            prepare(db);
            QProcess restore;
            QElapsedTimer t;
            t.start();
            // Restores the data into the schema that prepare made, in one transaction. The timing
            // includes starting the process.
            restore.start(bin + "/pg_restore",
                          at + QStringList{"--data-only", "--single-transaction", "-d", db, dump});
            if (!restore.waitForFinished(-1) || restore.exitCode() != 0) {
                std::printf("warning: pg_restore failed: %s\n",
                            restore.readAllStandardError().constData());
                // Any failed restore leaves fewer than three times, so restoreSeconds stays 0
                // below.
                break;
            }
            restores.push_back(t.nsecsElapsed() / 1e9);
        }
    }
    QFile::remove(dump);
    // The restore median is used only when all three restores succeeded.
    const double restoreSeconds = restores.size() == 3 ? bench::Median(restores) : 0;
    // With a restore figure, the import gets a goal of 1.5 times the restore, so a 4 s restore
    // gives a 6 s goal. Without one, the import is only noted.
    if (restoreSeconds > 0) {
        f.Note("pg_restore_" + tag + "_s", restoreSeconds, "s");
        f.Add("server_catalogue_import_" + tag + "_s", bench::Median(imports), "s",
              1.5 * restoreSeconds, restoreSeconds);
    } else {
        f.Note("server_catalogue_import_" + tag + "_s", bench::Median(imports), "s");
    }

    // The window's figures, file and server children in turns so that a drifting load
    // weighs on both.
    const auto figuresOf = [&](const QString& catalogue) {
        ServerWindowFigures out;
        // Each catalogue costs three children. The open-only run gives the open time. The full run
        // gives the repeated refresh, the search and the row count. The lean run gives the peak
        // memory.
        out.open = window(catalogue, true, true).value("open_s");
        const auto full = window(catalogue, false, false);
        out.refresh = full.value("refresh_repeat_s");
        out.search = full.value("search_s");
        out.rows = full.value("rows");
        out.peak = window(catalogue, true, false).value("peak_rss_bytes");
        return out;
    };
    // Index 0 holds the file figures and index 1 the server figures, following the order of the
    // inner loop.
    std::vector<double> open[2], refresh[2], search[2], peak[2];
    for (int i = 0; i < 3; ++i) {
        int e = 0;
        // Each round measures master first and then the server, so any drift in load touches both
        // engines.
        for (const QString& catalogue : {master, server}) {
            const ServerWindowFigures w = figuresOf(catalogue);
            // rows arrives as a double and is compared with the record count, so a list that shows
            // fewer rows only warns.
            if (w.rows != records)
                std::printf("warning: the %s list showed %.0f of %d rows\n",
                            e ? "server's" : "file's", w.rows, records);
            open[e].push_back(w.open);
            refresh[e].push_back(w.refresh);
            search[e].push_back(w.search);
            peak[e].push_back(w.peak);
            ++e;
        }
    }
    // Notes the file median, adds the server median against the goal with the file median passed
    // beside it, and adds the ratio only when the file median is above zero.
    const auto both = [&](const QString& key, std::vector<double>* runs, double goal,
                          const QString& unit) {
        const double file = bench::Median(runs[0]), onServer = bench::Median(runs[1]);
        f.Note("file_" + key, file, unit);
        f.Add("server_" + key, onServer, unit, goal, file);
        if (file > 0) f.Note("server_" + key + "_vs_file_ratio", onServer / file, "ratio");
    };
    both("open_" + tag + "_s", open, 0.6, "s");
    both("refresh_" + tag + "_repeat_s", refresh, 0.4, "s");
    both("search_" + tag + "_s", search, 0.3, "s");
    const double filePeak = bench::Median(peak[0]), serverPeak = bench::Median(peak[1]);
    f.Note("file_refresh_peak_rss_" + tag + "_bytes", filePeak, "bytes");
    f.Note("server_refresh_peak_rss_" + tag + "_bytes", serverPeak, "bytes");
    if (filePeak > 0)
        f.Add("server_vs_file_refresh_peak_rss_ratio", serverPeak / filePeak, "ratio", 1.5);

    // The folder import of small clips into an empty catalogue of each engine.
    const QString clipDir = dir + "/server-clips";
    QDir().mkpath(clipDir);
    QStringList clips;
    for (int i = 0; i < kClips; ++i) {
        const QString c = clipDir + QString("/clip%1.avi").arg(i);
        // Only missing copies are made, so later runs reuse the clips already in the folder.
        if (!QFile::exists(c)) QFile::copy(clip, c);
        clips << c;
    }
    const QString fileTarget = dir + "/server-bench-import.pmc";
    // Each file run removes the old target and its journal, then copies a fresh template and makes
    // it owner-writable.
    const double fileRate = importRate(dir, clips, [&] {
        QFile::remove(fileTarget);
        QFile::remove(fileTarget + "-journal");
        QFile::copy(PELLMORA_TEMPLATE, fileTarget);
        QFile::setPermissions(fileTarget, QFile::ReadOwner | QFile::WriteOwner);
        return BuildJetConnectionString(fileTarget);
    });
    const double serverRate =
        importRate(dir, clips, [&] { return pg->ConnectionString(pg->CreateDatabase()); });
    QFile::remove(fileTarget);
    f.Note("file_import_clips_per_s", fileRate, "clips/s");
    // The file rate serves as both the goal and the reference for the server rate.
    f.Add("server_import_clips_per_s", serverRate, "clips/s", fileRate, fileRate, true);
    if (fileRate > 0)
        f.Note("server_import_clips_per_s_vs_file_ratio", serverRate / fileRate, "ratio");
}
