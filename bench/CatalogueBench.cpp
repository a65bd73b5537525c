// Timings of the catalogue engine on synthetic catalogues. Usage:
//   pellmora_bench [records [copy MB]]   (default 100000 and 2048; the catalogue is
//   cached in bench-data/)
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTreeView>
#include <algorithm>
#include <cstdio>

#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "bench/CatalogueGenerator.h"
#include "browser/MainListModel.h"
#include "browser/PreviewPlayer.h"
#include "browser/RecordQuery.h"
#include "browser/ui/MainUnit.h"
#include "catalogue/BackupRestore.h"
#include "catalogue/CatalogueImport.h"
#include "platform/FileUtils.h"
#include "shell/AppCore.h"

using namespace pellmora;

namespace {

long peakRssKb() {
    QFile f("/proc/self/status");
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

void report(const char* what, double ms, const char* goal) {
    std::printf("%-52s %10.3f ms   (goal %s)\n", what, ms, goal);
    std::fflush(stdout);
}

}  // namespace

void RunIngestBench(const QString& dir, const QString& clip);
void RunFolderScanBench(const QString& dir, const QString& catalogue, int files,
                        const QString& clip);
void RunRecordsBench(const QString& dir, const QString& master, int records);
void RunRecheckBench(const QString& dir, int records);
void RunFileOpsBench(const QString& dir, qint64 copyMb);
void RunTagsBench(TMainDataModule& dm, int records);

int main(int argc, char** argv) {
    ensureUtf8CType();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication qapp(argc, argv);
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;

    const QString dir = QDir::currentPath() + "/bench-data";
    QDir().mkpath(dir + "/DefDb");
    QFile::remove(dir + "/DefDb/CDB.pmc.template");
    QFile::copy(PELLMORA_TEMPLATE, dir + "/DefDb/CDB.pmc.template");
    // PELLMORA_BENCH_ONLY=maintenance runs the recheck and file-operation timings alone.
    if (qEnvironmentVariable("PELLMORA_BENCH_ONLY") == "maintenance") {
        RunRecheckBench(dir, records);
        RunFileOpsBench(dir, argc > 2 ? std::atoll(argv[2]) : 2048);
        return 0;
    }
    const QString master = dir + QString("/catalogue-%1.pmc").arg(records);
    if (!QFile::exists(master)) {
        std::printf("generating %d records...\n", records);
        QElapsedTimer t;
        t.start();
        const QString tmp = master + ".tmp";
        QFile::remove(tmp);
        QFile::copy(PELLMORA_TEMPLATE, tmp);
        QFile::setPermissions(tmp, QFile::ReadOwner | QFile::WriteOwner);
        bench::GenerateCatalogue(tmp, records);
        QFile::rename(tmp, master);
        std::printf("generated in %.1f s, %.0f MB\n", t.elapsed() / 1000.0,
                    QFileInfo(master).size() / 1e6);
    }

    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    AppPaths paths = AppPaths::portable(dir, "bench");
    {
        TAppContext ctx(paths, prompter, editor);
        ctx.config.ConnStr = BuildJetConnectionString(master);
        TPreviewPlayer player;  // made before the window, as the program does
        QElapsedTimer t;
        t.start();
        ctx.config.Save();
        TfrmMain w({ctx.config, ctx.dm, ctx.lifecycle, ctx.session, ctx.prompter, ctx.volumes,
                    ctx.paths.programDir(), player});
        w.show();
        QApplication::processEvents();
        report("open catalogue and show the main window", t.nsecsElapsed() / 1e6, "<= 500 ms");
        if (w.NoCatalogue()) {
            std::printf("the catalogue did not open\n");
            return 1;
        }

        TMainDataModule& dm = ctx.dm;
        {
            w.ShowAllClick();
            QElapsedTimer sel;
            double worst = 0;
            for (int i = 0; i < 50; ++i) {
                sel.restart();
                w.findChild<QTreeView*>("MainListView")
                    ->setCurrentIndex(
                        w.ListModel()->index((i * 1777) % w.ListModel()->rowCount(), 0));
                QApplication::processEvents();
                worst = std::max(worst, sel.nsecsElapsed() / 1e6);
            }
            std::printf("%-52s %10.3f ms   (goal < 16 ms; %d rows)\n",
                        "selection change in the main list, worst of 50", worst,
                        w.ListModel()->rowCount());
        }
        {
            TFilterState state;
            TSearchInfo search;
            state.CatList = AllCategoriesOf(dm);
            state.CatList << "";
            TMainListModel model;
            t.restart();
            TQueryResult r = RunRecordQuery(dm, state, search, {}, false);
            const double queryMs = t.nsecsElapsed() / 1e6;
            model.SetRows(std::move(r.Rows));
            report("record query + list rows, no filter", t.nsecsElapsed() / 1e6, "<= 300 ms");
            std::printf("%-52s %10.3f ms\n", "  of which the query and filters", queryMs);
            t.restart();
            r = RunRecordQuery(dm, state, search, {}, false);
            model.SetRows(std::move(r.Rows));
            report("the same refresh again", t.nsecsElapsed() / 1e6, "<= 300 ms");
            search.IsActive = true;
            search.Text = "storm";
            search.CheckNames = search.CheckAltNames = search.CheckKeywords = search.CheckNotes =
                true;
            t.restart();
            r = RunRecordQuery(dm, state, search, {}, false);
            const int found = static_cast<int>(r.Rows.size());
            model.SetRows(std::move(r.Rows));
            std::printf("%-52s %10.3f ms   (goal <= 600 ms; %d rows)\n",
                        "record query + list rows, search in 4 columns", t.nsecsElapsed() / 1e6,
                        found);
            search = TSearchInfo();
            r = RunRecordQuery(dm, state, search, {}, false);
            model.SetRows(std::move(r.Rows));
            model.SetInfoMode(imCountry);
            t.restart();
            model.HeaderClick(1);
            report("header click re-sort (Country)", t.nsecsElapsed() / 1e6, "<= 200 ms");
            t.restart();
            model.HeaderClick(0);
            report("header click re-sort (Title)", t.nsecsElapsed() / 1e6, "<= 200 ms");
        }
        RunTagsBench(dm, records);
        const int rounds = 1000;
        t.restart();
        for (int i = 0; i < rounds; ++i) {
            dm.ReopenCatalogueTables();
            dm.MainTable.Locate("N", QString::number(1 + (i * 7919) % records));
            dm.MainTable.FieldByName("NAME").AsString();
        }
        report("ReopenCatalogueTables + locate by N (each)", t.nsecsElapsed() / 1e6 / rounds,
               "<= 1 ms");

        t.restart();
        dm.ClearLastImported();
        report("ClearLastImported (100 marked rows)", t.nsecsElapsed() / 1e6, "<= 500 ms");
        t.restart();
        dm.ClearLastImported();
        report("ClearLastImported (no marked rows)", t.nsecsElapsed() / 1e6, "<= 500 ms");
        if (records > 200000) {
            std::printf("%-52s %10ld MB\n", "peak memory", peakRssKb() / 1024);
            return 0;  // a large catalogue is for the list figures only
        }
        // Leave the cached catalogue as it was generated.
        dm.MainADOConnection.Execute("UPDATE MAIN_TABLE SET LAST_IMPORTED = 1 WHERE N > ?",
                                     {records - 100});

        prompter.answers = {Answer::Yes};
        ctx.config.DBBackupFolder = dir + "/DBBackup/";
        QFile::remove(ctx.config.DBBackupFolder + QFileInfo(master).fileName());
        t.restart();
        BackupDatabase(ctx.config, dm, prompter);
        const double backupMs = t.nsecsElapsed() / 1e6;
        std::printf("%-52s %10.3f ms   (%.0f MB/s)\n", "backup of the catalogue", backupMs,
                    QFileInfo(master).size() / 1e3 / backupMs);
        t.restart();
        QFile::remove(dir + "/plain-copy.pmc");
        QFile::copy(master, dir + "/plain-copy.pmc");
        {
            QFile copy(dir + "/plain-copy.pmc");
            copy.open(QIODevice::ReadWrite);
            ::fsync(copy.handle());
        }
        const double copyMs = t.nsecsElapsed() / 1e6;
        std::printf("%-52s %10.3f ms   (%.0f MB/s)\n", "plain copy and sync, for comparison",
                    copyMs, QFileInfo(master).size() / 1e3 / copyMs);
        QFile::remove(dir + "/plain-copy.pmc");
    }

    {
        const QString empty = dir + "/import-target.pmc";
        QFile::remove(empty);
        QFile::copy(PELLMORA_TEMPLATE, empty);
        QFile::setPermissions(empty, QFile::ReadOwner | QFile::WriteOwner);
        TAppContext ctx(paths, prompter, editor);
        ctx.config.ConnStr = BuildJetConnectionString(empty);
        ctx.lifecycle.OpenCatalogue(0);
        TCatalogueImporter importer(ctx.dm, prompter);
        importer.SourcePath = master;
        const long before = peakRssKb();
        QElapsedTimer t;
        t.start();
        importer.Start();
        report("import of the catalogue into an empty one", t.nsecsElapsed() / 1e6, "<= 10000 ms");
        std::printf("%-52s %10ld kB   (%d records imported)\n", "peak memory growth during import",
                    peakRssKb() - before, importer.RecordsImported());
        ctx.dm.MainADOConnection.Close();
        QFile::remove(empty);
    }
    RunIngestBench(dir, PELLMORA_CLIP);
    RunFolderScanBench(dir, master, records, PELLMORA_CLIP);
    RunRecordsBench(dir, master, records);
    RunRecheckBench(dir, records);
    RunFileOpsBench(dir, argc > 2 ? std::atoll(argv[2]) : 2048);
    return 0;
}
