#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "catalogue/DBSelectLogic.h"
#include "platform/FileUtils.h"
#include "support/CatalogueFixture.h"

using namespace pellmora;
using pellmora::test::CatalogueFixture;
using pellmora::test::writeFile;

namespace {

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
    int version(const QString& path) {
        TDbConnection c;
        c.SetConnectionString("Data Source=" + path);
        c.Open();
        return c.ScalarValue("SELECT BASE_VERSION FROM VERSION_TABLE").toInt();
    }
};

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
    EXPECT_GE(prompter.splashReleases, 1);

    // The dialog's choice is opened next.
    chosen = newCatalogue();
    EXPECT_TRUE(app->lifecycle.OpenCatalogue(0));
    EXPECT_EQ(app->config.ConnStr, BuildJetConnectionString(chosen));
    EXPECT_TRUE(app->session.currentPassword.isEmpty());
}

TEST_F(Lifecycle, ChoosingAnotherCatalogueAndABadConnectionString) {
    ASSERT_TRUE(openConfigured(newCatalogue("first.pmc")));
    chosen = newCatalogue("second.pmc");
    EXPECT_TRUE(app->lifecycle.OpenCatalogue(-1));
    EXPECT_EQ(catalogueDialogs.selections, QList<int>({-1}));
    EXPECT_EQ(conn().FileName(), chosen);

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
        conn().Close();
    }
}

TEST_F(Lifecycle, CatalogueWithoutVersionTableIsUpgradedAsVersionZero) {
    const QString path = newCatalogue();
    patch(path, {"DROP TABLE VERSION_TABLE"});
    ASSERT_TRUE(openConfigured(path));
    EXPECT_TRUE(QFile::exists(path + "_version_x0_1.pmc"));
    EXPECT_EQ(dm().ReadCatalogueVersion(), 6);
}

TEST_F(Lifecycle, UpgradeWithoutTemplateEndsWithUnknownError) {
    const QString path = newCatalogue();
    patch(path, {"UPDATE VERSION_TABLE SET BASE_VERSION = 5"});
    QFile::remove(program.templateFile());
    EXPECT_FALSE(openConfigured(path));
    EXPECT_EQ(prompter.messageTexts(), QStringList({"Unknown error, Database can't be opened!"}));
    EXPECT_TRUE(QFile::exists(path + "_version_x5_1.pmc"));  // the old file is kept
}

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
        qputenv("HOME", home.path().toUtf8());
        QDir().mkpath(home.path() + "/Docs");
    }
};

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
    logic.SetAdvanced(true);
    EXPECT_EQ(logic.ExistingField(), app->config.ConnStr);
    logic.SetAdvanced(false);
    EXPECT_TRUE(logic.ChoiceComplete());

    logic.BrowseExisting(program.path("nope.pmc"));
    EXPECT_FALSE(logic.ChoiceComplete());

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
