/*
 * Runs the pellmora-cli executable as a child process against real catalogues and checks its exit
 * codes, standard output lines and standard error text. The Cli fixture builds a fresh file
 * catalogue and a small media tree in SetUp, and its static run() starts the tool in a new session
 * with PELLMORA_PASSWORD removed, returning stdout as non-empty lines and stderr whole. Derived
 * fixtures switch the catalogue to a PostgreSQL database when a test server is available, or seed
 * records for the exports. Unprivileged runs the tool as another user through setpriv when the
 * tests run as root. Several tests drive the process directly, with QProcess, fork or a
 * pseudo-terminal, so they can kill it, interrupt it or watch it mid-run.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <csignal>
#include <memory>

#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/CatalogueVolumes.h"
#include "catalogue/ImportLock.h"
#include "ingest/Aliases.h"
#include "ingest/adCRC.h"
#include "support/CatalogueFixture.h"
#include "support/EngineFixture.h"
#include "support/LoopImage.h"
#include "support/PgTestServer.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// Source media copied into each test's tree; the .avi and .mkv extensions are what the --mask and
// alias tests filter on.
const QString kClip = PELLMORA_TEST_DIR "/ingest/media/clip_av.avi";
const QString kMkv = PELLMORA_TEST_DIR "/ingest/media/clip_2audio.mkv";

// Result of one tool run, as filled in by Cli::run.
struct CliRun {
    // Stays -1 when the process did not exit normally, such as a crash or kill, so it never
    // collides with the tool's own 0, 1 or 2.
    int code = -1;
    QStringList out;
    QString err;
};

// pellmora-cli run on a real catalogue and a real folder.
struct Cli : CatalogueFixture {
    // Temporary tree holding the copied films; it is removed with the fixture.
    QTemporaryDir media;
    // Whatever is passed as --catalogue: a file path from newCatalogue, or a server connection
    // string once CliOnEngines or CliOnServer replace it.
    QString catalogue;

    // Builds films/first_film.avi, films/sub/second.mkv and films/notes.txt: three files, one of
    // them outside any film mask, one in a subfolder.
    void SetUp() override {
        CatalogueFixture::SetUp();
        catalogue = newCatalogue();
        QDir(media.path()).mkpath("films/sub");
        ASSERT_TRUE(QFile::copy(kClip, media.filePath("films/first_film.avi")));
        ASSERT_TRUE(QFile::copy(kMkv, media.filePath("films/sub/second.mkv")));
        test::writeFile(media.filePath("films/notes.txt"), "not a film");
    }

    // Defaults run the built tool with the password variable removed; tests that need a copied
    // tool or setpriv pass their own program.
    static CliRun run(const QStringList& args, const QProcessEnvironment& env = environment(),
                      const QString& program = PELLMORA_CLI) {
        QProcess p;
        p.setProcessEnvironment(env);
        // No controlling terminal: the password prompt cannot wait for a keyboard.
        p.setChildProcessModifier([] { ::setsid(); });
        p.start(program, args);
        // EXPECT rather than ASSERT, so a run that times out still returns whatever output was
        // gathered and the test reports on it.
        EXPECT_TRUE(p.waitForFinished(60000));
        CliRun r;
        r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Empty pieces are dropped, so the final newline adds no entry and tests can compare whole
        // line lists exactly.
        r.out = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }
    // The runner's own environment minus PELLMORA_PASSWORD, so a password only reaches the tool
    // when a test inserts one.
    static QProcessEnvironment environment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("PELLMORA_PASSWORD");
        return env;
    }
    // films() is the folder itself and films("sub/second.mkv") a file in it, giving the absolute
    // paths the tool is expected to print.
    QString films(const QString& rel = QString()) const {
        return rel.isEmpty() ? media.filePath("films") : media.filePath("films/" + rel);
    }
    // count copies of the clip in the folder "many".
    bool manyClips(int count) const {
        QDir(media.path()).mkpath("many");
        for (int i = 0; i < count; ++i)
            if (!QFile::copy(kClip, media.filePath(QString("many/clip%1.avi").arg(i))))
                return false;
        return true;
    }
    // Appends the option after the command's own arguments, which the tool has to accept in that
    // position.
    QStringList onCatalogue(const QStringList& args) const {
        return args + QStringList({"--catalogue", catalogue});
    }
};

// The same runs on a catalogue file and on a catalogue server.
struct CliOnEngines : Cli, ::testing::WithParamInterface<test::Engine> {
    // The File engine keeps the file catalogue Cli::SetUp made; the Server engine swaps in a new
    // database on the shared test server.
    void SetUp() override {
        Cli::SetUp();
        if (GetParam() == test::Engine::File) return;
        QString why;
        test::PgTestServer* pg = test::PgTestServer::Instance(&why);
        // GTEST_SKIP inside SetUp skips the test body as well.
        if (!pg) GTEST_SKIP() << "no PostgreSQL server: " << why.toStdString();
        catalogue = pg->ConnectionString(pg->CreateDatabase());
    }
};

TEST_P(CliOnEngines, ScanImportAndListARealCatalogue) {
    // Mask *.* with --subdirs takes all three files, notes.txt included; --sens 2 is a level the
    // tool accepts, unlike the 5 rejected in FailuresAndBadCommandLines.
    CliRun scan = run(onCatalogue({"scan", films(), "--subdirs", "--mask", "*.*", "--sens", "2"}));
    ASSERT_EQ(scan.code, 0) << scan.err.toStdString();
    // One line per file, and the first is the subfolder's file, so the order the tool prints in is
    // checked too.
    ASSERT_EQ(scan.out.size(), 3);
    EXPECT_EQ(scan.out[0], "new\t" + films("sub/second.mkv"));
    // The summary goes to stderr, so stdout holds only the per-file lines.
    EXPECT_TRUE(scan.err.contains("3 files found, 3 new"));

    // Only first_film.avi matches *.avi, hence "imported 1".
    CliRun import = run(onCatalogue({"import", films(), "--subdirs", "--mask", "*.avi"}));
    ASSERT_EQ(import.code, 0) << import.err.toStdString();
    EXPECT_EQ(import.out, QStringList({"imported 1"}));

    // No --mask here, so contains() is used: which files the default mask takes decides whether
    // notes.txt appears.
    scan = run(onCatalogue({"scan", films(), "--subdirs"}));
    ASSERT_EQ(scan.code, 0);
    EXPECT_TRUE(scan.out.contains("known\t" + films("first_film.avi")));
    EXPECT_TRUE(scan.out.contains("new\t" + films("sub/second.mkv")));

    import = run(onCatalogue({"import", films(), "--subdirs", "--mask", "*.mkv"}));
    EXPECT_EQ(import.out, QStringList({"imported 1"}));

    // The adaptive CRC as eight zero-padded hex digits; list prints it in upper case, so a value
    // 0xabcd is expected as 0000ABCD.
    const QString crc = QString("%1").arg(
        static_cast<quint32>(AdaptiveCrcOf(films("first_film.avi"))), 8, 16, QChar('0'));
    CliRun list = run(onCatalogue({"list"}));
    ASSERT_EQ(list.code, 0);
    ASSERT_EQ(list.out.size(), 2);
    // Record line: number, name, path, size in bytes, CRC. The name comes from the file name
    // without its extension and with underscores as spaces, so first_film.avi gives "first film".
    EXPECT_EQ(list.out[0], QString("1\tfirst film\t%1\t%2\t%3")
                               .arg(films("first_film.avi"))
                               .arg(QFileInfo(films("first_film.avi")).size())
                               .arg(crc.toUpper()));
    // Only record 2 comes from the most recent import, the *.mkv one.
    list = run(onCatalogue({"list", "--last-imported"}));
    ASSERT_EQ(list.out.size(), 1);
    EXPECT_TRUE(list.out[0].startsWith("2\tsecond\t"));
    // Upper-case "FIRST" still finds "first film", so the search ignores case.
    list = run(onCatalogue({"list", "--search", "FIRST"}));
    ASSERT_EQ(list.out.size(), 1);
    EXPECT_TRUE(list.out[0].startsWith("1\t"));

    const CliRun csv = run(onCatalogue({"export", "--format", "csv"}));
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    ASSERT_FALSE(csv.out.isEmpty());
    // The CSV header begins with the record fields; no column ending in _MIME is exported.
    EXPECT_TRUE(csv.out[0].startsWith("N,NAME,ORIGINAL_NAME,")) << csv.out[0].toStdString();
    EXPECT_FALSE(csv.out[0].contains("_MIME"));
    // One data row per record, starting with its N and its name.
    EXPECT_EQ(csv.out.filter(QRegularExpression("^[12],(first film|second),")).size(), 2);
}

TEST_F(Cli, AServerCatalogueThatCannotBeReachedFailsWithoutShowingItsPassword) {
    // FreePort gives a port with no server behind it, so the connection fails; the password is in
    // the string so its absence from the error can be checked.
    const QString target = QString(
                               "provider=PostgreSQL;Host=127.0.0.1;Port=%1;Database=films;"
                               "User ID=anna;Password=s3cret")
                               .arg(test::PgTestServer::FreePort());
    const CliRun r = run({"list", "--catalogue", target});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("Cannot connect to the catalogue server 127.0.0.1:"))
        << r.err.toStdString();
    // The connection string's password must not be echoed in the error text.
    EXPECT_FALSE(r.err.contains("s3cret")) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());
}

TEST_F(Cli, AliasesAreScannedAndImported) {
    ASSERT_TRUE(openConfigured(catalogue));
    // As the expected output shows, the Films alias takes *.avi in the folder alone and the Mkv
    // alias takes *.mkv with subfolders, so each alias yields exactly one file.
    SaveAliases(
        dm(),
        {TAliasInfo("Films", false, "*.avi", films()), TAliasInfo("Mkv", true, "*.mkv", films())},
        {});
    // Closed so the fixture's connection does not hold the catalogue while the tool opens it;
    // ALockedCatalogueFailsWithOneLine shows what an exclusive holder does.
    conn().Close();
    CliRun scan = run(onCatalogue({"scan", "--aliases"}));
    ASSERT_EQ(scan.code, 0) << scan.err.toStdString();
    EXPECT_EQ(scan.out,
              QStringList({"new\t" + films("first_film.avi"), "new\t" + films("sub/second.mkv")}));
    CliRun import = run(onCatalogue({"import", "--aliases"}));
    EXPECT_EQ(import.code, 0);
    EXPECT_EQ(import.out, QStringList({"imported 2"}));
}

TEST_F(Cli, TheConfiguredCatalogueAndSensitivityAreUsed) {
    // A copy of the tool beside its own configuration file, as the program keeps it.
    QTemporaryDir program;
    const QString tool = program.filePath("pellmora-cli");
    ASSERT_TRUE(QFile::copy(PELLMORA_CLI, tool));
    // The ini file beside the copied tool holds the catalogue and an import sensitivity of 0.
    TIniConfig config(program.filePath("pellmora.ini"), AppPaths::portable(program.path()));
    config.ConnStr = BuildJetConnectionString(catalogue);
    config.ImportSens = 0;
    ASSERT_TRUE(config.Save());
    // No --catalogue argument: the tool can only reach the catalogue through the configuration's
    // ConnStr.
    ASSERT_EQ(run({"import", films(), "--mask", "*.avi"}, environment(), tool).code, 0);
    // Level 0 from the configuration: an imported file is still new.
    const CliRun scan = run({"scan", films(), "--mask", "*.avi"}, environment(), tool);
    EXPECT_EQ(scan.code, 0) << scan.err.toStdString();
    EXPECT_EQ(scan.out, QStringList({"new\t" + films("first_film.avi")}));
    // --sens 1 on the command line outranks the configured 0, and the same file now shows as
    // known.
    EXPECT_EQ(run({"scan", films(), "--mask", "*.avi", "--sens", "1"}, environment(), tool).out,
              QStringList({"known\t" + films("first_film.avi")}));
}

TEST_F(Cli, FindsTheCatalogueChosenInTheProgramThatIsStillRunning) {
    // The tool beside the program's configuration, as an installed pair keeps it.
    const QString tool = program.path("pellmora-cli");
    ASSERT_TRUE(QFile::copy(PELLMORA_CLI, tool));
    const QString created = program.path("Database.pmc");
    // When the program asks for a catalogue, it creates one from the template at created and
    // points the configuration's ConnStr at it.
    catalogueDialogs.onSelect = [&](int) {
        app->config.ConnStr = BuildJetConnectionString(created);
        return app->lifecycle.CreateCatalogueFromTemplate(created, true);
    };
    ASSERT_TRUE(app->lifecycle.OpenCatalogue(0));  // the first start; no exit yet
    // A row written straight into the new catalogue, so the list run can show it came from that
    // file.
    patch(created, {"INSERT INTO MAIN_TABLE (NAME) VALUES ('first film')"});
    // No --catalogue: the tool has to find the catalogue the still-open program chose, through the
    // configuration beside the copied tool.
    const CliRun list = run({"list"}, environment(), tool);
    EXPECT_EQ(list.code, 0) << list.err.toStdString();
    ASSERT_EQ(list.out.size(), 1);
    EXPECT_TRUE(list.out[0].contains("first film")) << list.out[0].toStdString();
}

TEST_F(Cli, APasswordedCatalogueTakesItsPasswordFromTheEnvironmentOnly) {
    ASSERT_TRUE(openConfigured(catalogue));
    ASSERT_EQ(app->lifecycle.SetCataloguePassword("s3cret"), TCatalogueLifecycle::SetPasswordDone);
    conn().Close();

    // With no terminal and no variable there is no way to get a password, and the error names the
    // variable to set.
    CliRun r = run(onCatalogue({"list"}));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("PELLMORA_PASSWORD")) << r.err.toStdString();

    QProcessEnvironment env = environment();
    env.insert("PELLMORA_PASSWORD", "wrong");
    r = run(onCatalogue({"list"}), env);
    EXPECT_EQ(r.code, 1);
    // A wrong password gives exactly this one line.
    EXPECT_EQ(r.err, "pellmora-cli: wrong catalogue password\n");

    env.insert("PELLMORA_PASSWORD", "s3cret");
    // The right password from the environment unlocks the catalogue for an import too, not only a
    // list.
    r = run(onCatalogue({"import", films(), "--mask", "*.avi"}), env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringList({"imported 1"}));
}

TEST_F(Cli, FailuresAndBadCommandLines) {
    // Each case is arguments, expected exit code and a piece of stderr; an empty piece matches any
    // stderr.
    const struct {
        QStringList args;
        int code;
        const char* err;
    } cases[] = {
        {{"--help"}, 0, ""},
        {{}, 2, "no command given"},
        {{"scan"}, 2, "either a FOLDER or --aliases"},
        {{"scan", "/x", "--aliases"}, 2, "either a FOLDER or --aliases"},
        {{"scan", "/x", "--sens", "5"}, 2, "--sens takes a level"},
        {{"list", "--mask", "*.avi"}, 2, "list takes only"},
        {{"frobnicate"}, 2, "unknown command"},
        {{"scan", "/x", "--password", "pw"}, 2, "unknown option --password"},
        {{"scan", "/nowhere/at/all", "--catalogue", "CAT"}, 1, "folder not found"},
        {{"list", "--catalogue", "/nowhere/x.pmc"}, 1, "catalogue not found"},
    };
    for (const auto& c : cases) {
        QStringList args = c.args;
        args.replaceInStrings("CAT", catalogue);
        const CliRun r = run(args);
        EXPECT_EQ(r.code, c.code) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
        // Exit code 2 marks a command-line error and always comes with the usage text; 1 marks a
        // failure while running.
        if (c.code == 2) {
            EXPECT_TRUE(r.err.contains("Usage:"));
        }
        // --help prints the usage to stdout, including the alias import example.
        if (c.code == 0) {
            EXPECT_TRUE(r.out.join('\n').contains("pellmora-cli import --aliases"));
        }
    }
}

TEST_F(Cli, AKilledImportKeepsWholeRecordsAndTheNextScanShowsTheRestAsNew) {
    // 150 files, so the import is still running when its progress reaches 30.
    const int count = 150;
    ASSERT_TRUE(manyClips(count));
    QProcess p;
    p.setProcessEnvironment(environment());
    p.setChildProcessModifier([] { ::setsid(); });
    // Progress lines go to stderr, so waitForReadyRead wakes on them.
    p.setReadChannel(QProcess::StandardError);
    p.start(PELLMORA_CLI, onCatalogue({"import", media.filePath("many")}));
    QByteArray progress;
    // Stops once "importing 30/" has appeared or the process has ended; an ended process fails the
    // next assertion with its own message.
    while (!progress.contains(QByteArray("importing 30/")) && p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(10000);
        progress += p.readAllStandardError();
    }
    ASSERT_EQ(p.state(), QProcess::Running) << "the import ended before it could be killed";
    // SIGKILL: the tool gets no chance to clean up, so only what it had already committed remains.
    p.kill();
    p.waitForFinished();

    TDbConnection c;
    // The file engine's connection string is the catalogue path behind "Data Source=".
    c.SetConnectionString("Data Source=" + catalogue);
    c.Open();
    const int records = c.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt();
    EXPECT_LT(records, count);
    // No stored record may lack its info, size or full path, so each record was written whole.
    EXPECT_EQ(c.ScalarValue("SELECT count(*) FROM MAIN_TABLE WHERE INFO IS NULL OR INFO = '' OR "
                            "FILESIZE IS NULL OR HDD_FULLNAME IS NULL")
                  .toInt(),
              0);
    c.Close();
    // Every stored file shows as known and every other one as new: if 40 were stored, 110 lines
    // say new and 40 say known.
    const CliRun scan = run(onCatalogue({"scan", media.filePath("many")}));
    ASSERT_EQ(scan.code, 0);
    EXPECT_EQ(scan.out.filter(QRegularExpression("^new\t")).size(), count - records);
    EXPECT_EQ(scan.out.filter(QRegularExpression("^known\t")).size(), records);
}

TEST_F(Cli, AnUnreadableFolderYieldsNoFilesAndOneLine) {
    // Root reads everything: the tool runs as nobody, on a tree and catalogue it may use.
    const bool root = ::geteuid() == 0;
    const QString setpriv = QStandardPaths::findExecutable("setpriv");
    if (root && setpriv.isEmpty()) GTEST_SKIP() << "setpriv is needed to drop root";
    // A fresh tree outside the fixture's temporary directory, so every directory on the way can be
    // opened to the other user; any tree left from an earlier run with the same pid is removed
    // first.
    const QString base = QDir::tempPath() + QString("/pellmora-cli-%1").arg(::getpid());
    QDir(base).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(base + "/tree/open") && QDir().mkpath(base + "/tree/shut/inner"));
    test::writeFile(base + "/tree/open/a.avi", "a");
    test::writeFile(base + "/tree/shut/inner/b.avi", "b");
    ASSERT_TRUE(QFile::copy(catalogue, base + "/c.pmc"));
    const auto all = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                     QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                     QFile::ExeOther;
    // base, tree and open get every permission; shut gets none, so its subfolder inner cannot be
    // reached at all.
    for (const QString& d : {base, base + "/tree", base + "/tree/open"})
        QFile::setPermissions(d, all);
    QFile::setPermissions(base + "/c.pmc", all);
    QFile::setPermissions(base + "/tree/shut", QFileDevice::Permissions());
    QStringList args = {"scan", base + "/tree", "--subdirs", "--catalogue", base + "/c.pmc"};
    QString program = PELLMORA_CLI;
    if (root) {
        // setpriv switches the real and effective ids and clears the supplementary groups, then
        // runs the tool with the same arguments.
        args = QStringList({"--reuid=65534", "--regid=65534", "--clear-groups", program}) + args;
        program = setpriv;
    }
    const CliRun r = run(args, environment(), program);
    // Permissions are given back first, or removeRecursively could not delete the shut subtree.
    QFile::setPermissions(base + "/tree/shut", all);
    QDir(base).removeRecursively();
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // Exit code 0 and only the readable file; the unreadable folder is not an error.
    EXPECT_EQ(r.out, QStringList({"new\t" + base + "/tree/open/a.avi"}));
    // One line for the shut folder as a whole, not one per path beneath it.
    EXPECT_EQ(r.err.count("could not be read"), 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(base + "/tree/shut"));
}

// A folder and catalogue that the unprivileged user may use; args run as that user.
struct Unprivileged {
    // Named by pid so parallel test processes use separate trees.
    QString base = QDir::tempPath() + QString("/pellmora-cli-u%1").arg(::getpid());
    QString setpriv = QStandardPaths::findExecutable("setpriv");
    bool root = ::geteuid() == 0;
    Unprivileged() {
        QDir(base).removeRecursively();
        QDir().mkpath(base);
        // Only base is opened here; each test opens the files and folders it adds itself.
        open(base);
    }
    ~Unprivileged() { QDir(base).removeRecursively(); }
    static void open(const QString& path) {
        QFile::setPermissions(path, QFileDevice::Permissions(0x7777));
    }
    // Without root the tool already runs unprivileged and needs no setpriv.
    bool available() const { return !root || !setpriv.isEmpty(); }
    // Same wrapping as AnUnreadableFolderYieldsNoFilesAndOneLine, so the tool runs as the reduced
    // user when the tests are root.
    CliRun run(QStringList args) const {
        QString program = PELLMORA_CLI;
        if (root) {
            args =
                QStringList({"--reuid=65534", "--regid=65534", "--clear-groups", program}) + args;
            program = setpriv;
        }
        return Cli::run(args, Cli::environment(), program);
    }
};

TEST_F(Cli, AnImportTheCatalogueRefusesFailsAndReportsWhatWasStored) {
    Unprivileged u;
    if (!u.available()) GTEST_SKIP() << "setpriv is needed to drop root";
    ASSERT_TRUE(QDir().mkpath(u.base + "/in"));
    ASSERT_TRUE(QFile::copy(kClip, u.base + "/in/a.avi"));
    ASSERT_TRUE(QFile::copy(catalogue, u.base + "/c.pmc"));
    Unprivileged::open(u.base + "/in");
    Unprivileged::open(u.base + "/in/a.avi");
    // Read-only for everyone, so the catalogue opens but refuses the insert.
    QFile::setPermissions(u.base + "/c.pmc",
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);

    const CliRun r = u.run({"import", u.base + "/in", "--catalogue", u.base + "/c.pmc"});
    EXPECT_EQ(r.code, 1) << r.err.toStdString();
    // The count still reaches stdout, with 0 stored, even though the exit code is 1.
    EXPECT_EQ(r.out, QStringList({"imported 0"}));
    EXPECT_TRUE(r.err.contains("0 files were stored")) << r.err.toStdString();
    TDbConnection c;
    c.SetConnectionString("Data Source=" + u.base + "/c.pmc");
    c.Open();
    // Nothing reached the catalogue.
    EXPECT_EQ(c.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);
}

TEST_P(CliOnEngines, TwoImportsOfTheSameFolderAtOnceStoreEachFileOnce) {
    const int count = 200;
    ASSERT_TRUE(manyClips(count));
    QProcess a;
    QProcess b;
    // Both start before either is waited on, so the two imports overlap; neither uses setsid, as
    // no password is needed.
    for (QProcess* p : {&a, &b}) {
        p->setProcessEnvironment(environment());
        p->start(PELLMORA_CLI, onCatalogue({"import", media.filePath("many"), "--sens", "1"}));
    }
    int imported = 0;
    for (QProcess* p : {&a, &b}) {
        ASSERT_TRUE(p->waitForFinished(120000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        ASSERT_TRUE(out.startsWith("imported ")) << out.toStdString();
        // mid(9) skips "imported " and reads the count.
        imported += out.mid(9).toInt();
    }
    // The two counts add up to the number of files, so no file was counted by both runs.
    EXPECT_EQ(imported, count);
    TDbConnection c;
    // The file engine needs the "Data Source=" prefix; a server connection string is used as it
    // stands.
    c.SetConnectionString(GetParam() == test::Engine::File ? "Data Source=" + catalogue
                                                           : catalogue);
    c.Open();
    EXPECT_EQ(c.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), count);
    // Distinct full paths equal the row count, so no file was stored twice.
    EXPECT_EQ(c.ScalarValue("SELECT count(DISTINCT HDD_FULLNAME) FROM MAIN_TABLE").toInt(), count);
}

// The same on a server catalogue alone: its imports go one at a time.
struct CliOnServer : Cli {
    test::PgTestServer* pg = nullptr;
    // Kept so the test can later run admin statements against this database.
    QString database;
    void SetUp() override {
        Cli::SetUp();
        QString why;
        pg = test::PgTestServer::Instance(&why);
        if (!pg) GTEST_SKIP() << "no PostgreSQL server: " << why.toStdString();
        database = pg->CreateDatabase();
        catalogue = pg->ConnectionString(database);
    }
    // count copies of the clip in each of the folders, under "over".
    bool clipsIn(const QStringList& folders, int count) const {
        for (const QString& f : folders) {
            QDir(media.path()).mkpath("over/" + f);
            for (int i = 0; i < count; ++i)
                if (!QFile::copy(kClip,
                                 media.filePath(QString("over/%1/clip%2.avi").arg(f).arg(i))))
                    return false;
        }
        return true;
    }
    // Reads stderr so progress and waiting lines can be polled; it returns the pointer so the call
    // can be used in an expression.
    QProcess* startImport(QProcess& p, const QString& folder) const {
        p.setProcessEnvironment(environment());
        p.setReadChannel(QProcess::StandardError);
        p.start(PELLMORA_CLI, onCatalogue({"import", folder, "--subdirs", "--sens", "1"}));
        return &p;
    }
    // The folder of each record ("a", "b", ...), in record-number order, and which
    // carry the last-import mark.
    void records(QStringList& folders, QStringList& marked) const {
        TDbConnection c;
        c.SetConnectionString(catalogue);
        c.Open();
        TDbCursor rows(c, "SELECT HDD_FULLNAME, LAST_IMPORTED FROM MAIN_TABLE ORDER BY N");
        while (rows.Next()) {
            const QString folder = QFileInfo(rows.Text(0)).dir().dirName();
            folders << folder;
            if (rows.Int(1) != 0) marked << folder;
        }
    }
};

TEST_F(CliOnServer, TwoImportsOfOverlappingFoldersAtOnceGiveWhatOneAfterTheOtherGives) {
    const int count = 120;
    ASSERT_TRUE(clipsIn({"a", "b", "c"}, count));
    // The whole tree and one of its folders: whichever goes second finds the overlap known.
    QProcess whole, part;
    startImport(whole, media.filePath("over"));
    startImport(part, media.filePath("over/b"));
    QMap<QProcess*, int> imported;
    // Both must exit 0 and report a count, whichever finished first.
    for (QProcess* p : {&whole, &part}) {
        ASSERT_TRUE(p->waitForFinished(180000));
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        ASSERT_TRUE(out.startsWith("imported ")) << out.toStdString();
        imported[p] = out.mid(9).toInt();
    }
    QStringList folders, marked;
    records(folders, marked);
    // 360 records: each of the 120 files in a, b and c once, however the two runs raced.
    ASSERT_EQ(folders.size(), 3 * count);
    // The whole tree first: the folder finds nothing new, and its run leaves no marks.
    // The folder first: its records come first, and the tree's others carry the marks.
    if (imported[&part] == 0) {
        EXPECT_EQ(imported[&whole], 3 * count);
        EXPECT_TRUE(marked.isEmpty()) << marked.size();
    } else {
        EXPECT_EQ(imported[&part], count);
        EXPECT_EQ(imported[&whole], 2 * count);
        // With the folder first, its 120 records have the lowest numbers.
        EXPECT_EQ(folders.mid(0, count), QStringList(count, "b"));
        EXPECT_EQ(marked.size(), 2 * count);
        EXPECT_FALSE(marked.contains("b"));
    }
}

TEST_F(CliOnServer, AnImportWaitsWhileAnotherHoldsTheCatalogueAndAnInterruptEndsTheWait) {
    ASSERT_TRUE(clipsIn({"a"}, 5));
    TDbConnection other;
    other.SetConnectionString(catalogue);
    other.Open();
    // A second connection holds the catalogue's import lock, so the tool's import has to wait.
    auto otherImport = std::make_unique<TImportLock>(other);
    ASSERT_TRUE(otherImport->Acquire());
    const QByteArray waiting =
        "pellmora-cli: another import into this catalogue is running; waiting for it\n";
    // The interrupted round comes first, while the lock is still held; the second round then
    // releases it.
    for (const bool interrupt : {true, false}) {
        SCOPED_TRACE(interrupt ? "interrupted" : "let through");
        QProcess p;
        startImport(p, media.filePath("over"));
        QByteArray said;
        // Waits until the tool says it is waiting, or has ended.
        while (!said.contains(waiting) && p.state() != QProcess::NotRunning) {
            p.waitForReadyRead(10000);
            said += p.readAllStandardError();
        }
        ASSERT_EQ(p.state(), QProcess::Running) << said.toStdString();
        // Nothing is stored while the tool waits for the lock.
        EXPECT_EQ(other.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);
        // SIGINT to the waiting tool, or the lock's release when the TImportLock is destroyed.
        if (interrupt)
            ::kill(static_cast<pid_t>(p.processId()), SIGINT);
        else
            otherImport.reset();  // the other import ends
        ASSERT_TRUE(p.waitForFinished(60000));
        said += p.readAllStandardError();
        const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        // The waiting notice is printed once, not once per retry.
        EXPECT_EQ(said.count(waiting), 1);
        if (interrupt) {
            EXPECT_EQ(p.exitCode(), 1);
            // An interrupted wait ends with exit code 1, "stopped" as its last stderr line and no
            // import count.
            EXPECT_TRUE(said.endsWith("pellmora-cli: stopped\n")) << said.toStdString();
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        } else {
            EXPECT_EQ(p.exitCode(), 0) << said.toStdString();
            // Once released, all five files are imported.
            EXPECT_EQ(out, "imported 5");
        }
    }
}

TEST_F(CliOnServer, AServerThatDropsAnImportKeepsItsCommitsAndTheNextImportFinishes) {
    // 500 files, so the import is still running after its first group commits.
    const int count = 500;
    ASSERT_TRUE(clipsIn({"a"}, count));
    QProcess p;
    startImport(p, media.filePath("over"));
    // Once a group is committed, as another client sees it.
    TDbConnection watcher;
    watcher.SetConnectionString(catalogue);
    QByteArray progress;
    while (p.state() != QProcess::NotRunning) {
        // A 5 ms poll, so the row count is checked often while progress arrives.
        p.waitForReadyRead(5);
        progress += p.readAllStandardError();
        if (!watcher.Connected()) {
            // No watcher connection before the first progress line, so it does not connect before
            // the tool has set the catalogue up.
            if (!progress.contains("importing ")) continue;
            watcher.Open();  // the import has set the catalogue up
        }
        // Stops once another client sees a committed row.
        if (watcher.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt() > 0) break;
    }
    ASSERT_EQ(p.state(), QProcess::Running) << "the import ended before its connection could go";
    watcher.Close();
    // Ended by the server, as an administrator or a restart would.
    QString why;
    // Ends every other backend on this database, the import's connection among them, leaving only
    // the admin connection itself.
    ASSERT_TRUE(pg->Admin(database,
                          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname "
                          "= current_database() AND pid <> pg_backend_pid()",
                          &why))
        << why.toStdString();
    ASSERT_TRUE(p.waitForFinished(60000));
    progress += p.readAllStandardError();
    // The tool exits by itself, with code 1, and names the lost server connection.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(progress.contains("pellmora-cli: The connection to the catalogue server"))
        << progress.toStdString();
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    ASSERT_TRUE(out.startsWith("imported ")) << out.toStdString();

    TDbConnection c;
    c.SetConnectionString(catalogue);
    c.Open();
    const int stored = c.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt();
    // The reported count equals the rows the server kept, so no uncommitted group is counted.
    EXPECT_EQ(out.mid(9).toInt(), stored);  // what it counts is what the server kept
    EXPECT_GT(stored, 0);
    EXPECT_LT(stored, count);
    c.Close();

    // A second import adds only the rest: with 180 stored, it prints "imported 320".
    const CliRun again = run(onCatalogue({"import", media.filePath("over"), "--subdirs"}));
    ASSERT_EQ(again.code, 0) << again.err.toStdString();
    EXPECT_EQ(again.out, QStringList({QString("imported %1").arg(count - stored)}));
    c.Open();
    EXPECT_EQ(c.ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), count);
    EXPECT_EQ(c.ScalarValue("SELECT count(DISTINCT HDD_FULLNAME) FROM MAIN_TABLE").toInt(), count);
}

TEST_F(Cli, NamesWithControlCharactersStayOneEscapedLine) {
    // A file name holding a newline, a tab and a backslash, which could otherwise forge an extra
    // "known" line.
    const QString odd = films("a.avi\nknown\tforged\\x");
    ASSERT_TRUE(QFile::copy(kClip, odd));
    // The tool writes them as \n, \t and \\, so each name stays on one line.
    const QString escaped = films("a.avi\\nknown\\tforged\\\\x");
    // *.avi* matches the odd name, which begins with "a.avi", as well as first_film.avi; hence two
    // lines.
    CliRun scan = run(onCatalogue({"scan", films(), "--mask", "*.avi*"}));
    ASSERT_EQ(scan.code, 0) << scan.err.toStdString();
    EXPECT_TRUE(scan.out.contains("new\t" + escaped)) << scan.out.join('|').toStdString();
    EXPECT_EQ(scan.out.size(), 2);

    // a.avi* takes only the odd file.
    ASSERT_EQ(run(onCatalogue({"import", films(), "--mask", "a.avi*"})).code, 0);
    const CliRun list = run(onCatalogue({"list"}));
    ASSERT_EQ(list.out.size(), 1);
    const QStringList fields = list.out[0].split('\t');
    // Five fields: the tab in the name is escaped, so it does not split the line.
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields[2], escaped);
}

TEST_F(Cli, InterruptingThePasswordPromptGivesTheTerminalItsEchoBack) {
    ASSERT_TRUE(openConfigured(catalogue));
    ASSERT_EQ(app->lifecycle.SetCataloguePassword("s3cret"), TCatalogueLifecycle::SetPasswordDone);
    conn().Close();
    const QByteArray program = PELLMORA_CLI;
    const QByteArray where = catalogue.toUtf8();
    // The test keeps the terminal's own end open to read its modes afterwards.
    int master = -1;
    int terminal = -1;
    // openpty gives a master end for the test and a terminal end for the tool.
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::setsid();
        ::ioctl(terminal, TIOCSCTTY, 0);
        for (int fd = 0; fd < 3; ++fd) ::dup2(terminal, fd);
        ::unsetenv("PELLMORA_PASSWORD");
        ::execl(program.constData(), program.constData(), "list", "--catalogue", where.constData(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    QByteArray seen;
    // Reads the master end until the prompt appears; a 10 s silence or end of input stops it, and
    // the next assertion reports what was seen.
    while (!seen.contains("password: ")) {
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        char buf[256];
        const ssize_t n = ::read(master, buf, sizeof buf);
        if (n <= 0) break;
        seen.append(buf, n);
    }
    ASSERT_TRUE(seen.contains("password: ")) << seen.toStdString();
    // The prompt has turned the echo off; Ctrl-C on the terminal ends the program.
    termios modes{};
    ASSERT_EQ(::tcgetattr(terminal, &modes), 0);
    // While the prompt waits, the terminal has echo off.
    EXPECT_FALSE(modes.c_lflag & ECHO);
    // Written to the master end, the character reaches the tool as SIGINT through the terminal.
    ASSERT_EQ(::write(master, "\x03", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The tool dies from SIGINT itself instead of exiting with a code.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
    ASSERT_EQ(::tcgetattr(terminal, &modes), 0);
    // Echo is back on after it died, so the prompt restored the terminal's modes before going.
    EXPECT_TRUE(modes.c_lflag & ECHO);
    ::close(terminal);
    ::close(master);
}

TEST_F(Cli, ALockedCatalogueFailsWithOneLine) {
    ASSERT_TRUE(openConfigured(catalogue));
    conn().Close();
    // Reopened in exclusive mode, the fixture's connection holds the catalogue file while the tool
    // runs.
    conn().Mode = ShareMode::Exclusive;
    conn().Open();
    const CliRun r = run(onCatalogue({"list"}));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("locked")) << r.err.toStdString();
    // A single stderr line that mentions the lock.
    EXPECT_EQ(r.err.count('\n'), 1);
}

// Records for the exports: a name that needs quoting, a phantom, markup.
struct CliExport : Cli {
    void SetUp() override {
        Cli::SetUp();
        ASSERT_TRUE(openConfigured(catalogue));
        const QString insert =
            "INSERT INTO MAIN_TABLE (N, NAME, PHANTOM, LAST_IMPORTED, YEAR, INFO) "
            "VALUES (?, ?, ?, ?, ?, ?)";
        conn().Execute(insert, {1, "Alpha, \"quoted\"\r\nline", 0, 0, 1999,
                                "PlayTime_String1=1h\r\nA0_BitRate=128000\r\n"});
        conn().Execute(insert, {2, "Beta ghost", 1, 0, 0, QVariant()});
        conn().Execute(insert, {3, QString::fromUtf8("Gamma <b>Ж</b>"), 0, 1, 2020, "x=1"});
        conn().Close();
    }
    // A path under the media temporary directory for --output files.
    QString out(const QString& name) const { return media.filePath(name); }
};

TEST_F(CliExport, FormatsCarryTheRecordsTheOptionsChoose) {
    // Without a filter: every record that is not phantom, in the report's page.
    CliRun html = run(onCatalogue({"export", "--format", "html"}));
    ASSERT_EQ(html.code, 0) << html.err.toStdString();
    const QString page = html.out.join('\n');
    EXPECT_TRUE(page.startsWith("<HTML><HEAD><TITLE>Pellmora report ["));
    // The first cell is the row's position in the report: Gamma is the second row shown, though
    // its N is 3, and its markup is escaped.
    EXPECT_TRUE(
        page.contains("<TD bgcolor=\"#CCCCCC\">2</TD><TD>Gamma &lt;b&gt;&#1046;&lt;/b&gt;"));
    // Phantom records are left out when no filter is given.
    EXPECT_FALSE(page.contains("Beta"));
    EXPECT_TRUE(html.err.isEmpty()) << html.err.toStdString();
    // A search picks the records list prints, phantom or not.
    html = run(onCatalogue({"export", "--format", "html", "--search", "GHOST"}));
    ASSERT_EQ(html.code, 0);
    EXPECT_TRUE(html.out.join('\n').contains("<TD bgcolor=\"#CCCCCC\">1</TD><TD>Beta ghost</TD>"));
    // Exactly one row: the search matched Beta alone.
    EXPECT_EQ(html.out.join('\n').count("<TD bgcolor=\"#CCCCCC\">"), 1);

    CliRun csv = run(onCatalogue({"export", "--format", "csv", "--output", out("r.csv")}));
    ASSERT_EQ(csv.code, 0) << csv.err.toStdString();
    // With --output the report goes to the file and stdout stays empty.
    EXPECT_TRUE(csv.out.isEmpty());
    const QByteArray text = test::readFile(out("r.csv"));
    EXPECT_TRUE(text.startsWith("N,NAME,ORIGINAL_NAME,FILESIZE,GENRE_ID,"));
    // Rows end in CRLF; a field holding a comma, quote or line break is quoted, with its quotes
    // doubled.
    EXPECT_TRUE(text.contains("\r\n1,\"Alpha, \"\"quoted\"\"\r\nline\",,"));
    // Gamma needs no quoting, and its markup is kept as is.
    EXPECT_TRUE(text.contains("\r\n3,Gamma <b>\xD0\x96</b>,,"));
    EXPECT_TRUE(text.contains(",\"PlayTime_String1=1h\r\nA0_BitRate=128000\r\n\""));
    EXPECT_FALSE(text.contains("Beta"));
    EXPECT_FALSE(text.contains("IMG01_MIME"));

    CliRun json = run(
        onCatalogue({"export", "--format", "json", "--last-imported", "--output", out("r.json")}));
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QByteArray bytes = test::readFile(out("r.json"));
    EXPECT_TRUE(
        bytes.startsWith("[\n{\"N\":3,\"NAME\":\"Gamma <b>\xD0\x96</b>\",\"ORIGINAL_NAME\":null,"));
    const QJsonArray records = QJsonDocument::fromJson(bytes).array();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records[0].toObject().value("YEAR").toInt(), 2020);
    EXPECT_EQ(records[0].toObject().value("INFO").toString(), "x=1");

    // An unknown format is a command-line error, exit code 2.
    const CliRun bad = run(onCatalogue({"export", "--format", "xml"}));
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(bad.err.contains("export needs --format html, csv or json"));
}

TEST_F(CliExport, AnUnwritableTargetFailsAndLeavesNothing) {
    Unprivileged u;
    if (!u.available()) GTEST_SKIP() << "setpriv is needed to drop root";
    ASSERT_TRUE(QFile::copy(catalogue, u.base + "/c.pmc"));
    Unprivileged::open(u.base + "/c.pmc");
    ASSERT_TRUE(QDir().mkpath(u.base + "/shut"));
    // Read and execute only, so the folder can be entered but nothing can be created in it.
    QFile::setPermissions(u.base + "/shut",
                          QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    const CliRun r = u.run({"export", "--format", "html", "--output", u.base + "/shut/r.htm",
                            "--catalogue", u.base + "/c.pmc"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("pellmora-cli: cannot write " + u.base + "/shut/r.htm"))
        << r.err.toStdString();
    // Nothing is left in the folder, hidden files included.
    EXPECT_EQ(QDir(u.base + "/shut").entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(CliExport, AFullStandardOutputFails) {
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "/dev/full is needed";
    for (const char* format : {"html", "csv", "json"}) {
        QProcess p;
        p.setProcessEnvironment(environment());
        // Every write to /dev/full fails because no space is left, so each format must notice a
        // failed write to stdout.
        p.setStandardOutputFile("/dev/full");
        p.start(PELLMORA_CLI, onCatalogue({"export", "--format", format}));
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 1) << format;
        EXPECT_TRUE(p.readAllStandardError().contains("pellmora-cli: cannot write the output"))
            << format;
    }
}

// Runs each CliOnEngines test once per engine, named by test::EngineName.
INSTANTIATE_TEST_SUITE_P(Engines, CliOnEngines,
                         ::testing::Values(test::Engine::File, test::Engine::Server),
                         test::EngineName);

}  // namespace

namespace {

// A catalogue whose records lie on drives that are not plugged in here.
TEST_F(Cli, VolumesListsTheDrivesOfTheRecordsPluggedInOrNot) {
    ASSERT_TRUE(openConfigured(catalogue));
    ASSERT_TRUE(dm().AddRecord(films("first_film.avi"), true));
    // After AddRecord, the main table's current row is the new record, so its N can be read there.
    const qint64 a = dm().MainTable.FieldByName("N").AsLargeInt();
    ASSERT_TRUE(dm().AddRecord(films("sub/second.mkv"), true));
    const qint64 b = dm().MainTable.FieldByName("N").AsLargeInt();
    VolumeIdentity disk;
    disk.uuid = "0f1e2d3c-aaaa-bbbb-cccc-000000000001";
    // A label with a newline, quotes and a tab, to check how volumes escapes it.
    disk.label = "Films\n\"2\"\tx";
    disk.fsType = "ext4";
    disk.size = 1000;
    disk.mountPoint = "/media/anna/Films";
    // An optical disc with no uuid set, unlike the disk.
    VolumeIdentity disc;
    disc.label = "HOLIDAY";
    disc.fsType = "iso9660";
    disc.size = 4700;
    disc.driveType = DRIVE_CDROM;
    disc.mountPoint = "/media/cdrom";
    const QDateTime seen(QDate(2026, 3, 4), QTime(5, 6, 7));
    // Each record is tied to its volume with a path relative to that volume and a seen time.
    ASSERT_TRUE(cataloguevolumes::Remember(conn(), a, {disk, "a.avi"}, seen));
    ASSERT_TRUE(cataloguevolumes::Remember(conn(), b, {disc, "b.mkv"}, seen));
    // Releases the program and its catalogue connection before the tool opens the catalogue.
    app.reset();

    const CliRun json = run(onCatalogue({"volumes", "--json"}));
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const QJsonArray all = QJsonDocument::fromJson(json.out.join('\n').toUtf8()).array();
    ASSERT_EQ(all.size(), 2) << json.out.join('\n').toStdString();
    QMap<QString, QJsonObject> byLabel;
    // Keyed by label, so the test does not depend on the order of the JSON array.
    for (const QJsonValue& v : all) byLabel.insert(v["label"].toString(), v.toObject());
    const QJsonObject d = byLabel.value(disk.label);
    EXPECT_EQ(d["uuid"].toString(), disk.uuid);
    EXPECT_EQ(d["type"].toString(), "ext4");
    EXPECT_EQ(d["size"].toDouble(), 1000);
    EXPECT_EQ(d["records"].toDouble(), 1);
    // The volume uuid is not mounted here, so the drive shows as not connected.
    EXPECT_EQ(d["connected"], QJsonValue(false));
    EXPECT_EQ(d["lastMountPoint"].toString(), "/media/anna/Films");
    // The seen time comes back in ISO form without a time zone.
    EXPECT_EQ(d["lastSeen"].toString(), "2026-03-04T05:06:07");
    const QJsonObject c = byLabel.value("HOLIDAY");
    // A volume without a uuid still appears, with an empty uuid.
    EXPECT_EQ(c["uuid"].toString(), "");
    EXPECT_EQ(c["type"].toString(), "iso9660");
    EXPECT_EQ(c["lastMountPoint"].toString(), "/media/cdrom");

    const CliRun text = run(onCatalogue({"volumes"}));
    ASSERT_EQ(text.code, 0) << text.err.toStdString();
    // Tab-separated uuid, label, type, size, record count, yes or no, last mount point and last
    // seen; the label is escaped, and an empty uuid leaves the line starting with a tab.
    EXPECT_EQ(
        text.out,
        QStringList({"0f1e2d3c-aaaa-bbbb-cccc-000000000001\tFilms\\n\"2\"\\tx\text4\t1000\t1\t"
                     "no\t/media/anna/Films\t2026-03-04T05:06:07",
                     "\tHOLIDAY\tiso9660\t4700\t1\tno\t/media/cdrom\t2026-03-04T05:06:07"}));
    // --json is rejected for list, and volumes takes no folder; both are command-line errors, exit
    // code 2.
    EXPECT_EQ(run(onCatalogue({"list", "--json"})).code, 2);
    EXPECT_EQ(run(onCatalogue({"volumes", films()})).code, 2);
}

// A real file system: imported by the command, then unplugged.
TEST_F(Cli, VolumesShowsADriveConnectedAndThenNot) {
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // A loop-mounted ext4 image with a fresh uuid and a label.
    test::LoopImage disk(media.path(), "ext4", uuid, "Archive-3");
    const QString at = media.filePath("mnt");
    // Skips where the image cannot be mounted, with the reason it gives.
    if (!disk.MountAt(at)) GTEST_SKIP() << disk.Error().toStdString();
    ASSERT_TRUE(QFile::copy(kClip, at + "/a.avi"));
    // Importing from the mounted file system is what records the volume.
    const CliRun import = run(onCatalogue({"import", at}));
    ASSERT_EQ(import.out, QStringList({"imported 1"})) << import.err.toStdString();

    // Runs volumes --json and expects exactly one volume; on an empty result it returns an empty
    // object, so the checks that follow fail instead of crashing.
    const auto volume = [&] {
        const CliRun r = run(onCatalogue({"volumes", "--json"}));
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        const QJsonArray all = QJsonDocument::fromJson(r.out.join('\n').toUtf8()).array();
        EXPECT_EQ(all.size(), 1);
        return all.isEmpty() ? QJsonObject() : all[0].toObject();
    };
    QJsonObject v = volume();
    EXPECT_EQ(v["uuid"].toString(), uuid);
    EXPECT_EQ(v["label"].toString(), "Archive-3");
    // 8 << 20 is 8388608 bytes.
    EXPECT_EQ(v["size"].toDouble(), 8 << 20);
    EXPECT_EQ(v["records"].toDouble(), 1);
    EXPECT_EQ(v["connected"], QJsonValue(true));
    EXPECT_EQ(v["lastMountPoint"].toString(), at);

    // After unmounting, the volume stays listed with its record, now not connected, and keeps its
    // last mount point and seen time.
    disk.Unmount();
    v = volume();
    EXPECT_EQ(v["connected"], QJsonValue(false));
    EXPECT_EQ(v["records"].toDouble(), 1);
    EXPECT_EQ(v["lastMountPoint"].toString(), at);
    EXPECT_FALSE(v["lastSeen"].toString().isEmpty());
}

}  // namespace
