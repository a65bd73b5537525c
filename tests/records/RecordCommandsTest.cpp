/*
 * Tests of TRecordCommands against a catalogue that RecordsFixture provides. Each case adds
 * records with add or addWithFile, calls one command and then checks three things: columns through
 * col, whether records still exist, and what the scripted prompter, host, editor and source
 * dialogs recorded. Answers are queued on the prompter before a command runs, and each prompt
 * takes the next one. Many cases pass a record number that was never added, or refuse writes to
 * one record, to show which records a command touches and whether a failure skips that record or
 * stops the command.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include "records/RecordsFixture.h"

using namespace pellmora;
using pellmora::test::RecordsFixture;

namespace {

// A real AVI with audio and video from the test data folder. Cases copy it into the files folder
// wherever a command has to read actual media.
const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

using RecordCommands = RecordsFixture;

// Every record starts with the same old LU_DATE, so a stamped record can be told apart from one
// the commands left alone. "999" was never added, and it must neither break SetRating nor raise a
// message.
TEST_F(RecordCommands, RatingGenreAndCategoryReachEverySelectedRecordAndStampTheirDates) {
    const QString a = add("A", {{"LU_DATE", "2000-01-01 00:00:00"}});
    const QString b = add("B", {{"LU_DATE", "2000-01-01 00:00:00"}});
    const QString untouched = add("C", {{"LU_DATE", "2000-01-01 00:00:00"}});
    EXPECT_EQ(commands->SetRating({a, b, "999"}, 4), ListUpdate::Refresh);
    EXPECT_EQ(commands->SetGenre({a, b}, 24), ListUpdate::Refresh);
    EXPECT_EQ(commands->SetCategory({a, b}, "Family"), ListUpdate::Refresh);
    for (const QString& n : {a, b}) {
        EXPECT_EQ(col(n, "RATING").toInt(), 4);
        EXPECT_EQ(col(n, "GENRE_ID").toInt(), 24);
        EXPECT_EQ(col(n, "CATEGORY").toString(), "Family");
        // Only inequality is checked, because the new stamp depends on when the test runs.
        EXPECT_NE(col(n, "LU_DATE").toString(), "2000-01-01 00:00:00");
    }
    // C was not in any selection, so its rating stays at the default 0 and its date keeps the old
    // value.
    EXPECT_EQ(col(untouched, "RATING").toInt(), 0);
    EXPECT_EQ(col(untouched, "LU_DATE").toString(), "2000-01-01 00:00:00");
    // An empty category is written as is, which clears the column; it is not treated as "no
    // change".
    commands->SetCategory({a}, "");
    EXPECT_EQ(col(a, "CATEGORY").toString(), "");
    // None of the three commands prompts, not even for the unknown number.
    EXPECT_TRUE(prompter.messages.isEmpty());
}

// refuseChanges(b) makes the database reject writes to b.
TEST_F(RecordCommands, ARecordThatCannotBeWrittenIsSkippedAndTheRestAreWritten) {
    const QString a = add("A"), b = add("B"), c = add("C");
    refuseChanges(b);
    // The failure on b must not end the loop: a before it and c after it both get rating 3.
    commands->SetRating({a, b, c}, 3);
    EXPECT_EQ(col(a, "RATING").toInt(), 3);
    EXPECT_EQ(col(b, "RATING").toInt(), 0);
    EXPECT_EQ(col(c, "RATING").toInt(), 3);
    // The command left no transaction open.
    conn().Execute("BEGIN");
    // If the command had left a transaction open, the BEGIN above would fail instead of opening
    // one that this COMMIT closes.
    conn().Execute("COMMIT");
}

// Forty records, so the 20th post lands in the middle of one SetRating call.
TEST_F(RecordCommands, AKillDuringACommandOverManyRecordsLeavesNoneOfItsChanges) {
    QStringList numbers;
    for (int i = 0; i < 40; ++i) numbers << add(QString("R%1").arg(i));
    // The child inherits the fixture and its open connection and runs the command. The parent only
    // waits and then inspects the database file.
    const pid_t child = fork();
    if (child == 0) {
        int posts = 0;
        dm().MainTable.BeforePost = [&posts](TDbTable&) {
            // _exit ends the child at once, with no destructors, no rollback and no commit, much
            // as a kill would. Exit status 0 tells the parent that the hook was actually reached.
            if (++posts == 20) _exit(0);
        };
        commands->SetRating(numbers, 5);
        // Reached only if all 40 records were written without reaching 20 posts. Status 1 then
        // fails the check on the exit status.
        _exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // Reopening makes the parent read what is on disk. A count of 0 shows that the 19 earlier
    // posts were never committed, so the batch must be a single transaction.
    conn().Close();
    conn().Open();
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE RATING <> 0").toInt(), 0);
}

// R1 is refused. R0 is deleted, the command stops at R1, and R2 to R4 survive even though they
// could be deleted. The call still returns Refresh because R0 is gone.
TEST_F(RecordCommands, DeletingStopsAtTheFirstRecordThatCannotBeDeleted) {
    QStringList numbers;
    for (int i = 0; i < 5; ++i) numbers << add(QString("R%1").arg(i));
    refuseChanges(numbers[1]);
    prompter.answers = {Answer::Yes};
    EXPECT_EQ(commands->DeleteRecords(numbers), ListUpdate::Refresh);
    // Exactly two messages: the confirmation question, then the error shown after the stop.
    ASSERT_EQ(prompter.messages.size(), 2);
    EXPECT_EQ(prompter.messages[0].text, "Are you sure you want remove this item(s)?");
    EXPECT_EQ(prompter.messages[0].caption, "Question");
    EXPECT_EQ(prompter.messages[0].buttons, MsgButtons::YesNo);
    // The expected text contains a bare "\r" and must match exactly.
    EXPECT_EQ(prompter.messages[1].text, "Delete operation failed.\rNot all items were deleted.");
    EXPECT_EQ(prompter.messages[1].icon, MsgIcon::Error);
    EXPECT_FALSE(exists(numbers[0]));
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(exists(numbers[i])) << i;
}

// Each call asks once. The first call gets No and keeps both records; the second gets Yes and
// deletes both, so two questions appear in total.
TEST_F(RecordCommands, DeletingAsksFirstAndNoKeepsEverything) {
    const QString a = add("A"), b = add("B");
    prompter.answers = {Answer::No};
    commands->DeleteRecords({a, b});
    EXPECT_TRUE(exists(a) && exists(b));
    prompter.answers = {Answer::Yes};
    commands->DeleteRecords({a, b});
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(prompter.messages.size(), 2);
}

// Each case queues what the input dialog returns. An empty text returns false and keeps
// everything. nullopt returns true but changes neither the caption nor NAME. A new text returns
// true, writes NAME and updates caption in place.
TEST_F(RecordCommands, RenameWritesTheTitleAndKeepsItForAnEmptyText) {
    const QString a = add("Old title");
    struct Case {
        std::optional<QString> typed;
        bool ok;
        const char* caption;
        const char* stored;
    };
    for (const Case& c : {Case{QString(""), false, "Old title", "Old title"},
                          Case{std::nullopt, true, "Old title", "Old title"},
                          Case{QString("New title"), true, "New title", "New title"}}) {
        prompter.queryAnswers = {c.typed};
        // caption is an in/out argument, so it is reset before each case; a successful rename
        // overwrites it.
        QString caption = "Old title";
        EXPECT_EQ(commands->Rename(a, caption), c.ok);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(col(a, "NAME").toString(), c.stored);
    }
    // The query offers the old title as its initial text.
    EXPECT_EQ(prompter.queries.last().caption, "Rename...");
    EXPECT_EQ(prompter.queries.last().prompt, "Edit item caption:");
    EXPECT_EQ(prompter.queries.last().initial, "Old title");
    prompter.queryAnswers = {QString("x")};
    QString caption = "gone";
    // An unknown record number returns false and leaves caption untouched, even with an answer
    // queued.
    EXPECT_FALSE(commands->Rename("999", caption));
    EXPECT_EQ(caption, "gone");
}

// The genre table is refilled with names in mixed case. The expected order puts the entry with id
// 0 first and sorts the rest by name.
TEST_F(RecordCommands, GenreMenuSortsByNameWithTheNoGenreEntryFirst) {
    conn().Execute("DELETE FROM GENRE_TABLE");
    for (const auto& g : {std::pair{0, "(none)"}, {1, "drama"}, {2, "Action"}, {3, "comedy"}})
        conn().Execute("INSERT INTO GENRE_TABLE (N_GENRE, GENRE_STR) VALUES (?, ?)",
                       {g.first, g.second});
    const QList<TGenreEntry> entries = commands->GenreEntries();
    ASSERT_EQ(entries.size(), 4);
    // A TGenreEntry pairs a name (first) with its id.
    EXPECT_EQ(entries[0], TGenreEntry("(none)", 0));
    EXPECT_EQ(entries[1].first, "Action");
    EXPECT_EQ(entries[2].first, "comedy");
    EXPECT_EQ(entries[3].first, "drama");
    const QString a = add("A", {{"GENRE_ID", 3}, {"RATING", 2}});
    EXPECT_EQ(commands->GenreOf(a), 3);
    EXPECT_EQ(commands->RatingOf(a), 2);
    // An unknown record gives -1, which differs from the 0 of an unrated record.
    EXPECT_EQ(commands->RatingOf("999"), -1);
}

TEST_F(RecordCommands, DefineNewCategoryAsksForAName) {
    prompter.queryAnswers = {QString("Travel")};
    QString category = "x";
    // The answer replaces category, and the query starts with an empty text.
    ASSERT_TRUE(commands->AskNewCategory(category));
    EXPECT_EQ(category, "Travel");
    EXPECT_EQ(prompter.queries.last().caption, "Define category...");
    EXPECT_EQ(prompter.queries.last().prompt, "Category name:");
    EXPECT_EQ(prompter.queries.last().initial, "");
    // The one queued answer is used up, and this call returns false.
    EXPECT_FALSE(commands->AskNewCategory(category));
}

// One record per location. Only the existing disk file, the LAN file and the disc file (after its
// prompt) are opened. The missing disk file raises a single warning. The FTP-only record and the
// unknown number open nothing and show nothing.
TEST_F(RecordCommands, OpenUsesTheFirstLocationThatIsSet) {
    const QString onDisk = addWithFile("A", "a.avi");
    const QString missing = files.filePath("gone.avi");
    const QString gone = add("B", {{"ISON_HDD", 1}, {"HDD_FULLNAME", missing}});
    const QString lan = files.filePath("lan.avi");
    test::writeFile(lan, "x");
    const QString onLan = add("C", {{"ISON_LOCALNET", 1}, {"LOCALNET_URL", lan}});
    const QString ftpOnly = add("D", {{"ISON_FTP", 1}, {"FTP_URL", "ftp://h/f.avi"}});
    // The disc record names the LAN file, so the path exists once the insert-disc prompt has been
    // shown.
    const QString onDisc = add("E", {{"ISON_CD", 1}, {"CD_FILENAME", lan}});

    commands->Open(onDisk);
    commands->Open(gone);
    commands->Open(onLan);
    commands->Open(ftpOnly);
    commands->Open(onDisc);
    commands->Open("999");
    EXPECT_EQ(host.opened, QStringList({files.filePath("a.avi"), lan, lan}));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "File not found:\n\r" + missing);
    EXPECT_EQ(prompter.messages[0].caption, "Caution...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);
    // The prompt text is compared exactly, including its CR LF.
    EXPECT_EQ(sourceDialogs.discPrompts, QStringList({"Plaese insert CD with \r\n" + lan}));
}

// The first call runs without the external tool: the command shows a plain-text report from the
// MediaInfo library, under a caption and heading that name the file. The second call runs with a
// fake tool, a shell script that writes its arguments, each followed by '|', to args.txt.
TEST_F(RecordCommands, CodecInformationRunsTheToolBesideTheProgramOrShowsOurOwnReport) {
    const QString clip = files.filePath("clip.avi");
    ASSERT_TRUE(QFile::copy(kClip, clip));
    const QString n = add("Clip", {{"ISON_HDD", 1}, {"HDD_FULLNAME", clip}});

    // Without it, the report keeps its sections and lines, under a caption that names the file.
    commands->CodecInformation(n);
    ASSERT_EQ(prompter.texts.size(), 1);
    EXPECT_TRUE(prompter.htmlTexts.isEmpty());
    EXPECT_EQ(prompter.texts[0].caption, "Codec information - clip.avi");
    EXPECT_EQ(prompter.texts[0].heading,
              "Technical information of " + clip + ", as read by the MediaInfo library:");
    // Splitting on an optional CR before LF keeps the check valid whichever line break the report
    // uses.
    const QStringList lines = prompter.texts[0].text.split(QRegularExpression("\r?\n"));
    EXPECT_GT(lines.size(), 10) << prompter.texts[0].text.toStdString();
    EXPECT_EQ(lines.first().trimmed(), "General");
    EXPECT_TRUE(lines.contains("Video")) << prompter.texts[0].text.toStdString();
    EXPECT_TRUE(lines.contains("")) << "sections are set apart by an empty line";
    // The key is padded with spaces before the colon, so the pattern allows any number of them.
    EXPECT_TRUE(prompter.texts[0].text.contains(QRegularExpression("Format +: AVI")));

    // With the tool present, it gets the path as its one argument.
    QDir(program.path()).mkpath("GSpot");
    const QString out = files.filePath("args.txt");
    test::writeFile(commands->CodecToolPath(),
                    ("#!/bin/sh\nprintf '%s|' \"$@\" > '" + out + "'\n").toUtf8());
    // Owner read and execute only, just enough for the script to run as the tool.
    QFile::setPermissions(commands->CodecToolPath(), QFile::ReadOwner | QFile::ExeOwner);
    commands->CodecInformation(n);
    // The tool may still be running when CodecInformation returns, so the test polls up to 100 ×
    // 20 ms = 2 s until args.txt has content.
    for (int i = 0; i < 100 && !QFileInfo(out).size(); ++i) usleep(20000);
    EXPECT_EQ(test::readFile(out), (clip + "|").toUtf8());
    // Still one text: the call that used the tool showed no report.
    EXPECT_EQ(prompter.texts.size(), 1);
}

// A relative name that begins with a dash is never read as an option.
TEST_F(RecordCommands, ARelativeNameWithALeadingDashReachesProgramsAsAnAbsolutePath) {
    const QString name = "-rf --help.avi";
    ASSERT_TRUE(QFile::copy(kClip, files.filePath(name)));
    const QString n = add("Dash", {{"ISON_HDD", 1}, {"HDD_FULLNAME", name}});
    QDir(program.path()).mkpath("GSpot");
    const QString out = files.filePath("args.txt");
    test::writeFile(commands->CodecToolPath(),
                    ("#!/bin/sh\nprintf '%s|' \"$@\" > '" + out + "'\n").toUtf8());
    QFile::setPermissions(commands->CodecToolPath(), QFile::ReadOwner | QFile::ExeOwner);

    // The working directory is switched to the files folder so that the relative HDD_FULLNAME
    // resolves to the copied clip. absolute is that same path, made absolute.
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(files.path()));
    const QString absolute = QDir::current().absoluteFilePath(name);
    commands->Open(n);
    commands->CodecInformation(n);
    // The old directory is restored before any check, so a failing expectation cannot leave the
    // process elsewhere.
    QDir::setCurrent(before);
    for (int i = 0; i < 100 && !QFileInfo(out).size(); ++i) usleep(20000);
    // Both the opener and the tool receive ".../-rf --help.avi", which begins with '/', so neither
    // can read it as options.
    EXPECT_EQ(host.opened, QStringList({absolute}));
    EXPECT_EQ(test::readFile(out), (absolute + "|").toUtf8());
}

// The captions are joined with CR LF and get no trailing break. An empty list leaves the clipboard
// as it was.
TEST_F(RecordCommands, CopyTitlesJoinsTheCaptionsByLineBreaks) {
    commands->CopyTitles({"One", "Two", "Three"});
    EXPECT_EQ(prompter.clipboard, "One\r\nTwo\r\nThree");
    prompter.clipboard = "kept";
    commands->CopyTitles({});
    EXPECT_EQ(prompter.clipboard, "kept");
}

// The first answer is the folder itself: it is refused with a warning, and the call returns None.
// The second is the clip, which is imported through the editor. Its NAME is the file name with the
// underscore turned into a space and the extension dropped, so My_Holiday.avi becomes "My
// Holiday".
TEST_F(RecordCommands, ImportFileAddsTheChosenFileThroughTheEditDialog) {
    const QString clip = files.filePath("My_Holiday.avi");
    ASSERT_TRUE(QFile::copy(kClip, clip));
    const QString old = add("Earlier", {{"LAST_IMPORTED", 1}});
    editor.onEdit = [](TMainDataModule&, const EditRecordsRequest&) { return true; };
    prompter.fileAnswers = {files.path(), clip};
    EXPECT_EQ(commands->ImportFile(), ListUpdate::None);
    EXPECT_EQ(prompter.messages.last().text, "Use \"Import folder content\" command instead.");
    EXPECT_EQ(prompter.messages.last().icon, MsgIcon::Warning);
    EXPECT_EQ(commands->ImportFile(), ListUpdate::ShowLastImported);
    EXPECT_EQ(commands->LastImportFolder, files.path());
    EXPECT_EQ(editor.edits.size(), 1);
    EXPECT_EQ(conn().ScalarValue("SELECT NAME FROM MAIN_TABLE WHERE LAST_IMPORTED <> 0"),
              "My Holiday");
    // Earlier imports lose their LAST_IMPORTED mark, so ShowLastImported lists only the new
    // record.
    EXPECT_EQ(col(old, "LAST_IMPORTED").toInt(), 0);
    EXPECT_EQ(commands->ImportFile(), ListUpdate::None);  // nothing chosen
}

// addActions gives the host's choice for each call in turn: blank, folder, disc, aliases, and -1
// for nothing chosen. The blank record reaches the editor as "untitled movie" and is cancelled
// there. The folder choice starts one scan with an empty path, the disc choice shows a message,
// the aliases choice runs one check, and -1 does nothing.
TEST_F(RecordCommands, AddOffersItsFiveActions) {
    host.addActions = {aaBlank, aaFolder, aaCompactDisk, aaAliases, -1};
    editor.onEdit = [](TMainDataModule& m, const EditRecordsRequest&) {
        EXPECT_EQ(m.MainTable.FieldByName("NAME").AsString(), "untitled movie");
        return false;
    };
    EXPECT_EQ(commands->Add(), ListUpdate::ShowLastImported);
    EXPECT_EQ(count(), 0);  // the blank record was cancelled
    EXPECT_EQ(commands->Add(), ListUpdate::None);
    EXPECT_EQ(host.folderScans, QStringList({QString()}));
    EXPECT_EQ(commands->Add(), ListUpdate::None);
    EXPECT_EQ(prompter.messages.last().text, "not implemented yet, see future versions");
    EXPECT_EQ(commands->Add(), ListUpdate::None);
    EXPECT_EQ(host.aliasChecks, 1);
    EXPECT_EQ(commands->Add(), ListUpdate::None);
}

// An empty selection returns None without opening the editor. One record opens a single edit. Two
// records open one edit marked several, with (NAME, N) entries in the order they were given. An
// unknown number raises "Operation failed.".
TEST_F(RecordCommands, EditOpensOneOrSeveralRecords) {
    const QString a = add("A"), b = add("B");
    EXPECT_EQ(commands->Edit({}), ListUpdate::None);
    commands->Edit({a});
    commands->Edit({b, a});
    ASSERT_EQ(editor.edits.size(), 2);
    EXPECT_FALSE(editor.edits[0].several);
    EXPECT_TRUE(editor.edits[1].several);
    EXPECT_EQ(editor.edits[1].entries, (QList<QPair<QString, QString>>{{"B", b}, {"A", a}}));
    EXPECT_TRUE(prompter.messages.isEmpty());
    commands->Edit({"999"});
    EXPECT_EQ(prompter.messages.last().text, "Operation failed.");
}

}  // namespace
