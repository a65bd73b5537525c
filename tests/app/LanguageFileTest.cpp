/*
 * Tests the language file reader TLanguage and the helpers beside it. They cover reading entries
 * from files with different line endings and encodings, lookups by number with fallbacks, and
 * resolving a language value to a path in the user folder or the shared one. They also cover
 * filling a composed text that takes one integer, and the summary shown for a file. Files are
 * written to a temporary folder with writeFile and read back through LoadLanguageFile, while Parse
 * takes text directly. Most tests walk a table of cases and tag each failure with the case.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "app/LanguageFile.h"

using namespace pellmora;

namespace {

// Writes the bytes to name inside dir and returns the full path. The QFile closes when it leaves
// scope at the return, so the bytes are on disk before the caller hands the path to a reader. A
// failed open is reported, but the path is still returned.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

}  // namespace

// Each file is read through the real reader; expected holds name -> value pairs to look up.
TEST(LanguageFile, ReadsEntriesOfEveryFileForm) {
    // One reader case: a label printed on failure, the raw file bytes, and the lookups to make. A
    // name the file lacks expects an empty value, as with 110002 in the junk case and "just a
    // line", whose line had no '='.
    struct Case {
        const char* what;
        QByteArray bytes;
        std::vector<std::pair<QString, QString>> expected;
    };
    // The junk case passes its length, 18, because the data begins with a NUL and a plain C string
    // would end there. Lines that cannot be read are skipped, and 110001 is still found. A UTF-8
    // BOM must not join the first name, and bytes that are not valid UTF-8 are read as
    // Windows-1252.
    const std::vector<Case> cases = {
        {"CR LF lines",
         "language=Deutsch\r\n110001=&Datei\r\n",
         {{"language", "Deutsch"}, {"110001", "&Datei"}}},
        {"LF lines",
         "110001=&Datei\n110002=Ansicht\n",
         {{"110001", "&Datei"}, {"110002", "Ansicht"}}},
        {"CR lines",
         "110001=&Datei\r110002=Ansicht",
         {{"110001", "&Datei"}, {"110002", "Ansicht"}}},
        {"first entry wins", "110001=Erste\n110001=Zweite\n", {{"110001", "Erste"}}},
        {"names without regard to case",
         "LANGUAGE=Deutsch\nAuthor=Someone\n",
         {{"language", "Deutsch"}, {"AUTHOR", "Someone"}}},
        {"lines without = skipped, value keeps later =",
         "just a line\n\n110001=a=b\n",
         {{"110001", "a=b"}, {"just a line", ""}}},
        {"values kept exactly",
         "110001= spaced \\n \n110002=\n",
         {{"110001", " spaced \\n "}, {"110002", ""}}},
        {"UTF-8 with BOM",
         "\xEF\xBB\xBF"
         "110001=&\xC3\x9C"
         "bersicht\n",
         {{"110001", QString::fromUtf8("&\xC3\x9C"
                                       "bersicht")}}},
        {"Windows-1252 of an older file",
         "110001=\xDC"
         "ber \x80 \x93x\x94\n",
         {{"110001", QString::fromUtf8("\xC3\x9C"
                                       "ber \xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D")}}},
        {"binary junk",
         QByteArray("\x00\xFF=\x01\n\xFE\xFE\n110001=ok\n", 18),
         {{"110001", "ok"}, {"110002", ""}}},
    };
    // One folder serves all cases, and each case writes the same t.lng. WriteOnly truncates, so no
    // bytes of an earlier case remain.
    QTemporaryDir dir;
    for (const Case& c : cases) {
        // A fresh reader per case, so entries kept from an earlier file cannot answer a lookup.
        TLanguage lang;
        ASSERT_TRUE(lang.LoadLanguageFile(writeFile(dir, "t.lng", c.bytes))) << c.what;
        EXPECT_TRUE(lang.IsLoaded());
        for (const auto& [name, value] : c.expected)
            EXPECT_EQ(lang.Value(name), value) << c.what << ": " << name.toStdString();
    }
}

// LanguageText looks up an entry by number. TextOr returns its fallback when the entry is empty,
// as 122059 is, and the entry otherwise.
TEST(LanguageFile, IdentifiersAndComposedTexts) {
    TLanguage lang;
    EXPECT_EQ(lang.LanguageText(110001), "");  // nothing loaded yet
    // Parse fills the entries from text, with no file involved.
    lang.Parse("110001=&Datei\n122059=\n");
    EXPECT_EQ(lang.LanguageText(110001), "&Datei");
    EXPECT_EQ(lang.TextOr(122059, "All categories"), "All categories");
    EXPECT_EQ(lang.TextOr(110001, "&File"), "&Datei");
}

// A failed load drops what an earlier successful load had read, instead of keeping the old
// entries.
TEST(LanguageFile, MissingFileLeavesNothingLoaded) {
    QTemporaryDir dir;
    TLanguage lang;
    ASSERT_TRUE(lang.LoadLanguageFile(writeFile(dir, "a.lng", "110001=X\n")));
    EXPECT_FALSE(lang.LoadLanguageFile(dir.filePath("missing.lng")));
    EXPECT_FALSE(lang.IsLoaded());
    EXPECT_EQ(lang.LanguageText(110001), "");
}

// The user folder o wins over the shared folder s when both hold the name, as Mine.lng does. A
// name found only in s resolves there, and a name found in neither resolves in o. An empty value
// stays empty, and an absolute path comes back unchanged. A trailing slash on the folder, as in o
// + "/", gives no doubled separator.
TEST(LanguageFile, PathsAreResolvedInTheUserFolderThenTheShared) {
    QTemporaryDir own, shared;
    writeFile(shared, "Deutsch.lng", "language=Deutsch\n");
    writeFile(own, "Mine.lng", "language=Mine\n");
    writeFile(shared, "Mine.lng", "language=Shared\n");
    QDir(own.path()).mkdir("old");
    QDir(shared.path()).mkpath("older/sub");
    writeFile(own, "old/ru.lng", "language=Russian\n");
    writeFile(shared, "older/sub/fr.lng", "language=French\n");
    const QString o = own.path(), s = shared.path();
    struct Case {
        QString value, folder, resolved;
    };
    const std::vector<Case> cases = {
        {"", o, ""},
        {"Deutsch.lng", o, s + "/Deutsch.lng"},
        {"Mine.lng", o, o + "/Mine.lng"},
        {"Gone.lng", o + "/", o + "/Gone.lng"},
        {"/else/x.lng", o, "/else/x.lng"},
        // A value with a folder part is still taken in the language folders.
        {"old/ru.lng", o, o + "/old/ru.lng"},
        {"older/sub/fr.lng", o + "/", s + "/older/sub/fr.lng"},
        {"gone/x.lng", o, o + "/gone/x.lng"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResolveLanguagePath(c.value, c.folder, s), c.resolved) << c.value.toStdString();
}

// A composed text is used whenever it takes exactly one integer.
TEST(LanguageFile, ComposedTextsTakeOneInteger) {
    // text is nullopt unless the format takes exactly one integer. Flags, width and precision are
    // honoured: for %5.3d and 7, the precision gives 007 and the width pads it to "  007". %% is a
    // literal percent, so %%d holds no conversion. A second conversion, %s, %n, %f, a length
    // modifier such as %ld, a lone trailing % or a width of 99999 each give nullopt.
    struct Case {
        const char* format;
        qint64 value;
        std::optional<QString> text;
    };
    const std::vector<Case> cases = {
        {"Monitor %d", 2, "Monitor 2"},
        {"%d. Bildschirm", 3, "3. Bildschirm"},
        {"Bildschirm %.2d", 2, "Bildschirm 02"},
        {"Bildschirm %3d|", 7, "Bildschirm   7|"},
        {"Bildschirm %-3d|", 7, "Bildschirm 7  |"},
        {"%03d", 7, "007"},
        {"%5.3d", 7, "  007"},
        {"100%% Bildschirm %d", 1, "100% Bildschirm 1"},
        {"%d%%", 4, "4%"},
        {"%i", -12, "-12"},
        {"%+d", 5, "+5"},
        {"%u", 9, "9"},
        {"#%x / %%", 255, "#ff / %"},
        {"%#X", 255, "0XFF"},
        {"Bildschirm", 1, std::nullopt},
        {"Bildschirm %s", 1, std::nullopt},
        {"Bildschirm %n %d", 1, std::nullopt},
        {"%d von %d", 1, std::nullopt},
        {"%%d", 1, std::nullopt},
        {"Bildschirm %", 1, std::nullopt},
        {"%.2f", 1, std::nullopt},
        {"%ld", 1, std::nullopt},
        {"%99999d", 1, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatWithInteger(c.format, c.value), c.text) << c.format;
}

// An empty path gives the built-in English entry. A file gives its language, author and comments
// keys, with the two characters \n in comments turned into a line break. A file without those keys
// gives "not specified". A path that cannot be read puts "Error!" in all four fields, the file
// name included.
TEST(LanguageFile, InformationShownForAFile) {
    QTemporaryDir dir;
    const QString full =
        writeFile(dir, "d.lng", "language=Deutsch\nauthor=Pellmora\ncomments=Zeile 1\\nZeile 2\n");
    const QString bare = writeFile(dir, "b.lng", "110001=X\n");
    struct Case {
        QString path;
        TLanguageInfo shown;
    };
    const std::vector<Case> cases = {
        {"", {"<internal>", "English", "ferrin", "Default language, no language file used."}},
        {full, {full, "Deutsch", "Pellmora", "Zeile 1\nZeile 2"}},
        {bare, {bare, "not specified", "not specified", "not specified"}},
        {dir.filePath("gone.lng"), {"Error!", "Error!", "Error!", "Error!"}},
    };
    for (const Case& c : cases) {
        const TLanguageInfo info = DescribeLanguageFile(c.path);
        EXPECT_EQ(info.file, c.shown.file);
        EXPECT_EQ(info.language, c.shown.language) << c.path.toStdString();
        EXPECT_EQ(info.author, c.shown.author);
        EXPECT_EQ(info.comments, c.shown.comments);
    }
}
