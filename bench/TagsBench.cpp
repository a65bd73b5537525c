// Timings of the tag panel, tag commands, the description tree and the tag filter.
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

#include "../tests/support/ScriptedPrompter.h"
#include "../tests/support/ScriptedTagEditor.h"
#include "browser/RecordQuery.h"
#include "browser/TagStore.h"
#include "browser/ui/DescriptionTree.h"
#include "browser/ui/TagPanel.h"
#include "catalogue/DataUnit.h"

using namespace pellmora;

// Times the description tree, the tag panel load, attaching and removing a tag, and a tag-filtered
// query on dm's catalogue, printing each result. It adds and then deletes 1000 tags, and attaches
// and then removes one tag. records must be positive.
void RunTagsBench(TMainDataModule& dm, int records) {
    QElapsedTimer t;
    {
        TDescriptionTree tree(dm);
        tree.show();
        tree.ShowDescription("1");  // the first showing lays out fonts and statements
        QApplication::processEvents();
        double worst = 0, total = 0;
        const int rounds = 50;
        for (int i = 0; i < rounds; ++i) {
            t.restart();
            // The record numbers step by 7919 modulo records, staying within 1 to records. With
            // records = 1000, i = 1 gives 920.
            tree.ShowDescription(QString::number(1 + (i * 7919) % records));
            QApplication::processEvents();
            const double ms = t.nsecsElapsed() / 1e6;
            worst = std::max(worst, ms);
            total += ms;
        }
        std::printf("%-52s %10.3f ms   (goal <= 5 ms; mean %.3f ms)\n",
                    "description tree of a record (5 KB INFO), worst", worst, total / rounds);
    }
    {
        // The 1000 tags go in within one transaction, with the image index cycling from 0 to 35.
        dm.MainADOConnection.BeginTransaction();
        for (int i = 0; i < 1000; ++i)
            dm.MainADOConnection.Execute(
                "INSERT INTO TAGS_TABLE (TAG_NAME, TAG_DESCRIPTION, IMAGE_INDEX) VALUES (?, ?, ?)",
                {QString("bench tag %1").arg(i), QString("Description of tag %1").arg(i), i % 36});
        dm.MainADOConnection.Commit();
        test::ScriptedPrompter prompter;
        test::ScriptedTagEditor editor;
        TTagPanel panel(dm, prompter, editor);
        panel.show();
        t.restart();
        panel.Reload();
        QApplication::processEvents();
        std::printf("%-52s %10.3f ms   (goal <= 50 ms; %d tags)\n", "tag panel load",
                    t.nsecsElapsed() / 1e6, panel.View()->Count());
        // The added tags are deleted by their name pattern, which leaves the catalogue's other
        // tags as they were.
        dm.MainADOConnection.Execute("DELETE FROM TAGS_TABLE WHERE TAG_NAME LIKE 'bench tag %'");
    }
    {
        QStringList numbers;
        // The numbers 1 to min(records, 10000) are passed as text record numbers.
        for (int n = 1; n <= std::min(records, 10000); ++n) numbers << QString::number(n);
        t.restart();
        AttachTagToRecords(dm, numbers, "bench attached");
        std::printf("%-52s %10.3f ms   (goal <= 500 ms; %lld records)\n",
                    "attach a tag to the selected records", t.nsecsElapsed() / 1e6,
                    static_cast<long long>(numbers.size()));
        t.restart();
        // Removing the tag times the same record set that the attach used.
        RemoveTagFromRecords(dm, numbers, "bench attached");
        std::printf("%-52s %10.3f ms\n", "remove it again", t.nsecsElapsed() / 1e6);
    }
    {
        TFilterState state;
        TSearchInfo search;
        state.CatList = AllCategoriesOf(dm);
        // An empty entry is added to the category list after all of the catalogue's categories.
        state.CatList << "";
        t.restart();
        // The query filters on two ticked tags. The printed row count shows how many records
        // matched.
        const TQueryResult r = RunRecordQuery(dm, state, search, {"favourite", "hd"}, false);
        std::printf("%-52s %10.3f ms   (goal <= 300 ms; %lld rows)\n",
                    "record query with two ticked tags", t.nsecsElapsed() / 1e6,
                    static_cast<long long>(r.Rows.size()));
    }
}
