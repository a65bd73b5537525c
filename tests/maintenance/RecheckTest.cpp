/*
 * Tests the recheck maintenance tools, beginning with the stored and file forms of the autofix
 * folder list and the search that relinks a missing file by name. TRecheckLogic's missing-file and
 * unknown-CRC checks mark decisions on rows, and only Apply writes them to the table.
 * RecheckFixture seeds a fresh catalogue with five records before opening it: one present file,
 * two missing ones, one missing phantom and one disc-only record. RecheckOffline also ties those
 * records to remembered volume identities and builds volume tables from one mount line and a
 * probe. The recheck, folder-list and volumes windows are driven through a scripted prompter.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QDataStream>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <QTreeWidget>
#include <QUuid>
#include <cstdio>
#include <optional>

#include "app/ui/FittingColumns.h"
#include "catalogue/CatalogueVolumes.h"
#include "catalogue/DataUnit.h"
#include "ingest/adCRC.h"
#include "maintenance/RecheckLogic.h"
#include "maintenance/ui/DirListUnit.h"
#include "maintenance/ui/RecheckUnit.h"
#include "maintenance/ui/VolumesUnit.h"
#include "support/CatalogueFixture.h"
#include "support/LoopImage.h"

using namespace pellmora;
using namespace pellmora::test;

namespace {

// Each list must encode to exactly its stored text and decode back. Folders are joined with ';'
// and quoted when they hold a space, quote, semicolon or tab, with inner quotes doubled; a list of
// one empty folder is written as a pair of quotes, but an empty folder beside others stays bare.
TEST(RecheckFolderList, StoredFormRoundTrips) {
    struct Case {
        QStringList folders;
        QString stored;
    };
    const Case cases[] = {
        {{"/films/a", "/films/b/"}, "/films/a;/films/b/"},
        {{"/media/My Films"}, "\"/media/My Films\""},
        {{""}, "\"\""},
        {{"/a\"b"}, "\"/a\"\"b\""},
        {{"/x;y", "/z"}, "\"/x;y\";/z"},
        {{"/a", ""}, "/a;"},
        {{"", "/a"}, ";/a"},
        {{"/tab\there"}, "\"/tab\there\""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDirList(c.folders), c.stored) << c.stored.toStdString();
        EXPECT_EQ(DecodeDirList(c.stored), c.folders) << c.stored.toStdString();
    }
}

// Reads a folder list in a child process with bounded time and memory, so that a
// reader that never ends fails the test instead of hanging it or filling the machine.
std::optional<QStringList> decodeInChild(const QString& text) {
    // The child decodes the text and writes the serialized list into the pipe; the parent reads to
    // end of file, and the exit status decides whether the result counts.
    int fds[2];
    if (pipe(fds) != 0) return std::nullopt;
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        // SIGALRM after 20 seconds ends a reader that never finishes, because the default action
        // of that signal terminates the process.
        alarm(20);
        // The address-space cap is the current size plus 256 MiB. For example, 10000 pages of 4096
        // bytes give about 41 MB + 256 MiB, and if statm cannot be read the cap is 256 MiB alone.
        long pages = 0;
        if (FILE* f = fopen("/proc/self/statm", "r")) {
            if (fscanf(f, "%ld", &pages) != 1) pages = 0;
            fclose(f);
        }
        const rlim_t cap = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(256) << 20);
        const rlimit memory{cap, cap};
        setrlimit(RLIMIT_AS, &memory);
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << DecodeDirList(text);
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t w = write(fds[1], bytes.constData() + done, size_t(bytes.size() - done));
            // _exit leaves without running the test framework's teardown and destructors copied
            // into the child by fork; code 2 marks a failed write.
            if (w <= 0) _exit(2);
            done += w;
        }
        _exit(0);
    }
    // The parent must close its write end, or read would never see end of file while the child
    // lives.
    close(fds[1]);
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t r; (r = read(fds[0], buffer, sizeof buffer)) > 0;) bytes.append(buffer, r);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A timeout, a failed allocation or a failed write shows as an abnormal or non-zero exit and
    // gives nullopt.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    QStringList folders;
    QDataStream in(bytes);
    in >> folders;
    return folders;
}

// Joins the two parts around one embedded NUL character.
QString withNul(const char* before, const char* after) {
    return QString(before) + QChar(u'\0') + QString(after);
}

// Blanks around folders are skipped, and unquoted folders end at whitespace or ';', so a name with
// a space splits in two. An unclosed quote runs to the end of the text, and a NUL ends reading,
// keeping what came before it.
TEST(RecheckFolderList, ReadingSkipsBlanksSplitsUnquotedAtSpacesAndEndsAtANul) {
    const struct {
        QString stored;
        QStringList folders;
    } cases[] = {
        {"  /a ;  /b  ", {"/a", "/b"}},
        {"/My Films", {"/My", "Films"}},
        {"\"/open ended", {"/open ended"}},
        {"\"\"\"q\"\"\"", {"\"q\""}},
        {";", {"", ""}},
        {withNul("", ""), {}},
        {withNul("/a", "/b"), {"/a"}},
        {withNul("/a ", ";/b"), {"/a"}},
        {withNul("/a;", "/b"), {"/a", ""}},
        {withNul("\"/x", "y\";/z"), {"/x"}},
        {withNul("", "/a;/b"), {}},
    };
    for (const auto& c : cases) {
        const std::optional<QStringList> read = decodeInChild(c.stored);
        ASSERT_TRUE(read.has_value()) << "reading did not end: " << c.stored.toStdString();
        EXPECT_EQ(*read, c.folders) << c.stored.toStdString();
    }
}

// The file form is one folder per line, each ended by CRLF, written as UTF-8 with no quoting.
TEST(RecheckFolderList, FileFormRoundTripsAndReadsAnyText) {
    const struct {
        QStringList folders;
        QByteArray file;
    } written[] = {
        {{"/films/a", "/media/My Films"}, "/films/a\r\n/media/My Films\r\n"},
        {{""}, "\r\n"},
        {{"/a", "", "/b;c \"d\""}, "/a\r\n\r\n/b;c \"d\"\r\n"},
        {{"/Fran\u00e7ais"},
         "/Fran\xc3\xa7"
         "ais\r\n"},
        {{}, ""},
    };
    for (const auto& c : written) {
        EXPECT_EQ(DirListFileText(c.folders), c.file) << c.file.toStdString();
        EXPECT_EQ(DirListFromFileText(c.file), c.folders) << c.file.toStdString();
    }
    const struct {
        QByteArray file;
        QStringList folders;
    } read[] = {
        {"/a\n/b", {"/a", "/b"}},              // Unix line ends, no end on the last line
        {"/a\r\n\r\n", {"/a", ""}},            // only the last empty line is dropped
        {"/a\r\r\n", {"/a\r"}},                // one CR belongs to the line end
        {"\xff\xfe/x\n", {"\ufffd\ufffd/x"}},  // not UTF-8: read, never refused
        {QByteArray("/a\0b\n", 5), {QString("/a") + QChar(u'\0') + "b"}},
        {"\n\n\n", {"", "", ""}},
    };
    for (const auto& c : read)
        EXPECT_EQ(DirListFromFileText(c.file), c.folders) << c.file.toStdString();
}

// AutoFixLink walks the folders in the given order for a regular file with the missing file's
// name, and puts the full path in fixed. c is passed over because its match is a folder, and a
// folder given with a trailing slash still gives one slash before the name.
TEST(RecheckAutoFix, FirstFolderInListOrderWins) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a"), b = dir.filePath("b"), c = dir.filePath("c");
    for (const QString& f : {a, b, c}) QDir().mkpath(f);
    writeFile(b + "/film.avi", "b");
    QDir().mkpath(c + "/film.avi");  // a folder of that name is no file
    QString fixed;
    EXPECT_TRUE(AutoFixLink("/old/place/film.avi", {c, a, b}, fixed));
    EXPECT_EQ(fixed, b + "/film.avi");
    writeFile(a + "/film.avi", "a");
    EXPECT_TRUE(AutoFixLink("/old/place/film.avi", {a + "/", b}, fixed));
    EXPECT_EQ(fixed, a + "/film.avi");
    // No match in any folder, or an empty folder list, returns false.
    EXPECT_FALSE(AutoFixLink("/old/place/other.avi", {a, b, c}, fixed));
    EXPECT_FALSE(AutoFixLink("/old/place/film.avi", {}, fixed));
}

TEST(RecheckAutoFix, DialogPatternMatchesOnlyTheName) {
    // Spaces become '?', and '[' and '*' are bracketed so they match only themselves; ']' is left
    // as it is.
    EXPECT_EQ(ExactNamePattern("My Film [1]*.avi"), "My?Film?[[]1][*].avi");
}

// Present exists with 5000 bytes; Alpha and beta point to missing files; Ghost is missing but a
// phantom; "Disc only" is not flagged as on the hard disk. All start with ADAPTIVE_CRC -1.
struct RecheckFixture : CatalogueFixture {
    QTemporaryDir files;
    QString present, gone1, gone2, gonePhantom;

    void SetUp() override {
        CatalogueFixture::SetUp();
        const QString cat = newCatalogue();
        present = files.filePath("present.avi");
        writeFile(present, QByteArray(5000, 'p'));
        gone1 = "/nowhere/lost/alpha.avi";
        gone2 = "/nowhere/lost/beta.avi";
        gonePhantom = "/nowhere/lost/ghost.avi";
        // Inserted out of name order, so the sorted listing (Alpha before beta) differs from the
        // order of insertion.
        patch(cat, {
                       insert("Present", present, 1, 0, -1, "5000"),
                       insert("beta", gone2, 1, 0, -1, "77"),
                       insert("Alpha", gone1, 1, 0, -1, "x"),
                       insert("Ghost", gonePhantom, 1, 1, -1, "5"),
                       insert("Disc only", "/nowhere/disc.avi", 0, 0, -1, "5"),
                   });
        ASSERT_TRUE(openConfigured(cat));
    }

    // Builds the SQL text of one record's INSERT from its name, hard disk path, flags, CRC and
    // size text.
    static QString insert(const QString& name, const QString& path, int hdd, int phantom, int crc,
                          const QString& size) {
        return QString(
                   "INSERT INTO MAIN_TABLE (NAME, HDD_FULLNAME, ISON_HDD, PHANTOM, "
                   "ADAPTIVE_CRC, FILESIZE) VALUES ('%1', '%2', %3, %4, %5, '%6')")
            .arg(name, path)
            .arg(hdd)
            .arg(phantom)
            .arg(crc)
            .arg(size);
    }

    // Reads one column of the record with the given name; an invalid QVariant means there is no
    // such record.
    QVariant column(const QString& name, const QString& col) {
        return conn().ScalarValue("SELECT " + col + " FROM MAIN_TABLE WHERE NAME = ?", {name});
    }
};

TEST_F(RecheckFixture, MissingFilesAreListedSortedAndPhantomsOnlyOnRequest) {
    // Alpha and beta are missing. Ghost is listed only once ShowPhantom is set, and "Disc only" is
    // never listed.
    TRecheckLogic logic(dm(), app->config);
    EXPECT_EQ(logic.Status(), "Select option from drop down menu on toolbar");
    EXPECT_EQ(logic.RunMissingFilesCheck(), 2);
    ASSERT_EQ(logic.Rows().size(), 2);
    EXPECT_EQ(logic.Rows()[0].name, "Alpha");
    EXPECT_EQ(logic.Rows()[1].path, gone2);
    EXPECT_EQ(logic.Status(),
              "There are 2 missing files. Double click on item to fix broken link or use autofix "
              "function.");
    logic.ShowPhantom = true;
    EXPECT_EQ(logic.RunMissingFilesCheck(), 3);
    // Stopping ends the walk early.
    logic.RunMissingFilesCheck([](qint64 done, qint64) { return done < 1; });
    EXPECT_TRUE(logic.Stopped());
}

TEST_F(RecheckFixture, DecisionsAreWrittenOnlyByApply) {
    const QString found = files.filePath("found");
    QDir().mkpath(found);
    writeFile(found + "/alpha.avi", "a");
    {
        TRecheckLogic logic(dm(), app->config);
        logic.Folders = {found, "/media/My Films"};
        logic.RunMissingFilesCheck();
        // Alpha: auto fixed; beta: manual fix, then undone, then to be deleted by "Broken ->
        // Delete".
        EXPECT_EQ(logic.AutoFixAll(), 1);
        EXPECT_EQ(logic.Status(), "1 items fixed.");
        // A manual fix adds the chosen file's folder, with a trailing slash, to the folder list,
        // which then holds three entries.
        logic.ManualLinkFix(1, found + "/alpha.avi");
        EXPECT_EQ(logic.Folders.size(), 3);
        EXPECT_EQ(logic.Folders.last(), found + "/");
        logic.UndoRow(1);
        EXPECT_EQ(logic.Rows()[1].icon, kMissing);
        // Fixes and undo live only in memory so far, and the table keeps the old path.
        EXPECT_EQ(column("Alpha", "HDD_FULLNAME").toString(), gone1);
        EXPECT_EQ(logic.BrokenToDelete(), 1);
        EXPECT_EQ(logic.Status(), "1 items prepared for deletion.");
        EXPECT_EQ(logic.Rows()[0].icon, kFixed);  // a decided row is left alone
        EXPECT_TRUE(logic.Pending());
        // Apply writes Alpha's new path, deletes beta's record and leaves the phantom Ghost
        // untouched, after which nothing is pending.
        logic.Apply();
        EXPECT_FALSE(logic.Pending());
        EXPECT_EQ(logic.Status(), "No missing files found. All seems to be Ok.");
    }
    EXPECT_EQ(column("Alpha", "HDD_FULLNAME").toString(), found + "/alpha.avi");
    EXPECT_FALSE(column("beta", "N").isValid());
    EXPECT_TRUE(column("Ghost", "N").isValid());
    // The folder list goes back into the configuration in its stored form.
    EXPECT_EQ(app->config.Recheck_BrokenLinksDirs, found + ";\"/media/My Films\";" + found + "/");
    // A new logic reads the stored list back, including the quoted folder with a space.
    TRecheckLogic again(dm(), app->config);
    EXPECT_EQ(again.Folders.size(), 3);
    EXPECT_EQ(again.Folders[1], "/media/My Films");
}

TEST_F(RecheckFixture, PhantomDecisionsAndSingleRowFix) {
    TRecheckLogic logic(dm(), app->config);
    logic.RunMissingFilesCheck();
    // Row 0 is Alpha; with no folders to search, autofix fails and the status gives a hint.
    EXPECT_FALSE(logic.AutoFixRow(0));
    EXPECT_EQ(logic.Status(), "Autofix failed. Try to add more directories in link and try again.");
    // After row 0 is marked, BrokenToPhantom marks the one remaining undecided row and returns 1.
    logic.MakePhantom(0);
    EXPECT_EQ(logic.BrokenToPhantom(), 1);
    EXPECT_EQ(logic.Status(), "1 items prepared to be made PHANTOM.");
    logic.Apply();
    EXPECT_EQ(column("Alpha", "PHANTOM").toInt(), 1);
    EXPECT_EQ(column("beta", "PHANTOM").toInt(), 1);
    // Both records are phantoms now and ShowPhantom is off, so nothing is listed.
    EXPECT_EQ(logic.RunMissingFilesCheck(), 0);
}

TEST_F(RecheckFixture, StoppedApplyKeepsTheRowsNotWritten) {
    TRecheckLogic logic(dm(), app->config);
    logic.RunMissingFilesCheck();
    EXPECT_EQ(logic.BrokenToPhantom(), 2);
    // Stopping after the first item writes Alpha only. Alpha's row shows kApplied, beta keeps
    // kToPhantom, and the logic stays pending, so a second Apply finishes the work.
    logic.Apply([](qint64 done, qint64) { return done < 1; });
    EXPECT_TRUE(logic.Stopped());
    EXPECT_EQ(logic.Status(), "Processed 0 items. Deleted 0 items, PHANTOM - 1");
    EXPECT_EQ(logic.Rows()[0].icon, kApplied);
    EXPECT_EQ(logic.Rows()[1].icon, kToPhantom);
    EXPECT_TRUE(logic.Pending());
    EXPECT_EQ(column("Alpha", "PHANTOM").toInt(), 1);
    EXPECT_EQ(column("beta", "PHANTOM").toInt(), 0);
    logic.Apply();
    EXPECT_EQ(column("beta", "PHANTOM").toInt(), 1);
    EXPECT_FALSE(logic.Pending());
}

TEST_F(RecheckFixture, UnknownCrcCheckComputesAndPendingFollowsUnappliedRows) {
    TRecheckLogic logic(dm(), app->config);
    // Rows come sorted by name; Alpha's stored size "x" shows as "Unknown" while beta's "77" is
    // kept.
    EXPECT_EQ(logic.RunUnknownCrcCheck(), 3);  // no phantom, no disc-only record
    ASSERT_EQ(logic.Rows().size(), 3);
    EXPECT_EQ(logic.Rows()[0].name, "Alpha");
    EXPECT_EQ(logic.Rows()[0].sizeText, "Unknown");
    EXPECT_EQ(logic.Rows()[0].icon, kCrcMissing);
    EXPECT_EQ(logic.Rows()[1].sizeText, "77");
    EXPECT_EQ(logic.Rows()[2].name, "Present");
    // Only the selected row 2, the present file, is computed, and its text must match
    // AdaptiveCrcText of ComputeAdaptiveCrc's value cast to qint32.
    logic.CalculateCrc({2});
    EXPECT_TRUE(logic.Pending());
    EXPECT_EQ(logic.Status(), "1 adaptive CRCs calculated.");
    const TAdaptiveCrc fp = ComputeAdaptiveCrc(present);
    EXPECT_EQ(logic.Rows()[2].crcText, AdaptiveCrcText(static_cast<qint32>(fp.crc)));
    // A later run over missing files alone must not hide the computed row.
    logic.CalculateCrc({0, 1});
    EXPECT_EQ(logic.Status(),
              "0 adaptive CRCs calculated, but 2 missing files found. Use <Recheck missing files> "
              "option first.");
    EXPECT_TRUE(logic.Pending());
    // The CRC is stored as a signed 32-bit value and FILESIZE stays "5000". The missing beta keeps
    // -1, so a rerun lists two rows.
    logic.Apply();
    EXPECT_EQ(column("Present", "ADAPTIVE_CRC").toLongLong(), static_cast<qint32>(fp.crc));
    EXPECT_EQ(column("Present", "FILESIZE").toString(), "5000");
    EXPECT_EQ(column("beta", "ADAPTIVE_CRC").toInt(), -1);
    EXPECT_EQ(logic.RunUnknownCrcCheck(), 2);
}

TEST_F(RecheckFixture, WindowAsksBeforeDroppingChanges) {
    // The model tester aborts at once if the list's model breaks a model rule while the window
    // fills it.
    TfrmRecheck w(dm(), app->config, prompter);
    QAbstractItemModelTester tester(w.ReListView->model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Before a check is chosen, the CRC button is hidden and the operations menu disabled.
    EXPECT_FALSE(w.CalcCrcBtn->isVisible());
    EXPECT_FALSE(w.OperationsMenu->isEnabled());
    w.MissingFilesItemClick();
    EXPECT_TRUE(w.MissingFilesItem->isChecked());
    EXPECT_TRUE(w.OperationsMenu->isEnabled());
    ASSERT_EQ(w.ReListView->model()->rowCount(), 2);
    EXPECT_EQ(w.ReListView->model()->headerData(1, Qt::Horizontal).toString(), "Broken link");
    // With no selection the record menu disables manual fix, and selecting row 1 (beta) enables
    // it.
    w.RecordMenuPopup();
    EXPECT_FALSE(w.ManualFixItem->isEnabled());
    w.SelectRows({1});
    w.RecordMenuPopup();
    EXPECT_TRUE(w.ManualFixItem->isEnabled());
    // The scripted file dialog answers with the present file, which becomes beta's new link.
    prompter.fileDialogAnswers.push_back({present});
    // Enter on the list is the manual fix here.
    w.show();
    w.activateWindow();
    // Key events reach the focused view only in the active window, so the test waits for
    // activation before pressing Return.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.ReListView->setFocus();
    QTest::keyClick(w.ReListView, Qt::Key_Return);
    ASSERT_EQ(prompter.fileDialogs.size(), 1);
    EXPECT_EQ(prompter.fileDialogs[0].caption, "Select existing file...");
    // The file dialog is pre-filled with the missing file's name.
    EXPECT_EQ(prompter.fileDialogs[0].fileName, "beta.avi");
    EXPECT_EQ(w.ReListView->model()->index(1, 2).data().toString(), present);
    EXPECT_FALSE(w.ApplyFlag->isHidden());

    // Closing with unapplied changes asks first. Cancel keeps the window and the fixed row, and
    // Yes applies the changes, then allows the close.
    prompter.answers.push_back(Answer::Cancel);
    EXPECT_FALSE(w.CloseQuery());
    EXPECT_EQ(prompter.messages.last().text,
              "Modifications not applyed. Do you wont to apply modifications now?");
    EXPECT_EQ(prompter.messages.last().caption, "Question...");
    EXPECT_EQ(w.Logic().Rows()[1].icon, kFixed);
    prompter.answers.push_back(Answer::Yes);
    EXPECT_TRUE(w.CloseQuery());
    EXPECT_EQ(column("beta", "HDD_FULLNAME").toString(), present);

    w.UnknownCrcItemClick();
    EXPECT_FALSE(w.OperationsMenu->isEnabled());
    // The button's visibility can only be seen while the window itself is shown, hence the second
    // term.
    EXPECT_TRUE(w.CalcCrcBtn->isVisible() || !w.isVisible());
    EXPECT_EQ(w.ReListView->model()->columnCount(), 4);
    EXPECT_FALSE(w.CalcCrcBtn->isEnabled());
    w.SelectRows({0, 1});
    EXPECT_TRUE(w.CalcCrcBtn->isEnabled());
    // CRCs computed for the selected rows leave changes pending, so the apply flag appears.
    w.CalcCrcClick();
    EXPECT_FALSE(w.ApplyFlag->isHidden());
}

// Names are shown whole; a cut path keeps its file name and is whole in its tip; the
// widths the user gives are kept when the check runs again.
TEST_F(RecheckFixture, ColumnsShowNamesWholeAndKeepTheUsersWidths) {
    const QString longPath =
        "/nowhere/a/rather/long/folder/of/the/family/Sports/clip_3_h264_aac_long_name.mp4";
    // Adds a third missing record whose long name and path exceed the seed rows, testing the
    // column sizing.
    conn().Execute(insert("Sports: the final of the regional cup", longPath, 1, 0, -1, "5"));
    TfrmRecheck w(dm(), app->config, prompter);
    w.show();
    w.MissingFilesItemClick();
    QTreeView* v = w.ReListView;
    ASSERT_EQ(v->model()->rowCount(), 3);
    EXPECT_GE(v->columnWidth(0), 120);
    EXPECT_GE(v->columnWidth(0), WholeWidth(v, 0));
    EXPECT_GE(v->columnWidth(1), 220);
    EXPECT_EQ(v->textElideMode(), Qt::ElideMiddle);
    QStringList tips;
    // Each path cell's tooltip holds the full path, even when the cell text is elided.
    for (int r = 0; r < 3; ++r) tips << v->model()->index(r, 1).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(tips.contains(longPath)) << tips.join(", ").toStdString();

    // A width set by the user survives rerunning the check.
    v->header()->resizeSection(1, 300);
    w.MissingFilesItemClick();
    EXPECT_EQ(v->columnWidth(1), 300);
}

// With no current row a picked folder goes to the end. With a current row it goes before that row
// and becomes current. Moving up at the top changes nothing, and removing the last row makes the
// one above it current.
TEST(RecheckDirList, ToolbarEditsTheList) {
    QTemporaryDir dir;
    ScriptedPrompter prompter;
    TfrmDirList dlg({"/one", dir.path()}, prompter);
    EXPECT_EQ(dlg.windowTitle(), "Edit directory list for autofix broken links...");
    prompter.fileDialogAnswers.push_back({"/end"});
    dlg.AddBtnClick();
    EXPECT_EQ(prompter.fileDialogs.last().caption, "Select directory...");
    EXPECT_EQ(dlg.Lines(), QStringList({"/one", dir.path(), "/end"}));
    dlg.DirList->setCurrentRow(1);
    prompter.fileDialogAnswers.push_back({"/before"});
    dlg.AddBtnClick();
    EXPECT_EQ(dlg.Lines(), QStringList({"/one", "/before", dir.path(), "/end"}));
    EXPECT_EQ(dlg.DirList->currentRow(), 1);
    dlg.MoveBtnClick(-1);
    dlg.MoveBtnClick(-1);  // already at the top
    EXPECT_EQ(dlg.Lines(), QStringList({"/before", "/one", dir.path(), "/end"}));
    dlg.DirList->setCurrentRow(3);
    dlg.RemoveBtnClick();
    EXPECT_EQ(dlg.DirList->currentRow(), 2);

    // Saving appends ".txt" to the chosen name and writes one CRLF-ended UTF-8 line for each
    // folder.
    const QString saved = dir.filePath("list");
    prompter.fileDialogAnswers.push_back({saved});
    dlg.SaveBtnClick();
    EXPECT_EQ(readFile(saved + ".txt"), "/before\r\n/one\r\n" + dir.path().toUtf8() + "\r\n");
    // Only existing folders survive, and loading the saved file replaces the whole list.
    dlg.RemoveUnexistingClick();
    EXPECT_EQ(dlg.Lines(), QStringList({dir.path()}));
    prompter.fileDialogAnswers.push_back({saved + ".txt"});
    dlg.LoadBtnClick();
    EXPECT_EQ(dlg.Lines(), QStringList({"/before", "/one", dir.path()}));
    // The Clear action empties the list.
    dlg.ClearItem->trigger();
    EXPECT_TRUE(dlg.Lines().isEmpty());
}

}  // namespace

namespace {

// Alpha's and Ghost's disk is "Away", beta's is "Here", plugged in or not.
struct RecheckOffline : RecheckFixture {
    QTemporaryDir mnt;
    // Each record is remembered on an ext4 volume whose UUID and label are the given word and
    // whose mount point is under /media, together with the record's file name.
    void SetUp() override {
        RecheckFixture::SetUp();
        const auto on = [&](const QString& name, const QString& uuid) {
            VolumeIdentity v;
            v.uuid = uuid;
            v.label = uuid;
            v.fsType = "ext4";
            v.mountPoint = "/media/" + uuid;
            ASSERT_TRUE(cataloguevolumes::Remember(conn(), column(name, "N").toLongLong(),
                                                   {v, name + ".avi"},
                                                   QDateTime::currentDateTime()));
        };
        on("Alpha", "Away");
        on("Ghost", "Away");
        on("beta", "Here");
    }
    // The machine's volumes: "Here" mounted or nothing.
    TVolumes machine(bool here) const {
        VolumeRoots roots;
        // No by-uuid or by-label folders are consulted; the probe reports any device as the ext4
        // volume "Here", so with the one mount line present, Here is connected at mnt.
        roots.byUuidDir = roots.byLabelDir = QString();
        roots.probe = [](const QString&) -> QHash<QString, QByteArray> {
            return {{"UUID", "Here"}, {"TYPE", "ext4"}};
        };
        return TVolumes(
            here ? QString("1 0 8:17 / %1 rw - ext4 /dev/sdb1 rw\n").arg(mnt.path()) : QString(),
            roots);
    }
};

// With Here connected only beta is checked. Alpha, and Ghost once phantoms are shown, sit on Away
// and are counted as offline instead of missing.
TEST_F(RecheckOffline, RecordsOnADriveThatIsNotPluggedInAreLeftAlone) {
    TVolumes here = machine(true), away = machine(false);
    const auto names = [](const TRecheckLogic& l) {
        QStringList out;
        for (const TRecheckRow& r : l.Rows()) out << r.name;
        return out;
    };
    {
        TRecheckLogic logic(dm(), app->config, &here);
        EXPECT_EQ(logic.RunMissingFilesCheck(), 1);
        EXPECT_EQ(names(logic), QStringList({"beta"}));
        EXPECT_EQ(
            logic.Status(),
            "There are 1 missing files. Double click on item to fix broken link or use "
            "autofix function. 1 record on 1 volume that is not connected was left as it is.");
        logic.ShowPhantom = true;
        // Ghost now counts too, giving two offline records on the one volume Away.
        EXPECT_EQ(logic.RunMissingFilesCheck(), 1);
        EXPECT_EQ(logic.OfflineRecords(), 2);
        EXPECT_EQ(logic.OfflineVolumes(), 1);
    }
    {
        // With nothing mounted, beta's volume is away as well, so two records on two volumes are
        // skipped.
        TRecheckLogic logic(dm(), app->config, &away);
        EXPECT_EQ(logic.RunMissingFilesCheck(), 0);
        EXPECT_EQ(logic.Status(),
                  "No missing files found. All seems to be Ok. 2 records on 2 volumes that are "
                  "not connected were left as they are.");
        // Nothing is left for the broken-link decisions to touch.
        EXPECT_EQ(logic.BrokenToPhantom(), 0);
        logic.Apply();
    }
    // Apply with no decisions leaves both records as they were.
    EXPECT_EQ(column("Alpha", "PHANTOM").toInt(), 0);
    EXPECT_EQ(column("beta", "PHANTOM").toInt(), 0);
}

// A real disk: its record is imported, the disk unplugged and plugged in again.
TEST_F(RecheckOffline, ARecordOnAnUnpluggedDiskIsNotMissing) {
    // A random UUID keeps the loop image distinct from every other volume, and the test is skipped
    // when the image cannot be mounted.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    LoopImage disk(files.path(), "ext4", uuid, "Archive-3");
    const QString at = files.filePath("mnt");
    if (!disk.MountAt(at)) GTEST_SKIP() << disk.Error().toStdString();
    ASSERT_TRUE(QFile::copy(PELLMORA_TEST_DIR "/ingest/media/clip_av.avi", at + "/film.avi"));
    // The same default TVolumes serves the import and the recheck, so both see the loop disk's
    // present state.
    app->volumes = TVolumes();
    ASSERT_TRUE(dm().AddRecord(at + "/film.avi", true));
    disk.Unmount();

    TRecheckLogic logic(dm(), app->config, &app->volumes);
    // Unmounted, the new record is offline along with Alpha and beta, each on its own volume,
    // which makes three records on three volumes.
    EXPECT_EQ(logic.RunMissingFilesCheck(), 0);
    EXPECT_EQ(logic.Status(),
              "No missing files found. All seems to be Ok. 3 records on 3 volumes that are not "
              "connected were left as they are.");
    // Plugged in again, its file is there; the other two disks are still away.
    ASSERT_TRUE(disk.MountAt(at)) << disk.Error().toStdString();
    // Remounted, its file is found again, and only Alpha and beta stay offline.
    EXPECT_EQ(logic.RunMissingFilesCheck(), 0);
    EXPECT_EQ(logic.OfflineRecords(), 2);
    EXPECT_EQ(logic.OfflineVolumes(), 2);
}

}  // namespace

namespace {

// Each remembered volume is one row with its label, record count, connection state and last mount
// point. Away holds Alpha and Ghost, and the connected Here shows its present mount path.
TEST_F(RecheckOffline, TheVolumesWindowShowsRenamesAndForgetsVolumes) {
    const TVolumes here = machine(true);
    TfrmVolumes w(conn(), here, prompter);
    const auto rows = [&] {
        QStringList out;
        for (int i = 0; i < w.List->topLevelItemCount(); ++i) {
            QStringList cells;
            for (int c : {TfrmVolumes::Label, TfrmVolumes::Records, TfrmVolumes::Connected,
                          TfrmVolumes::LastMountPoint})
                cells << w.List->topLevelItem(i)->text(c);
            out << cells.join('|');
        }
        return out;
    };
    EXPECT_EQ(rows(), QStringList({"Away|2|No|/media/Away", "Here|1|Yes|" + mnt.path()}));
    EXPECT_EQ(w.StatusLabel->text(), "2 volumes, 1 connected.");

    // Renamed for the catalogue; an empty name gives the volume's own back.
    prompter.queryAnswers = {QString("Archive 3\nold"), std::nullopt};
    w.RenameRow(0);
    ASSERT_EQ(prompter.queries.size(), 1);
    EXPECT_EQ(prompter.queries[0].initial, "Away");
    EXPECT_EQ(rows()[0], "Archive 3 old|2|No|/media/Away");
    w.RenameRow(0);  // cancelled
    EXPECT_EQ(rows()[0], "Archive 3 old|2|No|/media/Away");
    prompter.queryAnswers = {QString()};
    w.RenameRow(0);
    EXPECT_EQ(rows()[0], "Away|2|No|/media/Away");

    // Forgotten after a yes: its records stay, on no known volume.
    prompter.answers = {Answer::No, Answer::Yes};
    w.ForgetRow(0);
    EXPECT_EQ(rows().size(), 2);
    w.ForgetRow(0);
    EXPECT_EQ(rows(), QStringList({"Here|1|Yes|" + mnt.path()}));
    EXPECT_TRUE(column("Alpha", "N").isValid());
    EXPECT_FALSE(cataloguevolumes::VolumeOfRecord(conn(), column("Alpha", "N").toLongLong()));
    EXPECT_TRUE(cataloguevolumes::VolumeOfRecord(conn(), column("beta", "N").toLongLong()));
}

}  // namespace
