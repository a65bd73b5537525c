/*
 * Checks how the configured catalogue is chosen, opened, saved, refused, upgraded and recovered,
 * and tests the selection dialog's logic without a window. ConnectionString covers reading and
 * replacing the Data Source part of a connection string. The Lifecycle fixture stands in for the
 * selection dialog: it declines while chosen is empty and otherwise writes the chosen path into
 * the configuration. MasterJournals builds journal files on disk to check what opening a catalogue
 * deletes or plays back. SelectDialog moves HOME to a temporary folder so its locations start
 * empty.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "catalogue/DBSelectLogic.h"
#include "platform/FileUtils.h"
#include "support/CatalogueFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;
using pellmora::test::writeFile;

namespace {

// GetDataSource matches the key in any letter case and reads up to the next ';' unless the value
// is quoted. It returns empty when the key is missing or the string is empty.
TEST(ConnectionString, Operations) {
    EXPECT_EQ(BuildJetConnectionString("/a/b.pmc"),
              "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=/a/b.pmc");
    struct {
        const char* in;
        const char* source;
    } gets[] = {
        {"Provider=P;Data Source=/x.pmc", "/x.pmc"},
        {"Provider=P;data source=/y.pmc;Mode=1", "/y.pmc"},
        {"Provider=P", ""},
        {"", ""},
        {"Data Source=\"/q;uoted.pmc\"", "/q;uoted.pmc"},
    };
    for (const auto& g : gets) EXPECT_EQ(GetDataSource(g.in), g.source) << g.in;
    // SetDataSource replaces the value in place and keeps the other parts, including an empty
    // ';;'. It appends the key when it is missing, adding no second ';' after "Provider=P;". An
    // empty path removes the key and its separator.
    struct {
        const char* in;
        const char* path;
        const char* out;
    } sets[] = {
        {"Provider=P;Data Source=/x.pmc;Mode=1", "/n.pmc", "Provider=P;Data Source=/n.pmc;Mode=1"},
        {"Provider=P;", "/n.pmc", "Provider=P;Data Source=/n.pmc"},
        {"Provider=P;Data Source=/x.pmc", "", "Provider=P"},
        {"Provider=P;;Data Source=", "/n.pmc", "Provider=P;;Data Source=/n.pmc"},
    };
    for (const auto& s : sets) EXPECT_EQ(SetDataSource(s.in, s.path), s.out) << s.in;
}

struct Lifecycle : CatalogueFixture {
    QString chosen;  // what the selection dialog "chooses"
    void SetUp() override {
        CatalogueFixture::SetUp();
        catalogueDialogs.onSelect = [this](int) {
            if (chosen.isEmpty()) return false;
            app->config.ConnStr = BuildJetConnectionString(chosen);
            return true;
        };
    }
    // Opens a separate connection, so it reads BASE_VERSION from the file whether or not the
    // fixture's connection is open.
    int version(const QString& path) {
        TDbConnection c;
        c.SetConnectionString("Data Source=" + path);
        c.Open();
        return c.ScalarValue("SELECT BASE_VERSION FROM VERSION_TABLE").toInt();
    }
};

// Each configuration is unusable: empty default, missing file, text file, empty file, a database
// without catalogue tables, or a garbled string. Each must open dialog mode 0 silently and fail
// once the dialog declines, leaving nothing connected.
TEST_F(Lifecycle, UnusableConfigurationsGoToTheSelectionDialogWithoutAMessage) {
    writeFile(program.path("text.pmc"), QByteArray("hello\n").repeated(1000));
    writeFile(program.path("empty.pmc"), QByteArray());
    patch(newCatalogue("other.pmc"),
          {"DROP VIEW MAIN_TABLE", "DROP TABLE MAIN_TABLE_ROWS", "DROP TABLE MAIN_TABLE_TEXT"});
    const QString configs[] = {
        TIniConfig::kDefaultConnStr,  // first start: empty data source
        BuildJetConnectionString(program.path("missing.pmc")),
        BuildJetConnectionString(program.path("text.pmc")),
        BuildJetConnectionString(program.path("empty.pmc")),
        BuildJetConnectionString(program.path("other.pmc")),  // SQLite, not a catalogue
        "Provider=P;nonsense",
    };
    for (const QString& cs : configs) {
        SCOPED_TRACE(cs.toStdString());
        catalogueDialogs.selections.clear();
        app->config.ConnStr = cs;
        EXPECT_FALSE(app->lifecycle.OpenCatalogue(0));  // the dialog was left with "E&xit"
        EXPECT_EQ(catalogueDialogs.selections, QList<int>({0}));
        EXPECT_TRUE(prompter.messages.isEmpty());
        EXPECT_FALSE(conn().Connected());
    }
    // The splash is released at least once, before the dialog shows.
    EXPECT_GE(prompter.splashReleases, 1);

    // The dialog's choice is opened next.
    chosen = newCatalogue();
    EXPECT_TRUE(app->lifecycle.OpenCatalogue(0));
    EXPECT_EQ(app->config.ConnStr, BuildJetConnectionString(chosen));
    EXPECT_TRUE(app->session.currentPassword.isEmpty());
}

// Mode -1 shows the dialog even though a catalogue is already open, and the chosen second file
// replaces the first.
TEST_F(Lifecycle, ChoosingAnotherCatalogueAndABadConnectionString) {
    ASSERT_TRUE(openConfigured(newCatalogue("first.pmc")));
    chosen = newCatalogue("second.pmc");
    EXPECT_TRUE(app->lifecycle.OpenCatalogue(-1));
    EXPECT_EQ(catalogueDialogs.selections, QList<int>({-1}));
    EXPECT_EQ(conn().FileName(), chosen);

    // A broken connection string from the dialog fails the open and gives exactly one error.
    catalogueDialogs.onSelect = [this](int) {
        app->config.ConnStr = "Provider=P;broken";
        return true;
    };
    EXPECT_FALSE(app->lifecycle.OpenCatalogue(-1));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              "Database you trying to open is currupted or unsupported.");
    EXPECT_EQ(prompter.messages[0].caption, "Error...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Error);
}

// The configuration file as the next start (or pellmora-cli) reads it.
QString savedConnStr(const AppPaths& paths) {
    TIniConfig saved(paths.configFile(), paths);
    saved.Load();
    return saved.ConnStr;
}

// Modes 0 and -1 pick chosen0.pmc and chosen1.pmc. Each path must be in the file as soon as the
// open succeeds.
TEST_F(Lifecycle, AChosenCatalogueIsSavedAsSoonAsItIsOpen) {
    // At the first start, and later through "Select Database...".
    for (const int mode : {0, -1}) {
        SCOPED_TRACE(mode);
        chosen = newCatalogue(QString("chosen%1.pmc").arg(-mode));
        ASSERT_TRUE(app->lifecycle.OpenCatalogue(mode));
        EXPECT_EQ(savedConnStr(app->paths), BuildJetConnectionString(chosen));
    }
    // Opening the configured one again changes nothing that needs saving.
    const QByteArray before = test::readFile(app->config.FileName());
    ASSERT_TRUE(app->lifecycle.OpenCatalogue(0));
    EXPECT_EQ(test::readFile(app->config.FileName()), before);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messageTexts().join('|').toStdString();
}

// The configuration file is made read-only, and two later choices each try to save it. Only one
// warning may appear, and the file keeps its original contents.
TEST_F(Lifecycle, AConfigurationThatCannotBeWrittenIsToldOnce) {
    const QByteArray original = "[Shell_General]\nPreviewDelay=100\n";
    writeFile(app->config.FileName(), original);
    QFile::setPermissions(app->config.FileName(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    for (const char* name : {"one.pmc", "two.pmc"}) {
        chosen = newCatalogue(name);
        ASSERT_TRUE(app->lifecycle.OpenCatalogue(-1));
    }
    ASSERT_EQ(prompter.messages.size(), 1) << prompter.messageTexts().join('|').toStdString();
    EXPECT_EQ(prompter.messages[0].text,
              "The settings can't be saved to:\r\n" + app->config.FileName() +
                  "\r\nChanged settings and the chosen Database last only until Pellmora ends. "
                  "Check that the file and its folder can be written.");
    EXPECT_EQ(prompter.messages[0].caption, "Error...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(test::readFile(app->config.FileName()), original);
}

// Version 7 is above the supported 6. The open is refused with one message, and the selection
// dialog is not offered.
TEST_F(Lifecycle, NewerCatalogueIsRefused) {
    const QString path = newCatalogue();
    patch(path, {"UPDATE VERSION_TABLE SET BASE_VERSION = 7"});
    EXPECT_FALSE(openConfigured(path));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              QString("This version of Pellmora support only databases up to x6\r\n"
                      "You are trying to open database version x7\r\n"
                      "Please visit ") +
                  kHomeSite +
                  " and download newer version of Pellmora or choose another database.");
    EXPECT_EQ(prompter.messages[0].caption, "Error...");
    EXPECT_TRUE(catalogueDialogs.selections.isEmpty());
}

// The same path is reused, and round 1's moved file stays behind, so round 2 moves the old file to
// a name ending in _2. The import hook copies nothing, so the new version-6 catalogue is empty.
TEST_F(Lifecycle, OldCataloguesAreMovedAsideAndReplaced) {
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const QString path = newCatalogue();
        patch(path, {"UPDATE VERSION_TABLE SET BASE_VERSION = 3",
                     "INSERT INTO MAIN_TABLE (NAME) VALUES ('kept')"});
        prompter.messages.clear();
        catalogueDialogs.imports.clear();
        ASSERT_TRUE(openConfigured(path));
        const QString moved = path + QString("_version_x3_%1.pmc").arg(round);
        EXPECT_TRUE(QFile::exists(moved));
        EXPECT_EQ(version(path), 6);
        EXPECT_EQ(conn().ScalarValue("SELECT count(*) FROM MAIN_TABLE").toInt(), 0);
        ASSERT_EQ(catalogueDialogs.imports.size(), 1);
        EXPECT_EQ(catalogueDialogs.imports[0].sourcePath, moved);
        EXPECT_TRUE(catalogueDialogs.imports[0].upgradeMode);
        EXPECT_EQ(catalogueDialogs.imports[0].message,
                  "Database version (x3) you trying to open is old.\r\n"
                  "Currentry supported version is x6\r\n"
                  "To upgrade your Database press start.");
        ASSERT_EQ(prompter.messages.size(), 1);
        EXPECT_EQ(prompter.messages[0].text, "Your old Database file moved to:\r\n" + moved +
                                                 "\r\nYou can delete it at any time.");
        EXPECT_EQ(prompter.messages[0].caption, "Information...");
        // Closed so the next round recreates and opens the catalogue afresh.
        conn().Close();
    }
}

// With no version table the catalogue counts as version 0, so it is moved aside with x0 in the
// name and upgraded to 6.
TEST_F(Lifecycle, CatalogueWithoutVersionTableIsUpgradedAsVersionZero) {
    const QString path = newCatalogue();
    patch(path, {"DROP TABLE VERSION_TABLE"});
    ASSERT_TRUE(openConfigured(path));
    EXPECT_TRUE(QFile::exists(path + "_version_x0_1.pmc"));
    EXPECT_EQ(dm().ReadCatalogueVersion(), 6);
}

// An upgrade that cannot complete leaves the old catalogue where it was, as it was.
TEST_F(Lifecycle, UpgradeThatCannotCompleteKeepsTheOldCatalogueInPlace) {
    const QString path = newCatalogue();
    patch(path, {"UPDATE VERSION_TABLE SET BASE_VERSION = 5",
                 "INSERT INTO MAIN_TABLE (NAME) VALUES ('kept'), ('also kept')"});
    const QByteArray before = test::readFile(path);
    const struct {
        const char* why;
        std::function<void()> arrange;
        std::function<bool(const CatalogueImportRequest&)> import;
    } cases[] = {
        {"no template", [&] { QFile::remove(program.templateFile()); }, nullptr},
        {"import stopped halfway", [&] { QFile::copy(PELLMORA_TEMPLATE, program.templateFile()); },
         [&](const CatalogueImportRequest&) {
             // Meanwhile the catalogue's name still holds the old file alone.
             EXPECT_EQ(test::readFile(path), before);
             conn().Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('kept')");
             return false;  // what the dialog gives after the import's error
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        prompter.messages.clear();
        c.arrange();
        catalogueDialogs.onImport = c.import;
        EXPECT_FALSE(openConfigured(path));
        EXPECT_EQ(prompter.messageTexts(),
                  QStringList({"Unknown error, Database can't be opened!"}));
        EXPECT_FALSE(conn().Connected());
        EXPECT_EQ(test::readFile(path), before);
        EXPECT_EQ(QDir(program.path(""))
                      .entryList({"Films.pmc*", ".Films.pmc*"}, QDir::Files | QDir::Hidden),
                  QStringList({"Films.pmc"}));
    }
}

// The engine's master journals ("-mj") of commits that spanned several files.
struct MasterJournals : Lifecycle {
    // Builds a 512-byte zero header followed by the tail. The tail holds four 0xff bytes, the
    // name, its length and its byte sum, each as four big-endian bytes, then a fixed 8-byte
    // ending. For the name "ab" the length is 00 00 00 02 and the sum 97 + 98 = 195 is 00 00 00
    // C3.
    static QByteArray naming(const QString& master) {
        // A journal that names its master journal ends so (big-endian numbers).
        const QByteArray name = QFile::encodeName(master);
        QByteArray tail(4, '\xff');
        tail += name;
        quint32 sum = 0;
        for (const char ch : name) sum += static_cast<quint32>(ch);
        for (const quint32 n : {static_cast<quint32>(name.size()), sum})
            for (int shift = 24; shift >= 0; shift -= 8) tail += static_cast<char>(n >> shift);
        return QByteArray(512, '\0') + tail + QByteArray("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    }
    // Lists the files whose names contain -mj in the program folder, sorted so they compare
    // against a fixed list.
    QStringList left() const {
        QStringList names = QDir(program.path("")).entryList({"*-mj*"}, QDir::Files);
        names.sort();
        return names;
    }
};

// Two files are expected to be deleted: the uppercase-hex one that no journal names and the empty
// older-style one. The one that Other.pmc-journal names survives. Names with non-hex text, a
// suffix, another catalogue's name or lowercase hex are left alone.
TEST_F(MasterJournals, StaleOnesGoWhenTheCatalogueOpens) {
    const QString path = newCatalogue();
    const QString dir = program.path("") + "/";
    const QByteArray journals = QFile::encodeName(path + "-journal") + '\0' +
                                QFile::encodeName(dir + "Other.pmc-journal") + '\0';
    writeFile(path + "-mj0A1B2C93F", journals);     // killed before any journal named it
    writeFile(path + "-mj1234ABCD", QByteArray());  // an older engine's name, left empty
    // Another file's journal still names this one: its recovery needs it.
    writeFile(path + "-mj0FFFFF9AA", QFile::encodeName(dir + "Other.pmc-journal") + '\0');
    writeFile(dir + "Other.pmc-journal", naming(path + "-mj0FFFFF9AA"));
    // Not ours.
    for (const char* name : {"Films.pmc-mjnothex", "Films.pmc-mj0A1B2C93F.txt",
                             "Other.pmc-mj0A1B2C93F", "Films.pmc-mj0a1b2c93f"})
        writeFile(dir + name, journals);

    ASSERT_TRUE(openConfigured(path));
    EXPECT_EQ(left(), QStringList({"Films.pmc-mj0A1B2C93F.txt", "Films.pmc-mj0FFFFF9AA",
                                   "Films.pmc-mj0a1b2c93f", "Films.pmc-mjnothex",
                                   "Other.pmc-mj0A1B2C93F"}));
}

// The crash is replayed on disk. 'committed' is stored first; then, with a 10-page cache, 2000
// large uncommitted rows spill pages into the file and journal. The file is copied
// mid-transaction, and its journal gets the master journal's name appended.
TEST_F(MasterJournals, AJournalTheCatalogueWasLeftWithIsPlayedBackFirst) {
    // A commit killed after its master journal was named: the catalogue and its
    // journal as they were on the disk then.
    const QString live = newCatalogue("Live.pmc");
    const QString path = program.path("Films.pmc");
    TDbConnection c;
    c.SetConnectionString("Data Source=" + live);
    c.Open();
    c.Execute("INSERT INTO MAIN_TABLE (NAME) VALUES ('committed')");
    c.Execute("PRAGMA cache_size = 10");  // the pages go to the file before the commit
    c.BeginTransaction();
    c.Execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
        "INSERT INTO MAIN_TABLE (NAME, INFO) SELECT 'lost', hex(randomblob(1000)) FROM n");
    ASSERT_TRUE(QFile::copy(live, path));
    // mid(512) drops the zero header, so only the tail naming the master journal is appended after
    // the real journal's bytes.
    writeFile(path + "-journal",
              test::readFile(live + "-journal") + naming(path + "-mj0C0FFEE9AB").mid(512));
    c.Rollback();
    c.Close();
    writeFile(path + "-mj0C0FFEE9AB", QFile::encodeName(path + "-journal") + '\0');

    // Opening must roll back to only 'committed' with a sound database, and remove both the master
    // journal and the journal.
    ASSERT_TRUE(openConfigured(path));
    EXPECT_EQ(conn().ScalarValue("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(conn().ScalarValue("SELECT group_concat(NAME) FROM MAIN_TABLE").toString(),
              "committed");
    EXPECT_TRUE(left().isEmpty());
    EXPECT_FALSE(QFile::exists(path + "-journal"));
}

// Creation makes the missing a/b/c folders. A second call on the same path fails and keeps the
// user's row. Without a template, creation fails and leaves no file behind.
TEST_F(Lifecycle, CreateFromTemplate) {
    const QString deep = program.path("a/b/c/New.pmc");
    EXPECT_TRUE(app->lifecycle.CreateCatalogueFromTemplate(deep, true));
    EXPECT_EQ(version(deep), 6);
    patch(deep, {"INSERT INTO MAIN_TABLE (NAME) VALUES ('mine')"});
    const QByteArray before = test::readFile(deep);
    EXPECT_FALSE(app->lifecycle.CreateCatalogueFromTemplate(deep, true));
    EXPECT_EQ(test::readFile(deep), before);
    QFile::remove(program.templateFile());
    EXPECT_FALSE(app->lifecycle.CreateCatalogueFromTemplate(program.path("x.pmc"), false));
    EXPECT_FALSE(QFile::exists(program.path("x.pmc")));
}

struct SelectDialog : CatalogueFixture {
    QTemporaryDir home;
    void SetUp() override {
        CatalogueFixture::SetUp();
        // HOME points at a fresh temporary folder with a Docs folder inside, so locations under
        // the user's home start empty.
        qputenv("HOME", home.path().toUtf8());
        QDir().mkpath(home.path() + "/Docs");
    }
};

// Before any choice, Apply reports Incomplete. Location 2 lies under the documents folder;
// applying it creates the missing Pellmora folder and the file, then stores that path.
TEST_F(SelectDialog, NewCatalogueInEachLocation) {
    TDBSelectLogic logic(program.paths(), app->config, app->lifecycle, prompter, 0);
    logic.Show();
    EXPECT_EQ(logic.CurrentChoice(), TDBSelectLogic::NoChoice);
    EXPECT_FALSE(logic.ChoiceComplete());
    EXPECT_EQ(logic.Apply(), TDBSelectLogic::Incomplete);
    EXPECT_EQ(logic.LocationPath(0), program.path("Database.pmc"));
    EXPECT_EQ(logic.LocationPath(2), documentsFolder() + "/Pellmora/Database.pmc");

    logic.SetChoice(TDBSelectLogic::NewCatalogue);
    logic.SetLocation(2);  // the folder does not exist yet
    ASSERT_EQ(logic.Apply(), TDBSelectLogic::Applied);
    EXPECT_TRUE(QFile::exists(documentsFolder() + "/Pellmora/Database.pmc"));
    EXPECT_EQ(GetDataSource(app->config.ConnStr), documentsFolder() + "/Pellmora/Database.pmc");
}

// The first answer, No, makes Apply fail, and the existing file stays untouched. The second Apply
// gets Yes and uses the file as it is. BrowseNewPath appends .pmc to a name picked without one.
TEST_F(SelectDialog, ExistingFileAtTheLocationIsNeverReplacedSilently) {
    const QString existing = program.path("Database.pmc");
    QFile::copy(program.templateFile(), existing);
    patch(existing, {"INSERT INTO MAIN_TABLE (NAME) VALUES ('precious')"});
    const QByteArray before = test::readFile(existing);
    TDBSelectLogic logic(program.paths(), app->config, app->lifecycle, prompter, 0);
    logic.Show();
    logic.SetChoice(TDBSelectLogic::NewCatalogue);
    prompter.answers = {Answer::No, Answer::Yes};
    EXPECT_EQ(logic.Apply(), TDBSelectLogic::Failed);
    EXPECT_EQ(test::readFile(existing), before);
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Question);
    EXPECT_EQ(logic.Apply(), TDBSelectLogic::Applied);  // "Yes": use it as it is
    EXPECT_EQ(test::readFile(existing), before);
    EXPECT_EQ(GetDataSource(app->config.ConnStr), existing);

    // Picked in the save dialog (which asked before overwriting), ".pmc" added.
    logic.BrowseNewPath(program.path("Picked"));
    EXPECT_EQ(logic.NewPath(), program.path("Picked.pmc"));
}

// Backups lists .pmc files and skips the folder named folder.pmc. The selected backup is index 1,
// Films.pmc, which matches the current catalogue's name.
TEST_F(SelectDialog, ExistingCatalogueAndBackups) {
    app->config.DBBackupFolder = program.path("DBBackup/");
    QDir().mkpath(app->config.DBBackupFolder);
    const QString current = newCatalogue("Films.pmc");
    QFile::copy(current, app->config.DBBackupFolder + "Archive.pmc");
    QFile::copy(current, app->config.DBBackupFolder + "Films.pmc");
    QDir().mkpath(app->config.DBBackupFolder + "folder.pmc");
    app->config.ConnStr = BuildJetConnectionString(current);

    TDBSelectLogic logic(program.paths(), app->config, app->lifecycle, prompter, -1);
    logic.Show();
    EXPECT_EQ(logic.CurrentChoice(), TDBSelectLogic::ExistingCatalogue);
    EXPECT_EQ(logic.Backups(), QStringList({"Archive.pmc", "Films.pmc"}));
    EXPECT_EQ(logic.SelectedBackup(), 1);
    EXPECT_EQ(logic.ExistingField(), current);
    // Advanced mode shows the whole connection string instead of the path alone.
    logic.SetAdvanced(true);
    EXPECT_EQ(logic.ExistingField(), app->config.ConnStr);
    logic.SetAdvanced(false);
    EXPECT_TRUE(logic.ChoiceComplete());

    // Browsing to a missing file makes the choice incomplete.
    logic.BrowseExisting(program.path("nope.pmc"));
    EXPECT_FALSE(logic.ChoiceComplete());

    // Restoring backup 0 into a folder that does not exist yet succeeds, and the next Apply uses
    // the restored path. A restore to an empty path fails.
    logic.SetSelectedBackup(0);
    const QString target = program.path("restored/Films.pmc");
    EXPECT_TRUE(logic.Restore(target));
    EXPECT_EQ(prompter.messages.last().text,
              "Database restored.\r\nPress Apply to use restored Database.");
    EXPECT_EQ(prompter.messages.last().caption, "Backup...");
    EXPECT_EQ(logic.Apply(), TDBSelectLogic::Applied);
    EXPECT_EQ(GetDataSource(app->config.ConnStr), target);
    EXPECT_FALSE(logic.Restore(QString()));
}

}  // namespace
