// Timings of the reports: the list export and one statistics page.
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "bench/BenchSupport.h"
#include "catalogue/CatalogueLifecycle.h"
#include "reports/HtmlListExport.h"
#include "reports/HtmlUtils.h"
#include "reports/Statistics.h"
#include "shell/AppCore.h"

using namespace pellmora;

void RunReportsBench(const QString& dir, const QString& master, int records, bench::TFigures& f) {
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs catalogueDialogs;
    TAppContext ctx(AppPaths::portable(dir, "bench"), prompter, editor, catalogueDialogs);
    ctx.config.ConnStr = BuildJetConnectionString(master);
    if (!ctx.lifecycle.OpenCatalogue(0)) {
        std::printf("reports: the catalogue did not open\n");
        return;
    }
    const QString tag = bench::SizeTag(records);
    const QString target = dir + "/report.htm";
    TListExportRequest request;
    request.date = "01.01.2026";
    request.homeSite = kHomeSite;
    qsizetype bytes = 0;
    const double exportS = bench::MedianSeconds(3, [&] {
        const std::optional<QByteArray> page =
            BuildListFile(ctx.dm, request, [](qint64, qint64) { return true; });
        if (page && WriteReportFile(target, *page)) bytes = page->size();
    });
    // What the engine alone takes to step over the same rows and columns.
    const double rawS = bench::MedianSeconds(3, [&] {
        TDbCursor c(ctx.dm.MainADOConnection,
                    "SELECT N, PHANTOM, NAME, INFO FROM MAIN_TABLE ORDER BY N");
        qsizetype sum = 0;
        while (c.Next()) sum += qsizetype(c.Utf8(2).size() + c.Utf8(3).size());
        if (sum < 0) std::printf("?");
    });
    f.Add("export_html_" + tag + "_s", exportS, "s", 1.5, rawS);
    f.Note("export_raw_read_" + tag + "_s", rawS, "s");
    f.Note("export_html_" + tag + "_bytes", double(bytes), "bytes");
    QFile::remove(target);

    TStatsPages pages(ctx.dm);
    const double statsS = bench::MedianSeconds(5, [&] { pages.Generate("year?phantom=0"); });
    f.Add("stats_page_" + tag + "_s", statsS, "s", 0.2);
    ctx.dm.MainADOConnection.Close();
}
