// A second process using the same catalogue: another copy of Pellmora, or
// anything else that holds the engine's locks.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <QThread>

#include "catalogue/BackupRestore.h"
#include "catalogue/CatalogueImport.h"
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
const char kNotUpgraded[] =
    "The Database is in use by another program, it was not upgraded.\r\n"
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

TEST_F(TwoProcesses, UpgradeLeavesACatalogueInUseAlone) {
    patch(path, {"UPDATE VERSION_TABLE SET BASE_VERSION = 5"});
    Helper other({"hold", path});
    const qint64 before = inode(path);
    const QStringList filesBefore = files();
    EXPECT_FALSE(openConfigured(path));  // the selection dialog is refused by the script
    EXPECT_EQ(prompter.messageTexts(), QStringList({kNotUpgraded}));
    EXPECT_EQ(prompter.messages.last().caption, "Error...");
    EXPECT_EQ(catalogueDialogs.selections, QList<int>({-1}));
    EXPECT_TRUE(catalogueDialogs.imports.isEmpty());
    EXPECT_EQ(inode(path), before);
    EXPECT_EQ(files(), filesBefore);
    EXPECT_EQ(other.finish(), 0);  // its later write still lands in the catalogue
    EXPECT_EQ(rows(path, "NAME IN ('before', 'after')"), 2);
}

TEST_F(TwoProcesses, KilledUpgradeLeavesTheOldCatalogueWhole) {
    patch(path, {"UPDATE VERSION_TABLE SET BASE_VERSION = 5",
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                 "INSERT INTO MAIN_TABLE (NAME) SELECT 'film ' || i FROM n"});
    const QByteArray before = test::readFile(path);
    {
        Helper upgrading({"upgrade", path, program.path("")});  // 2,000 of 3,000 copied
        EXPECT_EQ(test::readFile(path), before);
        // Another instance opening it now finds it busy, never half-built.
        TDbConnection second;
        second.SetConnectionString("Data Source=" + path);
        try {
            second.Open();
            EXPECT_EQ(second.ScalarValue("SELECT BASE_VERSION FROM VERSION_TABLE").toInt(), 5);
            EXPECT_EQ(second.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 3000);
        } catch (const EDbError& e) {
            EXPECT_EQ(e.code(), kDbFileInUse) << e.text().toStdString();
        }
    }  // killed
    EXPECT_EQ(test::readFile(path), before);

    // The next opening upgrades it whole and sweeps what the killed one left.
    catalogueDialogs.onImport = [&](const CatalogueImportRequest& r) {
        TCatalogueImporter importer(dm(), prompter);
        importer.SourcePath = r.sourcePath;
        return importer.Start();
    };
    ASSERT_TRUE(openConfigured(path));
    EXPECT_EQ(dm().ReadCatalogueVersion(), 6);
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 3000);
    EXPECT_TRUE(
        QDir(program.path("")).entryList({".Films.pmc*"}, QDir::Files | QDir::Hidden).isEmpty());
}

}  // namespace
