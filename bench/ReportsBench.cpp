// Timings of the reports: the list export, one statistics page and one info sheet.
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "bench/BenchSupport.h"
#include "catalogue/CatalogueLifecycle.h"
#include "ingest/adCRC.h"
#include "reports/HtmlListExport.h"
#include "reports/HtmlUtils.h"
#include "reports/InfoSheet.h"
#include "reports/Statistics.h"
#include "shell/AppCore.h"

using namespace pellmora;

// Opens master and times three reports: the HTML list export, one statistics page and one info
// sheet. Each median goes into f under a name built from the size tag.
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
    // A fixed date keeps the page the same from run to run.
    request.date = "01.01.2026";
    request.homeSite = kHomeSite;
    qsizetype bytes = 0;
    // This is the median of three builds. The progress callback always returns true, so the export
    // never stops early. bytes keeps the size of the last page written.
    const double exportS = bench::MedianSeconds(3, [&] {
        const std::optional<QByteArray> page =
            BuildListFile(ctx.dm, request, [](qint64, qint64) { return true; });
        if (page && WriteReportFile(target, *page)) bytes = page->size();
    });
    // What the engine alone takes to step over the same rows and columns.
    const double rawS = bench::MedianSeconds(3, [&] {
        // Reads the same columns in the same order, with no page building, as the engine's own
        // floor.
        TDbCursor c(ctx.dm.MainADOConnection,
                    "SELECT N, PHANTOM, NAME, INFO FROM MAIN_TABLE ORDER BY N");
        qsizetype sum = 0;
        while (c.Next()) sum += qsizetype(c.Utf8(2).size() + c.Utf8(3).size());
        // The branch uses the sum, so the read loop has an effect. Sizes are never negative, so it
        // never prints.
        if (sum < 0) std::printf("?");
    });
    // The export is added with a goal of 1.5 s, and the raw read time is passed with it.
    f.Add("export_html_" + tag + "_s", exportS, "s", 1.5, rawS);
    f.Note("export_raw_read_" + tag + "_s", rawS, "s");
    f.Note("export_html_" + tag + "_bytes", double(bytes), "bytes");
    QFile::remove(target);

    TStatsPages pages(ctx.dm);
    // The same page key is generated five times, and the median is taken.
    const double statsS = bench::MedianSeconds(5, [&] { pages.Generate("year?phantom=0"); });
    f.Add("stats_page_" + tag + "_s", statsS, "s", 0.2);

    // What a sheet's Refresh makes before the view shows it: the record read and
    // the shipped template filled, its pictures and style sheet copied beside.
    const QString key =
        ctx.dm.MainADOConnection
            .ScalarValue("SELECT N FROM MAIN_TABLE ORDER BY N LIMIT 1 OFFSET ?", {records / 2})
            .toString();
    // The key is the record in the middle by N. With records = 2000, OFFSET is 1000.
    const QString sheet = NewTempFileName("exp");
    bool made = true;
    const double sheetS = bench::MedianSeconds(5, [&] {
        // Each of the five rounds reopens the catalogue tables, so the timing includes that step.
        ctx.dm.ReopenCatalogueTables();
        TInfoSheetRecord r;
        // Once a round fails, made stays false. Because && short-circuits, later rounds then skip
        // the read and the render.
        made = made && ReadInfoSheetRecord(ctx.dm, key, r) &&
               RenderInfoSheet(r, PELLMORA_SHEET_TEMPLATES "/Filmstrip/", "iso-8859-1", sheet);
    });
    if (!made) std::printf("reports: the info sheet was not made\n");
    f.Add("info_sheet_template_ms", sheetS * 1000, "ms", 30);
    QFile::remove(sheet);
    // Rendering leaves a companion folder with the copied pictures and style sheet. It is removed
    // separately from the sheet file.
    if (!DeleteCompanionFolder(CompanionFolderOf(sheet)))
        std::printf("reports: the sheet's companion folder stayed\n");
    ctx.dm.MainADOConnection.Close();
}
