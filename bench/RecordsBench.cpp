// Timings of the record commands and the record edit dialog.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>
#include <cstdio>

#include "../tests/support/ScriptedCatalogueDialogs.h"
#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedRecordEditor.h"
#include "../tests/support/ScriptedRecordHost.h"
#include "../tests/support/ScriptedSourceDialogs.h"
#include "catalogue/CatalogueLifecycle.h"
#include "records/RecordCommands.h"
#include "records/ui/EditDataUnit.h"
#include "records/ui/QtRecordEditor.h"
#include "shell/AppCore.h"

using namespace pellmora;

namespace {

// Prints one aligned row: the label padded to 52 columns, then the milliseconds in 10 columns with
// three decimals, then the goal text. The flush lets each row appear as soon as it is measured,
// even if a later step hangs.
void line(const char* what, double ms, const char* goal) {
    std::printf("%-52s %10.3f ms   (goal %s)\n", what, ms, goal);
    std::fflush(stdout);
}

}  // namespace

// Works on a copy of master, so master is never written, and removes the copy at the end. It
// returns after a message when the copy or the opening fails.
void RunRecordsBench(const QString& dir, const QString& master, int records) {
    const QString work = dir + "/records-work.pmc";
    QFile::remove(work);
    if (!QFile::copy(master, work)) {
        std::printf("cannot copy the catalogue for the record commands\n");
        return;
    }
    // QFile::copy carries over the source's permissions. The copy is therefore made owner-writable
    // for the commands that change it.
    QFile::setPermissions(work, QFile::ReadOwner | QFile::WriteOwner);
    test::ScriptedPrompter prompter;
    test::ScriptedRecordEditor editor;
    test::ScriptedCatalogueDialogs catalogueDialogs;
    test::ScriptedSourceDialogs sourceDialogs;
    test::ScriptedRecordHost host;
    QtRecordEditor dialogs(prompter);
    {
        // The context lives in its own block, so it and its connection are gone before the work
        // file is removed at the end.
        TAppContext ctx(AppPaths::portable(dir, "bench"), prompter, editor, catalogueDialogs);
        ctx.config.ConnStr = BuildJetConnectionString(work);
        if (!ctx.lifecycle.OpenCatalogue(0)) {
            std::printf("the catalogue did not open\n");
            return;
        }
        TRecordCommands commands(ctx.dm, prompter, sourceDialogs, ctx.volumes, host, dir);
        // At most 10000 records are selected. With records = 2500, all 2500 are taken; with 50000,
        // the first 10000 by N are taken.
        const int selected = qMin(10000, records);
        QStringList numbers, captions;
        {
            // The cursor sits in its own block, so it is released before the commands use the same
            // connection.
            TDbCursor c(ctx.dm.MainADOConnection,
                        "SELECT N, NAME FROM MAIN_TABLE ORDER BY N LIMIT ?", {selected});
            while (c.Next()) {
                numbers << c.Text(0);
                captions << c.Text(1);
            }
        }
        std::printf("record commands over %lld selected records\n",
                    static_cast<long long>(numbers.size()));
        QElapsedTimer t;
        t.start();
        commands.SetRating(numbers, 4);
        line("set rating of the selected records", t.nsecsElapsed() / 1e6, "<= 500 ms");
        t.restart();
        commands.SetGenre(numbers, 2);
        line("set genre of the selected records", t.nsecsElapsed() / 1e6, "<= 500 ms");
        t.restart();
        commands.SetCategory(numbers, "Bench");
        line("set category of the selected records", t.nsecsElapsed() / 1e6, "<= 500 ms");
        t.restart();
        // This is a baseline: one UPDATE on the rows table in an explicit transaction, covering N
        // up to the last selected number. The selected records are the lowest by N.
        ctx.dm.MainADOConnection.Execute("BEGIN");
        // The table that holds the rows: the engine's own limit for this change.
        ctx.dm.MainADOConnection.Execute(
            "UPDATE " + ctx.dm.MainRowsTable() + " SET RATING = 2 WHERE N <= ?", {numbers.last()});
        ctx.dm.MainADOConnection.Execute("COMMIT");
        line("one UPDATE statement over the same rows, for comparison", t.nsecsElapsed() / 1e6,
             "-");
        t.restart();
        commands.CopyTitles(captions);
        line("copy titles of the selected records", t.nsecsElapsed() / 1e6, "<= 100 ms");

        // The dialog is made once at start-up; the figure is one showing.
        bool measure = false;
        // The scripted editor hands the request to the real dialog. The zero-delay timer fires
        // once the dialog's event loop runs, prints the time since t.restart when measuring is on,
        // and rejects the dialog so EditRecords returns.
        editor.onEdit = [&](TMainDataModule& m, const EditRecordsRequest& r) {
            QTimer::singleShot(0, qApp, [&] {
                if (measure)
                    line("open the edit dialog on a record with a 5 KB INFO",
                         t.nsecsElapsed() / 1e6, "<= 50 ms");
                dialogs.Dialog()->reject();
            });
            return dialogs.EditRecords(m, r);
        };
        // Only the dialog's time counts; the scripted dialog leaves nothing to store.
        (void)ctx.dm.EditRecord(numbers.last());
        // The first EditRecord call builds the dialog and is not timed. Only the second call, with
        // measure set, is timed.
        measure = true;
        t.restart();
        (void)ctx.dm.EditRecord(numbers.first());

        // The queued Yes makes the scripted prompter accept any confirmation that DeleteRecords
        // asks for.
        prompter.answers = {Answer::Yes};
        t.restart();
        commands.DeleteRecords(numbers);
        line("delete the selected records", t.nsecsElapsed() / 1e6, "<= 1000 ms");
        // The connection is closed before the context ends and before the file is removed.
        ctx.dm.MainADOConnection.Close();
    }
    QFile::remove(work);
}
