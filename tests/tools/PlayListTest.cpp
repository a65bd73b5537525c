/*
 * Tests the playlist tool: catalogue rows become entries holding a title, one file address, an
 * icon and a play time; entries become PLS, M3U or plain-text bytes; saving goes through the
 * scripted prompter's file dialog, replace question and warnings. The fixture opens a new
 * configured catalogue per test and inserts rows straight into MAIN_TABLE, while hand-made entries
 * test the writer alone.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "support/CatalogueFixture.h"
#include "support/FakeVolumes.h"
#include "tools/PlayList.h"

using namespace pellmora;

namespace {

struct PlayLists : test::CatalogueFixture {
    QTemporaryDir out;
    // Two fake mounts, a disc at /media/disc and another volume at /mnt/other; the expectations
    // below keep addresses on /mnt/other absolute even when relative paths are asked for.
    TVolumes volumes = test::fakeVolumes({{"/media/disc", "iso9660"}, {"/mnt/other", "ext4"}});

    void SetUp() override {
        CatalogueFixture::SetUp();
        ASSERT_TRUE(openConfigured(newCatalogue()));
    }
    // Columns are N, NAME, then the map's keys in key order, with one placeholder and one bound
    // value for each, in the same order.
    void add(int n, const QString& name, const QVariantMap& columns) {
        QStringList cols{"N", "NAME"};
        QVariantList values{n, name};
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            cols << it.key();
            values << it.value();
        }
        conn().Execute("INSERT INTO MAIN_TABLE (" + cols.join(", ") + ") VALUES (" +
                           QStringList(cols.size(), "?").join(", ") + ")",
                       values);
    }
};

// The expectations fix the location order: the hard-disk address wins over the CD one, and the CD
// and local-network ones win over FTP; a row with an address but no flag set gets no location and
// PlIconNone.
TEST_F(PlayLists, EntriesTakeTitleFirstLocationAndPlayingTime) {
    add(1, "Film",
        {{"ISON_HDD", 1},
         {"HDD_FULLNAME", "/films/a.avi"},
         {"ISON_CD", 1},
         {"CD_FILENAME", "/media/disc/a.avi"},
         {"INFO", "PlayTime=5400000\r\n"}});
    add(2, "Disc",
        {{"ISON_CD", 1},
         {"CD_FILENAME", "/media/disc/b.avi"},
         {"ISON_FTP", 1},
         {"FTP_URL", "ftp://h/b.avi"},
         {"INFO", "playtime=61500\r\n"}});
    add(3, "Net",
        {{"ISON_LOCALNET", 1},
         {"LOCALNET_URL", "/net/c.avi"},
         {"ISON_FTP", 1},
         {"FTP_URL", "ftp://h/c.avi"},
         {"INFO", "PlayTime=soon\r\n"}});
    add(4, "Ftp", {{"ISON_FTP", 1}, {"FTP_URL", "ftp://h/d.avi"}});
    // Addresses kept but no flag set: no location.
    add(5, "Nowhere", {{"HDD_FULLNAME", "/films/e.avi"}});

    // Style 2 gives the forms checked below: 5400000 ms is 1:30:00, and 61500 ms is 01:01, the
    // half second dropped.
    app->config.TimeFormatStyle = 2;
    // In the order asked, repeats kept, unknown numbers and junk left out.
    const std::vector<TPlayListEntry> e = ReadPlayListEntries(
        dm(), {"4", "1", "99", "x", "2", "3", "5", "1"}, app->config.TimeFormatStyle);
    struct Want {
        const char* title;
        const char* file;
        int icon;
        qint64 ms;
        const char* duration;
    };
    const Want film{"Film", "/films/a.avi", PlIconHdd, 5400000, "1:30:00"};
    const Want want[] = {
        {"Ftp", "ftp://h/d.avi", PlIconFtp, -1, ""},
        film,
        {"Disc", "/media/disc/b.avi", PlIconCd, 61500, "01:01"},
        {"Net", "/net/c.avi", PlIconLocalNet, -1, ""},
        {"Nowhere", "", PlIconNone, -1, ""},
        film,
    };
    ASSERT_EQ(e.size(), std::size(want));
    for (size_t i = 0; i < e.size(); ++i) {
        SCOPED_TRACE(want[i].title);
        EXPECT_EQ(e[i].title, want[i].title);
        EXPECT_EQ(e[i].fileName, want[i].file);
        EXPECT_EQ(e[i].icon, want[i].icon);
        EXPECT_EQ(e[i].playTime, want[i].ms);
        EXPECT_EQ(e[i].duration, want[i].duration);
    }
}

// The cases pin the parsing: lines split at CR or LF, the key matched in any case but only as the
// exact text before "=", the value trimmed and cut to its whole part (" 2.9 " gives 2), and only
// the first PlayTime line counts, so a bad first value gives -1 even when a later one is valid.
TEST(PlayTime, ReadLikeAnyInfoValue) {
    const struct {
        const char* info;
        qint64 ms;
    } cases[] = {
        {"PlayTime=5400000\r\n", 5400000},
        {"a=1\nplaytime=7\n", 7},
        {"x=1\rPLAYTIME= 2.9 \r", 2},
        {"PlayTime_String1=1h 30mn\r\nPlayTime=60000\r\n", 60000},
        {"PlayTime=1\r\nPlayTime=2\r\n", 1},
        {"PlayTime=abc\r\nPlayTime=2\r\n", -1},
        {"PlayTime =5\r\nPlayTimeX=5\r\n=PlayTime=5", -1},
        {"PlayTime=", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(PlayTimeOf(c.info), c.ms) << c.info;
}

std::vector<TPlayListEntry> sample() {
    return {
        {"Film", "1:30:00", "/lists/films/a.avi", PlIconHdd, 5400000},
        {"Two\r\nlines\nhere", "", "/mnt/other/b.avi", PlIconHdd, 999},
        {"Nowhere", "", "", PlIconNone, -1},
        {"Remote", "", "ftp://h/c.avi", PlIconFtp, -1},
        {"Up", "", "/films/d.avi", PlIconHdd, -1},
    };
}

TEST_F(PlayLists, FilesAreWrittenLineByLine) {
    struct Case {
        PlayListFormat format;
        bool relative;
        const char* text;
    };
    // Worked values: Length is whole seconds (5400000 ms is 5400, 999 ms is 0, -1 stays -1);
    // relative to /lists/my.list, /lists/films/a.avi becomes films/a.avi and /films/d.avi becomes
    // ../films/d.avi; a CR LF pair or a lone LF in a title becomes one space.
    const Case cases[] = {
        {PlayListFormat::Pls, true,
         "[playlist]\r\n"
         "File1=films/a.avi\r\nTitle1=Film\r\nLength1=5400\r\n"
         "File2=/mnt/other/b.avi\r\nTitle2=Two lines here\r\nLength2=0\r\n"
         "File3=<empty>\r\nTitle3=Nowhere\r\nLength3=-1\r\n"
         "File4=ftp://h/c.avi\r\nTitle4=Remote\r\nLength4=-1\r\n"
         "File5=../films/d.avi\r\nTitle5=Up\r\nLength5=-1\r\n"
         "NumberOfEntries=5\r\nVersion=2\r\n"},
        {PlayListFormat::M3u, false,
         "#EXTM3U\r\n"
         "#EXTINF:5400,Film\r\n/lists/films/a.avi\r\n"
         "#EXTINF:0,Two lines here\r\n/mnt/other/b.avi\r\n"
         "#EXTINF:-1,Nowhere\r\n<empty>\r\n"
         "#EXTINF:-1,Remote\r\nftp://h/c.avi\r\n"
         "#EXTINF:-1,Up\r\n/films/d.avi\r\n"},
        {PlayListFormat::Text, true,
         "films/a.avi\r\n/mnt/other/b.avi\r\nftp://h/c.avi\r\n../films/d.avi\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PlayListBytes(sample(), c.format, "/lists/my.list", c.relative, volumes),
                  QByteArray(c.text));
    }
    EXPECT_TRUE(PlayListBytes({}, PlayListFormat::Text, "/lists/x.txt", true, volumes).isEmpty());
}

// A record is one entry, whatever its path and title hold: a title loses its control
// characters, a path with any is left out and the user is told which record it was.
TEST_F(PlayLists, ControlCharactersNeverForgeLines) {
    // An address whose CR and LF would add extra lines to the list if written raw.
    const QString forged = "/lists/b.avi\r\nhttp://127.0.0.1:9/forged-path\nFile9=/x";
    std::vector<TPlayListEntry> entries = {
        {"Ti\rtle\x01\t\x7f\x1b[2J", "", "/lists/a.avi", PlIconHdd, 2000},
        {"Forged", "", forged, PlIconHdd, 1000},
        {"Ok\u2028Two\u0085", "", "/lists/ok.avi", PlIconHdd, -1},
        {"Separator", "", "/lists/c\u2028.avi", PlIconHdd, -1},
        {"Nul", "", QString("/lists/d") + QChar(0) + ".avi", PlIconHdd, -1},
        {"Tab", "", "ftp://h/e\t.avi", PlIconFtp, -1},
        {"Nowhere", "", "", PlIconNone, -1},
    };
    // Record numbers start at 11, so the second entry is record 12 and the warning names "12
    // Forged".
    for (size_t i = 0; i < entries.size(); ++i) entries[i].record = QString::number(i + 11);
    struct Case {
        PlayListFormat format;
        const char* text;
    };
    // Each control character in a title becomes a space: CR, \x01, tab, DEL and ESC give the five
    // spaces of "Ti tle    [2J", and U+2028 and U+0085 count too; entries whose address holds any
    // such character are dropped, while the entry with no address stays.
    const Case cases[] = {
        {PlayListFormat::Pls,
         "[playlist]\r\n"
         "File1=a.avi\r\nTitle1=Ti tle    [2J\r\nLength1=2\r\n"
         "File2=ok.avi\r\nTitle2=Ok Two \r\nLength2=-1\r\n"
         "File3=<empty>\r\nTitle3=Nowhere\r\nLength3=-1\r\n"
         "NumberOfEntries=3\r\nVersion=2\r\n"},
        {PlayListFormat::M3u,
         "#EXTM3U\r\n"
         "#EXTINF:2,Ti tle    [2J\r\na.avi\r\n"
         "#EXTINF:-1,Ok Two \r\nok.avi\r\n"
         "#EXTINF:-1,Nowhere\r\n<empty>\r\n"},
        {PlayListFormat::Text, "a.avi\r\nok.avi\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QStringList leftOut;
        const QByteArray bytes =
            PlayListBytes(entries, c.format, "/lists/my.list", true, volumes, &leftOut);
        EXPECT_EQ(bytes, QByteArray(c.text));
        // Each dropped entry is given as record number and title, in entry order, and the list is
        // the same for every format.
        EXPECT_EQ(leftOut, (QStringList{"12 Forged", "14 Separator", "15 Nul", "16 Tab"}));
        // Read back as a player would: lines end at CR or LF alike.
        for (const QByteArray& line : bytes.split('\n'))
            EXPECT_FALSE(line.chopped(line.endsWith('\r') ? 1 : 0).contains('\r'));
    }

    prompter.fileDialogAnswers.push_back({out.path() + "/list.m3u"});
    ASSERT_TRUE(SavePlayList(prompter, entries, false, volumes));
    // Seven CR LF pairs: the #EXTM3U line plus two lines for each of the three entries kept.
    EXPECT_EQ(test::readFile(out.path() + "/list.m3u").count("\r\n"), 7);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].caption, "Save playlist...");
    EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);
    EXPECT_EQ(prompter.messages[0].text,
              "These records were left out of the playlist: their file addresses hold control "
              "characters.\r\n12 Forged\r\n14 Separator\r\n15 Nul\r\n16 Tab");
}

// The cases show the rule: a name without an extension gets the chosen filter's one; a name with
// an extension keeps it and takes its format from it in any case (upper.PLS under the text filter
// is written as PLS), and .lst, which no format has, is written as plain text; answering No or
// cancelling writes nothing and returns false.
TEST_F(PlayLists, SaveTakesExtensionFromFilterAndFormatFromName) {
    const QString dir = out.path() + "/";
    test::writeFile(dir + "old.m3u", "old");
    struct Case {
        const char* typed;
        int filter;  // -1: the dialog is cancelled
        Answer replace;
        const char* written;  // the file expected, empty for none
        const char* firstLine;
    };
    const Case cases[] = {
        {"list", 1, Answer::Yes, "list.m3u", "#EXTM3U"},
        {"upper.PLS", 2, Answer::Yes, "upper.PLS", "[playlist]"},
        {"plain", 2, Answer::Yes, "plain.txt", "films/a.avi"},
        {"other.lst", 0, Answer::Yes, "other.lst", "films/a.avi"},
        {"old.m3u", 0, Answer::No, "", ""},
        {"old", 1, Answer::Yes, "old.m3u", "#EXTM3U"},
        {"cancelled", -1, Answer::Yes, "", ""},
    };
    // The entries as they would sit beside the playlists.
    std::vector<TPlayListEntry> entries = sample();
    // With the first entry's file inside the lists folder, its relative form films/a.avi is what
    // the text cases' first line checks.
    entries[0].fileName = dir + "films/a.avi";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        prompter.messages.clear();
        prompter.fileDialogs.clear();
        if (c.filter >= 0) {
            prompter.fileDialogAnswers.push_back({dir + c.typed});
            prompter.filterAnswers.push_back(PlayListFilters()[c.filter]);
        }
        // A replace answer is queued every time but used only when the file exists; clearing after
        // the call keeps an unused answer from reaching the next case.
        prompter.answers.push_back(c.replace);
        // Read before saving, since the save creates the file; it decides whether the replace
        // question must appear.
        const bool exists = *c.written && QFile::exists(dir + c.written);
        EXPECT_EQ(SavePlayList(prompter, entries, true, volumes), *c.written != 0);
        prompter.answers.clear();
        ASSERT_EQ(prompter.fileDialogs.size(), 1);
        EXPECT_EQ(prompter.fileDialogs[0].caption, "Save playlist...");
        EXPECT_EQ(prompter.fileDialogs[0].filter,
                  "PLS Playlist (*.pls);;M3U Playlist (*.m3u);;Simple File List (*.txt)");
        // The old.m3u case answered No is asked too, and its message names the typed name because
        // nothing is written.
        if (exists || QString(c.typed) == "old.m3u") {
            ASSERT_EQ(prompter.messages.size(), 1);
            EXPECT_EQ(prompter.messages[0].text, dir + (*c.written ? c.written : c.typed) +
                                                     " already exists.\r\nDo you want to "
                                                     "replace it?");
            EXPECT_EQ(prompter.messages[0].caption, "Save playlist...");
            EXPECT_EQ(prompter.messages[0].icon, MsgIcon::Warning);
        } else {
            EXPECT_TRUE(prompter.messages.isEmpty());
        }
        if (*c.written) {
            EXPECT_TRUE(
                test::readFile(dir + c.written).startsWith(QByteArray(c.firstLine) + "\r\n"));
        }
    }
    EXPECT_EQ(test::readFile(dir + "old.m3u").left(7), "#EXTM3U");
    EXPECT_FALSE(QFile::exists(dir + "cancelled"));
}

TEST_F(PlayLists, WriteFailureIsTold) {
    prompter.fileDialogAnswers.push_back({out.path() + "/missing/folder/list.m3u"});
    EXPECT_FALSE(SavePlayList(prompter, sample(), false, volumes));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].caption, "Error...");
    EXPECT_TRUE(prompter.messages[0].text.startsWith("Cannot create file \"" + out.path()));
}

}  // namespace
