// Commands that change many records at once, killed half way by SIGKILL (or, on a
// server, their connection ended by the server): another connection sees all of the
// change or none of it, on both engines.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "support/EngineFixture.h"

using namespace pellmora;
using namespace pellmora::test;

namespace {

constexpr int kRecords = 2000;

struct WholeCatalogue : EngineFixture {
    void SetUp() override {
        EngineFixture::SetUp();
        PELLMORA_SKIP_WITHOUT_ENGINE();
        TDbConnection c;
        c.SetConnectionString(connStr);
        c.Open();
        c.BeginTransaction();
        for (int i = 0; i < kRecords; ++i)
            c.ExecuteCached(
                "INSERT INTO MAIN_TABLE (NAME, ISON_HDD, HDD_FULLNAME, LAST_IMPORTED, PHANTOM) "
                "VALUES (?, 1, ?, 1, 0)",
                {QString("film %1").arg(i), QString("/nonexistent/pellmora/film%1.avi").arg(i)});
        c.Commit();
    }

    // Whether the helper's write transaction is under way, as another client sees it:
    // on a server, its writes have begun.
    bool writing(TDbConnection& watcher) const {
        if (!server()) return QFile::exists(GetDataSource(connStr) + "-journal");
        return watcher
                   .ScalarValue(
                       "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() "
                       "AND pid <> pg_backend_pid() AND xact_start IS NOT NULL AND "
                       "application_name = 'Pellmora' AND query LIKE 'UPDATE%'")
                   .toInt() > 0;
    }

    // Runs the command in a helper and kills it once it is half way: after the row
    // it names, or else once its transaction shows; drop: the server ends its
    // connection instead, and the helper goes on. False when it ended first.
    bool killHalfWay(const QString& command, const QByteArray& halfWay, bool drop = false) {
        QTemporaryDir home;
        QProcess helper;
        helper.start(PELLMORA_CATALOGUE_HELPER, {"whole", connStr, home.path(), command});
        EXPECT_TRUE(helper.waitForStarted());
        TDbConnection watcher;
        watcher.SetConnectionString(connStr);
        if (server()) watcher.Open();
        QByteArray said;
        bool ready = false;
        QElapsedTimer bound;  // only so that a helper that hangs cannot hang the test
        bound.start();
        while (helper.state() == QProcess::Running && bound.elapsed() < 60000) {
            helper.waitForReadyRead(2);
            said += helper.readAllStandardOutput();
            ready = ready || said.contains("ready\n");
            if (!ready) continue;
            if (halfWay.isEmpty() ? writing(watcher) : said.contains(halfWay)) {
                if (!drop) ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
                if (drop)
                    watcher.Execute(
                        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                        "current_database() AND pid <> pg_backend_pid() AND application_name = "
                        "'Pellmora'");
                EXPECT_TRUE(helper.waitForFinished(60000));
                return true;
            }
        }
        helper.waitForFinished();
        EXPECT_TRUE(said.contains("done")) << said.data() << helper.readAllStandardError().data();
        return false;
    }

    // Every record as the commands find it before their change.
    void reset() {
        TDbConnection c;
        c.SetConnectionString(connStr);
        c.Open();
        c.Execute(
            "UPDATE MAIN_TABLE SET PHANTOM = 0, LAST_IMPORTED = 1, TAGS = NULL, CATEGORY = ''");
    }

    int count(const QString& where) {
        TDbConnection c;
        c.SetConnectionString(connStr);
        c.Open();
        return c.ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE " + where).toInt();
    }
};

TEST_P(WholeCatalogue, AKilledCommandLeavesAllOfItsChangeOrNone) {
    struct Case {
        const char* command;
        const char* halfWay;  // a line it prints half way; empty: its transaction shows
        const char* changed;  // the records it changed
    };
    const Case cases[] = {
        {"recheck", "row 1000\n", "PHANTOM <> 0"},
        {"clear-marks", "", "LAST_IMPORTED = 0"},
        {"tag-all", "", "TAGS LIKE '%killed%'"},
        {"set-category", "", "CATEGORY = 'killed'"},
    };
    for (const bool drop : {false, true}) {
        if (drop && !server()) continue;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.command) + (drop ? ", connection dropped" : ", killed"));
            reset();
            ASSERT_EQ(count(c.changed), 0);
            const bool killed = killHalfWay(c.command, c.halfWay, drop);
            if (*c.halfWay) {
                EXPECT_TRUE(killed) << "the command ended before its half";
            }
            const int changed = count(c.changed);
            EXPECT_TRUE(changed == 0 || changed == kRecords) << changed << " of " << kRecords;
            EXPECT_EQ(count("1 = 1"), kRecords);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, WholeCatalogue, ::testing::Values(Engine::File, Engine::Server),
                         EngineName);

}  // namespace
