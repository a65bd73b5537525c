/*
 * Tests loading, checking and saving the program's INI configuration, and the INI reader and
 * writer beneath it. IniFixture writes text to the portable config file and returns a freshly
 * loaded TIniConfig, so each case starts from that text alone. Loading corrects out-of-range
 * numbers, skips damaged lines and keeps defaults. Saving keeps foreign sections and comments,
 * writes folder keys only when they differ from the defaults, does not write a catalogue given for
 * one run, and leaves a read-only file as it was. SaveConfiguration reports an unwritable file
 * once per run through the prompter.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/ConfigSave.h"
#include "app/IniFile.h"
#include "app/IniUnit.h"
#include "support/Fixtures.h"
#include "support/ScriptedPrompter.h"

using namespace pellmora;
using pellmora::test::readFile;
using pellmora::test::writeFile;

namespace {

// Portable paths place the config file in the temporary folder, as the folder listing in the save
// test confirms.
struct IniFixture : ::testing::Test {
    QTemporaryDir dir;
    AppPaths paths = AppPaths::portable(dir.path());
    QString file = paths.configFile();

    // Returned after Load, so callers see exactly what loading made of the given text.
    TIniConfig loaded(const QByteArray& text) {
        writeFile(file, text);
        TIniConfig c(file, paths);
        c.Load();
        return c;
    }
};

TEST_F(IniFixture, ReadingRulesCorrectOutOfRangeAndBadNumbers) {
    struct Case {
        const char* line;
        std::function<int(const TIniConfig&)> get;
        int expected;
    };
    // Some numbers are clamped: PreviewDelay to 0..20000, FloatBarTransparency to 5..255. Others
    // fall back to a default when out of range: InetAccessType 7 gives 1, TimeFormatStyle keeps
    // 0..4 and 5 gives 0. A word or an overflowing number gives ImportSens 2, surrounding spaces
    // are ignored, the tray options are off when UseTray is 0, yes reads as true, and section and
    // key names match regardless of case.
    const Case cases[] = {
        {"[Shell_General]\nPreviewDelay=50000", [](auto& c) { return c.PreviewDelay; }, 20000},
        {"[Shell_General]\nPreviewDelay=-5", [](auto& c) { return c.PreviewDelay; }, 0},
        {"[Shell_General]\nFloatBarTransparency=300",
         [](auto& c) { return c.FloatBarTransparency; }, 255},
        {"[Shell_General]\nFloatBarTransparency=1", [](auto& c) { return c.FloatBarTransparency; },
         5},
        {"[Connection]\nInetAccessType=7", [](auto& c) { return c.InetAccessType; }, 1},
        {"[Connection]\nInetAccessType=0", [](auto& c) { return c.InetAccessType; }, 0},
        {"[Shell_General]\nTimeFormatStyle=-2", [](auto& c) { return c.TimeFormatStyle; }, 0},
        {"[Shell_General]\nTimeFormatStyle=3", [](auto& c) { return c.TimeFormatStyle; }, 3},
        // All five time formats are kept.
        {"[Shell_General]\nTimeFormatStyle=4", [](auto& c) { return c.TimeFormatStyle; }, 4},
        {"[Shell_General]\nTimeFormatStyle=5", [](auto& c) { return c.TimeFormatStyle; }, 0},
        {"[Import]\nImportSens=abc", [](auto& c) { return c.ImportSens; }, 2},
        {"[Import]\nImportSens=99999999999999", [](auto& c) { return c.ImportSens; }, 2},
        {"[Import]\nImportSens= 4 ", [](auto& c) { return c.ImportSens; }, 4},
        {"[Shell_General]\nUseTray=0\nMinToTray=1\nCloseToTray=1",
         [](auto& c) { return int(c.MinToTray) + int(c.CloseToTray); }, 0},
        {"[Shell_General]\nUseTray=1\nMinToTray=1", [](auto& c) { return int(c.MinToTray); }, 1},
        {"[Shell_General]\nGuideAtStartup=yes", [](auto& c) { return int(c.GuideAtStartup); }, 1},
        {"[shell_general]\nguideatstartup=0", [](auto& c) { return int(c.GuideAtStartup); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.get(loaded(c.line)), c.expected);
    }
}

TEST_F(IniFixture, DamagedFileLoadsWhatItCanAndKeepsDefaults) {
    const QByteArray longValue(200000, 'x');
    // Lines without an equals sign, control bytes, an empty key and an unclosed header are
    // skipped. The first of two equal keys wins, an empty DblClickAction reads as 1, a 200000-byte
    // value is kept whole, and only the first equals sign splits key from value.
    const TIniConfig c = loaded(
        "garbage line without equals\n\x01\x02\xff\n=novalue\n[Shell_General\n"
        "[Shell_General]\nLangFile=first.lng\nLangFile=second.lng\nDblClickAction=\n"
        "[Import]\nImportCategory=" +
        longValue + "\n[DataSource]\nConnStr=a=b;c\n");
    EXPECT_EQ(c.LangFile, "first.lng");
    EXPECT_EQ(c.DblClickAction, 1);
    EXPECT_EQ(c.ImportCategory.size(), longValue.size());
    EXPECT_EQ(c.ConnStr, "a=b;c");
    EXPECT_EQ(c.InfoSheetDefCharset, "iso-8859-1");
}

TEST_F(IniFixture, MissingFileGivesDefaults) {
    TIniConfig c(dir.path() + "/none.ini", paths);
    c.Load();
    EXPECT_EQ(c.ConnStr, TIniConfig::kDefaultConnStr);
    EXPECT_EQ(c.InetProxyBypass, "localhost;127.0.01;<local>");
    // Default folders lie under the program folder and end in a slash.
    EXPECT_EQ(c.DBBackupFolder, paths.programDir() + "DBBackup/");
    EXPECT_TRUE(c.Augments.isEmpty());
}

// The sample augment shipped with the program is listed from the first start; a list the
// user emptied stays empty.
TEST_F(IniFixture, TheFirstStartListsTheSampleAugment) {
    const QString sample = paths.sharedAugmentsFolder() + "pellmora-sample.aug";
    ASSERT_TRUE(QDir().mkpath(paths.sharedAugmentsFolder()));
    writeFile(sample, "augment");
    {
        TIniConfig c(file, paths);
        c.Load();
        EXPECT_EQ(c.Augments, QStringList({"Notes=" + sample}));
        ASSERT_TRUE(c.Save());
        c.Augments.clear();
        ASSERT_TRUE(c.Save());
    }
    TIniConfig again(file, paths);
    again.Load();
    // The sample file still exists, yet the saved empty list stays empty on the next load.
    EXPECT_TRUE(again.Augments.isEmpty());
}

TEST_F(IniFixture, AugmentListStopsAtFirstGapAndSavesContiguously) {
    // Keys must run 0, 1, 2 in turn, so key 3 after a missing 2 is ignored; a value may itself
    // hold an equals sign, as in one=/a.so.
    TIniConfig c = loaded("[Shell_WorkSpaceAugs]\n0=one=/a.so\n1=/b.so\n3=/d.so\n");
    EXPECT_EQ(c.Augments, QStringList({"one=/a.so", "/b.so"}));
    ASSERT_TRUE(c.Save());
    IniFile ini(file);
    // Saving numbers the entries again from 0 with no gaps.
    EXPECT_EQ(ini.keys("Shell_WorkSpaceAugs"), QStringList({"0", "1"}));
}

TEST_F(IniFixture, FolderKeysWrittenOnlyWhenTheyDifferFromDefault) {
    TIniConfig c(file, paths);
    // The default upper-cased still counts as the default, so that key is left out of the file.
    c.DBBackupFolder = c.DefDBBackupFolder().toUpper();
    c.LanguagesFolder = "/elsewhere/";
    ASSERT_TRUE(c.Save());
    IniFile ini(file);
    EXPECT_FALSE(ini.hasKey("Folders", "DBBackupFolder"));
    EXPECT_FALSE(ini.hasKey("Folders", "WorkSpacesFolder"));
    EXPECT_EQ(ini.value("Folders", "LanguagesFolder"), "/elsewhere/");
}

TEST_F(IniFixture, FontStyleTextRoundTrip) {
    // Style names are read regardless of case or order and written in the fixed order Bold,
    // Italic, Underline, StrikeOut.
    TIniConfig c = loaded("[Fonts]\nList_Font_Style=italic,bold\n");
    EXPECT_EQ(c.List_Font_Style, fsBold | fsItalic);
    ASSERT_TRUE(c.Save());
    EXPECT_EQ(IniFile(file).value("Fonts", "List_Font_Style"), "Bold,Italic");
    EXPECT_EQ(FontStyleToText(0), "");
    EXPECT_EQ(FontStyleToText(fsStrikeOut | fsUnderline), "Underline,StrikeOut");
    // A style name found anywhere in the text counts, so the letters around it are ignored.
    EXPECT_EQ(TextToFontStyle("xxSTRIKEOUTyy"), fsStrikeOut);
}

TEST_F(IniFixture, SaveKeepsForeignSectionsAndOrderAndDropsWriteTest) {
    writeFile(file,
              "; layout of the main window\n[Appearance_Main]\nDock=left\nZeta=1\n\n"
              "[Shell_General]\nUnknownKey=keep me\nPreviewDelay=300\n");
    TIniConfig c(file, paths);
    c.Load();
    c.ConnStr = "Provider=X;Data Source=/tmp/a.pmc";
    c.Augments = {"/x.so"};
    ASSERT_TRUE(c.Save());
    const QString text = QString::fromUtf8(readFile(file));
    // The comment line and the foreign section stay first and unchanged, and an unknown key in a
    // known section survives.
    EXPECT_TRUE(
        text.startsWith("; layout of the main window\n[Appearance_Main]\nDock=left\nZeta=1\n"));
    EXPECT_TRUE(text.contains("UnknownKey=keep me"));
    // No WriteTest key stays in the text, and the listing below shows that no other file, hidden
    // or not, stays in the folder.
    EXPECT_FALSE(text.contains("WriteTest"));
    // Write order: the five tray booleans lead their section, ConnStr follows.
    EXPECT_LT(text.indexOf("AutoSaveAppearance="), text.indexOf("CloseToTray="));
    TIniConfig back(file, paths);
    back.Load();
    EXPECT_EQ(back.PreviewDelay, 300);
    EXPECT_EQ(back.ConnStr, c.ConnStr);
    EXPECT_EQ(back.Augments, c.Augments);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"pellmora.ini"}));
}

// Save reports failure, and the original bytes, including the CRLF and the comment, stay as they
// were.
TEST_F(IniFixture, ReadOnlyFileIsLeftByteForByte) {
    const QByteArray original = "[Shell_General]\nPreviewDelay=100\r\n; note\n";
    writeFile(file, original);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    TIniConfig c(file, paths);
    c.Load();
    c.PreviewDelay = 500;
    EXPECT_FALSE(c.Save());
    EXPECT_EQ(readFile(file), original);
}

// A catalogue given for this run replaces ConnStr after Load, but Save writes what the file held
// before: the configured one, the default on a first start, or the run's own if it was already
// configured. ResetToDefaults keeps the run's catalogue too.
TEST_F(IniFixture, ACatalogueForThisRunIsNeverSaved) {
    const QString configured = "Provider=P;Data Source=/films/configured.pmc";
    const QString run = "Provider=P;Data Source=/elsewhere/given.pmc";
    struct {
        const char* name;
        QByteArray file;
        QString kept;  // what the file says after saving
    } cases[] = {
        {"configured", "[DataSource]\nConnStr=" + configured.toUtf8() + "\n", configured},
        {"first start", QByteArray(), TIniConfig::kDefaultConnStr},
        {"the same catalogue", "[DataSource]\nConnStr=" + run.toUtf8() + "\n", run},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(file);
        if (!c.file.isEmpty()) writeFile(file, c.file);
        TIniConfig config(file, paths);
        config.UseCatalogueForThisRun(run);
        config.Load();  // the program loads after reading its command line
        EXPECT_EQ(config.ConnStr, run);
        config.PreviewDelay = 700;
        ASSERT_TRUE(config.Save());
        TIniConfig back(file, paths);
        back.Load();
        EXPECT_EQ(back.ConnStr, c.kept);
        EXPECT_EQ(back.PreviewDelay, 700);
        config.ResetToDefaults();  // the catalogue in use stays in use
        EXPECT_EQ(config.ConnStr, run);
    }
    // A catalogue the user chooses afterwards is saved as any choice is.
    TIniConfig config(file, paths);
    config.UseCatalogueForThisRun(run);
    config.Load();
    config.ConnStr = "Provider=P;Data Source=/films/chosen.pmc";
    // After KeepChosenCatalogue the chosen ConnStr is written in place of the file's earlier
    // value.
    config.KeepChosenCatalogue();
    ASSERT_TRUE(config.Save());
    TIniConfig back(file, paths);
    back.Load();
    EXPECT_EQ(back.ConnStr, "Provider=P;Data Source=/films/chosen.pmc");
}

TEST_F(IniFixture, EverySaveTellsAnUnwritableFileOncePerRun) {
    // The prompter records messages instead of showing them. The first save creates the file
    // without a message; once the file is read-only, two failed saves and a direct
    // TellConfigurationNotSaved call still give a single message, and the file stays unchanged.
    test::ScriptedPrompter prompter;
    TIniConfig config(file, paths);
    ASSERT_TRUE(SaveConfiguration(config, prompter));
    EXPECT_TRUE(prompter.messages.isEmpty());

    const QByteArray before = readFile(file);
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    config.PreviewDelay = 900;
    EXPECT_FALSE(SaveConfiguration(config, prompter));
    EXPECT_FALSE(SaveConfiguration(config, prompter));
    TellConfigurationNotSaved(config, prompter);  // a window writing its own sections
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].text.startsWith("The settings can't be saved to:\r\n" + file))
        << prompter.messages[0].text.toStdString();
    EXPECT_EQ(readFile(file), before);
}

TEST(Scrambler, RoundTripKeepsLength) {
    const QByteArray text = "Pellmora \xff\x00 caption";
    // Scramble keeps the length and round-trips any bytes, including NUL and 0xff; the test checks
    // only that the output differs, not how.
    const QByteArray s = Scramble(text);
    EXPECT_EQ(s.size(), text.size());
    EXPECT_NE(s, text);
    EXPECT_EQ(Unscramble(s), text);
}

}  // namespace

namespace {

TEST(IniWriter, RefusesLineBreaksThatWouldMakeOtherKeys) {
    IniFile ini;
    ini.parse("[Folders]\nDBBackupFolder=D:\\new films\n");
    // setValue refuses any key or value holding CR or LF, so a value cannot add sections or keys;
    // the text stays as parsed, and backslashes are stored without escapes.
    for (const QString& bad : {QString("a\n[Connection]\nInetProxy=evil.example:3128\n"),
                               QString("a\rInetProxy=evil"), QString("a\r\n")}) {
        EXPECT_FALSE(ini.setValue("Folders", "DBBackupFolder", bad));
        EXPECT_FALSE(ini.setValue("Folders", bad, "x"));
    }
    EXPECT_EQ(ini.toText(), "[Folders]\nDBBackupFolder=D:\\new films\n");
    EXPECT_TRUE(ini.setValue("Folders", "DBBackupFolder", "D:\\other\\films"));
    EXPECT_EQ(ini.value("Folders", "DBBackupFolder"), "D:\\other\\films");  // no escapes
}

TEST(IniTypedValues, NumbersAndBooleansReadWithTheirDefaults) {
    IniFile ini;
    // IniReadInt trims spaces and returns the default for words, empty values and missing keys.
    // IniReadBool reads 0 as false and other numbers as true, and gives the default for anything
    // else, so Word reads true with default true and false with default false. Section names match
    // regardless of case.
    ini.parse("[S]\nInt= 42 \nNeg=-7\nWord=abc\nEmpty=\nTwo=2\nZero=0\n");
    const struct {
        const char* key;
        int asInt;    // default 5
        bool asBool;  // default true
    } cases[] = {{"Int", 42, true}, {"Neg", -7, true},  {"Word", 5, true},   {"Empty", 5, true},
                 {"Two", 2, true},  {"Zero", 0, false}, {"Missing", 5, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(IniReadInt(ini, "s", c.key, 5), c.asInt) << c.key;
        EXPECT_EQ(IniReadBool(ini, "S", c.key, true), c.asBool) << c.key;
    }
    EXPECT_FALSE(IniReadBool(ini, "S", "Word", false));
    IniWriteBool(ini, "T", "On", true);
    IniWriteBool(ini, "T", "Off", false);
    IniWriteInt(ini, "T", "N", -12);
    // Booleans are written as 1 and 0, and a new section is added at the end.
    EXPECT_TRUE(ini.toText().endsWith("[T]\nOn=1\nOff=0\nN=-12\n")) << ini.toText().toStdString();
}

TEST_F(IniFixture, ValueWithLineBreakNeverReachesTheFile) {
    TIniConfig c(file, paths);
    c.DBBackupFolder = "a\n[Connection]\nInetProxy=evil.example:3128\n";
    // Save still succeeds, but the folder value with line breaks is not written, so no Connection
    // section appears and InetProxy reads back empty.
    EXPECT_TRUE(c.Save());
    EXPECT_FALSE(readFile(file).contains("evil"));
    TIniConfig back(file, paths);
    back.Load();
    EXPECT_TRUE(back.InetProxy.isEmpty());
}

}  // namespace
