// Operations killed at random moments: the catalogue stays whole, and what the
// killed process left beside it is gone after the next opening.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QThread>
#include <random>

#include "app/IniFile.h"
#include "app/IniSettings.h"
#include "platform/FileUtils.h"
#include "support/CatalogueFixture.h"
#include "support/FakeVolumes.h"
#include "tools/PlayList.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// Each of these rows is counted again after every kill, so a lost committed row shows. The
// 3000-character INFO on each one makes the catalogue larger than a few rows would.
constexpr int kRows = 40;
// Each kill test repeats its kill this many times, with a fresh random delay each time. The
// configuration and playlist tests use twice as many runs.
constexpr int kRunsPerOperation = 4;

// path is the catalogue being killed, seeded with kRows rows in SetUp. source holds one film and
// one tag: it is the import source and the second choice in the configuration test. random draws
// the delay before each kill, and its fixed seed makes the delays repeat from run to run.
struct Crash : CatalogueFixture {
    QString path;
    QString source;
    std::mt19937 random{20261213};

    void SetUp() override {
        CatalogueFixture::SetUp();
        path = newCatalogue();
        source = newCatalogue("Source.pmc");
        QStringList rows;
        for (int i = 0; i < kRows; ++i)
            rows << QString("INSERT INTO MAIN_TABLE (NAME, INFO) VALUES ('kept%1', '%2')")
                        .arg(i)
                        .arg(QString(3000, QChar('x')));
        patch(path, rows);
        patch(source, {"INSERT INTO MAIN_TABLE (NAME) VALUES ('imported')",
                       "INSERT INTO TAGS_TABLE (TAG_NAME) VALUES ('tag')"});
    }

    // The password the catalogue has now, whatever round the kill interrupted.
    std::optional<QString> password() {
        // Tries no password, then "first", then "second", and returns the first one whose Open
        // succeeds. An EDbError from Open moves on to the next candidate.
        for (const QString& p : {QString(), QString("first"), QString("second")}) {
            TDbConnection c;
            c.SetConnectionString("Data Source=" + path);
            c.SetProperty(TDbConnection::kPassword, p);
            try {
                c.Open();
                return p;
            } catch (const EDbError&) {
            }
        }
        // No candidate opened the file, and expectWholeAndClean fails on this.
        return std::nullopt;
    }

    // Starts the helper program with an operation and its arguments. It waits for the helper's
    // "ready" line, sleeps 0 to 250 ms, then sends SIGKILL, so the helper dies at an unforeseen
    // point with no chance to tidy up.
    void killDuring(const QStringList& args) {
        QProcess helper;
        helper.start(PELLMORA_CATALOGUE_HELPER, args);
        ASSERT_TRUE(helper.waitForStarted());
        // Each wait lasts up to 10 s. If the helper exits first, the loop ends, readLine is not
        // "ready", and the assertion prints the helper's error output.
        while (!helper.canReadLine() && helper.state() == QProcess::Running)
            helper.waitForReadyRead(10000);
        ASSERT_EQ(helper.readLine().trimmed(), "ready") << helper.readAllStandardError().data();
        QThread::msleep(std::uniform_int_distribution<unsigned>(0, 250)(random));
        ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
        // Waits for the killed process to be gone before the caller inspects its files.
        helper.waitForFinished();
    }

    void expectWholeAndClean() {
        const std::optional<QString> pw = password();
        ASSERT_TRUE(pw.has_value()) << "the catalogue no longer opens";
        // Opens through the program's own OpenCatalogue, with the password that was found, because
        // that opening is what must remove the killed process's leftovers.
        app->config.ConnStr =
            BuildJetConnectionString(path) + ";" + TDbConnection::kPassword + "=" + *pw;
        ASSERT_TRUE(app->lifecycle.OpenCatalogue(0));
        EXPECT_EQ(conn().ScalarValue("PRAGMA integrity_check").toString(), "ok");
        EXPECT_EQ(
            conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE NAME LIKE 'kept%'").toInt(),
            kRows);
        conn().Close();
        // Both the program folder and the backup folder are scanned, hidden files included, and
        // isLeftoverName judges each name.
        for (const QString& folder : {program.path(""), app->config.DBBackupFolder}) {
            const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            for (const QString& n : names)
                EXPECT_FALSE(isLeftoverName(n)) << "left over: " << n.toStdString();
        }
        // Recovering from a kill must not show the user any message.
        EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messageTexts().join('|').toStdString();
    }
};

TEST_F(Crash, KilledPasswordChanges) {
    for (int run = 0; run < kRunsPerOperation; ++run) {
        killDuring({"password", path});
        expectWholeAndClean();
    }
}

TEST_F(Crash, KilledBackups) {
    QDir().mkpath(app->config.DBBackupFolder);
    const QString backup = QDir(app->config.DBBackupFolder).filePath("Films.pmc");
    for (int run = 0; run < kRunsPerOperation; ++run) {
        killDuring({"backup", path, backup});
        expectWholeAndClean();
    }
}

// The configuration saved as soon as a catalogue is chosen: whole after any kill.
TEST_F(Crash, KilledEarlySavesOfTheConfiguration) {
    // Saves a first configuration, so the file already exists before any kill interrupts a save.
    const QString ini = app->config.FileName();
    ASSERT_TRUE(openConfigured(path));
    ASSERT_TRUE(app->config.Save());
    conn().Close();
    const QStringList choices = {BuildJetConnectionString(path), BuildJetConnectionString(source)};
    const IniSetting& last = IniSettings().back();
    for (int run = 0; run < kRunsPerOperation * 2; ++run) {
        killDuring({"choose", program.path(""), path, source});
        const QString text = QString::fromUtf8(test::readFile(ini));
        IniFile file;
        file.parse(text);
        // The stored ConnStr must be one of the two whole choices, never a mix or a cut-off
        // string.
        EXPECT_TRUE(choices.contains(file.value("DataSource", "ConnStr"))) << text.toStdString();
        // The last known setting is still present, so a killed save never left the file cut short.
        EXPECT_TRUE(file.hasKey(last.section, last.key)) << text.toStdString();
        EXPECT_TRUE(text.endsWith('\n'));
        // Load must remove whatever the killed save left, so that pellmora.ini is the only
        // matching name.
        app->config.Load();  // the next start clears what the killed save left
        const QStringList names =
            QDir(program.path("")).entryList({"*pellmora.ini*"}, QDir::Files | QDir::Hidden);
        EXPECT_EQ(names, QStringList({"pellmora.ini"}));
    }
}

TEST_F(Crash, KilledCatalogueImports) {
    for (int run = 0; run < kRunsPerOperation; ++run) {
        killDuring({"import", path, source});
        expectWholeAndClean();
    }
}

// A playlist save killed half-way leaves its temporary beside the list only until
// the next save into that folder.
TEST_F(Crash, KilledPlaylistSaves) {
    const QString folder = program.path("lists");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString list = folder + "/films.m3u";
    // This temporary belongs to another list, and it must survive the cleanup that removes the
    // killed saves' own temporary.
    test::writeFile(folder + "/.other.m3u.part.tmp", "not ours");
    for (int run = 0; run < kRunsPerOperation * 2; ++run) killDuring({"playlist", list});
    // Queues the file-dialog answer and a Yes for the question that follows, so SavePlayList runs
    // without a real dialog.
    prompter.fileDialogAnswers.push_back({list});
    prompter.answers.push_back(Answer::Yes);
    const std::vector<TPlayListEntry> one = {{"Film", "", "/films/a.mkv", PlIconHdd, 1000}};
    ASSERT_TRUE(SavePlayList(prompter, one, false, test::fakeVolumes({})));
    EXPECT_EQ(test::readFile(list), "#EXTM3U\r\n#EXTINF:1,Film\r\n/films/a.mkv\r\n");
    // Only the foreign temporary and the saved list remain in the folder.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString(),
              ".other.m3u.part.tmp films.m3u");
}

}  // namespace
