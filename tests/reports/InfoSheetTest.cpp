/*
 * Tests the info sheet, the HTML page rendered for one catalogue record. ReadInfoSheetRecord
 * snapshots a MAIN_TABLE row into a TInfoSheetRecord. FillSheetTemplate replaces placeholders in a
 * template's text, and RenderInfoSheet writes either the built-in page or a template's index.htm
 * in the chosen charset, copying the template's .files folder beside the output as its companion.
 * Other tests cover URL percent-encoding, EXEC: link detection, which template folders are found
 * and listed, and copying and deleting companion folders, including symbolic links that must not
 * be followed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/IniUnit.h"
#include "catalogue/CatalogueLifecycle.h"
#include "platform/AppPaths.h"
#include "reports/HtmlUtils.h"
#include "reports/InfoSheet.h"
#include "reports/ReportsFixture.h"

using namespace pellmora;

namespace {

// Trailing slash so template names can be appended directly.
const QString kTemplates = PELLMORA_TEST_DIR "/reports/templates/";

// Field values chosen to exercise HTML escaping, size scaling, CRLF notes and info keys that
// differ only in case.
TInfoSheetRecord sample() {
    TInfoSheetRecord r;
    r.key = "42";
    r.name = "A <b>bold</b> \"title\" & more";
    r.fileSize = 3145728;
    r.rating = 7;
    r.notes = "first\r\nsecond";
    // V0_Width appears twice, differing only in case. The %INFO_...% lookup ignores case and
    // yields 640, from the first line, not 999.
    r.info = "Format=AVI\r\nV0_Width=640\r\nv0_width=999\r\nA1_Channels=6\r\n";
    r.genre = "Drama";
    r.year = "2001";
    r.phantom = "1";
    // Stored already encoded, so %URLS% prints "%20" and "%0D%0A" unchanged.
    r.urls = PercentEncodeUrls("http://a.org/x y\r\n");
    return r;
}

TEST(InfoSheetTemplate, PlaceholdersAreFilledByTheirRules) {
    // noSize has no size (-1). unknown also has year "0" and no info. sound has an audio codec
    // list, which %SOUND_TEXT% needs.
    TInfoSheetRecord noSize = sample();
    noSize.fileSize = -1;
    TInfoSheetRecord unknown = noSize;
    unknown.year = "0";
    unknown.info.clear();
    TInfoSheetRecord sound = sample();
    sound.info = "Audio_Codec_List=AC3\r\nA0_Channels=6\r\n";
    struct Case {
        const char* text;
        QString expected;
        const TInfoSheetRecord* record = nullptr;
    };
    const TInfoSheetRecord full = sample();
    // Traced cases: %NAME% matches in any case, but %FILES_FOLDER_NAME% only in upper case.
    // 3145728 bytes / 1024 = 3072 KB, / 1024 = 3 MB, while -1 gives 0 for both. CRLF becomes <br>.
    // Unknown or unclosed placeholders stay as written. In "%INFO_Bogus%INFO_V0_Width%" the
    // unmatched name's closing '%' opens the next placeholder, leaving "%INFO_Bogus640". %INFO%
    // keeps every raw line. Year 0, size -1 or a missing codec list each read "Not set".
    const Case cases[] = {
        {"%NAME%", "A &lt;b&gt;bold&lt;/b&gt; &quot;title&quot; &amp; more"},
        {"%name%|%Name%",
         "A &lt;b&gt;bold&lt;/b&gt; &quot;title&quot; &amp; more|"
         "A &lt;b&gt;bold&lt;/b&gt; &quot;title&quot; &amp; more"},
        {"%FILES_FOLDER_NAME%|%files_folder_name%", "exp1A.files|%files_folder_name%"},
        {"%FILESIZE%/%FILESIZE_IN_KB%/%FILESIZE_IN_MB%", "3145728/3072/3"},
        {"%FILESIZE%/%FILESIZE_IN_KB%/%FILESIZE_IN_MB%", "-1/0/0", &noSize},
        {"%NOTES%", "first<br>second"},
        {"%URLS%", "http://a.org/x%20y%0D%0A"},
        {"%ID% %RATING% %GENRE_STR% %YEAR% %PHANTOM%", "42 7 Drama 2001 1"},
        {"%CHARSET% %HomeSite% %EMAIL%", QString("windows-1251 ") + kHomeSite + " " + kAuthorEmail},
        {"%INFO_V0_Width%|%info_a1_channels%|%INFO_A2_Channels%|%INFO_Format%", "640|6||AVI"},
        {"%INFO_Bogus% %UNKNOWN% %INFO", "%INFO_Bogus% %UNKNOWN% %INFO"},
        {"%INFO_Bogus%INFO_V0_Width% %INFO_V0_Width", "%INFO_Bogus640 %INFO_V0_Width"},
        {"%INFO%", "Format=AVI<br>V0_Width=640<br>v0_width=999<br>A1_Channels=6<br>"},
        {"%YEAR_TEXT%|%FILESIZE_TEXT%|%SOUND_TEXT%", "2001|3.0 MB|Not set"},
        {"%YEAR_TEXT%|%FILESIZE_TEXT%|%SOUND_TEXT%", "Not set|Not set|Not set", &unknown},
        {"%Sound_Text%", "AC3 6 ch", &sound},
    };
    // The charset and the companion folder name are what %CHARSET% and %FILES_FOLDER_NAME% print.
    for (const Case& c : cases)
        EXPECT_EQ(
            FillSheetTemplate(c.text, c.record ? *c.record : full, "windows-1251", "exp1A.files"),
            c.expected)
            << c.text;
}

// Each step works on the text the previous ones left.
TEST(InfoSheetTemplate, EarlierValuesPassThroughLaterSteps) {
    TInfoSheetRecord r;
    r.name = "%YEAR%";
    r.year = "1999";
    // %NAME% is filled before %YEAR%, so the "%YEAR%" that the name inserts is filled as well.
    EXPECT_EQ(FillSheetTemplate("%NAME%", r, "utf-8", "x.files"), "1999");
}

TEST(InfoSheetUrls, PercentEncodingTakesTheWrittenCharacters) {
    // Each of space # % * < > [ ] becomes '%' and two upper-case hex digits.
    EXPECT_EQ(PercentEncodeUrls("a b#c%d*e<f>g[h]i"), "a%20b%23c%25d%2Ae%3Cf%3Eg%5Bh%5Di");
    // é (0xE9) and tab (0x09) are encoded, while '~' and DEL stay as they are.
    EXPECT_EQ(PercentEncodeUrls(QString::fromUtf8("é\t~\x7F")), "%E9%09~\x7F");
    EXPECT_EQ(PercentEncodeUrls(QString(QChar(0x80))), QString(QChar(0x80)));
    // Above 0xFF the code point is written in hex without padding, so U+0416 gives "%416", whereas
    // U+0080 stays unencoded.
    EXPECT_EQ(PercentEncodeUrls(QString(QChar(0x416))), "%416");
}

TEST(InfoSheetLinks, ExecLinksAreFoundInAnyCase) {
    // The EXEC: prefix matches in any case, is stripped, and the rest is percent-decoded. It
    // counts only at the very start of the link.
    EXPECT_EQ(ExecLinkTarget("EXEC:/usr/bin/true"), "/usr/bin/true");
    EXPECT_EQ(ExecLinkTarget("exec:/tmp/a%20b.sh"), "/tmp/a b.sh");
    EXPECT_EQ(ExecLinkTarget("http://exec:x"), "");
    EXPECT_EQ(ExecLinkTarget("file:///tmp/EXEC:x"), "");
}

TEST(InfoSheetTemplates, OnlyFoldersWithAPageAreOfferedAfterDefault) {
    QTemporaryDir user, shared;
    // In the shared folder, NoPage and zeta have no index.htm, so neither is offered.
    for (const char* d : {"Zeta/", "NoPage/", "Shared/", "zeta/"}) {
        QDir().mkpath(shared.path() + "/" + d);
    }
    // In the user folder, Empty has no page and loose.htm is a file, not a folder, so neither is
    // listed.
    QDir().mkpath(user.path() + "/Zeta");
    QDir().mkpath(user.path() + "/Empty");
    QFile(user.path() + "/Zeta/index.htm").open(QIODevice::WriteOnly);
    QFile(user.path() + "/loose.htm").open(QIODevice::WriteOnly);
    QFile(shared.path() + "/Zeta/index.htm").open(QIODevice::WriteOnly);
    QFile(shared.path() + "/Shared/index.htm").open(QIODevice::WriteOnly);

    // The configured folder equals the default user folder apart from the trailing slash, so both
    // the user folder and the shared folder are searched.
    const QStringList folders =
        SheetTemplateFolders(user.path() + "/", user.path(), shared.path() + "/");
    ASSERT_EQ(folders.size(), 2);
    const TSheetTemplates t = ListSheetTemplates(folders);
    // Default comes first, then names in folder order. The shared Zeta is dropped because the
    // user's Zeta came first.
    EXPECT_EQ(t.names, (QStringList{"Default", "Zeta", "Shared"}));
    EXPECT_EQ(t.folderOf("Zeta"), user.path() + "/Zeta/");  // the user's own comes first
    // An empty folder means the built-in page, as RenderInfoSheet does with an empty template
    // path.
    EXPECT_EQ(t.folderOf("Default"), "");
    // The name lookup ignores case, and an unknown name falls back to index 0, Default.
    EXPECT_EQ(SheetTemplateIndex(t.names, "shared"), 2);
    EXPECT_EQ(SheetTemplateIndex(t.names, "Gone"), 0);

    // A folder chosen in the settings is the only one; a vanished one offers "Default".
    EXPECT_EQ(SheetTemplateFolders(shared.path(), user.path(), shared.path()).size(), 1);
    EXPECT_EQ(ListSheetTemplates({user.path() + "/missing"}).names, QStringList{"Default"});
}

TEST(InfoSheetCompanion, CopiedBesideThePageAndRemovedWithReadOnlyFiles) {
    QTemporaryDir dir;
    const QString out = dir.path() + "/exp12AB.tmp";
    // The output's suffix is replaced by ".files" in the same directory.
    EXPECT_EQ(CompanionFolderOf(out), dir.path() + "/exp12AB.files");
    const QString companion = CompanionFolderOf(out);
    ASSERT_TRUE(CopyCompanionFolder(kTemplates + "Plain/.files", companion));
    EXPECT_TRUE(QFileInfo(companion + "/pics/dot.png").isFile());
    // Copied again over itself, as every rendering does.
    QFile::setPermissions(companion + "/sheet.css", QFile::ReadOwner);
    ASSERT_TRUE(CopyCompanionFolder(kTemplates + "Plain/.files", companion));
    // A read-only file inside the folder checks that deletion still removes it.
    QFile::setPermissions(companion + "/pics/dot.png", QFile::ReadOwner);
    QFile::setPermissions(companion + "/pics",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(DeleteCompanionFolder(companion));
    EXPECT_FALSE(QFileInfo::exists(companion));
    EXPECT_TRUE(DeleteCompanionFolder(companion));  // gone already
}

// Links in a template's companion folder are not followed: what they point at,
// outside the template, stays where it is.
TEST(InfoSheetCompanion, LinksAreNotFollowed) {
    QTemporaryDir dir;
    const QString root = dir.path();
    ASSERT_TRUE(QDir().mkpath(root + "/outside/deep"));
    test::writeFile(root + "/outside/secret.txt", "secret");
    test::writeFile(root + "/outside/deep/more.txt", "more");
    const QString files = root + "/Tpl/.files";
    ASSERT_TRUE(QDir().mkpath(files + "/pics"));
    test::writeFile(root + "/Tpl/index.htm", "<p>%NAME%</p>");
    test::writeFile(files + "/sheet.css", "body {}");
    test::writeFile(files + "/pics/dot.png", "png");
    // An absolute file link, a directory link, a relative link leading outside the template, a
    // loop back to the parent, and a dangling link.
    ASSERT_TRUE(QFile::link(root + "/outside/secret.txt", files + "/secret.txt"));
    ASSERT_TRUE(QFile::link(root + "/outside", files + "/outdir"));
    ASSERT_TRUE(QFile::link("../../../outside/secret.txt", files + "/pics/relative.txt"));
    ASSERT_TRUE(QFile::link("..", files + "/pics/zloop"));
    ASSERT_TRUE(QFile::link(root + "/gone", files + "/zdangling"));
    // A companion folder that is itself a link is not copied either.
    ASSERT_TRUE(QDir().mkpath(root + "/Linked"));
    test::writeFile(root + "/Linked/index.htm", "<p>%NAME%</p>");
    ASSERT_TRUE(QFile::link(root + "/outside", root + "/Linked/.files"));

    TInfoSheetRecord r;
    r.key = "1";
    r.name = "Film";
    const QString out = root + "/page/exp7.tmp";
    ASSERT_TRUE(QDir().mkpath(root + "/page"));
    ASSERT_TRUE(RenderInfoSheet(r, root + "/Tpl/", "utf-8", out));
    QStringList copied;
    const QString companion = CompanionFolderOf(out);
    for (const QString& n :
         QDir(companion).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        copied << n;
    for (const QString& n : QDir(companion + "/pics")
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        copied << "pics/" + n;
    // Only real entries are copied, and every link is skipped.
    EXPECT_EQ(copied.join(' ').toStdString(), "pics sheet.css pics/dot.png");
    EXPECT_TRUE(DeleteCompanionFolder(companion));

    ASSERT_TRUE(RenderInfoSheet(r, root + "/Linked/", "utf-8", out));
    // Each written line ends in CRLF. The page is still rendered even though its .files folder,
    // being a link, is not copied.
    EXPECT_EQ(test::readFile(out), "<p>Film</p>\r\n");
    EXPECT_FALSE(QFileInfo::exists(companion));
    EXPECT_EQ(test::readFile(root + "/outside/secret.txt"), "secret");
}

// The output is named exp1F.tmp, so its companion folder is exp1F.files.
struct InfoSheet : test::ReportsFixture {
    QTemporaryDir out;
    QString outputFile() { return out.path() + "/exp1F.tmp"; }
    // Fails the test if the key cannot be read, and then returns a default record.
    TInfoSheetRecord record(const QString& key) {
        TInfoSheetRecord r;
        EXPECT_TRUE(ReadInfoSheetRecord(dm(), key, r));
        return r;
    }
};

TEST_F(InfoSheet, SnapshotReadsTheRecordsColumns) {
    conn().Execute(
        "UPDATE MAIN_TABLE SET FILESIZE = '3145728', NOTES = ?, URLS = ?, ORIGINAL_NAME = 'Orig' "
        "WHERE N = 1",
        {QString("one\r\ntwo"), QString("http://x.org/a b")});
    // A size that is not a number reads back as -1, as record("3") shows.
    conn().Execute("UPDATE MAIN_TABLE SET FILESIZE = 'lots' WHERE N = 3");
    const TInfoSheetRecord one = record("1");
    EXPECT_EQ(one.key, "1");
    EXPECT_EQ(one.name, QString::fromUtf8("Amélie – Ж"));
    EXPECT_EQ(one.fileSize, 3145728);
    EXPECT_EQ(one.rating, 4);
    EXPECT_EQ(one.year, "2001");
    EXPECT_EQ(one.phantom, "0");
    // URLs are percent-encoded on read.
    EXPECT_EQ(one.urls, "http://x.org/a%20b");
    EXPECT_EQ(one.originalName, "Orig");
    EXPECT_EQ(record("2").phantom, "1");
    EXPECT_EQ(record("3").fileSize, -1);

    TInfoSheetRecord kept = one;
    // A failed read leaves the given record as it was.
    EXPECT_FALSE(ReadInfoSheetRecord(dm(), "99", kept));
    EXPECT_EQ(kept.name, one.name);
}

// The built-in page: values as text, notes' lines joined by <BR>, the bytes in
// the charset the page declares.
TEST_F(InfoSheet, BuiltInPageMatchesTheGoldenPage) {
    conn().Execute("UPDATE MAIN_TABLE SET NOTES = ?, FILESIZE = '700' WHERE N = 3",
                   {QString("line <1>\r\nline 2")});
    // An empty template folder selects the built-in page.
    ASSERT_TRUE(
        RenderInfoSheet(record("3"), QString(), "iso-8859-1", outputFile(), nullptr, "13.12.2026"));
    const QByteArray page = test::readFile(outputFile());
    EXPECT_EQ(page, golden("sheet_default.htm", page));
    // Text taken from the record is HTML-escaped, so a tag in it cannot act as markup.
    EXPECT_TRUE(page.contains("&lt;script&gt;"));
    EXPECT_TRUE(page.contains("line &lt;1&gt;<BR>line 2<BR>\r\n"));

    // An unknown charset falls back to utf-8, both in the declared meta charset and in the bytes
    // written.
    ASSERT_TRUE(RenderInfoSheet(record("1"), QString(), "klingon", outputFile(), nullptr, "x"));
    const QByteArray utf8 = test::readFile(outputFile());
    EXPECT_TRUE(utf8.contains("charset=utf-8\""));
    EXPECT_TRUE(utf8.contains(QString::fromUtf8("Amélie – Ж").toUtf8()));
    // A record without a size.
    EXPECT_TRUE(utf8.contains("<TH>Filesize:</TH> Not set<BR>"));
}

TEST_F(InfoSheet, TemplatePageMatchesTheGoldenPageWithItsCompanions) {
    conn().Execute("UPDATE MAIN_TABLE SET NOTES = ? WHERE N = 1", {QString("a\r\nb")});
    ASSERT_TRUE(RenderInfoSheet(record("1"), kTemplates + "Plain/", "windows-1251", outputFile()));
    const QByteArray page = test::readFile(outputFile());
    EXPECT_EQ(page, golden("sheet_plain.htm", page));
    // é is missing from windows-1251, so it is written as a numeric reference, while the dash and
    // Ж are written as windows-1251 bytes.
    EXPECT_TRUE(page.contains("Am&#233;lie \x96 \xC6"));  // windows-1251 lacks é
    EXPECT_TRUE(QFileInfo(out.path() + "/exp1F.files/sheet.css").isFile());
    EXPECT_TRUE(QFileInfo(out.path() + "/exp1F.files/pics/dot.png").isFile());
}

TEST_F(InfoSheet, TemplateWithoutPlaceholdersIsWrittenAsItIs) {
    ASSERT_TRUE(RenderInfoSheet(record("4"), kTemplates + "Bare/", "iso-8859-1", outputFile()));
    EXPECT_EQ(test::readFile(outputFile()), "A page without any placeholder.\r\nSecond line\r\n");
    // The Bare template has no .files folder, so no companion folder is made.
    EXPECT_FALSE(QFileInfo::exists(out.path() + "/exp1F.files"));
}

TEST_F(InfoSheet, VanishedTemplateLeavesTheOldPageAndSaysWhy) {
    QTemporaryDir templates;
    QDir().mkpath(templates.path() + "/Gone");
    QFile(templates.path() + "/Gone/index.htm").open(QIODevice::WriteOnly);
    test::writeFile(outputFile(), "old page");
    // The template disappears after being chosen, so rendering must fail without touching the
    // existing output.
    ASSERT_TRUE(QDir(templates.path() + "/Gone").removeRecursively());
    QString why;
    EXPECT_FALSE(RenderInfoSheet(record("1"), templates.path() + "/Gone/", "iso-8859-1",
                                 outputFile(), &why));
    // The error names the missing index.htm. The old page stays because output is written only
    // after the template has been read.
    EXPECT_TRUE(why.contains("index.htm")) << why.toStdString();
    EXPECT_EQ(test::readFile(outputFile()), "old page");
}

// An installed copy offers the shipped templates after the user's own, and each
// fills every placeholder it writes.
TEST_F(InfoSheet, ShippedTemplatesAreFoundFromAnInstalledCopy) {
    QTemporaryDir prefix;
    const QString share = prefix.path() + "/share/pellmora/";
    ASSERT_TRUE(QDir().mkpath(prefix.path() + "/bin"));
    ASSERT_TRUE(QDir().mkpath(share + "DefDb"));
    ASSERT_TRUE(CopyCompanionFolder(PELLMORA_TEST_DIR "/../resources/SheetTemplates",
                                    share + "SheetTemplates"));
    // Not writable, also for root: an installed copy.
    QFile::setPermissions(prefix.path() + "/bin", QFile::ReadOwner | QFile::ExeOwner);
    const AppPaths paths(prefix.path() + "/bin", "pellmora", prefix.path() + "/config",
                         prefix.path() + "/data");
    QFile::setPermissions(prefix.path() + "/bin",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_FALSE(paths.isPortable());
    const TIniConfig config(paths.configFile(), paths);
    const TSheetTemplates t = ListSheetTemplates(
        SheetTemplateFolders(config.SheetTemplatesFolder, config.DefSheetTemplatesFolder(),
                             config.SharedSheetTemplatesFolder()));
    // The user folder has no templates, so only the shipped ones follow Default.
    ASSERT_EQ(t.names, (QStringList{"Default", "Filmstrip", "Midnight"}));
    EXPECT_EQ(t.folderOf("Midnight"), share + "SheetTemplates/Midnight/");

    conn().Execute(
        "UPDATE MAIN_TABLE SET NOTES = ?, DIRECTOR = 'D. Rector', FILESIZE = '59623' WHERE N = 1",
        {QString("one\r\ntwo")});
    // Any %NAME% form left in the page is an unfilled placeholder.
    static const QRegularExpression placeholder("%[A-Za-z0-9_]+%");
    for (const QString& name : {QString("Filmstrip"), QString("Midnight")}) {
        ASSERT_TRUE(RenderInfoSheet(record("1"), t.folderOf(name), "iso-8859-1", outputFile()));
        const QString page = QString::fromLatin1(test::readFile(outputFile()));
        EXPECT_FALSE(placeholder.match(page).hasMatch()) << name.toStdString();
        EXPECT_TRUE(page.contains("D. Rector")) << name.toStdString();
        EXPECT_TRUE(page.contains("exp1F.files/sheet.css")) << name.toStdString();
        EXPECT_TRUE(QFileInfo(out.path() + "/exp1F.files/sheet.css").isFile());
        // 59623 / 1024 ≈ 58.22, shown as "58.2 KB". The sound text comes from record 1's info.
        for (const char* shown : {"2001", "58.2 KB", "MPEG-1 Audio layer 3 2 ch"})
            EXPECT_TRUE(page.contains(shown)) << name.toStdString() << ": " << shown;
        ASSERT_TRUE(DeleteCompanionFolder(out.path() + "/exp1F.files"));

        // Year 0, no size, no sound: not set, as the statistics say.
        ASSERT_TRUE(RenderInfoSheet(record("4"), t.folderOf(name), "iso-8859-1", outputFile()));
        const QString empty = QString::fromLatin1(test::readFile(outputFile()));
        EXPECT_GE(empty.count("Not set"), 3) << name.toStdString();
        // Rules out a raw year 0, a raw size of -1 and a " ch" printed without a codec name.
        EXPECT_FALSE(empty.contains(QRegularExpression(">0[ <]|>-1 | ch<"))) << empty.toStdString();
        ASSERT_TRUE(DeleteCompanionFolder(out.path() + "/exp1F.files"));
    }
}

}  // namespace
