// A second process using the same catalogue: another copy of Pellmora, or
// anything else that holds the engine's locks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <QThread>

#include "catalogue/BackupRestore.h"
#include "support/CatalogueFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// The helper program, started on a catalogue and waited for until it uses it.
struct Helper {
    QProcess process;
    explicit Helper(const QStringList& args) {
        process.start(PELLMORA_CATALOGUE_HELPER, args);
        EXPECT_TRUE(process.waitForStarted());
        while (!process.canReadLine() && process.state() == QProcess::Running)
            process.waitForReadyRead(10000);
        EXPECT_EQ(process.readLine().trimmed(), "ready") << process.readAllStandardError().data();
    }
    // Lets a helper that waits for the end of its input finish; its exit code.
    int finish() {
        process.closeWriteChannel();
        process.waitForFinished(30000);
        return process.exitCode();
    }
    ~Helper() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

qint64 inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<qint64>(st.st_ino)
                                                                 : -1;
}

struct TwoProcesses : CatalogueFixture {
    QString path;
    void SetUp() override {
        CatalogueFixture::SetUp();
        path = newCatalogue();
    }
    QStringList files() const { return QDir(program.path("")).entryList(QDir::Files); }
    qint64 rows(const QString& file, const QString& where = "1 = 1") {
        TDbConnection c;
        c.SetConnectionString("Data Source=" + file);
        c.Open();
        return c.ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE " + where).toLongLong();
    }
};

const char kInUse[] =
    "The Database is in use by another program and can't be opened now.\r\n"
    "Close other programs working with Database and try again.";

TEST_F(TwoProcesses, LockedCatalogueIsNeverTakenForVersionZero) {
    conn().BusyTimeoutMs = 100;
    ASSERT_TRUE(openConfigured(path));
    const QStringList before = files();
    Helper other({"lock", path, "-1"});

    try {
        dm().ReadCatalogueVersion();
        ADD_FAILURE() << "a locked catalogue gave a version";
    } catch (const EDbError& e) {
        EXPECT_EQ(e.code(), kDbBusy);
    }
    conn().Close();
    EXPECT_FALSE(openConfigured(path));  // the selection dialog is refused by the script
    EXPECT_EQ(prompter.messageTexts(), QStringList({kInUse}));
    EXPECT_EQ(other.finish(), 0);
    EXPECT_EQ(files(), before);  // nothing moved aside, nothing created
    EXPECT_EQ(rows(path), 1);    // the other process's row is there
}

TEST_F(TwoProcesses, OpeningWaitsForAnotherInstancesCommit) {
    Helper other({"lock", path, "300"});
    ASSERT_TRUE(openConfigured(path));
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_EQ(other.finish(), 0);
}

TEST_F(TwoProcesses, OpeningThatCannotGetThroughSaysWhy) {
    conn().BusyTimeoutMs = 100;
    Helper other({"lock", path, "-1"});
    EXPECT_FALSE(openConfigured(path));
    EXPECT_EQ(prompter.messageTexts(), QStringList({kInUse}));
    EXPECT_EQ(other.finish(), 0);
}

TEST_F(TwoProcesses, BackupOfACatalogueBeingWrittenIsConsistent) {
    conn().BusyTimeoutMs = 30000;  // a loaded machine must not turn this into a failed backup
    ASSERT_TRUE(openConfigured(path));
    Helper writer({"write", path});
    const QString backup = QDir(app->config.DBBackupFolder).filePath("Films.pmc");
    for (int i = 0; i < 6; ++i) {
        QThread::msleep(30);  // let the catalogue grow between two backups
        prompter.answers = {Answer::Yes};
        BackupDatabase(app->config, dm(), prompter);
        ASSERT_EQ(prompter.messages.last().text, "Database backup complete.");
        EXPECT_TRUE(conn().Connected());
        TDbConnection copy;
        copy.SetConnectionString("Data Source=" + backup);
        copy.Open();
        EXPECT_EQ(copy.ScalarValue("PRAGMA integrity_check").toString(), "ok");
        // Whole transactions only: the writer adds rows 200 at a time.
        EXPECT_EQ(copy.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toLongLong() % 200, 0);
    }
}

TEST_F(TwoProcesses, RestoreIsRefusedWhileAnotherProgramHasTheCatalogue) {
    ASSERT_TRUE(openConfigured(path));
    prompter.answers = {Answer::Yes};
    BackupDatabase(app->config, dm(), prompter);
    ASSERT_EQ(prompter.messages.last().text, "Database backup complete.");

    Helper other({"hold", path});
    const qint64 before = inode(path);
    prompter.answers = {Answer::Yes};
    EXPECT_TRUE(RestoreDatabase(app->config, dm(), app->lifecycle, prompter));
    EXPECT_EQ(prompter.messages.last().text,
              "The Database is in use by another program, it was not restored.\r\n"
              "Close other programs working with Database and try again.");
    EXPECT_EQ(inode(path), before);
    EXPECT_TRUE(conn().Connected());
    EXPECT_EQ(other.finish(), 0);  // its later write still lands in the catalogue
    EXPECT_EQ(rows(path, "NAME IN ('before', 'after')"), 2);
}

}  // namespace
