/*
 * Tests the job list that queues copy and move workers, and the window built on it. TFileOpsList
 * takes jobs through QueueCopy and QueueMove, hands each an id, runs them one at a time unless Go
 * starts a queued one beside the running one, and keeps a row per job whose status, speed and end
 * time stay after the job ends. The window exposes those rows through a tree view model, toolbar
 * buttons and a log, and refuses to close while a job waits. The scripted asker's whileAsked
 * callback runs while a job waits in its overwrite question, which is how these tests inspect a
 * live scheduler at a fixed point.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/IniUnit.h"
#include "app/ui/FittingColumns.h"
#include "fileops/FileOpsList.h"
#include "fileops/FileOpsSupport.h"
#include "fileops/ui/FOListUnit.h"
#include "fileops/ui/OverFileUnit.h"
#include "support/Fixtures.h"
#include "support/ScriptedOverwriteAsker.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;
using namespace pellmora::test;

namespace {

struct FileOpsListTest : ::testing::Test {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    ScriptedOverwriteAsker asker;
    QString path(const QString& name) const { return dir.filePath(name); }

    // One letter a row: R running, S suspended, - ended.
    static QString states(const TFileOpsList& list) {
        QString out;
        for (int i = 0; i < list.Rows().size(); ++i) {
            // A null job means the row's job has ended.
            const TThreadItem* job = list.JobOfRow(i);
            out += !job ? '-' : job->worker->Suspended() ? 'S' : 'R';
        }
        return out;
    }
    static QStringList statuses(const TFileOpsList& list) {
        QStringList out;
        for (const TFileOpRow& r : list.Rows()) out << r.status;
        return out;
    }
};

TEST_F(FileOpsListTest, SchedulerRunsOneJobAtATime) {
    for (const char* name : {"1.avi", "2.avi", "3.avi", "4.avi"}) makeFile(path(name), 3000000);
    QDir().mkpath(path("out"));
    writeFile(path("out/1.avi"), "in the way");  // job 1 waits in its question
    TFileOpsList list(prompter, asker);
    bool checked = false;
    asker.answers = {1};
    // The checks run once, at job 1's question, while job 1 runs and jobs 2 and 3 sit queued as
    // suspended.
    asker.whileAsked = [&] {
        if (checked) return;
        checked = true;
        EXPECT_EQ(states(list), "RSS");
        // Pause, Go, CancelOperation and ToolbarFor take a row index; row 1's job is only queued,
        // so pausing changes nothing.
        list.Pause(1);  // queued already: nothing changes
        EXPECT_EQ(list.QueueCopy(path("4.avi"), path("out/4.avi")), 4);
        EXPECT_EQ(states(list), "RSSS");
        // A running row and a queued row give different toolbar states; an ended row gives the
        // default one.
        EXPECT_EQ(list.ToolbarFor(0), (TFileOpsToolbar{false, true, false, true}));
        EXPECT_EQ(list.ToolbarFor(1), (TFileOpsToolbar{true, false, true, true}));
        // "Go" runs a queued job beside the running one.
        list.Go(2);
        // jobId 0 marks a row whose job has ended.
        EXPECT_TRUE(waitUntil([&] { return list.Rows()[2].jobId == 0; }));
        EXPECT_EQ(list.Rows()[2].status, "Done 100%");
        // Ids 1, 2 and 4 are still live and the freed id 3 is what NewJobId offers next; once
        // every job has ended it is 1 again.
        EXPECT_EQ(list.NewJobId(), 3);
        EXPECT_EQ(list.ToolbarFor(2), TFileOpsToolbar{});
        // Cancelling a job that never ran ends it at its first step.
        list.CancelOperation(3);
        EXPECT_TRUE(waitUntil([&] { return list.Rows()[3].jobId == 0; }));
        // The status joins the outcome with the job's last step text, here "Starting...".
        EXPECT_EQ(list.Rows()[3].status, "Aborted Starting...");
        EXPECT_EQ(states(list), "RS--");
    };
    // Ids are handed out from 1 in queue order.
    EXPECT_EQ(list.QueueCopy(path("1.avi"), path("out/1.avi")), 1);
    EXPECT_EQ(list.QueueMove(path("2.avi"), path("out/2.avi")), 2);
    EXPECT_EQ(list.QueueCopy(path("3.avi"), path("out/3.avi")), 3);
    ASSERT_TRUE(waitUntil([&] { return !list.HasJobs(); }));
    EXPECT_TRUE(checked);
    EXPECT_EQ(statuses(list),
              QStringList({"Done 100%", "Done 100%", "Done 100%", "Aborted Starting..."}));
    // The move removed its source.
    EXPECT_FALSE(QFile::exists(path("2.avi")));
    EXPECT_EQ(readFile(path("out/1.avi")), readFile(path("1.avi")));
    EXPECT_EQ(list.Rows()[1].icon, kIconMove);
    EXPECT_EQ(list.Rows()[1].description, path("2.avi") + " -> " + path("out/2.avi"));
    EXPECT_TRUE(list.Rows()[0].speed.endsWith(" kb/s"));
    EXPECT_FALSE(list.Rows()[0].endTime.isEmpty());
    EXPECT_EQ(list.NewJobId(), 1);
}

TEST_F(FileOpsListTest, FailedJobsAndAutoDelete) {
    TFileOpsList list(prompter, asker);
    list.QueueCopy(path("missing.avi"), path("copy.avi"));
    ASSERT_TRUE(waitUntil([&] { return !list.HasJobs(); }));
    // A missing source fails the job, shown as "Failed", not "Aborted".
    EXPECT_EQ(statuses(list), QStringList({"Failed Starting..."}));
    EXPECT_EQ(prompter.messages.last().text, "File \"" + path("missing.avi") + "\" not found.");
    // Turning auto-delete on drops rows already ended; a new row stays while its job runs and goes
    // when it ends.
    list.SetAutoDeleteDone(true);
    EXPECT_TRUE(list.Rows().isEmpty());
    writeFile(path("a.avi"), "a");
    list.QueueCopy(path("a.avi"), path("b.avi"));
    EXPECT_EQ(list.Rows().size(), 1);
    ASSERT_TRUE(waitUntil([&] { return !list.HasJobs(); }));
    EXPECT_TRUE(list.Rows().isEmpty());
    EXPECT_EQ(readFile(path("b.avi")), "a");

    writeFile(path("gone.avi"), "x");
    QFile::setPermissions(path("gone.avi"), QFile::ReadOwner);
    // DeleteFileNow removes even an owner-read-only file at once, ignores a missing one and adds
    // no row.
    list.DeleteFileNow(path("gone.avi"));
    EXPECT_FALSE(QFile::exists(path("gone.avi")));
    list.DeleteFileNow(path("never.avi"));  // ignored
    EXPECT_TRUE(list.Rows().isEmpty());
}

TEST_F(FileOpsListTest, GoingAwayWithLiveJobsStopsThemAndKeepsSources) {
    QDir().mkpath(path("out"));
    for (const char* name : {"1.avi", "2.avi", "3.avi"}) makeFile(path(name), 30000000);
    {
        TFileOpsList list(prompter, asker);
        list.QueueMove(path("1.avi"), path("out/1.avi"));
        list.QueueMove(path("2.avi"), path("out/2.avi"));
        list.QueueMove(path("3.avi"), path("out/3.avi"));
        // One event pass lets the jobs start before the list is destroyed at the end of the block.
        QCoreApplication::processEvents();
    }
    // Each ends at its next step with no one left to ask; every source stays,
    // and what was written goes, as no one chose to keep it.
    for (const char* name : {"1.avi", "2.avi", "3.avi"})
        EXPECT_EQ(QFileInfo(path(name)).size(), 30000000) << name;
    EXPECT_EQ(QDir(path("out")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(FileOpsListTest, WindowQueuesFromItsMenuAndStaysWhileJobsLive) {
    TIniConfig config(path("pellmora.ini"), ProgramDir().paths());
    TfrmFOList w(prompter, config, &asker);
    // Fatal mode aborts on any model inconsistency while rows are added and changed.
    QAbstractItemModelTester tester(w.ListView1->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    w.show();
    EXPECT_EQ(w.windowTitle(), "File operations...");
    EXPECT_FALSE(w.FtpDownloadItem->isEnabled());
    EXPECT_FALSE(w.FtpUploadItem->isEnabled());
    EXPECT_FALSE(w.LogPanel->isVisible());
    w.ShowLogBtn->trigger();
    EXPECT_TRUE(w.LogPanel->isVisible());
    EXPECT_EQ(w.LogPanel->tabText(1), "Options");

    writeFile(path("film.avi"), "film");
    QDir().mkpath(path("dest"));
    // CopyFileItemClick takes two answers, the source file and the destination folder; the copy
    // goes into the folder under the source's name.
    prompter.fileAnswers = {path("film.avi"), path("dest")};
    w.CopyFileItemClick();
    ASSERT_TRUE(waitUntil([&] { return !w.List().HasJobs(); }));
    QAbstractItemModel* m = w.ListView1->model();
    // Column 0 shows the file name, 1 the status and 5 the description.
    EXPECT_EQ(m->index(0, 0).data().toString(), "film.avi");
    EXPECT_EQ(m->index(0, 1).data().toString(), "Done 100%");
    EXPECT_EQ(m->index(0, 5).data().toString(), path("film.avi") + " -> " + path("dest/film.avi"));
    EXPECT_EQ(m->headerData(5, Qt::Horizontal).toString(), "Description");

    // A job waiting in its question keeps the window open.
    bool refused = false;
    // film.avi now exists in dest, so the move from RemoveFileItemClick asks to overwrite; no
    // answer is scripted, so it ends Aborted, and meanwhile row 1 shows a running job's buttons
    // and close is refused.
    asker.whileAsked = [&] {
        w.SelectRow(1);
        EXPECT_TRUE(w.PauseBtn->isEnabled());
        EXPECT_FALSE(w.GoBtn->isEnabled());
        EXPECT_TRUE(w.CancelBtn->isEnabled());
        refused = !w.close();
    };
    // The folder given with a trailing slash yields the same destination path.
    prompter.fileAnswers = {path("film.avi"), path("dest/")};
    w.RemoveFileItemClick();
    ASSERT_TRUE(waitUntil([&] { return !w.List().HasJobs(); }));
    EXPECT_TRUE(refused);
    EXPECT_EQ(m->index(1, 1).data().toString(), "Aborted Starting...");
    EXPECT_TRUE(QFile::exists(path("film.avi")));
    w.UpdateToolbar();
    EXPECT_FALSE(w.PauseBtn->isEnabled() || w.GoBtn->isEnabled() || w.CancelBtn->isEnabled());

    // One log line per ended job: the status, two spaces, then the description.
    ASSERT_EQ(w.LogMemo->blockCount(), 2);
    EXPECT_TRUE(w.LogMemo->toPlainText().contains("Aborted Starting...  " + path("film.avi") +
                                                  " -> " + path("dest/film.avi")));
    prompter.fileDialogAnswers.push_back({path("ops.log")});
    w.SaveLogBtn->click();
    EXPECT_EQ(prompter.fileDialogs.last().caption, "Save to file...");
    // The saved log ends each line with CRLF.
    EXPECT_EQ(readFile(path("ops.log")).count("\r\n"), 2);

    prompter.fileAnswers = {path("film.avi")};
    w.DeleteFileItemClick();
    EXPECT_FALSE(QFile::exists(path("film.avi")));
    // Deleting a file adds no row.
    EXPECT_EQ(m->rowCount(), 2);
    w.AutoDeleteItem->trigger();
    EXPECT_EQ(m->rowCount(), 0);
    EXPECT_TRUE(w.close());
    // Closing records whether the window was maximized; here it was shown normal.
    EXPECT_FALSE(config.NewWndMaximize);
}

// The columns start at their set widths and grow to show headers, names and times whole;
// a width the user gives is kept while rows come and change.
TEST_F(FileOpsListTest, ColumnsShowTheirHeadersAndTextsWholeAndKeepTheUsersWidths) {
    TIniConfig config(path("pellmora.ini"), ProgramDir().paths());
    TfrmFOList w(prompter, config, &asker);
    w.resize(900, 300);
    w.show();
    QDir().mkpath(path("dest"));
    const auto copy = [&](const QString& name) {
        writeFile(path(name), "film");
        w.QueueCopy(path(name), path("dest/") + name);
        ASSERT_TRUE(waitUntil([&] { return !w.List().HasJobs(); }));
    };
    copy("clip_3_h264_aac_long_name.mp4");
    QTreeView* v = w.ListView1;
    // Least widths of the first five columns.
    const int least[] = {100, 80, 90, 60, 60};
    for (int c = 0; c < 5; ++c) {
        EXPECT_GE(v->columnWidth(c), least[c]) << c;
        EXPECT_GE(v->columnWidth(c), WholeWidth(v, c)) << c;
    }
    // A user width below the least width is still kept when a new row arrives.
    v->header()->resizeSection(0, 70);
    copy("clip_4_h264_aac_an_even_longer_name.mp4");
    EXPECT_EQ(v->columnWidth(0), 70);
}

TEST_F(FileOpsListTest, AsAChildOfTheMainAreaItsFrameStaysWhileJobsLive) {
    TIniConfig config(path("pellmora.ini"), ProgramDir().paths());
    config.NewWndMaximize = false;
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    // The subwindow deletes w when closed, hence the raw new.
    auto* w = new TfrmFOList(prompter, config, &asker);
    QMdiSubWindow* sub = area.addSubWindow(w);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->showMaximized();
    writeFile(path("a.avi"), "a");
    writeFile(path("b.avi"), "b");
    bool refused = false;
    // The close is tried while the job waits in its question; after the job ends it succeeds and
    // the maximized state goes into config.
    asker.whileAsked = [&] { refused = !sub->close(); };
    w->QueueCopy(path("a.avi"), path("b.avi"));
    ASSERT_TRUE(waitUntil([&] { return !w->List().HasJobs(); }));
    EXPECT_TRUE(refused);
    EXPECT_TRUE(sub->close());
    EXPECT_TRUE(config.NewWndMaximize);
}

TEST_F(FileOpsListTest, OverwriteDialog) {
    writeFile(path("a.avi"), "same bytes");
    writeFile(path("b.avi"), "same bytes");
    // Continue is hidden and the compare link shown exactly as the fourth and fifth arguments say,
    // the same values the worker puts in its questions.
    TdlgOverwrite dlg(path("a.avi"), path("b.avi"), 2, true, false, prompter);
    EXPECT_EQ(dlg.windowTitle(), "Question...");
    EXPECT_EQ(dlg.ExistingLabel->text(), path("a.avi"));
    EXPECT_EQ(dlg.NewLabel->text(), path("b.avi") + "?");
    EXPECT_TRUE(dlg.ContinueBtn->isHidden());
    EXPECT_FALSE(dlg.CompareLink->isHidden());
    EXPECT_TRUE(dlg.OverwriteBtn->isDefault());
    // The adaptive CRC compare on equal content only reports that the files may be identical.
    dlg.CompareLinkClick();
    EXPECT_EQ(prompter.messages.last().text,
              "Adaptive CRC check passed.\r\nThis files may be identical.");
    EXPECT_EQ(prompter.messages.last().caption, "Adaptive CRC compare...");
    EXPECT_EQ(prompter.messages.last().icon, MsgIcon::Information);
    writeFile(path("b.avi"), "other bytes");
    EXPECT_EQ(AdaptiveCrcCompareText(path("a.avi"), path("b.avi")),
              "Adaptive CRC check failed.\r\nThis files are different.");

    TdlgOverwrite cont(path("a.avi"), path("b.avi"), 2, false, true, prompter);
    EXPECT_FALSE(cont.ContinueBtn->isHidden());
    EXPECT_TRUE(cont.CompareLink->isHidden());
    // Answers are 2 for Continue, 1 for Overwrite and 0 when rejected, the same numbers the worker
    // tests script.
    cont.ContinueBtn->click();
    EXPECT_EQ(cont.Answer(), 2);
    TdlgOverwrite over(path("a.avi"), path("b.avi"), 0, false, true, prompter);
    over.OverwriteBtn->click();
    EXPECT_EQ(over.Answer(), 1);
    TdlgOverwrite cancel(path("a.avi"), path("b.avi"), 0, false, true, prompter);
    cancel.reject();
    EXPECT_EQ(cancel.Answer(), 0);
}

}  // namespace
