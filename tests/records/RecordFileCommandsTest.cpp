#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include "records/RecordsFixture.h"

using namespace pellmora;
using pellmora::test::RecordsFixture;

namespace {

const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";

using RecordFiles = RecordsFixture;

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

TEST_F(ReadOnlyFiles, RenamingInAReadOnlyFolderFailsWithAMessage) {
    const QString n = addWithFile("L", "locked/l.avi");
    lock(true);
    host.renames = {files.filePath("locked/m.avi")};
    commands->RenameFilesOnDisk({n});
    EXPECT_EQ(col(n, "HDD_FULLNAME").toString(), files.filePath("locked/l.avi"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("The file cannot be renamed:"));
}

TEST_F(ReadOnlyFiles, AFolderWithoutPermissionIsReportedWhenDropped) {
    QFile::setPermissions(files.filePath("locked"), QFile::Permissions());
    commands->DropUrls({QUrl::fromLocalFile(files.filePath("locked"))});
    EXPECT_TRUE(host.folderScans.isEmpty());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains(files.filePath("locked")));
}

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
