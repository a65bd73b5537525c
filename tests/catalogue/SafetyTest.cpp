// Odd paths and names, permissions and what killed operations leave behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QScopeGuard>
#include <optional>

#include "app/IniFile.h"
#include "catalogue/BackupRestore.h"
#include "catalogue/DBSelectLogic.h"
#include "platform/FileUtils.h"
#include "support/CatalogueFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;

namespace {

// Returns the permission bits as filePermissionBits reports them, so tests can compare them with
// octal values such as 0600 (owner read and write only).
int mode(const QString& path) { return filePermissionBits(path); }

// Each case pairs a path with the Data Source item it must produce. The loop then checks that
// building, parsing, replacing and a live TDbConnection all agree on it. For example,
// "/films/\"best\".pmc" holds quotes, so it is wrapped in double quotes with each inner quote
// doubled, and GetDataSource reads back the bare path. A path with spaces or backslashes but no
// semicolon or quote stays unquoted.
TEST(ConnectionStrings, DataSourceWithSemicolonOrQuotesIsQuoted) {
    struct Case {
        QString path;
        QString written;  // the Data Source item as the connection string holds it
    };
    const QList<Case> cases = {
        {"/films/Films.pmc", "Data Source=/films/Films.pmc"},
        {"D:\\new films\\a.pmc", "Data Source=D:\\new films\\a.pmc"},
        {"/films/Films;Old.pmc", "Data Source=\"/films/Films;Old.pmc\""},
        {"/films/\"best\".pmc", "Data Source=\"/films/\"\"best\"\".pmc\""},
        {"/films/it's;here.pmc", "Data Source=\"/films/it's;here.pmc\""},
    };
    for (const Case& c : cases) {
        const QString built = BuildJetConnectionString(c.path);
        // The check uses endsWith rather than equality because the built string may carry other
        // items ahead of Data Source.
        EXPECT_TRUE(built.endsWith(c.written)) << built.toStdString();
        EXPECT_EQ(GetDataSource(built), c.path);
        // "User ID=Admin" has no Data Source item, so SetDataSource must append one that reads
        // back as the same path.
        EXPECT_EQ(GetDataSource(SetDataSource("User ID=Admin", c.path)), c.path);
        TDbConnection conn;
        conn.SetConnectionString(built);
        EXPECT_EQ(conn.Property(TDbConnection::kDataSource), c.path);
        // After SetConnectionString the connection must give back exactly the built text, neither
        // re-quoted nor reordered.
        EXPECT_EQ(conn.ConnectionString(), built);
    }
    // Values quoted by hand read without their quotes; a lone quote inside a plain value stays.
    EXPECT_EQ(GetDataSource("Data Source='a;b.pmc';User ID=Admin"), "a;b.pmc");
    // The quote is not at the start of the value, so the value is not taken as quoted and the
    // quote is kept as a character.
    EXPECT_EQ(GetDataSource("Data Source=a\"b.pmc"), "a\"b.pmc");
}

// The cases show how SetDataSource rewrites a string. Only the first Data Source item is replaced,
// and an empty path removes it. The key matches regardless of case and spaces and is rewritten as
// "Data Source". A trailing semicolon is dropped, and a quoted value that contains a semicolon
// stays one item. A missing item is appended. In the last case the unclosed quote in "open is kept
// as a character, so the value is re-quoted with it doubled, giving """open", and the Data Source
// item after it is still found.
TEST(ConnectionStrings, SetDataSourceChangesOnlyTheFirstDataSourceItem) {
    struct Case {
        QString before;
        QString path;
        QString after;
    };
    const QList<Case> cases = {
        {"Data Source=a;Data Source=b", "c", "Data Source=c;Data Source=b"},
        {"Data Source=a;Data Source=b", "", "Data Source=b"},
        {"Provider=X; data source =a;Mode=Share Deny None;", "c",
         "Provider=X;Data Source=c;Mode=Share Deny None"},
        {"Provider=X;Extended Properties=\"a;b\";Data Source=a", "c",
         "Provider=X;Extended Properties=\"a;b\";Data Source=c"},
        {"Provider=X", "c", "Provider=X;Data Source=c"},
        {"Provider=X;Data Source=a", "", "Provider=X"},
        {"Mode=\"open;Data Source=a", "c", "Mode=\"\"\"open\";Data Source=c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SetDataSource(c.before, c.path), c.after) << c.before.toStdString();
}

// Adds nothing to CatalogueFixture, which supplies newCatalogue, openConfigured, prompter,
// program, app, dm and conn used below.
struct Safety : CatalogueFixture {};

// The semicolon must survive in both the open connection's FileName and the Data Source read back
// from its connection string.
TEST_F(Safety, CatalogueWithSemicolonInItsNameOpens) {
    const QString path = newCatalogue("Films;Old.pmc");
    ASSERT_TRUE(openConfigured(path));
    EXPECT_EQ(conn().FileName(), path);
    EXPECT_EQ(GetDataSource(conn().ConnectionString()), path);
}

// The key is x'…' holding 64 hex characters of key followed by the salt in hex. Because the file
// then begins with 16 printable bytes, opening must still see an encrypted file. It must ask for
// the password exactly once, and the answer must open it.
TEST_F(Safety, EncryptedCatalogueWithPrintableSaltAsksForItsPassword) {
    const QString path = newCatalogue();
    // A raw key with an explicit salt: the file then starts with these 16 bytes.
    const QByteArray salt = "ABCDEFGHIJKLMNOP";
    const QString key = "x'" + QString(64, QChar('7')) + QString::fromLatin1(salt.toHex()) + "'";
    {
        TDbConnection c;
        c.Mode = ShareMode::Exclusive;
        c.SetConnectionString("Data Source=" + path);
        c.Open();
        c.AlterDatabasePassword(key, std::nullopt);
    }
    ASSERT_EQ(test::readFile(path).left(16), salt);

    // One queued Ok answer carries the key. A single prompt shows that the first attempt without a
    // password failed and that this answer opened the file.
    prompter.passwords = {PasswordAnswer{PasswordAnswer::Ok, key}};
    ASSERT_TRUE(openConfigured(path));
    EXPECT_EQ(prompter.passwordPrompts.size(), 1);
    // Reading version 6 shows the contents were actually decrypted, not just that the file opened.
    EXPECT_EQ(dm().ReadCatalogueVersion(), 6);
}

TEST_F(Safety, FileThatCannotBeEncryptedIsNotACatalogue) {
    const QString odd = program.path("odd.pmc");
    // 1000 bytes is not a whole number of pages, so Open must reject the file with the
    // unrecognized-format message naming the path.
    test::writeFile(odd, QByteArray(1000, '\x91'));  // not whole pages
    TDbConnection c;
    c.SetConnectionString("Data Source=" + odd);
    try {
        c.Open();
        // Reached only if Open returned without throwing.
        ADD_FAILURE();
    } catch (const EDbError& e) {
        EXPECT_EQ(e.text(), QString("Unrecognized database format '%1'.").arg(odd));
    }
}

// A backup of a 0600 catalogue stays 0600. The catalogue is then widened to 0644, and restoring
// the backup over it brings it back to 0600. A TempSibling made beside it is also 0600, with a
// name isLeftoverName recognises as belonging to Films.pmc.
TEST_F(Safety, CopiesKeepTheCataloguesPermissions) {
    const QString path = newCatalogue();  // 0600
    ASSERT_TRUE(openConfigured(path));
    // BackupDatabase asks one question, and the queued Yes answers it.
    prompter.answers = {Answer::Yes};
    BackupDatabase(app->config, dm(), prompter);
    const QString backup = QDir(app->config.DBBackupFolder).filePath("Films.pmc");
    ASSERT_EQ(prompter.messages.last().text, "Database backup complete.");
    EXPECT_EQ(mode(backup), 0600);

    QFile::setPermissions(
        path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    prompter.answers = {Answer::Yes};
    ASSERT_TRUE(RestoreDatabase(app->config, dm(), app->lifecycle, prompter));
    EXPECT_EQ(prompter.messages.last().text, "Database restored.");
    EXPECT_EQ(mode(path), 0600);  // never wider than the backup it came from

    TempSibling tmp(path);
    ASSERT_TRUE(tmp.ok());
    EXPECT_EQ(mode(tmp.path()), 0600);
    EXPECT_TRUE(isLeftoverName(QFileInfo(tmp.path()).fileName(), "Films.pmc"));
}

// Setting BASE_VERSION to 5 makes opening upgrade the catalogue to 6. The template is widened to
// 0644, yet both the upgraded catalogue and the copy of the version-5 file with the
// "_version_x5_1.pmc" suffix stay 0600.
TEST_F(Safety, UpgradedCatalogueIsNoMoreOpenThanTheOldOne) {
    const QString path = newCatalogue();  // 0600
    patch(path, {"UPDATE VERSION_TABLE SET BASE_VERSION = 5"});
    QFile::setPermissions(program.templateFile(), QFile::ReadOwner | QFile::WriteOwner |
                                                      QFile::ReadGroup | QFile::ReadOther);
    ASSERT_TRUE(openConfigured(path));
    EXPECT_EQ(dm().ReadCatalogueVersion(), 6);
    EXPECT_EQ(mode(path), 0600);
    EXPECT_EQ(mode(path + "_version_x5_1.pmc"), 0600);
}

// Setting a password and then clearing it rewrites the file in plain form. That file must be
// owner-only, and no hidden ".Films.pmc*" temporary may be left in the folder.
TEST_F(Safety, PlainCopyOfAClearedPasswordIsTheOwnersOnly) {
    const QString path = newCatalogue();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    TDbConnection c;
    c.Mode = ShareMode::Exclusive;
    c.SetConnectionString("Data Source=" + path);
    c.Open();
    c.AlterDatabasePassword(QString("pw"), std::nullopt);
    c.AlterDatabasePassword(std::nullopt, QString("pw"));
    EXPECT_EQ(mode(path), 0600);
    EXPECT_TRUE(
        QDir(program.path("")).entryList({".Films.pmc*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// Some names in the catalogue's folder and in the backup folder are its leftovers: the pellmora
// temporaries, their -journal files and .part. Opening must remove them all. A hidden name with an
// unknown suffix is kept. The live TempSibling for Other.pmc is kept too, and a second sweep then
// removes nothing.
TEST_F(Safety, LeftoversAreSweptWhenTheCatalogueOpens) {
    const QString path = newCatalogue();
    const QString backups = app->config.DBBackupFolder;
    QDir().mkpath(backups);
    const QStringList leftovers = {program.path(".Films.pmc.pellmora-a1B2c3.tmp"),
                                   program.path(".Films.pmc.pellmora-a1B2c3.tmp-journal"),
                                   program.path(".Films.pmc.part"),
                                   QDir(backups).filePath(".Films.pmc.pellmora-x9Y8z7.tmp")};
    for (const QString& f : leftovers) test::writeFile(f, "partial");
    const QString foreign = program.path(".Films.pmc.notours");
    test::writeFile(foreign, "kept");
    // The TempSibling lives until the end of the test, so its file stays in use through the open
    // and the sweep below.
    TempSibling inUse(program.path("Other.pmc"));  // another instance is writing it

    ASSERT_TRUE(openConfigured(path));
    for (const QString& f : leftovers) EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
    EXPECT_TRUE(QFile::exists(foreign));
    EXPECT_TRUE(QFile::exists(inUse.path()));
    EXPECT_EQ(sweepLeftovers(program.path("")), 0);  // still locked by its writer
}

// Bytes 0xff 0xfe are not valid UTF-8, so the file is made with fopen on the raw bytes. AddRecord
// must fail, show one message with the bytes escaped as \xff\xfe, and write no record.
TEST_F(Safety, FileWhoseNameIsNotUtf8IsReportedAndSkipped) {
    const QString path = newCatalogue();
    ASSERT_TRUE(openConfigured(path));
    const QByteArray raw = QFile::encodeName(program.path("")) + "/bad\xff\xfe.avi";
    FILE* f = std::fopen(raw.constData(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The temporary folder cannot remove a name it cannot decode.
    const auto removeBad = qScopeGuard([&] { ::unlink(raw.constData()); });
    const QString name = QFile::decodeName(raw);

    EXPECT_FALSE(dm().AddRecord(name, true));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.contains("bad\\xff\\xfe.avi"))
        << prompter.messages[0].text.toStdString();
    EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);
}

// The chosen path holds line breaks followed by text shaped like an ini section and key. Apply
// must fail with the line-break message and leave ConnStr exactly as it was.
TEST_F(Safety, LineBreakInAChosenPathIsRefused) {
    TDBSelectLogic logic(program.paths(), app->config, app->lifecycle, prompter, 0);
    logic.Show();
    logic.SetAdvanced(true);
    logic.SetChoice(TDBSelectLogic::NewCatalogue);
    logic.SetNewPath(program.path("a\n[Connection]\nInetProxy=evil.example:3128\n.pmc"));
    const QString before = app->config.ConnStr;
    EXPECT_EQ(logic.Apply(), TDBSelectLogic::Failed);
    EXPECT_EQ(prompter.messageTexts(),
              QStringList({"A Database path or connection string can't contain a line break."}));
    EXPECT_EQ(app->config.ConnStr, before);
}

}  // namespace
