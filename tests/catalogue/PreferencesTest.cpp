// The preferences dialog against the configuration it edits.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/IniUnit.h"
#include "catalogue/CatalogueLifecycle.h"
#include "catalogue/PasswordItems.h"
#include "catalogue/ui/PrefUnit.h"
#include "support/Fixtures.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;

namespace {

struct Preferences : ::testing::Test {
    test::ProgramDir program;
    test::ScriptedPrompter prompter;
    std::unique_ptr<TIniConfig> config = fresh();

    std::unique_ptr<TIniConfig> fresh() const {
        auto c = std::make_unique<TIniConfig>(program.paths().configFile(), program.paths());
        c->Load();
        return c;
    }
    std::unique_ptr<TfrmPreferences> dialog(const QStringList& categories = {}) {
        return std::make_unique<TfrmPreferences>(*config, prompter, categories);
    }
    static void choose(QButtonGroup* group, int id) { group->button(id)->setChecked(true); }
};

TEST_F(Preferences, PagesInOrder) {
    auto d = dialog();
    EXPECT_EQ(d->windowTitle(), "Preferences...");
    QStringList pages;
    for (int i = 0; i < d->Pages->count(); ++i) pages << d->Pages->tabText(i);
    EXPECT_EQ(pages, QStringList({"General", "Font", "Language", "Import", "DataBase", "Augments",
                                  "Connection"}));
    EXPECT_EQ(d->Pages->currentIndex(), 0);
}

// Each check box shows its key and "&OK" stores what it shows, into the file too.
TEST_F(Preferences, CheckBoxesShowAndStoreTheirKeys) {
    struct Case {
        const char* box;
        bool TIniConfig::*key;
    };
    const std::vector<Case> cases = {
        {"AutoSaveAppearanceCheck", &TIniConfig::AutoSaveAppearance},
        {"ShowFloatBarCheck", &TIniConfig::ShowFloatBar},
        {"UseTrayCheck", &TIniConfig::UseTray},
        {"InclAppearanceCheck", &TIniConfig::InclAppearanceInfoInWorkLayaut},
        {"GuideAtStartupCheck", &TIniConfig::GuideAtStartup},
        {"HandCursorCheck", &TIniConfig::HandCursorInList},
        {"PreviewAutoOpenCheck", &TIniConfig::PreviewAutoOpen},
        {"PreviewAutoPlayCheck", &TIniConfig::PreviewAutoPlay},
        {"AutoCrcCheck", &TIniConfig::AutoCalcAdaptiveCrc},
        {"LocalNetQuestionCheck", &TIniConfig::LocalNetInfoRetrieveQuestion},
        {"FtpRequireTlsCheck", &TIniConfig::FtpRequireTls},
    };
    for (const Case& c : cases) {
        for (bool stored : {false, true}) {
            config = fresh();
            (*config).*c.key = stored;
            auto d = dialog();
            auto* box = d->findChild<QCheckBox*>(c.box);
            ASSERT_TRUE(box) << c.box;
            EXPECT_EQ(box->isChecked(), stored) << c.box;
            box->setChecked(!stored);
            d->OkClick();
            EXPECT_EQ((*config).*c.key, !stored) << c.box;
            EXPECT_EQ((*fresh()).*c.key, !stored) << c.box << " in the file";
        }
    }
}

// Radio groups, lists and fields: the value stored, what the control shows, an edit, and
// what "&OK" stores then.
TEST_F(Preferences, ChoicesAndTextsShowAndStoreTheirKeys) {
    const QString longTypes = QString("*.x;").repeated(25000);  // 100 KB
    struct Case {
        const char* what;
        std::function<void(TIniConfig&)> store;
        std::function<QVariant(TfrmPreferences&)> shown;
        QVariant expectedShown;
        std::function<void(TfrmPreferences&)> edit;
        std::function<QVariant(const TIniConfig&)> key;
        QVariant expectedStored;
    };
    const auto checked = [](QButtonGroup* g) { return QVariant(g->checkedId()); };
    const std::vector<Case> cases = {
        {"double click beyond the last", [](auto& c) { c.DblClickAction = 7; },
         [&](auto& d) { return checked(d.DblClickGroup); }, 2, [](auto&) {},
         [](auto& c) { return QVariant(c.DblClickAction); }, 2},
        {"double click negative", [](auto& c) { c.DblClickAction = -3; },
         [&](auto& d) { return checked(d.DblClickGroup); }, 0,
         [](auto& d) { choose(d.DblClickGroup, 1); },
         [](auto& c) { return QVariant(c.DblClickAction); }, 1},
        {"import sensitiveness", [](auto& c) { c.ImportSens = 9; },
         [&](auto& d) { return checked(d.ImportSensGroup); }, 4,
         [](auto& d) { choose(d.ImportSensGroup, 3); },
         [](auto& c) { return QVariant(c.ImportSens); }, 3},
        {"access type", [](auto& c) { c.InetAccessType = 0; },
         [&](auto& d) { return checked(d.AccessTypeGroup); }, 0,
         [](auto& d) { choose(d.AccessTypeGroup, 2); },
         [](auto& c) { return QVariant(c.InetAccessType); }, 2},
        {"the fifth time format is kept", [](auto& c) { c.TimeFormatStyle = 4; },
         [](auto& d) { return QVariant(d.TimeFormatCombo->currentIndex()); }, 4, [](auto&) {},
         [](auto& c) { return QVariant(c.TimeFormatStyle); }, 4},
        {"time format chosen", [](auto& c) { c.TimeFormatStyle = 0; },
         [](auto& d) { return QVariant(d.TimeFormatCombo->currentText()); }, "1h 05m 08s",
         [](auto& d) { d.TimeFormatCombo->setCurrentIndex(2); },
         [](auto& c) { return QVariant(c.TimeFormatStyle); }, 2},
        {"media types of 100 KB", [](auto& c) { c.DefMediaTypes = "*.avi;*.mkv"; },
         [](auto& d) { return QVariant(d.MediaTypesCombo->currentText()); }, "*.avi;*.mkv",
         [&](auto& d) { d.MediaTypesCombo->setEditText(longTypes); },
         [](auto& c) { return QVariant(c.DefMediaTypes); }, longTypes},
        {"import category", [](auto& c) { c.ImportCategory = "Films"; },
         [](auto& d) { return QVariant(d.ImportCategoryCombo->currentText()); }, "Films",
         [](auto& d) { d.ImportCategoryCombo->setCurrentIndex(0); },
         [](auto& c) { return QVariant(c.ImportCategory); }, "anime"},
        {"connection string", [](auto& c) { c.ConnStr = "Provider=X;Data Source=/a.pmc"; },
         [](auto& d) { return QVariant(d.ConnStrEdit->text()); }, "Provider=X;Data Source=/a.pmc",
         [](auto& d) { d.ConnStrEdit->setText("Data Source=/b.pmc"); },
         [](auto& c) { return QVariant(c.ConnStr); }, "Data Source=/b.pmc"},
        {"a server's password typed in serves the session only",
         [](auto& c) { c.ConnStr = "Data Source=/a.pmc"; },
         [](auto& d) { return QVariant(d.ConnStrEdit->text()); }, "Data Source=/a.pmc",
         [](auto& d) {
             d.ConnStrEdit->setText("Provider=PostgreSQL;Host=nas;Password=s3cret;Database=films");
         },
         [](auto& c) { return QVariant(c.ConnStr); },
         "Provider=PostgreSQL;Host=nas;Database=films"},
        {"proxy with spaces, used; the ends go as in the file",
         [](auto& c) { c.InetAccessType = 2; },
         [](auto& d) { return QVariant(d.ProxyGroup->isEnabled()); }, true,
         [](auto& d) { d.ProxyEdit->setText(" my proxy:8080 "); },
         [](auto& c) { return QVariant(c.InetProxy); }, "my proxy:8080"},
        {"proxy not used",
         [](auto& c) {
             c.InetAccessType = 1;
             c.InetProxy = "old:1";
         },
         [](auto& d) { return QVariant(d.ProxyGroup->isEnabled()); }, false,
         [](auto& d) {
             d.ProxyEdit->setText("new:2");
             d.ProxyBypassEdit->setText("x");
         },
         [](auto& c) { return QVariant(c.InetProxy + "|" + c.InetProxyBypass); },
         "old:1|localhost;127.0.01;<local>"},
        {"user agent while not custom",
         [](auto& c) {
             c.InetCustomUserAgent = false;
             c.InetUserAgent = "Old/1";
         },
         [](auto& d) { return QVariant(d.UserAgentCombo->isEnabled()); }, false,
         [](auto& d) { d.UserAgentCombo->setEditText("New/2"); },
         [](auto& c) { return QVariant(c.InetUserAgent); }, "Old/1"},
        {"user agent while custom",
         [](auto& c) {
             c.InetCustomUserAgent = true;
             c.InetUserAgent = "Old/1";
         },
         [](auto& d) { return QVariant(d.UserAgentCombo->currentText()); }, "Old/1",
         [](auto& d) { d.UserAgentCombo->setCurrentIndex(2); },
         [](auto& c) { return QVariant(c.InetUserAgent); }, "Opera/8.50 (Windows NT 5.1; U; en)"},
        {"web sources and download limits",
         [](auto& c) {
             c.GatherImdbAddress = "http://127.0.0.1:8000";
             c.InetTimeLimit = 30;
             c.InetMaxSizeKB = 100;
         },
         [](auto& d) {
             return QVariant(d.ImdbAddressEdit->text() + "|" + d.KinoPoiskAddressEdit->text() +
                             "|" + d.InetTimeLimitSpin->text() + "|" + d.InetMaxSizeSpin->text());
         },
         "http://127.0.0.1:8000|https://www.kinopoisk.ru|30 s|100 KB",
         [](auto& d) {
             d.KinoPoiskAddressEdit->setText(" https://kp.example.org/ ");
             d.InetTimeLimitSpin->setValue(90);
             d.InetMaxSizeSpin->setValue(2048);
         },
         [](auto& c) {
             return QVariant(c.GatherImdbAddress + "|" + c.GatherKinoPoiskAddress + "|" +
                             QString::number(c.InetTimeLimit) + "|" +
                             QString::number(c.InetMaxSizeKB));
         },
         "http://127.0.0.1:8000|https://kp.example.org/|90|2048"},
        // The label shows the stored delay from the start.
        {"preview delay untouched", [](auto& c) { c.PreviewDelay = 750; },
         [](auto& d) {
             return QVariant(QString::number(d.PreviewDelaySlider->value()) + " " +
                             d.PreviewDelayLabel->text());
         },
         "1 0.8 sec", [](auto&) {}, [](auto& c) { return QVariant(c.PreviewDelay); }, 750},
        {"preview delay at its default", [](auto& c) { c.PreviewDelay = 2000; },
         [](auto& d) { return QVariant(d.PreviewDelayLabel->text()); }, "2.0 sec", [](auto&) {},
         [](auto& c) { return QVariant(c.PreviewDelay); }, 2000},
        {"preview delay moved", [](auto& c) { c.PreviewDelay = 750; },
         [](auto& d) { return QVariant(d.PreviewDelaySlider->maximum()); }, 40,
         [](auto& d) {
             d.PreviewDelaySlider->setValue(4);
             EXPECT_EQ(d.PreviewDelayLabel->text(), "2.0 sec");
         },
         [](auto& c) { return QVariant(c.PreviewDelay); }, 2000},
    };
    for (const Case& c : cases) {
        config = fresh();
        c.store(*config);
        auto d = dialog({"Films", "anime", "Anime", "Zoo"});
        EXPECT_EQ(c.shown(*d).toString(), c.expectedShown.toString()) << c.what;
        c.edit(*d);
        d->OkClick();
        for (const QVariant& stored : {c.key(*config), c.key(*fresh())})
            EXPECT_TRUE(stored.toString() == c.expectedStored.toString())
                << c.what << ": " << stored.toString().left(80).toStdString();
        EXPECT_TRUE(prompter.messages.isEmpty()) << c.what;
    }
}

// A server's password, under any name the engine takes it by, never reaches the file.
TEST_F(Preferences, NoPasswordItemOfAServerIsStored) {
    const QStringList names = {"Password",
                               "PWD",
                               "pwd",
                               " password ",
                               "Jet OLEDB:Database Password",
                               "JET OLEDB:DATABASE PASSWORD"};
    for (const QString& engines : PasswordItemNames())
        EXPECT_TRUE(names.contains(engines, Qt::CaseInsensitive)) << engines.toStdString();
    for (const QString& name : names) {
        for (const QString& value : {QString("s3cret"), QString("\"s3;cret\"")}) {
            SCOPED_TRACE((name + "=" + value).toStdString());
            config = fresh();
            auto d = dialog();
            d->ConnStrEdit->setText("Provider=PostgreSQL;Host=nas;" + name + "=" + value +
                                    ";Database=films");
            d->OkClick();
            EXPECT_EQ(config->ConnStr, "Provider=PostgreSQL;Host=nas;Database=films");
            EXPECT_FALSE(test::readFile(config->FileName()).contains("s3")) << name.toStdString();
        }
    }
}

// A line break would start another key in the file: the dialog says so and stores nothing.
TEST_F(Preferences, ALineBreakIsRefusedAndNothingChanges) {
    config->ConnStr = "Data Source=/a.pmc";
    ASSERT_TRUE(config->Save());
    const QByteArray before = test::readFile(config->FileName());
    auto d = dialog();
    d->ShowFloatBarCheck->toggle();
    d->MediaTypesCombo->setEditText("*.avi\n[DataSource]\nConnStr=Data Source=/evil.pmc");
    d->OkClick();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text,
              "The setting DefMediaTypes must not contain a line break.");
    EXPECT_NE(d->result(), QDialog::Accepted);
    EXPECT_EQ(config->ConnStr, "Data Source=/a.pmc");
    EXPECT_TRUE(config->ShowFloatBar);
    EXPECT_EQ(test::readFile(config->FileName()), before);
}

TEST_F(Preferences, AWebSourceThatIsNoWebAddressIsRefused) {
    for (const QString& bad :
         {QString(), QString("www.imdb.com"), QString("ftp://films.example")}) {
        prompter.messages.clear();
        auto d = dialog();
        d->InetTimeLimitSpin->setValue(5);
        d->ImdbAddressEdit->setText(bad);
        d->OkClick();
        ASSERT_EQ(prompter.messages.size(), 1) << bad.toStdString();
        EXPECT_EQ(prompter.messages[0].text,
                  "The address of IMDb must be a web address (http:// or https://).");
        EXPECT_EQ(prompter.messages[0].caption, "Error...");
        EXPECT_NE(d->result(), QDialog::Accepted);
        EXPECT_EQ(d->Pages->tabText(d->Pages->currentIndex()), "Connection");
        EXPECT_EQ(config->GatherImdbAddress, "https://www.imdb.com");
        EXPECT_EQ(config->InetTimeLimit, 60);
    }
}

TEST_F(Preferences, ControlsFollowTheirSwitches) {
    auto d = dialog();
    for (bool on : {true, false}) {
        d->UseTrayCheck->setChecked(on);
        EXPECT_EQ(d->MinToTrayCheck->isEnabled(), on);
        EXPECT_EQ(d->CloseToTrayCheck->isEnabled(), on);
        d->CustomUserAgentCheck->setChecked(on);
        EXPECT_EQ(d->UserAgentCombo->isEnabled(), on);
    }
    for (int access : {0, 1, 2}) {
        choose(d->AccessTypeGroup, access);
        EXPECT_EQ(d->ProxyGroup->isEnabled(), access == 2);
    }
    for (QEvent::Type hover : {QEvent::Enter, QEvent::Leave}) {
        QEvent e(hover);
        QApplication::sendEvent(d->UserAgentLink, &e);
        EXPECT_EQ(d->UserAgentLink->text().contains("underline"), hover == QEvent::Enter);
    }
}

TEST_F(Preferences, FontSampleShowsAndStoresTheListFont) {
    config->List_Font_Name = "DejaVu Serif";
    config->List_Font_Size = 13;
    config->List_Font_Style = fsBold | fsItalic;
    config->List_Font_Color = 0x0000FF;  // red, as Windows keeps it
    auto d = dialog();
    const QFont shown = d->FontSample->font();
    EXPECT_EQ(shown.family(), "DejaVu Serif");
    EXPECT_EQ(shown.pointSize(), 13);
    EXPECT_TRUE(shown.bold() && shown.italic() && !shown.underline());
    EXPECT_EQ(d->FontSample->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    d->ChooseFont = [](QFont& font, QColor& color) {
        font = QFont("DejaVu Sans", 9);
        font.setUnderline(true);
        color = QColor(0, 128, 0);
        return true;
    };
    d->ChangeFontClick();
    d->OkClick();
    const auto again = fresh();
    EXPECT_EQ(again->List_Font_Name, "DejaVu Sans");
    EXPECT_EQ(again->List_Font_Size, 9);
    EXPECT_EQ(again->List_Font_Style, int(fsUnderline));
    EXPECT_EQ(again->List_Font_Color, 0x008000);
}

TEST_F(Preferences, CancelKeepsTheSettingsButSetDefaultsStays) {
    config->ConnStr = BuildJetConnectionString("/films/a.pmc");
    config->Augments = {"calc=/a/calc.aug"};
    config->ShowFloatBar = false;
    ASSERT_TRUE(config->Save());
    {
        auto d = dialog();
        d->ShowFloatBarCheck->setChecked(true);
        d->CancelClick();
    }
    EXPECT_FALSE(config->ShowFloatBar);
    {
        auto d = dialog();
        d->SetDefaultsClick();
        EXPECT_TRUE(d->ShowFloatBarCheck->isChecked());
        EXPECT_EQ(d->AugmentList->count(), 0);
        d->CancelClick();
    }
    // In force for this run, saved at its end; the next start asks for a catalogue.
    EXPECT_TRUE(config->ShowFloatBar);
    EXPECT_TRUE(config->Augments.isEmpty());
    EXPECT_TRUE(GetDataSource(config->ConnStr).isEmpty());
    EXPECT_FALSE(fresh()->ShowFloatBar);
}

TEST_F(Preferences, AugmentsAreAddedRemovedAndCleared) {
    const QString module = program.path("calc.aug");
    test::writeFile(module, "augment");
    config->Augments = {"first=/x/first.aug"};
    auto d = dialog();
    EXPECT_EQ(d->AugmentList->count(), 1);

    d->AugmentModuleEdit->setText(program.path("missing.aug"));
    d->AugmentAddClick();
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, "File does't exist.");
    EXPECT_EQ(d->AugmentList->count(), 1);

    // With no module named, the dialog opens where the program's own augments are.
    d->AugmentModuleEdit->clear();
    prompter.fileDialogAnswers.push_back({module});
    d->AugmentBrowseClick();
    EXPECT_EQ(d->AugmentModuleEdit->text(), module);
    ASSERT_EQ(prompter.fileDialogs.size(), 1);
    EXPECT_EQ(prompter.fileDialogs[0].folder, program.paths().sharedAugmentsFolder());
    d->AugmentAddClick();  // no alias: the file name
    d->AugmentAliasEdit->setText("Calculator");
    d->AugmentModuleEdit->setText(module);
    d->AugmentAddClick();
    EXPECT_TRUE(d->AugmentAliasEdit->text().isEmpty() && d->AugmentModuleEdit->text().isEmpty());
    d->OkClick();
    EXPECT_EQ(fresh()->Augments,
              QStringList({"first=/x/first.aug", "calc=" + module, "Calculator=" + module}));

    auto again = dialog();
    again->AugmentList->setCurrentRow(0);
    again->AugmentRemoveClick();
    EXPECT_EQ(again->AugmentList->count(), 2);
    again->AugmentClearClick();
    again->OkClick();
    EXPECT_TRUE(fresh()->Augments.isEmpty());
}

TEST_F(Preferences, ConnectionStringBuilderKeepsTheOtherItems) {
    config->ConnStr = "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=/old.pmc";
    auto d = dialog();
    prompter.fileDialogAnswers.push_back({"/new/films.pmc"});
    d->ConnStrBuildClick();
    EXPECT_EQ(prompter.fileDialogs.last().folder, "/old.pmc");
    EXPECT_EQ(d->ConnStrEdit->text(),
              "Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=/new/films.pmc");
    d->ConnStrBuildClick();  // cancelled: unchanged
    EXPECT_EQ(GetDataSource(d->ConnStrEdit->text()), "/new/films.pmc");
    // A file picked for a server's string gets a file's string.
    d->ConnStrEdit->setText("Provider=PostgreSQL;Host=nas;Database=films");
    prompter.fileDialogAnswers.push_back({"/new/films.pmc"});
    d->ConnStrBuildClick();
    EXPECT_EQ(d->ConnStrEdit->text(), BuildJetConnectionString("/new/films.pmc"));
}

TEST_F(Preferences, DetectReadsTheDesktopProxy) {
    qputenv("http_proxy", "http://user:secret@proxy.example:3128/");
    qputenv("no_proxy", "localhost,.example.org");
    auto d = dialog();
    d->DetectClick();
    EXPECT_EQ(d->ProxyEdit->text(), "proxy.example:3128");
    EXPECT_EQ(d->ProxyBypassEdit->text(), "localhost;.example.org");
    qunsetenv("http_proxy");
    qunsetenv("no_proxy");
}

struct LanguagePage : Preferences {
    QString folder = program.path("Languages");
    void SetUp() override {
        QDir().mkpath(folder);
        test::writeFile(folder + "/Deutsch.lng",
                        "language=Deutsch\nauthor=Pellmora\ncomments=Zwei\\nZeilen\n");
        test::writeFile(folder + "/Leer.lng", "110001=X\n");
        test::writeFile(folder + "/.Hidden.lng", "language=H\n");
        test::writeFile(folder + "/Locked.lng", "language=L\n");
        QFile::setPermissions(folder + "/Locked.lng", QFile::ReadOwner);
        test::writeFile(folder + "/notes.txt", "x");
        config->LanguagesFolder = folder;
    }
    static QStringList entries(TfrmPreferences& d) {
        QStringList e;
        for (int i = 0; i < d.LanguageCombo->count(); ++i) e << d.LanguageCombo->itemText(i);
        return e;
    }
    static QStringList info(TfrmPreferences& d) {
        return {d.LanguageCombo->currentText(), d.LangFileLabel->text(), d.LangNameLabel->text(),
                d.LangAuthorLabel->text(), d.LangCommentsLabel->text()};
    }
};

TEST_F(LanguagePage, ListsTheFilesAndShowsTheChoice) {
    const QString outside = program.path("Mine.lng");
    test::writeFile(outside, "LANGUAGE=Meine\n");
    struct Case {
        QString langFile;
        QStringList shown;
    };
    const std::vector<Case> cases = {
        {"",
         {"<none>", "<internal>", "English", "ferrin", "Default language, no language file used."}},
        {"deutsch.lng", {"Deutsch.lng", "Error!", "Error!", "Error!", "Error!"}},
        {"Deutsch.lng",
         {"Deutsch.lng", folder + "/Deutsch.lng", "Deutsch", "Pellmora", "Zwei\nZeilen"}},
        {"Leer.lng",
         {"Leer.lng", folder + "/Leer.lng", "not specified", "not specified", "not specified"}},
        {outside, {"Custom...", outside, "Meine", "not specified", "not specified"}},
        {"Gone.lng", {"Custom...", "Error!", "Error!", "Error!", "Error!"}},
    };
    for (const Case& c : cases) {
        config->LangFile = c.langFile;
        auto d = dialog();
        EXPECT_EQ(entries(*d), QStringList({"<none>", "Deutsch.lng", "Leer.lng", "Custom..."}));
        EXPECT_EQ(info(*d), c.shown) << c.langFile.toStdString();
    }
}

TEST_F(LanguagePage, ChoosingRemindsOfTheRestartOnOkAndCancel) {
    const QString outside = program.path("Mine.lng");
    test::writeFile(outside, "language=Meine\n");
    struct Case {
        std::function<void(TfrmPreferences&)> choose;
        bool ok;
        QString stored;
        int reminders;
    };
    const std::vector<Case> cases = {
        {[](auto& d) { d.LanguageChosen(1); }, true, "Deutsch.lng", 1},
        {[](auto& d) { d.LanguageChosen(1); }, false, "", 1},
        {[](auto& d) {
             d.LanguageChosen(1);
             d.LanguageChosen(0);
         },
         true, "", 0},
        {[&](auto& d) {
             prompter.fileDialogAnswers.push_back({outside});
             d.LanguageChosen(3);
             EXPECT_EQ(prompter.fileDialogs.last().caption, "Select language file...");
             EXPECT_EQ(d.LanguageCombo->currentText(), "Custom...");
         },
         true, outside, 1},
        {[](auto& d) { d.LanguageChosen(3); }, true, "", 0},  // prompt cancelled
    };
    for (const Case& c : cases) {
        config->LangFile.clear();
        prompter.messages.clear();
        auto d = dialog();
        c.choose(*d);
        c.ok ? d->OkClick() : d->CancelClick();
        EXPECT_EQ(config->LangFile, c.stored);
        ASSERT_EQ(prompter.messages.size(), c.reminders);
        if (c.reminders) {
            EXPECT_EQ(prompter.messages[0].text,
                      "You should restart program to changes take effect.");
            EXPECT_EQ(prompter.messages[0].caption, "Reminder...");
            EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Information);
        }
    }
}

// A configuration file that cannot be written: the settings hold for this run and the user
// is told once.
TEST_F(Preferences, AnUnwritableFileStillAppliesTheSettings) {
    QDir().mkpath(config->FileName());  // a folder where the file should be
    for (bool bar : {false, true}) {
        auto d = dialog();
        d->ShowFloatBarCheck->setChecked(bar);
        d->OkClick();
        EXPECT_EQ(config->ShowFloatBar, bar);
    }
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("The settings can't be saved to:"));
}

}  // namespace

namespace {

// An installed copy: the shipped files in <prefix>/share/pellmora, the user's own in the
// user's data folder; the user's come first.
TEST(InstalledLanguages, SharedFilesAreOfferedAfterTheUsersOwn) {
    QTemporaryDir root;
    const QString prefix = root.filePath("usr"), home = root.filePath("home");
    QDir().mkpath(prefix + "/bin");
    QDir().mkpath(prefix + "/share/pellmora/DefDb");
    QDir().mkpath(prefix + "/share/pellmora/Languages");
    test::writeFile(prefix + "/share/pellmora/DefDb/CDB.pmc.template", "");
    test::writeFile(prefix + "/share/pellmora/Languages/Deutsch.lng", "language=Deutsch\n");
    QDir().mkpath(home + "/data/Languages");
    test::writeFile(home + "/data/Languages/Mine.lng", "language=Meine\n");
    QFile::setPermissions(prefix + "/bin", QFile::ReadOwner | QFile::ExeOwner);
    const AppPaths paths(prefix + "/bin", "pellmora", home + "/config", home + "/data");
    ASSERT_FALSE(paths.isPortable());
    TIniConfig config(paths.configFile(), paths);
    config.Load();
    config.LangFile = "Deutsch.lng";
    test::ScriptedPrompter prompter;
    TfrmPreferences d(config, prompter, {});
    QStringList entries;
    for (int i = 0; i < d.LanguageCombo->count(); ++i) entries << d.LanguageCombo->itemText(i);
    EXPECT_EQ(entries, QStringList({"<none>", "Mine.lng", "Deutsch.lng", "Custom..."}));
    EXPECT_EQ(d.LanguageCombo->currentText(), "Deutsch.lng");
    EXPECT_EQ(d.LangFileLabel->text(),
              QDir::cleanPath(prefix + "/share/pellmora/Languages/Deutsch.lng"));
    EXPECT_EQ(d.LangNameLabel->text(), "Deutsch");
    QFile::setPermissions(prefix + "/bin", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
