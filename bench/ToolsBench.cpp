// Timings of the tool windows' work: a playlist of every record, filled and saved.
#include <QFile>
#include <cstdio>

#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "bench/BenchSupport.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/DbEngine.h"
#include "shell/AppCore.h"
#include "tools/PlayList.h"

using namespace pellmora;

// Takes the median of three runs for each of three measurements: filling the playlist entries and
// writing them as M3U, filling alone, and a bare cursor pass over the columns the fill reads. The
// fill-and-save time is added with the bare read passed alongside; the other two go in as notes.
// The entry count comes from the last timed run.
void RunToolsBench(const QString& dir, const QString& master, int records, bench::TFigures& f) {
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs catalogueDialogs;
    TAppContext ctx(AppPaths::portable(dir, "bench"), prompter, editor, catalogueDialogs);
    ctx.config.ConnStr = BuildJetConnectionString(master);
    // When the catalogue cannot be opened, f gets no figures at all.
    if (!ctx.lifecycle.OpenCatalogue(0)) {
        std::printf("tools: the catalogue did not open\n");
        return;
    }
    // The list's record numbers, in its order.
    QStringList numbers;
    {
        // The braces end the cursor before any timed run starts. The numbers are passed in the
        // table's N order, so the fill reads the records in that order.
        TDbCursor c(ctx.dm.MainADOConnection, "SELECT N FROM MAIN_TABLE ORDER BY N");
        while (c.Next()) numbers << QString::number(c.Int(0));
    }
    const QString target = dir + "/playlist.m3u";
    size_t entries = 0;
    const double s = bench::MedianSeconds(3, [&] {
        const std::vector<TPlayListEntry> list =
            ReadPlayListEntries(ctx.dm, numbers, ctx.config.TimeFormatStyle);
        entries = list.size();
        QFile out(target);
        // When the file cannot be opened, the write is skipped without a word, and the run's time
        // still counts.
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            out.write(PlayListBytes(list, PlayListFormat::M3u, target, true, ctx.volumes));
    });
    // What the engine alone takes to step over the same rows and columns.
    const double raw = bench::MedianSeconds(3, [&] {
        TDbCursor c(ctx.dm.MainADOConnection,
                    "SELECT N, NAME, ISON_HDD, HDD_FULLNAME, ISON_CD, CD_FILENAME, ISON_LOCALNET, "
                    "LOCALNET_URL, ISON_FTP, FTP_URL, INFO FROM MAIN_TABLE ORDER BY N");
        qsizetype sum = 0;
        while (c.Next()) sum += qsizetype(c.Utf8(1).size() + c.Utf8(10).size());
        // The check never prints for real sizes; it only gives sum a use, so the reads are not
        // left without an effect.
        if (sum < 0) std::printf("?");
    });
    std::vector<TPlayListEntry> list;
    const double fill = bench::MedianSeconds(
        3, [&] { list = ReadPlayListEntries(ctx.dm, numbers, ctx.config.TimeFormatStyle); });
    f.Add("playlist_fill_save_" + bench::SizeTag(records) + "_s", s, "s", 1.0, raw);
    f.Note("playlist_fill_" + bench::SizeTag(records) + "_s", fill, "s");
    f.Note("playlist_raw_read_" + bench::SizeTag(records) + "_s", raw, "s");
    f.Note("playlist_entries", double(entries), "entries");
    // The playlist file is removed, so each run starts without it.
    QFile::remove(target);
}
