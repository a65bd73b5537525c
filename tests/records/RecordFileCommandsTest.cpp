/*
 * Tests of the record commands that act on files: renaming, copying and moving them with their
 * records, deleting files with or without their records, and importing dropped URLs. A move into a
 * folder the volume table places on the same volume is done at once, and a line goes into the
 * file-operations log. A move onto another volume is queued as a job on a real TFileOpsList, and
 * the record's path changes only once that job has completed. The cases needing unwritable folders
 * run only as non-root, re-run by ReadOnlyCases under setpriv. The kill case starts this binary
 * again as a child that runs KilledMove.
 */
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <tuple>

#include "fileops/FileOpsList.h"
#include "fileops/FileOpsSupport.h"
#include "fileops/ui/FOListUnit.h"
#include "platform/FileUtils.h"
#include "records/RecordsFixture.h"
#include "support/ScriptedOverwriteAsker.h"

using namespace pellmora;
using pellmora::test::RecordsFixture;

namespace {

// The same real clip as in the other record tests, copied where a case imports real media.
const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

using RecordFiles = RecordsFixture;

// host.renames supplies the new names, in order, for the records that have a disk file; the disc
// record is never offered. a's NAME matched its old file's title, so it follows the new file ("Old
// Name" becomes "New Name"), and the new file name goes in front of ALTNAMES, separated by CR LF.
// b's own title is kept.
TEST_F(RecordFiles, RenamingAFileMovesItAndUpdatesTheRecord) {
    const QString a = addWithFile("Old Name", "Old_Name.avi");
    conn().Execute("UPDATE MAIN_TABLE SET ALTNAMES = 'first.avi' WHERE N = ?", {a});
    const QString b = addWithFile("My own title", "b.avi");
    const QString onDisc = add("Disc", {{"ISON_CD", 1}, {"CD_FILENAME", "/cdrom/x.avi"}});
    host.renames = {files.filePath("New_Name.avi"), files.filePath("c.avi")};
    EXPECT_EQ(commands->RenameFilesOnDisk({a, onDisc, b}), ListUpdate::Refresh);
    EXPECT_EQ(host.renamed, QStringList({files.filePath("Old_Name.avi"), files.filePath("b.avi")}));
    EXPECT_FALSE(QFile::exists(files.filePath("Old_Name.avi")));
    EXPECT_EQ(test::readFile(files.filePath("New_Name.avi")), "video bytes");
    EXPECT_EQ(col(a, "NAME").toString(), "New Name");
    EXPECT_EQ(col(a, "HDD_FULLNAME").toString(), files.filePath("New_Name.avi"));
    EXPECT_EQ(col(a, "ALTNAMES").toString(), "New_Name.avi\r\nfirst.avi");
    EXPECT_EQ(col(b, "NAME").toString(), "My own title");  // not the file's title: kept
    EXPECT_EQ(col(b, "HDD_FULLNAME").toString(), files.filePath("c.avi"));
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// The target is taken, so the rename is refused with an error naming it, and both files and the
// record stay as they were. A cancelled prompt (nullopt) and an unchanged name then do nothing and
// raise no message.
TEST_F(RecordFiles, RenamingNeverOverwritesAnotherFile) {
    const QString a = addWithFile("A", "a.avi");
    test::writeFile(files.filePath("taken.avi"), "someone else's film");
    host.renames = {files.filePath("taken.avi")};
    commands->RenameFilesOnDisk({a});
    EXPECT_EQ(test::readFile(files.filePath("taken.avi")), "someone else's film");
    EXPECT_EQ(test::readFile(files.filePath("a.avi")), "video bytes");
    EXPECT_EQ(col(a, "HDD_FULLNAME").toString(), files.filePath("a.avi"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains("already exists"));
    EXPECT_TRUE(prompter.messages[0].text.contains(files.filePath("taken.avi")));
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
    // Cancelled or unchanged: nothing happens.
    host.renames = {std::nullopt, files.filePath("a.avi")};
    commands->RenameFilesOnDisk({a});
    commands->RenameFilesOnDisk({a});
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(col(a, "HDD_FULLNAME").toString(), files.filePath("a.avi"));
}

// ShowFileOperations and QueueFileJob are replaced by recorders, so the queued jobs can be read
// without any worker. A copy shows the file operations once and queues one job per file, with move
// false and the destination folder plus the file name.
TEST_F(RecordFiles, CopyingQueuesAJobPerFileAndMovingWithinTheVolumeIsAtOnce) {
    const QString a = addWithFile("A", "a.avi");
    const QString b = addWithFile("B", "b.avi");
    ASSERT_TRUE(QDir(files.path()).mkpath("dest"));
    const QString dest = files.filePath("dest");
    QList<std::tuple<bool, QString, QString>> jobs;
    int shown = 0;
    commands->ShowFileOperations = [&] { ++shown; };
    commands->QueueFileJob = [&](bool move, const QString& from, const QString& to) {
        jobs.append({move, from, to});
    };

    // A cancelled folder prompt does nothing.
    EXPECT_EQ(commands->CopyFilesTo({a, b}), ListUpdate::None);
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_EQ(prompter.fileDialogs.last().caption, "Select destination folder...");

    prompter.fileDialogAnswers = {{dest}};
    commands->CopyFilesTo({a, b});
    EXPECT_EQ(shown, 1);
    ASSERT_EQ(jobs.size(), 2);
    EXPECT_EQ(jobs[0], std::make_tuple(false, files.filePath("a.avi"), dest + "/a.avi"));
    EXPECT_EQ(jobs[1], std::make_tuple(false, files.filePath("b.avi"), dest + "/b.avi"));

    // The same volume: the file moves at once and the record follows; never over another file.
    jobs.clear();
    test::writeFile(dest + "/b.avi", "someone else's film");
    prompter.fileDialogAnswers = {{dest}};
    EXPECT_EQ(commands->MoveFilesTo({a, b}), ListUpdate::Refresh);
    EXPECT_TRUE(jobs.isEmpty());
    EXPECT_EQ(test::readFile(dest + "/a.avi"), "video bytes");
    EXPECT_FALSE(QFile::exists(files.filePath("a.avi")));
    EXPECT_EQ(col(a, "HDD_FULLNAME").toString(), dest + "/a.avi");
    EXPECT_EQ(test::readFile(dest + "/b.avi"), "someone else's film");
    EXPECT_EQ(test::readFile(files.filePath("b.avi")), "video bytes");
    EXPECT_EQ(col(b, "HDD_FULLNAME").toString(), files.filePath("b.avi"));
}

// The record refuses the new path, so the file is renamed back: the source holds its bytes again
// and dest has nothing.
TEST_F(RecordFiles, AMoveWithinTheVolumeWhoseRecordCannotBeWrittenPutsTheFileBack) {
    const QString a = addWithFile("A", "a.avi");
    ASSERT_TRUE(QDir(files.path()).mkpath("dest"));
    commands->ShowFileOperations = [] {};
    commands->QueueFileJob = [](bool, const QString&, const QString&) {};
    refuseChanges(a);
    prompter.fileDialogAnswers = {{files.filePath("dest")}};
    commands->MoveFilesTo({a});
    EXPECT_EQ(col(a, "HDD_FULLNAME").toString(), files.filePath("a.avi"));
    EXPECT_EQ(test::readFile(files.filePath("a.avi")), "video bytes");
    EXPECT_FALSE(QFile::exists(files.filePath("dest/a.avi")));
}

// A move within the volume is a rename, never a job; the file-operations log tells it.
TEST_F(RecordFiles, MovesWithinTheVolumeLeaveALineInTheFileOperationsLog) {
    const QString a = addWithFile("A", "a.avi");
    const QString b = addWithFile("B", "b.avi");
    const QString c = addWithFile("C", "c.avi");
    ASSERT_TRUE(QDir(files.path()).mkpath("dest"));
    const QString dest = files.filePath("dest");
    test::writeFile(dest + "/b.avi", "someone else's film");
    commands->ShowFileOperations = [] {};
    commands->QueueFileJob = [](bool, const QString&, const QString&) {};
    test::ScriptedOverwriteAsker asker;
    // The window is given the fixture's config and the scripted overwrite asker.
    auto window = std::make_unique<TfrmFOList>(prompter, app->config, &asker);
    window->LogMemo->clear();  // moves of earlier cases, made without a window

    prompter.fileDialogAnswers = {{dest}};
    commands->MoveFilesTo({a, b});
    const QStringList lines = window->LogMemo->toPlainText().split('\n');
    ASSERT_EQ(lines.size(), 2) << window->LogMemo->toPlainText().toStdString();
    // The hour has one or two digits, so both 9:05:07 and 19:05:07 match.
    const QString time = "^\\d{1,2}:\\d\\d:\\d\\d.*";
    EXPECT_TRUE(QRegularExpression(time).match(lines[0]).hasMatch()) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith("  Moved  " + files.filePath("a.avi") + " -> " + dest + "/a.avi"))
        << lines[0].toStdString();
    // A refused move is logged too, as "Not moved" followed by its reason.
    EXPECT_TRUE(lines[1].endsWith("  Not moved  " + files.filePath("b.avi") + " -> " + dest +
                                  "/b.avi: a file of that name is already there"))
        << lines[1].toStdString();

    // Moved while no window was open: the next window's log has it.
    window.reset();
    // c is moved after the window has been destroyed. The line must be kept outside the window for
    // the later window's log to end with it.
    prompter.fileDialogAnswers = {{dest}};
    commands->MoveFilesTo({c});
    TfrmFOList later(prompter, app->config, &asker);
    EXPECT_TRUE(later.LogMemo->toPlainText().endsWith("  Moved  " + files.filePath("c.avi") +
                                                      " -> " + dest + "/c.avi"))
        << later.LogMemo->toPlainText().toStdString();
    EXPECT_EQ(col(c, "HDD_FULLNAME").toString(), dest + "/c.avi");
}

// Move jobs go to the file-operations list.
void queueOn(TRecordCommands& commands, TFileOpsList& list) {
    commands.ShowFileOperations = [] {};
    commands.QueueFileJob = [&list](bool move, const QString& from, const QString& to) {
        move ? list.QueueMove(from, to) : list.QueueCopy(from, to);
    };
}

// The files of a folder, hidden ones too.
QStringList filesIn(const QString& folder) {
    // Hidden and system entries are included, so a leftover partial file counts even if it is
    // hidden. Sorting by name keeps the comparisons stable.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Moves onto another volume: jobs of a real file-operations list.
struct RecordMoves : RecordsFixture {
    test::ScriptedOverwriteAsker asker;
    std::unique_ptr<TFileOpsList> list;  // goes before the commands
    QString dest;
    // Runs at every change of a job's row: its progress and its end.
    std::function<void(int row)> onRowChanged;

    void SetUp() override {
        RecordsFixture::SetUp();
        dest = files.filePath("other volume");
        QDir().mkpath(dest);
        volumes = test::fakeVolumes({{dest, "ext4"}});
        list = std::make_unique<TFileOpsList>(prompter, asker);
        queueOn(*commands, *list);
        // Every rowChanged goes to whatever onRowChanged holds at that moment, so a case can set
        // or clear it between moves.
        QObject::connect(list.get(), &TFileOpsList::rowChanged, [this](int row) {
            if (onRowChanged) onRowChanged(row);
        });
    }
    // Moves record n's file to folder and waits for the job; the job's status.
    QString moveAndWait(const QString& n, const QString& folder) {
        prompter.fileDialogAnswers = {{folder}};
        commands->MoveFilesTo({n});
        EXPECT_TRUE(test::waitUntil([&] { return !list->HasJobs(); }));
        return list->Rows().isEmpty() ? QString() : list->Rows().last().status;
    }
    QString path(const QString& n) { return col(n, "HDD_FULLNAME").toString(); }
};

// 30,000,000 bytes makes the copy report progress while it runs. Every sample taken while jobs
// remain must still show the source path, and the first one is checked.
TEST_F(RecordMoves, TheRecordFollowsWhenTheFileIsWholeAtItsNewPlace) {
    const QString big = files.filePath("big.avi");
    test::makeFile(big, 30000000);
    const QByteArray content = test::readFile(big);
    const QString n = add("Big", {{"ISON_HDD", 1}, {"HDD_FULLNAME", big}});
    QStringList whileCopying;
    onRowChanged = [&](int) {
        if (list->HasJobs()) whileCopying << path(n);
    };
    EXPECT_EQ(moveAndWait(n, dest), "Done 100%");
    ASSERT_FALSE(whileCopying.isEmpty());
    EXPECT_EQ(whileCopying.first(), big);
    EXPECT_EQ(path(n), dest + "/big.avi");
    EXPECT_FALSE(QFile::exists(big));
    EXPECT_EQ(test::readFile(dest + "/big.avi"), content);
    // Only the moved file is in dest: no partial or temporary file is left.
    EXPECT_EQ(filesIn(dest), QStringList({"big.avi"}));
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messageTexts().join('|').toStdString();
}

// Each case ends a move in a different way. "gone" has no source, and its job fails at the start.
// "taken" finds its name in dest, and the scripted answer 0 makes the job abort before copying.
// "cancelled" cancels its job at the first row change, and Yes has the partial copy deleted.
// "refused" copies fully, but its record refuses the new path. After every case the record, the
// source and dest are all as before.
TEST_F(RecordMoves, AMoveThatDoesNotCompleteLeavesTheRecordAtItsSource) {
    struct Case {
        const char* file;
        qint64 size;  // 0: no file at all
        std::function<void(const QString& n)> arrange;
        QString status;  // how the job's row begins
    };
    const Case cases[] = {
        {"gone.avi", 0, nullptr, "Failed Starting..."},
        {"taken.avi", 11,
         [&](const QString&) {
             test::writeFile(dest + "/taken.avi", "someone else's film");
             asker.answers = {0};
         },
         "Aborted Starting..."},
        {"cancelled.avi", 30000000,
         [&](const QString&) {
             prompter.answers = {Answer::Yes};  // delete the part
             onRowChanged = [&](int row) {
                 if (list->JobOfRow(row)) list->CancelOperation(row);
             };
         },
         "Aborted "},
        {"refused.avi", 11, [&](const QString& n) { refuseChanges(n); }, "Failed 100%"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString source = files.filePath(c.file);
        if (c.size > 0) test::makeFile(source, c.size);
        const QByteArray content = c.size > 0 ? test::readFile(source) : QByteArray();
        const QString n = add(c.file, {{"ISON_HDD", 1}, {"HDD_FULLNAME", source}});
        // arrange runs after the record exists, because refuseChanges needs its number.
        if (c.arrange) c.arrange(n);
        const QStringList before = filesIn(dest);
        EXPECT_TRUE(moveAndWait(n, dest).startsWith(c.status))
            << list->Rows().last().status.toStdString();
        // Cleared so the cancelling hook from the "cancelled" case cannot cancel the next move.
        onRowChanged = nullptr;
        EXPECT_EQ(path(n), source);
        EXPECT_EQ(QFile::exists(source), c.size > 0);
        if (c.size > 0) {
            EXPECT_EQ(test::readFile(source), content);
        }
        EXPECT_EQ(filesIn(dest), before);
    }
    // Across all cases, the file that was already in dest keeps its content.
    EXPECT_EQ(test::readFile(dest + "/taken.avi"), "someone else's film");
}

// A tmpfs of the given size at path, for as long as this object lives.
struct SmallVolume {
    QByteArray path;
    bool mounted = false;
    QString error;
    SmallVolume(const QString& folder, const char* options) : path(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        mounted = ::mount("tmpfs", path.constData(), "tmpfs", 0, options) == 0;
        if (!mounted) error = QString::fromLocal8Bit(std::strerror(errno));
    }
    ~SmallVolume() {
        // MNT_DETACH unmounts lazily, so teardown succeeds even if something still has a file open
        // there.
        if (mounted) ::umount2(path.constData(), MNT_DETACH);
    }
};

// A 3 MiB file goes to a 1 MiB tmpfs. With free space known, the job aborts before copying and
// reports "no room". With FreeSpace forced to -1 (unknown), the copy starts, runs out of space and
// fails with ENOSPC's text. Both cases leave the record, the source and the tmpfs unchanged.
TEST_F(RecordMoves, AMoveOntoAVolumeTooSmallLeavesTheRecordAtItsSource) {
    const QString small = files.filePath("small");
    SmallVolume volume(small, "size=1m");
    if (!volume.mounted)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << volume.error.toStdString();
    // volumes is replaced with one built from the mount table, so the tmpfs counts as a volume of
    // its own.
    volumes = TVolumes();  // the real mount table, with the tmpfs in it
    const QString big = files.filePath("big.avi");
    test::makeFile(big, 3 * 1024 * 1024);
    const QByteArray content = test::readFile(big);
    const QString n = add("Big", {{"ISON_HDD", 1}, {"HDD_FULLNAME", big}});
    struct Case {
        bool freeSpaceKnown;
        QString status;   // how the job's row begins
        QString message;  // a part of the worker's message
    };
    const Case cases[] = {
        {true, "Aborted Starting...", "There is no room to copy file \"" + big + "\""},
        // The volume fills up during the copy.
        {false, "Failed ", QString::fromLocal8Bit(std::strerror(ENOSPC))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.freeSpaceKnown);
        // The replacement stays on the list; it is set only before the second case, which comes
        // last.
        if (!c.freeSpaceKnown) list->FreeSpace = [](const QString&) { return qint64(-1); };
        EXPECT_TRUE(moveAndWait(n, small).startsWith(c.status))
            << list->Rows().last().status.toStdString();
        ASSERT_FALSE(prompter.messages.isEmpty());
        EXPECT_TRUE(prompter.messages.last().text.contains(c.message))
            << prompter.messages.last().text.toStdString();
        EXPECT_EQ(path(n), big);
        EXPECT_EQ(test::readFile(big), content);
        EXPECT_EQ(filesIn(small), QStringList());
    }
}

// A child process moves the file and blocks at the copy's first progress report until it is
// killed. The record and the source survive, and exactly one leftover whose name isLeftoverName
// accepts for big.avi remains in dest.
TEST_F(RecordMoves, AMoveKilledDuringItsCopyLeavesTheRecordAtItsSource) {
    const QString big = files.filePath("big.avi");
    test::makeFile(big, 30000000);
    const QByteArray content = test::readFile(big);
    const QString n = add("Big", {{"ISON_HDD", 1}, {"HDD_FULLNAME", big}});
    // The child's own temporary folders go with ours: it never removes them.
    const QString childTemp = program.path("child");
    QDir().mkpath(childTemp);
    QByteArray out;
    // The child receives the catalogue, the files folder, the record and its temporary folder
    // through its environment, and "copying" is the line it prints once it is mid-copy.
    ASSERT_TRUE(test::killChildAtLine("KilledMove.WaitsMidCopyUntilKilled",
                                      {{"PELLMORA_CHILD_CATALOGUE", program.path("Films.pmc")},
                                       {"PELLMORA_CHILD_FILES", files.path()},
                                       {"PELLMORA_CHILD_RECORD", n},
                                       {"TMPDIR", childTemp}},
                                      "copying", &out))
        << out.constData();
    EXPECT_EQ(path(n), big);
    EXPECT_EQ(test::readFile(big), content);
    const QStringList left = filesIn(dest);
    ASSERT_EQ(left.size(), 1) << left.join(' ').toStdString();
    EXPECT_TRUE(isLeftoverName(left[0], "big.avi")) << left[0].toStdString();

    // The same move again finishes and sweeps what the killed one left.
    EXPECT_EQ(moveAndWait(n, dest), "Done 100%");
    EXPECT_EQ(path(n), dest + "/big.avi");
    EXPECT_EQ(test::readFile(dest + "/big.avi"), content);
    EXPECT_EQ(filesIn(dest), QStringList({"big.avi"}));
}

// The child of the kill test: it moves the record's file as the test above does
// and waits at the copy's first progress report until it is killed.
struct KilledMove : test::CatalogueFixture {
    // Skips unless the parent set PELLMORA_CHILD_CATALOGUE, then opens that catalogue in place of
    // a fresh one.
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("PELLMORA_CHILD_CATALOGUE"))
            GTEST_SKIP()
                << "started by RecordMoves.AMoveKilledDuringItsCopyLeavesTheRecordAtItsSource";
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(qEnvironmentVariable("PELLMORA_CHILD_CATALOGUE")));
    }
};

// Builds its own commands and list over the same fake ext4 volume. At the first row change it
// prints "copying" and flushes stdout so the line is not held in a buffer. The endless pause loop
// keeps it there whatever signals arrive.
TEST_F(KilledMove, WaitsMidCopyUntilKilled) {
    const QString dest = qEnvironmentVariable("PELLMORA_CHILD_FILES") + "/other volume";
    const TVolumes volumes = test::fakeVolumes({{dest, "ext4"}});
    test::ScriptedRecordHost host;
    TRecordCommands commands(dm(), prompter, sourceDialogs, volumes, host, program.path());
    test::ScriptedOverwriteAsker asker;
    TFileOpsList list(prompter, asker);
    queueOn(commands, list);
    QObject::connect(&list, &TFileOpsList::rowChanged, [] {
        std::printf("copying\n");
        std::fflush(stdout);
        for (;;) ::pause();
    });
    prompter.fileDialogAnswers = {{dest}};
    commands.MoveFilesTo({qEnvironmentVariable("PELLMORA_CHILD_RECORD")});
    test::waitUntil([&] { return !list.HasJobs(); });
    // Reached only if the move ended before the child was killed.
    ADD_FAILURE() << "the move ended before it was killed";
}

// No keeps all files and records. Yes removes a's file and record and the record whose file was
// already gone. The disc record and its file remain. Two questions are asked in total.
TEST_F(RecordFiles, DeletingFilesAndRecordsRemovesOnlyRecordsWhoseFileIsGone) {
    const QString a = addWithFile("A", "a.avi");
    const QString vanished = add("V", {{"ISON_HDD", 1}, {"HDD_FULLNAME", files.filePath("v.avi")}});
    const QString onDisc = add("Disc", {{"ISON_CD", 1}, {"CD_FILENAME", files.filePath("d.avi")}});
    test::writeFile(files.filePath("d.avi"), "disc file");
    prompter.answers = {Answer::No};
    commands->DeleteFilesAndRecords({a, vanished, onDisc});
    EXPECT_TRUE(QFile::exists(files.filePath("a.avi")));
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(prompter.messages[0].text,
              "Are you sure you want comletely remove files and records?");
    EXPECT_EQ(prompter.messages[0].caption, "Question...");
    prompter.answers = {Answer::Yes};
    commands->DeleteFilesAndRecords({a, vanished, onDisc});
    EXPECT_FALSE(QFile::exists(files.filePath("a.avi")));
    EXPECT_FALSE(exists(a));
    EXPECT_FALSE(exists(vanished));
    EXPECT_TRUE(exists(onDisc));
    EXPECT_TRUE(QFile::exists(files.filePath("d.avi")));
    EXPECT_EQ(prompter.messages.size(), 2);
}

// Only the disk record loses its file and becomes PHANTOM. The disc record is not written at all,
// and its LU_DATE stays null.
TEST_F(RecordFiles, DeletingFilesKeepsPhantomRecords) {
    const QString a = addWithFile("A", "a.avi");
    const QString onDisc = add("Disc", {{"ISON_CD", 1}, {"CD_FILENAME", files.filePath("d.avi")}});
    prompter.answers = {Answer::Yes};
    commands->DeleteFilesKeepPhantom({a, onDisc});
    EXPECT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              "Are you sure you want comletely remove files and make records PHANTOM?");
    EXPECT_FALSE(QFile::exists(files.filePath("a.avi")));
    EXPECT_EQ(col(a, "PHANTOM").toInt(), 1);
    EXPECT_EQ(col(onDisc, "PHANTOM").toInt(), 0);
    EXPECT_EQ(col(onDisc, "LU_DATE"), QVariant());
}

// mkfifo creates a named pipe, which is not a regular file. One and Two are imported without the
// editor, with names taken from their files, and the earlier record loses its LAST_IMPORTED mark.
// The web URL, the pipe and the missing file appear together in a single report.
TEST_F(RecordFiles, DroppedFilesAreImportedAndWhatIsNotAFileIsReportedAndSkipped) {
    ASSERT_TRUE(QFile::copy(kClip, files.filePath("One.avi")));
    ASSERT_TRUE(QFile::copy(kClip, files.filePath("Two.avi")));
    ASSERT_EQ(mkfifo(files.filePath("pipe").toLocal8Bit().constData(), 0600), 0);
    const QString old = add("Earlier", {{"LAST_IMPORTED", 1}});
    const QList<QUrl> urls = {QUrl::fromLocalFile(files.filePath("One.avi")),
                              QUrl("https://example.com/film.avi"),
                              QUrl::fromLocalFile(files.filePath("pipe")),
                              QUrl::fromLocalFile(files.filePath("missing.avi")),
                              QUrl::fromLocalFile(files.filePath("Two.avi"))};
    EXPECT_EQ(commands->DropUrls(urls), ListUpdate::ShowLastImported);
    EXPECT_EQ(editor.edits.size(), 0);  // silent
    QStringList imported;
    TDbCursor c(conn(), "SELECT NAME FROM MAIN_TABLE WHERE LAST_IMPORTED <> 0 ORDER BY N");
    while (c.Next()) imported << c.Text(0);
    EXPECT_EQ(imported, QStringList({"One", "Two"}));
    EXPECT_EQ(col(old, "LAST_IMPORTED").toInt(), 0);
    ASSERT_EQ(prompter.messages.size(), 1);
    const QString report = prompter.messages[0].text;
    EXPECT_TRUE(report.contains("https://example.com/film.avi"));
    EXPECT_TRUE(report.contains(files.filePath("pipe")));
    EXPECT_TRUE(report.contains(files.filePath("missing.avi")));
    EXPECT_FALSE(report.contains("One.avi"));
}

// A dropped folder goes to the host's folder scan and makes the result Refresh, while the file
// dropped beside it is still imported.
TEST_F(RecordFiles, ADroppedFolderOpensTheFolderScanAndLeavesTheLastImportFilterOff) {
    ASSERT_TRUE(QFile::copy(kClip, files.filePath("One.avi")));
    QDir(files.path()).mkpath("sub");
    EXPECT_EQ(commands->DropUrls({QUrl::fromLocalFile(files.filePath("sub")),
                                  QUrl::fromLocalFile(files.filePath("One.avi"))}),
              ListUpdate::Refresh);
    EXPECT_EQ(host.folderScans, QStringList({files.filePath("sub")}));
    EXPECT_EQ(count(), 1);
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// FillRecordFromFile is forced to fail. The first file stops the drop with one message, and no
// record is kept.
TEST_F(RecordFiles, AFileThatCannotBeImportedStopsTheDrop) {
    test::writeFile(files.filePath("a.avi"), "x");
    test::writeFile(files.filePath("b.avi"), "x");
    dm().FillRecordFromFile = [](TMainDataModule&, const QString&) { return false; };
    commands->DropUrls({QUrl::fromLocalFile(files.filePath("a.avi")),
                        QUrl::fromLocalFile(files.filePath("b.avi"))});
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "Operation failed.\r Importing process stopped.");
    EXPECT_EQ(count(), 0);
}

// Nothing is read-only for root: these cases run in a child process that drops root.
struct ReadOnlyFiles : RecordsFixture {
    // Under root every permission check passes, so these cases skip and ReadOnlyCases re-runs them
    // as another user.
    void SetUp() override {
        if (geteuid() == 0) GTEST_SKIP() << "run without root by ReadOnlyCases.InAChildWithoutRoot";
        RecordsFixture::SetUp();
        QDir(files.path()).mkpath("locked");
    }
    void lock(bool locked) {
        QFile::setPermissions(files.filePath("locked"),
                              locked ? QFile::ReadOwner | QFile::ExeOwner
                                     : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Write permission is restored so the locked folder can be removed after the case.
    void TearDown() override {
        if (geteuid() != 0) lock(false);
    }
};

TEST_F(ReadOnlyFiles, DeletingKeepsTheRecordOfAFileThatCannotBeDeleted) {
    const QString inLocked = addWithFile("L", "locked/l.avi");
    const QString readOnly = addWithFile("R", "r.avi");
    QFile::setPermissions(files.filePath("r.avi"), QFile::ReadOwner);
    lock(true);
    prompter.answers = {Answer::Yes};
    commands->DeleteFilesAndRecords({inLocked, readOnly});
    EXPECT_TRUE(exists(inLocked));
    EXPECT_EQ(test::readFile(files.filePath("locked/l.avi")), "video bytes");
    EXPECT_FALSE(exists(readOnly));
    EXPECT_FALSE(QFile::exists(files.filePath("r.avi")));
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_TRUE(prompter.messages[1].text.contains(files.filePath("locked/l.avi")));
}

// The file in the locked folder survives, so its record stays non-phantom, while the other becomes
// PHANTOM. One message reports the skipped records.
TEST_F(ReadOnlyFiles, APhantomNeedsItsFileGone) {
    const QString inLocked = addWithFile("L", "locked/l.avi");
    const QString other = addWithFile("O", "o.avi");
    lock(true);
    prompter.answers = {Answer::Yes};
    commands->DeleteFilesKeepPhantom({inLocked, other});
    EXPECT_EQ(col(inLocked, "PHANTOM").toInt(), 0);
    EXPECT_TRUE(QFile::exists(files.filePath("locked/l.avi")));
    EXPECT_EQ(col(other, "PHANTOM").toInt(), 1);
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages[1].text, "Some records can't be PHANTOM, that records skipped.");
    EXPECT_EQ(prompter.messages[1].caption, "Error...");
}

// The rename fails because the folder cannot be written. The record keeps its path, and one
// message says why.
TEST_F(ReadOnlyFiles, RenamingInAReadOnlyFolderFailsWithAMessage) {
    const QString n = addWithFile("L", "locked/l.avi");
    lock(true);
    host.renames = {files.filePath("locked/m.avi")};
    commands->RenameFilesOnDisk({n});
    EXPECT_EQ(col(n, "HDD_FULLNAME").toString(), files.filePath("locked/l.avi"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("The file cannot be renamed:"));
}

// With no permissions the folder cannot be read. It is reported by path and never scanned.
TEST_F(ReadOnlyFiles, AFolderWithoutPermissionIsReportedWhenDropped) {
    QFile::setPermissions(files.filePath("locked"), QFile::Permissions());
    commands->DropUrls({QUrl::fromLocalFile(files.filePath("locked"))});
    EXPECT_TRUE(host.folderScans.isEmpty());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(files.filePath("locked")));
}

// As root, this binary is run again through setpriv as uid and gid 65534 with no supplementary
// groups, filtered to ReadOnlyFiles. The child has up to 120 s, must exit with 0, and must report
// all four ReadOnlyFiles tests as passed.
TEST(ReadOnlyCases, InAChildWithoutRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "not root: the cases run directly";
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start("setpriv",
                {"--reuid=65534", "--regid=65534", "--clear-groups",
                 QCoreApplication::applicationFilePath(), "--gtest_filter=ReadOnlyFiles.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QByteArray out = child.readAll();
    EXPECT_EQ(child.exitCode(), 0) << out.constData();
    EXPECT_TRUE(out.contains("[  PASSED  ] 4 tests")) << out.constData();
}

}  // namespace
